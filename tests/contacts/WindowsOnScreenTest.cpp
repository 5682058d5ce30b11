// Windows opened beside a main window at any edge of the screen open fully inside the work
// area: the recipient picker (centred on its owner) and the options window.
#include "OptionFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

class WindowsOnScreen : public OptionFixture
{
protected:
    // The main window, 200 × 200, against one edge of the work area, half-way along it.
    void PlaceMain(Qt::Edge edge)
    {
        const QRect area = Area();
        QRect frame(QPoint(), QSize(200, 200));
        frame.moveCenter(area.center());
        switch (edge) {
        case Qt::LeftEdge:
            frame.moveLeft(area.left());
            break;
        case Qt::RightEdge:
            frame.moveRight(area.right());
            break;
        case Qt::TopEdge:
            frame.moveTop(area.top());
            break;
        case Qt::BottomEdge:
            frame.moveBottom(area.bottom());
            break;
        }
        mainWindow.setGeometry(frame);
        mainWindow.show();
    }
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static void ExpectInside(const QWidget &window)
    {
        // Moved at once, and again once the layout and the frame have settled.
        QTest::qWaitFor([&] { return Area().contains(window.frameGeometry()); }, 1000);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(Area().contains(window.frameGeometry()))
            << window.objectName().toStdString() << " at " << window.frameGeometry().x() << ","
            << window.frameGeometry().y() << " " << window.frameGeometry().width() << "x"
            << window.frameGeometry().height();
    }

    QWidget mainWindow;
};

TEST_F(WindowsOnScreen, ThePickerAndTheOptionsOpenInsideWithTheMainWindowAtEachEdge)
{
    ASSERT_GE(Area().width(), TFrm_SelectBuddy::SelectWidth);
    for (Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge, Qt::TopEdge, Qt::BottomEdge}) {
        SCOPED_TRACE(int(edge));
        PlaceMain(edge);
        TFrm_SelectBuddy::TArgs args;
        args.Title = QStringLiteral("쪽지 보내기");
        TFrm_SelectBuddy *p = PickerFixture::Open(args, &mainWindow);
        p->show();
        ExpectInside(*p);
        // Still centred on the main window along the edge it does not cross.
        if (edge == Qt::LeftEdge || edge == Qt::RightEdge)
            EXPECT_NEAR(p->frameGeometry().center().y(), mainWindow.frameGeometry().center().y(), 4);
        delete picker.data();

        TFrm_Option *options = Open();
        options->move(mainWindow.pos() - QPoint(300, 300));
        options->show();
        ExpectInside(*options);
        delete dialog.data();
    }
}

} // namespace
