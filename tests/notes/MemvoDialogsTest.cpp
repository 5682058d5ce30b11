// The dialogs as a person meets them: opened from their menu items, run modally by the program,
// still on screen a second later and closed by their own buttons. With ORLIN_SCREENSHOT_DIR set
// the screen is saved while each dialog is up.
#include "MemvoFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

using namespace memvo;

namespace {

// Counts the times a window was hidden: a dialog hidden even for a moment has ended its exec().
class HideCounter : public QObject
{
public:
    int hides = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

QDialog *shownDialog(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    return nullptr;
}

QAction *menuItem(QMenu *menu, const char *text)
{
    for (QAction *action : menu->actions())
        if (action->text() == QString::fromUtf8(text))
            return action;
    return nullptr;
}

struct DialogRun
{
    QString caption;
    bool stayedOneSecond = false;
    bool closedByButton = false;
};

// open() runs the dialog; meanwhile the dialog is found on screen, watched for a second, given
// act() and then its button pressed. The dialog's exec() must end through that button.
DialogRun RunDialog(const char *name, const char *button, const std::function<void()> &open,
                    const std::function<void(QDialog *)> &act = {})
{
    DialogRun run;
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        QDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shownDialog(name)) != nullptr; }))
            return;
        HideCounter counter;
        dialog->installEventFilter(&counter);
        QElapsedTimer shown;
        shown.start();
        // Ends at once when the dialog goes away.
        (void)QTest::qWaitFor([&] { return counter.hides > 0; }, 1000);
        run.caption = dialog->windowTitle();
        // With ORLIN_SCREENSHOT_DIR (best under Xvfb with QT_QPA_PLATFORM=xcb) the whole screen
        // is kept for a person to look at.
        const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            dialog->screen()->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("memvo-%1.png").arg(name)));
        run.stayedOneSecond = counter.hides == 0 && dialog->isVisible() && shown.elapsed() >= 1000;
        if (act)
            act(dialog);
        dialog->removeEventFilter(&counter);
        pressed = true;
        dialog->findChild<QPushButton *>(QLatin1String(button))->click();
    });
    open();
    run.closedByButton = pressed && !shownDialog(name);
    return run;
}

} // namespace

TEST_F(MemvoFixture, DialogsFromTheirMenusStayUntilTheirButtonsCloseThem)
{
    realDialogs = true;
    Start();
    TFrm_NewNote *note = StoredNote(QString::fromUtf8("대화상자"));
    QMenu *menu = note->MainMenu();

    struct Case
    {
        const char *item, *dialog, *button, *caption;
    };
    const Case cases[] = {
        {"글꼴/메모색 설정...", "TFrm_NoteFontBg", "MImg_Close", "글꼴/메모색 바꾸기"},
        {"알람 설정...", "TFrm_SetAlarm", "MImg_Close", "알람 설정"},
        {"환경 설정...", "TFrm_Options", "MImg_Close", "메모장 - 환경 설정"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *item = menuItem(menu, c.item);
        ASSERT_TRUE(item);
        const DialogRun run = RunDialog(c.dialog, c.button, [item] { item->trigger(); });
        EXPECT_EQ(run.caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(run.stayedOneSecond);
        EXPECT_TRUE(run.closedByButton);
    }

    // The title dialog's OK gives the note its new title.
    const DialogRun title = RunDialog(
        "TFrm_ChangeTitle", "MImg_OK", [&] { menuItem(menu, "제목 변경...")->trigger(); },
        [](QDialog *dialog) { dialog->findChild<QLineEdit *>("Edt_Title")->setText(QString::fromUtf8("새 제목")); });
    EXPECT_TRUE(title.stayedOneSecond);
    EXPECT_TRUE(title.closedByButton);
    EXPECT_EQ(note->NoteInfo().Title, QString::fromUtf8("새 제목"));

    // The manager's own button opens the options as well.
    program->ShowManager();
    const DialogRun options =
        RunDialog("TFrm_Options", "MImg_Close", [&] { program->findChild<QPushButton *>("Btn_Options")->click(); });
    EXPECT_TRUE(options.stayedOneSecond);
    EXPECT_TRUE(options.closedByButton);
}
