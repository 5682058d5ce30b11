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

#include "protocol/LineSegments.h"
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
    bool Handle(int Index, const TLineSegments &Segments);

    // Whether a command another user sent may act here: the own id must be one whole entry of
    // its recipient list, and its sender must not be blocked by the user. Lines without a
    // recipient list (the server's own answers) pass. Why names the reason when refused.
    static bool AcceptPeerCommand(int Index, const TLineSegments &Segments, const TUserInfo &User,
                                  QString *Why = nullptr);
    // Segment of the recipient list in a peer command; 0 when it has none.
    static int PeerRecipientSegment(int Index);

    // Texts of the failure boxes that tests and windows compare with.
    static QString FailText(const QString &what, const QString &code); // "... 관리자에게 연락바랍니다. (code)"

private:
    // CSocket_CT_SS_Buddy.cpp
    void ReceiveCSN(const TLineSegments &s);
    void ReceiveBSN(const TLineSegments &s);
    void ReceiveBBL(const TLineSegments &s);
    void ReceiveBNK(const TLineSegments &s);
    void ReceiveBIF(const TLineSegments &s);
    void ReceiveBAD(const TLineSegments &s);
    void ReceiveBSM(const TLineSegments &s);
    void ReceiveBDE(const TLineSegments &s);
    void ReceiveBMV(const TLineSegments &s, bool Copy);
    // CSocket_CT_SS_Group.cpp
    void ReceiveGAD(const TLineSegments &s);
    void ReceiveGRN(const TLineSegments &s);
    void ReceiveGDE(const TLineSegments &s);
    void ReceiveSBY(const TLineSegments &s);
    void ReceiveRefList(const TLineSegments &s, bool Blocked);
    // CSocket_CT_SS_NoteRouting.cpp
    void ReceiveNTF(const TLineSegments &s);
    void ReceiveRMS(const TLineSegments &s);
    void ReceiveSMC(const TLineSegments &s);
    void ReceiveSMO(const TLineSegments &s);
    void ReceiveMCL(const TLineSegments &s);
    void ReceiveMCF(const TLineSegments &s);
    void ReceiveNRM(const TLineSegments &s);
    void ReceiveMAL(const TLineSegments &s, bool Sent);
    void ReceiveMCN(const TLineSegments &s);
    // A message server the session server names itself may be logged in to.
    void TrustNamedServer(const QByteArray &address);
    // CSocket_CT_SS_Directory.cpp
    void ReceivePIC(const TLineSegments &s);
    void ReceiveGFO(const TLineSegments &s);
    void ReceiveSSS(const TLineSegments &s);
    void ReceiveCPW(const TLineSegments &s);
    void ReceiveUCR(const TLineSegments &s);
    void ReceiveSBN(const TLineSegments &s);
    void ReceiveBIN(const TLineSegments &s);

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
QByteArray Raw(const TLineSegments &s, int at); // DecodeDOP only: UTF-8 bytes
QString Text(const TLineSegments &s, int at);   // decoded text
int Number(const TLineSegments &s, int at, int fallback);
} // namespace SessionSegments
