// "쪽지로 보내기" against the messenger's own command window: the ten lines it receives, the
// composer it opens for the note's user, and nothing for a note of another user.
#include "NoteWindowFixture.h"
#include "client/MainWindowFixture.h"

using namespace memvo;

namespace {

// Drives a note's send command into a logged-in messenger window within one process and checks
// both ends of the trip. SetUp puts a recording handler on the command window, so a packet lands
// in received and then goes on to the real CopyDataReceived, whose effect shows in window->Calls.
// NoteOf supplies the note, and the events must be run before Calls is read.
class SendToMessenger : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Create();
        HideProgram();
        LogIn(); // org.kim, login id kim
        window->CommandWindow()->setCopyDataHandler([this](quint32 dwData, const QByteArray &data) {
            received << data;
            return window->CopyDataReceived(dwData, data);
        });
        context.TimerScale = 0.02;
    }
    void TearDown() override
    {
        // Loops over a copy of the list, so a note leaving the program's own list on delete cannot
        // upset the iteration.
        for (TFrm_NewNote *note : QList<TFrm_NewNote *>(TFrm_NewNote::NoteWindows()))
            delete note;
        MainWindowFixture::TearDown();
    }

    TFrm_NewNote *NoteOf(const QString &userId, const QString &text)
    {
        context.UserId = userId;
        auto *note = new TFrm_NewNote(context, 0, true);
        note->show();
        // The text goes in only after Tm_Start has stopped, so the note's start cannot run after
        // it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        note->Editor()->setPlainText(text);
        return note;
    }

    TMemvoContext context;
    QByteArrayList received;
};

} // namespace

TEST_F(SendToMessenger, TheNotesTextOpensTheComposerOfItsUser)
{
    TFrm_NewNote *note = NoteOf(QStringLiteral("org.kim"), QString::fromUtf8("회의 = 3시\r\n2층 회의실"));
    for (QAction *action : note->MainMenu()->actions())
        if (action->text() == QString::fromUtf8("쪽지로 보내기"))
            action->trigger();
    ASSERT_EQ(received.size(), 1);
    // The text must stay one line of the packet: a space becomes %20, "=" %61 (its decimal code)
    // and the whole CR LF a single %21.
    EXPECT_EQ(received[0], QByteArray("Tavin Messenger\r\n/sendmsg\r\norg.kim\r\n\r\n\r\n") +
                               QString::fromUtf8("회의%20%61%203시%212층%20회의실").toUtf8() +
                               QByteArray("\r\n\r\n\r\n\r\n1") + '\0');
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // No recipients, the person's own choice for offline recipients, no receipt, no files.
    ASSERT_EQ(window->Calls.size(), 1);
    EXPECT_TRUE(window->Calls[0].startsWith("OpenSendMsgTo  ")) << window->Calls[0].toStdString();
    EXPECT_TRUE(window->Calls[0].endsWith(QString::fromUtf8(" false  회의 = 3시\r\n2층 회의실")));
}

TEST_F(SendToMessenger, ANoteOfAnotherUserIsNotTaken)
{
    NoteOf(QStringLiteral("org.lee"), QStringLiteral("hello"))->SendToMessenger();
    // One packet did arrive, so empty Calls below mean the messenger, logged in as org.kim, turned
    // it down.
    ASSERT_EQ(received.size(), 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->Calls.isEmpty()) << window->Calls.join('\n').toStdString();
}
