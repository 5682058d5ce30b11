/*
 * Forwards tray operations to a QSystemTrayIcon that Icon() makes once and wires to this object's
 * signals. Show, SetMenu and ShowBalloon create it when needed; Remove, IsShown and Tip only look
 * at FIcon and never create it.
 */
#include "client/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

QtTrayIcon::QtTrayIcon(QObject *parent)
    : TrayIcon(parent)
{}

QtTrayIcon::~QtTrayIcon() = default;

QSystemTrayIcon *QtTrayIcon::Icon()
{
    if (FIcon)
        return FIcon;
    FIcon = new QSystemTrayIcon(this);
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Middle clicks and context menu requests are not passed on.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::balloonClicked);
    return FIcon;
}

void QtTrayIcon::Show(const QIcon &icon, const QString &tip)
{
    Icon()->setIcon(icon);
    FIcon->setToolTip(tip);
    FIcon->show();
}

void QtTrayIcon::Remove()
{
    // Hiding keeps the object, so its menu and connections survive until the next Show.
    if (FIcon)
        FIcon->hide();
}

bool QtTrayIcon::IsShown() const
{
    return FIcon && FIcon->isVisible();
}

QString QtTrayIcon::Tip() const
{
    return FIcon ? FIcon->toolTip() : QString();
}

void QtTrayIcon::SetMenu(QMenu *menu)
{
    Icon()->setContextMenu(menu);
}

void QtTrayIcon::ShowBalloon(const QString &title, const QString &text, int iconKind, int timeoutMs)
{
    // The range is tested before the cast: 3 stays an error, 7 becomes information.
    const QSystemTrayIcon::MessageIcon icon =
        iconKind >= 0 && iconKind <= 3 ? QSystemTrayIcon::MessageIcon(iconKind) : QSystemTrayIcon::Information;
    Icon()->showMessage(title, text, icon, timeoutMs);
}
