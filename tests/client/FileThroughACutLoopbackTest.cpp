// A file moving through the relay when the sender's network goes: kim in this test's window sends
// lee (a program of his own, this test binary run again, ChatPeer.h) a file of a few MB; the relay
// stalls mid-file, then kim's session, message-server and relay connections are cut together.
// Neither machine can take a direct connection, so the data go through the relay. Both windows
// stay and say the transfer ended, each box keeps it once, and after the sign-in again kim sends
// it again from his sent-file box and lee's 이어받기 finishes the same file, byte for byte.
#include "ChatPeer.h"
#include "client/MainCenterPages.h"
#include "client/MessageBoxTab.h"
#include "core/BuddyInfoList.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryServices.h"
#include "testserver/FileRelayServer.h"
#include "transfer/RecvFileForm.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/SendFile1NGrid.h"
#include "transfer/SendFileForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One line on standard output, at once: the test that started this program reads it.
void Tell(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The messenger made next finds its file-transfer port taken (by taken, listening on every
// address), as behind a firewall: its transfers go through the relay.
void WithTheFilePortTaken(std::function<void(TMainWindowEnvironment &)> &adjust, QTcpServer &taken)
{
    if (!taken.isListening() && !taken.listen(QHostAddress::Any, 0))
        return;
    adjust = [service = adjust, port = taken.serverPort()](TMainWindowEnvironment &env) {
        if (service)
            service(env);
        env.PeerServerPorts.TransferFile = port;
    };
}

// The states of the stored transfers, oldest first.
QString StoredStates(HistoryServices *history, bool sent)
{
    TNoteFilter all;
    all.StartDate = QStringLiteral("2000-01-01 00:00:00");
    all.EndDate = QStringLiteral("2999-12-31 23:59:59");
    QList<TFileHistory> rows;
    if (!history || !(sent ? history->ListInSendFile(all, rows) : history->ListInRecvFile(all, rows)))
        return QStringLiteral("?");
    QStringList states;
    for (const TFileHistory &row : rows)
        states.prepend(QString::fromLatin1(row.State));
    return states.join(QLatin1Char(' '));
}

const QString TakeTest = QStringLiteral("FilePeerProgram.DISABLED_SignsInTakesFilesAndTellsWhatItsWindowsShow");

// lee's side: the messenger of the peer's process.
class FilePeerProgram : public ChatPeerProgram
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        UseServiceAtAddress();
        WithTheFilePortTaken(adjustEnvironment, taken);
        CreateProgram();
    }
    void TearDown() override
    {
        for (TFrm_RecvFile *w : std::vector<TFrm_RecvFile *>(TFrm_RecvFile::Forms()))
            delete w;
        ChatPeerProgram::TearDown();
    }
    QTcpServer taken;
};

class FileThroughACut : public ChatLoopbackFixture
{
protected:
    FileThroughACut()
        : ChatLoopbackFixture(orlin::test::Loopback(229))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        WithTheFilePortTaken(adjustEnvironment, taken);
        ASSERT_TRUE(taken.isListening());
        StartWindow();
        if (HasFatalFailure())
            return;
        window->recordSendBSN = false; // presence is asked of the service, as the program does
        SignIn(QStringLiteral("kim"));
        if (HasFatalFailure())
            return;
        window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock
        relay = service->FileRelay();
        ASSERT_NE(relay, nullptr);
        lee = std::make_unique<PeerProgram>(address, QStringLiteral("lee"), TakeTest);
        ASSERT_TRUE(lee->Told(QStringLiteral("READY"), QString(), 120000)) << lee->Output();
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Lee().StatusCode()); }, 20000));

        ASSERT_TRUE(folder.isValid() && received.isValid());
        QFile file(folder.filePath(QStringLiteral("설계도.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        content.resize(4 << 20);
        QRandomGenerator(132).fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        file.write(content);
        file.close();
        path = file.fileName();
    }
    void TearDown() override
    {
        lee.reset();
        // A window that sends to several people deletes its hidden send windows with it.
        QList<QPointer<QWidget>> many;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("TFrm_SendFile1N"))
                many << w;
        for (const QPointer<QWidget> &w : many)
            delete w.data();
        for (TFrm_SendFile *w : std::vector<TFrm_SendFile *>(TFrm_SendFile::Forms()))
            delete w;
        ChatLoopbackFixture::TearDown();
    }
    TBuddyInfo Lee() const
    {
        const TBuddyInfo *lee = UserInfo->BuddyList().FindBuddy(DemoId("lee").toUtf8(), "-1", KindSet({1}));
        return lee ? *lee : TBuddyInfo();
    }
    // What lee's receive windows say, as he last told it.
    QString LeesWindows()
    {
        const int last = lee->LastTold(QStringLiteral("RECV "), QString());
        return last < 0 ? QString() : QString::fromUtf8(lee->output).split(QLatin1Char('\n'))[last];
    }
    bool LeesWindowsAre(const QString &text, int ms)
    {
        return spinUntil([&] { return LeesWindows() == QStringLiteral("RECV ") + text; }, ms);
    }
    // lee's received-file box, oldest first.
    QString LeesRows()
    {
        const QString asked = QStringLiteral("ROWS ") + QString::number(++asked_);
        lee->Command(asked);
        if (!lee->Told(QStringLiteral("DONE "), asked, 10000))
            return QStringLiteral("?");
        const int last = lee->LastTold(QStringLiteral("STORED "), QString());
        return last < 0 ? QString() : QString::fromUtf8(lee->output).split(QLatin1Char('\n'))[last].mid(7);
    }
    // kim sends the file to lee, who takes it; the relay stalls about a quarter into it.
    void SendUntilTheRelayStalls(QPointer<TFrm_SendFile> &send)
    {
        relay->HoldAfterDataRecords(20);
        send = qobject_cast<TFrm_SendFile *>(window->OpenSendFileWindow({Lee()}));
        ASSERT_FALSE(send.isNull());
        send->AddFiles({path});
        send->MImg_SendClick();
        ASSERT_TRUE(LeesWindowsAre(QStringLiteral("[[연결됨] 파일 받기를 할 수 있습니다.]"), 30000))
            << lee->Output() << qPrintable(send->StatusText());
        lee->Command(QStringLiteral("TAKE 0 ") + received.path());
        ASSERT_TRUE(spinUntil(
            [&] {
                return relay->Held() > 0 && send->StatusText() == QStringLiteral("파일을 보냅니다. (중계 서버 경유)");
            },
            30000))
            << qPrintable(send->StatusText());
        ASSERT_TRUE(LeesWindowsAre(QStringLiteral("[파일을 받습니다. (중계 서버 경유)]"), 10000)) << lee->Output();
    }
    // Someone's network goes: every connection he has to the service closes.
    void CutTheNetworkOf(const QString &id)
    {
        service->DropSession(id);
        messageServer->Disconnect(id);
        relay->Disconnect(id.toUtf8());
    }
    // kim sends the file again from his sent-file box, as a person double-clicks its newest row.
    TFrm_SendFile *SendAgainFromTheBox()
    {
        window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::MSGTab));
        TMessageBoxTab *tab = window->MsgBoxTab();
        tab->MImg_MSGbox_SendFile_Click();
        tab->Tm_MsgBox_ViewListTimer();
        QListView *list = tab->ShownList();
        if (!list || list->model()->rowCount() != 1)
            return nullptr;
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
        const auto before = TFrm_SendFile::Forms().size();
        tab->LV_List_FileDblClick();
        return TFrm_SendFile::Forms().size() == before + 1 ? TFrm_SendFile::Forms().back() : nullptr;
    }

    QTcpServer taken;
    testserver::FileRelayServer *relay = nullptr;
    std::unique_ptr<PeerProgram> lee;
    QTemporaryDir folder, received;
    QString path;
    QByteArray content;
    int asked_ = 0;
};

} // namespace

// Only run by the test below, as lee's messenger. Tells "READY"; "RECV" followed by " [<status>]"
// for each receive window whenever that changes. Commands, each told "DONE <command>" once done:
// "TAKE <0|1> <folder>" (받기 on the newest receive window into folder, 이어받기 ticked with 1),
// "ROWS <n>" (tells "STORED <states>" of the received-file box, oldest first).
TEST_F(FilePeerProgram, DISABLED_SignsInTakesFilesAndTellsWhatItsWindowsShow)
{
    window->recordSendBSN = false; // presence is asked of the service, as the program does
    SignIn(qEnvironmentVariable(PeerLoginVariable));
    if (HasFatalFailure())
        return;
    Tell(QStringLiteral("READY"));
    QString state;
    QByteArray typed;
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QString now = QStringLiteral("RECV");
        for (TFrm_RecvFile *w : TFrm_RecvFile::Forms())
            now += QStringLiteral(" [") + w->StatusText().replace(QLatin1Char('\n'), QStringLiteral(" / ")) +
                   QLatin1Char(']');
        if (now != state)
            Tell(state = now);
        char buffer[512];
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            typed.append(buffer, n);
        for (qsizetype end; (end = typed.indexOf('\n')) >= 0;) {
            const QString command = QString::fromUtf8(typed.left(end));
            typed.remove(0, end + 1);
            if (command.startsWith(QStringLiteral("TAKE ")) && !TFrm_RecvFile::Forms().empty()) {
                TFrm_RecvFile *w = TFrm_RecvFile::Forms().back();
                w->Chk_Append->setChecked(command.mid(5, 1) == QLatin1String("1"));
                w->StartReceive(command.mid(7));
            } else if (command.startsWith(QStringLiteral("ROWS "))) {
                Tell(QStringLiteral("STORED ") + StoredStates(window->DmHistory(), false));
            }
            Tell(QStringLiteral("DONE ") + command);
        }
    });
    watch.start(20);
    QCoreApplication::exec();
}

TEST_F(FileThroughACut, BothWindowsSayItEndedEachBoxKeepsItOnceAndItIsSentAgainAndResumedWhole)
{
    QPointer<TFrm_SendFile> send;
    ASSERT_NO_FATAL_FAILURE(SendUntilTheRelayStalls(send));

    // kim's network goes.
    CutTheNetworkOf(DemoId(QStringLiteral("kim")));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }, 10000));

    // Both windows stay and say the transfer ended; each box keeps it once, as failed.
    const QString kimSees = QStringLiteral("[재전송 가능] 연결이 끊어져 파일 전송에 실패했습니다.");
    EXPECT_TRUE(spinUntil([&] { return send && send->StatusText() == kimSees; }, 10000))
        << qPrintable(send ? send->StatusText() : QStringLiteral("(closed)"));
    // lee's window names the part he has and how to get the rest.
    EXPECT_TRUE(spinUntil(
        [&] {
            return LeesWindows().startsWith(
                       QStringLiteral("RECV [[실패] 상대방이 오프라인이 되었습니다. / 받다 만 파일: 설계도.bin (")) &&
                   LeesWindows().endsWith(QStringLiteral("이어받기를 선택해 나머지를 받을 수 있습니다.]"));
        },
        10000))
        << lee->Output();
    EXPECT_EQ(StoredStates(window->DmHistory(), true), QStringLiteral("F"));
    EXPECT_EQ(LeesRows(), QStringLiteral("F"));

    // Signed in again, kim sends it again from the row; lee takes it with 이어받기 into the same
    // folder: the part he has is continued, not copied beside it.
    relay->HoldAfterDataRecords(0);
    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Lee().StatusCode()); }, 10000));
    QPointer<TFrm_SendFile> again = SendAgainFromTheBox();
    ASSERT_FALSE(again.isNull());
    again->MImg_SendClick();
    ASSERT_TRUE(spinUntil(
        [&] { return LeesWindows().endsWith(QStringLiteral(" [[연결됨] 파일 받기를 할 수 있습니다.]")); }, 30000))
        << lee->Output() << qPrintable(again ? again->StatusText() : QString());
    lee->Command(QStringLiteral("TAKE 1 ") + received.path());
    ASSERT_TRUE(
        spinUntil([&] { return LeesWindows().endsWith(QStringLiteral(" [파일 수신이 완료되었습니다.]")); }, 60000))
        << lee->Output();
    ASSERT_TRUE(spinUntil([&] { return StoredStates(window->DmHistory(), true) == QStringLiteral("F S"); }, 10000))
        << qPrintable(StoredStates(window->DmHistory(), true));
    EXPECT_EQ(LeesRows(), QStringLiteral("F S"));
    EXPECT_EQ(QDir(received.path()).entryList(QDir::Files), QStringList{QStringLiteral("설계도.bin")});
    QFile whole(received.filePath(QStringLiteral("설계도.bin")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_TRUE(whole.readAll() == content) << "the file lee has is not the file kim sent";
}

// The mirror: lee's network goes while kim sends. kim's window says so at once and his box keeps
// the send as failed, from which it can be sent again.
TEST_F(FileThroughACut, TheSenderIsToldAtOnceWhenTheReceiversNetworkGoesAndKeepsTheRow)
{
    QPointer<TFrm_SendFile> send;
    ASSERT_NO_FATAL_FAILURE(SendUntilTheRelayStalls(send));
    CutTheNetworkOf(DemoId(QStringLiteral("lee")));
    EXPECT_TRUE(spinUntil(
        [&] { return send && send->StatusText() == QStringLiteral("[실패] 상대방이 오프라인이 되었습니다."); }, 10000))
        << qPrintable(send ? send->StatusText() : QStringLiteral("(closed)"));
    EXPECT_TRUE(spinUntil([&] { return StoredStates(window->DmHistory(), true) == QStringLiteral("F"); }, 5000))
        << qPrintable(StoredStates(window->DmHistory(), true));
}

// kim's offer went through the relay and lee has not answered it when kim's session and
// message-server connections go; the relay, a server of its own, keeps his connection waiting for
// the answer. The window ends the offer as a failed send, his box keeps it as failed, and after
// the sign-in again 전송 offers it anew.
TEST_F(FileThroughACut, AnUnansweredOfferThroughTheRelayEndsAtTheCutAndIsSentAgainAfterTheSignInAgain)
{
    QPointer<TFrm_SendFile> send = qobject_cast<TFrm_SendFile *>(window->OpenSendFileWindow({Lee()}));
    ASSERT_FALSE(send.isNull());
    send->AddFiles({path});
    send->MImg_SendClick();
    ASSERT_TRUE(LeesWindowsAre(QStringLiteral("[[연결됨] 파일 받기를 할 수 있습니다.]"), 30000))
        << lee->Output() << qPrintable(send->StatusText());
    ASSERT_TRUE(
        spinUntil([&] { return send->StatusText() == QStringLiteral("[연결됨] 사용자의 응답을 기다립니다."); }, 10000))
        << qPrintable(send->StatusText());

    service->DropSession(DemoId(QStringLiteral("kim")));
    messageServer->Disconnect(DemoId(QStringLiteral("kim")));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }, 10000));
    const QString ended = QStringLiteral("[재전송 가능] 연결이 끊어져 파일 전송에 실패했습니다.");
    EXPECT_TRUE(spinUntil([&] { return send && send->StatusText() == ended; }, 10000))
        << qPrintable(send ? send->StatusText() : QStringLiteral("(closed)"));
    EXPECT_EQ(StoredStates(window->DmHistory(), true), QStringLiteral("F"));

    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Lee().StatusCode()); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_FALSE(send.isNull());
    EXPECT_EQ(send->StatusText(), ended);
    ASSERT_TRUE(send->MImg_Send->isEnabled());
    send->MImg_SendClick();
    EXPECT_TRUE(spinUntil(
        [&] { return LeesWindows().endsWith(QStringLiteral(" [[연결됨] 파일 받기를 할 수 있습니다.]")); }, 30000))
        << lee->Output() << qPrintable(send ? send->StatusText() : QString());
}

// The same offer from the window that sends to several people: its row ends as an offer nobody
// can take any more, which 재전송 sends again.
TEST_F(FileThroughACut, AnUnansweredOfferThroughTheRelayEndsItsRowInTheWindowToSeveralAtTheCut)
{
    QPointer<TFrm_SendFile1N> many = qobject_cast<TFrm_SendFile1N *>(window->OpenSendFile1NWindow({Lee()}, {path}));
    ASSERT_FALSE(many.isNull());
    many->MImg_SendClick();
    ASSERT_TRUE(LeesWindowsAre(QStringLiteral("[[연결됨] 파일 받기를 할 수 있습니다.]"), 30000)) << lee->Output();
    ASSERT_EQ(many->Grid()->Text(0, TSendFile1NGrid::colStatus), QStringLiteral("응답대기"));

    service->DropSession(DemoId(QStringLiteral("kim")));
    messageServer->Disconnect(DemoId(QStringLiteral("kim")));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }, 10000));
    EXPECT_TRUE(spinUntil(
        [&] { return many && many->Grid()->Text(0, TSendFile1NGrid::colStatus) == QStringLiteral("요청종료"); }, 10000))
        << qPrintable(many ? many->Grid()->Text(0, TSendFile1NGrid::colStatus) : QStringLiteral("(closed)"));
    ASSERT_FALSE(many.isNull());
    EXPECT_EQ(many->Grid()->Button(0), TSendFile1NGrid::btnResend);
}
