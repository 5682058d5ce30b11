/*
 * Lets tests run code that works with note composers, chat windows and pop-ups without the real
 * ones. Window lookups read public hashes that the test fills, and they leave no recorded line.
 * Adding recipients, copies or participants runs through one private rule, which a test can
 * replace. Many of the remaining queries take their answer from the scripted results, in the order
 * the calls arrive, so a test must queue those results in that same order. Creating a window does
 * not register it for lookup; of the lookup hashes, only a successful ChangeSession writes to one.
 */
#pragma once
// Recording fake of ConversationServices: every call is noted as one line, the operation's name
// followed by its arguments (windows by their names, people by their ids). The composers and
// chat windows it makes are plain widgets that keep their people with the limits of the real
// windows (5000 recipients over the lists, 25 participants); a test can script the answers.

#include "FakeWindows.h"
#include "RecordingCalls.h"
#include "conversations/ConversationServices.h"
#include "protocol/uMsgPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

class RecordingConversations : public ConversationServices, public RecordingCalls
{
public:
    // The class-wide counts; every window made adds one.
    int SendMsgForms = 0;
    // Nothing here lowers the two counts when a window goes away. They are public, so a test can
    // set them to pretend that windows are already open.
    int Dialogs = 0;
    // Replaces the windows' own add rule when set (it may delete the window, as a window that
    // refuses a person by the user's rights closes itself).
    std::function<int(QWidget *window, const TBuddyInfo &buddy)> OnAdd;
    // Chat windows with a session by partner id, by session code and by key; composers by key
    // and session; what a chat window tells of itself.
    QHash<QByteArray, QWidget *> SessionWindows, DialogsBySession, DialogsByKey, ComposersByKey, ComposersBySession;
    // CreateDialog fills in the key and ChangeSession the session code and partner. A test can
    // write the other fields directly before the code under test asks for them through DialogInfo.
    QHash<QWidget *, TDialogInfo> Infos;
    // Only the value 1 makes ChangeSession update the hashes; another value is returned with
    // nothing changed.
    int ChangeSessionResult = 1;
    // Whether a chat window takes a voice connection; those taken are kept here.
    bool CSPResult = true;
    // Owns the sockets, so they are deleted together with the fake unless the test takes them out
    // earlier.
    std::vector<std::unique_ptr<QTcpSocket>> Connections;
    // The people each window took (recipients and participants), and a composer's copies.
    QHash<QWidget *, QByteArrayList> People, Copies;
    FakeWindows Windows;

    // --- Composers ---
    int SendMsgFormCount() override { return SendMsgForms; }
    // The owner widget is ignored. The composer is not entered in ComposersByKey or
    // ComposersBySession, so a test that expects a later lookup to find it has to add it there.
    QWidget *CreateSendMsg(QWidget *) override
    {
        ++SendMsgForms;
        QWidget *w = Windows.Make("TFrm_SendMsg");
        Record("CreateSendMsg", w);
        return w;
    }
    int AddRecvBuddy(QWidget *w, const TBuddyInfo &b, bool checkLimit) override
    {
        // Recorded before the add, because OnAdd may delete the window and the line needs its
        // name.
        Record("AddRecvBuddy", w, b.UID(), checkLimit);
        // Recipients and copies share the 5000 places, so the room for this list is what the other
        // one leaves. With 4990 copies the room is 10: the tenth recipient is accepted and the
        // eleventh gets -1. Without checkLimit the room is passed as -1, which Add reads as no
        // limit. The two lists sit in separate hashes, so looking up one does not disturb the
        // reference to the other.
        return Add(w, b, People[w], checkLimit ? 5000 - Copies[w].size() : -1);
    }
    int AddRefBuddy(QWidget *w, const TBuddyInfo &b, bool checkLimit) override
    {
        Record("AddRefBuddy", w, b.UID(), checkLimit);
        // The mirror image of AddRecvBuddy: with 5000 recipients the room is 0 and even the first
        // copy is refused.
        return Add(w, b, Copies[w], checkLimit ? 5000 - People[w].size() : -1);
    }
    void DisplayRecvBuddies(QWidget *w) override { Record("DisplayRecvBuddies", w); }
    void DisplayRefBuddies(QWidget *w) override { Record("DisplayRefBuddies", w); }
    void DisplayHRefBuddies(QWidget *w) override { Record("DisplayHRefBuddies", w); }
    int AddHRefBuddy(QWidget *w, const TBuddyInfo &b, bool checkLimit) override
    {
        Record("AddHRefBuddy", w, b.UID(), checkLimit);
        // These people are not kept: they take no place in the 5000, do not go through OnAdd and
        // always get the answer 1, even when repeated.
        return 1;
    }
    // Reads with value() so that asking about an unknown window gives 0 without creating an entry.
    // Copies are not counted.
    int RecvBuddyCount(QWidget *w) override { return int(People.value(w).size()); }
    // An unknown key yields null, the default for a pointer value, as in the other window lookups
    // below.
    QWidget *FindSendMsgByKey(const QByteArray &key) override { return ComposersByKey.value(key); }
    QWidget *FindSendMsgBySession(const QByteArray &s) override { return ComposersBySession.value(s); }
    void RequestMKR(QWidget *w, quint8 kind, const QByteArray &code, const QString &ms) override
    {
        Record("RequestMKR", w, kind, code, ms);
    }
    void SaveInSendMSG(QWidget *w, const QByteArray &s) override { Record("SaveInSendMSG", w, s); }
    void ReceiveMSA(QWidget *w, const QByteArray &s) override { Record("ReceiveMSA", w, s); }
    QWidget *OpenSendMsgTo(QWidget *, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                           const QStringList &files, const QString &text) override
    {
        QByteArrayList ids;
        // Ids are joined with commas in the order given, so u1 and u2 become "u1,u2"; files are
        // joined with a bar. A test compares the exact string, which makes the order matter.
        for (const TBuddyInfo &b : buddies)
            ids << b.UID();
        ++SendMsgForms;
        QWidget *w = Windows.Make("TFrm_SendMsg");
        Record("OpenSendMsgTo", w, ids.join(','), offlineChoice, confirmRequest, files.join(QLatin1Char('|')), text);
        // The people are only in the recorded line, not in People, so RecvBuddyCount for this
        // window stays 0 until AddRecvBuddy is called.
        return w;
    }
    QWidget *SendMsgTo(QWidget *, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                       const QString &text) override
    {
        QByteArrayList ids;
        for (const TBuddyInfo &b : buddies)
            ids << b.UID();
        Record("SendMsgTo", ids.join(','), offlineChoice, confirmRequest, text);
        // Sending directly makes no composer: the form count stays as it was and the caller gets
        // null.
        return nullptr;
    }
    bool AddAttachFiles(QWidget *w, const QStringList &files, bool voice) override
    {
        Record("AddAttachFiles", w, files.join(QLatin1Char('|')), voice);
        // Attachments are accepted whatever the files are; only the recorded line shows what was
        // passed.
        return true;
    }
    void ShowForeground(QWidget *w) override { Record("ShowForeground", w); }

    // --- Chat windows ---
    int DialogCount() override { return Dialogs; }
    QWidget *CreateDialog(QWidget *, bool miniMode, bool makeSession) override
    {
        ++Dialogs;
        QWidget *w = Windows.Make("TFrm_Dialog");
        // The key is the widget's object name, so Make must come first. DialogsByKey is not
        // filled, and FindDialogByKey finds the window only once the test has put it there.
        Infos[w].Key = w->objectName();
        Record("CreateDialog", w, miniMode, makeSession);
        return w;
    }
    int AddRequestBuddy(QWidget *w, const TBuddyInfo &b, bool showMessage) override
    {
        Record("AddRequestBuddy", w, b.UID(), showMessage);
        // The room is fixed at 25 and does not depend on any other list: the 25th different person
        // returns 25, the 26th returns -1. The people go into the same hash as composer
        // recipients, told apart by window.
        return Add(w, b, People[w], 25);
    }
    QWidget *ExistDialogSession(const QByteArray &id) override { return SessionWindows.value(id); }
    QWidget *FindDialogBySession(const QByteArray &s) override { return DialogsBySession.value(s); }
    QWidget *FindDialogByKey(const QByteArray &key) override { return DialogsByKey.value(key); }
    TDialogInfo DialogInfo(QWidget *w) override { return Infos.value(w); }
    void SetMiniMode(QWidget *w, bool mini) override { Record("SetMiniMode", w, mini); }
    void MakeSession(QWidget *w, const QByteArray &text) override { Record("MakeSession", w, text); }
    void MImg_AudioChatClick(QWidget *w) override { Record("MImg_AudioChatClick", w); }
    int ChangeSession(QWidget *w, const TBuddyInfo &b, const QByteArray &s) override
    {
        // Recorded before the outcome is decided, so a refused change shows up in the calls as
        // well.
        Record("ChangeSession", w, b.UID(), b.Name(), b.StatusCode(), s);
        // On success the window can be found under the new session code, and its info names the
        // new partner. SessionWindows is left alone, so ExistDialogSession still answers only what
        // the test put there.
        if (ChangeSessionResult == 1) {
            DialogsBySession[s] = w;
            Infos[w].SessionCode = s;
            Infos[w].PartnerId = b.UID();
        }
        return ChangeSessionResult;
    }
    void CloseByBuddySession(const QByteArray &id, const QByteArray &s) override
    {
        // Nothing is closed or removed from the hashes; a test that needs the window gone has to
        // do that itself.
        Record("CloseByBuddySession", id, s);
    }
    void InvitationGone(const QByteArray &id, const QByteArray &s) override { Record("InvitationGone", id, s); }
    void RequestMKS(QWidget *w, quint8 kind, const QByteArray &code, const QString &ms) override
    {
        Record("RequestMKS", w, kind, code, ms);
    }
    void RequestERS(QWidget *w, const QString &ms) override { Record("RequestERS", w, ms); }
    void ReceiveAWY(QWidget *w, const QByteArray &c, const QByteArray &from, const QByteArray &t, const QByteArray &s,
                    const QByteArray &to) override
    {
        Record("ReceiveAWY", w, c, from, t, s, to);
    }
    void ReceivePFC(QWidget *w, const QByteArray &c, const QByteArray &from, const QByteArray &t, const QByteArray &s,
                    const QByteArray &to) override
    {
        Record("ReceivePFC", w, c, from, t, s, to);
    }
    void ReceiveSHK(QWidget *w, const QByteArray &c, const QByteArray &from, const QByteArray &s,
                    const QByteArray &to) override
    {
        Record("ReceiveSHK", w, c, from, s, to);
    }
    void ReceiveINK(QWidget *w, const QByteArray &c, const QByteArray &from, const QByteArray &t, const QByteArray &s,
                    const QByteArray &to) override
    {
        Record("ReceiveINK", w, c, from, t, s, to);
    }
    void ReceiveAUC(QWidget *w, const QByteArray &c, const QByteArray &from, const QByteArray &t, const QByteArray &s,
                    const QByteArray &to) override
    {
        Record("ReceiveAUC", w, c, from, t, s, to);
    }
    void ReceiveACI(QWidget *w, const QByteArray &t8, const QByteArray &t7, const QByteArray &s,
                    const QByteArray &to) override
    {
        Record("ReceiveACI", w, t8, t7, s, to);
    }
    void ReceiveP2PCommand(QWidget *w, const QByteArray &from, const QByteArray &command) override
    {
        Record("ReceiveP2PCommand", w, from, command);
    }
    void ReceiveIPI(QWidget *w, bool toSend, const QByteArray &addresses, int port, const QByteArray &outside) override
    {
        Record("ReceiveIPI", w, toSend, addresses, port, outside);
    }
    void AudioChatStep(QWidget *w, TAudioChatStep step, const QByteArray &value) override
    {
        Record("AudioChatStep", w, step, value);
    }
    bool AudioChatCSPResult(QWidget *w, QTcpSocket *connection) override
    {
        // The socket is left out of the line; a test finds it in Connections when it was taken.
        Record("AudioChatCSPResult", w);
        // Ownership passes only on true. The socket must then come from new, since the unique_ptr
        // will delete it. On false it stays with the caller.
        if (CSPResult)
            Connections.emplace_back(connection);
        return CSPResult;
    }
    void ReceiveMKS(QWidget *w, const QByteArray &code, const QByteArray &s) override
    {
        Record("ReceiveMKS", w, code, s);
    }
    void ReceiveEXS(QWidget *w, const QByteArray &s, const QByteArray &id) override { Record("ReceiveEXS", w, s, id); }
    void ReceiveERS(QWidget *w, const QByteArray &code, const QByteArray &s, const TBuddyInfo &m) override
    {
        Record("ReceiveERS", w, code, s, m.UID());
    }
    void ReceiveSMB(QWidget *w, const QByteArray &s, const TBuddyInfo &m) override
    {
        Record("ReceiveSMB", w, s, m.UID());
    }
    void DialogReceiveMSA(QWidget *w) override { Record("DialogReceiveMSA", w); }
    void ReceiveTYP(QWidget *w, const QByteArray &id, const QByteArray &s) override { Record("ReceiveTYP", w, id, s); }
    void ReceiveCFS(QWidget *w, const QByteArray &id, const QByteArray &mode) override
    {
        Record("ReceiveCFS", w, id, mode);
    }
    void ReceiveSFS(QWidget *w) override { Record("ReceiveSFS", w); }
    void ReceiveMKSRefused(QWidget *w) override { Record("ReceiveMKSRefused", w); }
    void ReceivePICAll(const QByteArray &id, const QByteArray &picture) override
    {
        Record("ReceivePICAll", id, picture);
    }
    void ProtectRecvMsgByKey(const QByteArray &id, const QByteArray &s, const QByteArray &u, bool value) override
    {
        Record("ProtectRecvMsgByKey", id, s, u, value);
    }
    void ImportantRecvMsgByKey(const QByteArray &id, const QByteArray &s, const QByteArray &u, bool value) override
    {
        Record("ImportantRecvMsgByKey", id, s, u, value);
    }
    void LoadOriginalMsg(QWidget *w, const TMsgPacket &packet, const TMsgHeader &, const QString &, bool forward,
                         bool reply, bool reopen, const TQuoteTexts &) override
    {
        // Of the packet only the unique code is noted; the header, the string and the quote texts
        // are not used at all.
        Record("LoadOriginalMsg", w, packet.UniqueCode, forward, reply, reopen);
    }

    // --- Received notes and pop-ups ---
    void OpenUnreadMsgForms(int flag, int maxCount) override { Record("OpenUnreadMsgForms", flag, maxCount); }
    int ReadAllForms(int flag) override
    {
        Record("ReadAllForms", flag);
        // The flag selects nothing here: the count returned is the next scripted result.
        return NextResult();
    }
    // Received-note windows by note key ("sender session unique"); a close takes one away.
    QSet<QByteArray> RecvWindows;
    bool ShowRecvMsgByKey(const QByteArray &sender, const QByteArray &session, const QByteArray &unique) override
    {
        Record("ShowRecvMsgByKey", sender, session, unique);
        // The three parts are joined by single spaces, so a test enters a window as "u1 s1 k1" for
        // sender u1, session s1 and unique code k1. The parts must be in that order to match.
        return RecvWindows.contains(sender + ' ' + session + ' ' + unique);
    }
    int ReadRecvMsgByKey(const QByteArray &sender, const QByteArray &session, const QByteArray &unique) override
    {
        Record("ReadRecvMsgByKey", sender, session, unique);
        // Answers 0 when the window is in the set and -1 when it is not. It does not use the
        // scripted results, so none need to be queued for it.
        return RecvWindows.contains(sender + ' ' + session + ' ' + unique) ? 0 : -1;
    }
    void OpenStoredRecvMsg(const TMsgPacketRecv &stored, const QDateTime &recvTime, bool isProtected,
                           bool important) override
    {
        // The time is cut to the minute: 10:15:42 is noted as 10:15, so expectations must leave
        // out the seconds.
        Record("OpenStoredRecvMsg", stored.Packet.SessionCode, recvTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
               isProtected, important);
    }
    void CloseRecvMsgByKey(const QByteArray &sender, const QByteArray &session, const QByteArray &unique) override
    {
        Record("CloseRecvMsgByKey", sender, session, unique);
    }
    void CloseRecvMsgBySession(const QByteArray &session) override { Record("CloseRecvMsgBySession", session); }
    // Codes of notices whose groupware pop-up is open.
    QStringList OpenNoticePopups;
    bool CloseNoticePopup(const QString &code, const QString &notifyType) override
    {
        Record("CloseNoticePopup", code, notifyType);
        // True only if the code was in the list, and it is taken out at once, so closing the same
        // notice again returns false. The notify type is recorded but plays no part in the match.
        return OpenNoticePopups.removeOne(code);
    }
    // Notes and chat lines as "kind sender session"; the pop-ups keep their data.
    bool ViewRecvMsg(const TMsgPacketData &note, bool tooMany, bool show) override
    {
        Record("ViewRecvMsg", MessageText(note), tooMany, show);
        // Any scripted value but 0 means true, and with no results queued the answer is true as
        // well. A test of the failing path has to queue a 0.
        return NextResult() != 0;
    }
    bool SaveInDialog(const TMsgPacketData &line) override
    {
        Record("SaveInDialog", MessageText(line));
        return NextResult() != 0;
    }
    void ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show) override
    {
        Record("ShowNotifyPopupMail", data.Code, playSound, autoClose, show);
        // Kept in call order and regardless of the show flag, so a pop-up prepared but not shown
        // is in the list too.
        MailPopups.append(data);
    }
    void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose,
                                  bool show) override
    {
        Record("ShowNotifyPopupGroupware", data.UniqueCode, playSound, autoClose, show);
        GroupwarePopups.append(data);
    }
    FileDownloadWindow *CreateFileDownload(QWidget *, int left, int top, bool uniqueName, bool showURLName,
                                           bool openAfterDownload) override
    {
        Record("CreateFileDownload", left, top, uniqueName, showURLName, openAfterDownload);
        // No download window is made, so callers get null.
        return nullptr;
    }
    int ConnectedDialogCount() override
    {
        // Unlike DialogCount, this one is recorded and takes a scripted result; making windows
        // does not change its answer.
        Record("ConnectedDialogCount");
        return NextResult();
    }
    int ConnectedFormCount() override
    {
        Record("ConnectedFormCount");
        return NextResult();
    }
    bool IsMSInUse(const QString &address, quint16 port) override
    {
        Record("IsMSInUse", address, port);
        // Address and port are only noted, not compared with anything. The yes or no comes from
        // the script and uses up a result just as the counts around it do.
        return NextResult() != 0;
    }
    int FormCountOfMS(const QString &address, quint16 port) override
    {
        Record("FormCountOfMS", address, port);
        return NextResult();
    }
    int DialogCountOfMS(const QString &address, quint16 port) override
    {
        Record("DialogCountOfMS", address, port);
        return NextResult();
    }
    // Counted apart from Calls: every logout asks it.
    int LeaveAllDialogs() override
    {
        // Has no recorded line, so tests that compare the whole list of calls are not affected by
        // it.
        ++LeftAllDialogs;
        return 0;
    }
    int LeftAllDialogs = 0;

    QList<TNotifyPopupMailData> MailPopups;
    QList<TNotifyPopupGroupwareData> GroupwarePopups;

private:
    // The windows' rule: no id or a repeat leaves the count; beyond room (-1: none) is refused.
    int Add(QWidget *w, const TBuddyInfo &b, QByteArrayList &list, qsizetype room)
    {
        // Asked before the list is touched. While OnAdd is set, nothing is stored here, so a
        // handler has to fill People itself if RecvBuddyCount should reflect the person.
        if (OnAdd)
            return OnAdd(w, b);
        // Checked before the limit, so a repeat in a full list is not an error: with 25 of 25
        // places taken, a known person returns 25 and a new one -1.
        if (b.UID().isEmpty() || list.contains(b.UID()))
            return int(list.size());
        // The size is compared before adding, so a list may reach exactly the room given, and a
        // room of 0 refuses everyone new.
        if (room >= 0 && list.size() >= room)
            return -1;
        list << b.UID();
        return int(list.size());
    }
    static QString MessageText(const TMsgPacketData &m)
    {
        // Kind A, sender u1 and session s1 give "A u1 s1". The bytes are read as UTF-8, so names
        // outside ASCII stay legible in the line.
        return QString::fromUtf8(m.MessageKind + ' ' + m.SenderID + ' ' + m.SessionCode);
    }
};
