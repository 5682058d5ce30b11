// Pictures for a person to look at, with the built-in skin: a chat of three with its participant
// column, whisper list and the emoticon picker open over the tool bar; the composer's tool bar.
// ORLIN_SCREENSHOT_DIR names the folder for the pictures; without it only their content is checked.
#include "ConversationFixture.h"

#include "../client/Screenshot.h"
#include "conversations/ChatLines.h"
#include "conversations/EmoticonPicker.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/Emoticon.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinInfo.h"
#include "protocol/uMsgPacketInfo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Drives a chat window and a composer through the calls that fill them, checks some of what they
// show, and paints them into picture files. Each chat text is packed into frames, and the frames
// are read back and combined, so SaveInDialog gets data that has passed through the packet format.
// The chat and its emoticon picker are joined into one picture by their places on the screen. The
// skin and the data directory are shared outside the fixture: they are set before a window is made
// and reset after the base fixture's teardown.
std::unique_ptr<TMsgPacketData> ChatLine(const char *sender, const QString &name, const QString &text)
{
    chatlines::TChatLine line;
    line.WindowKey = "K";
    line.SessionCode = "S1";
    line.SenderId = sender;
    line.SenderName = Cp949::fromUnicode(name);
    line.Rtf = text.toUtf8();
    line.PlainText = text;
    line.Font = QFont(QStringLiteral("굴림"), 10);
    line.Color = Qt::black;
    auto packet = chatlines::MakeChatPacket(line);
    auto data = std::make_unique<TMsgPacketData>();
    for (const QByteArray &frame : packet->Frames) {
        TMsgPacket chunk = TMsgPacketRecv(frame, true).Packet;
        data->AddPacket(chunk);
    }
    // Called once, after the loop has added the chunk of every frame.
    data->Combine(true, false);
    return data;
}

// The window with the pop-ups that lie over it, as one picture.
void SaveWithPopups(QWidget &window, const QList<QWidget *> &popups, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    // Leaves before the wait and the drawing, so a run without the folder does not spend the 300
    // ms.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Lets the event loop run so that windows just shown are laid out and painted before they are
    // grabbed.
    QTest::qWait(300);
    QRect area = window.frameGeometry();
    for (QWidget *p : popups)
        area |= p->frameGeometry();
    // The area is the union of all frames, as a pop-up may stick out of the window; its top left
    // corner becomes the origin of the picture.
    QPixmap picture(area.size());
    picture.fill(QColor(0x3A, 0x6E, 0xA5));
    QPainter painter(&picture);
    // A grab holds the widget without its window frame, so it is placed by geometry() and not by
    // frameGeometry(); where a frame would be, the fill colour shows.
    painter.drawPixmap(window.geometry().topLeft() - area.topLeft(), window.grab());
    for (QWidget *p : popups)
        painter.drawPixmap(p->geometry().topLeft() - area.topLeft(), p->grab());
    painter.end();
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name))) << name.toStdString();
}

} // namespace

class ToolsScreenshotTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        user->SkinEnabled = true;
        skins = std::make_unique<TSkinInfo>(registry.filePath(QStringLiteral("app")), QByteArray("ID"));
        skins->LoadSkin(0);
        // Passes a plain pointer; the fixture keeps the ownership, so skins has to outlive its use
        // by the forms.
        TFormBase::SetSkinInfo(skins.get());
        dataDir = AppInfo.DataDir;
        AppInfo.DataDir = registry.filePath(QStringLiteral("data")) + QLatin1Char('/');
        TEmoticon::InstallPictures();
    }
    void TearDown() override
    {
        // The skin and the data directory stay in place while the base fixture tears down, and are
        // reset only then.
        ConversationFixture::TearDown();
        AppInfo.DataDir = dataDir;
        TFormBase::SetSkinInfo(nullptr);
    }
    std::unique_ptr<TSkinInfo> skins;
    QString dataDir;
};

TEST_F(ToolsScreenshotTest, ChatOfThreeWithEmoticonPickerAndComposerToolBar)
{
    auto *chat = new TFrm_Dialog(nullptr, context, false, false);
    chat->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
    chat->RequestERS(QStringLiteral("127.1.35.1"));
    chat->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
    chat->ReceiveSMB("S1", Person("park", QStringLiteral("박민수"), "AWY"));
    chat->resize(560, 480);
    chat->move(60, 220);
    chat->show();
    chat->SaveInDialog(*ChatLine("lee", QStringLiteral("이영희"), QStringLiteral("다들 모였네요 (방긋)")));
    chat->SaveInDialog(*ChatLine("park", QStringLiteral("박민수"), QStringLiteral("3시 회의 자료 공유합니다.")));
    chat->SaveInDialog(*ChatLine("kim", QStringLiteral("김철수"), QStringLiteral("네, 확인했습니다!")));
    // The whisper target is found by the id stored with the entry, not by its shown name. An id
    // that is not in the list gives -1, which would clear the selection.
    chat->Cb_Man2Man->setCurrentIndex(chat->Cb_Man2Man->findData(QByteArray("park")));
    chat->MREdt_Contents->setPlainText(QStringLiteral("박민수 님께만 보내는 말"));
    // Lee and park are listed; kim, who came with ReceiveERS, is not counted. The title likewise
    // names one participant and counts one more.
    ASSERT_EQ(chat->TV_Buddy->topLevelItemCount(), 2);
    EXPECT_TRUE(chat->windowTitle().endsWith(QStringLiteral(" 외 1명")));
    chat->findChild<QPushButton *>(QStringLiteral("MImg_Emoticon"))->click();
    auto *picker = chat->findChild<TFrm_Emoticon *>();
    ASSERT_NE(picker, nullptr);
    // Cells are 23 pixels wide after a border of 1, so x = 1 + 69 + 10 = 80 and y = 11 lie inside
    // the fourth cell of the first row, which is index 3.
    picker->Hover(QPoint(1 + 3 * 23 + 10, 1 + 10));
    EXPECT_EQ(picker->Lbl_Code->text(), TEmoticon::Code(3));
    SaveWithPopups(*chat, {picker}, QStringLiteral("chat-of-three.png"));
    picker->close();

    auto *composer = new TFrm_SendMsg(nullptr, context);
    composer->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
    composer->DisplayRecvBuddies();
    composer->EditTitle->setText(QStringLiteral("회의 자료"));
    composer->MREdt_Contents->setPlainText(QStringLiteral("내일 회의 자료입니다."));
    composer->show();
    SaveScreenshot(*composer, QStringLiteral("composer-tool-bar.png"));
}
