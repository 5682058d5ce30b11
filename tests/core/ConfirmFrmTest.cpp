/*
 * Drives TFrm_Confirm with simulated mouse and key events and checks its layout, its modal result
 * and what happens to its owner window. RunModal queues an action and then blocks in ShowModal, so
 * the action runs inside the modal loop and has to close the dialog for the call to return. The
 * last test paints the dialog and a sample list form over a plain desktop colour through
 * OnDesktop, saves the pictures and checks selected pixels of the shaped outline.
 */
#include "FormBaseFixture.h"
#include "core/MButtonImage.h"
#include "core/uConfirmFrm.h"
#include "core/uListFormBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const QString Caption = QStringLiteral("메모 설치");
const QString Title = QStringLiteral("메모");
const QString Question = QStringLiteral("해당 플러그인은 설치되어있지 않습니다. 지금 설치하시겠습니까?");

// Runs action once the dialog's modal loop is running, and returns ShowModal's result.
int RunModal(TFrm_Confirm &dialog, const std::function<void(TFrm_Confirm &)> &action)
{
    // The zero timer fires once events are processed, which happens inside ShowModal. The lambda
    // may capture by reference because this call blocks while it runs. With the dialog as context,
    // the timer is dropped if the dialog dies first.
    QTimer::singleShot(0, &dialog, [&] { action(dialog); });
    return dialog.ShowModal();
}

// The window as it appears on screen: its own pixels inside its shape, the desktop outside.
QImage OnDesktop(QWidget &window, const QColor &desktop)
{
    QImage shot(window.size(), QImage::Format_RGB32);
    shot.fill(desktop);
    QPainter painter(&shot);
    // An empty mask means the window has no shape, so it is painted without a clip; clipping to
    // the empty region would leave just the desktop colour.
    if (!window.mask().isEmpty())
        painter.setClipRegion(window.mask());
    painter.drawPixmap(0, 0, window.grab());
    return shot;
}

// Gives TListFormBase a size of 420 by 280, so that the screenshot test has a second skinned
// window to compare with the dialog.
class TFrm_Sample : public TListFormBase
{
public:
    TFrm_Sample()
        : TListFormBase(nullptr, true, false, true, true, true, 1)
    {
        resize(420, 280);
    }
};

} // namespace

using ConfirmDialog = FormBaseFixture;

TEST_F(ConfirmDialog, ShowsItsTextsInTheDesignedPlaces)
{
    TFrm_Confirm dialog(nullptr, Caption, Title, Question);
    dialog.show();
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Frm_Confirm"));
    EXPECT_EQ(dialog.Kind(), QStringLiteral("M"));
    EXPECT_EQ(dialog.size(), QSize(369, 158));
    EXPECT_EQ(dialog.windowTitle(), Caption);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Lbl_Caption"))->text(), Caption);
    EXPECT_EQ(dialog.Lbl_Title->text(), Title);
    EXPECT_TRUE(dialog.Lbl_Title->font().bold());
    EXPECT_EQ(dialog.Lbl_Confirm->text(), Question);
    // The buttons share one row: OK ends at x = 232 + 60 = 292, five pixels before Cancel, which
    // ends at 357, 12 pixels short of the right edge.
    EXPECT_EQ(dialog.MImg_OK->geometry(), QRect(232, 124, 60, 25));
    EXPECT_EQ(dialog.MImg_Cancel->geometry(), QRect(297, 124, 60, 25));
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("Bv_AreaBottom"))->isHidden());
    // Only the close button in the caption; no stay-on-top button, no slider.
    EXPECT_TRUE(dialog.findChild<TMButtonImage *>(QStringLiteral("Img_SysMaximize"))->isHidden());
    EXPECT_TRUE(dialog.findChild<TMButtonImage *>(QStringLiteral("Img_StayOnTop"))->isHidden());
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("Img_TransparentBar"))->isHidden());
    // Without an owner it stays above other windows.
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(ConfirmDialog, OkAloneConfirms)
{
    struct Case
    {
        const char *what;
        std::function<void(TFrm_Confirm &)> action;
        int result;
    };
    // Three of the four ways out must give mrCancel, so that dismissing the dialog does not read
    // as consent.
    const Case cases[] = {
        {"OK", [](TFrm_Confirm &d) { QTest::mouseClick(d.MImg_OK, Qt::LeftButton); }, TModalFormBase::mrOk},
        {"Cancel", [](TFrm_Confirm &d) { QTest::mouseClick(d.MImg_Cancel, Qt::LeftButton); }, TModalFormBase::mrCancel},
        {"Escape", [](TFrm_Confirm &d) { QTest::keyClick(&d, Qt::Key_Escape); }, TModalFormBase::mrCancel},
        {"close button",
         [](TFrm_Confirm &d) {
             QTest::mouseClick(d.findChild<TMButtonImage *>(QStringLiteral("Img_SysClose")), Qt::LeftButton);
         },
         TModalFormBase::mrCancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case keeps the result of the previous one from leaking into the
        // next.
        TFrm_Confirm dialog(nullptr, Caption, Title, Question);
        EXPECT_EQ(RunModal(dialog, c.action), c.result);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(ConfirmDialog, OwnerStaysDisabledUntilTheDialogHasReleasedItself)
{
    QWidget owner;
    owner.show();
    // Created on the heap because the dialog deletes itself after closing. QPointer turns null at
    // that moment, which makes the deletion visible to the test.
    QPointer<TFrm_Confirm> dialog = new TFrm_Confirm(&owner, Caption, Title, Question);
    // Construction alone disables the owner, before the dialog is shown.
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(RunModal(*dialog, [](TFrm_Confirm &d) { QTest::mouseClick(d.MImg_OK, Qt::LeftButton); }),
              TModalFormBase::mrOk);
    // ShowModal has returned, but the dialog object still exists with its deletion pending, and
    // the owner must stay disabled until that is done.
    EXPECT_FALSE(owner.isEnabled());
    // No event loop is running here to carry out the pending deletion, so it is delivered by hand.
    // Without this step the two checks below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(owner.isEnabled());
}

// Writes what the skinned windows look like to <build>/bin/screenshots/ for a person to judge,
// and checks the shape on the way: rounded corners show the desktop, the frame does not.
TEST_F(ConfirmDialog, SkinnedWindowsScreenshot)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QColor desktop(0x2B, 0x3A, 0x4A);

    TFrm_Confirm dialog(nullptr, Caption, Title, Question);
    dialog.show();
    dialog.activateWindow();
    // Activation is asynchronous. The result is not checked, so if the window does not become
    // active this costs the waiting time but does not fail the test.
    QTest::qWaitForWindowActive(&dialog);
    const QImage confirm = OnDesktop(dialog, desktop);
    EXPECT_TRUE(confirm.save(folder + QStringLiteral("/confirm.png")));

    // On a real display server, also what the server itself shows around the window.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(300);
        const QRect around = dialog.frameGeometry().adjusted(-12, -12, 12, 12);
        // Window id 0 grabs from the whole screen rather than one window, so the 12 pixel margin
        // shows what surrounds the dialog.
        const QPixmap screen = dialog.screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height());
        EXPECT_TRUE(screen.save(folder + QStringLiteral("/confirm-xserver.png")));
    }

    TFrm_Sample sample;
    sample.SetCaptionText(QStringLiteral("대화 - 김민수"));
    sample.show();
    sample.SetTransparency(200);
    const QImage window = OnDesktop(sample, desktop);
    EXPECT_TRUE(window.save(folder + QStringLiteral("/window.png")));

    for (const QImage &shot : {confirm, window}) {
        const int w = shot.width(), h = shot.height();
        for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(shot.pixelColor(corner), desktop);
        // Middle of the left edge, of the top edge, a point 15 pixels below the top, and the
        // middle of the bottom edge. Desktop colour at one of them would mean the shape cuts away
        // too much.
        for (QPoint frame : {QPoint(0, h / 2), QPoint(w / 2, 0), QPoint(w / 2, 15), QPoint(w / 2, h - 1)})
            EXPECT_NE(shot.pixelColor(frame), desktop);
        // No magenta key colour shows anywhere.
        bool magenta = false;
        // Pixels of an RGB32 image read back with full alpha, just as qRgb builds them, so the
        // whole values can be compared.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                magenta = magenta || shot.pixel(x, y) == qRgb(255, 0, 255);
        EXPECT_FALSE(magenta);
    }
}
