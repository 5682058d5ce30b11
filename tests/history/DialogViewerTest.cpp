// The dialog viewer: its own copy of the row, pages of ten lines every 10 ms, the date labels,
// one viewer per dialog, the participant list.
#include "MessageBoxWindowFixture.h"
#include "history/DialogFileModels.h"
#include "history/uDialogViewer.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTimer>

// Fills the history with a dialog and drives the viewer over it, first directly and then through
// the history box and ShowDialogViewer. ViewDialog shows the first page and leaves a timer
// running; each tick appends another page until a read returns nothing. The paging test calls the
// tick handler itself, so it needs no event loop and no waiting. Open viewers are shared through
// the static OpenDialogViewers list, which the other tests use to count them.
class DialogViewerTest : public MessageBoxWindowFixture
{
protected:
    // A dialog of count lines by kim, then a notice last; chat line i is dated 10:00 + i minutes.
    void StoreDialog(const QString &session, int count)
    {
        // Setting 1 makes SaveInDialog write to the permanent tables, where the viewer and the
        // list read.
        history.SetDialogAutoSave([] { return 1; });
        const TRcvUserInfoList members{{QStringLiteral("org.kim"), QStringLiteral("김"), QStringLiteral("R")},
                                       {QStringLiteral("org.me"), QStringLiteral("나"), QStringLiteral("R")}};
        for (int i = 0; i < count; ++i) {
            const QByteArray unique = "L" + QByteArray::number(i);
            const bool notice = i == count - 1;
            const QByteArray date =
                "Date: 2024-03-05%2010:" + QByteArray::number(10 + i).rightJustified(2, '0') + ":00";
            // The notice is bare text with type F and carries no date, unlike the framed chat
            // lines of type P.
            const QByteArray packet = notice ? QByteArray("org.lee 님이 나갔습니다.")
                                             : Frame("org.kim", session.toLatin1().constData(), unique.constData(),
                                                     date, "line " + QByteArray::number(i));
            // A failed ASSERT leaves this helper only; the calling test would carry on with a
            // shorter dialog.
            ASSERT_TRUE(history.SaveInDialog(session, QStringLiteral("org.kim"), QLatin1String(notice ? "F" : "P"),
                                             packet, QString::fromLatin1(unique), QStringLiteral("김 님의 말"),
                                             QStringLiteral("line 0"), Recent(30), members, QStringLiteral("line")));
        }
    }
    static TDialogHistory Row(const QString &session)
    {
        // IDs and names are space-separated lists in the same order, and the participant list
        // receives both strings.
        TDialogHistory row;
        row.SessionCode = session.toLatin1();
        row.SenderID = "org.kim org.me";
        row.SenderName = "kim me";
        return row;
    }
};

TEST_F(DialogViewerTest, PagesTenLinesAtATimeOnItsOwnCopyOfTheRow)
{
    StoreDialog(QStringLiteral("D1"), 25);
    auto *viewer = new TFrm_DialogViewer(mainForm.get(), history, services);
    {
        const TDialogHistory row = Row(QStringLiteral("D1"));
        viewer->ViewDialog(&row);
    } // the caller's row is gone; the viewer goes on with its copy
    // Speaker line and the first ten lines.
    EXPECT_EQ(viewer->MRedt_View_Dialog->document()->blockCount(), 1 + 10);
    EXPECT_TRUE(viewer->Tm_ViewDialog->isActive());
    // Kept from the first page to show that the end date moves on as later pages arrive.
    const QString firstEnd = viewer->Lbl_EndDate_Dialog->text();
    QList<int> sizes;
    // The loop ends because the tick that reads nothing stops the timer: 11 blocks grow to 21,
    // then 26, and the last tick adds none.
    while (viewer->Tm_ViewDialog->isActive()) {
        viewer->Tm_ViewDialogTimer();
        sizes << viewer->MRedt_View_Dialog->document()->blockCount();
    }
    // 10 more, 5 more (four chat lines and the notice), then a read of nothing stops it.
    EXPECT_EQ(sizes, QList<int>({21, 26, 26}));
    EXPECT_EQ(viewer->Lbl_Member_Dialog->text(), QStringLiteral(" kim me"));
    EXPECT_NE(viewer->Lbl_EndDate_Dialog->text(), firstEnd);
    // The end date is the last chat line's (line 23 at 10:33), not the notice's.
    EXPECT_TRUE(viewer->Lbl_EndDate_Dialog->text().contains(QStringLiteral("10:33")))
        << viewer->Lbl_EndDate_Dialog->text().toStdString();
    EXPECT_TRUE(viewer->Lbl_StartDate_Dialog->text().contains(QStringLiteral("10:10")));
    viewer->MImg_BuddyMoreClick();
    EXPECT_EQ(services->Calls.last(), QStringLiteral("ShowBuddyList 참여자 목록 org.kim org.me kim me"));
}

TEST_F(DialogViewerTest, OneViewerPerDialogOpenedFromTheBoxOrTheMainWindow)
{
    StoreDialog(QStringLiteral("D1"), 3);
    TFrm_History *form = Open();
    ChooseBox(form, 201);
    ASSERT_EQ(form->DialogModel()->Count(), 1);
    Select(form->LV_List_Dialog, 0);
    // The second double click must find the viewer opened by the first, which is why one viewer is
    // expected after two clicks.
    form->LV_List_DialogDblClick();
    form->LV_List_DialogDblClick();
    ASSERT_EQ(TFrm_DialogViewer::OpenDialogViewers().size(), 1u);
    const TDialogHistory other = Row(QStringLiteral("D2"));
    // The same session asked for by the other route still reuses the open viewer, as the session
    // code decides, not the caller. D2 then gets its own.
    history.ShowDialogViewer(Context(), mainForm.get(), form->DialogModel()->At(0));
    EXPECT_EQ(TFrm_DialogViewer::OpenDialogViewers().size(), 1u);
    history.ShowDialogViewer(Context(), mainForm.get(), other);
    EXPECT_EQ(TFrm_DialogViewer::OpenDialogViewers().size(), 2u);
    EXPECT_TRUE(TFrm_DialogViewer::ShowOpenDialogViewer(QStringLiteral("D2")));
    // A session without a viewer gives false and none is opened for it.
    EXPECT_FALSE(TFrm_DialogViewer::ShowOpenDialogViewer(QStringLiteral("D3")));
    // Destroying a viewer takes it out of the shared list, so a later request cannot reach a dead
    // pointer.
    delete TFrm_DialogViewer::OpenDialogViewers().front();
    EXPECT_EQ(TFrm_DialogViewer::OpenDialogViewers().size(), 1u);
}

TEST_F(DialogViewerTest, AnOlderFormatDialogIsRefused)
{
    history.SetDialogAutoSave([] { return 1; });
    // The dialog's single line is unframed text of type F, with no framed chat line beside it;
    // that is what the double click is expected to refuse.
    ASSERT_TRUE(history.SaveInDialog(QStringLiteral("D9"), QStringLiteral("kim"), QStringLiteral("F"), "hello",
                                     QStringLiteral("L1"), QStringLiteral("kim"), QStringLiteral("hello"), Recent(5),
                                     {{QStringLiteral("kim"), QStringLiteral("김"), QStringLiteral("R")}},
                                     QStringLiteral("hello")));
    TFrm_History *form = Open();
    ChooseBox(form, 201);
    ASSERT_EQ(form->DialogModel()->Count(), 1);
    Select(form->LV_List_Dialog, 0);
    // Cleared so that the comparison sees just the calls made by the double click.
    services->Calls.clear();
    form->LV_List_DialogDblClick();
    EXPECT_EQ(services->Calls,
              QStringList({QStringLiteral(
                  "ShowInformation 이 메시지는 이전 포맷인 관계로 더블클릭 기능을 지원하지 않습니다.")}));
    EXPECT_TRUE(TFrm_DialogViewer::OpenDialogViewers().empty());
}
