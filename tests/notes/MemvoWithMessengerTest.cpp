// The messenger watch against the messenger's own command window: Memvo runs while the messenger
// is signed in as its user, or signs in again as him after a lost connection, and ends when it is
// not.
#include "client/MainWindowFixture.h"
#include "core/RichEdit.h"
#include "notes/MemvoProgram.h"
#include "notes/NewNote.h"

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

// A lost connection is no sign-out: while the messenger signs in again the notes stay open with
// their text and place, and after it they are the same windows; the person's own sign-out still
// ends them.
TEST_F(MemvoWithMessenger, KeepsItsNotesOpenWhileTheMessengerSignsInAgain)
{
    TFrm_Orlin_Memvo *kim = StartFor(QStringLiteral("org.kim"));
    ASSERT_TRUE(spinUntil([&] { return kim->StartedForUser(); }));
    kim->NewNoteWithText("Quarterly figures to Park by Friday");
    ASSERT_EQ(TFrm_NewNote::NoteWindows().size(), 1);
    TFrm_NewNote *note = TFrm_NewNote::NoteWindows().first();
    note->move(140, 90);
    ASSERT_TRUE(spinUntil([&] { return note->isVisible(); }));

    window->StartReLogin();
    ASSERT_EQ(UserInfo->LoginState, 1);
    for (int question = 0; question < 3; ++question) {
        kim->Tm_IsRunMainTimer();
        spinUntil([] { return false; }, 100);
    }
    EXPECT_FALSE(kim->Ended()) << "the notes closed when the connection was lost";
    LogIn(); // the sign-in again completes
    kim->Tm_IsRunMainTimer();
    spinUntil([] { return false; }, 100);
    ASSERT_FALSE(kim->Ended());
    ASSERT_EQ(TFrm_NewNote::NoteWindows().size(), 1);
    EXPECT_EQ(TFrm_NewNote::NoteWindows().first(), note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->pos(), QPoint(140, 90));
    EXPECT_EQ(note->Editor()->PlainText(), QStringLiteral("Quarterly figures to Park by Friday"));

    // The control: the person signs out.
    window->MI_File_LogoutClick();
    kim->Tm_IsRunMainTimer();
    EXPECT_TRUE(spinUntil([&] { return kim->Ended(); }));
    EXPECT_EQ(quits, 1);
}

// Locked when the connection is lost: the notes the lock ended do not come back before the person
// unlocks, sign-in again or not.
TEST_F(MemvoWithMessenger, EndsWhenTheMessengerSignsInAgainFromALock)
{
    TFrm_Orlin_Memvo *kim = StartFor(QStringLiteral("org.kim"));
    ASSERT_TRUE(spinUntil([&] { return kim->StartedForUser(); }));
    UserInfo->Locked = true;
    window->StartReLogin();
    kim->Tm_IsRunMainTimer();
    EXPECT_TRUE(spinUntil([&] { return kim->Ended(); }));
}
