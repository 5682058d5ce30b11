// Command texts of later starts and of the suite's programs: replies, posted actions and the
// shown window.
#include "MainWindowFixture.h"
#include "core/BuddyInfoList.h"
#include "protocol/CSocket.h"

namespace {

// Delivers command texts to the main window as a later start of the program would, and checks what
// comes of them. The table test sends a text to the command window, takes the reply at once, runs
// the event loop for the posted actions, then compares the recorded calls and messages and whether
// the window shows. A text is heard only when its first line is this tag or the program's own
// path. Two further tests check the commands that end the program or change the login, without
// running the event loop in between, and the last one checks the text format itself.
const QString Tag = QStringLiteral("Tavin Messenger");

// One row of the table: the login state a text meets, its lines, and the reply, calls and window
// state that must follow.
struct CommandCase
{
    const char *name;
    bool loggedIn;
    QStringList lines;
    // For /islogon, 2 means the given id is logged in, 1 that another one is, 0 that nobody is.
    // The send, status and logout commands get -1 even when they are then dropped; 0 also goes
    // with texts that only show the window or are ignored.
    qintptr reply;
    QStringList calls; // service windows and requests, then the window messages seen
    bool shown;
    // Answers for the questions a command asks; empty for rows that expect no question.
    std::deque<bool> answers = {};
};

// Notes the session link's result messages that reach the window.
class ResultSpy : public QObject
{
public:
    QStringList seen;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The type is compared before the cast because static_cast checks nothing itself.
        if (e->type() == platform::WindowMessageEvent::type()) {
            auto *m = static_cast<platform::WindowMessageEvent *>(e);
            if (m->Msg == WM_SOCKET_RESULT)
                seen << QStringLiteral("WM_SOCKET_RESULT %1").arg(m->WParam);
        }
        // False lets the message go on to the window, so a logout still takes its course and
        // brings back the login form.
        return false;
    }
};

// The ten lines of a /sendmsg text; id is the user it is meant for, and cutting off line9 leaves
// nine lines, which match no rule.
QStringList sendMsg(const QString &id, const QString &line9)
{
    // The list items test the decoding: "%20org.park%20" becomes org.park and the blank third id
    // is dropped. The empty second name falls back to the id, giving org.park/org.park, while
    // org.lee takes the name Lee B from the buddy list instead of Lee. In the message %13%10
    // becomes a line break.
    return {Tag,
            QStringLiteral("/sendmsg"),
            id,
            QStringLiteral("org.lee,%20org.park%20,%20"),
            QStringLiteral("Lee,,"),
            QStringLiteral("hello%20there%13%10second"),
            QStringLiteral("/tmp/a.txt,/tmp/my%20b.txt"),
            QStringLiteral("1"),
            QStringLiteral("7"),
            line9};
}

class CommandText : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Create();
        // One buddy of the user, found by id.
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetKind(1);
        buddy->SetGroupID("g1");
        // The id the table's commands name: found in the list, it brings this name, status and
        // relation into the calls, whereas org.choi, who is not listed, keeps the command's name,
        // an empty status and 0.
        buddy->SetUID("org.lee");
        buddy->SetName("Lee B");
        buddy->SetStatusCode("BSY");
        buddy->SetRelationState(3);
        ASSERT_GE(UserInfo->BuddyList().AddBuddy(buddy, false), 0);
        window->hide();
        // The filter can only be set once Create has made the window; a window created later in a
        // test does not have it.
        window->installEventFilter(&spy);
    }

    ResultSpy spy;
};

TEST_F(CommandText, RepliesActionsAndWindowFollowTheCommandTable)
{
    // The other accepted first line; one row sends it in upper case to show that case does not
    // matter.
    const QString path = programPath;
    const QList<CommandCase> cases = {
        {"islogon as the logged-in login id", true, {Tag, "/islogon", "kim"}, 2, {}, false},
        {"islogon as the logged-in user id", true, {Tag, "/islogon", "org.kim"}, 2, {}, false},
        {"islogon as another id", true, {Tag, "/islogon", "park"}, 1, {}, false},
        {"islogon while logged out", false, {Tag, "/islogon", "kim"}, 0, {}, false},
        {"capitalised islogon", true, {Tag, "/ISLOGON", "kim"}, 2, {}, false},
        {"islogon with a missing line is no rule", true, {Tag, "/islogon"}, 0, {}, true},
        {"show from a later start", false, {path, "/show"}, 0, {}, true},
        {"capitalised show", false, {Tag, "/SHOW"}, 0, {}, true},
        {"program path compared in upper case", false, {path.toUpper(), "/show"}, 0, {}, true},
        {"unknown sender tag is ignored", true, {"Other Program", "/show"}, 0, {}, false},
        {"unknown sender cannot ask either", true, {"Other Program", "/islogon", "kim"}, 0, {}, false},
        {"unknown command shows the window", false, {Tag, "/dance"}, 0, {}, true},
        {"a later start without arguments shows the window", false, {path}, 0, {}, true},
        {"plugin with a missing file behaves as show", false, {Tag, "/plugin", "/nowhere/x.so"}, 0, {}, true},
        {"sendmsg opens a filled composer",
         true,
         sendMsg("kim", "1"),
         -1,
         {"OpenSendMsgTo org.lee/Lee B/BSY/3,org.park/org.park//0 1 true /tmp/a.txt|/tmp/my b.txt "
          "hello there\r\nsecond"},
         false},
        {"sendmsg asking for an immediate send still opens the composer",
         true,
         sendMsg("org.kim", "0"),
         -1,
         {"OpenSendMsgTo org.lee/Lee B/BSY/3,org.park/org.park//0 1 true /tmp/a.txt|/tmp/my b.txt "
          "hello there\r\nsecond"},
         false},
        {"sendmsg for another id is answered and dropped", true, sendMsg("park", "1"), -1, {}, false},
        {"sendmsg while logged out is answered and dropped", false, sendMsg("kim", "1"), -1, {}, false},
        {"sendmsg with nine lines matches no rule", true, sendMsg("kim", "1").mid(0, 9), 0, {}, true},
        {"senddialog",
         true,
         {Tag, "/senddialog", "kim", "org.lee,org.choi", "Lee,Choi"},
         -1,
         {"OpenDialogWindow org.lee/Lee B/BSY/3,org.choi/Choi//0"},
         false},
        {"capitalised senddialog",
         true,
         {Tag, "/SendDialog", "kim", "org.choi", "Choi"},
         -1,
         {"OpenDialogWindow org.choi/Choi//0"},
         false},
        {"sendsms puts the number into an unknown person",
         true,
         {Tag, "/sendsms", "kim", "org.choi", "Choi", "010-1234"},
         -1,
         {"OpenSendSMSWindow org.choi/Choi//0/m:010-1234"},
         false},
        {"sendemail puts the address into an unknown person",
         true,
         {Tag, "/sendemail", "kim", "org.choi", "Choi", "c@example.org"},
         -1,
         {"OpenWriteEmail org.choi/Choi//0/e:c@example.org"},
         false},
        {"lists of different lengths do nothing",
         true,
         {Tag, "/sendsms", "kim", "org.a,org.b", "A,B", "010"},
         -1,
         {},
         false},
        {"requeststatusbuddy asks only for people not in the list",
         true,
         {Tag, "/requeststatusbuddy", "kim", "org.lee,org.choi,%20org.han"},
         -1,
         {"SendBSN org.choi 1 ", "SendBSN org.han 1 "},
         false},
        // The logout returns to the login form.
        {"logout without a question", true, {Tag, "/logout", "kim", "1"}, -1, {"WM_SOCKET_RESULT 0"}, true},
        {"logout asking, answered yes", true, {Tag, "/logout", "kim", "0"}, -1, {"WM_SOCKET_RESULT 0"}, true, {true}},
        {"logout asking, answered no", true, {Tag, "/logout", "kim", "0"}, -1, {}, false, {false}},
        {"logout with three lines matches no rule", true, {Tag, "/logout", "kim"}, 0, {}, true},
    };

    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts hidden, or a window shown by an earlier row would decide the check of
        // c.shown.
        HideProgram();
        window->Calls.clear();
        spy.seen.clear();
        answers = c.answers;
        // Logged out first, so that a row does not inherit the login of the row before it.
        UserInfo->LoginState = 0;
        if (c.loggedIn)
            LogIn();

        // Delivery returns the reply directly, before the event loop has run the posted actions.
        const qintptr reply = window->CommandWindow()->deliverCopyData(TFrm_Main_Orlin::CopyDataCommand,
                                                                       TFrm_Main_Orlin::JoinCommandText(c.lines));
        EXPECT_EQ(reply, c.reply);
        // The actions run after the answer.
        QCoreApplication::processEvents();
        // A second round for events that the actions of the first one posted in turn.
        QCoreApplication::processEvents();
        // Joined into one text, so order and number count too; the window's calls come first and
        // the spied messages after them, whichever happened earlier.
        EXPECT_EQ((window->Calls + spy.seen).join(QLatin1Char('\n')).toStdString(),
                  c.calls.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(ProgramShown(), c.shown);
        // No command of the table may end the program, logout included.
        EXPECT_FALSE(window->ApplicationEnding());
    }
}

TEST_F(CommandText, EndRequestsEndTheProgram)
{
    for (const char *word : {"/install", "/UNINSTALL", "/stopapp"}) {
        SCOPED_TRACE(word);
        // A new window for each word, so that the ending state left by the previous word cannot
        // satisfy the check.
        window.reset();
        Create();
        const qintptr reply = window->CommandWindow()->deliverCopyData(
            TFrm_Main_Orlin::CopyDataCommand, TFrm_Main_Orlin::JoinCommandText({Tag, QString::fromLatin1(word)}));
        EXPECT_EQ(reply, 0);
        // Checked without running the event loop: the request must have taken effect by the time
        // delivery returns.
        EXPECT_TRUE(window->ApplicationEnding());
    }
}

TEST_F(CommandText, LoginOfAnotherIdAsksOnceAndNoKeepsTheSession)
{
    LogIn();
    // Both password fields are filled so that the later checks can tell that a new login empties
    // them.
    UserInfo->Password = QStringLiteral("kim's secret");
    UserInfo->EncPassword = QStringLiteral("5e8d4429dcf0d91fefd5339ec971b1781d339b12122d5eebe1fdfa6b2e1a61e7");
    answers = {false};
    // After the command come the id, a password and the login kind; the small "l" must arrive as
    // "L".
    const QStringList login = {Tag, "/login", "park", "secret", "l"};
    window->CommandWindow()->deliverCopyData(TFrm_Main_Orlin::CopyDataCommand, TFrm_Main_Orlin::JoinCommandText(login));
    EXPECT_EQ(questions.size(), 1);
    // The answer no leaves the state at 2 and kim as the user.
    EXPECT_EQ(UserInfo->LoginState, 2);
    EXPECT_EQ(UserInfo->LoginID, "kim");

    answers = {true};
    window->CommandWindow()->deliverCopyData(TFrm_Main_Orlin::CopyDataCommand, TFrm_Main_Orlin::JoinCommandText(login));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(UserInfo->LoginState, 1) << "a new login was started";
    EXPECT_EQ(UserInfo->LoginID, "park");
    EXPECT_EQ(UserInfo->LoginKind, "L");
    EXPECT_TRUE(UserInfo->Password.isEmpty()) << "neither the command line's nor the previous user's";
    EXPECT_TRUE(UserInfo->EncPassword.isEmpty());

    // The same id only takes the kind; kind "W" never asks.
    UserInfo->LoginState = 2;
    window->CommandWindow()->deliverCopyData(TFrm_Main_Orlin::CopyDataCommand,
                                             TFrm_Main_Orlin::JoinCommandText({Tag, "/login", "park", "", "W"}));
    EXPECT_EQ(UserInfo->LoginKind, "W");
    window->CommandWindow()->deliverCopyData(TFrm_Main_Orlin::CopyDataCommand,
                                             TFrm_Main_Orlin::JoinCommandText({Tag, "/login", "lee", "", "W"}));
    // Still the two questions of the "l" logins: neither "W" text added one, though the second
    // changed the user from park to lee.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(UserInfo->LoginID, "lee");
    EXPECT_EQ(UserInfo->LoginState, 1);
}

TEST(CommandTextFormat, LinesAreCrLfJoinedWithATerminatingZero)
{
    const QByteArray text = TFrm_Main_Orlin::JoinCommandText({"/opt/orlin/Orlin", "/show"});
    // The length is given because the text holds a zero byte: 16 + 2 for the path and its line
    // break, 5 + 2 for the command, 1 for the zero, 26 in all.
    EXPECT_EQ(text, QByteArray("/opt/orlin/Orlin\r\n/show\r\n\0", 26));
    // Splitting drops the final line break and the zero without leaving an empty last line.
    EXPECT_EQ(TFrm_Main_Orlin::SplitCommandText(text), QStringList({"/opt/orlin/Orlin", "/show"}));
    // A missing final line break is accepted; empty lines inside are kept.
    EXPECT_EQ(TFrm_Main_Orlin::SplitCommandText("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    // A lone zero byte gives no lines at all, not one empty line.
    EXPECT_TRUE(TFrm_Main_Orlin::SplitCommandText(QByteArray("\0", 1)).isEmpty());
}

} // namespace
