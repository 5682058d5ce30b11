// A chat in ink mode with a drawing in its view, and three small chat windows tiled side by side,
// with the built-in skin. ORLIN_SCREENSHOT_DIR names the folder for the pictures; without it only
// their content is checked.
#include "ConversationFixture.h"

#include "client/Screenshot.h"
#include "conversations/ChatMiniLayout.h"
#include "conversations/InkChat.h"
#include "conversations/uDialogFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinInfo.h"

#include <QDir>
#include <QPainter>

// Renders real chat windows with a loaded skin. The checks on text and window positions run on
// every pass, while the tiled picture is composed only when a folder is given.
class InkMiniScreenshotTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        user->SkinEnabled = true;
        skins = std::make_unique<TSkinInfo>(registry.filePath(QStringLiteral("app")), QByteArray("ID"));
        skins->LoadSkin(0);
        TFormBase::SetSkinInfo(skins.get());
    }
    void TearDown() override
    {
        // The windows' teardown comes first. The shared skin pointer is then cleared while the
        // skin object still exists, because that object dies with the fixture and would leave the
        // pointer dangling for later tests.
        ConversationFixture::TearDown();
        TFormBase::SetSkinInfo(nullptr);
    }
    // Joins the chat as a participant already in session S1. Every window uses the same session
    // code, and only the partner differs.
    TFrm_Dialog *OpenChat(const char *id, const QString &name)
    {
        auto *chat = new TFrm_Dialog(nullptr, context, false, false);
        chat->ChangeSession(Person(id, name), "S1");
        chat->RequestERS(QStringLiteral("127.0.0.220"));
        chat->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        return chat;
    }
    // A smiling face in blue.
    static QImage Face()
    {
        QImage picture(inkchat::PadWidth, inkchat::PadHeight, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(QPen(QColor(0, 0, 200), 3));
        painter.drawEllipse(QRect(75, 3, 44, 44));
        painter.drawPoint(89, 18);
        painter.drawPoint(105, 18);
        // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock, so the
        // arc runs from 200 to 340 degrees through the bottom at 270: a smile.
        painter.drawArc(QRect(86, 20, 22, 16), 200 * 16, 140 * 16);
        return picture;
    }
    std::unique_ptr<TSkinInfo> skins;
};

TEST_F(InkMiniScreenshotTest, InkModeWithADrawingAndThreeTiledSmallWindows)
{
    TFrm_Dialog *chat = OpenChat("lee", QStringLiteral("이영희"));
    chat->show();
    chat->MBImg_InkModeClick();
    chat->ReceiveINK("0", "lee", inkchat::EncodeDrawing(Face()), "S1", "lee,kim");
    // kim's own pad, half drawn.
    QPainter(&chat->Ink->ImgInkChat->Bitmap).drawImage(0, 0, Face().copy(0, 0, 100, 50));
    // The pad's bitmap was painted directly, so the widget has to be told to redraw.
    chat->Ink->ImgInkChat->update();
    EXPECT_TRUE(chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("이영희")));
    SaveScreenshot(*chat, QStringLiteral("chat-ink-mode.png"));

    std::vector<TFrm_Dialog *> small{chat, OpenChat("park", QStringLiteral("박민수")),
                                     OpenChat("choi", QStringLiteral("최지훈"))};
    for (TFrm_Dialog *d : small) {
        d->show();
        d->SetMiniMode(true);
        // Three widths of 300 give the left edges 0, 300 and 600 expected below, and fill the 900
        // x 260 picture exactly.
        d->resize(300, 260);
    }
    small[0]->move(0, 0);
    // A fixed work area keeps the tiling independent of the screen the test runs on.
    small[0]->Mini->WorkArea = [] {
        return QRect(0, 0, 1920, 1040);
    };
    small[0]->Mini->PSM_Sort_GaroClick();
    EXPECT_EQ(small[1]->pos(), QPoint(300, 0));
    EXPECT_EQ(small[2]->pos(), QPoint(600, 0));
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    QImage desk(900, 260, QImage::Format_RGB32);
    desk.fill(QColor(58, 110, 165));
    QPainter painter(&desk);
    for (TFrm_Dialog *d : small)
        painter.drawPixmap(d->pos(), d->grab());
    // The painter must let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(desk.save(QDir(folder).filePath(QStringLiteral("mini-chats-tiled.png"))));
}
