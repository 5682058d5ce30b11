// A server may hand out a chat's code again (its restart): kim's chat with lee, then his chat with
// park under the same code, with the real history behind the windows. Each chat is its own row
// with its own people and lines, under either chat-saving setting, also for a line that arrives
// after the window closed; a chat that goes on in its session keeps its one row.
#include "ConversationFixture.h"

#include "conversations/ChatLines.h"
#include "conversations/UnseenChatLine.h"
#include "conversations/uDialogFrm.h"
#include "history/DmHistory.h"
#include "history/HistoryRecords.h"
#include "protocol/uMsgPacketInfo.h"

#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {

// A chat line of sender's in session, as the message server hands it back.
std::unique_ptr<TMsgPacketData> ChatLineOf(const QByteArray &sender, const QByteArray &session, const QString &text)
{
    chatlines::TChatLine line;
    line.WindowKey = "K";
    line.SessionCode = session;
    line.SenderId = sender;
    line.SenderName = sender;
    line.Rtf = "{\\rtf1\\ansi " + text.toUtf8() + "\\par}";
    line.PlainText = text;
    line.Font = QFont(QStringLiteral("굴림"), 9);
    line.Color = Qt::black;
    auto data = std::make_unique<TMsgPacketData>();
    const auto packet = chatlines::MakeChatPacket(line);
    for (const QByteArray &frame : packet->Frames) {
        TMsgPacket chunk = TMsgPacketRecv(frame, true).Packet;
        data->AddPacket(chunk);
    }
    data->Combine(true, false);
    return data;
}

class ChatFilingTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<TDmHistory>([] { return UserInfo ? UserInfo->UserID : QString(); },
                                             TDmHistory::Folders{dir.path() + QStringLiteral("/"), QString()});
        store->SetDialogAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryDialog3) : 1; });
        store->Logon();
        ASSERT_TRUE(store->IsOpen());
        context.History = store.get();
        context.Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
    }
    void TearDown() override
    {
        ConversationFixture::TearDown();
        store.reset();
    }

    // kim's window in session with partner, who says something; kim answers.
    TFrm_Dialog *Chat(const char *partner, const QString &name, const QByteArray &session)
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person(partner, name), session);
        d->RequestERS(QStringLiteral("127.0.0.233"));
        d->ReceiveERS("10", session, Person("kim", QStringLiteral("김철수")));
        d->show();
        d->SaveInDialog(*ChatLineOf(partner, session, QStringLiteral("hello from ") + QLatin1String(partner)));
        d->SaveInDialog(*ChatLineOf("kim", session, QStringLiteral("hello ") + QLatin1String(partner)));
        return d;
    }
    static void Close(TFrm_Dialog *d)
    {
        d->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each stored chat as its members, then the senders of its lines in order.
    QStringList Rows()
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        QList<TDialogHistory> chats;
        EXPECT_TRUE(store->ListInDialog(all, false, chats));
        QStringList rows;
        for (const TDialogHistory &chat : chats) {
            QList<QByteArray> members = chat.SenderID.split(' ');
            std::sort(members.begin(), members.end());
            QStringList senders, infos;
            QList<THistoryPacketData> lines;
            for (int skip = 0, read = 1; read > 0;) {
                lines.clear();
                read = store->ViewInDialog(QString::fromUtf8(chat.SessionCode), skip, infos, lines);
                for (const THistoryPacketData &line : lines)
                    senders << QString::fromUtf8(line.SenderID);
            }
            rows << QString::fromUtf8(members.join(',')) + QLatin1String(": ") + senders.join(QLatin1Char(' '));
        }
        rows.sort();
        return rows;
    }

    QTemporaryDir dir;
    std::unique_ptr<TDmHistory> store;
};

TEST_F(ChatFilingTest, ANewChatUnderACodeOfAnotherChatIsStoredAsItsOwnRow)
{
    for (const int setting : {1, 3}) { // 자동 저장하기; asked at the close (staged until then)
        const std::string name = "setting " + std::to_string(setting);
        user->AutoSaveHistoryDialog3 = setting;
        const QByteArray code = "CS" + QByteArray::number(setting);

        Close(Chat("lee", QStringLiteral("이영희"), code));
        TFrm_Dialog *park = Chat("park", QStringLiteral("박민수"), code);
        // Going on in the session: hidden and shown again, more lines, the same row.
        park->hide();
        park->show();
        park->SaveInDialog(*ChatLineOf("park", code, QStringLiteral("still here")));
        Close(park);
        // park's last line arrives after the window closed: under park's chat too.
        ASSERT_TRUE(
            chatlines::StoreUnseenLine(*store, *ChatLineOf("park", code, QStringLiteral("bye")), main.GetServerTime()));
        EXPECT_EQ(Rows(),
                  (QStringList{QStringLiteral("kim,lee: lee kim"), QStringLiteral("kim,park: park kim park park")}))
            << name;

        // The same people entering the session again: their chat goes on in its row.
        Close(Chat("park", QStringLiteral("박민수"), code));
        EXPECT_EQ(Rows(), (QStringList{QStringLiteral("kim,lee: lee kim"),
                                       QStringLiteral("kim,park: park kim park park park kim")}))
            << name;

        // The next round starts from an empty history.
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        QList<TDialogHistory> chats;
        ASSERT_TRUE(store->ListInDialog(all, false, chats));
        for (const TDialogHistory &chat : chats)
            ASSERT_GE(store->DeleteInDialog(QString::fromUtf8(chat.SessionCode), true), 0);
    }
}

} // namespace
