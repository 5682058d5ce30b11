// lee's file windows when the server closes lee's session connection, as a cut network does: a
// send window with its offer out to kim, a receive window kim's offer opened, and the window that
// sends to several people with a send under way. A lost connection is no sign-out: all three stay
// through the sign-in again (the presence it announces again closes none of them). The control: a
// sign-out lee chooses closes them.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "core/BuddyInfoList.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryServices.h"
#include "transfer/RecvFileForm.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/SendFileForm.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class KeptFileWindows : public ChatLoopbackFixture
{
protected:
    KeptFileWindows()
        : ChatLoopbackFixture(orlin::test::Loopback(213))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        StartAndSignIn(QStringLiteral("lee"));
        if (HasFatalFailure())
            return;
        window->recordSendBSN = false;
        window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 5000));
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("회의록.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("minutes " + QByteArray(5000, 'm'));
        file.close();
        path = file.fileName();
    }
    void TearDown() override
    {
        // Guarded: a one-to-many window deletes its hidden send windows with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("TFrm_SendFile") || w->inherits("TFrm_RecvFile") || w->inherits("TFrm_SendFile1N"))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        kim.reset();
        ChatLoopbackFixture::TearDown();
    }
    TBuddyInfo Kim() const
    {
        const TBuddyInfo *kim = UserInfo->BuddyList().FindBuddy(DemoId("kim").toUtf8(), "-1", KindSet({1}));
        return kim ? *kim : TBuddyInfo();
    }
    // The three windows: lee's offer to kim, kim's offer to lee, and lee's send to several.
    void OpenFileWindows()
    {
        const QString leeId = UserInfo->UserID;
        send = qobject_cast<TFrm_SendFile *>(window->OpenSendFileWindow({Kim()}));
        ASSERT_FALSE(send.isNull());
        send->AddFiles({path});
        send->MImg_SendClick();
        ASSERT_TRUE(kim->Heard(QStringLiteral("ReceiveLAU 2 ") + leeId + QLatin1Char(' ')));

        const QByteArray kimId = kim->user.UserID.toUtf8();
        kim->Relay(leeId.toUtf8(), "LAU 2 " + kimId + " Kim ONL  " + leeId.toUtf8() + " 3  FS-kept A B\r\n");
        ASSERT_TRUE(spinUntil([&] { return !TFrm_RecvFile::Forms().empty(); }, 5000));
        recv = TFrm_RecvFile::Forms().front();

        many = qobject_cast<TFrm_SendFile1N *>(window->OpenSendFile1NWindow({Kim()}, {path}));
        ASSERT_FALSE(many.isNull());
        many->MImg_SendClick();
        ASSERT_TRUE(spinUntil([&] { return many->RowWindow(0) != nullptr; }, 5000));
        QCoreApplication::processEvents();
    }
    void CutLeesConnection()
    {
        service->DropSession(DemoId(QStringLiteral("lee")));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }, 10000));
        QCoreApplication::processEvents();
    }
    void ExpectAllKept(const char *when)
    {
        SCOPED_TRACE(when);
        EXPECT_FALSE(send.isNull()) << "the send window";
        EXPECT_FALSE(recv.isNull()) << "the receive window";
        EXPECT_FALSE(many.isNull()) << "the window that sends to several people";
        if (!many.isNull())
            EXPECT_NE(many->RowWindow(0), nullptr) << "its row's send";
    }

    std::unique_ptr<BareClient> kim;
    QTemporaryDir folder;
    QString path;
    QPointer<TFrm_SendFile> send;
    QPointer<TFrm_RecvFile> recv;
    QPointer<TFrm_SendFile1N> many;
};

} // namespace

TEST_F(KeptFileWindows, ACutConnectionKeepsEveryFileWindowThroughTheSignInAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenFileWindows());
    ASSERT_NO_FATAL_FAILURE(CutLeesConnection());
    ExpectAllKept("at the cut");

    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    QCoreApplication::processEvents();
    ExpectAllKept("signed in again");
}

TEST_F(KeptFileWindows, ASignOutClosesThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenFileWindows());
    window->MI_File_LogoutClick();
    ASSERT_TRUE(spinUntil([&] { return send.isNull() && recv.isNull() && many.isNull(); }, 5000));
}

// The offer lee's send window had out went with the session: nobody can take it any more. The
// window says it ended, as any failed send, and lee's sent-file box keeps it as failed, from which
// it can be sent again; after the sign-in again the window still says so, and sends again.
TEST_F(KeptFileWindows, AnOfferTheCutTookEndsInItsWindowAndItsRowAndIsSentAgainAfterTheSignInAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenFileWindows());
    EXPECT_EQ(send->StatusText(), QStringLiteral("상대방에게 요청 중입니다."));
    ASSERT_NO_FATAL_FAILURE(CutLeesConnection());
    const QString ended = QStringLiteral("[재전송 가능] 연결이 끊어져 파일 전송에 실패했습니다.");
    ASSERT_FALSE(send.isNull());
    EXPECT_EQ(send->StatusText(), ended);

    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    QCoreApplication::processEvents();
    ASSERT_FALSE(send.isNull());
    EXPECT_EQ(send->StatusText(), ended);
    TNoteFilter all;
    all.StartDate = QStringLiteral("2000-01-01 00:00:00");
    all.EndDate = QStringLiteral("2999-12-31 23:59:59");
    QList<TFileHistory> rows;
    ASSERT_TRUE(window->DmHistory()->ListInSendFile(all, rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].State, "F");
    EXPECT_EQ(rows[0].RecvID, DemoId(QStringLiteral("kim")).toUtf8());

    // 전송 again: a new offer reaches kim.
    const int offers = kim->main.CountCalls(QStringLiteral("ReceiveLAU 2 "));
    ASSERT_TRUE(send->MImg_Send->isEnabled());
    send->MImg_SendClick();
    ASSERT_TRUE(spinUntil([&] { return kim->main.CountCalls(QStringLiteral("ReceiveLAU 2 ")) > offers; }, 5000));
    EXPECT_EQ(send->StatusText(), QStringLiteral("상대방에게 요청 중입니다."));
}
