// A received note and a chat window open fully inside the work area even when a place they were
// given (a remembered one, a cascade) lies past an edge; they do not follow the main window.
#include "ReceivedNoteFixture.h"

#include "conversations/uDialogFrm.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Shows windows at places half outside the primary screen's work area and expects them to end up
// wholly inside it. ShowPast puts a window over one edge, and ExpectInside then waits up to a
// second for it to come in. The last test checks instead that the buttons of the chat's tool row
// fit at the default size.
QRect Area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Half of the window lies past the chosen edge. With a work area from x = 0 to 999 and a frame 400
// wide, the left place is x = -200 and the right one x = 799.
void ShowPast(QWidget &window, Qt::Edge edge)
{
    const QRect area = Area();
    const QSize size = window.frameGeometry().size();
    const QPoint places[] = {{area.left() - size.width() / 2, area.center().y()},
                             {area.center().x(), area.top() - size.height() / 2},
                             {area.right() - size.width() / 2, area.center().y()},
                             {area.center().x(), area.bottom() - size.height() / 2}};
    const int index = edge == Qt::LeftEdge ? 0 : edge == Qt::TopEdge ? 1 : edge == Qt::RightEdge ? 2 : 3;
    // Hidden first, so that the show() below is a real showing at the new place even if the window
    // was already visible.
    window.hide();
    window.move(places[index]);
    window.show();
}

void ExpectInside(const QWidget &window)
{
    // Moved at once, and again once the layout and the frame have settled.
    QTest::qWaitFor([&] { return Area().contains(window.frameGeometry()); }, 1000);
    // The result of the wait is not used; on a timeout the checks below fail and print the frame.
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Area().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
}

class WindowsOnScreen : public ReceivedNoteFixture
{};

TEST_F(WindowsOnScreen, AReceivedNoteAndAChatWindowComeInsideFromEveryEdge)
{
    for (Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge, Qt::TopEdge, Qt::BottomEdge}) {
        SCOPED_TRACE(int(edge));
        QPointer<TFrm_RecvMsg> note = Open();
        ShowPast(*note, edge);
        ExpectInside(*note);
        // Deleted in each round, so the next edge starts with new windows.
        delete note.data();

        QPointer<TFrm_Dialog> chat = new TFrm_Dialog(nullptr, context, false, false);
        ShowPast(*chat, edge);
        ExpectInside(*chat);
        delete chat.data();
    }
}

TEST_F(WindowsOnScreen, TheChatToolRowShowsEveryButtonWholeAtTheDefaultWidth)
{
    QPointer<TFrm_Dialog> chat = new TFrm_Dialog(nullptr, context, false, false);
    chat->resize(TFrm_Dialog::NormalWidth, TFrm_Dialog::NormalHeight);
    chat->show();
    QWidget *row = chat->findChild<QWidget *>(QStringLiteral("PnlTool"));
    ASSERT_NE(row, nullptr);
    int shown = 0;
    for (QPushButton *button : row->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        ++shown;
        EXPECT_TRUE(row->rect().contains(button->geometry())) << button->objectName().toStdString();
        // Compares with the bare text width, so a caption that would be cut off fails even if the
        // button itself lies inside the row.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << button->objectName().toStdString();
    }
    // Keeps the test from passing when few or no buttons are visible, since the loop skips hidden
    // ones.
    EXPECT_GE(shown, 6);
    delete chat.data();
}

} // namespace
