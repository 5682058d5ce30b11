/*
 * Builds a small notice window with one bold, wrapped label and reuses it for later notices.
 * ShowRemoteNotification looks for an existing window, makes one only if there is none, then sets
 * the text and brings it to the front.
 */
#include "remote/Modules/formRemoteNotification.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

TformRemoteNotification::TformRemoteNotification(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("formRemoteNotification"));
    setWindowTitle(QStringLiteral("Notification from Remote Control"));
    resize(344, 107);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(11);
    setFont(font);
    laText = new QLabel(QStringLiteral("Notification"), this);
    laText->setObjectName(QStringLiteral("laText"));
    QFont textFont(QStringLiteral("Tahoma"));
    textFont.setPixelSize(13);
    textFont.setBold(true);
    laText->setFont(textFont);
    laText->setWordWrap(true);
    // A viewer's text is shown as it stands, never as markup.
    laText->setTextFormat(Qt::PlainText);
    laText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laText);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TformRemoteNotification *ShowRemoteNotification(QWidget *owner, const QString &text)
{
    // Clears itself when the window is destroyed, so the next call makes a new one.
    static QPointer<TformRemoteNotification> unowned;
    // Only direct children count, so a notice window belonging to a nested widget is not taken
    // over.
    TformRemoteNotification *form = owner ? owner->findChild<TformRemoteNotification *>(QString(), Qt::FindDirectChildrenOnly)
                                          : unowned.data();
    if (!form) {
        form = new TformRemoteNotification(owner);
        if (!owner)
            unowned = form;
    }
    form->setWindowTitle(QStringLiteral("고객지원센터 메시지"));
    form->laText->setText(text);
    // Changing a window flag hides the window in Qt, so show() must come after it.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
