#pragma once
// What the e-mail and groupware notice pop-ups ask of the rest of the program: the stored
// notice and the lists that show it, the pages they open, and the sound, skin and screen they
// work with. The main window implements it; tests give a recording fake.

#include <QPixmap>
#include <QRect>
#include <QString>

class TSoundInfo;

class NoticePopupServices
{
public:
    virtual ~NoticePopupServices() = default;

    // The history store marks the notice read.
    virtual void ReadInNotify(const QString &code, const QString &notifyType) = 0;
    // The open message-history window and the main window's notice list drop its unread mark.
    virtual void MarkNotifyRead(const QString &code, const QString &notifyType) = 0;
    // The main window reloads its notice list when it shows it.
    virtual void RefreshNotifyList() = 0;
    // A groupware notice's own link, opened in the browser.
    virtual void OpenLink(const QString &url) = 0;
    // The mail system's page of an e-mail notice: in the main window's browser when the window
    // is visible, else in the hidden window's mail browser.
    virtual void OpenMailPage(const QString &url) = 0;
    // The groupware web address ("Bizletter" of the service settings, ending with "/") and the
    // user's own id.
    virtual QString GroupwareAddress() = 0;
    virtual QString UserId() = 0;

    // The user's event sounds; null plays nothing.
    virtual TSoundInfo *Sounds() = 0;
    // A picture of the skin in use; null when no skin is in use.
    virtual QPixmap SkinPicture(const QString &name) = 0;
    virtual QRect WorkArea() = 0;
};
