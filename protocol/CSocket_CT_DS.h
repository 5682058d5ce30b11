#pragma once
// The dispatch-server link: the first server of every login. It greets the server, proves the
// client genuine with the identification text, asks which session server to use and hands that
// address (or the failure text) to the main window.

#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"

class TUserInfo;

class TCSocket_CT_DS : public TCSocket
{
    Q_OBJECT
public:
    enum Command { INF, PNG, NFS, HLO, VRF, RSS, CommandCount };
    static const TProtocols Protocols;
    static const QString VerifyFailText; // + code + ")"
    static const QString RssFailText;    // + the service desk line

    // serviceDeskLine ends the text shown when no session server is given (the deployment's
    // service desk telephone numbers).
    TCSocket_CT_DS(QObject *MainForm, const TUserInfo &User, const QString &ServiceDeskLine);

    static QByteArray RSSLine(const TUserInfo &User);

    // Main thread: the handler of one table entry with the line's segments (still escaped).
    void HandleCommand(int Index, const TLineSegments &Segments);

protected:
    void OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;

private:
    void LogEvent(const QString &text) const;

    const TUserInfo &user_;
    const QString serviceDeskLine_;
};

class TCPacketThread_CT_DS : public TCPacketThread
{
    Q_OBJECT
public:
    TCPacketThread_CT_DS(TCSocket_CT_DS *Socket, platform::StreamSocket *WinSocket);

protected:
    void PerformCommand(int Index) override;
    void PerformMSG(TMsgPacketRecv &) override {}
    void PerformDAT(TDatPacketRecv &) override {}
    void PerformBOT(TBotPacketRecv &) override {}
    // Envelopes have no business on this link.
    bool PerformICP(TIcpPacketRecv &) override { return false; }
    bool PerformISP(TIspPacketRecv &) override { return false; }
    void PerformRMC(TRMCPacketRecv &) override {}

private:
    TCSocket_CT_DS *ds_;
};
