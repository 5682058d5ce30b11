#pragma once
// Stand-ins for the windows of subsystems that are not in this build (conversations, contacts,
// file transfer); the conversation windows that are built (the notice pop-ups, the download
// window) are handed through. Each operation says once in the error log that it is not available and
// answers "nothing done": no window, no result, never a false success.

#include "contacts/ContactsServices.h"
#include "conversations/ConversationServices.h"
#include "conversations/uFileDownloadFrm.h"
#include "transfer/TransferServices.h"

// Logs "<Class>.<operation> > not available in this build" the first time only.
void LogUnavailable(const char *className, const char *operation);

class TNoticePopups;

class UnavailableConversations final : public ConversationServices
{
public:
    explicit UnavailableConversations(TNoticePopups *notices = nullptr, TFileDownloadHooks downloadHooks = {})
        : FNotices(notices)
        , FDownloadHooks(std::move(downloadHooks))
    {}
    TFrm_Dialog *FindDialogByKey(const QByteArray &) override;
    void SaveInSendMSG(const QByteArray &) override;
    void ReceiveMSA(const QByteArray &) override;
    void OpenUnreadMsgForms(int, int) override;
    int ReadAllForms(int) override;
    void MakeConfirmText(const QByteArray &, QString &, QString &) override;
    bool ViewRecvMsg(const TMsgPacketData &, bool, bool) override;
    bool SaveInDialog(const TMsgPacketData &) override;
    void ShowNotifyPopupMail(const TNotifyPopupMailData &, bool, bool, bool) override;
    void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &, bool, bool, bool) override;
    FileDownloadWindow *CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName, bool showURLName,
                                           bool openAfterDownload) override;
    int ConnectedDialogCount() override;
    int ConnectedFormCount() override;
    bool IsMSInUse(const QString &, quint16) override;
    int FormCountOfMS(const QString &, quint16) override;
    int DialogCountOfMS(const QString &, quint16) override;

private:
    TNoticePopups *FNotices;
    TFileDownloadHooks FDownloadHooks;
};

class UnavailableContacts final : public ContactsServices
{
public:
    void OpenFloating(TBuddyInfo &, const QPoint &, bool) override;
    void SaveAllFloatingPositions() override;
    void ShowViewBuddyInfo(const TViewBuddyInfo &) override;
    void ReceiveSearchResult(const QByteArray &, int, int, const TSearchBuddyInfo &, const QByteArray &,
                             const QByteArray &, int) override;
    void ReceiveRBD(int, int, int, const QByteArray &, const TBuddyInfo &) override;
    void ReceiveRBB(int, int, int, const QByteArray &, const TBuddyInfo &) override;
    void EditMyListAddBuddy(const TBuddyInfo &) override;
    void EditMyListDeleteBuddy(const QByteArray &, const QByteArray &) override;
    void EditMyListAddGroup(const TGroupInfo &) override;
    void EditMyListDeleteGroup(const QByteArray &, int) override;
    void ShowRequestBuddyState(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ShowRecvBuddy(const TDatPacketData &) override;
    void ShowLockPrompt(std::function<bool(const QString &)>) override;
    bool HasLockPrompt() const override { return false; }
    void ShowChangePassword() override;
    void OpenUserSearch(const QString &) override;
    void ShowMyInfoViewer() override;
    void ShowDeleteBuddy(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override;
};

class UnavailableTransfer final : public TransferServices
{
public:
    TFrm_SendFile *SendFileFindBySessionCode(const QByteArray &) override;
    TFrm_RecvFile *RecvFileFindBySessionCode(const QByteArray &) override;
    int SendFileActiveSessionCount() override;
    int RecvFileActiveSessionCount() override;
    int SendFileCloseByMSConnection(const QString &, quint16) override;
    int RecvFileCloseByMSConnection(const QString &, quint16) override;
};
