// A line held for a partner who left, still held when its window closes or the program ends, with
// the real history behind the chat window: stored as not delivered under every chat-saving
// setting, seen by another connection to the file and after the next sign-in. So is a line that
// nobody could take: for an invited partner who never enters, for a partner who went offline, for
// a chat with nobody in it.
#include "ConversationFixture.h"

#include "conversations/uDialogFrm.h"
#include "core/MTransparentRichEdit.h"
#include "history/DmHistory.h"
#include "history/HistoryRecords.h"
#include "history/MsgHistory.h"
#include "platform/SqliteDb.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

const QString Held = QStringLiteral("보내지 못한 대화: 어디 갔어요");

class HeldLineHistoryTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<TDmHistory>([] { return UserInfo ? UserInfo->UserID : QString(); },
                                             TDmHistory::Folders{dir.path() + QStringLiteral("/"), QString()});
        // As the messenger wires it: the setting of the signed-in user.
        store->SetDialogAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryDialog3) : 1; });
        store->Logon();
        ASSERT_TRUE(store->IsOpen());
        context.History = store.get();
    }
    void TearDown() override
    {
        ConversationFixture::TearDown();
        store.reset();
    }

    // kim's window with lee, who left; a line written to him is held while he is invited back.
    TFrm_Dialog *HoldALine()
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
        d->RequestERS(QStringLiteral("127.0.0.220"));
        d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        d->show();
        d->ReceiveEXS("S1", "lee");
        d->MREdt_Contents->setPlainText(QStringLiteral("어디 갔어요"));
        d->Btn_SendClick();
        EXPECT_EQ(main.Matching("SendLAU").size(), 1);
        EXPECT_TRUE(main.Matching("SendTextToMS").isEmpty());
        return d;
    }
    // The session's lines stored as not delivered, as another connection reads the file.
    int StoredBeside(const QString &held = Held)
    {
        platform::SqliteDb reader(store->DatabasePath(), platform::SqliteDb::OpenMode::ReadOnly);
        auto rows = reader.prepare("select FPacket from DIALOG7_PACKET where FSessionCode=?1");
        rows.bindText(1, QByteArray("S1", 3));
        int found = 0;
        while (rows.step())
            found += rows.columnBlob(0).contains(held.toUtf8());
        return found;
    }
    // The same after the next sign-in, through the history.
    int StoredAfterSignIn()
    {
        store->Logout();
        store->Logon();
        int skip = 0;
        QStringList senders;
        QList<THistoryPacketData> lines;
        store->ViewInDialog(QStringLiteral("S1"), skip, senders, lines);
        int found = 0;
        for (const THistoryPacketData &line : lines)
            found += line.ContentsType == "F" && QString::fromUtf8(line.Packet) == Held;
        return found;
    }

    // The members of the session as the message box lists it; empty when it is not listed.
    QByteArray ListedMembers()
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        QList<TDialogHistory> sessions;
        EXPECT_TRUE(store->ListInDialog(all, false, sessions));
        for (const TDialogHistory &session : sessions)
            if (session.SessionCode == "S1")
                return session.SenderID;
        return {};
    }

    QTemporaryDir dir;
    std::unique_ptr<TDmHistory> store;
};

TEST_F(HeldLineHistoryTest, AHeldLineIsStoredUnderEverySettingAtTheCloseAndAtTheEnd)
{
    struct Case
    {
        int setting; // 1 store, 2 do not, 3 ask
        bool atTheEnd;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {1, true}, {2, true}, {3, true}};
    for (const Case &c : cases) {
        const std::string name = "setting " + std::to_string(c.setting) + (c.atTheEnd ? " at the end" : " at the close");
        ASSERT_TRUE(store->DeleteInDialog(QStringLiteral("S1"), true) >= 0) << name;
        main.Calls.clear();
        boxes.clear();
        user->AutoSaveHistoryDialog3 = c.setting;
        TFrm_Dialog *d = HoldALine();
        if (c.atTheEnd)
            TFrm_Dialog::LeaveAllSessions();
        else
            d->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(TFrm_Dialog::DialogCount(), 0) << name;
        EXPECT_EQ(StoredBeside(), 1) << name;
        EXPECT_EQ(StoredAfterSignIn(), 1) << name;
        // Listed in the message box with the partner it was written to, though nothing else of
        // the chat was stored.
        EXPECT_TRUE(ListedMembers().contains("lee")) << name;
        // The close says where the line went; the end has nobody to tell.
        if (c.atTheEnd)
            EXPECT_TRUE(boxes.isEmpty()) << name;
        else
            EXPECT_EQ(boxes, QStringList{QStringLiteral("상대방에게 보내지 못한 대화를 메시지 보관함에 저장했습니다."
                                                        "\r\n\r\n어디 갔어요")})
                << name;
    }
}

// A line that nobody could take stays in the input (or comes back into it after the wait) and is
// kept as not delivered at the close and at the end, listed with whom it was written to.
TEST_F(HeldLineHistoryTest, ALineNobodyTookIsKeptAtTheCloseAndAtTheEnd)
{
    context.AnswerWaitMs = 100;
    main.RMSAnswer = QStringLiteral("127.0.0.220");
    context.Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
        return QMessageBox::Yes;
    };
    const QString typed = QStringLiteral("받으면 연락 주세요");
    const QString kept = QStringLiteral("보내지 못한 대화: ") + typed;
    // The first entry of the participant list, or nothing.
    auto firstEntry = [](TFrm_Dialog *d) {
        return d->TV_Buddy->topLevelItemCount() > 0 ? d->TV_Buddy->topLevelItem(0)->text(0) : QString();
    };
    // kim's new chat, as the main window opens it for the people given.
    auto open = [&](const TArrBuddyInfo &people) {
        auto *d = new TFrm_Dialog(nullptr, context, true, false);
        for (const TBuddyInfo &b : people)
            d->AddRequestBuddy(b, true);
        d->MakeSession(QByteArray());
        d->ReceiveMKS("echo", "S1");
        d->show();
        return d;
    };
    struct Case
    {
        const char *name;
        std::function<TFrm_Dialog *()> start;
        bool waited;       // held while lee is waited for, back in the input after the wait
        QByteArray listed; // who the message box lists the chat with
    };
    const Case cases[] = {
        {"lee was invited and never enters",
         [&] {
             TFrm_Dialog *d = open({Person("lee", QStringLiteral("이영희"))});
             // Named while he is waited for, though he is no participant yet.
             EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("이영희")));
             EXPECT_EQ(d->TV_Buddy->topLevelItemCount(), 1);
             EXPECT_TRUE(firstEntry(d).endsWith(QStringLiteral("(응답 대기 중)")));
             EXPECT_TRUE(d->PartnerId.isEmpty());
             return d;
         },
         true, "lee"},
        {"lee left and went offline",
         [&] {
             auto *d = new TFrm_Dialog(nullptr, context, false, false);
             d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
             d->RequestERS(QStringLiteral("127.0.0.220"));
             d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
             d->show();
             d->ReceiveEXS("S1", "lee");
             TBuddyStatus offline;
             offline.SetId("lee");
             offline.SetStatusCode("OFF");
             d->ChangeBuddyStatus(offline);
             return d;
         },
         false, "lee"},
        {"nobody is in the chat", [&] { return open({Person("lee", QStringLiteral("이영희"), "OFF")}); }, false, "kim"},
    };
    for (const Case &c : cases) {
        for (const bool atTheEnd : {false, true}) {
            const std::string name = std::string(c.name) + (atTheEnd ? " at the end" : " at the close");
            ASSERT_TRUE(store->DeleteInDialog(QStringLiteral("S1"), true) >= 0) << name;
            main.Calls.clear();
            TFrm_Dialog *d = c.start();
            d->MREdt_Contents->setPlainText(typed);
            d->Btn_SendClick();
            EXPECT_TRUE(main.Matching("SendTextToMS").isEmpty()) << name;
            if (c.waited) {
                EXPECT_EQ(main.Matching("SendLAU").size(), 1) << name; // the invitation at the start only
                EXPECT_TRUE(d->MREdt_Contents->PlainText().isEmpty()) << name;
                QTest::qWait(3 * context.AnswerWaitMs);
                EXPECT_TRUE(d->MRedt_View->document()->toPlainText().contains(
                    QStringLiteral("이영희 님이 응답하지 않아 대화를 보내지 못했습니다.")))
                    << name;
                EXPECT_TRUE(firstEntry(d).endsWith(QStringLiteral("(응답 없음)"))) << name;
            }
            EXPECT_EQ(d->MREdt_Contents->PlainText(), typed) << name;
            boxes.clear();
            if (atTheEnd)
                TFrm_Dialog::LeaveAllSessions();
            else
                d->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(TFrm_Dialog::DialogCount(), 0) << name;
            EXPECT_EQ(StoredBeside(kept), 1) << name;
            EXPECT_TRUE(ListedMembers().contains(c.listed)) << name;
            if (!atTheEnd)
                EXPECT_TRUE(!boxes.isEmpty() && boxes.last().startsWith(QStringLiteral(
                                                    "상대방에게 보내지 못한 대화를 메시지 보관함에 저장했습니다.")))
                    << name << " " << boxes.join('|').toStdString();
        }
    }
}

} // namespace
