// The one-to-many send window end to end over the hub: kim sends to lee, park and choi, each a
// side of its own with its own loopback address and receive windows. A folder with a memo
// arrives identical everywhere; an encrypted send of two files of one name, with a receiver's
// cancel and a resend through a fresh hidden window; closing while the sends run.
#include "FileWindowsFixture.h"
#include "core/BuddyInfoRecord.h"
#include "core/uFormBase.h"
#include "fakes/LoopbackAddress.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/SendFile1NGrid.h"
#include "transfer/SendFileMemo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

namespace {

// A side that may send to several people: each person's commands go to the hidden send window
// of that person, and the file-session answers to the window they name.
class ManySide : public WindowSide
{
public:
    using WindowSide::WindowSide;
    QMap<QByteArray, HubSide *> People;

    HubSide *PeerFor(const QByteArray &to) override { return People.value(to, Peer); }
    FileSendController *SendFor(const QByteArray &peer) override
    {
        for (TFrm_SendFile *w : TFrm_SendFile::Forms())
            if (w->ReceiverId() == peer && w->Controller())
                return w->Controller();
        return Send;
    }
    FileSendController *SendOfSession(const QByteArray &session) override
    {
        TFrm_SendFile *w = TFrm_SendFile::FindBySessionCode(session);
        return w ? w->Controller() : Send;
    }
    void ReceiveMKF(const QByteArray &key, const QByteArray &session) override
    {
        if (TFrm_SendFile *w = TFrm_SendFile::FindByKey(key))
            w->ReceiveMKF(session);
    }
    void ReceiveSMF(const QByteArray &session) override
    {
        if (TFrm_SendFile *w = TFrm_SendFile::FindBySessionCode(session))
            w->ReceiveSMF();
    }
    void ReceiveSLF(const QByteArray &session, qint64 next) override
    {
        if (TFrm_SendFile *w = TFrm_SendFile::FindBySessionCode(session))
            w->ReceiveSLF(next);
    }
};

} // namespace

class SendFile1NWindowsTest : public HubCourseTest<ManySide>
{
protected:
    void SetUp() override
    {
        HubCourseTest<ManySide>::SetUp();
        UserInfo = &kim.User;
        kim.User.NotifyCompleteFile = false;
        for (ManySide *side : Receivers()) {
            side->Peer = &kim;
            side->User.FileFolderOpen = false;
            kim.People[side->Id] = side;
            side->OnInvitation = [this, side](const QByteArray &session, const QByteArray &sender) {
                auto *window = new TFrm_RecvFile(nullptr, session, side->Context());
                window->SetSender(Person(sender));
                side->RecvWindow = window;
                side->Recv = window->Controller();
                FileRecvController *controller = window->Controller();
                QObject::connect(controller, &QObject::destroyed, &side->Host, [side, controller] {
                    if (side->Recv == controller)
                        side->Recv = nullptr;
                });
            };
        }
    }
    void TearDown() override
    {
        // A one-to-many window takes its hidden windows with it: each is held until then.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : std::as_const(windows))
            if (w && (qobject_cast<TFrm_SendFile1N *>(w) || qobject_cast<TFrm_RecvFile *>(w)))
                delete w.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserInfo = nullptr;
        HubCourseTest<ManySide>::TearDown();
    }
    std::vector<ManySide *> Receivers() { return {&lee, &park, &choi}; }
    static TBuddyInfo Person(const QByteArray &id)
    {
        TBuddyInfo b;
        b.SetKind(1);
        b.SetUID(id);
        b.SetName(id);
        b.SetStatusCode("ONL");
        b.SetRelationState(3);
        b.SetBlockFlag("N");
        return b;
    }
    TFrm_SendFile1N *Open(const QStringList &paths, const QString &memo, bool encrypt)
    {
        return OpenFor(Receivers(), paths, memo, encrypt);
    }
    TFrm_SendFile1N *OpenFor(const std::vector<ManySide *> &receivers, const QStringList &paths,
                             const QString &memo = QString(), bool encrypt = false)
    {
        auto *window = new TFrm_SendFile1N(nullptr, kim.Context());
        int count = 0;
        for (ManySide *side : receivers)
            EXPECT_EQ(window->AddReceiver(Person(side->Id), true), ++count);
        window->RefreshReceivers();
        window->AddFiles(paths);
        window->MREdt_Contents->SetMemo(memo);
        window->Chk_Encrypt->setChecked(encrypt);
        return window;
    }
    static bool Ready(ManySide *side)
    {
        return side->RecvWindow && side->RecvWindow->Controller() &&
               side->RecvWindow->Controller()->CurrentStatus() == FileTransferController::Status::Transferring;
    }
    QString Target(ManySide *side) const { return path(QStringLiteral("dst-") + QString::fromUtf8(side->Id)); }
    void ExpectArrived(ManySide *side, const QList<ListedEntry> &entries)
    {
        for (const ListedEntry &e : entries)
            if (!e.Folder)
                EXPECT_EQ(ReadFile(Target(side) + QLatin1Char('/') + e.Name), e.Bytes)
                    << side->Id.constData() << " " << qPrintable(e.Name);
    }
    // kim's rows in his sent-file box for that receiver in that state.
    int SentRows(const char *receiver, const char *state) const
    {
        const QStringList rows = kim.History.Calls.filter(QRegularExpression(QStringLiteral("^SaveInSendFile")));
        return int(
            rows.filter(QStringLiteral(" kim %1 %2 ").arg(QLatin1String(receiver), QLatin1String(state))).size());
    }
    static QStringList Statuses(TFrm_SendFile1N *window)
    {
        QStringList texts;
        for (int row = 0; row < window->Grid()->rowCount(); ++row)
            texts << window->Grid()->Text(row, TSendFile1NGrid::colStatus);
        return texts;
    }

    ManySide park{QStringLiteral("park"), orlin::test::Loopback(74)};
    ManySide choi{QStringLiteral("choi"), orlin::test::Loopback(75)};
};

TEST_F(SendFile1NWindowsTest, AFolderWithAMemoReachesThreePeopleAndTheWindowClosesWhenAllAreDone)
{
    QList<ListedEntry> entries{{QStringLiteral("box"), QByteArray(), true}};
    for (int i = 0; i < 12; ++i)
        entries.append({QStringLiteral("box/f%1.bin").arg(i), RandomBytes(i * 9001 + 1, i)});
    List(entries, false);
    const QString memo = QStringLiteral("회의 자료입니다");
    QPointer<TFrm_SendFile1N> window = Open({src() + QStringLiteral("/box")}, memo, false);
    EXPECT_EQ(window->EditRcvUser->text(), QStringLiteral("lee, park, choi"));
    window->MImg_SendClick();
    ASSERT_TRUE(WaitUntil([&] { return Ready(&lee) && Ready(&park) && Ready(&choi); }, 30000));
    for (ManySide *side : Receivers()) {
        EXPECT_EQ(side->RecvWindow->findChild<QTextEdit *>(QStringLiteral("MREdt_Contents"))->toPlainText(), memo);
        ASSERT_TRUE(side->RecvWindow->StartReceive(Target(side)));
    }
    ASSERT_TRUE(WaitUntil([&] { return window && window->Grid()->AllCompleted(); }, 30000))
        << qPrintable(Statuses(window).join(','));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(window->Grid()->Progress(row), 100);
    EXPECT_TRUE(window->Timer_Close->isActive());
    ASSERT_TRUE(WaitUntil([&] { return !window; }, 5000));
    for (ManySide *side : Receivers())
        ExpectArrived(side, entries);
    const QStringList sent = kim.History.Calls.filter(QRegularExpression(QStringLiteral("^SaveInSendFile")));
    ASSERT_EQ(sent.size(), 3);
    for (const char *id : {"lee", "park", "choi"})
        EXPECT_EQ(sent.filter(QStringLiteral(" kim %1 S 13").arg(QLatin1String(id))).size(), 1) << id;
}

TEST_F(SendFile1NWindowsTest, EncryptedFilesOfOneNameArriveRightAndACancelledPersonGetsThemAgainWithTheMemo)
{
    const QList<ListedEntry> entries = {{QStringLiteral("a"), QByteArray(), true},
                                        {QStringLiteral("a/same.bin"), RandomBytes(70000, 3)},
                                        {QStringLiteral("b"), QByteArray(), true},
                                        {QStringLiteral("b/same.bin"), RandomBytes(90000, 4)}};
    List(entries, false);
    const QString memo = QStringLiteral("암호 자료");
    QPointer<TFrm_SendFile1N> window = Open({src() + QStringLiteral("/a"), src() + QStringLiteral("/b")}, memo, true);
    window->MImg_SendClick();
    EXPECT_TRUE(window->Encrypting());
    ASSERT_TRUE(WaitUntil([&] { return Ready(&lee) && Ready(&park) && Ready(&choi); }, 30000));
    // One password for every hidden window, sent in MKF with the encryption flag.
    const QByteArrayList mkf = Lines(kim, "MKF");
    ASSERT_EQ(mkf.size(), 3);
    for (const QByteArray &line : mkf)
        EXPECT_TRUE(line.trimmed().endsWith(" 1 " + window->Password().toUtf8())) << line.constData();

    // park cancels before receiving: his row may be sent again.
    park.RecvWindow->close();
    ASSERT_TRUE(WaitUntil([&] { return Statuses(window).value(1) == QStringLiteral("수신취소"); }, 10000));
    EXPECT_EQ(window->Grid()->Button(1), TSendFile1NGrid::btnResend);
    for (ManySide *side : {&lee, &choi})
        ASSERT_TRUE(side->RecvWindow->StartReceive(Target(side)));
    ASSERT_TRUE(WaitUntil([&] { return Statuses(window).count(QStringLiteral("전송완료")) == 2; }, 30000));
    EXPECT_FALSE(window->Timer_Close->isActive());

    // After his hidden window is gone, a fresh one sends again, encrypted and with the memo.
    QPointer<TFrm_SendFile> old = window->RowWindow(1);
    ASSERT_TRUE(old);
    old->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(old);
    park.RecvWindow = nullptr;
    window->Grid_RecvListButtonClick(1);
    ASSERT_TRUE(window->RowWindow(1));
    EXPECT_TRUE(window->RowWindow(1)->Chk_Encrypt->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return Ready(&park); }, 30000));
    EXPECT_EQ(park.RecvWindow->findChild<QTextEdit *>(QStringLiteral("MREdt_Contents"))->toPlainText(), memo);
    ASSERT_TRUE(park.RecvWindow->StartReceive(Target(&park)));
    ASSERT_TRUE(WaitUntil([&] { return !window; }, 30000)) << qPrintable(Statuses(window).join(','));
    for (ManySide *side : Receivers())
        ExpectArrived(side, entries);
}

// The session server may hand on a receiver's cancel after his side has closed its data
// connection: his row still says he cancelled, not that the connection was lost.
TEST_F(SendFile1NWindowsTest, AReceiverWhoCancelsIsShownSoWhenHisWordComesAfterTheConnectionClosed)
{
    const QList<ListedEntry> entries = {{QStringLiteral("c.bin"), RandomBytes(70000, 5)}};
    List(entries, false);
    QPointer<TFrm_SendFile1N> window = Open({src() + QStringLiteral("/c.bin")}, QString(), false);
    window->MImg_SendClick();
    ASSERT_TRUE(WaitUntil([&] { return Ready(&lee) && Ready(&park) && Ready(&choi); }, 30000));

    park.LAUDelayMs = 1500;
    park.RecvWindow->close();
    ASSERT_TRUE(WaitUntil([&] { return Statuses(window).value(1) == QStringLiteral("수신취소"); }, 10000))
        << qPrintable(Statuses(window).join(','));
    EXPECT_EQ(window->Grid()->Button(1), TSendFile1NGrid::btnResend);
    // The control: the others receive as before.
    for (ManySide *side : {&lee, &choi})
        ASSERT_TRUE(side->RecvWindow->StartReceive(Target(side)));
    ASSERT_TRUE(WaitUntil([&] { return Statuses(window).count(QStringLiteral("전송완료")) == 2; }, 30000));
    EXPECT_EQ(Statuses(window).value(1), QStringLiteral("수신취소"));
}

TEST_F(SendFile1NWindowsTest, ClosingWhileTheSendsRunCancelsAtEveryReceiverAndLeavesNothingBehind)
{
    const QList<ListedEntry> entries = {{QStringLiteral("big.bin"), RandomBytes(40000000, 8)},
                                        {QStringLiteral("small.txt"), RandomBytes(100, 9)}};
    List(entries, false);
    QPointer<TFrm_SendFile1N> window =
        Open({src() + QStringLiteral("/big.bin"), src() + QStringLiteral("/small.txt")}, QString(), true);
    window->MImg_SendClick();
    const QString temp = window->TempFolder();
    ASSERT_TRUE(WaitUntil([&] { return Ready(&lee) && Ready(&park) && Ready(&choi); }, 60000));
    EXPECT_TRUE(QFileInfo::exists(temp));
    ASSERT_TRUE(lee.RecvWindow->StartReceive(Target(&lee)));
    ASSERT_TRUE(WaitUntil([&] { return Statuses(window).value(0).startsWith(QStringLiteral("전송중")); }, 20000));
    if (!park.RecvWindow || !choi.RecvWindow)
        FAIL() << "receive windows gone";
    SaveScreenshot(*window, QStringLiteral("send-file-1n-running.png"));

    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(TFrm_SendFile::WindowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(temp));
    for (ManySide *side : Receivers()) {
        ASSERT_TRUE(WaitUntil(
            [&] { return side->RecvWindow && side->RecvWindow->StatusText().startsWith(QStringLiteral("[실패]")); },
            10000))
            << side->Id.constData() << " " << qPrintable(side->RecvWindow ? side->RecvWindow->StatusText() : QString());
        EXPECT_FALSE(side->RecvWindow->Completed());
    }
}

// The connection of a send through the relay is cut in the middle of the file: the row says so at
// once, with its reason and the resend button, the sent-file box holds the failed send, and sent
// again from the row the file arrives whole.
TEST_F(SendFile1NWindowsTest, ARowWhoseConnectionIsCutMidTransferShowsItAtOnceAndSendsAgain)
{
    kim.CanListen = lee.CanListen = false;
    const QList<ListedEntry> entries = {{QStringLiteral("big.bin"), RandomBytes(4000000, 31)}};
    List(entries, false);
    QPointer<TFrm_SendFile1N> window = OpenFor({&lee}, {src() + QStringLiteral("/big.bin")});
    window->MImg_SendClick();
    ASSERT_TRUE(WaitUntil([&] { return Ready(&lee); }, 30000));
    QPointer<TFrm_RecvFile> first = lee.RecvWindow;
    relay->CutAfterDataRecords(5);
    ASSERT_TRUE(first->StartReceive(Target(&lee)));
    // The sender's own thread and the receiver's word may come first; either names the end.
    const QStringList ends{QStringLiteral("연결끊김"), QStringLiteral("전송실패")};
    ASSERT_TRUE(WaitUntil([&] { return ends.contains(Statuses(window).value(0)); }, 5000))
        << qPrintable(Statuses(window).join(','));
    EXPECT_EQ(window->Grid()->Button(0), TSendFile1NGrid::btnResend);
    EXPECT_EQ(SentRows("lee", "F"), 1);
    // The receiver's window stays with what happened.
    ASSERT_TRUE(first);
    EXPECT_TRUE(WaitUntil([&] { return first->StickyError(); }, 10000)) << qPrintable(first->StatusText());
    EXPECT_TRUE(first->StatusText().contains(QStringLiteral("끊어졌습니다")) ||
                first->StatusText().startsWith(QStringLiteral("[실패]")))
        << qPrintable(first->StatusText());
    EXPECT_FALSE(first->Completed());

    relay->CutAfterDataRecords(0);
    window->Grid_RecvListButtonClick(0);
    EXPECT_EQ(Statuses(window).value(0), QStringLiteral("응답대기"));
    ASSERT_TRUE(WaitUntil([&] { return lee.RecvWindow != first && Ready(&lee); }, 30000));
    ASSERT_TRUE(lee.RecvWindow->StartReceive(Target(&lee)));
    ASSERT_TRUE(WaitUntil([&] { return !window || window->Grid()->AllCompleted(); }, 30000))
        << qPrintable(Statuses(window).join(','));
    ExpectArrived(&lee, entries);
    EXPECT_EQ(SentRows("lee", "S"), 1);
}

// lee's connection to the servers drops while kim's offer waits for him: his presence goes
// offline, and the offer nobody will answer ends on his row with the resend button, also once he
// is back; the window he had is told. The others receive as before.
TEST_F(SendFile1NWindowsTest, AnOfferWhoseReceiverDroppedEndsOnItsRowAndTheOthersGoOn)
{
    const QList<ListedEntry> entries = {{QStringLiteral("a.bin"), RandomBytes(50000, 32)}};
    List(entries, false);
    QPointer<TFrm_SendFile1N> window = Open({src() + QStringLiteral("/a.bin")}, QString(), false);
    window->MImg_SendClick();
    ASSERT_TRUE(WaitUntil([&] { return Ready(&lee) && Ready(&park) && Ready(&choi); }, 30000));
    EXPECT_EQ(Statuses(window).value(0), QStringLiteral("응답대기"));

    TBuddyStatus status;
    status.SetId("lee");
    status.SetStatusCode("OFF");
    TFormBase::BroadcastBuddyStatus(status);
    EXPECT_EQ(Statuses(window).value(0), QStringLiteral("요청종료"));
    EXPECT_EQ(window->Grid()->Button(0), TSendFile1NGrid::btnResend);
    EXPECT_EQ(SentRows("lee", "F"), 1);
    status.SetStatusCode("ONL");
    TFormBase::BroadcastBuddyStatus(status);
    EXPECT_EQ(Statuses(window).value(0), QStringLiteral("요청종료"));
    EXPECT_EQ(window->Grid()->Button(0), TSendFile1NGrid::btnResend);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return lee.RecvWindow &&
                   lee.RecvWindow->StatusText() == QStringLiteral("[실패] 상대방이 파일 전송을 취소했습니다.");
        },
        5000));

    for (ManySide *side : {&park, &choi})
        ASSERT_TRUE(side->RecvWindow->StartReceive(Target(side)));
    ASSERT_TRUE(WaitUntil([&] { return Statuses(window).count(QStringLiteral("전송완료")) == 2; }, 30000))
        << qPrintable(Statuses(window).join(','));
    EXPECT_EQ(Statuses(window).value(0), QStringLiteral("요청종료"));
    EXPECT_EQ(SentRows("park", "S") + SentRows("choi", "S"), 2);
}
