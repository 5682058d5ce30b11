#pragma once
// What the main window offers to the layers below it: protocol handlers hand it what arrives,
// ask it to send commands on the session server, and reach the windows it owns through it.
// Byte-string arguments are protocol fields as received; QString arguments are texts shown.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoList.h"
#include "core/IniMessengerServices.h"
#include "protocol/CSocket.h"
#include "protocol/FileTransferInfo.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TSendPacketThread;
struct TSendPacket;
class TRMCPacketRecv;
class QMenu;
class QTextEdit;
class QWidget;
struct TViewBuddyInfo;
struct TSearchBuddyInfo;

// What a chat opener did: Window is the chat window it opened; NoteInstead says that the chat had
// more people than a chat takes and the person chose a note instead (the caller opens the
// composer). Neither: refused, or an open chat was brought to the front.
struct TDialogOpened
{
    QWidget *Window = nullptr;
    bool NoteInstead = false;
};

class MainWindowServices : public IniMessengerServices
{
public:
    // Cursor numbers of a tree drag: moving and copying (Ctrl held).
    static constexpr int DragCursorMove = 1;
    static constexpr int DragCursorCopy = 2;

    virtual ~MainWindowServices() = default;

    // The login form's id and password boxes; false while there is no login form.
    virtual bool LoginFormFields(QString &edtId, QString &edtPw) = 0;
    virtual void SetLoginFormFields(const QString &edtId, const QString &edtPw) = 0;
    // The main window's default writing font and caption icon, copied by other windows.
    virtual QFont Lbl_DefaultWriteFont() = 0;
    virtual QPixmap Img_MainCaptionIcon() = 0;

    // Message-server connections.
    virtual void ConnectMS(TCSocket *conn, const QString &address) = 0;
    virtual TCSocket *GetMSConnection(const QString &address, const QByteArray &firstLine) = 0;
    virtual void HandleMSDisconnect(TCSocket *conn) = 0;
    virtual void OnMSConnectFail(TCSocket *conn) = 0;
    virtual void OnDSConnectFail(TCSocket *conn) = 0;
    virtual void OnDSLoginFail(TCSocket *conn) = 0;

    virtual QDateTime GetServerTime() = 0;
    virtual void SetServerTime(const QDateTime &time) = 0;
    virtual void GetTopClassName(const QByteArray &orgCode, QByteArray &name) = 0;
    virtual void GetTopClassOrder(const QByteArray &orgCode, QByteArray &order) = 0;
    virtual void LogoutPortalToActiveX() = 0;
    virtual void Mui_OpenClick(QObject *sender) = 0;

    // Handlers of what the socket layer posts.
    virtual void HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record) = 0;
    virtual void HandleSocketCommand(const TSocketCommand &command) = 0;
    virtual void HandleSocketInfo(const TSocketInfo &info) = 0;
    virtual void HandleSocketResult(int code, const QString &text) = 0;
    virtual void HandleThreadRecvBotPacket(std::shared_ptr<TBotPacketRecv> packet) = 0;
    virtual void HandleThreadRecvDatPacket(std::shared_ptr<TDatPacketData> data) = 0;
    virtual void HandleThreadRecvMsgPacket(const TRecvMsgPacket &packet) = 0;

    // Windows the main window opens.
    virtual TDialogOpened OpenDialogWindow(const TArrBuddyInfo &buddies) = 0;
    virtual TDialogOpened OpenMiniDialogWindow(const TArrBuddyInfo &buddies) = 0;
    virtual QWidget *OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew) = 0;
    // The composer a note opener may reuse: an activated composer that is not sending sets
    // itself; a closing one hands over to the most recent other one, or null.
    virtual void SetLastSendMsgForm(QWidget *composer) = 0;
    virtual QWidget *OpenSendFileWindow(const TArrBuddyInfo &buddies) = 0;
    virtual QWidget *OpenRemoteControl(const TArrBuddyInfo &buddies) = 0;
    // A notification pop-up (kinds as TFrm_NotifyPopup's); nothing while locked unless forced.
    // data by kind: 1 a TBuddyInfo, 2 any value, 3, 4, 5, 7 and 9 a QString, 11 a
    // TNotifyPopupConfirmMsgData; other kinds carry none.
    virtual void ShowNotifyPopup(bool autoClose, bool playSound, int kind, const QString &message,
                                 std::shared_ptr<void> data, bool force) = 0;
    virtual void ShowOptionForm(QWidget *owner) = 0;
    // After the options window: when apply, the settings take effect and the common ones are
    // stored. The main window's transparency (0..200) shown and stored at once. The user-menu
    // buttons built again from the user record.
    virtual void ApplyOptions(bool apply) = 0;
    virtual void ApplyTransparency(int value) = 0;
    virtual void ApplyViewOptions() = 0;
    virtual void ShowLinkList() = 0;
    virtual void SetLoginStatusText(const QString &text, const QColor &colour, int flag) = 0;
    virtual void SetTrayIcon(int imageIndex, int state, const QString &tip) = 0;
    virtual void StartReLogin() = 0;

    // Session-server answers and pushes.
    virtual void ReceiveACI(const QByteArray &code, const QByteArray &ignored, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &data7, const QByteArray &data8) = 0;
    virtual void ReceiveAUC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &data) = 0;
    virtual void ReceiveAWY(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &data) = 0;
    virtual void ReceivePFC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &data) = 0;
    virtual void ReceiveSHK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey) = 0;
    virtual void ReceiveINK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &data) = 0;
    virtual void ReceiveBAD(const QByteArray &code, const TBuddyInfo &buddy) = 0;
    virtual void ReceiveBBL(const QByteArray &code, const QByteArray &id, const QByteArray &flag) = 0;
    virtual void ReceiveBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                            const QByteArray &fourth) = 0;
    virtual void ReceiveBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag) = 0;
    virtual void ReceiveBIF(const QByteArray &tag1, const QByteArray &tag2, const TViewBuddyInfo &info) = 0;
    virtual void ReceiveBIN(const QByteArray &mark1, const QByteArray &mark2, const TViewBuddyInfo &info) = 0;
    virtual void ReceiveBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                            const QByteArray &fourth) = 0;
    virtual void ReceiveBNK(const QByteArray &id, const QByteArray &nick) = 0;
    virtual void ReceiveBSM(const QByteArray &state, const QByteArray &value3, const QByteArray &otherId,
                            const QByteArray &otherName, const QByteArray &value6) = 0;
    virtual void ReceiveBSN(const QByteArray &ids, bool messageFlag, const QByteArray &statuses,
                            const QByteArray &messages, const QByteArray &numbers, bool apply, bool requestMark) = 0;
    virtual void ReceiveCancelMsg(const TRMCPacketRecv &packet) = 0;
    virtual void ReceiveCFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode) = 0;
    virtual void ReceiveCGS(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &relayAddress, const QByteArray &relayData,
                            const QByteArray &sideFlag) = 0;
    virtual void ReceiveCSN(const QByteArray &origin, const QByteArray &status, const QByteArray &message) = 0;
    virtual void ReceiveCSP(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &address, const QByteArray &port, const QByteArray &sideFlag) = 0;
    virtual void ReceiveERF(const QByteArray &sessionCode, const QByteArray &value1, const QByteArray &value2,
                            const QByteArray &value3) = 0;
    virtual void ReceiveERS(const QByteArray &code, const QByteArray &sessionCode, const TBuddyInfo &buddy) = 0;
    virtual void ReceiveEXS(const QByteArray &sessionCode, const QByteArray &userId) = 0;
    virtual void ReceiveGAD(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name,
                            const QByteArray &nameEn, const QByteArray &parentId, const QByteArray &sortOrder,
                            const QByteArray &level, const QByteArray &depth, const QByteArray &pathCodes,
                            const QByteArray &value) = 0;
    virtual void ReceiveGDE(const QByteArray &kind, const QByteArray &groupId) = 0;
    virtual void ReceiveGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) = 0;
    virtual void ReceiveIPI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &addresses, const QByteArray &furtherAddress, const QByteArray &port,
                            const QByteArray &sideFlag) = 0;
    virtual void ReceiveLAM(const QByteArray &sourceCode, const QByteArray &key, const QByteArray &subKind,
                            const QByteArray &category, const QByteArray &title, const QByteArray &senderId,
                            const QByteArray &senderName, const QByteArray &dateStamp, const QByteArray &link) = 0;
    virtual void ReceiveLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                            const QByteArray &senderStatus, const QByteArray &senderMessage,
                            const QByteArray &recipientIds, const QByteArray &kind, const QByteArray &serviceId,
                            const QByteArray &sessionKey, const QByteArray &extra, const QByteArray &plugInText) = 0;
    virtual void ReceiveLBB(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                            const QByteArray &text, const QByteArray &item9, const QByteArray &link) = 0;
    virtual void ReceiveLBM(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                            const QByteArray &text, const QByteArray &item9, const QByteArray &link) = 0;
    virtual void ReceiveLBS(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                            const QByteArray &text, const QByteArray &item9, const QByteArray &link) = 0;
    virtual void ReceiveLGA(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                            const QByteArray &third) = 0;
    virtual void ReceiveLGD(quint8 linkType, const QByteArray &groupId, const QByteArray &ignored) = 0;
    virtual void ReceiveLGR(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                            const QByteArray &third) = 0;
    virtual void ReceiveLOK() = 0;
    virtual void ReceiveLON(const QByteArray &key, const QByteArray &systemCode, const QByteArray &sourceName,
                            const QByteArray &title, const QByteArray &dateStamp, const QByteArray &link) = 0;
    virtual void ReceiveLUA(quint8 linkType, const QByteArray &urlId, const QByteArray &name, const QByteArray &path,
                            const QByteArray &groupId, const QByteArray &seventh) = 0;
    virtual void ReceiveLUD(quint8 linkType, const QByteArray &urlId, const QByteArray &groupId,
                            const QByteArray &ignored) = 0;
    virtual void ReceiveLUR(quint8 linkType, const QByteArray &urlId, const QByteArray &name, const QByteArray &path,
                            const QByteArray &groupId, const QByteArray &newGroupId, const QByteArray &ignored) = 0;
    virtual void ReceiveMAL(const QByteArray &code, const QByteArray &keys) = 0;
    virtual void ReceiveMCC(const QByteArray &code, const QByteArray &keys) = 0;
    virtual void ReceiveMCF(const QByteArray &state, const QByteArray &readerId, const QByteArray &senderId,
                            const QByteArray &sessionCode, const QByteArray &furtherKey, const QByteArray &confirmDate,
                            const QByteArray &answerWanted) = 0;
    virtual void ReceiveMCL(int a, int b, const QByteArray &readerId, const QByteArray &senderId,
                            const QByteArray &sessionCode, const QByteArray &furtherKey, const QByteArray &confirmDate,
                            const QByteArray &flag, int c) = 0;
    virtual void ReceiveMCN(const QByteArray &key) = 0;
    virtual void ReceiveMEM(int n1, int n2, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &senderUid, const QByteArray &senderName, const QByteArray &senderStatus,
                            const QByteArray &senderMessage, const QByteArray &ignored, const QByteArray &plugInId,
                            const QByteArray &text) = 0;
    virtual void ReceiveMKF(const QByteArray &windowKey, const QByteArray &sessionCode) = 0;
    virtual void ReceiveMKR(const QByteArray &windowKey, const QByteArray &sessionCode) = 0;
    virtual void ReceiveMKS(const QByteArray &windowKey, const QByteArray &text, const QByteArray &sessionCode) = 0;
    virtual void ReceiveMSA(const QByteArray &kind, const QByteArray &text, const QByteArray &sessionCode) = 0;
    virtual void ReceiveMSI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                            const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                            const QByteArray &msInfo) = 0;
    virtual void ReceiveNTF(const QByteArray &code, const QByteArray &text) = 0;
    virtual void ReceivePIC(const QByteArray &text, const QByteArray &userId, const QByteArray &kind,
                            const QByteArray &pictureInfo, const QByteArray &flag) = 0;
    virtual void ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) = 0;
    virtual void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) = 0;
    virtual void ReceiveRGS(quint8 type, const QByteArray &code, const QByteArray &sessionKey,
                            const QByteArray &address) = 0;
    virtual void ReceiveRLF(const QByteArray &code, const QByteArray &sessionCode, const TFileTransferInfo &row,
                            qint64 nextIndex, int rowCount, int rowIndex) = 0;
    virtual void ReceiveRMF(const QByteArray &sessionCode, const QByteArray &memo) = 0;
    virtual void ReceiveRMS(quint8 type, const QByteArray &code, const QByteArray &key, const QByteArray &address) = 0;
    virtual void ReceiveSBN(int index, int count, const TSearchBuddyInfo &result, const QByteArray &requestKey,
                            const QByteArray &tag, const QByteArray &code, int flag) = 0;
    virtual void ReceiveSBY(int a, int b, int c, const QByteArray &code, const QByteArray &target,
                            const QByteArray &key, const TSearchBuddyInfo &found) = 0;
    virtual void ReceiveSFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode) = 0;
    virtual void ReceiveSLF(const QByteArray &sessionCode, qint64 nextIndex) = 0;
    virtual void ReceiveSMB(const QByteArray &sessionCode, const TBuddyInfo &buddy) = 0;
    virtual void ReceiveSMF(const QByteArray &sessionCode) = 0;
    virtual void ReceiveSSS(const QByteArray &code, const QByteArray &orgCode, const QByteArray &ignored) = 0;
    virtual void ReceiveTXI(bool loginPhase, const QByteArray &codes, bool replace, const QByteArray &fileKeys,
                            const QByteArray &orders, const QByteArray &names) = 0;
    virtual void ReceiveTYP(const QByteArray &userId, const QByteArray &sessionCode) = 0;
    virtual void ReceiveUCR(const QByteArray &code, const QByteArray &settings) = 0;

    // Commands on the session server.
    virtual int SendBAD(const QByteArray &buddyId, const QByteArray &groupId, const QByteArray &third, int flag) = 0;
    virtual void SendBBL(const QByteArray &id, const QByteArray &flag) = 0;
    virtual void SendBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag, bool confirm) = 0;
    virtual void SendBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                         const QByteArray &fourth) = 0;
    virtual void SendBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                         const QByteArray &fourth) = 0;
    virtual void SendBNK(const QByteArray &id, const QByteArray &nick) = 0;
    virtual void SendBSM(const QByteArray &state, const QByteArray &id) = 0;
    virtual void SendBSN(const QByteArray &ids, const QByteArray &kind, const QByteArray &flag) = 0;
    virtual void SendCSN(bool fromUser, const QByteArray &status, const QByteArray &message) = 0;
    // state "3": the buddies' add requests are accepted first, and BAD carries it for each.
    virtual void SendGAD(const QByteArray &kind, const QByteArray &name, const QByteArray &parentId,
                         const TArrBuddyInfo &buddies, const QByteArray &state) = 0;
    virtual void SendGDE(const QByteArray &kind, const QByteArray &groupId) = 0;
    virtual void SendGFO(const QByteArray &t1, const QByteArray &t2, const QByteArray &t3) = 0;
    virtual void SendGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) = 0;
    virtual void SendLBM() = 0;
    virtual void SendLON() = 0;
    virtual void SendLAM() = 0;
    virtual void SendLBB() = 0;
    virtual void SendLBS() = 0;
    virtual void SendLGL(int page, quint8 linkType) = 0;
    virtual void SendLOK() = 0;
    virtual void SendLUL(int page, const QByteArray &groupId, quint8 linkType) = 0;
    virtual void SendMBL(int page, const QByteArray &selector) = 0;
    virtual void SendMCL(int page) = 0;
    virtual void SendMGL(int page) = 0;
    virtual void SendNFS(const QByteArray &key) = 0;
    virtual void SendNRM(const QByteArray &recipients) = 0;
    virtual void SendRBD(int page) = 0;
    virtual void SendRBB(int page) = 0;
    virtual void SendRDR(const QString &address, const QByteArray &key) = 0;
    virtual void SendRMS(quint8 type, const QByteArray &key, QString &address) = 0;
    virtual void SendSBY(const QByteArray &page, const QByteArray &target, const QByteArray &value3,
                         const QByteArray &value4, const QByteArray &value5, const QByteArray &value6) = 0;
    virtual void SendTXI(bool atLogin, const QByteArray &orgCode) = 0;
    // The user information of one user (kind 1 or 2); callers pass an empty key and origin.
    virtual void SendBIN(quint8 kind, const QByteArray &requestKey, const QByteArray &userId,
                         const QByteArray &origin) = 0;
    // The add-buddy window's user search; the same six fields as SendSBY.
    virtual void SendSBN(const QByteArray &page, const QByteArray &target, const QByteArray &value3,
                         const QByteArray &value4, const QByteArray &value5, const QByteArray &value6) = 0;
    // The next buddy-status answer is the add-buddy window's own: online counters stay untouched.
    virtual void SetSearch() = 0;

    // The own account: the new password's SHA-256 hex, the message settings ("name=value" pairs,
    // values escaped by the caller) and a new picture name (empty: no picture).
    virtual void SendCPW(const QByteArray &userId, const QByteArray &passwordHash) = 0;
    virtual void SendUCR(const QByteArray &settings) = 0;
    virtual void SendPIC(const QByteArray &windowKey, const QByteArray &userId, const QByteArray &kind,
                         const QByteArray &pictureName) = 0;
    virtual QWidget *OpenWriteEmail(const TArrBuddyInfo &buddies) = 0;
    virtual QWidget *OpenSendSMSWindow(const TArrBuddyInfo &buddies) = 0;
    // The first file server of the service INI (empty before one is known).
    virtual QString FileServerHost() = 0;
    // The user's status code for a CSN that changes only the display text.
    virtual QByteArray CurrentStatusCode() = 0;

    // The launcher-link service requests (service packets of service "1"); fields in this order.
    virtual void SendLGA(quint8 linkType, const QByteArray &name, const QByteArray &kind) = 0;
    virtual void SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                         const QByteArray &kind) = 0;
    virtual void SendLUR(quint8 linkType, const QByteArray &entryId, const QByteArray &name, const QByteArray &path,
                         const QByteArray &oldGroupId, const QByteArray &newGroupId, const QByteArray &kind) = 0;
    // The folder the links tab shows.
    virtual QByteArray CurrentLinkGroup() = 0;

    // The address of a file of userId: for a person of another organisation the address on the
    // server that holds that organisation's files, else url itself; done runs later on the main
    // thread (or at once when nothing needs asking).
    virtual void GetRealServerFileUrl(const QString &url, const QString &userId, std::function<void(QString)> done) = 0;

    // The organisations of the service, names and codes in parallel.
    virtual void GetTopClasses(QStringList &names, QByteArrayList &codes) = 0;
    // The status picture of a person as the buddy tree shows it.
    virtual int GetStatusImageIndex(const TBuddyInfo &buddy) = 0;
    virtual QIcon StatusImage(int imageIndex) = 0;
    // The window the main window activates when it is next activated itself.
    virtual void SetLastActiveWnd(QWidget *window) = 0;

    // Team charts fetched from the web server into a caller's own lists (ownLists false) or the
    // user's (true). A start that answers false never calls done; done gets the downloaded
    // file's name and size (its bytes are held in memory until it is parsed), or an error text.
    using TTeamFileDone = std::function<void(const QString &fileName, qint64 size, const QString &error)>;
    virtual bool StartGetTeamClass(QObject *requester, const QByteArray &orgCode, bool ownLists,
                                   TTeamFileDone done) = 0;
    virtual bool CheckTeamClassFile(const QString &fileName, qint64 size) = 0;
    virtual bool ParseTeamClass(const QString &fileName, const QByteArray &orgCode, bool ownLists,
                                TGroupInfoList &groups) = 0;
    virtual void OnTeamClassError(const QString &error) = 0;
    virtual bool StartGetTeamMember(QObject *requester, const QByteArray &orgCode, bool ownLists,
                                    TTeamFileDone done) = 0;
    virtual bool CheckTeamMemberFile(const QString &fileName, qint64 size) = 0;
    virtual bool ParseTeamMember(const QString &fileName, const QByteArray &orgCode, bool ownLists,
                                 TBuddyInfoList &buddies) = 0;
    virtual void OnTeamMemberError(const QString &error) = 0;
    virtual void SetTeamMemberTime(const QByteArray &orgCode) = 0;

    // The pending group requests send their add-buddy commands through SendBAD.
    TSendBuddyAdd BuddyAddSender()
    {
        return [this](const QByteArray &buddyId, const QByteArray &groupId, const QByteArray &extra, int flag) {
            return SendBAD(buddyId, groupId, extra, flag);
        };
    }

    // Fills a menu with the user's groups (distributed groups unless noDistributed, then the buddy
    // groups two levels deep); groups holding one of excludeIds (a comma list) are disabled unless
    // noDisable, third-level groups with disableThirdLevel. A click hands the group to onClick.
    virtual void BuildGroupSubMenu(QMenu *item, const QByteArray &excludeIds,
                                   std::function<void(const TGroupInfo &)> onClick, bool noDistributed, bool noDisable,
                                   bool disableThirdLevel) = 0;

    // A message server the session server named in its own answer (not one a peer named): the
    // client may log in to it until the logout.
    virtual void TrustMessageServer(const QString &address) = 0;

    // --- What the chat, composer and received-note windows ask of the main window ---
    // A message box shown later from the message loop.
    virtual void PostShowMessage(const QString &caption, const QString &text) = 0;
    // Relayed by the session server to the comma-separated ids in to; the fields are UTF-8 texts.
    virtual void SendLAU(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &textA,
                         const QByteArray &textB) = 0;
    virtual void SendAWY(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &text) = 0;
    // A chat window's shake and flash emoticon, relayed the same way.
    virtual void SendSHK(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session) = 0;
    virtual void SendPFC(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &text) = 0;
    // A chat window's drawing (its compressed picture text), relayed the same way.
    virtual void SendINK(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &data) = 0;
    // A chat window's video-call control (kind "2", empty data) or call command (kind "10", the
    // packed command as data), relayed the same way; subCode is the last field.
    virtual void SendAUC(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &data, const QByteArray &session, const QByteArray &subCode) = 0;
    // The local voice-call server: its port once open, else 0.
    virtual quint16 ActiveInIdTCPServer_TransferAudioChat() = 0;
    // The one-to-many file-send window for the people, with those files listed, or null.
    virtual QWidget *OpenSendFile1NWindow(const TArrBuddyInfo &buddies, const QStringList &files = {}) = 0;
    // Hands a text (RTF) to the memo plug-in under key, starting the plug-in when needed.
    virtual void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents) = 0;
    // The main window's menu over a text pane at a screen point: Pmu_Edit_Write for an editable
    // pane, Pmu_Edit_View for a read-only one.
    virtual void PopupEditMenu(QTextEdit *edit, bool writable, const QPoint &globalPos) = 0;
    // The read confirmation of a note on the session connection; the fields are UTF-8 texts.
    virtual void SendMCF(const QByteArray &mode, const QByteArray &readerId, const QByteArray &senderId,
                         const QByteArray &sessionCode, const QByteArray &noteDate, const QByteArray &confirm) = 0;
    // A BAS frame in an envelope from the user to the comma-separated ids, on the session
    // connection; false when it was not sent (no connection, nobody to send to).
    virtual bool SendToUsers(const QByteArray &toIds, const QByteArray &text) = 0;
    // The message-server pool: text raw or as a BAS frame on the logged-in connection of that
    // server (the number of connections it went to), and the release of one use of it.
    virtual int SendTextToMS(const QString &address, quint16 port, const QByteArray &text) = 0;
    virtual int SendTextByBasToMS(const QString &address, quint16 port, const QByteArray &text) = 0;
    virtual void DeleteMSByAddress(const QString &address, quint16 port) = 0;
    // Recounts the unread notes and updates the tray.
    virtual void CheckNewMsg(bool showPopup) = 0;
    virtual void OpenWebPage(const QString &url, bool viaLogin) = 0;
    // The marker in front of each chat line.
    virtual QPixmap IL_Dot() = 0;
    // The message server refused the chat session asked for under that window key.
    virtual void ReceiveMKSRefused(const QByteArray &windowKey) = 0;

    // --- What the file-transfer set-up asks of the main window ---
    // Relayed connection steps of a transfer; isSenderSide false marks the line for the peer's
    // send-file window. The fields are UTF-8 texts.
    virtual void SendIPI(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &addresses,
                         const QByteArray &outsideAddress, const QByteArray &port, bool isSenderSide) = 0;
    virtual void SendCSP(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &address,
                         const QByteArray &port, bool isSenderSide) = 0;
    virtual void SendCGS(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &address,
                         const QByteArray &port, bool isSenderSide) = 0;
    // A relay server for a transfer (kind 1) or a voice chat (kind 2), asked of the session server.
    virtual void SendRGS(quint8 kind, const QByteArray &key) = 0;
    // The local file-transfer server: its port once open, else 0.
    virtual quint16 ActiveInIdTCPServer_TransferFile() = 0;
    // The computer's local IPv4 addresses, one a line (CR LF).
    virtual QString LocalIPText() const = 0;

    // --- What the plug-in host asks of the main window ---
    // A frame (DAT, BOT) sent as it stands on the session connection; false when there is none.
    virtual bool SendSessionFrame(const QByteArray &frame)
    {
        (void)frame;
        return false;
    }
    // One MEM line to the ids in to through the session server; the fields are UTF-8 texts.
    virtual void SendMEM(int index, int count, const QByteArray &to, const QByteArray &memberId,
                         const QByteArray &memberName, const QByteArray &memberStatus,
                         const QByteArray &memberMessage, const QByteArray &ninth, const QByteArray &plugInId,
                         const QByteArray &data)
    {
        (void)index, (void)count, (void)to, (void)memberId, (void)memberName, (void)memberStatus,
            (void)memberMessage, (void)ninth, (void)plugInId, (void)data;
    }
    // Shows, hides, minimises or restores the main window by a show command (0 hide, 1 normal,
    // 2 minimised, 3 maximised, 5 show, 6 minimise, 9 restore).
    virtual void ShowMainWindow(int showCommand) { (void)showCommand; }
    // A plug-in with a clean-up of its own closed: starts the main window's timer for it.
    virtual void StartPlugInCleanup(int plugInId) { (void)plugInId; }
    // The remote-control services: the server number of a user ("1", "2", else empty), the
    // settings of the remote-control programs for that server, and the start of a program once
    // its set-up has finished (kind 1 the host side, 2 the viewer side).
    virtual QString GetServerNoOfUser(const QString &userId)
    {
        (void)userId;
        return {};
    }
    virtual void WriteRemoteProgramRegistry(int serverNo) { (void)serverNo; }
    virtual void BeginRemoteSetupCheck(const QString &program, const QString &sessionCode, int kind)
    {
        (void)program, (void)sessionCode, (void)kind;
    }
    // The icon of a file type as the main window's lists show it (a folder's for isFolder).
    virtual QIcon FileTypeIcon(bool isFolder, const QString &fileName) = 0;

    // --- What the organisation widget and the school-group directory ask of the main window ---
    // The files dropped outside the main window go to the send-file window for these people;
    // null when none opened.
    virtual QWidget *SendDroppedFiles(const QStringList &files, const TArrBuddyInfo &buddies)
    {
        (void)files, (void)buddies;
        return nullptr;
    }
    // Runs action once the user's double-click service is known (asking for it first when unset).
    virtual void RunDefaultService(std::function<void()> action)
    {
        if (action)
            action();
    }
    // Every drop-target mark of the main window's trees cleared.
    virtual void ClearDropTarget() {}
    // A node drag of a window outside the main window runs: the main window's trees treat it as
    // their own node drag.
    virtual void SetTreeDragRunning(bool running) { (void)running; }
};
