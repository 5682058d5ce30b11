/*
 * Stands in for the main window behind code under test, so a test can check which operations that
 * code asked for, with which values and in which order, without real windows, sockets or servers.
 * Most overrides hand their arguments to the inherited Record and do nothing more. Where the
 * caller needs an answer, it is a fixed neutral value such as nullptr, the inherited NextResult,
 * or a public field or std::function that the test sets before the call. A few getters and setters
 * leave no record at all. Operations do not trigger each other: a Send call never leads to the
 * matching Receive call.
 */
#pragma once
// Recording fake of MainWindowServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "protocol/MainWindowServices.h"

#include <QTextEdit>

// Each recorded line starts with a string literal that the compiler does not tie to the method, so
// renaming a method, or copying one to make another, means changing the literal by hand. Arguments
// are passed in parameter order, and expected lines in tests depend on that order. The override
// keyword makes the build fail when a signature no longer matches MainWindowServices. The state is
// public so that tests can set and read it directly.
class RecordingMainWindow : public MainWindowServices, public RecordingCalls
{
public:
    // Records the values the two strings hold on entry, then returns false without assigning to
    // them. A caller therefore goes on with whatever it had put into its own variables.
    bool LoginFormFields(QString &edtId, QString &edtPw) override
    {
        Record("LoginFormFields", edtId, edtPw);
        return false;
    }
    void SetLoginFormFields(const QString &edtId, const QString &edtPw) override
    {
        Record("SetLoginFormFields", edtId, edtPw);
    }
    // Answers with a default-constructed QFont, which in Qt means the application's default font,
    // so text measurements depend on the machine running the test.
    QFont Lbl_DefaultWriteFont() override
    {
        Record("Lbl_DefaultWriteFont");
        return {};
    }
    // The pixmap returned is null, so its width and height are 0; code that scales or draws it has
    // to cope with that.
    QPixmap Img_MainCaptionIcon() override
    {
        Record("Img_MainCaptionIcon");
        return {};
    }
    // No connection is attempted and conn is not touched beyond being recorded. A test that needs
    // the outcome has to drive it itself, for example by calling the code's own failure or success
    // path.
    void ConnectMS(TCSocket *conn, const QString &address) override { Record("ConnectMS", conn, address); }
    // The lookup fails every time, even after ConnectMS was called with the same address, because
    // no connections are remembered here. Callers always take their path for a missing connection.
    TCSocket *GetMSConnection(const QString &address, const QByteArray &firstLine) override
    {
        Record("GetMSConnection", address, firstLine);
        return nullptr;
    }
    // Only notes the pointer: the socket is neither closed nor deleted, so ownership stays where
    // it was before the call. The same holds for the three failure handlers below.
    void HandleMSDisconnect(TCSocket *conn) override { Record("HandleMSDisconnect", conn); }
    void OnMSConnectFail(TCSocket *conn) override { Record("OnMSConnectFail", conn); }
    void OnDSConnectFail(TCSocket *conn) override { Record("OnDSConnectFail", conn); }
    void OnDSLoginFail(TCSocket *conn) override { Record("OnDSLoginFail", conn); }
    // Returns an invalid QDateTime. SetServerTime stores nothing, so setting a time and then
    // asking for it still gives the invalid value; code that formats the answer gets an empty
    // string.
    QDateTime GetServerTime() override
    {
        Record("GetServerTime");
        return {};
    }
    void SetServerTime(const QDateTime &time) override { Record("SetServerTime", time); }
    // The name parameter is an output for the caller, but nothing is assigned to it here. The
    // recorded value is what the caller passed in, usually worth initialising in the test so that
    // the expected line is clear.
    void GetTopClassName(const QByteArray &orgCode, QByteArray &name) override
    {
        Record("GetTopClassName", orgCode, name);
    }
    // Works like GetTopClassName: order is recorded as it came in and is left as it was.
    void GetTopClassOrder(const QByteArray &orgCode, QByteArray &order) override
    {
        Record("GetTopClassOrder", orgCode, order);
    }
    void LoadOrganizationList(const QStringList &section) override { Record("LoadOrganizationList", section); }
    void LogoutPortalToActiveX() override { Record("LogoutPortalToActiveX"); }
    void Mui_OpenClick(QObject *sender) override { Record("Mui_OpenClick", sender); }
    // The thread and the shared record are only noted; nothing is queued or sent. The shared_ptr
    // arrives by value, so the caller's own reference is unaffected when this call ends.
    void HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record) override
    {
        Record("HandlePushSendPacket", thread, record);
    }
    void HandleSocketCommand(const TSocketCommand &command) override { Record("HandleSocketCommand", command); }
    void HandleSocketInfo(const TSocketInfo &info) override { Record("HandleSocketInfo", info); }
    void HandleSocketResult(int code, const QString &text) override { Record("HandleSocketResult", code, text); }
    // The packet is not taken apart or dispatched here, so no Receive call follows it in the
    // record. Receive methods show up only when the code under test calls them itself.
    void HandleThreadRecvBotPacket(std::shared_ptr<TBotPacketRecv> packet) override
    {
        Record("HandleThreadRecvBotPacket", packet);
    }
    void HandleThreadRecvDatPacket(std::shared_ptr<TDatPacketData> data) override
    {
        Record("HandleThreadRecvDatPacket", data);
    }
    void HandleThreadRecvMsgPacket(const TRecvMsgPacket &packet) override
    {
        Record("HandleThreadRecvMsgPacket", packet);
    }
    // Returns normally instead of ending the program, so the code under test carries on past this
    // call. Operations recorded after it are therefore possible, and a test can check that there
    // are none.
    void PostShowMessageAndTerminate(const QString &caption, const QString &text) override
    {
        Record("PostShowMessageAndTerminate", caption, text);
    }
    // Answers with a value-initialised TDialogOpened, whoever the buddies are.
    // OpenMiniDialogWindow does the same, so the two differ only in the recorded name.
    TDialogOpened OpenDialogWindow(const TArrBuddyInfo &buddies) override
    {
        Record("OpenDialogWindow", buddies);
        return {};
    }
    TDialogOpened OpenMiniDialogWindow(const TArrBuddyInfo &buddies) override
    {
        Record("OpenMiniDialogWindow", buddies);
        return {};
    }
    void SetLastSendMsgForm(QWidget *composer) override { Record("SetLastSendMsgForm", composer); }
    // The menu and the callback are unnamed because neither is used: no entries are added and the
    // callback is never invoked. A test can check the excluded ids and the three flags, but cannot
    // choose a group through this call.
    void BuildGroupSubMenu(QMenu *, const QByteArray &excludeIds, std::function<void(const TGroupInfo &)>,
                           bool noDistributed, bool noDisable, bool disableThirdLevel) override
    {
        Record("BuildGroupSubMenu", excludeIds, noDistributed, noDisable, disableThirdLevel);
    }
    // The null answer means that no window came of the request, with forceNew true or false alike.
    // Callers must check the pointer before using it.
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew) override
    {
        Record("OpenSendMsgWindow", buddies, forceNew);
        return nullptr;
    }
    // Nothing is shown or played. The data pointer is passed on to Record with the rest, and
    // autoClose has no timer behind it.
    void ShowNotifyPopup(bool autoClose, bool playSound, int kind, const QString &message, std::shared_ptr<void> data,
                         bool force) override
    {
        Record("ShowNotifyPopup", autoClose, playSound, kind, message, data, force);
    }
    void ShowOptionForm(QWidget *owner) override { Record("ShowOptionForm", owner); }
    void ApplyOptions(bool apply) override { Record("ApplyOptions", apply); }
    void ApplyTransparency(int value) override { Record("ApplyTransparency", value); }
    void ApplyViewOptions() override { Record("ApplyViewOptions"); }
    void ShowLinkList() override { Record("ShowLinkList"); }
    void SetLoginStatusText(const QString &text, const QColor &colour, int flag) override
    {
        Record("SetLoginStatusText", text, colour, flag);
    }
    void SetTrayIcon(int imageIndex, int state, const QString &tip) override
    {
        Record("SetTrayIcon", imageIndex, state, tip);
    }
    void StartReLogin() override { Record("StartReLogin"); }
    // All eight values are recorded, the one named ignored included, so an expected line has to
    // contain it too. The same goes for the parameters of that name in the other Receive methods.
    void ReceiveACI(const QByteArray &code, const QByteArray &ignored, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data7, const QByteArray &data8) override
    {
        Record("ReceiveACI", code, ignored, recipientIds, kind, serviceId, sessionKey, data7, data8);
    }
    void ReceiveAUC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override
    {
        Record("ReceiveAUC", code, senderId, recipientIds, kind, serviceId, sessionKey, data);
    }
    void ReceiveAWY(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override
    {
        Record("ReceiveAWY", code, senderId, recipientIds, kind, serviceId, sessionKey, data);
    }
    void ReceivePFC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override
    {
        Record("ReceivePFC", code, senderId, recipientIds, kind, serviceId, sessionKey, data);
    }
    void ReceiveSHK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey) override
    {
        Record("ReceiveSHK", code, senderId, recipientIds, kind, serviceId, sessionKey);
    }
    void ReceiveINK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override
    {
        // Keeps the drawing apart from the text record so that a test can compare the exact bytes.
        // Empty data is appended as well, so the list grows by one entry for each call and its
        // order matches the order of arrival.
        ReceivedInk << data;
        Record("ReceiveINK", code, senderId, recipientIds, kind, serviceId, sessionKey, data);
    }
    QList<QByteArray> ReceivedInk; // the drawings' bytes as they arrived
    void ReceiveBAD(const QByteArray &code, const TBuddyInfo &buddy) override { Record("ReceiveBAD", code, buddy); }
    void ReceiveBBL(const QByteArray &code, const QByteArray &id, const QByteArray &flag) override
    {
        Record("ReceiveBBL", code, id, flag);
    }
    // Has the same parameters as ReceiveBMV further down, so the literal is all that tells a
    // recorded copy from a recorded move. Mixing up the two strings would let a test pass on the
    // wrong operation.
    void ReceiveBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                    const QByteArray &fourth) override
    {
        Record("ReceiveBCP", id, fromGroup, toGroup, fourth);
    }
    void ReceiveBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag) override
    {
        Record("ReceiveBDE", id, groupId, flag);
    }
    void ReceiveBIF(const QByteArray &tag1, const QByteArray &tag2, const TViewBuddyInfo &info) override
    {
        Record("ReceiveBIF", tag1, tag2, info);
    }
    void ReceiveBIN(const QByteArray &mark1, const QByteArray &mark2, const TViewBuddyInfo &info) override
    {
        Record("ReceiveBIN", mark1, mark2, info);
    }
    void ReceiveBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                    const QByteArray &fourth) override
    {
        Record("ReceiveBMV", id, fromGroup, toGroup, fourth);
    }
    void ReceiveBNK(const QByteArray &id, const QByteArray &nick) override { Record("ReceiveBNK", id, nick); }
    void ReceiveBSM(const QByteArray &state, const QByteArray &value3, const QByteArray &otherId,
                    const QByteArray &otherName, const QByteArray &value6) override
    {
        Record("ReceiveBSM", state, value3, otherId, otherName, value6);
    }
    // The flags stand between the byte arrays: messageFlag comes second, while apply and
    // requestMark come last. Expected lines must follow that order.
    void ReceiveBSN(const QByteArray &ids, bool messageFlag, const QByteArray &statuses, const QByteArray &messages,
                    const QByteArray &numbers, bool apply, bool requestMark) override
    {
        Record("ReceiveBSN", ids, messageFlag, statuses, messages, numbers, apply, requestMark);
    }
    void ReceiveCancelMsg(const TRMCPacketRecv &packet) override { Record("ReceiveCancelMsg", packet); }
    void ReceiveCFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode) override
    {
        Record("ReceiveCFS", sessionCode, userId, mode);
    }
    void ReceiveCGS(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &relayAddress, const QByteArray &relayData, const QByteArray &sideFlag) override
    {
        Record("ReceiveCGS", code, senderId, recipientIds, kind, serviceId, sessionKey, relayAddress, relayData,
               sideFlag);
    }
    void ReceiveCSN(const QByteArray &origin, const QByteArray &status, const QByteArray &message) override
    {
        Record("ReceiveCSN", origin, status, message);
    }
    void ReceiveCSP(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &address, const QByteArray &port, const QByteArray &sideFlag) override
    {
        Record("ReceiveCSP", code, senderId, recipientIds, kind, serviceId, sessionKey, address, port, sideFlag);
    }
    void ReceiveERF(const QByteArray &sessionCode, const QByteArray &value1, const QByteArray &value2,
                    const QByteArray &value3) override
    {
        Record("ReceiveERF", sessionCode, value1, value2, value3);
    }
    void ReceiveERS(const QByteArray &code, const QByteArray &sessionCode, const TBuddyInfo &buddy) override
    {
        Record("ReceiveERS", code, sessionCode, buddy);
    }
    void ReceiveEXS(const QByteArray &sessionCode, const QByteArray &userId) override
    {
        Record("ReceiveEXS", sessionCode, userId);
    }
    // Ten values in a row share one type, so the compiler cannot notice two of them being swapped.
    // The recorded order is what lets a test catch a caller that mixes up, say, level and depth.
    void ReceiveGAD(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name, const QByteArray &nameEn,
                    const QByteArray &parentId, const QByteArray &sortOrder, const QByteArray &level,
                    const QByteArray &depth, const QByteArray &pathCodes, const QByteArray &value) override
    {
        Record("ReceiveGAD", kind, groupId, name, nameEn, parentId, sortOrder, level, depth, pathCodes, value);
    }
    void ReceiveGDE(const QByteArray &kind, const QByteArray &groupId) override { Record("ReceiveGDE", kind, groupId); }
    void ReceiveGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) override
    {
        Record("ReceiveGRN", kind, groupId, name);
    }
    void ReceiveIPI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &addresses, const QByteArray &furtherAddress, const QByteArray &port,
                    const QByteArray &sideFlag) override
    {
        Record("ReceiveIPI", code, senderId, recipientIds, kind, serviceId, sessionKey, addresses, furtherAddress, port,
               sideFlag);
    }
    // Nine byte arrays go through unchanged; no date is parsed and the link is not opened. What a
    // test sees is the raw text the caller passed.
    void ReceiveLAM(const QByteArray &sourceCode, const QByteArray &key, const QByteArray &subKind,
                    const QByteArray &category, const QByteArray &title, const QByteArray &senderId,
                    const QByteArray &senderName, const QByteArray &dateStamp, const QByteArray &link) override
    {
        Record("ReceiveLAM", sourceCode, key, subKind, category, title, senderId, senderName, dateStamp, link);
    }
    void ReceiveLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                    const QByteArray &senderStatus, const QByteArray &senderMessage, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &extra, const QByteArray &plugInText) override
    {
        Record("ReceiveLAU", code, senderId, senderName, senderStatus, senderMessage, recipientIds, kind, serviceId,
               sessionKey, extra, plugInText);
    }
    // ReceiveLBB, ReceiveLBM and ReceiveLBS take identical parameters and record them identically.
    // Only the operation name keeps the three apart, so a change to one normally has to be made in
    // all of them.
    void ReceiveLBB(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7, const QByteArray &text,
                    const QByteArray &item9, const QByteArray &link) override
    {
        Record("ReceiveLBB", item5, item6, item7, text, item9, link);
    }
    void ReceiveLBM(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7, const QByteArray &text,
                    const QByteArray &item9, const QByteArray &link) override
    {
        Record("ReceiveLBM", item5, item6, item7, text, item9, link);
    }
    void ReceiveLBS(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7, const QByteArray &text,
                    const QByteArray &item9, const QByteArray &link) override
    {
        Record("ReceiveLBS", item5, item6, item7, text, item9, link);
    }
    // The group is not added to any list here. CurrentLinkGroup keeps returning the test's own
    // field, whatever the Receive calls about links and groups report.
    void ReceiveLGA(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                    const QByteArray &third) override
    {
        Record("ReceiveLGA", linkType, groupId, groupName, third);
    }
    void ReceiveLGD(quint8 linkType, const QByteArray &groupId, const QByteArray &ignored) override
    {
        Record("ReceiveLGD", linkType, groupId, ignored);
    }
    void ReceiveLGR(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                    const QByteArray &third) override
    {
        Record("ReceiveLGR", linkType, groupId, groupName, third);
    }
    void ReceiveLOK() override { Record("ReceiveLOK"); }
    void ReceiveLON(const QByteArray &key, const QByteArray &systemCode, const QByteArray &sourceName,
                    const QByteArray &title, const QByteArray &dateStamp, const QByteArray &link) override
    {
        Record("ReceiveLON", key, systemCode, sourceName, title, dateStamp, link);
    }
    void ReceiveLUA(quint8 linkType, const QByteArray &urlId, const QByteArray &name, const QByteArray &path,
                    const QByteArray &groupId, const QByteArray &seventh) override
    {
        Record("ReceiveLUA", linkType, urlId, name, path, groupId, seventh);
    }
    void ReceiveLUD(quint8 linkType, const QByteArray &urlId, const QByteArray &groupId,
                    const QByteArray &ignored) override
    {
        Record("ReceiveLUD", linkType, urlId, groupId, ignored);
    }
    // Both group ids are recorded, the present one before the new one. A call that keeps the entry
    // in its group therefore shows the same id twice if the caller passes it twice.
    void ReceiveLUR(quint8 linkType, const QByteArray &urlId, const QByteArray &name, const QByteArray &path,
                    const QByteArray &groupId, const QByteArray &newGroupId, const QByteArray &ignored) override
    {
        Record("ReceiveLUR", linkType, urlId, name, path, groupId, newGroupId, ignored);
    }
    void ReceiveMAL(const QByteArray &code, const QByteArray &keys) override { Record("ReceiveMAL", code, keys); }
    void ReceiveMCC(const QByteArray &code, const QByteArray &keys) override { Record("ReceiveMCC", code, keys); }
    void ReceiveMCF(const QByteArray &state, const QByteArray &readerId, const QByteArray &senderId,
                    const QByteArray &sessionCode, const QByteArray &furtherKey, const QByteArray &confirmDate,
                    const QByteArray &answerWanted) override
    {
        Record("ReceiveMCF", state, readerId, senderId, sessionCode, furtherKey, confirmDate, answerWanted);
    }
    // The third number, c, is the last parameter and so ends the recorded line, away from a and b
    // at its start.
    void ReceiveMCL(int a, int b, const QByteArray &readerId, const QByteArray &senderId, const QByteArray &sessionCode,
                    const QByteArray &furtherKey, const QByteArray &confirmDate, const QByteArray &flag, int c) override
    {
        Record("ReceiveMCL", a, b, readerId, senderId, sessionCode, furtherKey, confirmDate, flag, c);
    }
    void ReceiveMCN(const QByteArray &key) override { Record("ReceiveMCN", key); }
    // The two numbers lead the line and the text ends it. No parts are joined here: with several
    // calls for one memo, each call is recorded separately with its own n1 and n2.
    void ReceiveMEM(int n1, int n2, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &senderUid, const QByteArray &senderName, const QByteArray &senderStatus,
                    const QByteArray &senderMessage, const QByteArray &ignored, const QByteArray &plugInId,
                    const QByteArray &text) override
    {
        Record("ReceiveMEM", n1, n2, senderId, recipientIds, senderUid, senderName, senderStatus, senderMessage,
               ignored, plugInId, text);
    }
    void ReceiveMKF(const QByteArray &windowKey, const QByteArray &sessionCode) override
    {
        Record("ReceiveMKF", windowKey, sessionCode);
    }
    void ReceiveMKR(const QByteArray &windowKey, const QByteArray &sessionCode) override
    {
        Record("ReceiveMKR", windowKey, sessionCode);
    }
    void ReceiveMKS(const QByteArray &windowKey, const QByteArray &text, const QByteArray &sessionCode) override
    {
        Record("ReceiveMKS", windowKey, text, sessionCode);
    }
    void ReceiveMSA(const QByteArray &kind, const QByteArray &text, const QByteArray &sessionCode) override
    {
        Record("ReceiveMSA", kind, text, sessionCode);
    }
    void ReceiveMSI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &msInfo) override
    {
        Record("ReceiveMSI", code, senderId, recipientIds, kind, serviceId, sessionKey, msInfo);
    }
    void ReceiveNTF(const QByteArray &code, const QByteArray &text) override { Record("ReceiveNTF", code, text); }
    void ReceivePIC(const QByteArray &text, const QByteArray &userId, const QByteArray &kind,
                    const QByteArray &pictureInfo, const QByteArray &flag) override
    {
        Record("ReceivePIC", text, userId, kind, pictureInfo, flag);
    }
    // Shares its parameter list with ReceiveRBD, so the operation name alone shows which of the
    // two was called.
    void ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override
    {
        Record("ReceiveRBB", a, b, c, code, user);
    }
    void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override
    {
        Record("ReceiveRBD", a, b, c, code, user);
    }
    void ReceiveRGS(quint8 type, const QByteArray &code, const QByteArray &sessionKey,
                    const QByteArray &address) override
    {
        Record("ReceiveRGS", type, code, sessionKey, address);
    }
    // Each row arrives in a call of its own, with its position in rowIndex and the total in
    // rowCount. Nothing is gathered here, so a list of three rows leaves three recorded lines if
    // the caller reports each row.
    void ReceiveRLF(const QByteArray &code, const QByteArray &sessionCode, const TFileTransferInfo &row,
                    qint64 nextIndex, int rowCount, int rowIndex) override
    {
        Record("ReceiveRLF", code, sessionCode, row, nextIndex, rowCount, rowIndex);
    }
    void ReceiveRMF(const QByteArray &sessionCode, const QByteArray &memo) override
    {
        Record("ReceiveRMF", sessionCode, memo);
    }
    void ReceiveRMS(quint8 type, const QByteArray &code, const QByteArray &key, const QByteArray &address) override
    {
        Record("ReceiveRMS", type, code, key, address);
    }
    void ReceiveSBN(int index, int count, const TSearchBuddyInfo &result, const QByteArray &requestKey,
                    const QByteArray &tag, const QByteArray &code, int flag) override
    {
        Record("ReceiveSBN", index, count, result, requestKey, tag, code, flag);
    }
    void ReceiveSBY(int a, int b, int c, const QByteArray &code, const QByteArray &target, const QByteArray &key,
                    const TSearchBuddyInfo &found) override
    {
        Record("ReceiveSBY", a, b, c, code, target, key, found);
    }
    void ReceiveSFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode) override
    {
        Record("ReceiveSFS", sessionCode, userId, mode);
    }
    void ReceiveSLF(const QByteArray &sessionCode, qint64 nextIndex) override
    {
        Record("ReceiveSLF", sessionCode, nextIndex);
    }
    void ReceiveSMB(const QByteArray &sessionCode, const TBuddyInfo &buddy) override
    {
        Record("ReceiveSMB", sessionCode, buddy);
    }
    void ReceiveSMF(const QByteArray &sessionCode) override { Record("ReceiveSMF", sessionCode); }
    void ReceiveSSS(const QByteArray &code, const QByteArray &orgCode, const QByteArray &ignored) override
    {
        Record("ReceiveSSS", code, orgCode, ignored);
    }
    void ReceiveTXI(bool loginPhase, const QByteArray &codes, bool replace, const QByteArray &fileKeys,
                    const QByteArray &orders, const QByteArray &names) override
    {
        Record("ReceiveTXI", loginPhase, codes, replace, fileKeys, orders, names);
    }
    void ReceiveTYP(const QByteArray &userId, const QByteArray &sessionCode) override
    {
        Record("ReceiveTYP", userId, sessionCode);
    }
    void ReceiveUCR(const QByteArray &code, const QByteArray &settings) override
    {
        Record("ReceiveUCR", code, settings);
    }
    // Takes its answer from NextResult, as SendToUsers, SendTextToMS and SendTextByBasToMS do. A
    // test that prepares several answers has to consider every one of these calls made by the code
    // it runs, in order.
    int SendBAD(const QByteArray &buddyId, const QByteArray &groupId, const QByteArray &third, int flag) override
    {
        Record("SendBAD", buddyId, groupId, third, flag);
        return NextResult();
    }
    // Has no result, so a test cannot make it fail; it can only check that it was called. This
    // applies to all the void Send methods.
    void SendBBL(const QByteArray &id, const QByteArray &flag) override { Record("SendBBL", id, flag); }
    void SendBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag, bool confirm) override
    {
        Record("SendBDE", id, groupId, flag, confirm);
    }
    // Only the request is recorded. A test that wants the server's reply has to call the receiving
    // code itself, since ReceiveBMV is not triggered from here.
    void SendBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                 const QByteArray &fourth) override
    {
        Record("SendBMV", id, fromGroup, toGroup, fourth);
    }
    void SendBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                 const QByteArray &fourth) override
    {
        Record("SendBCP", id, fromGroup, toGroup, fourth);
    }
    void SendBNK(const QByteArray &id, const QByteArray &nick) override { Record("SendBNK", id, nick); }
    void SendBSM(const QByteArray &state, const QByteArray &id) override { Record("SendBSM", state, id); }
    void SendBSN(const QByteArray &ids, const QByteArray &kind, const QByteArray &flag) override
    {
        Record("SendBSN", ids, kind, flag);
    }
    // Does not change currentStatusCode. After a status has been sent, CurrentStatusCode still
    // returns the old value until the test assigns the field.
    void SendCSN(bool fromUser, const QByteArray &status, const QByteArray &message) override
    {
        Record("SendCSN", fromUser, status, message);
    }
    void SendGAD(const QByteArray &kind, const QByteArray &name, const QByteArray &parentId,
                 const TArrBuddyInfo &buddies, const QByteArray &state) override
    {
        Record("SendGAD", kind, name, parentId, buddies, state);
    }
    void SendGDE(const QByteArray &kind, const QByteArray &groupId) override { Record("SendGDE", kind, groupId); }
    void SendGFO(const QByteArray &t1, const QByteArray &t2, const QByteArray &t3) override
    {
        Record("SendGFO", t1, t2, t3);
    }
    void SendGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) override
    {
        Record("SendGRN", kind, groupId, name);
    }
    void SendLBM() override { Record("SendLBM"); }
    void SendLON() override { Record("SendLON"); }
    void SendLAM() override { Record("SendLAM"); }
    void SendLBB() override { Record("SendLBB"); }
    void SendLBS() override { Record("SendLBS"); }
    // The page comes first and linkType last, whereas SendLGA starts with linkType. The record
    // follows each method's own parameter order.
    void SendLGL(int page, quint8 linkType) override { Record("SendLGL", page, linkType); }
    void SendLOK() override { Record("SendLOK"); }
    void SendLUL(int page, const QByteArray &groupId, quint8 linkType) override
    {
        Record("SendLUL", page, groupId, linkType);
    }
    void SendMBL(int page, const QByteArray &selector) override { Record("SendMBL", page, selector); }
    void SendMCL(int page) override { Record("SendMCL", page); }
    void SendMGL(int page) override { Record("SendMGL", page); }
    void SendNFS(const QByteArray &key) override { Record("SendNFS", key); }
    void SendNRM(const QByteArray &recipients) override { Record("SendNRM", recipients); }
    void SendRBD(int page) override { Record("SendRBD", page); }
    void SendRBB(int page) override { Record("SendRBB", page); }
    void SendRDR(const QString &address, const QByteArray &key) override { Record("SendRDR", address, key); }
    // The address is a non-const reference, so the interface allows it to be changed, but here it
    // is recorded on entry and left alone. The caller goes on with the address it passed.
    void SendRMS(quint8 type, const QByteArray &key, QString &address) override
    {
        Record("SendRMS", type, key, address);
    }
    void SendSBY(const QByteArray &page, const QByteArray &target, const QByteArray &value3, const QByteArray &value4,
                 const QByteArray &value5, const QByteArray &value6) override
    {
        Record("SendSBY", page, target, value3, value4, value5, value6);
    }
    void SendTXI(bool atLogin, const QByteArray &orgCode) override { Record("SendTXI", atLogin, orgCode); }
    // Keeps no list of servers; the call has no effect on later operations such as SendTextToMS,
    // which answer the same for any address.
    void TrustMessageServer(const QString &address) override { Record("TrustMessageServer", address); }
    void SendBIN(quint8 kind, const QByteArray &requestKey, const QByteArray &userId, const QByteArray &origin) override
    {
        Record("SendBIN", kind, requestKey, userId, origin);
    }
    void SendSBN(const QByteArray &page, const QByteArray &target, const QByteArray &value3, const QByteArray &value4,
                 const QByteArray &value5, const QByteArray &value6) override
    {
        Record("SendSBN", page, target, value3, value4, value5, value6);
    }
    void SetSearch() override { Record("SetSearch"); }
    // Records how many buddies there are, not who they are: three buddies give 3, an empty list
    // gives 0. The cast turns the container's size type into a plain int. OpenRemoteControl,
    // OpenWriteEmail and OpenSendSMSWindow do the same.
    QWidget *OpenSendFileWindow(const TArrBuddyInfo &buddies) override
    {
        Record("OpenSendFileWindow", int(buddies.size()));
        return nullptr;
    }
    QWidget *OpenRemoteControl(const TArrBuddyInfo &buddies) override
    {
        Record("OpenRemoteControl", int(buddies.size()));
        return nullptr;
    }
    // No hashing happens here. The second value is recorded just as the caller supplies it, so the
    // expected line needs the finished hash rather than the password.
    void SendCPW(const QByteArray &userId, const QByteArray &passwordHash) override
    {
        Record("SendCPW", userId, passwordHash);
    }
    void SendUCR(const QByteArray &settings) override { Record("SendUCR", settings); }
    // The recorded line has three values, userId, kind and pictureName; windowKey is not part of
    // it, so an expected line must not contain it.
    void SendPIC(const QByteArray &windowKey, const QByteArray &userId, const QByteArray &kind,
                 const QByteArray &pictureName) override
    {
        Record("SendPIC", userId, kind, pictureName);
    }
    QWidget *OpenWriteEmail(const TArrBuddyInfo &buddies) override
    {
        Record("OpenWriteEmail", int(buddies.size()));
        return nullptr;
    }
    QWidget *OpenSendSMSWindow(const TArrBuddyInfo &buddies) override
    {
        Record("OpenSendSMSWindow", int(buddies.size()));
        return nullptr;
    }
    // Set by the test and returned as it is by FileServerHost, which leaves no record. It stays
    // empty until assigned, and the accessor differs from the field only in the case of its first
    // letter.
    QString fileServerHost;
    QString FileServerHost() override { return fileServerHost; }
    // Has a starting value so that code asking for the status gets a usable code without any
    // set-up. Assign another one before the call to test a different state.
    QByteArray currentStatusCode = "ONL";
    QByteArray CurrentStatusCode() override { return currentStatusCode; }
    void SendLGA(quint8 linkType, const QByteArray &name, const QByteArray &kind) override
    {
        Record("SendLGA", linkType, name, kind);
    }
    void SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                 const QByteArray &kind) override
    {
        Record("SendLUA", linkType, name, path, groupId, kind);
    }
    void SendLUR(quint8 linkType, const QByteArray &entryId, const QByteArray &name, const QByteArray &path,
                 const QByteArray &oldGroupId, const QByteArray &newGroupId, const QByteArray &kind) override
    {
        Record("SendLUR", linkType, entryId, name, path, oldGroupId, newGroupId, kind);
    }
    // Answer for CurrentLinkGroup, which is not recorded. Empty means the test has named no group.
    QByteArray currentLinkGroup;
    QByteArray CurrentLinkGroup() override { return currentLinkGroup; }
    QStringList topClassNames;
    QByteArrayList topClassCodes;
    // Replaces the caller's lists instead of appending to them, so earlier contents are lost. The
    // two fields are copied independently with no check on their lengths, so a test should fill
    // them with the same number of entries. Nothing is recorded.
    void GetTopClasses(QStringList &names, QByteArrayList &codes) override
    {
        names = topClassNames;
        codes = topClassCodes;
    }
    // Gives index 0 for every buddy, without a record and without using NextResult, although the
    // result is an int. Status differences therefore cannot be seen through this index.
    int GetStatusImageIndex(const TBuddyInfo &) override { return 0; }
    QIcon StatusImage(int) override { return {}; }
    // Holds the window from the latest SetLastActiveWnd call, which is not recorded. It is a plain
    // pointer without ownership: once the widget is deleted it dangles, so compare it only while
    // the window lives.
    QWidget *lastActiveWnd = nullptr;
    // File list from the latest OpenSendFile1NWindow call. It is kept here because the recorded
    // line contains only the buddies.
    QStringList lastSendFile1NFiles;
    void SetLastActiveWnd(QWidget *window) override { lastActiveWnd = window; }
    // The team-chart downloads answer from these: a start fails unless its answer is set, and
    // the parse results come from the flags.
    std::function<bool(const QByteArray &orgCode, TTeamFileDone done)> startTeamClass, startTeamMember;
    // Results of CheckTeamClassFile and CheckTeamMemberFile. They start as true, so a test has to
    // act only when it wants a downloaded file to be refused.
    bool teamClassFileOk = true, teamMemberFileOk = true;
    // Fills the caller's groups and returns whether parsing worked. While it is unset
    // ParseTeamClass returns false, so a test that sets only startTeamClass gets past the file
    // check, since teamClassFileOk is true, and then fails at parsing.
    std::function<bool(TGroupInfoList &groups)> parseTeamClass;
    std::function<bool(TBuddyInfoList &buddies)> parseTeamMember;
    // Calls done before returning, with the same url it was given, so the caller must be ready for
    // its callback to run inside the call. The function must not be empty, since invoking an empty
    // std::function throws. Only userId is recorded.
    void GetRealServerFileUrl(const QString &url, const QString &userId, std::function<void(QString)> done) override
    {
        Record("GetRealServerFileUrl", userId);
        done(url);
    }
    bool StartGetTeamClass(QObject *, const QByteArray &orgCode, bool ownLists, TTeamFileDone done) override
    {
        Record("StartGetTeamClass", orgCode, ownLists);
        // The && keeps an unset function from being called, which would throw. In that case the
        // answer is false and done is dropped without being invoked. Otherwise done is moved into
        // the test's function, which may call it at once or keep it to simulate a download that
        // finishes later.
        return startTeamClass && startTeamClass(orgCode, std::move(done));
    }
    // The file is never opened and the unnamed number is not looked at; the answer is the flag
    // alone. The name needs no file behind it, so a test may pass any string.
    bool CheckTeamClassFile(const QString &fileName, qint64) override
    {
        Record("CheckTeamClassFile", fileName);
        return teamClassFileOk;
    }
    // The file name is not used, so the groups come only from the test's function. When that is
    // unset, the result is false and groups keeps what it held on entry.
    bool ParseTeamClass(const QString &, const QByteArray &orgCode, bool, TGroupInfoList &groups) override
    {
        Record("ParseTeamClass", orgCode);
        return parseTeamClass && parseTeamClass(groups);
    }
    void OnTeamClassError(const QString &error) override { Record("OnTeamClassError", error); }
    // Mirrors StartGetTeamClass with its own function, so the class and member downloads can
    // succeed or fail independently. The unnamed QObject is neither used nor recorded, so
    // destroying it does not cancel anything here.
    bool StartGetTeamMember(QObject *, const QByteArray &orgCode, bool ownLists, TTeamFileDone done) override
    {
        Record("StartGetTeamMember", orgCode, ownLists);
        return startTeamMember && startTeamMember(orgCode, std::move(done));
    }
    bool CheckTeamMemberFile(const QString &fileName, qint64) override
    {
        Record("CheckTeamMemberFile", fileName);
        return teamMemberFileOk;
    }
    // Same pattern as ParseTeamClass: the test's function fills buddies by reference, and without
    // it the call fails and leaves the list alone.
    bool ParseTeamMember(const QString &, const QByteArray &orgCode, bool, TBuddyInfoList &buddies) override
    {
        Record("ParseTeamMember", orgCode);
        return parseTeamMember && parseTeamMember(buddies);
    }
    void OnTeamMemberError(const QString &error) override { Record("OnTeamMemberError", error); }
    void SetTeamMemberTime(const QByteArray &orgCode) override { Record("SetTeamMemberTime", orgCode); }

    // --- What the conversation windows ask ---
    void PostShowMessage(const QString &caption, const QString &text) override
    {
        Record("PostShowMessage", caption, text);
    }
    void SendLAU(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &textA, const QByteArray &textB) override
    {
        Record("SendLAU", code, to, kind, service, session, textA, textB);
    }
    void SendAWY(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &text) override
    {
        Record("SendAWY", code, to, kind, service, session, text);
    }
    void SendSHK(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session) override
    {
        Record("SendSHK", code, to, kind, service, session);
    }
    void SendPFC(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &text) override
    {
        Record("SendPFC", code, to, kind, service, session, text);
    }
    // The drawing's bytes are kept apart; the call records their size.
    QList<QByteArray> SentInk;
    void SendINK(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &data) override
    {
        SentInk << data;
        // The size is turned into decimal text, so a drawing of 300 bytes ends the line with 300.
        // ReceiveINK differs: it passes the data itself to Record.
        Record("SendINK", code, to, kind, service, session, QByteArray::number(data.size()));
    }
    void SendAUC(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &data,
                 const QByteArray &session, const QByteArray &subCode) override
    {
        Record("SendAUC", code, to, kind, data, session, subCode);
    }
    // Opens no port; it only reports AudioChatPort. The cast keeps the low 16 bits, so 7001 comes
    // back unchanged while 70000 would come back as 4464, which is 70000 minus 65536. Tests should
    // stay within 0 to 65535.
    quint16 ActiveInIdTCPServer_TransferAudioChat() override
    {
        Record("ActiveInIdTCPServer_TransferAudioChat");
        return quint16(AudioChatPort);
    }
    // C++ picks a default argument by the static type of the call, so a call through
    // MainWindowServices uses the default declared there, not the one written here. Keep the two
    // alike.
    QWidget *OpenSendFile1NWindow(const TArrBuddyInfo &buddies, const QStringList &files = {}) override
    {
        Record("OpenSendFile1NWindow", IdsOf(buddies));
        // Overwrites the previous list, so a call without files leaves it empty. Read it before
        // the next call if both matter.
        lastSendFile1NFiles = files;
        return nullptr;
    }
    void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents) override
    {
        Record("StartMemoPlugIn", key, command, contents);
    }
    // The cast to the base class needs the full definition of QTextEdit, which is why its header
    // is included. The unnamed position is not recorded, as it would vary with the layout. No menu
    // opens.
    void PopupEditMenu(QTextEdit *edit, bool writable, const QPoint &) override
    {
        Record("PopupEditMenu", static_cast<QWidget *>(edit), writable);
    }
    void SendMCF(const QByteArray &mode, const QByteArray &readerId, const QByteArray &senderId,
                 const QByteArray &sessionCode, const QByteArray &noteDate, const QByteArray &confirm) override
    {
        Record("SendMCF", mode, readerId, senderId, sessionCode, noteDate, confirm);
    }
    bool SendToUsers(const QByteArray &toIds, const QByteArray &text) override
    {
        Record("SendToUsers", toIds, text);
        // Turns the numeric answer into a bool: 0 means failure, and any other value, negative
        // ones included, means success. With no prepared result the answer is 1, so the call
        // succeeds.
        return NextResult() != 0;
    }
    // The answer is the same whatever the address and port are, since it comes from NextResult.
    // SendTextByBasToMS differs only in its recorded name.
    int SendTextToMS(const QString &address, quint16 port, const QByteArray &text) override
    {
        Record("SendTextToMS", address, port, text);
        return NextResult();
    }
    int SendTextByBasToMS(const QString &address, quint16 port, const QByteArray &text) override
    {
        Record("SendTextByBasToMS", address, port, text);
        return NextResult();
    }
    // There is no connection list to delete from, so a repeated or unknown address has no special
    // effect; each call is simply recorded.
    void DeleteMSByAddress(const QString &address, quint16 port) override
    {
        Record("DeleteMSByAddress", address, port);
    }
    void CheckNewMsg(bool showPopup) override { Record("CheckNewMsg", showPopup); }
    void OpenWebPage(const QString &url, bool viaLogin) override { Record("OpenWebPage", url, viaLogin); }
    void ReceiveMKSRefused(const QByteArray &windowKey) override { Record("ReceiveMKSRefused", windowKey); }
    // Unlike the other picture getters it returns a real image, 9 by 9 pixels in solid blue, so
    // that a test can find the dot in what is drawn. The fill is needed because a new QPixmap has
    // undefined contents. QPixmap also requires a running QGuiApplication.
    QPixmap IL_Dot() override
    {
        QPixmap dot(9, 9);
        dot.fill(Qt::blue);
        return dot;
    }

    // The file-transfer set-up.
    void SendIPI(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &addresses, const QByteArray &outsideAddress,
                 const QByteArray &port, bool isSenderSide) override
    {
        Record("SendIPI", code, to, kind, service, session, addresses, outsideAddress, port, isSenderSide);
    }
    void SendCSP(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &address, const QByteArray &port,
                 bool isSenderSide) override
    {
        Record("SendCSP", code, to, kind, service, session, address, port, isSenderSide);
    }
    void SendCGS(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &address, const QByteArray &port,
                 bool isSenderSide) override
    {
        Record("SendCGS", code, to, kind, service, session, address, port, isSenderSide);
    }
    // The kind is widened to int before it is recorded, whereas SendRMS passes its quint8 as it
    // is.
    void SendRGS(quint8 kind, const QByteArray &key) override { Record("SendRGS", int(kind), key); }
    // Reports TransferFilePort, narrowed to 16 bits like the audio chat port. Nothing listens on
    // it unless the test opens a server there itself.
    quint16 ActiveInIdTCPServer_TransferFile() override
    {
        Record("ActiveInIdTCPServer_TransferFile");
        return quint16(TransferFilePort);
    }
    bool SendSessionFrame(const QByteArray &frame) override
    {
        Record("SendSessionFrame", frame);
        // Keeps the frame's bytes for exact comparison, in sending order. The answer is always
        // true, so a refused frame cannot be simulated through this method.
        Frames.append(frame);
        return true;
    }
    void SendMEM(int index, int count, const QByteArray &to, const QByteArray &memberId, const QByteArray &memberName,
                 const QByteArray &memberStatus, const QByteArray &memberMessage, const QByteArray &ninth,
                 const QByteArray &plugInId, const QByteArray &data) override
    {
        Record("SendMEM", index, count, to, memberId, memberName, memberStatus, memberMessage, ninth, plugInId, data);
    }
    void ShowMainWindow(int showCommand) override { Record("ShowMainWindow", showCommand); }
    void StartPlugInCleanup(int plugInId) override { Record("StartPlugInCleanup", plugInId); }
    // Returns the same ServerNo for every user; the id matters only for the record.
    QString GetServerNoOfUser(const QString &userId) override
    {
        Record("GetServerNoOfUser", userId);
        return ServerNo;
    }
    void WriteRemoteProgramRegistry(int serverNo) override { Record("WriteRemoteProgramRegistry", serverNo); }
    // No check is started and no result is reported later. A test for what follows the check has
    // to call that code itself.
    void BeginRemoteSetupCheck(const QString &program, const QString &sessionCode, int kind) override
    {
        Record("BeginRemoteSetupCheck", program, sessionCode, kind);
    }
    // Frames and the fields below are used by methods written above them. That works because
    // member function bodies inside a class are compiled as if the whole class were already known.
    QByteArrayList Frames;
    QString ServerNo;
    // Reads LocalAddresses without leaving a record, so asking for the address does not disturb an
    // expected list of calls.
    QString LocalIPText() const override { return LocalAddresses; }
    // An int although the getter returns quint16, so a test can assign the result of an int
    // expression. Set it before the code under test asks for the port.
    int TransferFilePort = 6990;
    int AudioChatPort = 7001;
    // Starts with the loopback address, so a transfer set up from it stays on the machine running
    // the test.
    QString LocalAddresses = QStringLiteral("127.0.0.1");
    // Asked for every listed row: not recorded.
    QIcon FileTypeIcon(bool, const QString &) override { return {}; }
    QWidget *SendDroppedFiles(const QStringList &files, const TArrBuddyInfo &buddies) override
    {
        // The file names are joined into one argument: a.txt and b.txt become a.txt,b.txt, and an
        // empty list becomes an empty string. A name that itself contains a comma cannot be told
        // from two files, so avoid such names in tests.
        Record("SendDroppedFiles", files.join(QLatin1Char(',')), IdsOf(buddies));
        return nullptr;
    }
    // Runs the action at once, as with the double-click service already chosen.
    void RunDefaultService(std::function<void()> action) override
    {
        // Recorded before the action runs, so whatever operations the action calls on this object
        // appear after this line.
        Record("RunDefaultService");
        // An empty std::function is skipped, since calling it would throw; the request is recorded
        // even then.
        if (action)
            action();
    }
    void ClearDropTarget() override { Record("ClearDropTarget"); }
    void SetTreeDragRunning(bool running) override { Record("SetTreeDragRunning", running); }
};
