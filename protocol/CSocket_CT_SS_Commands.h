#pragma once
// The session server's answers and pushes after login: buddy and group edits, searches and user
// lists, note routing and server notices, pictures, organisation status, password and profile
// settings. Each handler runs on the main thread with the line's segments (still escaped), logs
// one EVENT line, hands the decoded result to the main window and posts an information box when
// a request of the user failed.
//
// Implementation by concern: CSocket_CT_SS_Commands.cpp (dispatch, peer-command gate),
// CSocket_CT_SS_Buddy.cpp, CSocket_CT_SS_Group.cpp, CSocket_CT_SS_NoteRouting.cpp,
// CSocket_CT_SS_Directory.cpp.

#include "protocol/ThreadSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

class TCSocket;
class TUserInfo;
class MainWindowServices;

class TCSocket_CT_SS_Commands
{
public:
    // Conn posts the boxes and fatal texts and names the log lines; Log writes them.
    TCSocket_CT_SS_Commands(TCSocket &Conn, TUserInfo &User, MainWindowServices &Main, LogFn Log);

    // Runs the handler of a session-server table entry; false when the entry is not one of these.
    bool Handle(int Index, const QByteArrayList &Segments);

    // Whether a command another user sent may act here: the own id must be one whole entry of
    // its recipient list, and its sender must not be blocked by the user. Lines without a
    // recipient list (the server's own answers) pass. Why names the reason when refused.
    static bool AcceptPeerCommand(int Index, const QByteArrayList &Segments, const TUserInfo &User,
                                  QString *Why = nullptr);
    // Segment of the recipient list in a peer command; 0 when it has none.
    static int PeerRecipientSegment(int Index);

    // Texts of the failure boxes that tests and windows compare with.
    static QString FailText(const QString &what, const QString &code); // "... 관리자에게 연락바랍니다. (code)"

private:
    // CSocket_CT_SS_Buddy.cpp
    void ReceiveCSN(const QByteArrayList &s);
    void ReceiveBSN(const QByteArrayList &s);
    void ReceiveBBL(const QByteArrayList &s);
    void ReceiveBNK(const QByteArrayList &s);
    void ReceiveBIF(const QByteArrayList &s);
    void ReceiveBAD(const QByteArrayList &s);
    void ReceiveBSM(const QByteArrayList &s);
    void ReceiveBDE(const QByteArrayList &s);
    void ReceiveBMV(const QByteArrayList &s, bool Copy);
    // CSocket_CT_SS_Group.cpp
    void ReceiveGAD(const QByteArrayList &s);
    void ReceiveGRN(const QByteArrayList &s);
    void ReceiveGDE(const QByteArrayList &s);
    void ReceiveSBY(const QByteArrayList &s);
    void ReceiveRefList(const QByteArrayList &s, bool Blocked);
    // CSocket_CT_SS_NoteRouting.cpp
    void ReceiveNTF(const QByteArrayList &s);
    void ReceiveRMS(const QByteArrayList &s);
    void ReceiveSMC(const QByteArrayList &s);
    void ReceiveSMO(const QByteArrayList &s);
    void ReceiveMCL(const QByteArrayList &s);
    void ReceiveMCF(const QByteArrayList &s);
    void ReceiveNRM(const QByteArrayList &s);
    void ReceiveMAL(const QByteArrayList &s, bool Sent);
    void ReceiveMCN(const QByteArrayList &s);
    // A message server the session server names itself may be logged in to.
    void TrustNamedServer(const QByteArray &address);
    // CSocket_CT_SS_Directory.cpp
    void ReceivePIC(const QByteArrayList &s);
    void ReceiveGFO(const QByteArrayList &s);
    void ReceiveSSS(const QByteArrayList &s);
    void ReceiveCPW(const QByteArrayList &s);
    void ReceiveUCR(const QByteArrayList &s);
    void ReceiveSBN(const QByteArrayList &s);
    void ReceiveBIN(const QByteArrayList &s);

    void LogEvent(const QString &text) const;
    void Info(const QString &caption, const QString &text) const;
    void Fatal(const QString &text) const;

    TCSocket &conn_;
    TUserInfo &user_;
    MainWindowServices &main_;
    LogFn log_;
};

// Segment helpers shared by the handler files.
namespace SessionSegments {
QByteArray Raw(const QByteArrayList &s, int at); // DecodeDOP only: UTF-8 bytes
QString Text(const QByteArrayList &s, int at);   // decoded text
int Number(const QByteArrayList &s, int at, int fallback);
} // namespace SessionSegments
