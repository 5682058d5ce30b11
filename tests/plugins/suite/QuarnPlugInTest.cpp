// The remote-control plug-in: two copies of the library, the requester's and the invited side's,
// joined by a small host that relays each one's codes to the other as the messengers do, with
// stand-ins for the host and viewer programs.
#include "QuarnRelay.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace plugintest;

namespace {

QByteArrayList ArgumentsOf(const QByteArray &file)
{
    QByteArrayList lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST_F(Quarn, ARequestAcceptedStartsHostThenViewerAndBothFormsCloseWhenTheViewerLeaves)
{
    lee.Copy.AddStub(QStringLiteral("OrlinHost"), "delay=300");
    // The viewer shows its window only after 2 s: the watch waits for it.
    kim.Copy.AddStub(QStringLiteral("OrlinViewer"), "delay=2000\nlife=1500");

    Invite({"lee"});
    EXPECT_EQ(Control<QLabel>(kim, "Lbl_State")->text(), T("Lee님의 응답을 기다립니다."));
    ASSERT_TRUE(Spin([&] { return lee.Own != nullptr; }));
    EXPECT_EQ(Control<QLabel>(lee, "Lbl_State2")->text(), T("Kim님의 요청을 받았습니다."));
    ASSERT_TRUE(Control<QPushButton>(lee, "Btn_Accept")->isVisible());
    EXPECT_EQ(lee.Own->windowTitle(), T("원격제어"));

    Control<QPushButton>(lee, "Btn_Accept")->click();
    ASSERT_TRUE(Spin([&] { return !lee.Copy.Read(QStringLiteral("OrlinHost.args")).isEmpty(); }, 20000));
    const QByteArrayList hostArgs = ArgumentsOf(lee.Copy.Read(QStringLiteral("OrlinHost.args")));
    ASSERT_EQ(hostArgs.size(), 5);
    EXPECT_EQ(hostArgs.mid(0, 4), (QByteArrayList{"ORLINREMOTE", "kim", "127.0.0.1", "7004"}));
    // The name the program logs in under: 39 random digits (more than 128 bits), new for each
    // program.
    const auto isOneTimeName = [](const QByteArray &name) {
        return name.size() == 39 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    EXPECT_TRUE(isOneTimeName(hostArgs[4])) << hostArgs[4].toStdString();

    // Ready: the host's window is there, the requester starts its viewer.
    ASSERT_TRUE(Spin([&] { return !kim.Copy.Read(QStringLiteral("OrlinViewer.args")).isEmpty(); }, 20000));
    const QByteArrayList viewerArgs = ArgumentsOf(kim.Copy.Read(QStringLiteral("OrlinViewer.args")));
    ASSERT_EQ(viewerArgs.size(), 5);
    EXPECT_EQ(viewerArgs.mid(0, 4), (QByteArrayList{"ORLINREMOTE", "kim", "127.0.0.1", "7004"}));
    EXPECT_TRUE(isOneTimeName(viewerArgs[4])) << viewerArgs[4].toStdString();
    EXPECT_NE(viewerArgs[4], hostArgs[4]);
    EXPECT_EQ(Control<QLabel>(kim, "Lbl_State")->text(), T("원격제어를 시작합니다."));
    EXPECT_EQ(Control<QLabel>(lee, "Lbl_State")->text(), T("원격제어를 시작합니다."));
    Control<QTimer>(kim, "Tm_Check_Exe")->setInterval(100);
    Control<QTimer>(lee, "Tm_Check_Exe")->setInterval(100);

    // A repeated "ready" starts no second viewer.
    const QByteArray leeRecord = PersonRecord("lee", "Lee");
    kim.Lib.Message("S1", PlugIn::PIM_LAUNCHREPLY, reinterpret_cast<std::intptr_t>(leeRecord.constData()), 20);
    Serve(1500);
    ASSERT_TRUE(kim.Own) << "the watch waits for a viewer that is slow to appear";
    ASSERT_TRUE(Spin([&] { return kim.Copy.Read(QStringLiteral("OrlinViewer.log")).contains("up"); }, 20000));
    EXPECT_EQ(kim.Copy.Read(QStringLiteral("OrlinViewer.log")).count("up"), 1);

    // The viewer leaves: both forms close; the invited side reports the end before its host
    // program is asked to log out, and reports closed once the host program is gone.
    ASSERT_TRUE(Spin([&] { return CountCalls(PlugIn::PCB_CLOSED, kim.Lib.Module) == 1; }, 20000));
    ASSERT_TRUE(Spin([&] { return CountCalls(PlugIn::PCB_CLOSED, lee.Lib.Module) == 1; }, 20000));
    EXPECT_EQ(host2028AtSessionEnd, QStringLiteral("before"));
    EXPECT_TRUE(lee.Copy.Read(QStringLiteral("OrlinHost.log")).contains("2028"));
    EXPECT_TRUE(platform::FindWindow(QStringLiteral("THostMainForm")).isNull());
    // Each side: the session end, then the close.
    QList<std::uint32_t> leeCodes;
    for (const HostCall &call : HostCalls())
        if (call.Module == lee.Lib.Module)
            leeCodes << call.Code;
    EXPECT_EQ(leeCodes, (QList<std::uint32_t>{PlugIn::PCB_LAUNCH, PlugIn::PCB_LAUNCHCLOSED, PlugIn::PCB_CLOSED}));
}

void TurnAutoAcceptOn()
{
    platform::Registry registry;
    ASSERT_TRUE(registry.openKey(QStringLiteral("\\Software\\Tavin Messenger\\User\\lee\\plugin\\107"), true));
    registry.writeBool(QStringLiteral("AutoAccept"), true);
}

// The peer record of a buddy of the user, as the host marks it.
QByteArray BuddyRecord(const QByteArray &uid, const QByteArray &name)
{
    TBuddyInfo buddy;
    buddy.LoadBytes(PersonRecord(uid, name));
    buddy.SetKind(1);
    return buddy.Bytes();
}

TEST_F(Quarn, AutoAcceptWaitsForAnAnswerWhenTheRequesterIsNoBuddy)
{
    TurnAutoAcceptOn();
    ASSERT_NE(lee.Lib.StartAs(2, "S2", "lee", "Lee"), 0);
    lee.Own = TopLevels("frm_Quarn").value(0);
    ASSERT_TRUE(Control<QCheckBox>(lee, "Chb_AutoAccept")->isChecked());
    const QByteArray stranger = PersonRecord("mallory", "Mallory");
    lee.Lib.Message("S2", PlugIn::PIM_PEERINFO, reinterpret_cast<std::intptr_t>(stranger.constData()));
    EXPECT_EQ(Control<QLabel>(lee, "Lbl_State2")->text(), T("Mallory님의 요청을 받았습니다."));
    EXPECT_FALSE(Control<QTimer>(lee, "Tm_AutoAccept")->isActive());
    EXPECT_FALSE(Control<QPushButton>(lee, "Btn_Accept")->isHidden());
    EXPECT_EQ(Control<QCheckBox>(lee, "Chb_AutoAccept")->text(), T("5초 후 자동 수락"));
}

TEST_F(Quarn, AutoAcceptTakesTheSixthTickAndTheBoxIsRemembered)
{
    TurnAutoAcceptOn();
    lee.Copy.AddStub(QStringLiteral("OrlinHost"));
    ASSERT_NE(lee.Lib.StartAs(2, "S2", "lee", "Lee"), 0);
    lee.Own = TopLevels("frm_Quarn").value(0);
    ASSERT_TRUE(Control<QCheckBox>(lee, "Chb_AutoAccept")->isChecked());
    auto *countdown = Control<QTimer>(lee, "Tm_AutoAccept");
    countdown->setInterval(20);
    QStringList ticks;
    QObject::connect(countdown, &QTimer::timeout, [&] {
        ticks << (Control<QPushButton>(lee, "Btn_Accept")->isHidden()
                      ? QStringLiteral("accepted")
                      : Control<QCheckBox>(lee, "Chb_AutoAccept")->text());
    });
    const QByteArray kimRecord = BuddyRecord("kim", "Kim");
    lee.Lib.Message("S2", PlugIn::PIM_PEERINFO, reinterpret_cast<std::intptr_t>(kimRecord.constData()));
    ASSERT_TRUE(Spin([&] { return ticks.contains(QStringLiteral("accepted")); }));
    EXPECT_EQ(ticks, (QStringList{T("5초 후 자동 수락"), T("4초 후 자동 수락"), T("3초 후 자동 수락"),
                                  T("2초 후 자동 수락"), T("1초 후 자동 수락"), QStringLiteral("accepted")}));
    ASSERT_TRUE(Spin([&] { return !lee.Copy.Read(QStringLiteral("OrlinHost.args")).isEmpty(); }, 20000));
    // The host's window is up before the test ends, so that the end of the test finds it and ends
    // the host (a host still starting then would outlive the test).
    ASSERT_TRUE(Spin([&] { return lee.Copy.Read(QStringLiteral("OrlinHost.log")).contains("up"); }, 20000));

    // Clearing the box is written back for the next request.
    Control<QCheckBox>(lee, "Chb_AutoAccept")->click();
    platform::Registry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(QStringLiteral("\\Software\\Tavin Messenger\\User\\lee\\plugin\\107")));
    EXPECT_FALSE(registry.readBool(QStringLiteral("AutoAccept")));
}

TEST_F(Quarn, TheRequesterClosesOnlyForItsPartnersCodesAndBadChoices)
{
    struct Choice
    {
        QByteArrayList Partners;
        QByteArray Status;
        const char *Message;
    };
    for (const Choice &c : {Choice{{"lee"}, "OFF", "선택된 사용자는 온라인 상태가 아닙니다. 창을 닫습니다."},
                            Choice{{"lee", "park"}, "ONL", "선택된 사용자 정보가 올바르지 않습니다. 창을 닫습니다."}}) {
        SCOPED_TRACE(c.Message);
        HostCalls().clear();
        Invite(c.Partners, c.Status);
        ASSERT_TRUE(Spin([&] { return CountCalls(PlugIn::PCB_CLOSED, kim.Lib.Module) == 1; }));
        EXPECT_EQ(MessageText(), T(c.Message));
        EXPECT_EQ(CountCalls(PlugIn::PCB_LAUNCH), 0);
        for (QWidget *box : TopLevels("PlugInMessage"))
            delete box;
    }

    OnHostCall() = nullptr; // no partner plug-in this time
    Invite({"lee"});
    const QByteArray park = PersonRecord("park", "Park");
    const QByteArray lee = PersonRecord("lee", "Lee");
    kim.Lib.Message("S1", PlugIn::PIM_LAUNCHREPLY, reinterpret_cast<std::intptr_t>(park.constData()), 21);
    kim.Lib.Message("S1", PlugIn::PIM_LAUNCHREPLY, reinterpret_cast<std::intptr_t>(lee.constData()), 1);
    kim.Lib.Message("s1", PlugIn::PIM_LAUNCHREPLY, reinterpret_cast<std::intptr_t>(lee.constData()), 21);
    Serve(100);
    ASSERT_EQ(TopLevels("frm_Quarn").size(), 1) << "another sender, code 1 or another session change nothing";
    kim.Lib.Message("S1", PlugIn::PIM_LAUNCHREPLY, reinterpret_cast<std::intptr_t>(lee.constData()), 21);
    ASSERT_TRUE(Spin([&] { return TopLevels("frm_Quarn").isEmpty(); }));
    EXPECT_EQ(MessageText(), T("상대방이 원격제어  요청을 거부했습니다."));
}

} // namespace
