// The desktop host module against a recording portal client, a scripted desktop and the recording
// input sink: who may do what, parameters, pacing of the send cycle and held keys of a leaving viewer.
#include "../../fakes/RecordingPortalClient.h"
#include "DesktopTestSupport.h"
#include "platform/InputSink.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopHost.h"

#include <gtest/gtest.h>

namespace {

using platform::RecordingInputSink;

// Drives the host module by calling its handlers directly, in the order the portal client would.
// Clock, pauses, capture, clipboard and prompts are replaced by members of the fixture, so that
// results are exact and nothing real is touched.
class DesktopHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage screen(64, 32, QImage::Format_RGB32);
        screen.fill(Qt::darkCyan);
        source = std::make_shared<platform::ScriptedFrameSource>(screen);
        sink = std::make_shared<RecordingInputSink>();
        TRmtPDesktopHostServices services;
        // Counting the captures makes a restart visible. Source and sink are shared by all of
        // them, so recorded input survives a restart.
        services.CreateCapture = [this] {
            ++captures;
            return std::make_unique<TRmtScreenCapture>(source, sink);
        };
        // Time stands still unless the test moves it or the module sleeps. A sleep adds its length
        // to the clock, so the pacing can be checked to the millisecond without waiting.
        services.Now = [this] { return now; };
        services.Sleep = [this](int ms) {
            sleeps.push_back(ms);
            now += ms;
        };
        services.Clipboard = clipboard.Access();
        services.ShowNotice = [this](const QString &text) { effects << "notice " + text; };
        services.AskAccess = [this](const QString &user, TRmtPDesktopHostServices::AccessAnswer answer) {
            effects << "ask " + user;
            // Either answers inside the call or keeps the callback, so that a test can answer once
            // the batch is over.
            if (answerLater)
                pendingAnswer = std::move(answer);
            else
                answer(allowAccess);
        };
        services.ShowWallpaper = [this](bool show) { effects << (show ? "wallpaper shown" : "wallpaper hidden"); };
        services.PostToMainWindow = [this](quint32 msg, qintptr w) { effects << QStringLiteral("post %1 %2").arg(msg).arg(w); };
        host = std::make_unique<TRmtPDesktopHost>(std::move(services));
        host->SetClient(&client);
        host->OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
        // Stands for the completed log-in, and comes after the client and the access handler are
        // in place.
        host->HandleStart(nullptr, nullptr);
    }

    // One batch of received calls, each in code form.
    void Receive(const QString &from, const QList<QByteArray> &codes)
    {
        // The start and done calls belong to the test: the module admits viewers when the batch is
        // done, so a request without them would get no reaction.
        host->HandleReceiveStart(nullptr);
        for (const QByteArray &code : codes) {
            // Must stay alive until the handler returns, as the call is handed over as a plain
            // pointer taken from it.
            const auto value = TRmtValue::FromCode(code);
            ASSERT_TRUE(value && value->GetFunctionInfo()) << code.constData();
            host->HandleDataReceived(nullptr, from, value->GetFunctionInfo());
        }
        host->HandleReceiveDone(nullptr);
    }
    // The gateway's answer to an admission: the viewer in "idesk", then moved to "desk".
    void Admit(const QString &user)
    {
        host->HandleReceiveStart(nullptr);
        host->HandleUserJoinedMyGroup(nullptr, QStringLiteral("idesk"), user);
        host->HandleReceiveDone(nullptr);
        host->HandleReceiveStart(nullptr);
        // Joins "desk" before leaving "idesk", so the viewer is in one of the groups at every
        // moment of the move.
        host->HandleUserJoinedMyGroup(nullptr, QStringLiteral("desk"), user);
        host->HandleUserLeftMyGroup(nullptr, QStringLiteral("idesk"), user);
        host->HandleReceiveDone(nullptr);
        // Drops whatever the admission itself sent, so that a test sees only what its own steps
        // cause.
        client.TakeSent();
    }
    // One round of the client's send loop. Preparing depends on the check, while SendExecute runs
    // in any case. Tests also use a round to let a waiting capture restart happen.
    void SendCycle()
    {
        if (host->SendCheck(nullptr))
            host->SendPrepare(nullptr);
        host->SendExecute(nullptr);
    }
    // Writes the recorded keys in order, such as "k16d" for key 16 going down and "k16u" for its
    // release. Other events are left out.
    QStringList Keys()
    {
        QStringList keys;
        for (const auto &e : sink->events())
            if (e.kind == RecordingInputSink::Event::Key)
                keys << QStringLiteral("k%1%2").arg(e.virtualKey).arg(e.flags & platform::InputFlags::KeyUp ? 'u' : 'd');
        return keys;
    }

    std::shared_ptr<platform::ScriptedFrameSource> source;
    std::shared_ptr<RecordingInputSink> sink;
    RecordingPortalClient client{QStringLiteral("host")};
    MemoryClipboard clipboard;
    std::unique_ptr<TRmtPDesktopHost> host;
    std::int64_t now = 1000;
    std::vector<int> sleeps;
    QStringList effects;
    bool allowAccess = true;
    bool answerLater = false;
    TRmtPDesktopHostServices::AccessAnswer pendingAnswer;
    int captures = 0;
};

} // namespace

TEST_F(DesktopHostTest, MessagesThatTouchThisDesktopNeedAnAdmittedViewer)
{
    struct Case
    {
        QByteArray code;
        QStringList fromStranger, fromViewer;
    };
    // RE gives the number of fields, 17 here. The text is compared as a whole, so adding, renaming
    // or reordering a host parameter means changing it too.
    const QByteArray params = "FC=hostparams;RE=17;color:I=;colorlow:I=;colorpercent:I=;frame:I=;scrblocks:I=;"
                              "scrblocks2:I=;scr2delay:I=;scrlimit:I=;mirror:B=;mouse:B=;monitors:B=;layered:B=;"
                              "EncoderClassName:T=;Win32MajorVersion:I=;Win32MinorVersion:I=;Win32BuildNumber:I=;"
                              "RawInput:B=T;";
    const QList<Case> cases = {
        {"FC=gethostparams;RE=0;", {}, {"user viewer " + QString::fromLatin1(params)}},
        {"FC=blankscreen;RE=0;", {}, {"post 2027 0"}},
        {"FC=dialog;RE=1;m:T=9\"<b>hi</b>\";", {}, {"notice <b>hi</b>"}},
        {"FC=lockinputs;RE=1;locked:B=T;", {}, {"post 1044 1"}},
        {"FC=refreshdesk;RE=0;", {}, {}},
        {"FC=desk;RE=1;x:I=1;", {}, {}},
        {"FC=nosuch;RE=0;", {}, {}},
    };
    Admit(QStringLiteral("viewer"));
    for (const Case &c : cases) {
        for (const bool admitted : {false, true}) {
            Receive(admitted ? QStringLiteral("viewer") : QStringLiteral("stranger"), {c.code});
            // What was sent comes first, then the effects. TakeSent empties its list but effects
            // has to be cleared by hand, or the next case would see them again.
            QStringList seen = client.TakeSent() + effects;
            effects.clear();
            EXPECT_EQ(seen, admitted ? c.fromViewer : c.fromStranger) << c.code.constData() << admitted;
        }
    }

    // The Hangul key also needs control, and a notice is cut to 1,000 characters.
    host->SetGAllowControl(false);
    // Both rights are switched off for the refusal. Turning the first one back on below is enough
    // to give control, with this one still off.
    host->SetGAllowControl_Super(false);
    Receive(QStringLiteral("viewer"), {"FC=ChangeHangul;RE=0;"});
    host->SetGAllowControl(true);
    Receive(QStringLiteral("stranger"), {"FC=ChangeHangul;RE=0;"});
    EXPECT_TRUE(Keys().isEmpty());
    Receive(QStringLiteral("viewer"), {"FC=ChangeHangul;RE=0;"});
    // One pause of 10 ms in all: the two refused calls did not even begin the key press.
    EXPECT_EQ(sleeps, std::vector<int>({10}));
    // The keys reach the sink some time after Receive has returned, so they are polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Keys() == QStringList({"k21d", "k21u"}); })) << Keys().join(' ').toStdString();

    const QByteArray longText(1500, 'a');
    Receive(QStringLiteral("viewer"), {"FC=dialog;RE=1;m:T=1500\"" + longText + "\";"});
    ASSERT_EQ(effects.size(), 1);
    // The 1,500 characters come out as 1,000; the prefix "notice " is added by the fixture and not
    // counted.
    EXPECT_EQ(effects.front().size(), QStringLiteral("notice ").size() + 1000);
}

TEST_F(DesktopHostTest, ParameterChangesRestartTheCaptureAndStoreUnderTheirNames)
{
    host->GwStoreParams = true;
    Admit(QStringLiteral("viewer"));
    // Later counts build on this one: a restart makes it 2.
    ASSERT_EQ(captures, 1);

    // The encoder name sent as text is not taken; nothing changes, nothing restarts.
    Receive(QStringLiteral("viewer"), {"FC=chgdesk;RE=1;EncoderClassName:T=4\"band\";"});
    // A restart waiting for its turn would happen in this cycle, so the count staying at 1 shows
    // that none was asked for.
    SendCycle();
    EXPECT_EQ(captures, 1);
    EXPECT_FALSE(client.Sent().join(' ').contains("store"));

    // "color" 3 restarts after the next send cycle with the 6-bit masks and no colour limit.
    Receive(QStringLiteral("viewer"), {"FC=chgdesk;RE=2;color:I=3;mouse:T=1\"x\";"});
    // Only the colour is stored. "mouse" was sent as text where a boolean is expected, so it is
    // passed over like the encoder name before.
    EXPECT_EQ(client.TakeSent(), QStringList({"store ColorLimit I=3;"}));
    EXPECT_EQ(captures, 1) << "a viewer is active: the restart waits for the send cycle";
    SendCycle();
    ASSERT_EQ(captures, 2);
    const TRmtEncoderSettings &s = host->Capture()->Settings();
    EXPECT_EQ(s.ColourLimit, 4);
    EXPECT_EQ(s.Mask16, 0x8E308E30u);
    // 0xC0 keeps the top two bits of a byte; over three colours that makes the 6 bits.
    EXPECT_EQ(s.Mask32, 0x00C0C0C0u);
    EXPECT_FALSE(s.LowColourOn);
    EXPECT_EQ(s.RefineDelay, 500);
    EXPECT_EQ(s.Blocks, 1);
    EXPECT_EQ(s.RefineBlocks, 4);

    // A smoothed low colour limit and the other rights, stored inverted.
    host->SetGColorLimit(rdColor15bit);
    host->SetGColorLowLimit(rd_ColorHigh12bit);
    host->SetGFullScreen(false);
    host->SetGEncoderClassName(QStringLiteral("TRmtGDIScreenEncoder"));
    // Turning the full screen off is stored as ScreenRegion true, the inverted case. The 20 before
    // the encoder name is its length in characters.
    EXPECT_EQ(client.TakeSent(), QStringList({"store ColorLimit I=6;", "store LowColorLimit I=9;", "store ScreenRegion B=T;",
                                              "store EncoderClassName T=20\"TRmtGDIScreenEncoder\";"}));
    // The setters stored their values, but the running capture keeps its settings until it is
    // replaced. With a viewer active the restart again needs a send cycle.
    host->CaptureRestart();
    SendCycle();
    const TRmtEncoderSettings &t = host->Capture()->Settings();
    EXPECT_TRUE(t.Smooth);
    // 0xF0 keeps four bits of each colour, 12 in all, as the limit's name says.
    EXPECT_EQ(t.LowMask32, 0x00F0F0F0u);
    EXPECT_TRUE(t.LowColourOn) << "0x00F0F0F0 is below the 15-bit 32-bit mask";
}

TEST_F(DesktopHostTest, FramePacingFollowsTheFrameRate)
{
    struct Case
    {
        TrdFrameRate rate;
        int advanceBetween;
        std::vector<int> sleeps;
    };
    // The wait fills up the time since the last frame. At 10 frames a second and 30 ms gone by,
    // 100 - 30 = 70 are left; the sleep moves the clock, so the second round gives 70 again. After
    // 150 ms nothing is left to wait.
    const QList<Case> cases = {
        {rdFrames10, 30, {70, 70}},     // at least 100 ms apart
        {rdFrames10, 150, {}},          // already apart
        {rdFrameSleep200, 0, {200, 200}}, // always waits
        {rdFramesMax, 0, {16, 16}},
    };
    Admit(QStringLiteral("viewer"));
    for (const Case &c : cases) {
        host->SetGFrameRate(c.rate);
        host->CaptureRestart();
        SendCycle(); // restarts with the new pacing
        SendCycle(); // first frame of the new capture: no wait
        // The two cycles above only bring the new capture into its steady state; their pauses must
        // not count.
        sleeps.clear();
        for (int i = 0; i < 2; ++i) {
            now += c.advanceBetween;
            SendCycle();
        }
        EXPECT_EQ(sleeps, c.sleeps) << int(c.rate);
    }
    // The pictures go out once to the whole "desk" group and not separately to each viewer.
    EXPECT_TRUE(client.Sent().join(' ').contains("group desk FC=desk;"));
}

TEST_F(DesktopHostTest, ALeavingViewerReleasesTheKeysItHeld)
{
    Admit(QStringLiteral("a"));
    Admit(QStringLiteral("b"));
    // Two keys go down and are never released by the viewer; the host has to do that when it
    // leaves.
    Receive(QStringLiteral("a"), {"FC=key;RE=1;d:I=16;", "FC=key;RE=1;d:I=17;"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Keys().size() == 2; })) << Keys().join(' ').toStdString();
    host->HandleUserLeftMyGroup(nullptr, QStringLiteral("desk"), QStringLiteral("a"));
    EXPECT_TRUE(host->DesktopActive()) << "b still views";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Keys().size() == 4; })) << Keys().join(' ').toStdString();
    // Each held key is released once, in the order in which it was pressed, although the other
    // viewer keeps the desktop active.
    EXPECT_EQ(Keys(), QStringList({"k16d", "k17d", "k16u", "k17u"}));

    // Input from a viewer that left, or with no right to control, is dropped.
    Receive(QStringLiteral("a"), {"FC=key;RE=1;d:I=65;", "FC=mouse;RE=2;x:I=1;y:I=1;"});
    host->SetGAllowControl(false);
    host->SetGAllowControl_Super(false);
    Receive(QStringLiteral("b"), {"FC=key;RE=1;d:I=65;"});
    // Dropped input gives nothing to wait for. Keys arrive in the sink with a delay, so the pause
    // lets a wrongly accepted one show up.
    QTest::qWait(50);
    EXPECT_EQ(Keys().size(), 4);

    // Without control, not viewing: only the wallpaper commands, and only with control.
    host->SetGAllowControl(true);
    Receive(QStringLiteral("c"), {"FC=key;RE=1;s:S=5\"HDESK\";", "FC=key;RE=1;s:S=3\"CAD\";"});
    // The list was never cleared in this test, so it also shows that nothing before this touched
    // the wallpaper.
    EXPECT_EQ(effects, QStringList({"wallpaper hidden"}));
}

TEST_F(DesktopHostTest, RequestsAreAdmittedAtTheEndOfTheBatch)
{
    // Makes the module put each request to the person at the host, who refuses at first.
    host->GConfirmAllLogins = true;
    allowAccess = false;
    Receive(QStringLiteral("a"), {"FC=desk;RE=0;"});
    // After a refusal with nobody viewing, the wallpaper is shown.
    EXPECT_EQ(effects, QStringList({"ask a", "wallpaper shown"}));
    EXPECT_TRUE(client.TakeSent().isEmpty());

    allowAccess = true;
    Receive(QStringLiteral("a"), {"FC=desk;RE=0;"});
    // Admission begins with adding the user to "idesk"; the move to "desk" comes later and is not
    // played here.
    EXPECT_EQ(client.TakeSent(), QStringList({"add idesk a"}));

    // With every right off nobody is admitted and no capture exists.
    host->SetGAllowView(false);
    host->SetGAllowView_Super(false);
    host->SetGAllowControl(false);
    host->SetGAllowControl_Super(false);
    // Without the question, a refusal below can only come from the missing rights.
    host->GConfirmAllLogins = false;
    host->CaptureRestart();
    // The client was told to add "a", but no join was ever reported, so no viewer is active and
    // the restart happens at once, without a send cycle.
    EXPECT_EQ(host->Capture(), nullptr);
    Receive(QStringLiteral("b"), {"FC=desk;RE=0;"});
    EXPECT_TRUE(client.TakeSent().isEmpty());
}

TEST_F(DesktopHostTest, AQuestionAnsweredAfterTheBatchAdmitsThen)
{
    host->GConfirmAllLogins = true;
    answerLater = true;
    for (const bool allowed : {false, true}) {
        effects.clear();
        Receive(QStringLiteral("b"), {"FC=desk;RE=0;"});
        EXPECT_TRUE(client.TakeSent().isEmpty());
        ASSERT_TRUE(pendingAnswer);
        // Empties the member before calling, so the check on the next pass can succeed only with a
        // newly asked question.
        std::exchange(pendingAnswer, {})(allowed);
        // The admission goes out straight from the answer; no further batch is needed to set it
        // off.
        EXPECT_EQ(client.TakeSent(), allowed ? QStringList({"add idesk b"}) : QStringList());
        EXPECT_EQ(effects, allowed ? QStringList({"ask b"}) : QStringList({"ask b", "wallpaper shown"}));
    }
    // An answer that comes after the module is gone changes nothing.
    Receive(QStringLiteral("c"), {"FC=desk;RE=0;"});
    ASSERT_TRUE(pendingAnswer);
    // Destroys the module while its question is still open. The kept callback must then do
    // nothing, and the client, which outlives the module, would record it if it did.
    host.reset();
    pendingAnswer(true);
    EXPECT_TRUE(client.TakeSent().isEmpty());
}
