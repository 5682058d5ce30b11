// The program where its font is drawn larger (144 dots per inch, no scaling), as kim signed in
// uses it: the composer's address row shows 이바다 whole, the chat window at its least width
// keeps its tool row apart and each button's text whole, the organisation tab's search box shows
// its hint from its first letter, and the 검색 beside it finds 이바다 with her department and
// grade.
#include "LoginRoadFixture.h"
#include "client/TeamChart.h"
#include "contacts/uAddBuddy.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/uType.h"
#include "fakes/DesktopProcess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <vector>

namespace {

class LargeFont : public LoginRoadFixture
{
protected:
    LargeFont()
        : LoginRoadFixture(orlin::test::Loopback(137))
    {}
    void TearDown() override
    {
        delete TFrm_AddBuddy::FindOpen();
        for (TFrm_SendMsg *form : std::vector<TFrm_SendMsg *>(TFrm_SendMsg::Forms()))
            delete form;
        for (TFrm_Dialog *form : std::vector<TFrm_Dialog *>(TFrm_Dialog::Dialogs()))
            delete form;
        LoginRoadFixture::TearDown();
    }
    // Whether button's text is drawn whole inside it.
    static ::testing::AssertionResult TextWhole(const QAbstractButton *button)
    {
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        if (text < button->width())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << button->objectName().toStdString() << ": text of " << text
                                             << " pixels in a button of " << button->width();
    }
};

TEST_F(LargeFont, DISABLED_NamesHintsAndToolRowsAreWhole)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of NamesHintsAndToolRowsAreWholeWithALargerFont";
    Create();
    window->recordOpeners = false;
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2 && window->isVisible(); }));
    ASSERT_EQ(window->logicalDpiY(), 144);
    const TBuddyInfo *lee = UserInfo->BuddyList().FindBuddy(DemoId(QStringLiteral("lee")).toUtf8(), "-1", KindSet({1}));
    ASSERT_NE(lee, nullptr);

    // The composer: the recipient's line lies whole inside the address box.
    auto *composer = qobject_cast<TFrm_SendMsg *>(window->OpenSendMsgWindow({*lee}, true));
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(spinUntil([&] { return composer->isVisible(); }));
    QTextEdit *box = composer->EditRcvUser;
    ASSERT_EQ(box->toPlainText(), QStringLiteral("이바다"));
    const QRect line = box->cursorRect(QTextCursor(box->document()));
    EXPECT_TRUE(box->viewport()->rect().contains(line))
        << "a line of " << line.height() << " pixels at " << line.top() << " in a box of " << box->viewport()->height();
    for (const QPushButton *caption : {composer->Btn_AddRecv, composer->Btn_AddRef, composer->Btn_AddHRef})
        EXPECT_TRUE(TextWhole(caption));

    // The chat window at its least width: the tool row's buttons apart, inside it and whole.
    auto *chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({*lee}).Window);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(spinUntil([&] { return chat->isVisible(); }));
    chat->resize(chat->minimumSize());
    QTest::qWait(50);
    ASSERT_EQ(chat->width(), chat->minimumWidth());
    QRect before; // the button to the left
    for (const QPushButton *button : chat->PnlTool->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(chat))
            continue;
        const std::string name = button->objectName().toStdString();
        EXPECT_TRUE(TextWhole(button));
        EXPECT_TRUE(chat->PnlTool->rect().contains(button->geometry())) << name << " leaves the row";
        EXPECT_FALSE(before.intersects(button->geometry())) << name << " lies over the button before it";
        before = button->geometry();
    }
    EXPECT_LE(chat->PnlTool->mapTo(chat, QPoint(chat->PnlTool->width(), 0)).x(), chat->width());

    delete composer;
    delete chat;

    // The organisation tab's search box shows its hint from the first letter on.
    QLineEdit *search = window->TeamChart()->Edt_TeamSearchWord();
    ASSERT_TRUE(spinUntil([&] { return search->isVisible(); }));
    ASSERT_EQ(search->text(), QStringLiteral("이름 입력"));
    EXPECT_EQ(search->cursorPositionAt(QPoint(4, search->height() / 2)), 0)
        << "the hint is scrolled: its start is cut off";
    EXPECT_EQ(search->cursorPositionAt(QPoint(search->width() - 4, search->height() / 2)), search->text().size());

    // Its 검색 opens the user search, which lists 이바다 with her department and grade.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_FALSE(search->hasFocus());
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(search->text().isEmpty());
    search->insert(QStringLiteral("이바다"));
    auto *find = window->TeamChart()->findChild<QToolButton *>(QStringLiteral("MImg_TeamSearch"));
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    TFrm_AddBuddy *found = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (found = TFrm_AddBuddy::FindOpen()) && found->Rows().size() == 1u; }, 5000));
    const QTreeWidgetItem *row = found->LV_List->topLevelItem(0);
    EXPECT_EQ(row->text(1), QStringLiteral("이바다"));
    EXPECT_EQ(row->text(3), QStringLiteral("기획팀"));
    EXPECT_EQ(row->text(4), QStringLiteral("사원"));
}

TEST(LargeFontRun, NamesHintsAndToolRowsAreWholeWithALargerFont)
{
    Desktop desktop;
    desktop.fontDpi = 144;
    EXPECT_TRUE(DesktopProcess::RunCase("LargeFont.DISABLED_NamesHintsAndToolRowsAreWhole", desktop));
}

} // namespace
