/*
 * Connects the message box to the main window. MainMessageBoxContext bundles the window, UserInfo
 * and a services object, and the message box's requests then go through that object to the window,
 * its conversations or its contacts. Most methods convert QString arguments to UTF-8 bytes and
 * make one call, but those that find a received note by key pass the sender id in CP949. Where a
 * sent flag is given, it selects between a call for sent and one for received notes, or skips the
 * call for sent notes.
 */
#include "client/MessageBoxHost.h"
#include "client/MainMessageBoxHost.h"

#include "client/EditPaneMenus.h"
#include "client/HistoryBackupHost.h"
#include "client/MainWindow.h"
#include "contacts/ContactsServices.h"
#include "contacts/uBuddyList.h"
#include "conversations/ConversationServices.h"
#include "core/Cp949.h"
#include "core/GroupInfoRecord.h"
#include "core/UserInfo.h"
#include "history/MessageBoxServices.h"
#include "protocol/CSocket.h"

namespace {

// The main window's side of the message box.
class TMainMessageBoxServices final : public MessageBoxServices
{
public:
    // The window is held by reference and must outlive this object. The backup services are built
    // once from the same window and kept as long as this object lives.
    explicit TMainMessageBoxServices(TFrm_Main_Orlin &main)
        : FMain(main)
        , FBackup(MakeHistoryBackupHost(main))
    {}

    void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId, const QString &SessionCode,
                 const QString &NoteDate, const QString &ConfirmFlag) override
    {
        FMain.SendMCF(Mode.toUtf8(), ReaderId.toUtf8(), SenderId.toUtf8(), SessionCode.toUtf8(), NoteDate.toUtf8(),
                      ConfirmFlag.toUtf8());
    }
    void CheckNewMsg() override { FMain.CheckNewMsg(false); }
    void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        // The unique code goes before the session code here, the reverse of this method's own
        // parameters. Both are plain byte arrays, so a swap would still compile and simply name
        // the wrong message.
        FMain.MsgBox_SetRecvMsgRead(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8());
    }
    void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) override
    {
        FMain.MsgBox_SetNotifyRead(Code, NotifyType);
    }
    void MsgBox_DeleteMsg(bool sent, const QString &SenderID, const QString &UniqueCode,
                          const QString &SessionCode) override
    {
        // Sent and received messages have separate window calls with the same key order, so a
        // wrong flag would direct the deletion at the other kind.
        if (sent)
            FMain.MsgBox_DeleteSendMsg(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8());
        else
            FMain.MsgBox_DeleteRecvMsg(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8());
    }
    void MsgBox_SetMsgProtect(bool sent, const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                              bool value) override
    {
        // The flag picks the call and value passes through unchanged, so this one method both sets
        // and clears the protection.
        if (sent)
            FMain.MsgBox_SetSendMsgProtect(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8(), value);
        else
            FMain.MsgBox_SetRecvMsgProtect(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8(), value);
    }
    void MsgBox_SetMsgImportant(bool sent, const QString &SenderID, const QString &UniqueCode,
                                const QString &SessionCode, bool value) override
    {
        if (sent)
            FMain.MsgBox_SetSendMsgImportant(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8(), value);
        else
            FMain.MsgBox_SetRecvMsgImportant(SenderID.toUtf8(), UniqueCode.toUtf8(), SessionCode.toUtf8(), value);
    }
    void MsgBox_SetDialogProtect(const QString &SessionCode, bool value) override
    {
        FMain.MsgBox_SetDialogProtect(SessionCode.toUtf8(), value);
    }
    int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        // The sender id must be CP949 while the two codes are UTF-8. An ASCII id has the same
        // bytes in both, but a Hangul syllable takes two bytes in CP949 and three in UTF-8, so the
        // wrong conversion would miss the note for such ids.
        return FMain.Conversations().ReadRecvMsgByKey(Cp949::fromUnicode(SenderID), SessionCode.toUtf8(),
                                                      UniqueCode.toUtf8());
    }
    bool ShowRecvMsgByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        return FMain.Conversations().ShowRecvMsgByKey(Cp949::fromUnicode(SenderID), SessionCode.toUtf8(),
                                                      UniqueCode.toUtf8());
    }
    void OpenStoredRecvMsg(const TMsgPacketRecv &note, const QDateTime &recvTime, bool isProtected,
                           bool important) override
    {
        FMain.Conversations().OpenStoredRecvMsg(note, recvTime, isProtected, important);
    }
    void CloseNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode,
                         const QString &UniqueCode) override
    {
        // A composer holds a stored note only while it re-sends one, and then under a key of its own.
        if (!sent)
            FMain.Conversations().CloseRecvMsgByKey(Cp949::fromUnicode(SenderID), SessionCode.toUtf8(),
                                                    UniqueCode.toUtf8());
    }
    // The received-note window keys its note by the sender id as the wire carries it.
    void ProtectNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                           bool value) override
    {
        // Nothing happens for a sent note; the key below is that of a received-note window, with
        // the sender id in CP949 as in ReadFormByKey.
        if (!sent)
            FMain.Conversations().ProtectRecvMsgByKey(Cp949::fromUnicode(SenderID), SessionCode.toUtf8(),
                                                      UniqueCode.toUtf8(), value);
    }
    void ImportantNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                             bool value) override
    {
        // Follows the same rule as ProtectNoteWindow: received notes only, and the same mixed
        // encoding of the key.
        if (!sent)
            FMain.Conversations().ImportantRecvMsgByKey(Cp949::fromUnicode(SenderID), SessionCode.toUtf8(),
                                                        UniqueCode.toUtf8(), value);
    }
    bool CloseByNotice(const QString &Code, const QString &NotifyType) override
    {
        return FMain.Conversations().CloseNoticePopup(Code, NotifyType);
    }
    void OpenWebPage(const QString &Url) override { FMain.OpenWebPage(Url, false); }
    void PopupEditMenu(QTextEdit *edit, const QPoint &globalPos) override
    {
        // EditPaneMenus can return null, in which case no menu appears.
        if (TEditPaneMenus *menus = FMain.EditPaneMenus())
            menus->PopupView(edit, globalPos);
    }
    void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                 const QString &UniqueCode) override
    {
        FMain.OpenRecvFileFromHistory(SenderID.toUtf8(), SenderName.toUtf8(), SessionCode.toUtf8(),
                                      UniqueCode.toUtf8());
    }
    void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                               const QString &UniqueCode) override
    {
        FMain.ResendFileFromHistory(RecvID.toUtf8(), RecvName.toUtf8(), SessionCode.toUtf8(), UniqueCode.toUtf8());
    }
    QWidget *SendMsgToUserId(const QString &Id, const QString &Name) override
    {
        return FMain.SendMsgToUserId(nullptr, Id.toUtf8(), Name.toUtf8(), true);
    }
    QWidget *SendMsgToUserIds(const QString &Ids, const QString &Names) override
    {
        return FMain.SendMsgToUserIds(Ids.toUtf8(), Names.toUtf8());
    }
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &Buddies) override { return FMain.OpenSendMsgWindow(Buddies, true); }
    void OpenDialogToUserId(const QString &Id, const QString &Name) override
    {
        FMain.OpenDialogToUserId(nullptr, Id.toUtf8(), Name.toUtf8());
    }
    void OpenDialogToUserIds(const QString &Ids) override { FMain.OpenDialogToUserIds(Ids.toUtf8()); }
    // The leading :: in the call selects the free function. Without it the name would resolve to
    // this member, whose parameters do not fit the four arguments.
    void AddCopyRecipients(QWidget *composer, const TArrBuddyInfo &refs, const TArrBuddyInfo &hrefs) override
    {
        ::AddCopyRecipients(FMain.Conversations(), composer, refs, hrefs);
    }
    void LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &header, const QByteArray &body,
                         TOriginalMsgMode mode, const TOriginalMsgTexts &texts) override
    {
        // Filled by position, so the order here must match the field order of TQuoteTexts. The
        // texts share types, and a swapped pair would go unnoticed by the compiler.
        const TQuoteTexts quote{texts.Title,  texts.Sender,   texts.Recipients,
                                texts.Copies, texts.SendDate, texts.RecvDate};
        // The mode is spread over three flags in the order forward, reply, resend, of which at
        // most one is true: Reply gives false, true, false. The body bytes are decoded as UTF-8 at
        // this point.
        FMain.Conversations().LoadOriginalMsg(composer, packet, header, QString::fromUtf8(body),
                                              mode == TOriginalMsgMode::Forward, mode == TOriginalMsgMode::Reply,
                                              mode == TOriginalMsgMode::Resend, quote);
    }
    void SelectBuddies(QWidget *, const QString &title, int maxCount,
                       std::function<void(const TArrBuddyInfo &)> onSelect) override
    {
        // The selection comes back through onSelect, not as a return value. The callback is moved,
        // so it must not be used here after this call.
        FMain.Contacts().ShowSelectBuddy(title, maxCount, std::move(onSelect));
    }
    void ShowBuddyList(QWidget *owner, const QString &title, const QString &ids, const QString &names) override
    {
        // The list window is a local object, so it is destroyed as soon as ShowModal returns and
        // nothing may keep a pointer to it.
        TFrm_BuddyList list(owner, title, ids, names, 1);
        list.ShowModal();
    }
    void GetTopClassInfo(const QString &orgCode, QString &name, QString &order) override
    {
        // The window fills byte arrays, so locals take the answers first. The caller's name and
        // order are overwritten in either case and become empty if the locals were left unfilled.
        QByteArray orgName, orgOrder;
        FMain.GetTopClassName(orgCode.toUtf8(), orgName);
        FMain.GetTopClassOrder(orgCode.toUtf8(), orgOrder);
        name = QString::fromUtf8(orgName);
        order = QString::fromUtf8(orgOrder);
    }
    void BuildGroupSubMenu(QMenu *menu, const QString &excludedId,
                           std::function<void(const QString &groupId)> onGroup) override
    {
        // The callback holds its own copy of onGroup, so it can still run after this method has
        // returned, when a menu entry is chosen. It reduces the chosen group to its id, which is
        // all the message box receives.
        FMain.BuildGroupSubMenu(
            menu, excludedId.toUtf8(),
            [onGroup](const TGroupInfo &group) { onGroup(QString::fromUtf8(group.GroupID())); }, true, false, false);
    }
    void SendBAD(const QString &BuddyId, const QString &GroupId, const QString &Third) override
    {
        // The result of SendBAD is not handed on, since this interface returns nothing;
        // TMemberListCommands, by contrast, uses it to stop a group's requests.
        FMain.SendBAD(BuddyId.toUtf8(), GroupId.toUtf8(), Third.toUtf8(), 0);
    }
    void ShowAddGroupForm(QWidget *, const TArrBuddyInfo &buddies) override
    {
        FMain.Contacts().ShowAddGroupForm("1", buddies, QByteArray());
    }
    void GetRealServerFileUrl(const QString &url, const QString &reference,
                              std::function<void(const QString &)> done) override
    {
        // done is copied into the callback, so the address may be delivered after this method has
        // returned.
        FMain.GetRealServerFileUrl(url, reference, [done](const QString &resolved) { done(resolved); });
    }
    void DownloadAttachments(const TAttachDownload &job) override
    {
        // An empty job ends here, before a download window is created.
        if (job.Files.isEmpty())
            return;
        FileDownloadWindow *window =
            FMain.Conversations().CreateFileDownload(job.Owner, job.At.x(), job.At.y(), false, false, job.OpenWhenDone);
        // Without a window there is nothing to set up, and the job ends with no call to OnFile
        // from here.
        if (!window)
            return;
        // The window is prepared in full before it starts: the decrypt folder, note code and
        // optional file callback are set first, then the files are added, then Download is called.
        window->SetDecryptInfo(QString(), job.DecryptFolder);
        window->SetNoteCode(job.NoteCode);
        if (job.OnFile)
            window->SetOnFileTarget(job.OnFile);
        // Each file brings its own address and target, while the user and password come from the
        // job and are the same for the whole batch.
        for (const TAttachDownloadFile &file : job.Files)
            window->AddFile(file.Url, file.Target, job.User, job.Password, QString(), QString());
        // Started before the modal show, because a modal window holds up this method until it is
        // closed.
        window->Download();
        window->ShowModal();
    }
    QString SendRMS(int kind, const QString &key) override
    {
        // The answer arrives through the reference argument, so the result stays empty if SendRMS
        // does not set it. The kind is cut to eight bits: 255 passes unchanged, but 256 would
        // become 0.
        QString address;
        FMain.SendRMS(quint8(kind), key.toUtf8(), address);
        return address;
    }
    bool SendToMessageServer(const QString &address, const QByteArray &line) override
    {
        // The connection itself is not exposed; the caller learns just whether one was obtained
        // for this address and line.
        return FMain.GetMSConnection(address, line) != nullptr;
    }
    void SendMCC(const QString &keys) override { FMain.SendMCC(keys.toUtf8()); }
    void Tm_LockTimer() override { FMain.Tm_LockTimer(); }
    void ShowInformation(const QString &Text) override { FMain.ShowInformation(TFrm_Main_Orlin::MainCaption, Text); }
    bool AskQuestion(const QString &Text) override { return FMain.AskYesNo(TFrm_Main_Orlin::MainCaption, Text); }
    void PostShowMessage(const QString &Text) override { FMain.PostShowMessage(TFrm_Main_Orlin::MainCaption, Text); }
    // Lends a pointer that this object still owns. Callers must not delete it or use it once the
    // services are gone.
    HistoryBackupServices *Backup() override { return FBackup.get(); }

private:
    TFrm_Main_Orlin &FMain;
    std::unique_ptr<HistoryBackupServices> FBackup;
};

} // namespace

MessageBoxContext MainMessageBoxContext(TFrm_Main_Orlin &main)
{
    // The services sit behind a shared pointer, so copies of the context share one object and its
    // backup services. They refer to main without owning it, so no copy may be used after the
    // window is destroyed.
    return {&main, UserInfo, std::make_shared<TMainMessageBoxServices>(main)};
}
