// The messenger watch against the messenger's own command window: Memvo runs while the messenger
// is signed in as its user and ends when it is not.
#include "client/MainWindowFixture.h"
#include "notes/MemvoProgram.h"

using namespace memvo;

namespace {

class MemvoWithMessenger : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Create();
        HideProgram();
        LogIn(); // org.kim, login id kim
    }
    void TearDown() override
    {
        memvo.reset();
        MainWindowFixture::TearDown();
    }

    TFrm_Orlin_Memvo *StartFor(const QString &userId)
    {
        TMemvoEnvironment env;
        env.CommandLine = {QStringLiteral("/opt/orlin/Memvo"), QStringLiteral("/run"), QStringLiteral("ident"),
                           QStringLiteral("4"), QString::fromUtf8("메모장"), userId, QString::fromUtf8("김철수"),
                           QStringLiteral("Hide")};
        env.DataDir = dir.filePath(QStringLiteral("notes"));
        env.TimerScale = 0.02;
        env.Quit = [this] { ++quits; };
        memvo = MakeMemvo(std::move(env));
        return memvo.get();
    }

    std::unique_ptr<TFrm_Orlin_Memvo> memvo;
    int quits = 0;
};

} // namespace

TEST_F(MemvoWithMessenger, RunsWhileTheMessengerIsSignedInAsItsUser)
{
    TFrm_Orlin_Memvo *kim = StartFor(QStringLiteral("org.kim"));
    EXPECT_FALSE(kim->Ended());
    kim->Tm_IsRunMainTimer();
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(kim->Ended());

    UserInfo->LoginState = 0;
    kim->Tm_IsRunMainTimer();
    EXPECT_TRUE(spinUntil([&] { return kim->Ended(); }));
    EXPECT_EQ(quits, 1);

    LogIn();
    TFrm_Orlin_Memvo *lee = StartFor(QStringLiteral("org.lee")); // signed in as another user
    EXPECT_TRUE(spinUntil([&] { return lee->Ended(); }));
    EXPECT_EQ(quits, 2);
}
