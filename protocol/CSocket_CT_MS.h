#pragma once
// A message-server link: notes, chat sessions and stored-file sessions run on message servers,
// and one connection per server address and port is shared by every window that talks to it
// (the pool, MSList.h). The connection counts its users and idle minutes, holds the lines that
// must wait for the server's login answer, and frees itself through a short timer so that it is
// never deleted inside one of its own socket events. Its receive thread matches command lines
// against the 30-entry table and runs each handler on the main thread; complete notes and chat
// lines go to the main window together with the address of the server that delivered them.
//
// Implementation by concern: CSocket_CT_MS.cpp (connection events, pending lines, receive
// thread, MES and RMC), CSocket_CT_MS_Login.cpp (table, HLO, VRF, CON, presence, pictures),
// CSocket_CT_MS_Chat.cpp (chat-session answers), CSocket_CT_MS_Notes.cpp (stored notes, note
// sessions, stored-file sessions), CSocket_CT_MS_Requests.cpp (the request lines).

#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"
#include "protocol/ListPaging.h"

#include <QByteArrayList>
#include <QMetaType>
#include <QString>

class TUserInfo;
class MainWindowServices;
class TMSList;
class TMsgPacketInfo;
class TMsgPacketData;
class TBuddyInfo;
class QTimer;

// Names the message server that delivered a received message.
struct TCSocket_CT_MS_Data
{
    QString Address;
    qint32 Port = 0;
};
Q_DECLARE_METATYPE(TCSocket_CT_MS_Data)

class TCSocket_CT_MS : public TCSocket
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6932;

    // Table indexes, in the table's order.
    enum Command {
        INF,
        PNG,
        NFS,
        HLO,
        VRF,
        CON,
        CSN,
        BSN,
        SML,
        SMV,
        MKR,
        RDR,
        MKS,
        SFS,
        CFS,
        EXS,
        ERS,
        SMB,
        MSA,
        TYP,
        RRM,
        MKF,
        ERF,
        EXF,
        SMF,
        RMF,
        SLF,
        RLF,
        PIC,
        RMC,
        CommandCount
    };
    static const TProtocols Protocols;

    TCSocket_CT_MS(QObject *MainForm, TUserInfo &User, MainWindowServices &Main, TMSList &Pool);
    ~TCSocket_CT_MS() override;

    TUserInfo &User() const { return user_; }
    MainWindowServices &Main() const { return main_; }
    TMSList &Pool() const { return pool_; }

    // Users and idle minutes; changed by the pool under its lock.
    qint32 UseCount = 0;
    qint32 IdleCount = 0;

    // Sends Text now when the server has accepted the login, else keeps it for then.
    void SendTextOrQueue(const QByteArray &Text);
    // The number of pending lines before the call; when above 0, Text is the first, now removed.
    int PopPendingText(QByteArray &Text);
    int PendingCount() const { return int(pendingLines_.size()); }
    void ClearPendingLines() { pendingLines_.clear(); }

    // The object frees itself one tick of FreeTimer later, outside any socket event.
    void StartFreeTimer();
    void OnFreeTimer();
    bool FreeTimerActive() const;

    void SetLoginSuccess(bool Value) override;

    // The login line: "CON" and 45 profile values of the logged-in user.
    static QByteArray CONLine(const TUserInfo &User);
    // Request lines, each with its CR LF; texts are UTF-8 and escaped here.
    static QByteArray MKSLine(const QByteArray &WindowKey, const QByteArray &Text);
    static QByteArray SessionLine(const char *Word, const QByteArray &SessionCode); // ERS SFS CFS EXS ERF RMF EXF
    static QByteArray TYPLine(const QByteArray &UserID, const QByteArray &SessionCode);
    static QByteArray MKRLine(const QByteArray &WindowKey);
    static QByteArray RDRLine(const QByteArray &NoteKey);
    static QByteArray SMLLine(const QByteArray &Kind, int Number);
    static QByteArray SMVLine(const QByteArray &Kind, const QByteArray &Key1, const QByteArray &Key2);
    static QByteArray MSALine(const QByteArray &MessageKind, const QByteArray &SenderID, const QByteArray &SessionCode);
    static QByteArray MKFLine(const QByteArray &WindowKey, const QByteArray &EncryptType, const QByteArray &Password);
    static QByteArray SMFLine(const QByteArray &SessionCode, const QByteArray &Memo);
    // One page of a file list: the five columns hold one value per row.
    struct FileListPage
    {
        QByteArray SessionCode;
        qint64 LastIndex = 0, Count = 0, NextIndex = 0;
        QByteArrayList Indexes, ParentIndexes, Types, FileNames, Sizes;
    };
    static QByteArray SLFLine(const FileListPage &Page);
    static QByteArray RLFLine(const QByteArray &SessionCode, qint64 FromIndex);

    // Main thread: the handler of one table entry with the line's segments (still escaped).
    void HandleCommand(int Index, const TLineSegments &Segments);
    // Main thread: posts a copy of a complete message with this server's address and port.
    void HandOver(const TMsgPacketData &Message);
    // The participant record of an ERS or SMB line.
    static TBuddyInfo SessionMember(const TLineSegments &Segments, const QByteArray &OwnID);

protected:
    void OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;
    void OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket) override;

private:
    void LogEvent(const QString &text) const;
    // Shows caption and text + code + ")" when the text ends in "(".
    void ShowInfo(const QString &caption, const QString &text, const QString &code) const;
    void Release();
    void ReleaseByAddress();

    // CSocket_CT_MS_Login.cpp
    void ReceiveHLO(const TLineSegments &s);
    void ReceiveVRF(const TLineSegments &s);
    void ReceiveCON(const TLineSegments &s);
    void ReceiveBSN(const TLineSegments &s);
    void ReceivePIC(const TLineSegments &s);
    // CSocket_CT_MS_Chat.cpp
    void ReceiveChatCommand(int Index, const TLineSegments &s);
    // CSocket_CT_MS_Notes.cpp
    void ReceiveSML(const TLineSegments &s);
    void ReceiveSMV(const TLineSegments &s);
    void ViewNextSavedNote(const QByteArray &Kind);
    void ReceiveNoteCommand(int Index, const TLineSegments &s);
    void ReceiveFileCommand(int Index, const TLineSegments &s);
    void ReceiveRLF(const TLineSegments &s);

    TUserInfo &user_;
    MainWindowServices &main_;
    TMSList &pool_;
    QTimer *freeTimer_;
    QByteArrayList pendingLines_;
    ListPaging savedNotePages_;
};

// The receive thread of a message-server link.
class TCPacketThread_CT_MS : public TCPacketThread
{
    Q_OBJECT
public:
    TCPacketThread_CT_MS(TCSocket_CT_MS *Socket, platform::StreamSocket *WinSocket, TMsgPacketInfo *Notes);

protected:
    void PerformCommand(int Index) override;
    void PerformINF() override {}
    void PerformMSG(TMsgPacketRecv &Packet) override;
    void PerformDAT(TDatPacketRecv &) override {}
    void PerformBOT(TBotPacketRecv &) override {}
    bool PerformICP(TIcpPacketRecv &) override { return true; }
    bool PerformISP(TIspPacketRecv &) override { return false; }
    void PerformRMC(TRMCPacketRecv &Packet) override;

private:
    TCSocket_CT_MS *ms_;
    TMsgPacketInfo *notes_;
};
