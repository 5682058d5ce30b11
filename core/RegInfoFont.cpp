// The message font value "MsgFont" of the common settings.
#include "core/RegInfo.h"

#include "core/CommonClass.h"
#include "core/UserInfo.h"
#include "platform/Registry.h"

#include <QColor>

namespace {
const QString MsgFontValue = QStringLiteral("MsgFont");
} // namespace

void TRegInfo::ReadMsgFont(platform::Registry &reg, TUserInfo &user)
{
    QColor colour;
    TCommonClass::ReadFontFromRegistry(reg, MsgFontValue, user.MsgFont, colour);
}

void TRegInfo::WriteMsgFont(platform::Registry &reg, const TUserInfo &user)
{
    // The user record keeps no font colour, so the stored one is carried over unchanged.
    QFont stored;
    QColor colour(Qt::black);
    try {
        TCommonClass::ReadFontFromRegistry(reg, MsgFontValue, stored, colour);
    } catch (const platform::RegistryError &) {
        // an over-long value is simply replaced
    }
    TCommonClass::WriteFontToRegistry(reg, MsgFontValue, user.MsgFont, colour);
}
