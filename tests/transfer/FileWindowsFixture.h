#pragma once
// The send-file and receive-file windows of two people joined by the hub: each side's file-session
// answers go to its window as the main window routes them, and the relayed commands to the
// window's controller. Boxes, the folder picker, the disk query and the history are recorded.

#include "../client/Screenshot.h"
#include "SetupHubFixture.h"
#include "fakes/RecordingHistory.h"
#include "transfer/RecvFileForm.h"
#include "transfer/SendFileForm.h"

#include <QApplication>
#include <QPointer>

// The history with the rows' texts kept.
class TextHistory : public RecordingHistory
{
public:
    QList<TFileSave> Received;
    // Called as a received transfer's row is stored (what the window shows then).
    std::function<void()> OnReceived;
    bool SaveInRecvFile(const TFileSave &t) override
    {
        if (OnReceived)
            OnReceived();
        Received << t;
        return RecordingHistory::SaveInRecvFile(t);
    }
};

class WindowSide : public HubSide
{
public:
    using HubSide::HubSide;
    QPointer<TFrm_SendFile> SendWindow;
    QPointer<TFrm_RecvFile> RecvWindow;
    TextHistory History;
    QStringList Boxes;
    // What the folder button showed.
    QStringList Shown;
    qint64 FreeSpace = qint64(1) << 40;
    bool DiskReadable = true;
    // The receive window asks the real file system, as the program does.
    bool RealDiskSpace = false;

    TTransferWindowContext Context()
    {
        TTransferWindowContext c;
        c.Main = this;
        c.History = [this] {
            return static_cast<HistoryServices *>(&History);
        };
        c.Inform = [this](QWidget *, const QString &text) {
            Boxes << text;
        };
        c.Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
        c.DiskSpace = [this](const QString &root, qint64 &total, qint64 &free) {
            if (RealDiskSpace)
                return TTransferWindowContext::WithDefaults(this).DiskSpace(root, total, free);
            total = qint64(1) << 41;
            free = FreeSpace;
            return DiskReadable;
        };
        c.ShowInExplorer = [this](const QString &path) {
            Shown << path;
        };
        c.StepTimeoutMs = 20000;
        c.CloseDelayMs = 50;
        return c;
    }
    // The send window's session begins on the hub's message server at once.
    void SendRMS(quint8 kind, const QByteArray &key, QString &address) override
    {
        Record("SendRMS", kind, key);
        address = HubServerAddress;
    }
    void ReceiveMKF(const QByteArray &, const QByteArray &session) override
    {
        if (SendWindow) {
            Track(SendWindow->Controller());
            SendWindow->ReceiveMKF(session);
        } else {
            HubSide::ReceiveMKF({}, session); // a sender without a window
        }
    }
    // The hub reaches the send window's controller of the moment, until it is gone.
    void Track(FileSendController *controller)
    {
        Send = controller;
        if (controller)
            QObject::connect(controller, &QObject::destroyed, &Host, [this, controller] {
                if (Send == controller)
                    Send = nullptr;
            });
    }
    void ReceiveSMF(const QByteArray &) override
    {
        if (SendWindow)
            SendWindow->ReceiveSMF();
        else
            HubSide::ReceiveSMF({});
    }
    void ReceiveSLF(const QByteArray &, qint64 next) override
    {
        if (SendWindow)
            SendWindow->ReceiveSLF(next);
        else
            HubSide::ReceiveSLF({}, next);
    }
    void ReceiveERF(const QByteArray &, const QByteArray &unused, const QByteArray &type,
                    const QByteArray &password) override
    {
        if (RecvWindow)
            RecvWindow->ReceiveERF(unused, type, password);
    }
    void ReceiveRMF(const QByteArray &, const QByteArray &memo) override
    {
        if (RecvWindow)
            RecvWindow->ReceiveRMF(memo);
    }
    void ReceiveRLF(const QByteArray &code, const QByteArray &, const TFileTransferInfo &row, qint64 next, int rowCount,
                    int rowIndex) override
    {
        if (RecvWindow)
            RecvWindow->ReceiveRLF(code, row, next, rowCount, rowIndex);
    }
};

class FileWindowsTest : public HubCourseTest<WindowSide>
{
protected:
    void SetUp() override
    {
        HubCourseTest<WindowSide>::SetUp();
        UserInfo = &kim.User;
        kim.User.NotifyCompleteFile = false;
        kim.User.FileFolderOpen = false;
        lee.OnInvitation = [this](const QByteArray &session, const QByteArray &sender) {
            auto *window = new TFrm_RecvFile(nullptr, session, lee.Context());
            window->SetSender(Person(sender));
            lee.RecvWindow = window;
            lee.Recv = window->Controller();
            FileRecvController *controller = window->Controller();
            QObject::connect(controller, &QObject::destroyed, &lee.Host, [this, controller] {
                if (lee.Recv == controller)
                    lee.Recv = nullptr;
            });
        };
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFrm_SendFile *>(w) || qobject_cast<TFrm_RecvFile *>(w))
                delete w;
        UserInfo = nullptr;
        HubCourseTest<WindowSide>::TearDown();
    }

    static TBuddyInfo Person(const QByteArray &id, const char *status = "ONL")
    {
        TBuddyInfo b;
        b.SetUID(id);
        b.SetName(id);
        b.SetStatusCode(status);
        b.SetRelationState(1);
        return b;
    }

    // kim's window to lee with those top-level paths (and a memo unless null).
    TFrm_SendFile *OpenSend(const QStringList &paths, const QString *memo = nullptr)
    {
        auto *window = new TFrm_SendFile(nullptr, QByteArray(), kim.Context());
        kim.SendWindow = window;
        EXPECT_EQ(window->AddReceiver(Person("lee")), 1);
        window->RefreshReceivers();
        if (memo)
            window->ShowStored(*memo, paths);
        else
            window->AddFiles(paths);
        return window;
    }
    void PressSend(TFrm_SendFile *window)
    {
        window->MImg_SendClick();
        TrackSend(window);
    }
    // The hub reaches the send window's controller of the moment.
    void TrackSend(TFrm_SendFile *window) { kim.Track(window->Controller()); }
    bool RecvReady() const
    {
        return lee.RecvWindow && lee.RecvWindow->Controller() &&
               lee.RecvWindow->Controller()->CurrentStatus() == FileTransferController::Status::Transferring;
    }
    QStringList HistoryRows(WindowSide &side, const char *operation) const
    {
        return side.History.Calls.filter(QRegularExpression(QStringLiteral("^") + operation));
    }
};
