#pragma once
// What a notification pop-up asks of the rest of the program: the operations its clicks
// perform in the main window, the conversations and file transfer, and the pictures, sound and
// screen it works with. The main window implements it and hands it to every pop-up it opens;
// tests give a recording fake.

#include "core/BuddyInfoRecord.h"

#include <QPixmap>
#include <QRect>

class TFormBase;
class TSoundInfo;

class TNotifyPopupServices
{
public:
    virtual ~TNotifyPopupServices() = default;

    // Main window.
    virtual void OpenDialogWindow(const TArrBuddyInfo &Buddies) = 0;
    virtual void OpenMiniDialogWindow(const TArrBuddyInfo &Buddies) = 0;
    virtual void OpenSendMsgWindow(const TArrBuddyInfo &Buddies, bool ForceNewWindow) = 0;
    // The unlock prompt, or the main window when the messenger is not locked.
    virtual void Mui_OpenClick() = 0;
    virtual void ShowOptionForm() = 0;

    // File transfer: the window of a session, or null when it is gone.
    virtual TFormBase *FindSendFileBySessionCode(const QString &SessionCode) = 0;
    virtual TFormBase *FindRecvFileBySessionCode(const QString &SessionCode) = 0;

    // Received notes.
    virtual void OpenUnreadMsgForms(int MaxCount) = 0;
    virtual void ReadAllRecvMsgForms(int Mode) = 0;

    // The user's event sounds; null plays nothing.
    virtual TSoundInfo *Sounds() { return nullptr; }
    // A picture of the current skin of the user record's catalogue; the program's own when no
    // skin is current.
    virtual QPixmap SkinPicture(const QString &Name);
    // The desktop's work area.
    virtual QRect WorkArea();
};
