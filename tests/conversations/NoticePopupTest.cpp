// The e-mail and groupware notice pop-ups: display times, titles and buttons by kind, the mail
// system's address, growing and shrinking, the skin's shape, and marking the notice read.

#include "NoticePopupFixture.h"
#include "core/MButtonImage.h"
#include "core/SoundInfo.h"
#include "fakes/FakeAudio.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// TitleText keeps these line ends, while the label shows the same text with a bare line feed.
const QString CrLf = QStringLiteral("\r\n");

TEST_F(NoticePopupTest, DisplayTimeIsTheGivenSecondsFromOneTo999AndFiveSecondsOtherwise)
{
    // The cases sit on both sides of each limit: 1 and 999 are taken as given (999 gives 999000
    // ms), while 0, -1 and 1000 fall back to 5000 ms.
    const struct
    {
        int seconds, milliseconds;
    } cases[] = {{0, 5000}, {1, 1000}, {999, 999000}, {1000, 5000}, {-1, 5000}};
    for (const auto &c : cases) {
        // The value is checked on a built pop-up and on the static function, so the constructor
        // cannot drift from the rule.
        EXPECT_EQ(Groupware("2001", "t", "", false, c.seconds)->DisplayTime(), c.milliseconds) << c.seconds;
        EXPECT_EQ(TNoticePopupBase::DisplayTimeFor(c.seconds), c.milliseconds);
    }
}

TEST_F(NoticePopupTest, TitlesAndButtonsFollowTheKind)
{
    // The approval kinds 1030 and 1031 end with this hint on a line of its own, whether or not
    // they have a link.
    const QString hint = CrLf + TFrm_NotifyPopupGroupware::ApprovalHint;
    // For 1004, 1030 and 1031 the text is split at the "." and trailing blanks go: "출장.신청서"
    // becomes "출장", an empty line and "신청서". Kind 2001 keeps its "." and its blanks. The yes
    // button needs a link and a kind other than the approval ones; the no-link label appears for
    // 1004 and 2001 without a link, but not for 1031.
    const struct
    {
        const char *kind, *title, *link;
        QString shown;
        bool yes, noLink;
    } cases[] = {
        {"1004", "복무 안내.  내일 오전 교육  ", "http://gw/1", QString::fromUtf8("복무 안내\r\n\r\n내일 오전 교육"),
         true, false},
        {"1004", "점검 공지   ", "", QString::fromUtf8("점검 공지"), false, true},
        {"1030", "휴가 결재 요청   ", "http://gw/2", QString::fromUtf8("휴가 결재 요청") + hint, false, false},
        {"1031", "출장.신청서", "", QString::fromUtf8("출장\r\n\r\n신청서") + hint, false, false},
        {"2001", "게시판. 새 글  ", "http://gw/3", QString::fromUtf8("게시판. 새 글  "), true, false},
        {"2001", "링크 없는 글", "", QString::fromUtf8("링크 없는 글"), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.title);
        TFrm_NotifyPopupGroupware *popup =
            Groupware(QString::fromLatin1(c.kind), QString::fromUtf8(c.title), QString::fromLatin1(c.link));
        EXPECT_EQ(popup->TitleText(), c.shown);
        EXPECT_EQ(popup->Lbl_Title->text(), QString(c.shown).replace(CrLf, QStringLiteral("\n")));
        EXPECT_EQ(popup->Lbl_Caption->text(), QString::fromUtf8("새올행정"));
        // isHidden reads the widget's own flag, whereas isVisible would also be false for a child
        // whose window is not on the screen.
        EXPECT_EQ(!popup->MImg_YES->isHidden(), c.yes);
        EXPECT_FALSE(popup->MImg_NO->isHidden());
        EXPECT_EQ(!popup->Lbl_NoLinkURL->isHidden(), c.noLink);
        EXPECT_TRUE(popup->BImg_Options->isHidden());
    }
    // The rest after the "." is cut to the label's width.
    const QString longRest(400, QChar(0xAC00));
    // 400 Hangul syllables are far wider than the label. The part before the "." stays whole, and
    // only the rest is shortened.
    const QString cut = Groupware("1004", QStringLiteral("제목.") + longRest, "")->TitleText();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("제목\r\n\r\n"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
}

TEST_F(NoticePopupTest, TheMailLabelsShowSenderTitleAndDateWithBothButtons)
{
    TFrm_NotifyPopupMail *popup = Mail();
    EXPECT_EQ(popup->Lbl_Caption->text(), QStringLiteral("전자우편"));
    EXPECT_EQ(popup->Lbl_SenderName->text(), QStringLiteral("발 송: 이영희"));
    EXPECT_EQ(popup->Lbl_Title->text(), QStringLiteral("제 목: 주간 회의 자료 공유"));
    EXPECT_EQ(popup->Lbl_Date->text(), QStringLiteral("날 짜: 2026-12-13 09:30:00"));
    EXPECT_EQ(popup->Lbl_Title->toolTip(), QStringLiteral("주간 회의 자료 공유"));
    EXPECT_FALSE(popup->MImg_YES->isHidden());
    EXPECT_FALSE(popup->MImg_NO->isHidden());
}

TEST_F(NoticePopupTest, TheAlarmPageNamesTheDocumentAndTheUserFormEncoded)
{
    // "김철수.kim" is EA B9 80 EC B2 A0 EC 88 98 2E 6B 69 6D in UTF-8, "6rmA7LKg7IiYLmtpbQ==" in
    // Base64; "=" is form-encoded, as is every byte of the document number but letters.
    EXPECT_EQ(TFrm_NotifyPopupMail::AlarmPageURL(QStringLiteral("http://gw.example/"), QString::fromUtf8("A 1/2&x=가"),
                                                 QString::fromUtf8("김철수.kim")),
              QStringLiteral("http://gw.example/bizletter/common/alarm_view.jsp?docno=A+1%2F2%26x%3D%EA%B0%80"
                             "&userid=6rmA7LKg7IiYLmtpbQ%3D%3D"));
    // A blank turns into "+", so a real "+" has to become %2B to stay distinct. "~" is escaped
    // too, although many URL encoders leave it alone.
    EXPECT_EQ(TFrm_NotifyPopupMail::FormEncode("az09!$'()*-.@_ +/~"), QByteArray("az09!$'()*-.@_+%2B%2F%7E"));
}

TEST_F(NoticePopupTest, PopUpsGrowFiveAPixelsEvery20MsStayAndShrinkAway)
{
    // AutoClose is on with 3 seconds, which gives the 3000 ms stay checked below.
    TFrm_NotifyPopupGroupware *popup = Groupware("2001", "t", "", true, 3);
    // Left edge: work area right - width - 239; bottom on the work area's bottom.
    EXPECT_EQ(popup->geometry(), QRect(1024 - 404 - 239, 763, 404, 5));
    EXPECT_EQ(popup->FullHeight(), 368);
    EXPECT_EQ(popup->Tm_Grow->interval(), 20);
    EXPECT_TRUE(services.Calls.contains(QStringLiteral("RefreshNotifyList")));
    // The height starts at 5 and gains 5 a tick: 10, 15, up to 365. The next step would be 370 and
    // is held at 368. One more tick finds the full height and ends the phase, hence 368 twice.
    QList<int> heights;
    while (popup->GrowPhase() == TNoticePopupBase::gpGrow) {
        popup->Tm_GrowTimer();
        heights << popup->Frame().Height;
        // Top and height must change together, or the pop-up would lift off the bottom of the work
        // area.
        EXPECT_EQ(popup->Frame().Top + popup->Frame().Height, 768);
    }
    EXPECT_EQ(heights.mid(0, 3), (QList<int>{10, 15, 20}));
    EXPECT_EQ(heights.mid(heights.size() - 3), (QList<int>{365, 368, 368}));
    EXPECT_EQ(popup->Tm_Grow->interval(), 3000);
    // The tick that ends the stay switches to shrinking and brings back the short interval.
    popup->Tm_GrowTimer();
    EXPECT_EQ(popup->GrowPhase(), TNoticePopupBase::gpShrink);
    EXPECT_EQ(popup->Tm_Grow->interval(), 20);
    heights.clear();
    QPointer<TFrm_NotifyPopupGroupware> alive(popup);
    // 368 pixels need about 74 ticks, so the limit of 200 only stops a pop-up that never reaches 0
    // from hanging the test.
    while (alive->Frame().Height > 0 && heights.size() < 200) {
        alive->Tm_GrowTimer();
        heights << alive->Frame().Height;
    }
    // 368 is 73 steps of 5 and 3 left over, so the last heights are 3 and then 0, never a negative
    // one.
    EXPECT_EQ(heights.mid(heights.size() - 2), (QList<int>{3, 0}));
    alive->Tm_GrowTimer(); // at 0 it closes
    // The timer is read right after the closing tick, so that tick must not delete the pop-up on
    // the spot.
    EXPECT_FALSE(alive->Tm_Grow->isActive());
    EXPECT_TRUE(TFrm_NotifyPopupGroupware::Popups().empty());
    // Closing by itself does not mark the notice read.
    EXPECT_TRUE(services.Calls.filter(QStringLiteral("ReadInNotify")).isEmpty());

    // The mail pop-up stands half its width further left; without AutoClose it stays.
    TFrm_NotifyPopupMail *mail = Mail();
    // The left edge is 1024 - 408 - 204 - 2 = 410, where 204 is half the width.
    EXPECT_EQ(mail->geometry(), QRect(1024 - 408 - 204 - 2, 763, 408, 5));
    GrowFully(mail);
    // Without AutoClose the tick after the growth stops the timer instead of starting to shrink.
    mail->Tm_GrowTimer();
    EXPECT_FALSE(mail->Tm_Grow->isActive());
    EXPECT_EQ(mail->Frame().Height, 301);
    EXPECT_EQ(TFrm_NotifyPopupMail::Popups().size(), 1u);
}

TEST_F(NoticePopupTest, EveryButtonMarksTheNoticeReadAndCloses)
{
    const QString readG = QStringLiteral("ReadInNotify G1 2001"), markG = QStringLiteral("MarkNotifyRead G1 2001");
    const QString readM = QStringLiteral("ReadInNotify M1 1001"), markM = QStringLiteral("MarkNotifyRead M1 1001");
    // The expected calls are in order: the link or mail page opens first, then come the two read
    // marks. The userid in the mail address is "org.kim", the fixture's user, in Base64 with its
    // "==" form-encoded.
    const struct
    {
        bool mail;
        const char *button;
        QStringList calls;
    } cases[] = {
        {false, "MImg_YES", {QStringLiteral("OpenLink http://gw/9"), readG, markG}},
        {false, "MImg_NO", {readG, markG}},
        {false, "BImg_Close", {readG, markG}},
        {true,
         "MImg_YES",
         {QStringLiteral(
              "OpenMailPage http://gw.example/bizletter/common/alarm_view.jsp?docno=D-7&userid=b3JnLmtpbQ%3D%3D"),
          readM, markM}},
        {true, "MImg_NO", {readM, markM}},
        {true, "BImg_Close", {readM, markM}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mail ? "mail " : "groupware ") + c.button);
        // The two pop-up types are siblings, so one branch needs the cast to give the conditional
        // a common type.
        TNoticePopupBase *popup =
            c.mail ? static_cast<TNoticePopupBase *>(Mail()) : Groupware("2001", "t", QStringLiteral("http://gw/9"));
        popup->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        // The click is made at full height rather than on the strip of 5 pixels the pop-up starts
        // as.
        GrowFully(popup);
        // Building the pop-up has already recorded calls such as RefreshNotifyList, which would
        // spoil the exact comparison.
        services.Calls.clear();
        QPointer<TNoticePopupBase> alive(popup);
        auto *button = popup->findChild<TMButtonImage *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(services.Calls, c.calls);
        // Closing may delete the pop-up or only hide it; both count.
        EXPECT_TRUE(!alive || !alive->isVisible());
    }
}

TEST_F(NoticePopupTest, BothPlayTheNewMailSoundOnlyWhenAsked)
{
    FakeSoundPlayer player;
    TSoundInfo sounds(&player);
    services.SoundsOn = &sounds;
    // The expected path comes from the sound table's own entry for new mail, so the test holds
    // whichever clip is set there.
    const QString clip =
        QStringLiteral("play:") + TSoundInfo::BuiltInClipPath(sounds.Item(TSoundInfo::NEW_EMAIL).SoundName);
    Groupware("2001", "t", "", false, 5, QStringLiteral("G1"), false);
    Mail(QStringLiteral("D"), false, false);
    EXPECT_TRUE(player.calls.isEmpty());
    Groupware("2001", "t", "", false, 5, QStringLiteral("G1"), true);
    Mail(QStringLiteral("D"), false, true);
    // One clip for each of the two pop-ups that asked: groupware notices share the mail sound.
    EXPECT_EQ(player.calls.filter(QStringLiteral("play:")), (QStringList{clip, clip}));
}

TEST_F(NoticePopupTest, CloseByNoticeClosesEveryPopUpOfThatNoticeAndMarksIt)
{
    Groupware("2001", "a", "", false, 5, QStringLiteral("N1"));
    Groupware("2001", "b", "", false, 5, QStringLiteral("N1"));
    TFrm_NotifyPopupGroupware *other = Groupware("2001", "c", "", false, 5, QStringLiteral("N2"));
    services.Calls.clear();
    // Code and type must both match. The right code with type 9999 closes nothing and returns
    // false.
    EXPECT_FALSE(TFrm_NotifyPopupGroupware::CloseByNotice(QStringLiteral("N1"), QStringLiteral("9999")));
    EXPECT_TRUE(TFrm_NotifyPopupGroupware::CloseByNotice(QStringLiteral("N1"), QStringLiteral("2001")));
    // Each of the two closed pop-ups marks the notice itself, so the same call comes twice.
    EXPECT_EQ(services.Calls.filter(QStringLiteral("ReadInNotify N1 2001")).size(), 2);
    ASSERT_EQ(TFrm_NotifyPopupGroupware::Popups().size(), 1u);
    EXPECT_EQ(TFrm_NotifyPopupGroupware::Popups().front(), other);
    // With no pop-up left for N1 the result is false, so true means that something was closed.
    EXPECT_FALSE(TFrm_NotifyPopupGroupware::CloseByNotice(QStringLiteral("N1"), QStringLiteral("2001")));
}

TEST_F(NoticePopupTest, ASkinPictureGivesSizeAndShapeWithoutOneTheDesignStays)
{
    TFrm_NotifyPopupMail *plain = Mail();
    EXPECT_FALSE(plain->Shaped());
    // An empty mask is Qt's answer for a widget that has none set, which leaves it a plain
    // rectangle.
    EXPECT_TRUE(plain->mask().isEmpty());
    EXPECT_EQ(plain->width(), 408);
    EXPECT_TRUE(services.Calls.contains(QStringLiteral("SkinPicture BMP_BG_NOTIFY_2")));

    // A picture smaller than the design, with a magenta square of 10 by 10 pixels in its top left
    // corner to be cut out.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(0xDD, 0xEE, 0xFF));
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            picture.setPixelColor(x, y, QColor(255, 0, 255));
    // The mail pop-up above was built while Skin was null, so only the next one gets the picture.
    services.Skin = QPixmap::fromImage(picture);
    TFrm_NotifyPopupGroupware *skinned = Groupware("2001", "t", "");
    EXPECT_TRUE(services.Calls.contains(QStringLiteral("SkinPicture BMP_BG_NOTIFY_3")));
    EXPECT_TRUE(skinned->Shaped());
    EXPECT_EQ(skinned->FullHeight(), 200);
    EXPECT_EQ(skinned->width(), 300);
    // The left edge goes by the skin's width: 1024 - 300 - 239 = 485, not the 381 of the unskinned
    // pop-up.
    EXPECT_EQ(skinned->geometry().left(), 1024 - 300 - 239);
    // (3, 3) lies in the magenta square and is cut away. (12, 3) is just right of it and must
    // stay, which catches a mask that removes too much.
    EXPECT_FALSE(skinned->mask().contains(QPoint(3, 3)));
    EXPECT_TRUE(skinned->mask().contains(QPoint(150, 100)));
    EXPECT_TRUE(skinned->mask().contains(QPoint(12, 3)));
}

} // namespace
