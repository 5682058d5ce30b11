// Drawings in a chat of three against the test service on a loopback address of its own: kim in
// a signed-in main window, lee and park each on a bare session link that records what the
// service relays. Each of lee's and park's views is a chat window of the session fed with the
// bytes their link received, stored in a history of its own.
#include "../testserver/MessageServerHarness.h"
#include "BareChatMember.h"
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "conversations/ConversationContext.h"
#include "conversations/InkChat.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingHistory.h"
#include "history/HistoryServices.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QTextBlock>

namespace {

// A participant's own view of the session.
struct View
{
    // The context is filled before the window is built from it. The session code is set by hand,
    // because this window did not open or join the session itself.
    explicit View(RecordingMainWindow &main, const QByteArray &session)
    {
        context.Main = &main;
        context.History = &history;
        window = new TFrm_Dialog(nullptr, context, false, false);
        window->SessionCode = session;
    }
    // The destructor body runs before the members are destroyed, so the window goes while the
    // history and context it was given still exist. If the window is already gone, the QPointer
    // gives null and the delete does nothing.
    ~View() { delete window.data(); }
    RecordingHistory history;
    TConversationContext context;
    QPointer<TFrm_Dialog> window;
};

// Walks each block's fragments and counts the images whose name starts with "rtfpict:"; an image
// under another kind of name is left out.
int Pictures(const TFrm_Dialog *d)
{
    int count = 0;
    for (QTextBlock b = d->MRedt_View->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() &&
                it.fragment().charFormat().toImageFormat().name().startsWith(QStringLiteral("rtfpict:")))
                ++count;
    return count;
}

class InkOnLoopback : public ChatLoopbackFixture
{
protected:
    InkOnLoopback()
        : ChatLoopbackFixture(orlin::test::Loopback(1))
    {}

    // Calls LoginRoadFixture::SetUp by name, passing over whatever ChatLoopbackFixture would do in
    // a SetUp of its own; the sign-in follows explicitly, as kim.
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        StartAndSignIn(QStringLiteral("kim"));
        // A failed ASSERT leaves only the function it stands in, so a sign-in that failed has to
        // be noticed here before lee and park log in.
        if (HasFatalFailure())
            return;
        for (auto *m : {&lee, &park}) {
            ASSERT_TRUE((*m)->link.Login(address));
            (*m)->ms.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        }
    }
    // The chats close while lee and park are still connected. Both are then released before the
    // base teardown; left to the fixture's destructor, they would outlive it.
    void TearDown() override
    {
        CloseChats();
        lee.reset();
        park.reset();
        ChatLoopbackFixture::TearDown();
    }
    // Looks the person up afresh on each call and returns a copy, or a default record when the
    // list has no such entry, so a test can poll it while the list is still filling.
    TBuddyInfo Buddy(const QByteArray &id) const
    {
        const TBuddyInfo *b = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1}));
        return b ? *b : TBuddyInfo();
    }
    // A press and a release at the same point, with no move between them, make the whole drawing.
    static void Draw(TFrm_Dialog *chat, QPoint at)
    {
        QTest::mousePress(chat->Ink->ImgInkChat, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(chat->Ink->ImgInkChat, Qt::LeftButton, Qt::NoModifier, at);
    }
    static int InkCount(BareChatMember &m) { return int(m.link.main.ReceivedInk.size()); }

    std::unique_ptr<BareChatMember> lee = std::make_unique<BareChatMember>(QStringLiteral("lee"));
    std::unique_ptr<BareChatMember> park = std::make_unique<BareChatMember>(QStringLiteral("park"));
};

} // namespace

TEST_F(InkOnLoopback, ADrawingReachesEveryoneOnceAndAWhisperedOneOnlyItsTarget)
{
    // Buddy returns a copy, so both must be online before their records are handed to the chat
    // window; a record taken earlier would keep the old status.
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy(DemoIds("lee")).StatusCode()); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy(DemoIds("park")).StatusCode()); }, 5000));
    auto *chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Buddy(DemoIds("lee"))}).Window);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
    const QByteArray session = chat->SessionCode;
    lee->ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    // SessionMembers does not count kim himself: it is 1 with lee in the session and 2 once park
    // has entered.
    ASSERT_TRUE(spinUntil([&] { return chat->SessionMembers.size() == 1; }, 5000));
    chat->InviteSelected({Buddy(DemoIds("park"))});
    // park enters only after the invitation has reached his link, so his entry follows kim's
    // invitation and not merely a session code known to the test.
    ASSERT_TRUE(park->link.Heard(DemoIds(QStringLiteral("ReceiveLAU 4 kim "))));
    park->ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    ASSERT_TRUE(spinUntil([&] { return chat->SessionMembers.size() == 2; }, 5000));
    chat->show();
    chat->MBImg_InkModeClick();

    // A clean pad sends nothing.
    chat->Btn_SendClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("보내려는 내용이 없습니다.")});

    // kim draws; the service relays it to lee, park and kim himself.
    Draw(chat, QPoint(10, 10));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return InkCount(*lee) == 1 && InkCount(*park) == 1; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return Pictures(chat) == 1; }, 5000));
    const QString heard = DemoIds(QStringLiteral("ReceiveINK 0 kim lee,park,kim 2  ")) + QString::fromUtf8(session);
    // The expected line is escaped because CountCalls takes a pattern, and characters in the
    // session code could otherwise act as operators.
    EXPECT_EQ(lee->link.main.CountCalls(QRegularExpression::escape(heard)), 1);
    EXPECT_EQ(lee->link.main.ReceivedInk[0], park->link.main.ReceivedInk[0]);

    // The bare links only record, so each received drawing is passed by hand to a window, with the
    // sender and target list of the relayed line.
    View leeView(lee->link.main, session), parkView(park->link.main, session);
    leeView.window->ReceiveINK("0", DemoIds("kim"), lee->link.main.ReceivedInk[0], session, DemoIds("lee,park,kim"));
    parkView.window->ReceiveINK("0", DemoIds("kim"), park->link.main.ReceivedInk[0], session, DemoIds("lee,park,kim"));
    const std::vector<const TFrm_Dialog *> views{chat, leeView.window.data(), parkView.window.data()};
    for (const TFrm_Dialog *d : views) {
        EXPECT_EQ(Pictures(d), 1);
        EXPECT_TRUE(d->MRedt_View->document()->toPlainText().contains(UserInfo->UserName)) << "kim's header";
    }
    for (const View *v : {&leeView, &parkView})
        EXPECT_EQ(
            v->history.Calls.filter(QRegularExpression(DemoIds(QStringLiteral("^SaveInDialog(Temp)? \\S+ kim I \\{"))))
                .size(),
            1);
    int skip = 0;
    QStringList senders;
    QList<THistoryPacketData> stored;
    // kim is both the sender and one of the targets, yet his own history holds a single entry for
    // the drawing.
    ASSERT_EQ(window->DmHistory()->ViewInDialog(QString::fromUtf8(session), skip, senders, stored), 1);
    EXPECT_EQ(stored[0].ContentsType, "I");
    EXPECT_TRUE(stored[0].Packet.startsWith("{\\rtf1 {\\pict\\dibitmap "));

    // Whispered to lee: lee and kim hear it, park does not.
    chat->Cb_Man2Man->setCurrentIndex(1);
    // Checks that entry 1 of the list really is lee before anything is drawn, so that the whisper
    // cannot go to park unnoticed.
    ASSERT_EQ(chat->Cb_Man2Man->currentData().toByteArray(), DemoIds("lee"));
    Draw(chat, QPoint(30, 20));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return InkCount(*lee) == 2 && Pictures(chat) == 2; }, 5000));
    // The whispered line carries 10 where the open one carried 0, and its targets are lee,kim
    // instead of lee,park,kim.
    EXPECT_EQ(lee->link.main.Calls.filter(QRegularExpression(DemoIds(QStringLiteral("^ReceiveINK 10 kim lee,kim 2  "))))
                  .size(),
              1);
    // There is no event to wait for when nothing should arrive, so a short pause gives a stray
    // relay time to show up before park's count is read.
    QTest::qWait(100);
    EXPECT_EQ(InkCount(*park), 1);

    // Two drawings from one sender share one header.
    const QString view = chat->MRedt_View->document()->toPlainText();
    // kim's name would appear twice if the whispered drawing had started a header of its own.
    EXPECT_EQ(view.count(UserInfo->UserName), 1) << view.toStdString();
}
