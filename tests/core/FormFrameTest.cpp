/*
 * Drives a frameless 400 by 300 form through its child controls and synthetic mouse events, then
 * checks layout, window shape, stored settings and hit testing. Each test builds its own form and
 * finds the frame's controls by object name, so those names are part of what is tested. The tests
 * for transparency and stay-on-top destroy one form in an inner scope and build another, which
 * shows that the setting outlives the window.
 */
#include "FormBaseFixture.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/uListFormBase.h"

#include <QLabel>
#include <QScreen>
#include <QTest>

// Q_OBJECT in a source file needs that file's moc output included at its end, or the class's
// meta-object code is missing at link time.
class TFrm_Framed : public TListFormBase
{
    Q_OBJECT
public:
    explicit TFrm_Framed(int icons = biSystemMenu | biMinimize | biMaximize)
        : TListFormBase(nullptr, true, false, true, true, true, 1)
    {
        SetBorderIcons(icons);
        resize(400, 300);
    }
    // findChild gives null unless a descendant has both this name and this type; callers use the
    // result directly, so ask only for controls the frame has built.
    TMButtonImage *Button(const char *name) { return findChild<TMButtonImage *>(QLatin1String(name)); }
    QWidget *Control(const char *name) { return findChild<QWidget *>(QLatin1String(name)); }
};

namespace {

class FormFrame : public FormBaseFixture
{
protected:
    // Drags the transparency grip by dx pixels with the left button held.
    static void DragGrip(TFrm_Framed &form, int dx)
    {
        TMButtonImage *grip = form.Button("MImg_TransparentGrip");
        const QPoint start(3, 3);
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        // A drag move has no changed button, only a held one: hence NoButton first and LeftButton
        // as the state.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         QPointF(grip->mapToGlobal(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        // The grip may have moved under the pointer, so the release point is mapped back from the
        // global position to stay at the same screen spot.
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFromGlobal(move.globalPosition().toPoint()));
    }
};

} // namespace

TEST_F(FormFrame, BuildsTheNamedFrameControlsAndCutsRoundedCorners)
{
    TFrm_Framed form;
    form.show();
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // Positions count from the right edge: 400 - 21 = 379, and each further button sits 19 pixels
    // to the left (360, 341, 322).
    EXPECT_EQ(form.Button("Img_SysClose")->geometry(), QRect(379, 7, 16, 17));
    EXPECT_EQ(form.Button("Img_SysMaximize")->pos(), QPoint(360, 7));
    EXPECT_EQ(form.Button("Img_SysMinimize")->pos(), QPoint(341, 7));
    EXPECT_EQ(form.Button("Img_StayOnTop")->pos(), QPoint(322, 7));
    EXPECT_EQ(form.Control("Img_TransparentBar")->geometry(), QRect(283, 12, 19, 2));
    EXPECT_EQ(form.Control("Img_FORM_BG_CAPTIONBAR")->geometry(), QRect(6, 3, 388, 24));
    EXPECT_EQ(form.Control("Img_SizeGrip")->geometry(), QRect(385, 285, 15, 15));
    EXPECT_TRUE(form.Control("Img_CaptionIcon")->isVisible());

    form.SetCaptionText(QStringLiteral("대화"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("대화"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Lbl_Caption"))->text(), QStringLiteral("대화"));

    // Corners are cut out of the window; edges and inside stay.
    const QRegion shape = form.mask();
    for (QPoint outside : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
    for (QPoint inside : {QPoint(5, 0), QPoint(0, 150), QPoint(200, 150), QPoint(399, 150), QPoint(200, 299)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();

    // The shape follows the size.
    form.resize(300, 200);
    EXPECT_TRUE(form.mask().contains(QPoint(299, 100)));
    EXPECT_FALSE(form.mask().contains(QPoint(299, 199)));
    // Same distance from the right edge as before: 300 - 21 = 279.
    EXPECT_EQ(form.Button("Img_SysClose")->pos(), QPoint(279, 7));
}

TEST_F(FormFrame, SkinChangeRebuildsTheFrameOfAShownWindow)
{
    TFrm_Framed form;
    form.SetCaptionText(QStringLiteral("쪽지"));
    form.show();
    form.SetTransparency(120);
    TFormBase::BroadcastSkin();
    // Qt keeps a child hidden when it is created under a window already shown, so the rebuilt
    // controls must be visible as well as present.
    for (const char *name : {"Lbl_Caption", "Img_SysClose", "Img_CaptionIcon", "Img_FORM_BG_CAPTIONBAR",
                             "MImg_TransparentGrip", "Img_SizeGrip"})
        EXPECT_TRUE(form.Control(name) && form.Control(name)->isVisible()) << name;
    // Exactly one close button proves that the rebuild replaced the old controls instead of adding
    // a second set.
    EXPECT_EQ(form.findChildren<TMButtonImage *>(QStringLiteral("Img_SysClose")).size(), 1);
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("Lbl_Caption"))->text(), QStringLiteral("쪽지"));
    EXPECT_EQ(form.Transparency(), 120);
}

TEST_F(FormFrame, WithoutMinimiseAndMaximiseTheStayOnTopButtonMovesUpToClose)
{
    TFrm_Framed form(0);
    form.show();
    EXPECT_EQ(form.Button("Img_SysClose")->pos(), QPoint(379, 7));
    // With both buttons gone, everything left of the close button shifts by two slots of 19: 322 +
    // 38 = 360 here, and 283 + 38 = 321 for the bar.
    EXPECT_EQ(form.Button("Img_StayOnTop")->pos(), QPoint(360, 7));
    EXPECT_EQ(form.Control("Img_TransparentBar")->pos(), QPoint(321, 12));
    EXPECT_TRUE(form.Button("Img_SysMaximize")->isHidden());
    EXPECT_TRUE(form.Control("Img_CaptionIcon")->isHidden());
}

TEST_F(FormFrame, TransparencyIsStoredAndRestoredAsTheSameLevel)
{
    {
        TFrm_Framed form;
        EXPECT_EQ(form.Transparency(), 200);
        form.show();
        EXPECT_EQ(form.Transparency(), 200);
        // Levels run from 0 to 200; a value outside on either side leaves the form at 200, fully
        // opaque.
        for (int wrong : {250, -5}) {
            form.SetTransparency(wrong);
            EXPECT_EQ(form.Transparency(), 200);
            EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);
        }
        form.SetTransparency(0);
        // Opacity is (level + 55) / 255, so level 0 still shows the window at about 0.22 and level
        // 200 gives exactly 1.
        EXPECT_NEAR(form.windowOpacity(), 55 / 255.0, 0.01);
        // The bar is only 19 pixels wide, so a drag of 100 also checks that the grip stops at the
        // end.
        DragGrip(form, 100); // fully right
        EXPECT_EQ(form.Transparency(), 200);
        EXPECT_EQ(TRegInfo::GetFormTransparent(form), 200);
        EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);
        // Leaves a level strictly between the limits for the next form to restore; the exact
        // number is not fixed by the test.
        DragGrip(form, -9);
    }
    TFrm_Framed first;
    first.show();
    const int level = first.Transparency();
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 200);
    EXPECT_NEAR(first.windowOpacity(), (level + 55) / 255.0, 0.01);
    // Nine pixels back from the end of a 19 pixel bar is 10, and the grip's left edge lies 3
    // pixels before that mark.
    EXPECT_EQ(first.Button("MImg_TransparentGrip")->x(), first.Control("Img_TransparentBar")->x() + 10 - 3);
}

TEST_F(FormFrame, StayOnTopButtonTogglesStoresAndIsAppliedAtFirstActivation)
{
    {
        TFrm_Framed form;
        form.show();
        QTest::mouseClick(form.Button("Img_StayOnTop"), Qt::LeftButton);
        EXPECT_TRUE(form.IsStayOnTop());
        EXPECT_EQ(form.Button("Img_StayOnTop")->Tag(), 1);
        EXPECT_EQ(form.Button("Img_StayOnTop")->toolTip(), QStringLiteral("항상 위 해제"));
        // Changing window flags with setWindowFlags hides a widget in Qt, so the toggle must leave
        // the form visible again.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(TRegInfo::GetFormStayOnTop(form));
    }
    TFrm_Framed again;
    // The stored setting is not applied by the constructor; it takes effect once the window has
    // become active.
    EXPECT_FALSE(again.IsStayOnTop());
    again.show();
    again.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    EXPECT_TRUE(again.IsStayOnTop());
    again.ToggleStayOnTop();
    EXPECT_FALSE(again.IsStayOnTop());
    EXPECT_FALSE(TRegInfo::GetFormStayOnTop(again));

    // Without a current skin the button does not react.
    TFormBase::SetSkinInfo(nullptr);
    // A skin record alone is not enough: nothing has been loaded into it yet, so the next call is
    // still ignored.
    user->SetSkinInfo(std::make_unique<TSkinInfo>(registryDir.filePath(QStringLiteral("app")), QByteArray("ID")));
    again.SetStayOnTop(true);
    EXPECT_FALSE(again.IsStayOnTop());
    user->SkinInfo()->LoadSkin(0); // the user record's own catalogue serves as well
    again.SetStayOnTop(true);
    EXPECT_TRUE(again.IsStayOnTop());
    user->SetSkinInfo(nullptr);
    // With the skin gone again the call is ignored in this direction too, and the flag keeps its
    // last value, true.
    again.SetStayOnTop(false);
    EXPECT_TRUE(again.IsStayOnTop());
}

TEST_F(FormFrame, MaximisedWindowCoversTheWorkAreaWithoutSizingEdges)
{
    TFrm_Framed form;
    form.show();
    EXPECT_EQ(form.FrameHitTest(QPoint(1, 150)), 10);
    QTest::mouseClick(form.Button("Img_SysMaximize"), Qt::LeftButton);
    ASSERT_TRUE(form.isMaximized());
    // The window system may apply the maximised geometry after the click returns, so the test
    // polls for up to a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.geometry() == form.screen()->availableGeometry(); }, 1000));
    EXPECT_TRUE(form.Control("Img_SizeGrip")->isHidden());
    EXPECT_EQ(form.Button("Img_SysMaximize")->Tag(), 1);
    // The same point gave 10 before; maximised, the left edge is no longer a sizing edge.
    EXPECT_EQ(form.FrameHitTest(QPoint(1, 150)), 1);
    EXPECT_EQ(form.FrameHitTest(QPoint(200, 15)), 2);

    QTest::mouseClick(form.Button("Img_SysMaximize"), Qt::LeftButton);
    EXPECT_FALSE(form.isMaximized());
    EXPECT_EQ(form.Button("Img_SysMaximize")->Tag(), 0);
    EXPECT_FALSE(form.Control("Img_SizeGrip")->isHidden());
}

TEST_F(FormFrame, CaptionMovesAndEdgesSizeTheWindow)
{
    TFrm_Framed form;
    form.move(100, 100);
    form.show();
    const QRect before = form.geometry();
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(200, 15));
    QTest::mouseMove(&form, QPoint(230, 35));
    // QTest positions are local to the form, which has already moved by (30, 20); the release must
    // not add that shift a second time.
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(230, 35));
    EXPECT_EQ(form.geometry(), before.translated(30, 20));

    const QRect moved = form.geometry();
    // Row 299 is the last one, so this press takes the bottom edge: 339 - 299 adds 40 to the
    // height and the top stays put.
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(200, 299));
    QTest::mouseMove(&form, QPoint(200, 339));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(200, 339));
    EXPECT_EQ(form.geometry(), moved.adjusted(0, 0, 0, 40));
}

TEST_F(FormFrame, SkinSwitchOffKeepsTheSystemFrame)
{
    // Must be set before the form is built, since the window flags are checked without ever
    // showing it.
    user->SkinEnabled = false;
    TFrm_Framed form;
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.mask().isEmpty());
    EXPECT_EQ(form.FrameHitTest(QPoint(1, 150)), 1);
}

#include "FormFrameTest.moc"
