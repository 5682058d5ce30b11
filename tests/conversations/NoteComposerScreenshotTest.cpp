// The composer with everything a note can carry, as a person sees it with the built-in skin:
// three lists, attachments, the voice panel while recording and a delivery time.
// ORLIN_SCREENSHOT_DIR names the folder for the picture; without it only the content is checked.
#include "ConversationFixture.h"

#include "client/Screenshot.h"
#include "conversations/SendMsgAttachments.h"
#include "conversations/SendMsgVoice.h"
#include "conversations/uMsgReservation.h"
#include "conversations/uSendMsgFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinInfo.h"
#include "platform/VoiceClip.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Starts successfully but never hands over any sound, so the voice panel can be shown recording
// without a microphone. The test below gives the composer a skin, three lists, two files, a
// delivery time and this recorder, then checks the texts and saves a picture of the window and of
// its delivery time dialog.
class SilentRecorder final : public platform::AudioRecorder
{
public:
    bool start(std::function<void(const QByteArray &)>) override { return true; }
    void pause() override {}
    void resume() override {}
    void stop() override {}
};

} // namespace

TEST_F(ConversationFixture, ComposerWithListsAttachmentsVoiceAndDeliveryTime)
{
    user->SkinEnabled = true;
    auto skins = std::make_unique<TSkinInfo>(registry.filePath(QStringLiteral("app")), QByteArray("ID"));
    skins->LoadSkin(0);
    // TFormBase gets a bare pointer while skins keeps ownership, so it is set before the composer
    // is built and cleared at the end.
    TFormBase::SetSkinInfo(skins.get());
    QTemporaryDir temp;
    context.DataDir = temp.path();
    context.MakeRecorder = [] {
        return std::make_unique<SilentRecorder>();
    };
    user->MaxAttachCount = 50;
    user->MaxAttachSize = 50 * 1024000;

    auto *c = new TFrm_SendMsg(nullptr, context);
    for (const auto &[id, name] : {std::pair{"lee", "이영희"}, {"park", "박민수"}, {"choi", "최지훈"}})
        c->AddRecvBuddy(Person(id, QString::fromUtf8(name)), true);
    c->AddRefBuddy(Person("boss", QStringLiteral("한부장")), true);
    c->AddRefBuddy(Person("jung", QStringLiteral("정과장")), true);
    c->AddHRefBuddy(Person("yoon", QStringLiteral("윤이사")), true);
    c->DisplayRecvBuddies();
    c->DisplayRefBuddies();
    c->DisplayHRefBuddies();
    c->EditTitle->setText(QStringLiteral("3분기 실적 보고"));
    c->MREdt_Contents->setPlainText(QStringLiteral(
        "안녕하세요.\n\n3분기 실적 보고서와 발표 자료를 첨부합니다.\n회의 전에 검토 부탁드립니다.\n\n감사합니다."));
    QStringList files;
    for (const auto &[name, size] : {std::pair{"3분기_실적보고서.xlsx", 482133}, {"발표자료.pptx", 2315820}}) {
        QFile f(temp.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The size is set without writing any content; together the two files make 2797953 bytes,
        // well under the limit of 51200000.
        ASSERT_TRUE(f.resize(size));
        files << f.fileName();
    }
    ASSERT_TRUE(c->AddAttachFiles(files, false));
    // A fixed date keeps the label and the picture the same on each run.
    c->SetReservation(true, QDateTime(QDate(2024, 10, 7), QTime(9, 0)));
    c->resize(480, 600);
    // Shown before the voice panel is opened, because isVisible() stays false while a parent
    // window is hidden.
    c->show();
    c->ShowVoicePanel();
    c->VoicePanel()->RecordClick();
    // The timer's handler is called directly, so twelve ticks pass without waiting for them.
    for (int i = 0; i < 12; ++i)
        c->VoicePanel()->TM_CaptureTimer();

    // The title names the first recipient and counts the others: three people give "외 2명".
    EXPECT_EQ(c->windowTitle(), QStringLiteral("쪽지 보내기 - 이영희 외 2명"));
    EXPECT_EQ(c->EditRcvHRefUser->toPlainText(), QStringLiteral("윤이사"));
    EXPECT_EQ(c->Lbl_ReservationTime->text(), QStringLiteral("2024년 10월 07일 09시 00분"));
    EXPECT_EQ(c->Attachments()->VST_File->topLevelItemCount(), 2);
    EXPECT_TRUE(c->VoicePanel()->isVisible());
    SaveScreenshot(*c, QStringLiteral("note-composer-everything.png"));
    c->VoicePanel()->StopAll();

    TFrm_Msg_Reservation *dialog = c->OpenReservation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Value, c->ReservationTime);
    SaveScreenshot(*dialog, QStringLiteral("note-delivery-time.png"));
    dialog->close();
    // The composer goes first, then the skin pointer is cleared, and skins is freed when the test
    // returns.
    delete c;
    TFormBase::SetSkinInfo(nullptr);
}
