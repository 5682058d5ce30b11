// A sent note double-clicked on the message-box tab of the composed program opens the note
// composer filled for sending again: recipients, copies, title, text and attachment.
#include "DemoBuddies.h"
#include "MainWindowFixture.h"
#include "client/MessageBoxTab.h"
#include "conversations/SendMsgAttachments.h"
#include "conversations/uSendMsgFrm.h"
#include "core/MTransparentRichEdit.h"
#include "protocol/uMsgPacket.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>

namespace {

// Runs the whole main window over a recording history. The test puts a row and its stored packet
// into that history, and the composer the window opens is the real one.
class MessageBoxResend : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        RecordHistory();
        Create();
        // With recording on, an opener would only be noted; the test needs the composer form
        // itself.
        window->recordOpeners = false;
        LogIn();
        // Taken after the window is created and signed in, and checked at once because the test
        // writes through this pointer.
        history = recordedHistory;
        ASSERT_TRUE(history);
        AddDemoBuddies(*UserInfo, {{"lee", "g1", "이서연", "ONL", "f"},
                                   {"park", "g1", "박지훈", "ONL", "m"},
                                   {"choi", "g1", "최수아", "ONL", "f"}});
        tab = window->MsgBoxTab();
        window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::MSGTab));
    }
    void TearDown() override
    {
        // Walks a copy of the list, so a form that leaves Forms() while being deleted cannot
        // disturb the loop. The composers go before the base class takes down the rest.
        for (TFrm_SendMsg *c : std::vector<TFrm_SendMsg *>(TFrm_SendMsg::Forms()))
            delete c;
        MainWindowFixture::TearDown();
    }

    RecordingHistory *history = nullptr;
    TMessageBoxTab *tab = nullptr;
};

QStringList Ids(const TArrBuddyInfo &buddies)
{
    QStringList ids;
    for (const TBuddyInfo &b : buddies)
        ids << QString::fromUtf8(b.UID());
    return ids;
}

TEST_F(MessageBoxResend, ADoubleClickedSentNoteOpensTheComposerWithEveryoneItsTextAndItsAttachment)
{
    TMsgPacketSend sent("1", "", "U5", "S5", "kim", "KIM", "{\\rtf1 see the plan\\par}", QStringLiteral("see the plan"),
                        QDateTime(), 0);
    sent.AddRecv(QStringLiteral("lee"), QString::fromUtf8("이서연"));
    sent.AddRecv(QStringLiteral("park"), QString::fromUtf8("박지훈"));
    sent.AddRefRecv(QStringLiteral("choi"), QString::fromUtf8("최수아"));
    sent.AddAttach(QStringLiteral("plan.txt"), QStringLiteral("attach/kim_U5(0).enc1"), QStringLiteral("F-1"));
    sent.SetTitle(QString::fromUtf8("회의"));
    // Must come after the recipients, the attachment and the title, since Frame is what the
    // history hands back below.
    sent.MakePacket();

    // The row names neither choi nor a title nor an attachment, so those can reach the composer
    // only through the stored packet.
    TMsgHistory row;
    row.Kind = "1";
    row.SenderID = "org.kim";
    row.SenderName = "KIM";
    row.SessionCode = "S5";
    row.UniqueCode = "U5";
    row.Date = "2024-03-08 10:00:00";
    row.RecvID = "lee park";
    row.RecvName = "LEE PARK";
    history->NoteItems = {row};
    history->PacketAnswer = sent.Frame;

    tab->MImg_MSGbox_SendMsg_Click();
    // Runs the list timer's handler directly, so the row is there without waiting for the timer.
    tab->Tm_MsgBox_ViewListTimer();
    QListView *list = tab->ShownList();
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    tab->LV_List_MSGDblClick();

    ASSERT_EQ(TFrm_SendMsg::Forms().size(), 1u);
    TFrm_SendMsg *composer = TFrm_SendMsg::Forms().front();
    EXPECT_EQ(Ids(composer->RecvBuddies), (QStringList{QStringLiteral("lee"), QStringLiteral("park")}));
    EXPECT_EQ(Ids(composer->RefBuddies), QStringList{QStringLiteral("choi")});
    EXPECT_TRUE(composer->HRefBuddies.empty());
    EXPECT_EQ(composer->EditTitle->text(), QString::fromUtf8("회의"));
    // Trimmed because the paragraph mark in the rich text can leave a line break at the end.
    EXPECT_EQ(composer->MREdt_Contents->PlainText().trimmed(), QStringLiteral("see the plan"));
    ASSERT_EQ(composer->Attachments()->Count(), 1);
    // Only the file name is compared, as the folder of the local path is not fixed here.
    EXPECT_TRUE(composer->Attachments()->Entries()[0].LocalPath.endsWith(QLatin1String("plan.txt")));
}

} // namespace
