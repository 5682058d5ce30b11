/*
 * Default picture and work-area lookups for the pop-ups, falling back to built-in values when no
 * user, skin or screen exists.
 */
#include "core/uNotifyPopupServices.h"

#include "core/SkinInfo.h"
#include "core/UserInfo.h"

#include <QGuiApplication>
#include <QScreen>

QPixmap TNotifyPopupServices::SkinPicture(const QString &Name)
{
    const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    if (skins && skins->Current())
        return skins->LoadPicture(Name);
    return TSkinInfo::BuiltInPicture(Name);
}

QRect TNotifyPopupServices::WorkArea()
{
    // The available geometry excludes taskbar space.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
