#pragma once
// Service packets on the session server: a BOT packet goes whole to the main window when it is
// for a plug-in or for the mail and web-notice pop-ups; services 1 (launcher links), 4 (server
// notice) and 6 (groupware bulletins) carry command lines that run through their own small
// tables here. Routing runs on the receive thread; every handler runs on the main thread.

#include "core/uType.h"
#include "protocol/LineSegments.h"
#include "protocol/ThreadSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <functional>

class TCSocket;
class TCPacketThread;
class TBotPacketRecv;
class TUserInfo;
class MainWindowServices;

class TCSocket_CT_SS_Service
{
public:
    static const TProtocols LinkProtocols;     // service 1
    static const TProtocols NoticeProtocols;   // service 4
    static const TProtocols BulletinProtocols; // service 6

    // Runs a step on the main thread and waits; false when the thread is ending.
    using RunOnMain = std::function<bool(const std::function<void()> &)>;

    TCSocket_CT_SS_Service(TCSocket &Conn, TUserInfo &User, MainWindowServices &Main, LogFn Log);

    // Receive thread. Thread walks the body's lines; OnMain runs each handler.
    void PerformBOT(TCPacketThread &Thread, const TBotPacketRecv &Packet, const RunOnMain &OnMain);

    // Main thread: the handler of one entry of each table with the line's segments.
    void PerformLink(int Index, const TLineSegments &Segments);
    void PerformNotice(int Index, const TLineSegments &Segments);
    void PerformBulletin(int Index, const TLineSegments &Segments);

private:
    void ReceiveLGL(const TLineSegments &s);
    void ReceiveLUL(const TLineSegments &s);
    void ReceiveLinkEdit(int Index, const TLineSegments &s);
    void ReceiveBulletinList(int Index, const TLineSegments &s);
    // The next list of the link load sequence once a list of LinkType is complete.
    void ContinueLinkLoad(bool GroupList, quint8 LinkType);
    void HandOver(const TBotPacketRecv &Packet, const RunOnMain &OnMain);
    void LogEvent(const QString &text) const;

    TCSocket &conn_;
    TUserInfo &user_;
    MainWindowServices &main_;
    LogFn log_;
};
