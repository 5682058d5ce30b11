// The received-note window: where it opens, storing before showing, the read confirmation, the
// windows of unread stored notes and a peer's rich text.
#include "ConversationFixture.h"

#include "conversations/uRecvMsgFrm.h"
#include "core/Emoticon.h"
#include "core/MTransparentRichEdit.h"
#include "protocol/uMsgPacketInfo.h"

#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

// Fields a test varies; the addressees and the one attachment are fixed in Frame. Session and
// Unique together with the sender make the key FindByKey looks for.
struct TNote
{
    QByteArray Sender = "lee";
    QString SenderName = QStringLiteral("이영희");
    QByteArray Session = "N1", Unique = "U1", Kind = "1";
    QByteArray Body = "{\\rtf1\\ansi hello\\par}";
    QString Confirm = QStringLiteral("1"), Instruction, FormSize = QStringLiteral("400 500"), Title;
};

QByteArray Frame(const TNote &n)
{
    TMsgPacketSend send(n.Kind, QByteArray(), n.Unique, n.Session, n.Sender, Cp949::fromUnicode(n.SenderName), n.Body,
                        QStringLiteral("hello"), QDateTime(), 0);
    send.AddRecv(QStringLiteral("kim"), QStringLiteral("김철수"));
    send.AddRecv(QStringLiteral("park"), QStringLiteral("박민수"));
    send.AddRefRecv(QStringLiteral("choi"), QStringLiteral("최"));
    send.AddHrefRecv(QStringLiteral("jung"), QStringLiteral("정"));
    send.AddAttach(QStringLiteral("/home/lee/a/b/../a.txt"), QStringLiteral("lee_U1(0).enc1"), QStringLiteral("F-1"));
    send.SetTitle(n.Title);
    send.SetConfirmMSG(n.Confirm);
    send.SetInstructionMSG(n.Instruction);
    send.SetDate(QDateTime(QDate(2024, 3, 3), QTime(9, 0, 0)));
    send.FormSize = n.FormSize.toUtf8();
    send.MakePacket();
    return send.Frame;
}

std::unique_ptr<TMsgPacketData> Note(const TNote &n)
{
    auto data = std::make_unique<TMsgPacketData>();
    TMsgPacket chunk = TMsgPacketRecv(Frame(n), true).Packet;
    data->AddPacket(chunk);
    data->Combine(true, false);
    return data;
}

} // namespace

class ReceivedNoteTest : public ConversationFixture
{};

TEST(ReceivedNotePlacement, SizeCornerCascadeAndWorkArea)
{
    // With these sizes the corners can be worked out by hand: a 400 by 500 window leaves 1000 -
    // 400 = 600 across and 800 - 500 = 300 down.
    const QRect wa(0, 0, 1000, 800);
    // Used for whatever the note doesn't settle: "300 x" takes the width 300 but keeps this height
    // of 500, and position 4 with no previous window keeps this corner, (300, 150).
    const QRect start(300, 150, 400, 500);
    const struct
    {
        // Sizes above the work area are cut to it, so "5000 5000" becomes 1000 by 800. At x = 300
        // that would stick out, which sends the window to (10, 10).
        QString formSize;
        bool byCorner;
        // 0 to 3 are the corners upper left, lower left, upper right and lower right; 4 leaves the
        // start position.
        int pos;
        // Corner of the window opened before. The next one moves by 10 each way: (300, 150) gives
        // (310, 160), but with the lower right corner chosen the step goes inwards, from (500,
        // 200) to (490, 190). From (600, 300) the step gives 610 + 400 = 1010, past the right edge
        // of 1000, hence (10, 10).
        std::optional<QPoint> previous;
        QRect expected;
    } cases[] = {
        {QStringLiteral("300 200"), false, 4, std::nullopt, QRect(300, 150, 300, 200)},
        {QStringLiteral("-1 -1"), false, 4, std::nullopt, QRect(10, 10, 1000, 800)}, // whole area, then (10, 10)
        {QStringLiteral("300 x"), false, 4, std::nullopt, QRect(300, 150, 300, 500)},
        {QStringLiteral("5000 5000"), false, 4, std::nullopt, QRect(10, 10, 1000, 800)},
        {QStringLiteral("400 500"), true, 0, std::nullopt, QRect(0, 0, 400, 500)},
        {QStringLiteral("400 500"), true, 1, std::nullopt, QRect(0, 300, 400, 500)},
        {QStringLiteral("400 500"), true, 2, std::nullopt, QRect(600, 0, 400, 500)},
        {QStringLiteral("400 500"), true, 3, std::nullopt, QRect(600, 300, 400, 500)},
        {QStringLiteral("400 500"), true, 4, std::nullopt, QRect(300, 150, 400, 500)},
        {QStringLiteral("400 500"), true, 4, QPoint(600, 300), QRect(10, 10, 400, 500)}, // would leave the area
        {QStringLiteral("400 500"), true, 3, QPoint(500, 200), QRect(490, 190, 400, 500)},
        {QStringLiteral("400 500"), true, 4, QPoint(300, 150), QRect(310, 160, 400, 500)},
    };
    for (const auto &c : cases) {
        TFrm_RecvMsg::TPlacement p;
        p.Start = start;
        p.WorkArea = wa;
        p.FormSize = c.formSize;
        p.ByCorner = c.byCorner;
        p.ViewMsgPos = c.pos;
        p.Previous = c.previous;
        EXPECT_EQ(TFrm_RecvMsg::Place(p), c.expected) << c.formSize.toStdString() << ' ' << c.pos;
    }
}

TEST_F(ReceivedNoteTest, ANoteIsStoredBeforeItShowsAndAFailedStoreShowsNothing)
{
    // The last argument, 1, stands for a note that has just arrived and is still to be stored; 0,
    // used elsewhere, for one opened from storage.
    QPointer<TFrm_RecvMsg> w = new TFrm_RecvMsg(nullptr, context, *Note({}), 1);
    ASSERT_TRUE(w->ViewMsg(false));
    const QStringList stored = history.Calls.filter(QStringLiteral("SaveInRecvMSG"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().startsWith(QStringLiteral("SaveInRecvMSG lee N1 U1 4 hello")));
    EXPECT_TRUE(stored.first().contains(QStringLiteral("F:1,V:0,U:0")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->KeepHidden);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("받은 쪽지 - ")));
    EXPECT_EQ(w->AttachRows.size(), 1);
    ASSERT_EQ(w->VST_File->topLevelItemCount(), 1);
    // The sender's folders are not shown, nor used for the name it is saved under.
    EXPECT_EQ(w->VST_File->topLevelItem(0)->text(0), QStringLiteral("a.txt"));
    EXPECT_EQ(w->AttachRows.first().Name, QStringLiteral("a.txt"));
    EXPECT_EQ(main.Matching("CheckNewMsg"), QStringList{"CheckNewMsg true"});

    // A 0 from the store is a failure. It serves for one call only: the two notes after it are
    // stored again.
    history.Results = {0};
    QPointer<TFrm_RecvMsg> failed = new TFrm_RecvMsg(nullptr, context, *Note({}), 1);
    EXPECT_FALSE(failed->ViewMsg(false));
    // No event loop runs between these lines, and a deferred deletion acts only when its event is
    // delivered, so the test delivers it. Without this the pointer would still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(failed.isNull());

    // Too many unread: stored, closed at once; an instruction note opens all the same.
    QPointer<TFrm_RecvMsg> closed = new TFrm_RecvMsg(nullptr, context, *Note({}), 1);
    EXPECT_TRUE(closed->ViewMsg(true));
    TNote instruction;
    instruction.Instruction = QStringLiteral("1");
    QPointer<TFrm_RecvMsg> shown = new TFrm_RecvMsg(nullptr, context, *Note(instruction), 1);
    EXPECT_TRUE(shown->ViewMsg(true));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(ReceivedNoteTest, TheNoteIsStoredWithItsTextBeforeItsBodyIsLaidOut)
{
    TNote n;
    n.Body = "{\\rtf1\\ansi first line\\par second line\\par}";
    QPointer<TFrm_RecvMsg> w = new TFrm_RecvMsg(nullptr, context, *Note(n), 1);
    ASSERT_TRUE(w->ViewMsg(false));
    const QStringList stored = history.Calls.filter(QStringLiteral("SaveInRecvMSG"));
    ASSERT_EQ(stored.size(), 1);
    // Frame sends "hello" as the plain text, so these two lines can only come from the RTF body,
    // with \par turned into CR LF.
    EXPECT_TRUE(stored.first().contains(QStringLiteral("first line\r\nsecond line"))) << stored.first().toStdString();
    // ViewMsg returns before the body is in the editor; the layout waits for the event loop, which
    // processEvents below runs.
    EXPECT_TRUE(w->MREdt_Contents->document()->isEmpty());

    QApplication::processEvents();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->MREdt_Contents->PlainText().startsWith(QStringLiteral("first line\r\nsecond line")));
}

TEST_F(ReceivedNoteTest, ReadingSendsTheConfirmationOnlyWhereItIsWanted)
{
    const struct
    {
        // An empty confirm counts as wanted; "2" turns the confirmation off, and so does the
        // sender ~admin even with "1".
        QByteArray sender;
        QString confirm;
        bool mcf;
    } cases[] = {{"lee", QStringLiteral("1"), true},
                 {"lee", QString(), true},
                 {"lee", QStringLiteral("2"), false},
                 {"~admin", QStringLiteral("1"), false}};
    for (const auto &c : cases) {
        // The record of main is cleared for each case but that of history is not, which is why the
        // total after the loop is 4: one per case, though MarkRead runs twice.
        main.Calls.clear();
        TNote n;
        n.Sender = c.sender;
        n.Confirm = c.confirm;
        auto *w = new TFrm_RecvMsg(nullptr, context, *Note(n), 1);
        w->ViewMsg(false);
        w->MarkRead(false);
        w->MarkRead(false); // only once
        const QStringList mcf = main.Matching("SendMCF");
        if (c.mcf)
            EXPECT_EQ(mcf, QStringList{"SendMCF  kim lee N1 2024-03-03 09:00:00 " + c.confirm});
        else
            EXPECT_TRUE(mcf.isEmpty()) << c.sender.constData();
        EXPECT_EQ(w->Kind, 0);
        EXPECT_FALSE(w->KeepHidden);
    }
    EXPECT_EQ(history.Calls.filter(QStringLiteral("ReadInRecvMSG")).size(), 4);
}

TEST_F(ReceivedNoteTest, UnreadNotesOpenUpToTheMaximumShowingThoseAlreadyOpen)
{
    user->UnreadCount = 7;
    // The history lists are parallel: entry i of each describes note Ui, so each list must grow by
    // one per note. Packets is keyed by the unique code alone.
    for (int i = 0; i < 7; ++i) {
        TNote n;
        n.Unique = "U" + QByteArray::number(i);
        history.Senders << QStringLiteral("lee");
        history.Sessions << QStringLiteral("N1");
        history.Uniques << QString::fromUtf8(n.Unique);
        history.Dates << QStringLiteral("2024-03-03 09:00:00");
        history.Protects << QString();
        history.Packets.insert(QString::fromUtf8(n.Unique), Frame(n));
    }
    // Open but not yet shown, so the call below has to show them rather than open them twice. The
    // constructor alone enters them into Forms.
    for (const QByteArray unique : {"U1", "U3"}) {
        TNote n;
        n.Unique = unique;
        new TFrm_RecvMsg(nullptr, context, *Note(n), 0);
    }
    // Windows already open count towards the maximum of 5: U1 and U3 are there, so only U0, U2 and
    // U4 are read from storage.
    TFrm_RecvMsg::OpenUnreadMsgForms(nullptr, context, 5);
    EXPECT_EQ(TFrm_RecvMsg::Forms().size(), 5u);
    EXPECT_EQ(history.Calls.filter(QStringLiteral("ViewInRecvMSG")).size(), 3);
    for (const QByteArray unique : {"U0", "U1", "U2", "U3", "U4"}) {
        TFrm_RecvMsg *w = TFrm_RecvMsg::FindByKey("lee", "N1", unique);
        ASSERT_NE(w, nullptr) << unique.constData();
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(TFrm_RecvMsg::FindByKey("lee", "N1", "U5"), nullptr);

    // 0 means no limit, so U5 and U6 follow and all 7 are open.
    TFrm_RecvMsg::OpenUnreadMsgForms(nullptr, context, 0);
    EXPECT_EQ(TFrm_RecvMsg::Forms().size(), 7u);
}

TEST_F(ReceivedNoteTest, PeerRichTextWithKoreanColourAndEmoticonCodeIsShownRight)
{
    TNote n;
    // Each Korean syllable is a pair of \' escapes in code page 949. \cf1 picks the blue entry,
    // because the empty entry before the first semicolon is number 0.
    n.Body = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
             "{\\colortbl ;\\red0\\green0\\blue255;}"
             "\\pard\\cf1\\f0\\fs20 \\'be\\'c8\\'b3\\'e7\\'c7\\'cf\\'bc\\'bc\\'bf\\'e4 (\\'b9\\'e6\\'b1\\'df)\\par}";
    auto *w = new TFrm_RecvMsg(nullptr, context, *Note(n), 1);
    ASSERT_TRUE(w->ViewMsg(false));
    QApplication::processEvents();
    QTextDocument *content = w->MREdt_Contents->document();
    EXPECT_TRUE(content->toPlainText().contains(QStringLiteral("안녕하세요")));
    // Colour and emoticon belong to character formats, not to the text, so the loop goes through
    // the fragments of each block.
    bool blue = false, emoticon = false;
    for (QTextBlock block = content->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(QStringLiteral("안녕하세요")))
                blue = it.fragment().charFormat().foreground().color() == QColor(0, 0, 255);
            if (TEmoticon::PictureSlot(it.fragment().charFormat()) == TEmoticon::FindCode(QStringLiteral("(방긋)")))
                emoticon = true;
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(emoticon || content->toPlainText().contains(QStringLiteral("(방긋)")));
}

TEST_F(ReceivedNoteTest, OwnPresenceGoingOfflineClosesTheWindowAndMarksShowTheirHints)
{
    QPointer<TFrm_RecvMsg> w = new TFrm_RecvMsg(nullptr, context, *Note({}), 1);
    ASSERT_TRUE(w->ViewMsg(false));
    w->SetProtected(true);
    // The hint names what a click would do next: on a protected note it offers to lift the
    // protection.
    EXPECT_EQ(w->findChild<QPushButton *>(QStringLiteral("MImg_Protect"))->toolTip(),
              QStringLiteral("보호를 해제합니다."));
    user->StatusCode = "AWY";
    w->ChangeMyStatus();
    // Delivered for the away status too; otherwise a window waiting for its deletion would still
    // look open.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.isNull());
    user->StatusCode = "OFF";
    w->ChangeMyStatus();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}
