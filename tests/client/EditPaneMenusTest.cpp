// The text-pane menus other windows pop up: print only over a chat's conversation pane, the
// notices without a printer, the printed pages, and edits of a read-only pane.
#include "client/EditPaneMenus.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Drives TEditPaneMenus through its replaceable hooks, so the printers, clock, user name, notices
// and print dialog are all the test's own. A test names the pane with SetPopupComponent and then
// calls a menu handler directly; the handler acts on that pane, so the naming must come first. The
// hooks read the fixture's fields at the moment they are called, which lets a test change printers
// or defaultPrinter between two clicks. A click that gets as far as the dialog sets printed and
// directs its pages to pdf.
class EditPaneMenusTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        menus.PrinterCount = [this] {
            return printers;
        };
        menus.HasDefaultPrinter = [this] {
            return defaultPrinter;
        };
        menus.ShowNotice = [this](const QString &text) {
            notices << text;
        };
        menus.UserName = [] {
            return QStringLiteral("김철수");
        };
        menus.Now = [] {
            return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        };
        // Plays an accepted dialog: the output goes to a PDF file, so no real printer is needed,
        // and the small A5 page makes a modest text overflow onto a second one.
        menus.ExecPrintDialog = [this](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A5));
            printed = true;
            return true;
        };
        // The panes differ in nothing but these names, so only the name can explain print showing
        // over one and not the other.
        chat.setObjectName(QStringLiteral("MRedt_View"));
        preview.setObjectName(QStringLiteral("MRedt_Preview"));
    }
    bool PrintVisibleOver(QTextEdit &edit)
    {
        menus.SetPopupComponent(&edit);
        menus.Pmu_Edit_ViewPopup();
        return menus.Pmu_Edit_View()->findChild<QAction *>(QStringLiteral("Mui_Edit_View_Print"))->isVisible();
    }

    QWidget owner;
    TEditPaneMenus menus{&owner};
    QTextEdit chat, preview;
    int printers = 1;
    bool defaultPrinter = true;
    QStringList notices;
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in declaration order, and this path is built
    // from it.
    QString pdf = dir.filePath(QStringLiteral("chat.pdf"));
    bool printed = false;
};

TEST_F(EditPaneMenusTest, PrintIsOfferedOnlyOverTheChatPaneAndNeedsAPrinter)
{
    EXPECT_TRUE(PrintVisibleOver(chat));
    EXPECT_FALSE(PrintVisibleOver(preview));

    menus.SetPopupComponent(&chat);
    // defaultPrinter is still true here, so the first click can fail only for want of a printer;
    // the second has one printer but no default.
    printers = 0;
    menus.Mui_Edit_View_PrintClick();
    printers = 1;
    defaultPrinter = false;
    menus.Mui_Edit_View_PrintClick();
    EXPECT_EQ(notices, (QStringList{TEditPaneMenus::NoPrinterNotice, TEditPaneMenus::NoDefaultPrinterNotice}));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(EditPaneMenusTest, TheChatPanePrintsToPagesUnderItsJobTitle)
{
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("김철수 님의 말: 안녕하세요 %1\n").arg(i);
    chat.setPlainText(text);
    menus.SetPopupComponent(&chat);
    menus.Mui_Edit_View_PrintClick();
    ASSERT_TRUE(printed);
    // Month, hour and second are padded to two digits: 14:07:09 becomes 140709. The moment and
    // name equal those of the hooks, so the same title is looked for in the PDF below.
    EXPECT_EQ(TEditPaneMenus::JobTitle(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), QStringLiteral("김철수")),
              QStringLiteral("대화_20240305_140709_김철수"));
    ASSERT_TRUE(QFile::exists(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed: pages not rendered";
    QProcess render;
    // At 30 dpi an A5 page is only about 175 by 248 pixels, quick to scan yet enough to find ink.
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                            dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(30000));
    EXPECT_EQ(render.exitCode(), 0);
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    EXPECT_GE(pages.size(), 2) << "80 lines fill more than one A5 page";
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    QProcess info;
    info.start(pdfinfo, {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("대화_20240305_140709_김철수")))
        << "the job title names the document";
    // With no pages this path is the folder itself, the image is null, and the loops leave inked
    // false.
    QImage first(dir.filePath(pages.value(0)));
    bool inked = false;
    for (int y = 0; y < first.height() && !inked; ++y)
        for (int x = 0; x < first.width() && !inked; ++x)
            inked = qGray(first.pixel(x, y)) < 128;
    EXPECT_TRUE(inked) << "the first page carries text";
}

TEST_F(EditPaneMenusTest, WriteMenuEditsAReadOnlyPaneAndRestoresTheFlag)
{
    preview.setPlainText(QStringLiteral("abc"));
    preview.setReadOnly(true);
    menus.SetPopupComponent(&preview);
    // Delete works on the selection, so everything is selected first.
    menus.Mui_Edit_Write_SelectAllClick();
    menus.Mui_Edit_Write_DeleteClick();
    EXPECT_EQ(preview.toPlainText(), QString());
    EXPECT_TRUE(preview.isReadOnly());
    QGuiApplication::clipboard()->setText(QStringLiteral("붙임"));
    menus.Mui_Edit_Write_PasteClick();
    EXPECT_EQ(preview.toPlainText(), QStringLiteral("붙임"));
    EXPECT_TRUE(preview.isReadOnly());
}

} // namespace
