// The three windows as a person sees them, with the built-in skin: a chat after a few lines, a
// composer addressed and written, a received note. ORLIN_SCREENSHOT_DIR names the folder for the
// pictures; without it only their content is checked.
#include "ConversationFixture.h"

#include "client/Screenshot.h"
#include "conversations/ChatLines.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinInfo.h"
#include "protocol/uMsgPacketInfo.h"

#include <QLineEdit>

namespace {

// Fills a chat window, a composer and a received note, checks a few texts and saves a picture of
// each. Two helpers make the incoming data: one takes a note packet, the other builds a chat line
// from RTF, and both read the frames back chunk by chunk before combining them. A note's fields
// must all be set before it is handed to the first helper, because that is where its frames are
// made. The skin belongs to the fixture, while the forms share a plain pointer to it.
std::unique_ptr<TMsgPacketData> Data(TMsgPacketSend &send)
{
    send.MakePacket();
    auto data = std::make_unique<TMsgPacketData>();
    for (const QByteArray &frame : send.Frames) {
        TMsgPacket chunk = TMsgPacketRecv(frame, true).Packet;
        data->AddPacket(chunk);
    }
    data->Combine(true, false);
    return data;
}

// Packs one chat line and reads it back as a receiver would. The sender's name is converted to
// code page 949, while the RTF goes in as the bytes given.
std::unique_ptr<TMsgPacketData> ChatLine(const char *sender, const QString &name, const QByteArray &rtf)
{
    chatlines::TChatLine line;
    line.WindowKey = "K";
    line.SessionCode = "S1";
    line.SenderId = sender;
    line.SenderName = Cp949::fromUnicode(name);
    // Only the RTF is set and PlainText stays at its default, so the text the window shows has to
    // come from the RTF.
    line.Rtf = rtf;
    line.Font = QFont(QStringLiteral("굴림"), 10);
    line.Color = Qt::black;
    auto packet = chatlines::MakeChatPacket(line);
    auto data = std::make_unique<TMsgPacketData>();
    for (const QByteArray &frame : packet->Frames) {
        TMsgPacket chunk = TMsgPacketRecv(frame, true).Packet;
        data->AddPacket(chunk);
    }
    // Has to follow the loop, when the chunks of all frames have been added.
    data->Combine(true, false);
    return data;
}

} // namespace

class WindowScreenshotTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        user->SkinEnabled = true;
        skins = std::make_unique<TSkinInfo>(registry.filePath(QStringLiteral("app")), QByteArray("ID"));
        skins->LoadSkin(0);
        // The forms get a plain pointer, so the skin is loaded first and the object is kept in the
        // fixture.
        TFormBase::SetSkinInfo(skins.get());
    }
    void TearDown() override
    {
        // Runs while the skin is still set; the pointer is cleared afterwards, before the
        // fixture's member destroys the skin.
        ConversationFixture::TearDown();
        TFormBase::SetSkinInfo(nullptr);
    }
    std::unique_ptr<TSkinInfo> skins;
};

TEST_F(WindowScreenshotTest, ChatComposerAndReceivedNote)
{
    auto *chat = new TFrm_Dialog(nullptr, context, false, false);
    chat->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
    chat->RequestERS(QStringLiteral("127.0.0.220"));
    chat->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
    chat->show();
    chat->SaveInDialog(*ChatLine("lee", QStringLiteral("이영희"),
                                 "{\\rtf1\\ansi\\ansicpg949{\\colortbl ;\\red0\\green0\\blue192;}\\cf1 "
                                 "\\'be\\'c8\\'b3\\'e7\\'c7\\'cf\\'bc\\'bc\\'bf\\'e4! (\\'b9\\'e6\\'b1\\'df)\\par}"));
    chat->SaveInDialog(*ChatLine("kim", QStringLiteral("김철수"),
                                 "{\\rtf1\\ansi\\ansicpg949 \\'b3\\'d7, \\'c8\\'b8\\'c0\\'c7\\'b4\\'c2 3\\'bd\\'c3"
                                 "\\'bf\\'a1 \\'c7\\'d5\\'b4\\'cf\\'b4\\'d9.\\par}"));
    chat->MREdt_Contents->setPlainText(QStringLiteral("자료는 쪽지로 보내드릴게요"));
    // The greeting went in only as escaped code page 949 bytes, so finding it as Korean text shows
    // that the RTF was decoded. This is checked even when no picture is saved.
    EXPECT_TRUE(chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("안녕하세요")));
    SaveScreenshot(*chat, QStringLiteral("chat-window.png"));

    auto *composer = new TFrm_SendMsg(nullptr, context);
    composer->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
    composer->AddRecvBuddy(Person("park", QStringLiteral("박민수")), true);
    composer->AddRefBuddy(Person("boss", QStringLiteral("최부장")), true);
    composer->DisplayRecvBuddies();
    composer->DisplayRefBuddies();
    composer->EditTitle->setText(QStringLiteral("회의 자료"));
    composer->MREdt_Contents->setPlainText(QStringLiteral("내일 회의 자료입니다.\n검토 부탁드립니다."));
    composer->show();
    // Two recipients give the first name and "1 more"; boss was added as a reference recipient and
    // is not counted.
    EXPECT_EQ(composer->windowTitle(), QStringLiteral("쪽지 보내기 - 이영희 외 1명"));
    SaveScreenshot(*composer, QStringLiteral("note-composer.png"));

    TMsgPacketSend send("1", QByteArray(), "U1", "N1", "lee", Cp949::fromUnicode(QStringLiteral("이영희")),
                        "{\\rtf1\\ansi\\ansicpg949 \\'b1\\'e8\\'c3\\'b6\\'bc\\'f6\\'b4\\'d4, \\'c0\\'da\\'b7\\'e1 "
                        "\\'c0\\'df \\'b9\\'de\\'be\\'d2\\'bd\\'c0\\'b4\\'cf\\'b4\\'d9. (\\'b9\\'e6\\'b1\\'df)\\par}",
                        QString(), QDateTime(), 0);
    send.AddRecv(QStringLiteral("kim"), QStringLiteral("김철수"));
    send.AddRefRecv(QStringLiteral("boss"), QStringLiteral("최부장"));
    send.SetTitle(QStringLiteral("RE: 회의 자료"));
    // A fixed date keeps the note the same from run to run.
    send.SetDate(QDateTime(QDate(2024, 3, 3), QTime(9, 10, 0)));
    send.SetConfirmMSG(QStringLiteral("1"));
    send.FormSize = "420 460";
    // The combined data is a temporary that is destroyed at the end of this statement, after the
    // constructor has returned.
    auto *note = new TFrm_RecvMsg(nullptr, context, *Data(send), 1);
    // Stops the test here if the note cannot be displayed, so that no picture of an unfilled
    // window is taken.
    ASSERT_TRUE(note->ViewMsg(false));
    note->show();
    SaveScreenshot(*note, QStringLiteral("received-note.png"));
}
