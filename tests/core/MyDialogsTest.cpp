/*
 * Checks the dialog wrappers, partly through static helpers that need no window and partly by
 * running real dialogs. Execute blocks in an event loop of its own, so a test queues a zero timer
 * first; its lambda runs once that loop is going, reaches the open dialog through Window(), acts
 * as the user and closes it. Results are compared after Execute has returned. An action queued
 * later than Execute would never run, and a lambda that leaves the dialog open would hang the
 * test.
 */
#include "core/uMyDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(MyDialogsTest, InitialDirDropsOneTrailingSeparatorExceptAfterADrive)
{
    // The separator stays where dropping it would change the meaning: "C:\" is a root, "C:" is
    // not, and a lone separator would become empty. "/a//" loses one of its two and is stored as
    // "/a/".
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\Temp\\", "C:\\Temp"},  {"C:\\", "C:\\"},           {"\\", "\\"},    {"/", "/"},
        {"/home/kim/", "/home/kim"}, {"/home/kim", "/home/kim"}, {"/a//", "/a/"}, {"", ""},
    };
    TMyOpenDialog dialog(nullptr);
    for (const auto &[given, stored] : cases) {
        dialog.SetInitialDir(QString::fromLatin1(given));
        EXPECT_EQ(dialog.InitialDir(), QString::fromLatin1(stored)) << given;
    }
}

// Each coordinate is the owner's position plus half the difference in size, but at least 0. First
// case: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 = 200 down. In the second,
// -300 + 100 = -200 is raised to 0 while 50 + 100 = 150 stays.
TEST(MyDialogsTest, DialogsAreCentredOverTheOwnerAndNeverAboveOrLeftOfTheOrigin)
{
    EXPECT_EQ(TMyCommonDialog::CenterOverOwner(QRect(100, 100, 400, 300), QSize(200, 100)), QPoint(200, 200));
    EXPECT_EQ(TMyCommonDialog::CenterOverOwner(QRect(-300, 50, 400, 300), QSize(200, 100)), QPoint(0, 150));
    EXPECT_EQ(TMyCommonDialog::CenterOverOwner(QRect(10, -200, 100, 100), QSize(400, 300)), QPoint(0, 0));
}

TEST(MyDialogsTest, FilterTextsBecomeNameFilters)
{
    // The text alternates between descriptions and masks. Semicolons become spaces, and *.*
    // becomes *, since in Qt the former would match only names with a dot.
    EXPECT_EQ(TMyOpenDialog::NameFilters(QStringLiteral("그림 파일|*.jpg;*.gif|모든 파일|*.*")),
              (QStringList{"그림 파일 (*.jpg *.gif)", "모든 파일 (*)"}));
    // A description without a mask gives no filter at all.
    EXPECT_EQ(TMyOpenDialog::NameFilters(QStringLiteral("dangling")), QStringList());
}

TEST(MyDialogsTest, CustomColoursReadAndWriteTheirBlueGreenRedEntries)
{
    // Slot 0 is ColorA, slot 15 ColorP, and the digits run blue, green, red: FF8000 is blue FF,
    // green 80, red 00. ColorD is one digit short and ColorE is not hexadecimal, so both count as
    // empty slots.
    const QStringList entries{"ColorA=0000FF", "ColorC=FF8000", "ColorD=12345", "ColorE=zzzzzz"};
    EXPECT_EQ(TMyColorDialog::CustomColor(entries, 0), QColor(255, 0, 0));
    EXPECT_EQ(TMyColorDialog::CustomColor(entries, 2), QColor(0, 0x80, 0xFF));
    EXPECT_FALSE(TMyColorDialog::CustomColor(entries, 1).isValid()); // missing: an empty slot
    EXPECT_FALSE(TMyColorDialog::CustomColor(entries, 3).isValid());
    EXPECT_FALSE(TMyColorDialog::CustomColor(entries, 4).isValid());
    EXPECT_EQ(TMyColorDialog::CustomEntry(15, QColor(0x12, 0x34, 0x56)), QStringLiteral("ColorP=563412"));
}

// Two top-level windows, each with a line edit and a button, as two chat windows would be.
struct ChatWindow
{
    // Must stay ahead of edit and button: members are initialised in order of declaration, and
    // those two take window as their parent, which also deletes them.
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    QPushButton *button = new QPushButton(QStringLiteral("send"), &window);
    int clicks = 0;

    explicit ChatWindow(int x)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.setGeometry(x, 100, 300, 200);
        window.show();
        edit->setFocus();
    }

    void TypeAndClick()
    {
        // Sent to the window handle, not to the widget, so the events take the route of real
        // input, where Qt drops those meant for a window that a modal dialog blocks. Given
        // straight to the widget, they would get past that check.
        QTest::keyClick(window.windowHandle(), Qt::Key_X);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(&window, button->rect().center()));
    }
};

TEST(MyDialogsTest, AnOpenDialogBlocksOnlyItsOwnerAndTheActiveWindowReturns)
{
    QTemporaryDir dir;
    QFile existing(dir.path() + QStringLiteral("/new.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The owner spans x from 0 to 299 and the other window starts at 400, so they don't overlap.
    ChatWindow owner(0), other(400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other.window));
    owner.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner.window));

    TMyOpenDialog dialog(&owner.window);
    dialog.Filter = QStringLiteral("Text|*.txt|All|*.*");
    // Filters are counted from one, so 2 picks "All".
    dialog.FilterIndex = 2;
    dialog.SetInitialDir(dir.path() + QLatin1Char('/'));
    QString typed;
    int filterWhileOpen = 0;
    bool ownerEnabled = false;
    QTimer::singleShot(0, [&] {
        QDialog *window = dialog.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ownerEnabled = owner.window.isEnabled();
        other.TypeAndClick();
        owner.TypeAndClick();
        auto *name = window->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("new.txt"));
        // Asked while the dialog is still open: the typed name has to come back joined to the
        // initial folder.
        typed = dialog.GetFileName();
        filterWhileOpen = dialog.GetFilterIndex();
        window->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(ownerEnabled); // the owner is blocked by the toolkit, not disabled
    EXPECT_EQ(other.edit->text(), QStringLiteral("x"));
    EXPECT_EQ(other.clicks, 1);
    // The owner got the same key and click as the other window, and neither arrived.
    EXPECT_EQ(owner.edit->text(), QString());
    EXPECT_EQ(owner.clicks, 0);
    EXPECT_EQ(typed, dir.path() + QStringLiteral("/new.txt"));
    EXPECT_EQ(filterWhileOpen, 2);
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner.window));
}

TEST(MyDialogsTest, AcceptedSaveDialogReportsTheChoiceUnlessCanCloseRefuses)
{
    QTemporaryDir dir;
    ChatWindow owner(0);
    TMySaveDialog dialog(&owner.window);
    dialog.Filter = QStringLiteral("Text|*.txt");
    dialog.DefaultExt = QStringLiteral("txt");
    dialog.SetInitialDir(dir.path());
    int asked = 0;
    dialog.OnCanClose = [&asked](TMyOpenDialog *, bool &canClose) {
        // Refuses the first attempt and allows the second.
        canClose = ++asked > 1;
    };
    QTimer::singleShot(0, [&] {
        auto *file = static_cast<QFileDialog *>(dialog.Window());
        file->selectFile(QStringLiteral("report"));
        // QFileDialog makes accept protected; calling the slot by name gets round that.
        QMetaObject::invokeMethod(file, "accept"); // refused
        EXPECT_TRUE(file->isVisible());
        QMetaObject::invokeMethod(file, "accept");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(asked, 2);
    // The name was given as "report"; DefaultExt supplies the ending.
    EXPECT_EQ(dialog.FileName, dir.path() + QStringLiteral("/report.txt"));
    EXPECT_EQ(dialog.Files, QStringList{dialog.FileName});
    EXPECT_EQ(dialog.GetFileName(), dialog.FileName);
}

TEST(MyDialogsTest, ColourAndFontDialogsReturnTheChoice)
{
    ChatWindow owner(0);
    TMyColorDialog colours(&owner.window);
    colours.Color = Qt::blue;
    colours.CustomColors = {"ColorB=00FF00"};
    QColor shown;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QColorDialog *>(colours.Window());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->currentColor();
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->accept();
    });
    EXPECT_TRUE(colours.Execute());
    EXPECT_EQ(shown, QColor(Qt::blue));
    EXPECT_EQ(colours.Color, QColor(0x12, 0x34, 0x56));
    // One entry was given, but after Execute the list has an entry for every slot, with ColorB
    // still in second place.
    ASSERT_EQ(colours.CustomColors.size(), TMyColorDialog::CustomSlots);
    EXPECT_EQ(colours.CustomColors[1], QStringLiteral("ColorB=00FF00"));

    TMyFontDialog fonts(&owner.window);
    // fdLimitSize makes the two size bounds count.
    fonts.Options = TMyFontDialog::fdEffects | TMyFontDialog::fdLimitSize;
    fonts.MinFontSize = 8;
    fonts.MaxFontSize = 12;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(fonts.Window());
        ASSERT_NE(dialog, nullptr);
        QFont big = dialog->currentFont();
        big.setPointSize(30);
        dialog->setCurrentFont(big);
        dialog->accept();
    });
    EXPECT_TRUE(fonts.Execute());
    // The 30 points chosen in the dialog are brought down to MaxFontSize.
    EXPECT_EQ(fonts.Font.pointSize(), 12);
}

// The dialog is accepted untouched, so the fields set here must travel into it and back. The
// wrapper works on the caller's printer, where the two copies have to show up.
TEST(MyDialogsTest, PrintDialogChoiceLandsOnTheProgramsPrinter)
{
    ChatWindow owner(0);
    QPrinter printer;
    TMyPrintDialog dialog(&owner.window, printer);
    dialog.Copies = 2;
    dialog.MinPage = 1;
    dialog.MaxPage = 9;
    dialog.FromPage = 2;
    dialog.ToPage = 4;
    dialog.PrintRange = TMyPrintDialog::prPageNums;
    dialog.Options = TMyPrintDialog::poPageNums;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<QPrintDialog *>(dialog.Window());
        ASSERT_NE(window, nullptr);
        window->accept();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(printer.copyCount(), 2);
    EXPECT_EQ(dialog.Copies, 2);
    EXPECT_EQ(dialog.PrintRange, TMyPrintDialog::prPageNums);
    EXPECT_EQ(dialog.FromPage, 2);
    EXPECT_EQ(dialog.ToPage, 4);
}

TEST(MyDialogsTest, MessageBoxCopiesItselfAsPlainText)
{
    // The ampersand marking the shortcut key is removed from the button text, and three spaces
    // follow each button.
    EXPECT_EQ(TMyMessageForm::ClipboardText(QStringLiteral("Orlin"), QStringLiteral("파일이 없습니다."),
                                            {QStringLiteral("&OK")}),
              QStringLiteral("---------------------------\r\nOrlin\r\n---------------------------\r\n"
                             "파일이 없습니다.\r\n---------------------------\r\nOK   \r\n"
                             "---------------------------\r\n"));

    // MyShowMessage takes no title; the window shows the application's display name.
    QApplication::setApplicationDisplayName(QStringLiteral("Orlin"));
    QString copied, title;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TMyMessageForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
        // Closes the box; without this click MyShowMessage would not return.
        form->findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    MyShowMessage(QStringLiteral("한 줄"));
    EXPECT_EQ(title, QStringLiteral("Orlin"));
    EXPECT_EQ(copied, TMyMessageForm::ClipboardText(QStringLiteral("Orlin"), QStringLiteral("한 줄"), {"OK"}));
}

} // namespace
