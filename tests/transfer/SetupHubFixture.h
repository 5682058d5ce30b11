/*
 * Runs a sending and a receiving controller against each other in one process, with queued calls
 * standing in for the session server and loopback sockets carrying the data. A command sent
 * through one HubSide is posted to the event loop, then handed to the controller the peer's side
 * has for that sender. The course opens with LAU 2, which creates the receiving controller; the
 * LAU 12 sent back makes that receiver enter the file session. HubCourseTest owns the controllers
 * and the sides hold plain pointers to them, so the two must be kept in step. Nothing advances
 * unless events are processed, so a test has to wait with a pumping wait.
 */
#pragma once
// Two transfer controllers joined by an in-process hub that relays their commands as the
// session server and the main windows do, with the file session on the test message server
// and the test relay. Each side is a main window of its own: a message-server pool, a local
// file-transfer server on its own loopback address, and the routing of relayed commands.

#include "../testserver/MessageServerHarness.h"
#include "PeerTransferFixture.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/FileRelayServer.h"
#include "testserver/MessageServer.h"
#include "transfer/FileTransferSetup.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTimer>

inline const QByteArray HubIdentification = "Orlin test identification text 34c";
inline const QString HubServerAddress = orlin::test::Loopback(71);

// Peer has to be set before the first command is relayed, since the default routing calls through
// it unchecked. Host is the context object of the queued calls and the parent of the listening
// server, so pending calls lapse when it is destroyed.
class HubSide : public RecordingMainWindow
{
public:
    HubSide(const QString &id, const QString &localAddress)
        : Id(id.toUtf8())
        , User(QFont(), QString())
        , Host(Pool)
    {
        LocalAddresses = localAddress;
        User.LoginID = User.UserID = User.UserName = id;
        User.EncPassword = QString::fromUtf8(TestPasswordForm);
        User.StatusCode = "ONL";
        User.InstallStore(std::make_unique<TMsgPacketInfo>());
        User.InstallStore(std::make_unique<TSavedMsgInfo>());
        Pool.SetLog(Log.Fn());
        Pool.TrustServer(HubServerAddress, TCSocket_CT_MS::DefaultPort);
    }
    ~HubSide() override
    {
        // The connections refer to Host, User, Pool and this object, so they go while those
        // members still exist. Any deleted earlier read as null here.
        for (const QPointer<TCSocket_CT_MS> &conn : std::as_const(made_))
            delete conn.data();
    }

    QByteArray Id;
    HubSide *Peer = nullptr;
    bool CanListen = true;
    // Read when a command is sent, so switching it off does not recall commands already queued.
    bool Deliver = true; // false: commands to the peer are lost
    int LAUDelayMs = 0;  // how much later than the data connection a relayed LAU arrives
    // Only "10" brings the relay's address along; with another code the answer carries an empty
    // one.
    QByteArray RelayCode = "10";
    // Neither pointer owns its controller. Whoever destroys a controller must clear or replace the
    // pointer, as the routing tests it only for null.
    FileSendController *Send = nullptr;
    FileRecvController *Recv = nullptr;
    // Has to set Recv before it returns: the answer sent right after it leads back to this side's
    // Recv, and without one the file session is not entered.
    std::function<void(const QByteArray &session, const QByteArray &senderId)> OnInvitation;
    QByteArrayList MSLines; // lines sent on the file session, as sent

    QStringList CallsOf(const QString &operation) const
    {
        // The name is anchored at the start and ends at a word boundary, so a longer name that
        // begins the same does not match. It enters the pattern unescaped.
        return Calls.filter(QRegularExpression(QStringLiteral("^") + operation + QStringLiteral("\\b")));
    }

    FileTransferController *Controller() const { return Send ? static_cast<FileTransferController *>(Send) : Recv; }
    // A side that sends to several people routes each one's commands to that person's course.
    virtual HubSide *PeerFor(const QByteArray &) { return Peer; }
    virtual FileSendController *SendFor(const QByteArray &) { return Send; }
    // The relay's answer is matched by a key and names no peer, which is why it needs a lookup of
    // its own beside SendFor.
    virtual FileSendController *SendOfSession(const QByteArray &) { return Send; }
    // Sending takes precedence over receiving. The result is null when the side has neither, and
    // callers must check for that.
    FileTransferController *ControllerFor(const QByteArray &peer)
    {
        FileSendController *send = SendFor(peer);
        return send ? static_cast<FileTransferController *>(send) : Recv;
    }

    // Message-server pool.
    TCSocket *GetMSConnection(const QString &address, const QByteArray &firstLine) override
    {
        MSLines << firstLine;
        return Pool.Acquire(address, TCSocket_CT_MS::DefaultPort, firstLine, [this] {
            auto *conn = new TCSocket_CT_MS(&Host, User, *this, Pool);
            conn->SetLog(Log.Fn());
            // Remembered so that the destructor can delete what the pool was given.
            made_ << conn;
            return conn;
        });
    }
    int SendTextByBasToMS(const QString &address, quint16 port, const QByteArray &text) override
    {
        MSLines << text;
        return Pool.SendTextByBas(address, port, text);
    }
    void DeleteMSByAddress(const QString &address, quint16 port) override
    {
        RecordingMainWindow::DeleteMSByAddress(address, port);
    }
    // File-session answers, as the main window routes them.
    void ReceiveMKF(const QByteArray &, const QByteArray &sessionCode) override
    {
        // An answer can arrive after its controller is gone; it is then dropped, here and in the
        // handlers below.
        if (Send)
            Send->ReceiveMKF(sessionCode);
    }
    void ReceiveSMF(const QByteArray &) override
    {
        if (Send)
            Send->ReceiveSMF();
    }
    void ReceiveSLF(const QByteArray &, qint64 nextIndex) override
    {
        if (Send)
            Send->ReceiveSLF(nextIndex);
    }
    void ReceiveERF(const QByteArray &, const QByteArray &unused, const QByteArray &type,
                    const QByteArray &password) override
    {
        if (Recv)
            Recv->ReceiveERF(unused, type, password);
    }
    void ReceiveRMF(const QByteArray &, const QByteArray &memo) override
    {
        if (Recv)
            Recv->ReceiveRMF(memo);
    }
    void ReceiveRLF(const QByteArray &code, const QByteArray &session, const TFileTransferInfo &row, qint64 next,
                    int rowCount, int rowIndex) override
    {
        RecordingMainWindow::ReceiveRLF(code, session, row, next, rowCount, rowIndex);
        if (Recv)
            Recv->ReceiveRLF(code, row, next, rowCount, rowIndex);
    }

    // Relayed commands go to the peer's routing, later, as the session server would deliver.
    void SendLAU(const QByteArray &code, const QByteArray &to, const QByteArray &, const QByteArray &,
                 const QByteArray &session, const QByteArray &textA, const QByteArray &) override
    {
        Record("SendLAU", code, session);
        // The arguments are captured by value because the call outlives the caller's references.
        // The peer is looked up on delivery, not on sending.
        auto route = [=, this] {
            PeerFor(to)->RouteLAU(Id, code, session, textA);
        };
        // A delay lets the data connection overtake the command. When Deliver is false the else
        // branch is taken whatever the delay, and Later drops the command.
        if (Deliver && LAUDelayMs > 0)
            QTimer::singleShot(LAUDelayMs, &Host, route);
        else
            Later(route);
    }
    void SendIPI(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &addresses, const QByteArray &extra,
                 const QByteArray &port, bool sender) override
    {
        RecordingMainWindow::SendIPI(code, to, kind, service, session, addresses, extra, port, sender);
        Later([=, this] {
            if (FileTransferController *c = PeerFor(to)->ControllerFor(Id))
                c->ReceiveIPI(Id, code, addresses, extra, port);
        });
    }
    void SendCSP(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &address, const QByteArray &port, bool sender) override
    {
        RecordingMainWindow::SendCSP(code, to, kind, service, session, address, port, sender);
        Later([=, this] { PeerFor(to)->RouteCSP(Id, code, address, port); });
    }
    void SendCGS(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &address, const QByteArray &number, bool sender) override
    {
        RecordingMainWindow::SendCGS(code, to, kind, service, session, address, number, sender);
        Later([=, this] {
            if (FileTransferController *c = PeerFor(to)->ControllerFor(Id))
                c->ReceiveCGS(Id, code, address, number);
        });
    }
    void SendRGS(quint8 kind, const QByteArray &key) override
    {
        RecordingMainWindow::SendRGS(kind, key);
        // Posted without Later, because this is the server's answer to this same side and not a
        // command to the peer: Deliver does not stop it.
        QMetaObject::invokeMethod(
            &Host,
            [this, key] {
                if (FileSendController *send = SendOfSession(key))
                    send->ReceiveRGS(RelayCode, RelayCode == "10" ? HubServerAddress.toUtf8() : "");
            },
            Qt::QueuedConnection);
    }
    quint16 ActiveInIdTCPServer_TransferFile() override
    {
        Record("ActiveInIdTCPServer_TransferFile");
        // Port 0 tells the controller that this side cannot be connected to, which is how a test
        // forces the course away from a direct connection to this side.
        if (!CanListen)
            return 0;
        // The server is made once and later calls return the same port. After a failed listen it
        // stays set, and serverPort of a server that is not listening is 0, so later calls report
        // 0 as well.
        if (!server_) {
            server_ = new QTcpServer(&Host);
            // A free port, as the window's own servers take in tests: a messenger running on
            // this machine may hold 6990 on every address.
            if (!server_->listen(QHostAddress(LocalAddresses), 0))
                return 0;
            // Accepted sockets are only collected here. They belong to no controller until a CSP
            // names the port they came from.
            QObject::connect(server_, &QTcpServer::newConnection, &Host, [this] {
                while (QTcpSocket *s = server_->nextPendingConnection())
                    accepted_ << s;
            });
        }
        return server_->serverPort();
    }

    // The main window's routing of what the peer sent.
    void RouteLAU(const QByteArray &sender, const QByteArray &code, const QByteArray &session,
                  const QByteArray &textA = QByteArray())
    {
        if (code == "2" && OnInvitation) {
            // The callback runs before the answer goes out, so the receiving controller exists by
            // the time the 12 comes back to it.
            OnInvitation(session, sender);
            SendLAU("12", sender, "3", QByteArray(), session, QByteArray(), QByteArray());
        } else if (code == "12" && SendFor(sender)) {
            // MSI 1: the file session's message server.
            Later([=, this] {
                // Reached on the sender's side, but the peer's receiver is what enters the
                // session. It is looked up again inside the queued call because it may have ended
                // meanwhile.
                if (HubSide *peer = PeerFor(sender); peer->Recv)
                    peer->Recv->EnterFileSession(HubServerAddress);
            });
        } else if (FileTransferController *c = ControllerFor(sender)) {
            c->ReceiveLAU(sender, code, textA);
        }
    }
    void RouteCSP(const QByteArray &sender, const QByteArray &code, const QByteArray &, const QByteArray &port)
    {
        FileTransferController *controller = ControllerFor(sender);
        if (!controller)
            return; // the window of the session is gone
        // Code 0 says that the peer has connected and gives its port; the other codes are outcomes
        // for the controller to act on.
        if (code != "0") {
            controller->ReceiveCSP(sender, code);
            return;
        }
        QTcpSocket *found = nullptr;
        // The command and the connection travel separately, so the command may come first; this
        // gives the socket up to a second to be accepted. The match is on the connecting end's
        // port: a peer connected from 50123 sends "50123", and the accepted socket reports 50123
        // as its peerPort.
        WaitUntil(
            [&] {
                for (QTcpSocket *s : std::as_const(accepted_))
                    if (s->peerPort() == port.toUInt())
                        found = s;
                return found != nullptr;
            },
            1000);
        // With no such socket, a sending side tells its own controller, while a receiving side
        // answers 2 and leaves the next step to the sender.
        if (!found) {
            if (FileSendController *send = SendFor(sender))
                send->ConnectionNotAccepted();
            else
                SendCSP("2", sender, "3", QByteArray(), QByteArray(), QByteArray(), port, false);
            return;
        }
        // Taken out before the hand-over, so that a later command with the same port cannot give
        // the socket to a second controller.
        accepted_.removeAll(found);
        controller = ControllerFor(sender); // the wait may have ended the course
        if (!controller)
            return;
        // The 1 is sent only when the controller accepted the socket; the last argument says
        // whether this side is the one sending files.
        if (controller->StartAsServer(found))
            SendCSP("1", sender, "3", QByteArray(), QByteArray(), QByteArray(), port, SendFor(sender) != nullptr);
    }

    RecordingLog Log;
    TUserInfo User;
    TMSList Pool;
    MSHost Host;

private:
    void Later(std::function<void()> fn)
    {
        // Queuing lets the sending controller finish its current step before the peer reacts, so
        // the two never call into each other recursively.
        if (Deliver)
            QMetaObject::invokeMethod(&Host, std::move(fn), Qt::QueuedConnection);
    }
    QList<QPointer<TCSocket_CT_MS>> made_;
    QTcpServer *server_ = nullptr;
    // Plain pointers: the sockets are children of server_, which Qt makes their parent when it
    // accepts them.
    QList<QTcpSocket *> accepted_;
};

// Side is HubSide or a subclass that routes to windows.
template<class Side> class HubCourseTest : public PeerTransferTest
{
protected:
    void SetUp() override
    {
        PeerTransferTest::SetUp();
        // Must be the same identification that the server gets in its options below.
        TCSocket::InitPrebuiltFrames(HubIdentification);
        directory = MakeTestDirectory(
            {QStringLiteral("kim"), QStringLiteral("lee"), QStringLiteral("park"), QStringLiteral("choi")});
        server = std::make_unique<testserver::MessageServer>(
            directory, testserver::MessageServer::Options{HubServerAddress, testserver::MessageServer::DefaultPort,
                                                          HubIdentification});
        ASSERT_TRUE(server->Listen()) << server->Error().toStdString();
        relay = std::make_unique<testserver::FileRelayServer>(HubServerAddress);
        ASSERT_TRUE(relay->Listen());
        kim.Peer = &lee;
        lee.Peer = &kim;
        lee.OnInvitation = [this](const QByteArray &session, const QByteArray &sender) {
            // A second invitation replaces the earlier controller, and lee.Recv is moved to the
            // new one at once. The target folder is set here too, before the file session can
            // begin.
            recvController = std::make_unique<FileRecvController>(lee, session, sender);
            lee.Recv = recvController.get();
            recvController->SetTargetFolder(dst(), false, true, path("recvtmp"));
        };
    }

    // The sender lists the entries and runs the whole course to its end.
    void RunCourse(const QList<ListedEntry> &entries, int timeoutMs = 30000)
    {
        List(entries, false);
        sendController = std::make_unique<FileSendController>(kim, "lee");
        // Set before Start, because the answers that drive the course reach the controller only
        // through this pointer.
        kim.Send = sendController.get();
        QStringList tops;
        for (const ListedEntry &e : entries)
            if (!e.Name.contains(QLatin1Char('/')))
                tops << src() + QLatin1Char('/') + e.Name;
        sendController->AddPaths(tops);
        sendController->Start(HubServerAddress, "W-KEY-1", QStringLiteral("메모"), 0, QByteArray());
        // The result is not checked, so a course that times out returns quietly and the test has
        // to look at the statuses itself.
        WaitUntil([&] { return Done(); }, timeoutMs);
    }
    bool Done() const
    {
        auto ended = [](FileTransferController *c) {
            return c && (c->CurrentStatus() == FileTransferController::Status::Completed ||
                         c->CurrentStatus() == FileTransferController::Status::Error ||
                         c->CurrentStatus() == FileTransferController::Status::Cancelled);
        };
        // Both sides must have ended. While no invitation has created a receiver this stays false,
        // so such a course runs until the timeout.
        return ended(sendController.get()) && ended(recvController.get());
    }
    // The file-session lines one side sent with that command word.
    static QByteArrayList Lines(const Side &side, const char *word)
    {
        QByteArrayList found;
        for (const QByteArray &line : side.MSLines)
            if (line.startsWith(word))
                found << line;
        return found;
    }

    testserver::UserDirectory directory;
    std::unique_ptr<testserver::MessageServer> server;
    std::unique_ptr<testserver::FileRelayServer> relay;
    Side kim{QStringLiteral("kim"), orlin::test::Loopback(72)};
    Side lee{QStringLiteral("lee"), orlin::test::Loopback(73)};
    // The controllers are declared after the sides they refer to and so are destroyed before them;
    // the sides in turn go before the relay and the server.
    std::unique_ptr<FileSendController> sendController;
    std::unique_ptr<FileRecvController> recvController;
};

class SetupHubTest : public HubCourseTest<HubSide>
{};
