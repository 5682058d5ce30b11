#pragma once
// The session-server link: the messenger's home connection for one login. The receive thread
// matches each command line against the 62-entry table and runs its handler on the main thread;
// the connection holds the handlers of the login road (greeting, verification, login answer,
// group and buddy lists, login completion) and hands every other answer to the main window.
//
// Implementation by concern: CSocket_CT_SS.cpp (connection events, receive thread, table walk,
// envelopes, reassembly), CSocket_CT_SS_Login.cpp (HLO, VRF, LGN, TXI, LOK and their request lines),
// CSocket_CT_SS_Lists.cpp (MGL and MBL pages), CSocket_CT_SS_Peer.cpp (commands relayed from
// other users), CSocket_CT_SS_Later.cpp (the answers after login, handed to their handlers).

#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"
#include "protocol/ListPaging.h"

#include <QByteArrayList>
#include <QString>

class TUserInfo;
class MainWindowServices;
class HistoryLogon;
class TMsgPacketInfo;
class TDatPacketInfo;
struct TLoginClientInfo;

class TCSocket_CT_SS : public TCSocket
{
    Q_OBJECT
public:
    // Table indexes, in the table's order.
    enum Command {
        INF,
        PNG,
        NFS,
        HLO,
        VRF,
        LGN,
        INI,
        MGL,
        MBL,
        MGD,
        MBD,
        LOK,
        CSN,
        BSN,
        BBL,
        BNK,
        BIF,
        BAD,
        BSM,
        BDE,
        BMV,
        BCP,
        GAD,
        GRN,
        GDE,
        GMV,
        SBY,
        RBD,
        RBB,
        NTF,
        RMS,
        LAU,
        NMS,
        ROM,
        SMC,
        MEM,
        MSI,
        IPI,
        AWY,
        MCL,
        MCF,
        PFC,
        NRM,
        CSP,
        RGS,
        CGS,
        TXI,
        PIC,
        GFO,
        SHK,
        INK,
        AUC,
        ACI,
        CPW,
        SSS,
        UCR,
        SBN,
        BIN,
        MAL,
        MCC,
        MCN,
        SMO,
        CommandCount
    };
    static const TProtocols Protocols;

    // The fatal texts of the login road.
    static const QString VerifyFailText;      // + code + ")"
    static const QString LoginIdMismatchText; // the server answered for another id
    static const QString LoginSuccessFailText;
    static const QString GroupListEmptyText;
    static const QString GroupListFailText;
    static const QString BuddyListFailText;
    static const QString LoggedOutTrayTip;
    // The text of an LGN failure code.
    static QString LoginFailText(const QByteArray &code);

    // history may be null (no history store in this program).
    TCSocket_CT_SS(QObject *MainForm, TUserInfo &User, MainWindowServices &Main, HistoryLogon *History);
    ~TCSocket_CT_SS() override;

    TUserInfo &User() const { return user_; }
    MainWindowServices &Main() const { return main_; }

    // Request lines of the login road; each goes out in a BAS frame. -1 when the link cannot
    // send (see TCSocket::SendText).
    int SendLGN();
    int SendMGL(int Page);
    int SendMBL(int Page, const QByteArray &Selector);
    // tag: empty at login, "1" later.
    int SendTXI(const QByteArray &Tag, const QByteArray &OrgCode);
    int SendLOK(const TLoginClientInfo &Info);
    int SendNFS(const QByteArray &Key);
    static QByteArray LGNLine(const TUserInfo &User);
    static QByteArray LOKLine(const QByteArray &StatusCode, const TLoginClientInfo &Info);
    static QByteArray MBLLine(int Page, const QByteArray &Selector);

    // Main thread: the handler of one table entry with the line's segments (still escaped).
    void HandleCommand(int Index, const TLineSegments &Segments);

protected:
    void OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;

private:
    void LogEvent(const QString &text) const;
    void Fatal(const QString &text) const;
    void ShowStatus(const QString &text) const;

    // CSocket_CT_SS_Login.cpp
    void ReceiveHLO(const TLineSegments &s);
    void ReceiveVRF(const TLineSegments &s);
    void ReceiveLGN(const TLineSegments &s);
    void StoreLoginProfile(const TLineSegments &s);
    void ReceiveLOK(const TLineSegments &s);
    void ReceiveNFS(const TLineSegments &s);
    void ReceiveTXI(const TLineSegments &s);
    // CSocket_CT_SS_Lists.cpp
    void ReceiveMGL(const TLineSegments &s);
    void ReceiveMBL(const TLineSegments &s);
    void ContinueAfterBuddyList();
    // CSocket_CT_SS_Peer.cpp
    void ReceivePeerCommand(int Index, const TLineSegments &s);
    // CSocket_CT_SS_Later.cpp
    void ReceiveLaterCommand(int Index, const TLineSegments &s);

    TUserInfo &user_;
    MainWindowServices &main_;
    HistoryLogon *history_;
    ListPaging groupPages_;
    ListPaging buddyPages_;
};

// The receive thread of the session-server link.
class TCPacketThread_CT_SS : public TCPacketThread
{
    Q_OBJECT
public:
    // The words another user may send through the server inside an envelope.
    static bool IsPeerCommand(int Index);
    // Segment of the sender's id in a peer command; 0 when the line names no sender.
    static int PeerSenderSegment(int Index);

    TCPacketThread_CT_SS(TCSocket_CT_SS *Socket, platform::StreamSocket *WinSocket, TMsgPacketInfo *Notes,
                         TDatPacketInfo *Data);

protected:
    void PerformCommand(int Index) override;
    void PerformMSG(TMsgPacketRecv &Packet) override;
    void PerformDAT(TDatPacketRecv &Packet) override;
    void PerformBOT(TBotPacketRecv &Packet) override;
    bool PerformICP(TIcpPacketRecv &Packet) override;
    bool PerformISP(TIspPacketRecv &Packet) override;
    void PerformRMC(TRMCPacketRecv &Packet) override;

private:
    TCSocket_CT_SS *ss_;
    TMsgPacketInfo *notes_;
    TDatPacketInfo *data_;
};
