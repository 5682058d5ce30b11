// Two demo users against the test service: kim on a bare session link, lee in a signed-in main
// window. kim's read receipt reaches lee, who stores it, acknowledges it and shows a receipt
// pop-up, never more than five at a time; the receipts kept for lee are listed in at most five
// requests per logon; cancelled notes change both sides' rows and are acknowledged.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "core/uNotifyPopup.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryText.h"
#include "history/NoteFixture.h"
#include "testserver/SessionCommandService.h"

namespace {

class ReceiptsOnLoopback : public LoginRoadFixture
{
protected:
    ReceiptsOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(3))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        recordServices = true;
        Create();
    }
    void TearDown() override
    {
        kim.reset();
        LoginRoadFixture::TearDown();
    }
    void SignIn()
    {
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
    }
    int Acknowledged(const QByteArray &prefix) const
    {
        int count = 0;
        for (const QByteArray &line : service->Commands().Confirmations())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }
    // A note as the note windows store it: received from kim, or sent to kim.
    void StoreNote(bool received, const char *session)
    {
        const TRcvUserInfoList to{{DemoIds(QStringLiteral("kim")), QStringLiteral("김하늘"), QStringLiteral("R")}};
        if (received) {
            TMsgPacketData data;
            data.SenderID = DemoIds("kim");
            data.SessionCode = session;
            data.UniqueCode = QByteArray("U-") + session;
            data.Packet = "MES packet";
            ASSERT_TRUE(History()->SaveInRecvMSG(
                data, {{DemoIds(QStringLiteral("lee")), QStringLiteral("이바다"), "R"}}, QStringLiteral("제목"),
                QStringLiteral("2026-03-31 09:00:00"), QStringLiteral("김하늘"), Options, QStringLiteral("본문")));
        } else {
            TMsgPacketSend send("1", "", QByteArray("U-") + session, session, DemoIds("lee"), DemoIds("lee"), "",
                                QString(), QDateTime(), 0);
            send.Text = "Title: x\r\n\r\nbody";
            send.Frame = "MES sent frame";
            ASSERT_TRUE(History()->SaveInSendMSG(send, to, QStringLiteral("제목"),
                                                 QStringLiteral("2026-03-31 09:00:00"), QStringLiteral("이바다"),
                                                 Options, QStringLiteral("본문")));
        }
    }
    QByteArray OptionsOf(bool received, const QByteArray &session)
    {
        QList<TMsgHistory> rows;
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2100-01-01 00:00:00");
        EXPECT_TRUE(received ? History()->ListInRecvMSG(all, rows) : History()->ListInSendMSG(all, rows));
        for (const TMsgHistory &row : rows)
            if (row.SessionCode == session)
                return row.FuncOption;
        return "(none)";
    }

    const QString Options = QStringLiteral("F:0,V:1,U:0");
    std::unique_ptr<BareClient> kim;
};

TEST_F(ReceiptsOnLoopback, AReadReceiptIsStoredAcknowledgedAndShownFiveAtATime)
{
    SignIn();
    // kim reads seven of lee's notes; the received-note window sends the note's confirm flag.
    for (int i = 1; i <= 7; ++i)
        kim->Line({"MCF", "", DemoIds("kim"), DemoIds("lee"), "S-" + QByteArray::number(i),
                   EncodeDOP("2026-03-31 09:00:00"), "1"});
    ASSERT_TRUE(spinUntil([&] { return Acknowledged(DemoIds("MCF 1 kim lee ")) == 7; }, 10000));
    EXPECT_EQ(Acknowledged(DemoIds("MCF 1 kim lee S-1 2026-03-31%2009:00:00 Y")), 1) << "acknowledged with Y";
    for (int i = 1; i <= 7; ++i) {
        QString confirmed;
        History()->GetConfirmDateInSendMSG(DemoIds(QStringLiteral("lee")), QStringLiteral("S-%1").arg(i),
                                           DemoIds(QStringLiteral("kim")), confirmed);
        EXPECT_FALSE(confirmed.isEmpty()) << i;
    }
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(11), 5) << "the sixth and seventh are not opened";
    const TFrm_NotifyPopup *popup = TFrm_NotifyPopup::FindByKind(11);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Message().startsWith(QString::fromUtf8("[쪽지 수신 확인]\r\n김하늘\r\n")))
        << popup->Message().toStdString();

    // A confirmation without the answer-wanted value: acknowledged with an empty flag, no pop-up.
    kim->Line({"MCF", "", DemoIds("kim"), DemoIds("lee"), "S-8", EncodeDOP("2026-03-31 09:00:00"), ""});
    ASSERT_TRUE(spinUntil(
        [&] {
            return service->Commands().Confirmations().count(DemoIds("MCF 1 kim lee S-8 2026-03-31%2009:00:00 ")) == 1;
        },
        5000));
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(11), 5);
}

TEST_F(ReceiptsOnLoopback, KeptReceiptsAreListedInAtMostFiveRequests)
{
    service->Commands().SeedReceipts(DemoIds(QStringLiteral("lee")), 700);
    SignIn();
    ASSERT_TRUE(spinUntil([&] { return Acknowledged("MCF 1 reader") == 500; }, 20000)) << Acknowledged("MCF 1 reader");
    QTest::qWait(300);
    EXPECT_EQ(service->Commands().MclRequests(DemoIds(QStringLiteral("lee"))), 5);
    EXPECT_EQ(Acknowledged("MCF 1 reader"), 500);
    QString confirmed;
    History()->GetConfirmDateInSendMSG(DemoIds(QStringLiteral("lee")), QStringLiteral("S-0"), QStringLiteral("reader0"),
                                       confirmed);
    EXPECT_FALSE(confirmed.isEmpty());
}

TEST_F(ReceiptsOnLoopback, ACancelledUnreadNoteChangesBothRowsAndIsAcknowledged)
{
    SignIn();
    StoreNote(true, "N-1");
    StoreNote(false, "N-2");
    const QByteArray cancelled = HistoryText::SetCancelFuncOption(Options).toUtf8();

    // kim cancels the note lee has not read: kim hears the answer, lee's row changes and lee
    // acknowledges the key.
    kim->Line({"MCC", EncodeDOP(DemoIds("N-1|lee"))});
    EXPECT_TRUE(kim->Heard(QStringLiteral("ReceiveMCC 10 N-1")));
    ASSERT_TRUE(spinUntil([&] { return service->Commands().CancelAcknowledged().contains("N-1"); }, 5000));
    EXPECT_EQ(OptionsOf(true, "N-1"), cancelled);

    // lee cancels a note kim has not read: lee's sent row changes; kim is told of the key.
    window->SendMCC(DemoIds("N-2|kim"));
    EXPECT_TRUE(kim->Heard(QStringLiteral("ReceiveMCN N-2")));
    ASSERT_TRUE(spinUntil([&] { return OptionsOf(false, "N-2") == cancelled; }, 5000))
        << OptionsOf(false, "N-2").constData();

    // Keys kept while lee was away arrive as one list: each cancelled in order, each acknowledged.
    StoreNote(true, "k1");
    StoreNote(true, "k2");
    window->ReceiveMAL("10", "k1, ,k2");
    EXPECT_EQ(OptionsOf(true, "k1"), cancelled);
    EXPECT_EQ(OptionsOf(true, "k2"), cancelled);
    ASSERT_TRUE(spinUntil([&] { return service->Commands().CancelAcknowledged().size() == 3; }, 5000));
    EXPECT_EQ(service->Commands().CancelAcknowledged(), (QByteArrayList{"N-1", "k1", "k2"}));
    StoreNote(true, "k3");
    window->ReceiveMAL("20", "k3");
    EXPECT_EQ(OptionsOf(true, "k3"), Options.toUtf8()) << "only code 10 cancels";
}

} // namespace
