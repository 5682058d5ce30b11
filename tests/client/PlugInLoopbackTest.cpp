// Plug-ins between two users through the test service on a loopback address of their own: lee in
// the program's main window with the plug-in host and a test plug-in running, kim on a bare
// session link. Data and launch answers of kim's plug-in reach lee's plug-in; data of lee's
// plug-in reaches kim through the session server, which drops frames naming another sender.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "client/PlugInHostFactory.h"
#include "fakes/LoopbackAddress.h"
#include "protocol/DatPacket.h"
#include "protocol/DatPacketInfo.h"
#include "tests/plugins/TestPlugIn.h"

#include <QTemporaryDir>
#include <dlfcn.h>

namespace {

// These tests run one plug-in, number 42, inside lee's signed-in main window and talk to it from
// kim's bare session link. SetUp installs the plug-in host hook, logs lee in, connects kim, copies
// the test library into place and runs it, in that order. A test then sends frames over kim's
// link, or calls into the loaded library through Hook. Results are read from the plug-in's own
// call log on lee's side and from the messages posted to kim on the other.
class PlugInOnLoopback : public LoginRoadFixture
{
protected:
    PlugInOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(157))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        ASSERT_TRUE(plugIns.isValid());
        // The hook set by the parent fixture is kept and called first, so the plug-in host is
        // added to its environment instead of replacing it.
        const auto base = adjustEnvironment;
        adjustEnvironment = [this, base](TMainWindowEnvironment &env) {
            base(env);
            env.MakePlugInHost = [this](TFrm_Main_Orlin &w) {
                TPlugInHostEnv host =
                    PlugInHostEnvFor(w, program->Contacts.Context(), ORLIN_TEST_PLUGIN_IDENTIFICATION);
                host.PlugInDir = plugIns.path() + QLatin1Char('/');
                // Answers yes at once, so the run does not wait for a person.
                host.Confirm = [](const QString &, const QString &, const QString &) {
                    return true;
                };
                // Stands in for the download of the plug-in's description. UnzipPath and UnzipName
                // together give p/lib.so, the place under PlugInDir where the library is copied
                // below, so the two must change together.
                host.Fetch = [](const QString &, QString &) {
                    return QByteArray("[42]\r\nUse=1\r\nType=0\r\nName=Test\r\nUnzipPath=p\r\nUnzipName=lib.so\r\n");
                };
                return std::make_unique<TPlugInInfo>(std::move(host));
            };
        };
        // The environment hook has to be set before this call, which makes the window from it.
        Create();
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));

        library = plugIns.path() + QStringLiteral("/p/lib.so");
        QDir().mkpath(plugIns.path() + QStringLiteral("/p"));
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/testplugins/plugin_good.so"),
                                library));
        ASSERT_NE(window->PlugInHost(), nullptr);
        ASSERT_EQ(window->PlugInHost()->RunPlugIn(window.get(), 42, {}, QByteArrayList(6), QStringLiteral("Test"), 0),
                  0x1234);
    }
    void TearDown() override
    {
        // kim's link is closed before the parent fixture takes down what it is connected to.
        kim.reset();
        LoginRoadFixture::TearDown();
    }

    template<class Fn> Fn Hook(const char *name)
    {
        // RTLD_NOLOAD finds the library only if it is already loaded. The hook therefore reaches
        // the running plug-in with its recorded calls, and is null when no plug-in runs.
        void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return nullptr;
        auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
        // This gives back only the reference taken by dlopen above. The function stays callable as
        // long as the host keeps the library loaded.
        dlclose(handle);
        return fn;
    }
    bool PlugInGot(const QString &line)
    {
        return spinUntil(
            [&] {
                // The hook is looked up again on each round, so a library that is not loaded
                // counts as "not yet" and not as a crash. The log is split so that only a whole
                // line matches.
                auto calls = Hook<TestPlugInCallsProc>("TestPlugInCalls");
                return calls && QString::fromUtf8(calls()).split(QLatin1Char('\n')).contains(line);
            },
            5000);
    }
    int DataKimGot()
    {
        // Counts from the start of the link, since nothing is cleared between calls.
        int count = 0;
        for (const auto &posted : kim->posted.All)
            count += posted.Msg == WM_RECV_DAT_PACKET ? 1 : 0;
        return count;
    }

    QTemporaryDir plugIns;
    QString library;
    std::unique_ptr<BareClient> kim;
};

TEST_F(PlugInOnLoopback, DataAndLaunchAnswersOfAPeersPlugInReachTheRunningPlugIn)
{
    TDatPacketSend data({}, "42", "KIM-SESSION", "U1", DemoIds("kim"), "kim", DemoIds("lee"), "lee", "from kim", 0);
    data.MakePacket();
    for (const QByteArray &frame : data.Frames)
        kim->ss.SendText(frame);
    EXPECT_TRUE(PlugInGot(QStringLiteral("msg 1 KIM-SESSION 42 from kim")));

    // The launch answer carries 20 and the session S-42; the plug-in logs them as message 5 with
    // the session first.
    kim->Relay(DemoIds("lee"), DemoIds("LAU 20 kim 김하늘 ONL  lee  42 S-42 Test \r\n"));
    EXPECT_TRUE(PlugInGot(QStringLiteral("msg 5 S-42 20")));
}

TEST_F(PlugInOnLoopback, APlugInsDataGoesToItsPartnersAndForgedSendersAreDropped)
{
    // kim and 25 made-up ids: past 200 id characters, so two packets under one unique id.
    TArrBuddyInfo partners(26);
    // kim stands first in the list. The other 25 ids, nobody101 to nobody125, have 9 characters
    // each, so they alone make 225.
    partners[0].SetUID(DemoIds("kim"));
    for (int i = 1; i < 26; ++i)
        partners[size_t(i)].SetUID("nobody" + QByteArray::number(100 + i));
    // The call below gets the address of this image's list as a plain integer, so the image must
    // stay alive until the call returns.
    auto image = TPlugInRecordImage::OfBuddies(partners);
    auto call = Hook<TestPlugInCallProc>("TestPlugInCall");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call("S1", PlugIn::PCB_SENDDAT, reinterpret_cast<std::intptr_t>(&image->List),
                   reinterpret_cast<std::intptr_t>("to kim")),
              0);
    EXPECT_TRUE(spinUntil([&] { return DataKimGot() == 1; }, 5000));

    // A frame that names lee as its sender from kim's link never reaches lee's plug-in.
    TDatPacketSend forged({}, "42", "FORGED", "U2", DemoIds("lee"), "lee", DemoIds("lee"), "lee", "forged", 0);
    forged.MakePacket();
    kim->ss.SendText(forged.Frames.first());
    // The genuine frame follows the forged one on the same link. Once it shows up in the log the
    // forged one has had its turn, so its absence can be checked without a fixed wait.
    TDatPacketSend real({}, "42", "REAL", "U3", DemoIds("kim"), "kim", DemoIds("lee"), "lee", "real", 0);
    real.MakePacket();
    kim->ss.SendText(real.Frames.first());
    EXPECT_TRUE(PlugInGot(QStringLiteral("msg 1 REAL 42 real")));
    auto calls = Hook<TestPlugInCallsProc>("TestPlugInCalls");
    EXPECT_FALSE(QString::fromUtf8(calls()).contains(QStringLiteral("FORGED")));
}

} // namespace
