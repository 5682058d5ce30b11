// The desktop window's link: when the viewer holds the host's mouse and keyboard, how local points
// map onto the host's screen, what giving control back sends, the view commands and how the
// host's pointer is painted or shown as the local pointer.
#include "CodecTestSupport.h"
#include "DesktopTestSupport.h"
#include "fakes/RecordingPortalClient.h"
#include "remote/Lib/RmtStream.h"
#include "remote/Modules/rmtpDesktopControlView.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Runs the real desktop link against the recording client, with hand-built records playing the
// host. A test opens the link, feeds it screen and pointer codes through Call_Data and paints it
// with DrawScreen, after which the Send_ calls yield codes to compare. The painting has to come
// first, because the canvas size sets the scale by which local points are mapped. Painting is also
// where the link notices that the window lost the foreground or that the pointer left, and gives
// control back. The fixture replaces the link's pointer functions, so tests choose both conditions
// through two fields.
const QString Host = QStringLiteral("host");
constexpr auto None = Qt::NoModifier;

// A white width x height screen of 32-bit pixels, as the host's first "init" sends it; darkBottom
// paints the last two screen rows (the first rows in memory) 0x111111.
QByteArray whiteScreen(int width, int height, bool darkBottom = false)
{
    TRmtRecord record;
    addWhiteScreen(record, width, height);
    if (darkBottom) {
        TRmtRecord *item = record.NewArray(QStringLiteral("scr"))->NewRecord(0);
        item->SetInteger(QStringLiteral("at"), 0);
        // The count is one byte and covers two rows of pixels, 16 for a screen 8 wide, so the
        // width may not exceed 127.
        item->SetString(QStringLiteral("img"), qbytes(hex("F4")) + char(2 * width) + char(0x11));
    }
    return record.ToCodeString();
}

// Reports a pointer position without a shape. An empty mover or a negative stock leaves its field
// out of the record altogether, rather than sending it empty.
QByteArray pointerAt(int x, int y, const QString &mover, int stock = -1)
{
    TRmtRecord record;
    record.SetInteger(QStringLiteral("X"), x);
    record.SetInteger(QStringLiteral("Y"), y);
    record.SetBoolean(QStringLiteral("V"), true);
    if (!mover.isEmpty())
        record.SetText(QStringLiteral("U"), mover);
    if (stock >= 0)
        record.SetInteger(QStringLiteral("C"), stock);
    return record.ToCodeString();
}

// A monochrome 2 x 1 pointer (hot spot 0, 0): the left pixel inverts, the right one is transparent.
QByteArray invertingPointer(int x, int y, const QString &mover)
{
    // A monochrome pointer is stored at double height, the AND rows above the XOR rows, so 2 x 2
    // pixels describe a 2 x 1 pointer. AND white keeps the screen's pixel; XOR white then flips
    // it, turning 0xFFFFFF into 0, and XOR black leaves it alone.
    QImage mask(2, 2, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(255, 255, 255)); // AND
    mask.setPixel(1, 0, qRgb(255, 255, 255));
    mask.setPixel(0, 1, qRgb(255, 255, 255)); // XOR
    mask.setPixel(1, 1, qRgb(0, 0, 0));
    TRmtRecord record;
    record.SetInteger(QStringLiteral("X"), x);
    record.SetInteger(QStringLiteral("Y"), y);
    record.SetBoolean(QStringLiteral("V"), true);
    record.SetText(QStringLiteral("U"), mover);
    record.SetInteger(QStringLiteral("HX"), 0);
    record.SetInteger(QStringLiteral("HY"), 0);
    auto stream = std::make_unique<TRmtByteStream>();
    stream->GetByteStream()->Assign(bitmapFile(mask));
    // The record takes over the stream here, so the bitmap has to be assigned before this call.
    record.SetAsObject(QStringLiteral("M"), std::move(stream));
    return record.ToCodeString();
}

QImage canvasOf(int width, int height)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    // This colour differs from the white, dark grey and blue that the tests look for, so a pixel
    // left unpainted cannot pass for a painted one.
    canvas.fill(qRgb(1, 2, 3));
    return canvas;
}

QRgb rgb(const QImage &image, int x, int y)
{
    // Drops the alpha byte, which pixel() returns as 0xFF for this format, so that results compare
    // with plain 0xRRGGBB values.
    return image.pixel(x, y) & 0xFFFFFF;
}

class DesktopViewControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.SetClient(&client);
        module.Clipboard = clipboard.Access();
        // The name has to be set first, since an unnamed link may not be given a module.
        link.SetUserName(Host);
        link.SetModule(&module);
        link.Pointer.IsForeground = [this](const QWidget *) {
            return foreground;
        };
        link.Pointer.WidgetUnderPointer = [this] {
            return under;
        };
        link.Pointer.RefreshPointer = {};
    }

    // Opens the link on a screen and paints it once onto a canvas of the given size.
    QImage Show(int screenW, int screenH, int canvasW, int canvasH, const QByteArray &pointer = {})
    {
        link.Call_Open(nullptr);
        // Narrow screens get two dark bottom rows, by which a test can tell top from bottom. Wider
        // ones, such as 1600 x 1200, stay white, as their count would not fit its byte.
        link.Call_Data(nullptr, whiteScreen(screenW, screenH, screenW <= 64), pointer);
        QImage canvas = canvasOf(canvasW, canvasH);
        Paint(canvas, nullptr, true);
        // Whatever opening sent is dropped, so callers see just the codes of their own steps.
        client.TakeSent();
        return canvas;
    }
    void Paint(QImage &canvas, QWidget *control, bool full)
    {
        // The painter ends with this function, so the canvas can be read or given to another
        // painter straight afterwards.
        QPainter painter(&canvas);
        link.DrawScreen(painter, canvas.width(), canvas.height(), control, full);
    }

    RecordingPortalClient client; // logged in as "viewer"
    MemoryClipboard clipboard;
    TRmtPDesktopControl module;
    // Declared last of the linked objects, so it is destroyed while its module still exists.
    TRmtPDesktopControlUI link;
    bool foreground = true;
    QWidget *under = nullptr;
};

enum class Act { Move, Down, Up, Wheel, KeyDown, KeyUp };

struct Step
{
    Act act;
    // For the mouse these are local x and y. The wheel uses only a, as its turn, and the keys use
    // only a, as the virtual key.
    int a = 0, b = 0;
};

} // namespace

TEST_F(DesktopViewControlTest, ControlModesDecideWhatInputReachesTheHost)
{
    // The local clipboard of each case is empty, so its push carries no field.
    const QString push = QStringLiteral("FC=cbrd;RE=0;");
    struct Case
    {
        const char *name;
        TRmtPDesktopControlMode mode;
        std::vector<Step> steps;
        QStringList sent;
    };
    using M = TRmtPDesktopControlMode;
    // Taking control pushes the clipboard before the first input code, and only once. In manual
    // mode a click, the wheel or a key takes control; in full and total mode a move is enough. In
    // the click case two moves send nothing: 7, 8 comes before control, and 5, 6 repeats the point
    // of the press. A Tab release with no Ctrl down before it stands for the whole stroke, so it
    // sends d and then u.
    const std::vector<Case> cases = {
        {"view only", M::rmtpNoControl, {{Act::Down, 5, 6}, {Act::Move, 7, 8}, {Act::KeyDown, 65}}, {}},
        {"manual: a move sends nothing until a click",
         M::rmtpManualControl,
         {{Act::Move, 7, 8}, {Act::Down, 5, 6}, {Act::Move, 5, 6}, {Act::Move, 9, 6}, {Act::Up, 9, 6}},
         {push, "FC=mouse;RE=3;d:I=1;x:I=5;y:I=6;", "FC=mouse;RE=2;x:I=9;y:I=6;", "FC=mouse;RE=3;u:I=1;x:I=9;y:I=6;"}},
        {"manual: the wheel takes control",
         M::rmtpManualControl,
         {{Act::Wheel, -120}},
         {push, "FC=mouse;RE=1;w:I=-120;"}},
        {"full: the first move sends a move and pushes the clipboard",
         M::rmtpFullControl,
         {{Act::Move, 7, 8}},
         {push, "FC=mouse;RE=2;x:I=7;y:I=8;"}},
        {"total: as full", M::rmtpTotalControl, {{Act::Move, 0, 0}}, {push, "FC=mouse;RE=2;x:I=;y:I=;"}},
        {"Tab released without Ctrl goes down and up",
         M::rmtpManualControl,
         {{Act::KeyUp, 9}},
         {push, "FC=key;RE=2;d:I=9;scan:I=;", "FC=key;RE=2;u:I=9;scan:I=;"}},
        {"Tab released with Ctrl held goes up only",
         M::rmtpAutoControl,
         {{Act::KeyDown, 17}, {Act::KeyUp, 9}},
         {push, "FC=key;RE=2;d:I=17;scan:I=;", "FC=key;RE=2;u:I=9;scan:I=;"}},
        {"the clipboard goes once for keys and mouse",
         M::rmtpManualControl,
         {{Act::KeyDown, 65}, {Act::Down, 1, 1}},
         {push, "FC=key;RE=2;d:I=65;scan:I=;", "FC=mouse;RE=3;d:I=1;x:I=1;y:I=1;"}},
    };
    for (const Case &c : cases) {
        TRmtPDesktopControlUI fresh;
        fresh.SetUserName(Host);
        // There is one link per user, so this one takes the place of the fixture's link in the
        // module's table.
        fresh.SetModule(&module);
        MemoryClipboard local;
        module.Clipboard = local.Access();
        // The module is shared by the cases and skips a clipboard the host already has. As each
        // controlling case expects the same empty push, what the module remembers is cleared
        // first.
        module.ClearActiveUsers();
        fresh.SetControlMode(c.mode);
        fresh.Call_Open(nullptr);
        fresh.Call_Data(nullptr, whiteScreen(16, 16), {});
        QImage canvas = canvasOf(16, 16);
        QPainter painter(&canvas);
        // A 16 x 16 screen on a 16 x 16 canvas gives a scale of 1, so the points in the steps
        // reach the host unchanged.
        fresh.DrawScreen(painter, 16, 16, nullptr, true);
        client.TakeSent();
        for (const Step &s : c.steps) {
            switch (s.act) {
            case Act::Move:
                fresh.Send_MouseMove(s.a, s.b, None, nullptr);
                break;
            case Act::Down:
                fresh.Send_MouseDown(s.a, s.b, None, Qt::LeftButton, nullptr);
                break;
            case Act::Up:
                fresh.Send_MouseUp(s.a, s.b, None, Qt::LeftButton, nullptr);
                break;
            case Act::Wheel:
                fresh.Send_MouseWheel(s.a, None, nullptr);
                break;
            case Act::KeyDown:
                // Key mapping is off in a new link, so keys go as plain d and u codes, and the key
                // data of 0 shows up as "scan:I=;".
                fresh.Send_KeyDown(std::uint16_t(s.a), None, 0, nullptr);
                break;
            case Act::KeyUp:
                fresh.Send_KeyUp(std::uint16_t(s.a), None, 0, nullptr);
                break;
            }
        }
        EXPECT_EQ(client.SentTo(Host), c.sent) << c.name;
    }
}

TEST_F(DesktopViewControlTest, LocalPointsMapOntoTheHostScreen)
{
    // 800 x 450 showing 1600 x 1200: the height limits the scale to 0.375.
    link.SetControlMode(TRmtPDesktopControlMode::rmtpManualControl);
    Show(1600, 1200, 800, 450);
    // The smaller ratio wins: 800 / 1600 is 0.5 but 450 / 1200 is 0.375, so the picture covers 600
    // x 450 of the canvas.
    EXPECT_DOUBLE_EQ(link.Scale(), 0.375);
    link.Send_MouseDown(300, 150, None, Qt::LeftButton, nullptr);
    // Dividing by the scale gives the host's point: 300 / 0.375 is 800 and 150 / 0.375 is 400.
    EXPECT_EQ(client.SentTo(Host).last(), QStringLiteral("FC=mouse;RE=3;d:I=1;x:I=800;y:I=400;"));
    // The last pixels of the picture are the host's last column and row, not one past them (which
    // the host drops); a point left of or above the picture is its first.
    link.Send_MouseUp(600, 450, None, Qt::LeftButton, nullptr);
    // 600 / 0.375 is 1600 and 450 / 0.375 is 1200, each one past the end, so they are limited to
    // 1599 and 1199.
    EXPECT_EQ(client.SentTo(Host).last(), QStringLiteral("FC=mouse;RE=3;u:I=1;x:I=1599;y:I=1199;"));
    link.Send_MouseMove(-3, -1, None, nullptr);
    // Both coordinates are raised to 0, and a zero is written as an empty number.
    EXPECT_EQ(client.SentTo(Host).last(), QStringLiteral("FC=mouse;RE=2;x:I=;y:I=;"));

    // Enlarged twice: halves go to the even neighbour.
    TRmtPDesktopControlUI twice;
    twice.SetUserName(QStringLiteral("big"));
    twice.SetModule(&module);
    twice.SetControlMode(TRmtPDesktopControlMode::rmtpManualControl);
    twice.Call_Open(nullptr);
    twice.Call_Data(nullptr, whiteScreen(100, 50), {});
    QImage canvas = canvasOf(200, 100);
    QPainter painter(&canvas);
    twice.DrawScreen(painter, 200, 100, nullptr, true);
    twice.Send_MouseDown(5, 7, None, Qt::RightButton, nullptr);
    // At scale 2 the point 5, 7 falls on 2.5 and 3.5, which round to 2 and 4.
    EXPECT_EQ(client.SentTo(QStringLiteral("big")).last(), QStringLiteral("FC=mouse;RE=3;d:I=2;x:I=2;y:I=4;"));
}

TEST_F(DesktopViewControlTest, GivingBackControlReleasesHeldKeysAndFetchesTheClipboard)
{
    link.SetControlMode(TRmtPDesktopControlMode::rmtpManualControl);
    Show(16, 16, 16, 16);
    // The key press takes control by itself and leaves Alt held, which the release below has to
    // undo.
    link.Send_KeyDown(18, Qt::AltModifier, 0, nullptr);
    ASSERT_TRUE(link.InControl());
    client.TakeSent();
    link.ReleaseControl(nullptr);
    EXPECT_FALSE(link.InControl());
    // A held Alt is let go, then tapped once more, so the host ends with the key up. Only after
    // that is its clipboard asked for.
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=key;RE=2;u:I=18;scan:I=;", "FC=key;RE=2;d:I=18;scan:I=;",
                                                "FC=key;RE=2;u:I=18;scan:I=;", "FC=gcbrd;RE=0;"}));
    // Without control nothing goes.
    client.TakeSent();
    link.ReleaseControl(nullptr);
    EXPECT_TRUE(client.Sent().isEmpty());

    // The window losing the foreground gives control back unless the mode keeps it.
    link.Send_MouseDown(1, 1, None, Qt::LeftButton, nullptr);
    link.Send_MouseUp(1, 1, None, Qt::LeftButton, nullptr);
    QWidget control;
    // Keeps the pointer over the picture, so that losing the foreground is the only reason left to
    // give control back.
    under = &control;
    foreground = false;
    QImage canvas = canvasOf(16, 16);
    // No event tells the link about the foreground; it asks during this partial paint.
    Paint(canvas, &control, false);
    EXPECT_FALSE(link.InControl());
    // Total control is the mode that keeps control in the background: the same click and paint
    // leave it in place.
    link.SetControlMode(TRmtPDesktopControlMode::rmtpTotalControl);
    link.Send_MouseDown(1, 1, None, Qt::LeftButton, nullptr);
    link.Send_MouseUp(1, 1, None, Qt::LeftButton, nullptr);
    Paint(canvas, &control, false);
    EXPECT_TRUE(link.InControl());

    // In manual mode the pointer leaving the picture gives it back.
    link.SetControlMode(TRmtPDesktopControlMode::rmtpManualControl);
    foreground = true;
    // The window is in front again, so the pointer being over no widget is now the only cause.
    under = nullptr;
    Paint(canvas, &control, false);
    EXPECT_FALSE(link.InControl());
}

TEST_F(DesktopViewControlTest, ViewCommands)
{
    // 1, 11 and 31 turn on smooth scaling, the exact cursor and key mapping, and 23 selects full
    // control. Further down, 0 and 20 undo the first and the last of these settings.
    link.Call_Command(1);
    link.Call_Command(11);
    link.Call_Command(23);
    link.Call_Command(31);
    EXPECT_TRUE(link.SmoothScale());
    EXPECT_TRUE(link.ExactCursor());
    EXPECT_EQ(link.ControlMode(), TRmtPDesktopControlMode::rmtpFullControl);
    EXPECT_TRUE(link.MapKeys);
    link.Call_Command(0);
    link.Call_Command(20);
    EXPECT_FALSE(link.SmoothScale());
    EXPECT_EQ(link.ControlMode(), TRmtPDesktopControlMode::rmtpNoControl);

    // 50 before any 51 has nothing to restore; 51 while the host reports index 0 does nothing.
    module.Open(Host);
    client.TakeSent();
    link.Call_Command(50);
    link.Call_Command(51);
    EXPECT_TRUE(client.Sent().isEmpty());

    TRmtFunctionInfo params(QStringLiteral("hostparams"));
    params.SetInteger(QStringLiteral("color"), 5);
    module.HandleDataReceived(nullptr, Host, &params);
    // 51 remembers the colour index the host reported, 5, and asks for 0 instead, written as an
    // empty number. 50 then asks for the 5 again.
    link.Call_Command(51);
    link.Call_Command(50);
    link.Call_Command(40);
    link.Call_Command(41);
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=chgdesk;RE=1;color:I=;", "FC=chgdesk;RE=1;color:I=5;",
                                                "FC=key;RE=1;s:S=5\"HDESK\";", "FC=key;RE=1;s:S=5\"SDESK\";"}));
}

TEST_F(DesktopViewControlTest, OpenCountAndEvents)
{
    QStringList events;
    link.OnOpen = [&](TRmtPDesktopControlUI *) {
        events << "open";
    };
    link.OnClose = [&](TRmtPDesktopControlUI *) {
        events << "close";
    };
    link.OnLogOut = [&](TRmtPDesktopControlUI *) {
        events << "logout";
    };
    link.Call_Open(nullptr);
    // Opens are counted: the second one fires no event, and one close still leaves the link
    // active.
    link.Call_Open(nullptr);
    link.Call_Data(nullptr, whiteScreen(4, 4), {});
    link.Call_Close(nullptr);
    EXPECT_TRUE(link.Active());
    link.Call_Close(nullptr);
    // A close beyond the count is ignored, so the event list holds a single "close" for this
    // round.
    link.Call_Close(nullptr);
    EXPECT_FALSE(link.ScreenReady());
    link.Call_Open(nullptr);
    // Logging out ends the open state whatever the count, and reports "logout" without a "close".
    link.Call_LogOut(nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(events, QStringList({"open", "close", "open", "logout"}));
    EXPECT_EQ(link.ScreenWidth(), 0);
}

TEST_F(DesktopViewControlTest, PicturePaintsOneToOneAndScaled)
{
    // 1:1, bottom-up memory shown top row first, the background never touched.
    QImage same = Show(8, 6, 8, 6);
    EXPECT_EQ(rgb(same, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(rgb(same, 7, 5), 0x111111u);

    // Shrunk to half, with and without the smooth scalers; the rest is background.
    for (const QString &scaler : {QString(), QStringLiteral("StretchBlt"), QStringLiteral("StretchDIBits")}) {
        if (!scaler.isEmpty())
            ASSERT_TRUE(rmtpDesktopScalers::Select(scaler));
        link.SetSmoothScale(!scaler.isEmpty());
        link.BackgroundColor = QColor(0, 0, 255);
        // 8 x 6 in 4 x 8 is limited by the width to half size, which gives a 4 x 3 picture. Row 2
        // comes from the dark host rows 4 and 5, and row 5 is already background.
        QImage tall = canvasOf(4, 8);
        Paint(tall, nullptr, true);
        EXPECT_EQ(rgb(tall, 0, 0), 0xFFFFFFu) << scaler.toStdString();
        EXPECT_EQ(rgb(tall, 3, 2), 0x111111u) << scaler.toStdString();
        EXPECT_EQ(rgb(tall, 1, 5), 0x0000FFu) << "below the picture";
        // Here the height sets the half size, so the picture ends at column 3 and column 6 is
        // background.
        QImage wide = canvasOf(8, 3);
        Paint(wide, nullptr, true);
        EXPECT_EQ(rgb(wide, 3, 0), 0xFFFFFFu) << scaler.toStdString();
        EXPECT_EQ(rgb(wide, 6, 1), 0x0000FFu) << "right of the picture";
    }
    // An unknown name is refused and leaves the earlier choice in force.
    EXPECT_FALSE(rmtpDesktopScalers::Select(QStringLiteral("Lanczos")));
    EXPECT_EQ(rmtpDesktopScalers::Selected(), QStringLiteral("StretchDIBits"));
    // The selection belongs to no link and outlives this test, so it is set back for those that
    // follow.
    rmtpDesktopScalers::Select(QStringLiteral("StretchBlt"));
}

TEST_F(DesktopViewControlTest, HostPointerIsPaintedWithItsMasksAndErasedWhenItMoves)
{
    // Without a mark around it, only the pointer's own two pixels can change the white screen.
    link.MarkRemoteCursor.Style = TRmtRemoteCursorMarkStyle::rcm_None;
    QImage canvas = Show(16, 16, 16, 16, invertingPointer(4, 4, QStringLiteral("kim")));
    EXPECT_EQ(rgb(canvas, 4, 4), 0x000000u) << "AND white, XOR white inverts";
    EXPECT_EQ(rgb(canvas, 5, 4), 0xFFFFFFu) << "AND white, XOR black leaves the screen";

    // Only the pointer moved: its old place is restored from the picture.
    link.Call_Data(nullptr, {}, invertingPointer(9, 9, QStringLiteral("kim")));
    // The same canvas is painted again in part, so a white pixel at 4, 4 means the old pointer was
    // really erased.
    Paint(canvas, nullptr, false);
    EXPECT_EQ(rgb(canvas, 4, 4), 0xFFFFFFu);
    EXPECT_EQ(rgb(canvas, 9, 9), 0x000000u);
}

TEST_F(DesktopViewControlTest, MarkOnlyAroundAnotherUsersPointer)
{
    link.MarkRemoteCursor.Style = TRmtRemoteCursorMarkStyle::rcm_Square;
    link.MarkRemoteCursor.Size = 3;
    const QRgb fill = 0x800000u;
    QImage byKim = Show(32, 32, 32, 32, invertingPointer(10, 10, QStringLiteral("kim")));
    // The point lies inside the mark but outside the pointer, which covers only 10, 10 and 11, 10.
    EXPECT_EQ(rgb(byKim, 11, 11), fill);
    // The outline runs Size pixels away from the hot spot: 10 - 3 is column 7.
    EXPECT_EQ(rgb(byKim, 7, 10), 0xFF0000u) << "the outline";

    // "viewer" is the name the client is logged in under, so the link takes this pointer for its
    // own user's.
    link.Call_Data(nullptr, {}, invertingPointer(20, 20, QStringLiteral("viewer")));
    QImage mine = canvasOf(32, 32);
    Paint(mine, nullptr, true);
    EXPECT_EQ(rgb(mine, 21, 21), 0xFFFFFFu) << "the viewer's own pointer carries no mark";

    link.MarkRemoteCursor.Style = TRmtRemoteCursorMarkStyle::rcm_None;
    link.Call_Data(nullptr, {}, invertingPointer(20, 20, QStringLiteral("lee")));
    Paint(mine, nullptr, true);
    EXPECT_EQ(rgb(mine, 21, 21), 0xFFFFFFu);
}

TEST_F(DesktopViewControlTest, PointerPolicyChoosesTheLocalCursor)
{
    QWidget control;
    // The link sees the pointer over this widget, and the cursor it chooses can be read back from
    // the widget itself.
    under = &control;
    link.MarkRemoteCursor.Style = TRmtRemoteCursorMarkStyle::rcm_None;
    link.SetControlMode(TRmtPDesktopControlMode::rmtpAutoControl);
    QImage canvas = Show(16, 16, 16, 16, invertingPointer(4, 4, QStringLiteral("viewer")));
    Paint(canvas, &control, true);
    EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor) << "cursor 200 outside control";
    EXPECT_EQ(control.cursor().hotSpot(), QPoint(2, 2));

    // In control, ExactCursor off, the host's stock arrow: the local arrow, nothing painted.
    link.Send_MouseDown(1, 1, None, Qt::LeftButton, nullptr);
    link.Send_MouseUp(1, 1, None, Qt::LeftButton, nullptr);
    link.Call_Data(nullptr, {}, pointerAt(4, 4, QStringLiteral("viewer"), 2));
    // Black everywhere first, so the white pixel at 4, 4 shows that the picture was painted and no
    // pointer over it.
    canvas.fill(0);
    Paint(canvas, &control, true);
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(rgb(canvas, 4, 4), 0xFFFFFFu);

    // The host's own user moving the pointer gives control back in auto mode.
    client.TakeSent();
    // The mover is now another name than the client's own, which in auto mode counts as the host's
    // user taking over.
    link.Call_Data(nullptr, {}, invertingPointer(6, 6, QStringLiteral("kim")));
    Paint(canvas, &control, false);
    EXPECT_FALSE(link.InControl());
    // No key is held this time, so giving control back sends just the clipboard request.
    EXPECT_EQ(client.SentTo(Host), QStringList({"FC=gcbrd;RE=0;"}));
    EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor);
    // Out of control again, the link paints the host's pointer itself: its inverting pixel turns
    // white into black.
    EXPECT_EQ(rgb(canvas, 6, 6), 0x000000u);
}
