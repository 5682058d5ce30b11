#include "client/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

QtTrayIcon::QtTrayIcon(QObject *parent)
    : TrayIcon(parent)
    , FIcon(new QSystemTrayIcon(this))
{
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit activated();
    });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::balloonClicked);
}

QtTrayIcon::~QtTrayIcon() = default;

void QtTrayIcon::Show(const QIcon &icon, const QString &tip)
{
    FIcon->setIcon(icon);
    FIcon->setToolTip(tip);
    FIcon->show();
}

void QtTrayIcon::Remove()
{
    FIcon->hide();
}

bool QtTrayIcon::IsShown() const
{
    return FIcon->isVisible();
}

QString QtTrayIcon::Tip() const
{
    return FIcon->toolTip();
}

void QtTrayIcon::SetMenu(QMenu *menu)
{
    FIcon->setContextMenu(menu);
}

void QtTrayIcon::ShowBalloon(const QString &title, const QString &text, int iconKind, int timeoutMs)
{
    const QSystemTrayIcon::MessageIcon icon =
        iconKind >= 0 && iconKind <= 3 ? QSystemTrayIcon::MessageIcon(iconKind) : QSystemTrayIcon::Information;
    FIcon->showMessage(title, text, icon, timeoutMs);
}
