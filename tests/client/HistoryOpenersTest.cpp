// Opening a stored file transfer again from the history: the send-file limits, the person taken
// from the user's lists or as a temporary online record (with a presence request once a window
// is open), and the window filled from the stored rows.
#include "MainWindowFixture.h"
#include "core/BuddyInfoList.h"
#include "fakes/RecordingHistory.h"

#include <QRegularExpression>

namespace {

TBuddyInfo Listed(const QByteArray &id, const QByteArray &status, const QByteArray &block = "N")
{
    TBuddyInfo b;
    b.SetUID(id);
    b.SetName("N-" + id);
    b.SetKind(1);
    b.SetGroupID("G");
    b.SetStatusCode(status);
    b.SetBlockFlag(block);
    return b;
}

class HistoryOpeners : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.MakeHistory = [this] {
                auto fake = std::make_unique<RecordingHistory>();
                history = fake.get();
                return fake;
            };
        };
        Create();
        window->recordOpeners = false;
        LogIn();
        UserInfo->StatusCode = "ONL";
        ASSERT_TRUE(history);
        history->TextAnswer = QStringLiteral("memo");
        TFileTransferInfo a, b;
        // As the history reads a row back: the stored text, and the path it names.
        a.FileName = "/home/kim/a.txt";
        a.Path = QStringLiteral("/home/kim/a.txt");
        a.Size = 3;
        b.FileName = "/home/kim/b.bin";
        b.Path = QStringLiteral("/home/kim/b.bin");
        b.Size = 70000;
        history->FilesAnswer = {a, b};
        for (const TBuddyInfo &b : {Listed("org.on", "ONL"), Listed("org.off", "OFF"), Listed("org.bad", "ONL", "Y")}) {
            auto record = std::make_unique<TBuddyInfo>(b);
            ASSERT_GE(UserInfo->BuddyList().AddBuddy(record, false), 0);
        }
    }

    RecordingHistory *history = nullptr;
};

TEST_F(HistoryOpeners, RefusalsPeopleAndFilling)
{
    const QString offline = QString::fromUtf8("오프라인 상태에서는 파일 보내기를 할 수 없습니다.");
    const QString limit = QString::fromUtf8("파일 보내기 창은 최대 10개까지 열 수 있습니다.");
    const QStringList sendFilled{"ShowForeground TFrm_SendFile", "SendFileAddReceiver TFrm_SendFile PEER",
                                 "SendFileRefreshReceivers TFrm_SendFile",
                                 "SendFileShowStored TFrm_SendFile memo /home/kim/a.txt|/home/kim/b.bin"};
    const QStringList recvFilled{"ShowForeground TFrm_RecvFile", "RecvFileSetSender TFrm_RecvFile PEER",
                                 "RecvFileShowStored TFrm_RecvFile memo /home/kim/a.txt:3|/home/kim/b.bin:70000"};
    struct Case
    {
        const char *name;
        bool resend;
        QByteArray peer;
        QByteArray userStatus = "ONL";
        int sendFiles = 0;
        QString notice;
        // Window calls after creation; PEER stands for the person's line, dropped when "-".
        QByteArray receiver = "org.on N-org.on";
        bool presenceAsked = false;
    };
    const Case cases[] = {
        {"offline user", true, "org.on", "OFF", 0, offline},
        {"offline user, receive side", false, "org.on", "OFF", 0, offline},
        {"ten send windows", true, "org.on", "ONL", 10, limit},
        {"ten send windows also bar the receive side", false, "org.on", "ONL", 10, limit},
        {"nine send windows", true, "org.on", "ONL", 9},
        {"listed online person", false, "org.on"},
        {"listed offline person is not handed over", true, "org.off", "ONL", 0, {}, "-"},
        {"blocked person is not handed over", false, "org.bad", "ONL", 0, {}, "-"},
        {"unknown person: temporary online record, then presence asked",
         true,
         "other.choi",
         "ONL",
         0,
         {},
         "other.choi Choi",
         true},
        {"unknown person on the receive side", false, "other.choi", "ONL", 0, {}, "other.choi Choi", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        transfer.Calls.clear();
        transfer.SendFiles = c.sendFiles;
        window->Calls.clear();
        history->Calls.clear();
        notices.clear();
        UserInfo->StatusCode = c.userStatus;
        const QByteArray name = c.peer == "other.choi" ? "Choi" : "N-" + c.peer;
        QWidget *opened = c.resend ? window->ResendFileFromHistory(c.peer, name, "S1", "U1")
                                   : window->OpenRecvFileFromHistory(c.peer, name, "S1", "U1");
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(opened, nullptr);
            EXPECT_EQ(notices, QStringList{c.notice});
            EXPECT_TRUE(transfer.Calls.isEmpty());
            EXPECT_TRUE(window->Calls.filter("SendBSN").isEmpty());
            continue;
        }
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(notices.isEmpty());
        QStringList expected{c.resend ? "CreateSendFile TFrm_SendFile S1" : "CreateRecvFile TFrm_RecvFile S1"};
        for (QString line : c.resend ? sendFilled : recvFilled) {
            if (!line.endsWith("PEER"))
                expected << line;
            else if (c.receiver != "-")
                // The send window is told the id only; the receive window the id, name and status.
                expected << line.replace("PEER", c.resend ? QString::fromUtf8(c.receiver.split(' ')[0])
                                                          : QString::fromUtf8(c.receiver) + " ONL");
        }
        // Windows by their class: each case opens its own.
        EXPECT_EQ(QStringList(transfer.Calls).replaceInStrings(QRegularExpression("#\\d+"), QString()), expected);
        // Sent rows are stored under the user's own id, received ones under the sender's.
        EXPECT_EQ(history->Calls,
                  QStringList{(c.resend ? "ViewInSendFile org.kim" : "ViewInRecvFile " + c.peer) + " S1 U1"});
        EXPECT_EQ(window->Calls.filter("SendBSN"),
                  c.presenceAsked ? QStringList{"SendBSN " + c.peer + " 1 "} : QStringList{});
    }
    // An empty id opens nothing and says nothing.
    transfer.Calls.clear();
    EXPECT_EQ(window->ResendFileFromHistory("", "x", "S1", "U1"), nullptr);
    EXPECT_EQ(window->OpenRecvFileFromHistory("", "x", "S1", "U1"), nullptr);
    EXPECT_TRUE(transfer.Calls.isEmpty());
}

} // namespace
