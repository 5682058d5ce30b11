/*
 * Stands in for the message box's surroundings, so that code calling MessageBoxServices can run
 * without windows, network or user. A test sets the public fields first, runs the code, then reads
 * the recorded lines and the captured objects. Most operations note their arguments and return at
 * once with a canned value; GetTopClassInfo, GetRealServerFileUrl and Backup answer without
 * leaving a line. Callbacks for picking, address lookup and downloads run inside the call itself,
 * whereas the group menu's callback is kept for the test to fire.
 */
#pragma once
// Recording fake of MessageBoxServices: every call is one line, the operation's name followed by
// its arguments; what the operations answer comes from the public fields.

#include "RecordingCalls.h"
#include "history/MessageBoxServices.h"

#include <QTextEdit>

class RecordingMessageBox : public MessageBoxServices, public RecordingCalls
{
public:
    void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId, const QString &SessionCode,
                 const QString &NoteDate, const QString &ConfirmFlag) override
    {
        Record("SendMCF", Mode, ReaderId, SenderId, SessionCode, NoteDate, ConfirmFlag);
    }
    void CheckNewMsg() override { Record("CheckNewMsg"); }
    void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("MsgBox_SetRecvMsgRead", SenderID, SessionCode, UniqueCode);
    }
    void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) override
    {
        Record("MsgBox_SetNotifyRead", Code, NotifyType);
    }
    // The code order matters when comparing lines: here and in the two flag setters below,
    // UniqueCode comes before SessionCode, while the note window operations take SessionCode
    // first. The codes are all strings, so a swap compiles and shows up only in the recorded line.
    void MsgBox_DeleteMsg(bool sent, const QString &SenderID, const QString &UniqueCode,
                          const QString &SessionCode) override
    {
        Record("MsgBox_DeleteMsg", sent, SenderID, UniqueCode, SessionCode);
    }
    void MsgBox_SetMsgProtect(bool sent, const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                              bool value) override
    {
        Record("MsgBox_SetMsgProtect", sent, SenderID, UniqueCode, SessionCode, value);
    }
    void MsgBox_SetMsgImportant(bool sent, const QString &SenderID, const QString &UniqueCode,
                                const QString &SessionCode, bool value) override
    {
        Record("MsgBox_SetMsgImportant", sent, SenderID, UniqueCode, SessionCode, value);
    }
    void MsgBox_SetDialogProtect(const QString &SessionCode, bool value) override
    {
        Record("MsgBox_SetDialogProtect", SessionCode, value);
    }
    int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("ReadFormByKey", SenderID, SessionCode, UniqueCode);
        // The same field drives ShowRecvMsgByKey, so the two lookups agree: -1 means no open form
        // here and false there, while 0 is a valid index and gives true.
        return OpenFormIndex;
    }
    bool ShowRecvMsgByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("ShowRecvMsgByKey", SenderID, SessionCode, UniqueCode);
        return OpenFormIndex >= 0;
    }
    // Of the note only its session code is recorded, and the date is dropped, so a test cannot
    // check the other packet fields through this line.
    void OpenStoredRecvMsg(const TMsgPacketRecv &note, const QDateTime &, bool isProtected, bool important) override
    {
        Record("OpenStoredRecvMsg", note.Packet.SessionCode, isProtected, important);
    }
    void CloseNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode,
                         const QString &UniqueCode) override
    {
        Record("CloseNoteWindow", sent, SenderID, SessionCode, UniqueCode);
    }
    void ProtectNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                           bool value) override
    {
        Record("ProtectNoteWindow", sent, SenderID, SessionCode, UniqueCode, value);
    }
    void ImportantNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                             bool value) override
    {
        Record("ImportantNoteWindow", sent, SenderID, SessionCode, UniqueCode, value);
    }
    bool CloseByNotice(const QString &Code, const QString &NotifyType) override
    {
        Record("CloseByNotice", Code, NotifyType);
        // The answer is fixed by the field and not by the arguments, so a test covering both
        // outcomes has to change PopupOpen between calls.
        return PopupOpen;
    }
    void OpenWebPage(const QString &Url) override { Record("OpenWebPage", Url); }
    void PopupEditMenu(QTextEdit *edit, const QPoint &) override
    {
        // A widget is identified by its object name, so a test must set one to tell editors apart.
        // A null editor is recorded as the text "null" instead of being dereferenced.
        Record("PopupEditMenu", edit ? edit->objectName() : QStringLiteral("null"));
    }
    void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                 const QString &UniqueCode) override
    {
        Record("OpenRecvFileFromHistory", SenderID, SenderName, SessionCode, UniqueCode);
    }
    void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                               const QString &UniqueCode) override
    {
        Record("ResendFileFromHistory", RecvID, RecvName, SessionCode, UniqueCode);
    }
    QWidget *SendMsgToUserId(const QString &Id, const QString &Name) override
    {
        Record("SendMsgToUserId", Id, Name);
        return Composer;
    }
    QWidget *SendMsgToUserIds(const QString &Ids, const QString &Names) override
    {
        Record("SendMsgToUserIds", Ids, Names);
        return Composer;
    }
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &Buddies) override
    {
        Record("OpenSendMsgWindow", Ids(Buddies));
        return Composer;
    }
    void OpenDialogToUserId(const QString &Id, const QString &Name) override { Record("OpenDialogToUserId", Id, Name); }
    void OpenDialogToUserIds(const QString &Ids) override { Record("OpenDialogToUserIds", Ids); }
    void LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &, const QByteArray &body,
                         TOriginalMsgMode mode, const TOriginalMsgTexts &texts) override
    {
        // The mode's numeric value is the index: 0 gives "resend", 1 "reply" and 2 "forward". A
        // mode added to or reordered in TOriginalMsgMode needs the same change here, because the
        // index is not range checked.
        static const char *modes[] = {"resend", "reply", "forward"};
        // The six texts become one argument with five separators, so empty ones keep their place:
        // title "T" and sender "S" with the rest empty give "T|S||||". The header is left out of
        // the line.
        Record(
            "LoadOriginalMsg", composer, QString::fromLatin1(modes[int(mode)]), packet.SessionCode, body,
            QStringList{texts.Title, texts.Sender, texts.Recipients, texts.Copies, texts.SendDate, texts.RecvDate}.join(
                QLatin1Char('|')));
    }
    void AddCopyRecipients(QWidget *composer, const TArrBuddyInfo &refs, const TArrBuddyInfo &hrefs) override
    {
        Record("AddCopyRecipients", composer, Ids(refs), Ids(hrefs));
    }
    void SelectBuddies(QWidget *, const QString &title, int maxCount,
                       std::function<void(const TArrBuddyInfo &)> onSelect) override
    {
        Record("SelectBuddies", title, maxCount);
        // An empty Picked plays a user who cancels: the request is recorded but onSelect never
        // runs. Otherwise onSelect runs before SelectBuddies returns, so the caller must be ready
        // for the selection by then. maxCount is recorded but does not limit what is handed back.
        if (!Picked.empty())
            onSelect(Picked);
    }
    void ShowBuddyList(QWidget *, const QString &title, const QString &ids, const QString &names) override
    {
        Record("ShowBuddyList", title, ids, names);
    }
    void GetTopClassInfo(const QString &orgCode, QString &name, QString &order) override
    {
        // The result is derived from the code so that a test can predict it: "A1" gives the name
        // "A1-name" and the order "1". No line is recorded.
        name = orgCode + QStringLiteral("-name");
        order = QStringLiteral("1");
    }
    void BuildGroupSubMenu(QMenu *, const QString &excludedId,
                           std::function<void(const QString &groupId)> onGroup) override
    {
        Record("BuildGroupSubMenu", excludedId);
        // The menu stays untouched; a test chooses a group by calling OnGroup with its id. A later
        // call replaces the callback kept from the earlier one.
        OnGroup = std::move(onGroup);
    }
    void SendBAD(const QString &BuddyId, const QString &GroupId, const QString &Third) override
    {
        Record("SendBAD", BuddyId, GroupId, Third);
    }
    void ShowAddGroupForm(QWidget *, const TArrBuddyInfo &buddies) override
    {
        Record("ShowAddGroupForm", Ids(buddies));
    }
    void GetRealServerFileUrl(const QString &url, const QString &, std::function<void(const QString &)> done) override
    {
        // The url is handed back unchanged and before the call returns, so no event loop is needed
        // to go on to the next step. The callback must be set, as it is called without a check.
        done(url);
    }
    void DownloadAttachments(const TAttachDownload &job) override
    {
        Record("DownloadAttachments", job.DecryptFolder, job.OpenWhenDone, job.User);
        // The copy is stored before any callback runs, so a handler that looks at Downloads
        // already finds this job. Files and callbacks stay available there after the caller's job
        // is gone.
        Downloads.push_back(job);
        // Each file is reported as finished at once, in list order, with its target path passed
        // for both arguments. Nothing is written to disk, so a test that needs the file's contents
        // must create it. A job without OnFile is just recorded.
        for (const TAttachDownloadFile &file : job.Files)
            if (job.OnFile)
                job.OnFile(file.Target, file.Target);
    }
    QString SendRMS(int kind, const QString &key) override
    {
        Record("SendRMS", kind, key);
        return MSAddress;
    }
    bool SendToMessageServer(const QString &address, const QByteArray &line) override
    {
        Record("SendToMessageServer", address, line);
        // The line is recorded whether or not Connected is set, so a failed send can still be
        // checked for its address and contents.
        return Connected;
    }
    void SendMCC(const QString &keys) override { Record("SendMCC", keys); }
    void Tm_LockTimer() override { Record("Tm_LockTimer"); }
    void ShowInformation(const QString &Text) override { Record("ShowInformation", Text); }
    // Takes the next scripted answer, or Answer when the queue is empty. With Answers holding true
    // then false and Answer left false, three calls return true, false and false.
    bool AskQuestion(const QString &Text) override
    {
        Record("AskQuestion", Text);
        if (!Answers.empty()) {
            const bool answer = Answers.front();
            // The entry is removed before OnQuestion runs, so a question asked from within the
            // hook takes the following answer and not this one again. The hook runs for that
            // nested question too and must limit itself.
            Answers.pop_front();
            if (OnQuestion)
                OnQuestion();
            return answer;
        }
        // Answer is read after the hook, so here the hook can still decide the result by setting
        // Answer. With a queued answer the result is already fixed when the hook starts.
        if (OnQuestion)
            OnQuestion();
        return Answer;
    }
    void PostShowMessage(const QString &Text) override { Record("PostShowMessage", Text); }
    HistoryBackupServices *Backup() override { return BackupServices; }
    HistoryBackupServices *BackupServices = nullptr; // what Backup answers

    // Shortens a buddy list to its UIDs for the recorded line, in list order and joined by commas:
    // UIDs "a" and "b" give "a,b", an empty list an empty string. Names and other buddy data
    // therefore do not show in the record.
    static QString Ids(const TArrBuddyInfo &buddies)
    {
        QStringList ids;
        for (const TBuddyInfo &buddy : buddies)
            ids << QString::fromUtf8(buddy.UID());
        return ids.join(QLatin1Char(','));
    }

    int OpenFormIndex = -1;           // what ReadFormByKey answers (>= 0: ShowRecvMsgByKey finds it)
    bool PopupOpen = false;           // what CloseByNotice answers
    bool Answer = false;              // what AskQuestion answers once Answers is used up
    std::deque<bool> Answers;         // the next answers of AskQuestion
    std::function<void()> OnQuestion; // runs while a question is open
    // Shared by the three operations that open a composer, so they all return the same widget. It
    // is a plain pointer that the fake does not delete; the test keeps it alive.
    QWidget *Composer = nullptr;      // what the composer openers answer
    TArrBuddyInfo Picked;             // what the picker hands back (nothing when empty)
    // Last callback given to BuildGroupSubMenu. It is empty until then, and calling an empty
    // std::function throws.
    std::function<void(const QString &)> OnGroup;
    // Returned by SendRMS whatever the kind and key; a test can replace it to steer the address
    // that the caller goes on to use.
    QString MSAddress = QStringLiteral("127.1.30.9:6932");
    bool Connected = true;
    // Jobs in the order they were started, kept whole because the recorded line holds just the
    // folder, the open flag and the user.
    std::vector<TAttachDownload> Downloads;
};
