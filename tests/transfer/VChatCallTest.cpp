// Two calls in one process over loopback with the test service's router: tone microphones,
// recording speakers and synthetic cameras (or none), their set-up carried between them as the
// chat session would carry it.

#include "transfer/VChatCall.h"
#include "transfer/VChatMainFrm.h"

#include "fakes/EventLoopWait.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/FakeCameras.h"
#include "testserver/UdpRouter.h"
#include "transfer/CommandPacking.h"
#include "fakes/LoopbackAddress.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

const QString RouterAddress = orlin::test::Loopback(90);

struct Party
{
    Party(const QString &address, double toneHz)
    {
        audio.toneHz = toneHz;
        audio.realTimeCapture = true;
        audio.waitMs = 300;
        setup.OwnAddress = address;
        setup.BindAddress = address;
        setup.RouterAddress = RouterAddress;
        setup.RouterPort = testserver::UdpRouter::DefaultRawPort;
        setup.Timing = {150, 30, 50, 100};
    }
    // The commands this side sent, unpacked.
    QList<QList<QByteArray>> Sent() const
    {
        QList<QList<QByteArray>> all;
        for (const QByteArray &packed : sent) {
            QList<QByteArray> fields;
            UnpackCommandFields(packed, fields);
            all << fields;
        }
        return all;
    }
    bool SentCommand(const QByteArray &kind, const QByteArray &command = {}) const
    {
        for (const QList<QByteArray> &fields : Sent())
            if (fields.value(0) == kind && (command.isEmpty() || fields.value(1) == command))
                return true;
        return false;
    }
    // Played blocks that hold a tone (not the silence of a starved queue), and its pitch.
    int ToneFrames(double *hz = nullptr) const
    {
        int count = 0, crossings = 0;
        QMutexLocker guard(&audio.lock);
        for (const QByteArray &block : audio.played) {
            const auto *s = reinterpret_cast<const qint16 *>(block.constData());
            const int n = int(block.size() / 2);
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += double(s[i]) * s[i];
            if (n == 0 || std::sqrt(sum / n) < 1000)
                continue;
            ++count;
            for (int i = 1; i < n; ++i)
                crossings += (s[i - 1] < 0) != (s[i] < 0);
        }
        if (hz && count)
            *hz = crossings / 2.0 / (count * 0.02);
        return count;
    }

    FakeAudioStreams audio;
    FakeCameras cameras;
    TVChatCallSetup setup;
    QList<QByteArray> sent;
    std::unique_ptr<TVChatCall> call;
};

struct VChatCallTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE(router.Listen()) << router.Error().toStdString(); }
    // The calls end while both parties are still there: ending one tells the other.
    ~VChatCallTest() override
    {
        a.call.reset();
        b.call.reset();
    }

    void Start()
    {
        for (Party *p : {&a, &b})
            p->call = std::make_unique<TVChatCall>("S-1", QStringLiteral("상대"), p->setup,
                                                   TVChatDevices{&p->audio, &p->cameras});
        Link(a, b);
        Link(b, a);
        a.call->ConnectPeer();
    }
    void Link(Party &from, Party &to)
    {
        from.call->OnSendCommand = [&from, &to](const QByteArray &packed) {
            from.sent << packed;
            // The call ended last has no partner left to deliver to; without a receiver the
            // timer would run anyway, after the fixture has gone.
            if (QObject *receiver = to.call.get())
                QTimer::singleShot(5, receiver, [&to, packed] { to.call->ReceiveCommand(packed); });
        };
    }
    bool BothConnected()
    {
        return WaitUntil([&] {
            return a.call->VoiceChannel().Connected() && b.call->VoiceChannel().Connected() &&
                   a.call->VideoChannel().Connected() && b.call->VideoChannel().Connected();
        });
    }

    testserver::UdpRouter router{RouterAddress};
    Party a{orlin::test::Loopback(91), 440}, b{orlin::test::Loopback(92), 1000};
};

TEST_F(VChatCallTest, EachSideHearsAndSeesTheOther)
{
    Start();
    ASSERT_TRUE(BothConnected());
    ASSERT_TRUE(WaitUntil([&] { return a.call->PartnerFramesDecoded() >= 3 && b.call->PartnerFramesDecoded() >= 3; }, 15000));
    EXPECT_TRUE(a.call->PartnerVideoShown() && b.call->PartnerVideoShown());
    EXPECT_EQ(a.call->PartnerPicture().size(), QSize(320, 240));
    EXPECT_TRUE(a.call->OwnPreviewShown());
    EXPECT_TRUE(a.call->MicrophoneActive() && a.call->SpeakerActive());
    EXPECT_EQ(a.call->OwnNote(), QString());

    // Voice flows at one 110-byte frame per 20 ms each way.
    ASSERT_TRUE(WaitUntil([&] { return a.ToneFrames() > 0 && b.ToneFrames() > 0; }, 3000));
    const int a0 = a.ToneFrames(), b0 = b.ToneFrames();
    QElapsedTimer served;
    served.start();
    Serve(600);
    double aHeard = 0, bHeard = 0;
    const int aFrames = a.ToneFrames(&aHeard) - a0, bFrames = b.ToneFrames(&bHeard) - b0;
    // Capture comes in 200 ms blocks of ten frames, and a loaded machine may serve late: no more
    // frames than the time allows, and not far fewer.
    const double expected = served.elapsed() / 20.0;
    for (const int frames : {aFrames, bFrames}) {
        EXPECT_LE(frames, expected + 10);
        EXPECT_GE(frames, expected * 0.4 - 10);
    }
    EXPECT_NEAR(aHeard, 1000, 150) << "a hears b's tone";
    EXPECT_NEAR(bHeard, 440, 80) << "b hears a's tone";

    // Ending the call stops both paths; the partner hears the stop on each.
    a.call->Close();
    EXPECT_TRUE(a.SentCommand("VOICE_P2P_COMMAND", "1013"));
    EXPECT_TRUE(a.SentCommand("SCREEN_P2P_COMMAND", "1013"));
    EXPECT_TRUE(WaitUntil([&] { return !b.call->VoiceChannel().Connected() && !b.call->VideoChannel().Connected(); }));
    EXPECT_FALSE(b.call->SpeakerActive());
    b.call->Close();
    EXPECT_FALSE(b.SentCommand("VOICE_P2P_COMMAND", "2011")) << "nothing left to stop";
}

TEST_F(VChatCallTest, ASideWithoutCameraIsShownAsSuch)
{
    b.cameras.devices.clear();
    Start();
    ASSERT_TRUE(BothConnected());
    EXPECT_TRUE(b.SentCommand("NOCAM"));
    ASSERT_TRUE(WaitUntil([&] { return a.call->PartnerNote() == QString::fromUtf8(TVChatCall::NoCameraText); }));
    EXPECT_FALSE(a.call->PartnerVideoShown());
    EXPECT_EQ(b.call->OwnNote(), QString::fromUtf8(TVChatCall::NoCameraText));
    EXPECT_FALSE(b.call->OwnPreviewShown());
    ASSERT_TRUE(WaitUntil([&] { return b.call->PartnerFramesDecoded() >= 2; }, 15000)) << "b still sees a";

    // The answerer ends the call: its stops are 2011.
    b.call->Close();
    EXPECT_TRUE(b.SentCommand("VOICE_P2P_COMMAND", "2011"));
    EXPECT_TRUE(b.SentCommand("SCREEN_P2P_COMMAND", "2011"));
    EXPECT_TRUE(WaitUntil([&] { return !a.call->VoiceChannel().Connected(); }));

    // The camera switched off tells the partner.
    a.call->SetCameraOn(false);
    EXPECT_TRUE(a.SentCommand("STOPCAM"));
    EXPECT_FALSE(a.call->CameraOn());
}

TEST_F(VChatCallTest, PictureDataHoldingTheReadyTagIsStillAPicture)
{
    Start();
    ASSERT_TRUE(BothConnected());
    ASSERT_TRUE(WaitUntil([&] { return a.call->PartnerFramesDecoded() >= 1; }, 15000));
    a.call->SetCameraOn(false);
    b.call->SetCameraOn(false);
    Serve(50);

    TXviDCodec encoder;
    encoder.EncodeWidth = 320;
    encoder.EncodeHeight = 240;
    ASSERT_TRUE(encoder.OpenEncoder());
    QByteArray frame;
    ASSERT_GT(encoder.EncodeFrame(FakeCameras::Pattern({320, 240}, 7), frame), 0);
    frame += "VODN";
    const QByteArray stream = TAVProtocol::Frame("VODI", frame);
    const int before = a.call->PartnerFramesDecoded();
    platform::ThostAbout from;
    a.call->VideoChannel().OnData(from, stream.left(500));
    a.call->VideoChannel().OnData(from, stream.mid(500));
    EXPECT_EQ(a.call->PartnerFramesDecoded(), before + 1);
}

// Screenshot of the call window with both pictures: run with ORLIN_VCHAT_SCREENSHOT=<file.png>
// under an X server.
TEST_F(VChatCallTest, CallWindowScreenshot)
{
    const QByteArray target = qgetenv("ORLIN_VCHAT_SCREENSHOT");
    if (target.isEmpty())
        GTEST_SKIP() << "no screenshot asked for";
    QPointer<TfrmVChatMain> window = new TfrmVChatMain(nullptr, "S-1", QStringLiteral("상대"), a.setup,
                                                       TVChatDevices{&a.audio, &a.cameras});
    b.call = std::make_unique<TVChatCall>("S-1", QStringLiteral("나"), b.setup, TVChatDevices{&b.audio, &b.cameras});
    a.call.reset();
    window->Call().OnSendCommand = [this](const QByteArray &packed) {
        QTimer::singleShot(5, b.call.get(), [this, packed] { b.call->ReceiveCommand(packed); });
    };
    b.call->OnSendCommand = [window](const QByteArray &packed) {
        QTimer::singleShot(5, window, [window, packed] { window->ReceiveCommand(packed); });
    };
    window->show();
    window->ibtn_ScreenClick();
    window->ConnectPeer();
    ASSERT_TRUE(WaitUntil([&] { return window->Call().PartnerFramesDecoded() >= 10; }, 8000));
    Serve(300);
    window->screen()->grabWindow(0).save(QString::fromUtf8(target));
    window->close();
}

} // namespace
