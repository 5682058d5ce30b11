// The call window offscreen: its controls and texts, its shape, the partner's camera notes and
// what its buttons do, without a partner on the line.

#include "transfer/VChatMainFrm.h"
#include "transfer/VChatWindows.h"

#include "fakes/EventLoopWait.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/FakeCameras.h"
#include "transfer/CommandPacking.h"
#include "fakes/LoopbackAddress.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

// Each test gets its own fake devices and opens call windows that are given pointers to them, so
// the windows have to go before the fakes do. TearDown sees to that, since it runs before the
// fixture's members are destroyed.
struct VChatMainFrmTest : ::testing::Test
{
    TfrmVChatMain *Open(const QByteArray &code)
    {
        TVChatCallSetup setup;
        setup.OwnAddress = orlin::test::Loopback(93);
        setup.BindAddress = setup.OwnAddress;
        auto *window = new TfrmVChatMain(nullptr, code, QStringLiteral("김철수"), setup, {&audio, &cameras});
        windows << window;
        return window;
    }
    // A test may have deleted a window itself or let it close itself; its QPointer is then null
    // and the delete does nothing.
    void TearDown() override
    {
        for (const QPointer<TfrmVChatMain> &window : windows)
            delete window.data();
    }
    // Looks a control up by object name and type. A miss only records a failure and still returns
    // null, so a caller that dereferences the result crashes right after the message.
    template<class T> static T *Child(QWidget *window, const char *name)
    {
        T *child = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    FakeAudioStreams audio;
    FakeCameras cameras;
    QList<QPointer<TfrmVChatMain>> windows;
};

TEST_F(VChatMainFrmTest, ControlsTextsAndShape)
{
    TfrmVChatMain *window = Open("S-7");
    EXPECT_EQ(window->windowTitle(), "Orlin Video Call");
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    for (const char *name : {"img_BackMain", "ImageYourPic", "Img_YourScreen", "ImageMyPic", "VideoWindow"})
        Child<QLabel>(window, name);
    for (const char *name : {"ibtnScreenSpk", "ibtnScreenMic", "Btn_VodOnOff", "btn_Close"})
        Child<QToolButton>(window, name);
    EXPECT_EQ(Child<QLabel>(window, "lbStatus")->text(), "상대방과 연결 중입니다.");
    EXPECT_EQ(Child<QLabel>(window, "Label_My")->text(), "카메라 없음");
    EXPECT_EQ(Child<QPushButton>(window, "ibtn_Screen")->text(), "화상켜기");
    // isVisibleTo tells whether the control would show once the window does. isVisible would be
    // false for every child here, because the window has not been shown yet.
    EXPECT_FALSE(Child<QCheckBox>(window, "CallBack")->isVisibleTo(window));
    QSlider *speaker = Child<QSlider>(window, "spkTrack");
    EXPECT_EQ(speaker->maximum(), 10);
    EXPECT_EQ(speaker->value(), 5);
    EXPECT_FALSE(Child<QSlider>(window, "MicTrack")->isVisibleTo(window));

    window->ibtn_ScreenClick();
    EXPECT_EQ(Child<QLabel>(window, "Label_Your")->text(), "대기중");
    EXPECT_EQ(TVChatWindows::OwnAddress("10.1.2.3\r\n192.168.0.7"), "10.1.2.3") << "the first local address";

    window->show();
    const QImage back = TfrmVChatMain::BackgroundPicture();
    EXPECT_EQ(window->size(), back.size());
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0))) << "the top-left colour is cut away";
    EXPECT_TRUE(window->mask().contains(window->rect().center()));
}

TEST_F(VChatMainFrmTest, PartnerCameraNotesAndSessionLookup)
{
    // Two windows share one session code, so the lookup has to choose: it gives the one opened
    // first and, once that is deleted, the second. A destroyed window must therefore leave the
    // lookup, or the next search would return a dangling pointer.
    TfrmVChatMain *first = Open("S-8");
    TfrmVChatMain *second = Open("S-8");
    Open("S-9");
    EXPECT_EQ(TfrmVChatMain::FindBySessionCode("S-8"), first);
    EXPECT_EQ(TfrmVChatMain::FindBySessionCode("S-0"), nullptr);
    delete first;
    EXPECT_EQ(TfrmVChatMain::FindBySessionCode("S-8"), second);

    second->ReceiveCommand(PackCommandFields({"NOCAM"}));
    EXPECT_EQ(Child<QLabel>(second, "Label_Your")->text(), "카메라 없음");
    EXPECT_FALSE(Child<QLabel>(second, "Img_YourScreen")->isVisibleTo(second));
    EXPECT_TRUE(Child<QLabel>(second, "ImageYourPic")->isVisibleTo(second));
    second->ReceiveCommand(PackCommandFields({"STOPCAM"}));
    EXPECT_TRUE(Child<QLabel>(second, "ImageYourPic")->isVisibleTo(second));
    second->ReceiveCommand(QByteArray()); // nothing to route
}

TEST_F(VChatMainFrmTest, ButtonsSwitchDevicesAndCloseGoesThroughTheChatWindow)
{
    TfrmVChatMain *window = Open("S-10");
    QList<QByteArray> sent;
    window->Call().OnSendCommand = [&sent](const QByteArray &packed) { sent << packed; };

    Child<QToolButton>(window, "ibtnScreenSpk")->click();
    EXPECT_TRUE(window->Call().SpeakerActive());
    EXPECT_TRUE(Child<QSlider>(window, "spkTrack")->isEnabled());
    Child<QSlider>(window, "spkTrack")->setValue(10);
    EXPECT_EQ(audio.deviceVolume.load(), 0xFFFFFFFFu);
    Child<QSlider>(window, "spkTrack")->setValue(0);
    EXPECT_EQ(audio.deviceVolume.load(), 0u);
    Child<QToolButton>(window, "ibtnScreenSpk")->click();
    EXPECT_FALSE(window->Call().SpeakerActive());

    audio.refuseOpen = true;
    Child<QToolButton>(window, "ibtnScreenMic")->click();
    EXPECT_EQ(Child<QLabel>(window, "lbStatus")->text(), "마이크 장치를 사용할 수 없습니다.");
    EXPECT_FALSE(window->Call().MicrophoneActive());

    Child<QToolButton>(window, "Btn_VodOnOff")->click(); // on: the synthetic camera starts
    EXPECT_EQ(cameras.opened, 1);
    Child<QToolButton>(window, "Btn_VodOnOff")->click(); // off: the partner is told
    QList<QByteArray> fields;
    // value(0) gives an empty array when nothing was sent, so a missing command fails the
    // comparison instead of crashing. It also pins the order: STOPCAM has to be the first command
    // recorded, so switching the camera on must not have sent one before it.
    UnpackCommandFields(sent.value(0), fields);
    EXPECT_EQ(fields, QList<QByteArray>{"STOPCAM"});

    int closeRequests = 0;
    window->Call().OnCloseCall = [&closeRequests] { ++closeRequests; };
    Child<QToolButton>(window, "btn_Close")->click();
    EXPECT_EQ(closeRequests, 1);
    QPointer<TfrmVChatMain> alive = window;
    window->Call().OnCloseCall = nullptr;
    Child<QToolButton>(window, "btn_Close")->click();
    // No event loop runs in the test, so a deleteLater would stay pending. Sending the
    // DeferredDelete events by hand carries it out before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "alone, the window closes and frees itself";
}

// The partner's voice piles up in a speaker that plays nothing: once more than 15 blocks wait,
// the 25th piece after is thrown away, and pieces are cut at 110 bytes.
TEST_F(VChatMainFrmTest, VoiceBacklogLosesOnePieceAfterTheQueueOverflows)
{
    TfrmVChatMain *window = Open("S-11");
    // The sink is stalled before the speaker starts, so no block ever leaves and the backlog can
    // only grow.
    audio.sink = FakeAudioStreams::Sink::Stall;
    window->Call().ToggleSpeaker();
    ASSERT_TRUE(window->Call().SpeakerActive());

    TSpeexCodec encoder;
    ASSERT_TRUE(encoder.OpenEncoder());
    QByteArray piece;
    encoder.OnEncodeData = [&piece](const void *data, int size) { piece = QByteArray(static_cast<const char *>(data), size); };
    std::vector<qint16> tone(640);
    for (int i = 0; i < 640; ++i)
        tone[i] = qint16(9000 * std::sin(i * 0.09));
    // 640 samples of 2 bytes make the 1280-byte frame. Its encoded form has to be exactly one
    // voice piece, or the piece counts below would be off.
    encoder.EncodeFrame(tone.data(), 1280);
    ASSERT_EQ(piece.size(), TVChatCall::VoicePiece);

    platform::ThostAbout from;
    // Calling the channel's handler directly keeps the network out, so no piece is lost or
    // reordered and the count is exact.
    auto &deliver = window->Call().VoiceChannel().OnData;
    deliver(from, piece.repeated(20) + "tail"); // the 4 bytes after the last whole piece are ignored
    // The decode thread queues all 20 in the stalled speaker before the next pieces come.
    ASSERT_TRUE(WaitUntil([&] { return audio.stalledBlocks.load() >= 20; }));
    // Forty more pieces follow one at a time. The first, number 21, already finds over 15 blocks
    // waiting, and 21 + 25 = 46. Without the wait above, the overflow might be noticed only at
    // piece 36 or later, and 36 + 25 = 61 lies past the last piece, so none would be dropped.
    for (int i = 0; i < 40; ++i)
        deliver(from, piece);
    EXPECT_EQ(window->Call().DroppedVoicePieces(), 1) << "piece 46 of 60: 25 after the overflow was seen";
}

} // namespace
