// Pictures for a person to look at (with ORLIN_SCREENSHOT_DIR set, best under Xvfb with
// QT_QPA_PLATFORM=xcb): both notice pop-ups grown in the corner, and the download window half
// way through its second file.

#include "NoticePopupFixture.h"
#include "core/AccountHosts.h"
#include "client/Screenshot.h"
#include "conversations/uFileDownloadFrm.h"
#include "testserver/WebServer.h"
#include "transfer/TransferFixture.h"
#include "fakes/LoopbackAddress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {

using NoticeScreenshot = NoticePopupTest;

TEST_F(NoticeScreenshot, BothPopUpsLookFinished)
{
    // The screen's free area puts the pop-ups in the real corner; without a screen the fixture's
    // area stays.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        services.Work = screen->availableGeometry();
    TFrm_NotifyPopupGroupware *groupware =
        Groupware(QStringLiteral("1030"), QStringLiteral("[결재요청] 2026년 12월 연차휴가 사용 신청서   "),
                  QStringLiteral("http://gw.example/doc/7"), false, 10);
    // The empty link is the point of this one: it is the picture without a link.
    TFrm_NotifyPopupGroupware *post = Groupware(QStringLiteral("1004"),
                                                QStringLiteral("시스템 점검 안내. 12월 20일 02시부터 04시까지 그룹웨어 "
                                                               "서비스가 중지됩니다."),
                                                QString(), false, 10);
    TFrm_NotifyPopupMail *mail = Mail();
    // The casts give the three windows one common type, which the braced list needs before it can
    // be looped over.
    for (TNoticePopupBase *popup : {static_cast<TNoticePopupBase *>(groupware), static_cast<TNoticePopupBase *>(post),
                                    static_cast<TNoticePopupBase *>(mail)}) {
        popup->show();
        // Growing starts only when the window is really on the screen, and the heights are checked
        // before the pictures are saved, so a pop-up caught half grown is reported.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        GrowFully(popup);
    }
    EXPECT_EQ(groupware->height(), 368);
    EXPECT_EQ(mail->height(), 301);
    SaveScreenshot(*groupware, QStringLiteral("notice-groupware.png"));
    SaveScreenshot(*post, QStringLiteral("notice-groupware-nolink.png"));
    SaveScreenshot(*mail, QStringLiteral("notice-mail.png"));
}

// Adds nothing to the fixture; it only gives the picture a test suite of its own.
class DownloadScreenshot : public TransferTest
{};

TEST_F(DownloadScreenshot, TheDownloadWindowHalfWayThroughTheSecondFile)
{
    // Declared before the window, so it outlives it. The addresses built below name port 6935,
    // which has to match the port opened here.
    testserver::WebServer server{{orlin::test::Loopback(251), testserver::WebServer::DefaultPort}};
    AccountHosts::SetServiceHosts({orlin::test::Loopback(251)});
    server.SetAccount(web.User, web.Password);
    ASSERT_TRUE(server.Listen()) << server.Error().toStdString();
    server.SetFile(QStringLiteral("/orlin/attach/first.pdf"), Pattern(4000));
    // Only the second file is slow, which leaves time to catch the window in the middle of it.
    server.SetSlowFile(QStringLiteral("/orlin/attach/second.pdf"), Pattern(4000), 1000, 700);
    TFileDownloadHooks hooks;
    // Does nothing, so that no message can hold up the test.
    hooks.Inform = [](QWidget *, const QString &) {
    };
    TFrm_FileDownload window(nullptr, 200, 200, false, false, false, {}, hooks);
    const QString base = QStringLiteral("http://%1:6935/orlin/attach/").arg(orlin::test::Loopback(251));
    window.AddFile(base + QStringLiteral("first.pdf"), path(QStringLiteral("recv/회의자료.pdf")), web.User,
                   web.Password, QString(), QString());
    window.AddFile(base + QStringLiteral("second.pdf"), path(QStringLiteral("recv/2026 예산안 검토.pdf")), web.User,
                   web.Password, QString(), QString());
    window.Download();
    window.show();
    // Each file counts for 100: the first is done and half of the second has come, 2000 of 4000
    // bytes, which gives 150. The label is then expected to read exactly 150%, so the transfer has
    // to linger at that point.
    ASSERT_TRUE(WaitUntil([&] { return window.PB_Download->value() >= 150; }, 10000));
    EXPECT_EQ(window.Lbl_Caption->text(), QStringLiteral("다운로드 중 (2/2)"));
    EXPECT_EQ(window.Lbl_totalPercent->text(), QStringLiteral("150%"));
    SaveScreenshot(window, QStringLiteral("file-download.png"));
    // Ends the running transfer before the window and the server go out of scope, and the window
    // must not report the result 1 for it.
    window.MImg_CancelClick();
    EXPECT_NE(window.result(), 1);
}

} // namespace
