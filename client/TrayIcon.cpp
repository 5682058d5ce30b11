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
