// The chat window's small layout: the switch's sizes and constraints, the way back, the
// participant panel in both layouts, the small window's hit test and the arrangements of all
// small chat windows.
#include "ConversationFixture.h"

#include "conversations/ChatArrangement.h"
#include "conversations/ChatMiniLayout.h"
#include "conversations/InkChat.h"
#include "conversations/uDialogFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinFrameGeometry.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace SkinFrame;

namespace {

std::vector<QSize> Sizes(int count)
{
    return std::vector<QSize>(size_t(count), QSize(400, 300));
}

std::vector<QPoint> Points(std::initializer_list<std::pair<int, int>> xy)
{
    std::vector<QPoint> points;
    for (auto [x, y] : xy)
        points.emplace_back(x, y);
    return points;
}

bool Overlap(const QRect &w, const std::vector<QPoint> &placed, QSize size)
{
    std::vector<QRect> all{w};
    for (QPoint p : placed)
        all.emplace_back(p, size);
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (all[i].intersects(all[j]))
                return true;
    return false;
}

} // namespace

TEST(MiniHitTest, EdgesCornerCaptionAndButtons)
{
    // A 250 x 200 window: the strip over the top 25 pixels, the title in it, four buttons at its right.
    chatarrange::MiniHitAreas a;
    a.LeftEdge = QRect(0, 0, 1, 200);
    a.RightEdge = QRect(249, 0, 1, 200);
    a.BottomEdge = QRect(0, 199, 250, 1);
    a.CornerGrip = QRect(236, 186, 12, 12);
    a.CaptionStrip = QRect(0, 0, 250, 25);
    a.Title = QRect(6, 4, 50, 16);
    for (int i = 0; i < 4; ++i)
        a.Buttons[size_t(i)] = QRect(170 + 19 * i, 3, 18, 18);
    const struct
    {
        QPoint at;
        int code;
    } cases[] = {
        {{0, 100}, HitLeft},     {{249, 100}, HitRight}, {{100, 199}, HitBottom}, {{240, 190}, HitBottomRight},
        {{100, 10}, HitCaption}, {{10, 10}, HitCaption}, {{175, 10}, HitClient},  {{236, 10}, HitClient},
        {{100, 100}, HitClient}, {{0, 10}, HitCaption}, // the strip is tested after the left edge: the last hit decides
        {{249, 199}, HitBottom},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chatarrange::MiniHitTest(c.at, a, HitClient), c.code) << c.at.x() << "," << c.at.y();
    // What the window base answered stays where no control is hit.
    EXPECT_EQ(chatarrange::MiniHitTest(QPoint(100, 100), a, HitCaption), HitCaption);
}

TEST(MiniArrangement, OneThreeAndNineWindowsOnAFullHdWorkArea)
{
    const QRect work(0, 0, 1920, 1040);
    const QRect w(0, 0, 400, 300);
    const QSize size(400, 300);
    for (auto arrange : {&chatarrange::TileHorizontal, &chatarrange::TileVertical, &chatarrange::Cascade})
        EXPECT_TRUE(arrange(w, Sizes(0), work).empty());

    // Rows of four (the fifth would end at 2000), three rows fit.
    EXPECT_EQ(chatarrange::TileHorizontal(w, Sizes(2), work), Points({{400, 0}, {800, 0}}));
    const auto rows = chatarrange::TileHorizontal(w, Sizes(8), work);
    EXPECT_EQ(rows, Points({{400, 0}, {800, 0}, {1200, 0}, {0, 300}, {400, 300}, {800, 300}, {1200, 300}, {0, 600}}));
    EXPECT_FALSE(Overlap(w, rows, size));
    // Exactly filling the width: a window ending at the work area's right edge is inside.
    EXPECT_EQ(chatarrange::TileHorizontal(QRect(0, 0, 480, 300), std::vector<QSize>(3, QSize(480, 300)), work),
              Points({{480, 0}, {960, 0}, {1440, 0}}));

    // Columns of three (the fourth would end at 1200), from W's top.
    EXPECT_EQ(chatarrange::TileVertical(w, Sizes(2), work), Points({{0, 300}, {0, 600}}));
    const auto columns = chatarrange::TileVertical(w, Sizes(8), work);
    EXPECT_EQ(columns,
              Points({{0, 300}, {0, 600}, {400, 0}, {400, 300}, {400, 600}, {800, 0}, {800, 300}, {800, 600}}));
    EXPECT_FALSE(Overlap(w, columns, size));

    // Cascade: 30 right and down each while the stack stays above the bottom.
    EXPECT_EQ(chatarrange::Cascade(w, Sizes(2), work), Points({{30, 30}, {60, 60}}));
    EXPECT_EQ(chatarrange::Cascade(w, Sizes(8), work),
              Points({{30, 30}, {60, 60}, {90, 90}, {120, 120}, {150, 150}, {180, 180}, {210, 210}, {240, 240}}));
}

TEST(MiniArrangement, FullWorkAreasStackAndCascadeSideways)
{
    const QRect work(0, 0, 1920, 1040);
    // No room right nor below: onto the last window placed.
    EXPECT_EQ(chatarrange::TileHorizontal(QRect(1500, 700, 400, 300), Sizes(2), work),
              Points({{1500, 700}, {1500, 700}}));
    EXPECT_EQ(chatarrange::TileVertical(QRect(1500, 700, 400, 300), Sizes(1), work), Points({{1500, 700}}));
    // A cascade low on the screen goes sideways at the same top, then stays at the right edge.
    EXPECT_EQ(chatarrange::Cascade(QRect(1400, 800, 400, 300), Sizes(3), work),
              Points({{1430, 800}, {1460, 800}, {1490, 800}}));
    EXPECT_EQ(chatarrange::Cascade(QRect(1500, 800, 400, 300), Sizes(2), work), Points({{1500, 800}, {1500, 800}}));
}

class ChatLayoutTest : public ConversationFixture
{
protected:
    TFrm_Dialog *OpenChat(bool group)
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
        d->RequestERS(QStringLiteral("127.1.35.1"));
        if (group)
            d->ReceiveSMB("S1", Person("park", QStringLiteral("박민수")));
        d->resize(500, 520);
        d->show();
        return d;
    }
    static bool Shown(const QWidget *w) { return !w->isHidden(); }
};

TEST_F(ChatLayoutTest, SwitchingToTheSmallLayoutAndBackAfterHiding)
{
    TFrm_Dialog *d = OpenChat(false);
    TChatMiniLayout *mini = d->Mini;
    d->MBImg_InkModeClick();
    d->SetMiniMode(true);

    // The pad gave way to the text input first.
    EXPECT_FALSE(d->Ink->InkMode);
    EXPECT_EQ(d->size(), QSize(250, 200));
    EXPECT_EQ(d->minimumSize(), QSize(200, 200));
    EXPECT_EQ(d->maximumSize(), QSize(400, 500));
    EXPECT_EQ(mini->Lbl_MiniCaption->property("Tag").toInt(), 1);
    EXPECT_EQ(d->Pnl_Bottom->maximumHeight(), 40);
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    for (QWidget *w : {static_cast<QWidget *>(mini->Lbl_MiniCaption), static_cast<QWidget *>(mini->BImg_Mini_Close),
                       mini->Lbl_Main_Left, mini->Lbl_Main_Right, mini->Lbl_Main_Bottom, mini->Pnl_Mini_RightCorner})
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    for (QWidget *w : {d->PnlTool, d->Pnl_ContentsMenu, d->Pnl_Send, d->Pnl_Top, static_cast<QWidget *>(d->Lbl_Info)})
        EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();
    EXPECT_EQ(mini->Lbl_Main_Right->geometry(), QRect(249, 0, 1, 200));

    // Sizing within the constraints; a frame redraw only renews the frame.
    d->resize(600, 100);
    EXPECT_EQ(d->size(), QSize(400, 200));
    EXPECT_EQ(mini->Lbl_Main_Bottom->geometry(), QRect(0, 199, 400, 1));
    EXPECT_EQ(mini->HitTest(QPoint(399, 100)), HitRight);
    EXPECT_EQ(mini->HitTest(QPoint(100, 10)), HitCaption);
    EXPECT_EQ(mini->HitTest(mini->BImg_Mini_Menu->mapTo(d, QPoint(3, 3))), HitClient);
    EXPECT_EQ(mini->HitTest(mini->Img_RightCorner_Mini->mapTo(d, QPoint(3, 3))), HitBottomRight);

    // Hidden, it comes back in the normal layout with the size it had.
    d->hide();
    EXPECT_TRUE(d->Tm_Hide->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->MiniMode; }, 2000));
    EXPECT_EQ(d->size(), QSize(500, 520));
    EXPECT_EQ(d->minimumSize(), QSize(TFrm_Dialog::NormalWidth, TFrm_Dialog::NormalHeight));
    EXPECT_EQ(d->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(d->Pnl_Bottom->maximumHeight(), 90);
    EXPECT_EQ(mini->Lbl_MiniCaption->property("Tag").toInt(), 0);
    for (QWidget *w : {d->PnlTool, d->Pnl_ContentsMenu, d->Pnl_Send, d->Pnl_Top})
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    EXPECT_FALSE(Shown(mini->Lbl_MiniCaption));
    EXPECT_FALSE(Shown(mini->Pnl_Mini_RightCorner));
}

TEST_F(ChatLayoutTest, EverySwitchAndTheMenu)
{
    TFrm_Dialog *d = OpenChat(false);
    TChatMiniLayout *mini = d->Mini;
    d->findChild<QPushButton *>(QStringLiteral("BImg_SetMini"))->click();
    EXPECT_TRUE(d->MiniMode);
    d->SetMiniMode(true); // no change: nothing happens
    EXPECT_EQ(d->size(), QSize(250, 200));
    mini->BImg_Mini_NotMini->click();
    EXPECT_FALSE(d->MiniMode);
    EXPECT_EQ(d->size(), QSize(500, 520));

    QStringList items;
    for (QAction *a : mini->Pmu_MiniMenu->actions())
        if (!a->isSeparator())
            items << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("창닫기"), QStringLiteral("창 전환"), QStringLiteral("항상위"),
                           QStringLiteral("초대하기"), QStringLiteral("파일전송"), QStringLiteral("쪽지첨부"),
                           QStringLiteral("원격제어"), QStringLiteral("음성대화 (hidden)"), QStringLiteral("대화저장"),
                           QStringLiteral("이모티콘"), QStringLiteral("창 흔들기"), QStringLiteral("창 정렬")}));
    mini->Pmu_MiniMenu->findChild<QAction *>(QStringLiteral("PM_Mini_Switch"))->trigger();
    EXPECT_TRUE(d->MiniMode);
    EXPECT_EQ(d->size(), QSize(250, 200));
    // The second time the small layout comes, the recorded normal size stays the first one's.
    mini->Pmu_MiniMenu->findChild<QAction *>(QStringLiteral("PM_Mini_Switch"))->trigger();
    d->SetMiniMode(true);
    d->SetMiniMode(false);
    EXPECT_EQ(d->size(), QSize(500, 520));
}

TEST_F(ChatLayoutTest, ParticipantPanelInBothLayouts)
{
    TFrm_Dialog *one = OpenChat(false);
    TFrm_Dialog *two = OpenChat(true);
    // Normal: a 20-pixel strip and no whisper choice for one; a 160-pixel column and the whisper
    // choice for two.
    EXPECT_EQ(one->Pnl_Top->maximumHeight(), 20);
    EXPECT_FALSE(Shown(one->Pnl_Man2Man));
    EXPECT_EQ(two->Pnl_Top->maximumWidth(), 160);
    EXPECT_TRUE(Shown(two->Pnl_Man2Man));
    EXPECT_GT(two->Pnl_Top->geometry().left(), two->MRedt_View->geometry().left());
    // Small: no participant panel; the whisper choice only for two.
    one->SetMiniMode(true);
    two->SetMiniMode(true);
    EXPECT_FALSE(Shown(one->Pnl_Top));
    EXPECT_FALSE(Shown(one->Pnl_Man2Man));
    EXPECT_FALSE(Shown(two->Pnl_Top));
    EXPECT_TRUE(Shown(two->Pnl_Man2Man));
}

TEST_F(ChatLayoutTest, ArrangingMovesTheOtherSmallWindowsOnly)
{
    std::vector<TFrm_Dialog *> windows;
    for (int i = 0; i < 4; ++i) {
        windows.push_back(OpenChat(false));
        windows.back()->move(500 + 7 * i, 100 + 11 * i);
    }
    TFrm_Dialog *normal = windows[3]; // stays in the normal layout
    const QPoint normalAt = normal->pos();
    for (int i = 0; i < 3; ++i) {
        windows[size_t(i)]->SetMiniMode(true);
        windows[size_t(i)]->resize(300, 200);
    }
    TFrm_Dialog *w = windows[1];
    w->Mini->WorkArea = [] {
        return QRect(0, 0, 1920, 1040);
    };
    const QPoint wAt = w->pos();
    // With whatever frame the window system adds around the 300 x 200 client area.
    const QSize frame = w->frameGeometry().size();
    w->Mini->PSM_Sort_GaroClick();
    EXPECT_EQ(w->pos(), wAt);
    EXPECT_EQ(windows[0]->pos(), wAt + QPoint(frame.width(), 0));
    EXPECT_EQ(windows[2]->pos(), wAt + QPoint(2 * frame.width(), 0));
    EXPECT_EQ(normal->pos(), normalAt);
    w->Mini->PSM_Sort_SeroClick();
    EXPECT_EQ(windows[0]->pos(), wAt + QPoint(0, frame.height()));
    EXPECT_EQ(windows[2]->pos(), wAt + QPoint(0, 2 * frame.height()));
    w->Mini->PSM_Sort_stepClick();
    EXPECT_EQ(windows[0]->pos(), wAt + QPoint(30, 30));
    EXPECT_EQ(windows[2]->pos(), wAt + QPoint(60, 60));
    EXPECT_EQ(normal->pos(), normalAt);
}
