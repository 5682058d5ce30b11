/*
 * Drives notification pop-ups through their whole life: choosing a slot, growing, pausing,
 * shrinking, being clicked and being closed. The fixture's Open stops the pop-up's timer, so
 * Tm_GrowTimer is called by hand and the steps can be counted without waiting. Open pop-ups share
 * one class-wide list, which a closed or replaced pop-up leaves at once, while the object itself
 * is deleted only when Flush runs the deferred deletions. That is why counts are read directly but
 * a QPointer is expected to be null only after Flush. What a click asks of the program shows up as
 * names in services.calls, which is cleared before a new expectation.
 */
#include "NotifyPopupFixture.h"

#include "BuddyModelFixture.h"
#include "core/MButtonImage.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uListFormBase.h"
#include "fakes/FakeAudio.h"

#include <QCheckBox>
#include <QTimer>

namespace {

TEST(NotifySlotTest, ChoosesTheLowestFreeSlotAndReplacesTheOldestWhenFull)
{
    // Here others holds the slots of the open pop-ups, oldest first. The expected evict is an
    // index into that list, not a slot number, and -1 means that nobody has to go. With slots {3,
    // 1, 2, 0, 4, 5, 6, 7} the result is therefore slot 3 but index 0.
    struct Case
    {
        int bottom, height;
        std::vector<int> others;
        int slot, evict;
    };
    // The capacity is the number of whole pop-ups that fit above each other: 1040 / 117 gives 8,
    // and 200 / 117 gives 1.
    const Case cases[] = {
        {1040, 117, {}, 0, -1},
        {1040, 117, {0}, 1, -1},
        {1040, 117, {1}, 0, -1},                     // the first closed: slot 0 is free again
        {1040, 117, {0, 2}, 1, -1},                  // a gap is filled first
        {1040, 117, {0, 1, 2, 3, 4, 5, 6}, 7, -1},   // the eighth fits: capacity 8
        {1040, 117, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 0}, // the ninth replaces the oldest
        {1040, 117, {3, 1, 2, 0, 4, 5, 6, 7}, 3, 0}, // and takes the oldest's slot
        {200, 117, {0}, 0, 0},                       // room for one only
        {1040, 0, {0}, 1, -1},                       // no height: no division by zero
    };
    for (const Case &c : cases) {
        const TNotifySlotChoice choice = ChooseNotifySlot(c.bottom, c.height, c.others);
        EXPECT_EQ(choice.Slot, c.slot) << c.bottom << " " << c.others.size();
        EXPECT_EQ(choice.Evict, c.evict) << c.bottom << " " << c.others.size();
    }
}

TEST(NotifySlotTest, GrowingAndShrinkingMoveTheTopAndKeepTheBottom)
{
    // A frame is written as top and height, and their sum, the bottom edge, must not change: 100 +
    // 5 and 95 + 10 are both 105. A step is 5 pixels, or less when less is left: from height 113
    // only 4 remain, so the top moves from -8 to -12.
    EXPECT_EQ(NotifyGrowStep({100, 5}, 117), (TNotifyFrame{95, 10}));
    EXPECT_EQ(NotifyGrowStep({-8, 113}, 117), (TNotifyFrame{-12, 117})); // last step: the remainder
    EXPECT_EQ(NotifyGrowStep({0, 112}, 117), (TNotifyFrame{-5, 117}));
    // Shrinking mirrors this and stops at height 0 rather than going below it: from height 2 the
    // top moves down by 2, not 5.
    EXPECT_EQ(NotifyShrinkStep({0, 117}), (TNotifyFrame{5, 112}));
    EXPECT_EQ(NotifyShrinkStep({0, 6}), (TNotifyFrame{5, 1}));
    EXPECT_EQ(NotifyShrinkStep({0, 5}), (TNotifyFrame{5, 0}));
    EXPECT_EQ(NotifyShrinkStep({0, 2}), (TNotifyFrame{2, 0}));
}

using NotifyPopupTest = NotifyPopupFixture;

TEST_F(NotifyPopupTest, GrowsFromTheWorkAreaCornerWithItsBottomEdgeFixed)
{
    services.workArea = QRect(0, 0, 1280, 1040);
    TFrm_NotifyPopup *popup = Open(1);
    EXPECT_EQ(popup->FullHeight(), 117); // the built-in background
    EXPECT_EQ(popup->width(), 237);
    EXPECT_EQ(popup->Slot(), 0);
    // The pop-up starts as a 5 pixel strip on the bottom edge, 2 pixels away from the right edge:
    // left 1041, top 1035.
    EXPECT_EQ(popup->geometry(), QRect(1280 - 237 - 2, 1040 - 5, 237, 5));
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Tavin군 메신저 로그인"));
    EXPECT_EQ(popup->Lbl_Caption->text(), popup->windowTitle());
    // The window's shape leaves out the magenta corners of the background.
    EXPECT_FALSE(popup->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(popup->mask().contains(QPoint(118, 58)));
    EXPECT_TRUE(popup->mask().contains(QPoint(236, 58)));

    int ticks = 0;
    while (popup->GrowPhase() == TFrm_NotifyPopup::gpGrow) {
        popup->Tm_GrowTimer();
        ++ticks;
        // Top plus height is used because QRect::bottom() is one less than that sum. The limit of
        // 30 ticks below ends the loop if the growth never finishes.
        ASSERT_EQ(popup->geometry().top() + popup->geometry().height(), 1040) << ticks;
        ASSERT_LE(ticks, 30);
    }
    EXPECT_EQ(ticks, 24); // 22 steps of 5, the last 2 pixels, then the pause begins
    EXPECT_EQ(popup->geometry(), QRect(1280 - 237 - 2, 1040 - 117, 237, 117));
    // The same timer serves the pause, so its interval must have changed from the growing one by
    // the time the phase changes.
    EXPECT_EQ(popup->Tm_Grow->interval(), TFrm_NotifyPopup::ShowInterval);
}

TEST_F(NotifyPopupTest, SecondPopupStacksAboveAndAFreedSlotIsReused)
{
    TFrm_NotifyPopup *first = Open(2, TNotifyPopupData::Marker());
    TFrm_NotifyPopup *second = Open(3);
    EXPECT_EQ(second->Slot(), 1);
    GrowFully(first);
    GrowFully(second);
    // Slot 0 covers rows 923 to 1039 and slot 1 rows 806 to 922, so the two touch without
    // overlapping.
    EXPECT_EQ(second->geometry().bottom() + 1, first->geometry().top());

    first->close();
    Flush();
    // The second pop-up stays in slot 1 when the first one goes, and the new one takes the free
    // slot below it.
    TFrm_NotifyPopup *third = Open(6);
    EXPECT_EQ(third->Slot(), 0);
}

TEST_F(NotifyPopupTest, TheNinthPopupOnA1040PixelWorkAreaReplacesTheOldest)
{
    // The oldest has a kind of its own, so that its departure can be told apart from the seven
    // that follow.
    QPointer<TFrm_NotifyPopup> oldest =
        Open(11, TNotifyPopupData::ConfirmMsg({"kim", "a", "b", "2024-01-02 03:04:05"}));
    for (int i = 1; i < 8; ++i)
        Open(9, TNotifyPopupData::Text(QStringLiteral("n%1").arg(i)));
    ASSERT_EQ(TFrm_NotifyPopup::Popups().size(), 8u);

    TFrm_NotifyPopup *ninth = Open(1);
    // With all eight slots taken, the new pop-up inherits slot 0 from the oldest. The list is back
    // at eight before Flush, and only then is the replaced object really gone.
    EXPECT_EQ(ninth->Slot(), 0);
    EXPECT_EQ(TFrm_NotifyPopup::Popups().size(), 8u);
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(11), 0);
    Flush();
    EXPECT_TRUE(oldest.isNull());
}

TEST_F(NotifyPopupTest, StaysWithoutAutoCloseAndShrinksAwayWithIt)
{
    QPointer<TFrm_NotifyPopup> staying = Open(6, {}, false);
    QPointer<TFrm_NotifyPopup> leaving = Open(9, TNotifyPopupData::Text(QStringLiteral("x")), true);
    GrowFully(staying);
    GrowFully(leaving);
    // Without auto-close the tick that ends the pause stops the timer and leaves the pop-up at
    // full height.
    staying->Tm_GrowTimer(); // after the pause
    EXPECT_FALSE(staying->Tm_Grow->isActive());
    EXPECT_EQ(staying->Frame().Height, 117);

    leaving->Tm_Grow->start();
    // With auto-close the same tick starts the shrinking and puts the timer back to the short
    // growing interval.
    leaving->Tm_GrowTimer();
    EXPECT_EQ(leaving->GrowPhase(), TFrm_NotifyPopup::gpShrink);
    EXPECT_EQ(leaving->Tm_Grow->interval(), TFrm_NotifyPopup::GrowInterval);
    const int bottom = leaving->Frame().Top + leaving->Frame().Height;
    // From 117 pixels, steps of 5 need 24 ticks to reach zero, well inside the limit of 100. The
    // last tick takes the pop-up off the list, so its frame is read only while it is still
    // counted.
    for (int i = 0; i < 100 && leaving && TFrm_NotifyPopup::CountByKind(9); ++i) {
        leaving->Tm_GrowTimer();
        if (TFrm_NotifyPopup::CountByKind(9))
            ASSERT_EQ(leaving->Frame().Top + leaving->Frame().Height, bottom);
    }
    Flush();
    EXPECT_TRUE(leaving.isNull());
    EXPECT_FALSE(staying.isNull());
}

// A chat window as the finder sees it.
class TFrm_Dialog : public TListFormBase
{
    Q_OBJECT
public:
    // The Q_OBJECT macro gives this class its own meta-object, so its class name at run time is
    // TFrm_Dialog. Being declared in a .cpp file, it needs the generated .moc file included at the
    // end.
    TFrm_Dialog()
        : TListFormBase(nullptr, false, false, false, false, false, 0)
    {}
};

TEST_F(NotifyPopupTest, ClicksRouteByKindAndKindsThatNeedDataIgnoreClicksWithout)
{
    auto chat = std::make_unique<TFrm_Dialog>();
    // Each row gives the kind, the data, the expected service calls and whether the click closes
    // the pop-up. The data comes from a function so that a fresh value is made for each pop-up
    // while the table stays const.
    struct Case
    {
        quint8 kind;
        std::function<TNotifyPopupData()> data;
        QStringList calls;
        bool closes;
    };
    // Kinds 2, 3, 4, 9 and 11 ignore a click without data and stay open. Kinds 8 and 10 call their
    // service and stay open too. For kinds 4 and 5 the fixture's search returns no window, and the
    // pop-up closes all the same. The unknown kind 42 simply closes.
    const Case cases[] = {
        {2, [] { return TNotifyPopupData(); }, {}, false},
        {2, [] { return TNotifyPopupData::Marker(); }, {}, true},
        {3, [] { return TNotifyPopupData(); }, {}, false},
        {3, [] { return TNotifyPopupData::Text(QStringLiteral("no such window")); }, {}, true},
        {4, [] { return TNotifyPopupData(); }, {}, false},
        {4, [] { return TNotifyPopupData::Text(QStringLiteral("S1")); }, {"FindSendFile:S1"}, true},
        {5, [] { return TNotifyPopupData::Text(QStringLiteral("R1")); }, {"FindRecvFile:R1"}, true},
        {6, [] { return TNotifyPopupData(); }, {}, true},
        {7, [] { return TNotifyPopupData::Text(QStringLiteral("v")); }, {}, true},
        {8, [] { return TNotifyPopupData(); }, {"OpenUnreadMsgForms:10"}, false},
        {9, [] { return TNotifyPopupData(); }, {}, false},
        {9, [] { return TNotifyPopupData::Text(QStringLiteral("k")); }, {}, true},
        {10, [] { return TNotifyPopupData(); }, {"Mui_OpenClick"}, false},
        {11, [] { return TNotifyPopupData(); }, {}, false},
        {11,
         [] {
             return TNotifyPopupData::ConfirmMsg({"kim", "a", "b", "2024-01-02 03:04:05"});
         },
         {},
         true},
        {42, [] { return TNotifyPopupData(); }, {}, true},
    };
    for (const Case &c : cases) {
        services.calls.clear();
        QPointer<TFrm_NotifyPopup> popup = Open(c.kind, c.data());
        popup->Lbl_MessageClick();
        Flush();
        EXPECT_EQ(services.calls, c.calls) << int(c.kind);
        EXPECT_EQ(popup.isNull(), c.closes) << int(c.kind);
        // A pop-up that survived its click is closed here, so that the next row starts with an
        // empty list.
        if (popup)
            popup->close();
        Flush();
    }

    // A chat pop-up brings its window forward by the window's key.
    chat->hide();
    // The window was hidden just before, so only the click can have made it visible.
    QPointer<TFrm_NotifyPopup> popup = Open(3, TNotifyPopupData::Text(chat->Key));
    popup->Lbl_MessageClick();
    Flush();
    EXPECT_TRUE(chat->isVisible());
    EXPECT_TRUE(popup.isNull());
}

TEST_F(NotifyPopupTest, LoginClickOpensTheDefaultServiceForTheBuddyEvenAfterItLeftTheList)
{
    TUserInfo user{QFont(), QString()};
    // The global must point at this user before any click, because the default service and the
    // current buddy list are taken from it.
    UserInfo = &user;
    auto kim = MakeBuddy("kim", 1, "G1", "n", "ONL");
    ASSERT_GT(user.BuddyList().AddBuddy(kim, false), 0);
    struct Case
    {
        quint8 service;
        bool removed;
        const char *status;
        const char *call;
    };
    // Service 2 opens a dialog, 3 a mini dialog and 1 a new message window. In the fourth row the
    // buddy is offline by the time of the click, so the message window is chosen although the
    // service is 2. The last row removes the buddy, and the pop-up falls back on its own copy,
    // which was made while the status was ONL.
    const Case cases[] = {
        {2, false, "ONL", "OpenDialogWindow"},
        {3, false, "ONL", "OpenMiniDialogWindow"},
        {1, false, "ONL", "OpenSendMsgWindow:new"},
        {2, false, "OFF", "OpenSendMsgWindow:new"}, // went offline since the pop-up opened
        {2, true, "ONL", "OpenDialogWindow"},       // gone from the list: the pop-up's own copy
    };
    for (const Case &c : cases) {
        user.DefaultService5 = c.service;
        TBuddyInfo *listed = user.BuddyList().FindBuddy("kim", "G1", KindSet({1}));
        ASSERT_NE(listed, nullptr);
        // Undoes the OFF left by an earlier row, so that the pop-up always opens for an online
        // buddy.
        listed->SetStatusCode("ONL");
        QPointer<TFrm_NotifyPopup> popup = Open(1, TNotifyPopupData::Buddy(listed));
        // The status is changed before the removal, because the listed record is not to be used
        // once it has left the list. The removing row also ends the loop, as the next FindBuddy
        // would find nothing.
        listed->SetStatusCode(c.status);
        if (c.removed)
            user.BuddyList().DeleteBuddy(QByteArray(), "kim", "G1", KindSet({1}));
        services.calls.clear();
        popup->Lbl_MessageClick();
        Flush();
        EXPECT_EQ(services.calls, QStringList{QString::fromLatin1(c.call)}) << c.service << c.status;
        ASSERT_EQ(services.lastBuddies.size(), 1u);
        EXPECT_EQ(services.lastBuddies.front().UID(), QByteArray("kim"));
        EXPECT_TRUE(popup.isNull());
        if (c.removed)
            break;
    }
    // A pop-up made for a null buddy has nobody to write to, so the click must call nothing and
    // leave it open.
    QPointer<TFrm_NotifyPopup> empty = Open(1, TNotifyPopupData::Buddy(nullptr));
    services.calls.clear();
    empty->Lbl_MessageClick();
    EXPECT_TRUE(services.calls.isEmpty());
    EXPECT_FALSE(empty.isNull());
    // The user is a local variable, so the global is cleared before it goes out of scope.
    UserInfo = nullptr;
}

TEST_F(NotifyPopupTest, KindsShowTheirExtraControlsAndButtonsDoTheirJobs)
{
    TFrm_NotifyPopup *video = Open(7, TNotifyPopupData::Text(QStringLiteral("v")));
    // The extra YES button takes room from the message: its label is 48 pixels high here, against
    // 70 for kind 10. isHidden() asks about the control's own setting, not whether its window is
    // showing.
    EXPECT_FALSE(video->MImg_YES->isHidden());
    EXPECT_EQ(video->Lbl_Message->height(), 48);
    EXPECT_EQ(video->windowTitle(), QStringLiteral("Tavin군 메신저 화상대화"));
    QPointer<TFrm_NotifyPopup> guard = video;
    video->MImg_YESClick();
    Flush();
    EXPECT_TRUE(guard.isNull());

    TFrm_NotifyPopup *locked = Open(10);
    EXPECT_TRUE(locked->BImg_Options->isHidden());
    EXPECT_EQ(locked->Lbl_Message->height(), 70);
    TFrm_NotifyPopup *unknown = Open(0);
    EXPECT_EQ(unknown->windowTitle(), QStringLiteral("Tavin군 메신저"));
    unknown->BImg_OptionsClick();
    // The list was not cleared since the test began, so this also shows that the YES click made no
    // service call.
    EXPECT_EQ(services.calls, QStringList{"ShowOptionForm"});

    QPointer<TFrm_NotifyPopup> unread = Open(8);
    EXPECT_FALSE(unread->Chb_UnreadMsg_AllRead->isHidden());
    // Activated through its taskbar entry, the unread-notes pop-up opens the notes; others do not.
    services.calls.clear();
    // One event goes to both pop-ups. Kind 10 would call Mui_OpenClick on a click, yet it must
    // stay silent when merely activated.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(locked, &activate);
    EXPECT_TRUE(services.calls.isEmpty());
    QCoreApplication::sendEvent(unread, &activate);
    EXPECT_EQ(services.calls, QStringList{"OpenUnreadMsgForms:10"});
    EXPECT_EQ(unread->windowFlags() & Qt::WindowType_Mask, Qt::Window); // a taskbar entry
    services.calls.clear();
    // Ticking the box marks the notes as read with mode 1 and closes the pop-up, unlike
    // activation, which leaves it open.
    unread->Chb_UnreadMsg_AllRead->click();
    Flush();
    EXPECT_EQ(services.calls, QStringList{"ReadAllRecvMsgForms:1"});
    EXPECT_TRUE(unread.isNull());

    QPointer<TFrm_NotifyPopup> closing = Open(3, TNotifyPopupData::Text(QStringLiteral("k")));
    closing->BImg_Close->clicked();
    Flush();
    EXPECT_TRUE(closing.isNull());
}

TEST_F(NotifyPopupTest, ClassOperationsFindCountCloseAndRetextByKind)
{
    TFrm_NotifyPopup *a = Open(1);
    Open(2, TNotifyPopupData::Marker());
    TFrm_NotifyPopup *c = Open(1);
    // Two pop-ups of kind 1 are open, and the search returns the one opened first.
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(1), a);
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(5), nullptr);
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(1), 2);

    // Null is accepted and does nothing, so a caller can pass on the result of FindByKind without
    // checking it.
    TFrm_NotifyPopup::SetMessageText(nullptr, QStringLiteral("x"));
    TFrm_NotifyPopup::SetMessageText(c, QStringLiteral("안 읽은 쪽지 3개"));
    EXPECT_EQ(c->Message(), QStringLiteral("안 읽은 쪽지 3개"));
    EXPECT_EQ(c->Lbl_Message->text(), c->Message());
    EXPECT_EQ(c->Lbl_Message->toolTip(), c->Message());

    // Closes both pop-ups of kind 1 and leaves kind 2 alone; the counts are right without a Flush.
    TFrm_NotifyPopup::CloseByKind(1);
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(1), 0);
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(2), 1);
}

TEST_F(NotifyPopupTest, PlaysTheNotificationSoundOnlyWhenAsked)
{
    FakeSoundPlayer player;
    TSoundInfo sounds(&player);
    services.sounds = &sounds;
    // Built directly because Open passes false for the sound argument, the fourth one. TearDown
    // still finds these pop-ups through the class-wide list and closes them.
    new TFrm_NotifyPopup(nullptr, services, false, false, 6, QStringLiteral("a"), {});
    EXPECT_TRUE(player.calls.isEmpty());
    new TFrm_NotifyPopup(nullptr, services, false, true, 6, QStringLiteral("b"), {});
    // The player records other calls as well, so only the entries that start a sound are counted.
    const QStringList played = player.calls.filter(QStringLiteral("play:"));
    ASSERT_EQ(played.size(), 1) << player.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(played.front().contains(QStringLiteral("NOTIFY_POP"))) << played.front().toStdString();
}

} // namespace

#include "NotifyPopupTest.moc"
