#pragma once
// The messenger's icon in the desktop's notification area. The main window talks to this
// interface; the program uses the Qt tray icon, tests a recording fake.

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    // Shows the icon with that tip, or changes picture and tip when it is shown.
    virtual void Show(const QIcon &icon, const QString &tip) = 0;
    // Removes the icon from the notification area.
    virtual void Remove() = 0;
    virtual bool IsShown() const = 0;
    virtual QString Tip() const = 0;
    // The menu of a right click; the tray does not own it.
    virtual void SetMenu(QMenu *menu) = 0;
    // A balloon message over the icon. iconKind: 0 none, 1 information, 2 warning, 3 error.
    virtual void ShowBalloon(const QString &title, const QString &text, int iconKind, int timeoutMs) = 0;

signals:
    // A click or double click on the icon.
    void activated();
    // A click on the balloon.
    void balloonClicked();
};

// The notification-area icon of the desktop session. The Qt icon is made on first use: making it
// asks the session's message bus whether the desktop shows such icons.
class QtTrayIcon final : public TrayIcon
{
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);
    ~QtTrayIcon() override;

    void Show(const QIcon &icon, const QString &tip) override;
    void Remove() override;
    bool IsShown() const override;
    QString Tip() const override;
    void SetMenu(QMenu *menu) override;
    void ShowBalloon(const QString &title, const QString &text, int iconKind, int timeoutMs) override;

private:
    class QSystemTrayIcon *Icon();

    class QSystemTrayIcon *FIcon = nullptr;
};
