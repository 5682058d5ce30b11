#pragma once
// A second messenger for the two-messenger chat tests: this test binary run again as a demo user's
// own program (ChatPeerProgram.DISABLED_SignsInTellsWhatItsChatsShowAndEndsOnASignal, in
// EndedPartnerLoopbackTest.cpp). It signs in at the address the test names, tells on standard
// output what its chat windows show and how they stand, takes a person's commands on standard
// input, and ends as the program does on a terminate signal.
//
// Told: "READY"; "SHOWS <line>" for each new line of a chat view; whenever it changes, "CHATS <n>"
// followed by " [input=<0|1> members=<n> info=<info line>]" for each window; "BOX <text>" for each
// box a window showed; "NOTICE <text>" for each of the main window's; "ENDED".
// Commands, each told "DONE <command>" once done: "CHAT <login>" (대화하기 to that demo user, once
// he shows online), "SAY <text>" (typed into the newest chat window and sent with Enter), "TYPE
// <text>" (typed there and not sent).
#include "ChatLoopbackFixture.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uType.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <initializer_list>

inline const char *const PeerAddressVariable = "ORLIN_CHAT_PEER_ADDRESS";
inline const char *const PeerLoginVariable = "ORLIN_CHAT_PEER_LOGIN";

// The peer's side: the fixture its test body runs in.
class ChatPeerProgram : public ChatLoopbackFixture
{
protected:
    ChatPeerProgram()
        : ChatLoopbackFixture(qEnvironmentVariable(PeerAddressVariable))
    {}
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        UseServiceAtAddress();
        CreateProgram();
    }
};

// The test's side: the peer's process.
class PeerProgram
{
public:
    // test names the peer's test body (the chat peer's by default).
    PeerProgram(
        const QString &address, const QString &login,
        const QString &test = QStringLiteral("ChatPeerProgram.DISABLED_SignsInTellsWhatItsChatsShowAndEndsOnASignal"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(PeerAddressVariable), address);
        env.insert(QString::fromLatin1(PeerLoginVariable), login);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    ~PeerProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Whether a line it told starts with word and holds text, within ms (the test's window is
    // served meanwhile).
    bool Told(const QString &word, const QString &text, int ms)
    {
        return spinUntil([&] { return LastTold(word, text) >= 0; }, ms);
    }
    // The index of the last told line that starts with word and holds text, or -1.
    int LastTold(const QString &word, const QString &text)
    {
        output += process.readAll();
        const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
        for (int i = int(lines.size()) - 1; i >= 0; --i)
            if (lines[i].startsWith(word) && lines[i].contains(text))
                return i;
        return -1;
    }
    // Whether the last state it told of its chats holds text, within ms.
    bool ChatsAre(const QString &text, int ms)
    {
        return spinUntil(
            [&] {
                const int last = LastTold(QStringLiteral("CHATS "), QString());
                return last >= 0 && QString::fromUtf8(output).split(QLatin1Char('\n'))[last].contains(text);
            },
            ms);
    }
    void Command(const QString &line)
    {
        process.write((line + QLatin1Char('\n')).toUtf8());
        process.waitForBytesWritten(5000);
    }
    // Sends the signals at once and waits until the program ended on its own with exit code 0.
    bool EndsOn(std::initializer_list<int> requests, int ms)
    {
        for (const int signal : requests)
            ::kill(pid_t(process.processId()), signal);
        const bool ended = spinUntil([&] { return process.state() == QProcess::NotRunning; }, ms);
        output += process.readAll();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // The program stops where it is, as a machine that hangs (the servers keep its connections),
    // and goes on later.
    void Freeze() { ::kill(pid_t(process.processId()), SIGSTOP); }
    void Thaw() { ::kill(pid_t(process.processId()), SIGCONT); }
    std::string Output()
    {
        output += process.readAll();
        return output.toStdString();
    }

    QProcess process;
    QByteArray output;
};

// A person types text into a chat's input and presses Enter.
inline void WriteAndSend(TFrm_Dialog *chat, const QString &text)
{
    if (chat->MREdt_Contents->PlainText() != text) {
        chat->MREdt_Contents->clear();
        // Korean comes composed: one key event carries the text the input method made.
        QTest::sendKeyEvent(QTest::Click, chat->MREdt_Contents, Qt::Key_unknown, text, Qt::NoModifier);
    }
    QTest::keyClick(chat->MREdt_Contents, Qt::Key_Return);
}

// lee in this test's window, kim in a program of his own.
class TwoMessengers : public ChatLoopbackFixture
{
protected:
    explicit TwoMessengers(const QString &address)
        : ChatLoopbackFixture(address)
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        StartAndSignIn(QStringLiteral("lee"));
    }
    void TearDown() override
    {
        kim.reset();
        CloseChats();
        ChatLoopbackFixture::TearDown();
    }

    TBuddyInfo Kim() const
    {
        const TBuddyInfo *kim = UserInfo->BuddyList().FindBuddy(DemoId("kim").toUtf8(), "-1", KindSet({1}));
        return kim ? *kim : TBuddyInfo();
    }
    // kim's messenger started and signed in, and lee's list showing him online.
    void StartKim()
    {
        kim = std::make_unique<PeerProgram>(address, QStringLiteral("kim"));
        // Seconds on an idle machine: the program starts and signs in; the limit leaves room.
        ASSERT_TRUE(kim->Told(QStringLiteral("READY"), QString(), 120000)) << kim->Output();
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 20000));
    }
    static void Write(TFrm_Dialog *chat, const QString &text) { WriteAndSend(chat, text); }
    static QString View(TFrm_Dialog *chat) { return chat->MRedt_View->document()->toPlainText(); }

    std::unique_ptr<PeerProgram> kim;
};
