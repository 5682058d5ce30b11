/*
 * Builds Qt dialogs from settings kept in plain fields, runs them and copies the user's choice
 * back. Each Execute sets its dialog up and hands it to Run, which places it, blocks in exec()
 * between OnShow and OnClose, and then gives activation and focus back. Execute writes its result
 * fields only after acceptance, so a cancelled dialog leaves them as they were. The message box
 * stands apart: it does not use Run and blocks the whole application.
 */
#include "core/uMyDialogs.h"
#include "core/WorkArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A file dialog that asks OnCanClose before it accepts.
class TMyFileDialogWindow : public QFileDialog
{
public:
    TMyFileDialogWindow(QWidget *parent, std::function<bool()> canClose)
        : QFileDialog(parent)
        , FCanClose(std::move(canClose))
    {}

    void accept() override
    {
        // With no callback the dialog accepts at once. A false answer keeps it open, and after a
        // true one QFileDialog::accept still makes its own checks, such as the overwrite question.
        if (!FCanClose || FCanClose())
            QFileDialog::accept();
    }

private:
    std::function<bool()> FCanClose;
};

} // namespace

// The owner is also the QObject parent, so this object is deleted with it at the latest.
TMyCommonDialog::TMyCommonDialog(QWidget *Owner)
    : QObject(Owner)
    , FOwner(Owner)
{}

TMyCommonDialog::~TMyCommonDialog() = default;

// An owner at left 100 and 800 wide puts a 400 wide dialog at 300. An owner at left 0 and 300 wide
// would put a 500 wide one at -100, which becomes 0.
QPoint TMyCommonDialog::CenterOverOwner(const QRect &owner, const QSize &dialog)
{
    return QPoint(std::max(0, owner.left() + (owner.width() - dialog.width()) / 2),
                  std::max(0, owner.top() + (owner.height() - dialog.height()) / 2));
}

bool TMyCommonDialog::Run(QDialog *dialog)
{
    // Guarded pointers, because either widget may be destroyed while exec() runs its event loop; a
    // null one is skipped at the end.
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Window-modal: the toolkit then blocks the owner's window and nothing else.
    dialog->setWindowModality(Qt::WindowModal);
    // The size must be settled before the dialog is centred by it.
    dialog->adjustSize();
    if (QWidget *owner = FOwner ? FOwner->window() : nullptr) {
        dialog->move(CenterOverOwner(owner->frameGeometry(), dialog->size()));
        WorkArea::KeepInside(*dialog, owner);
    }
    // Set before OnShow and cleared after OnClose, so both handlers can reach the dialog through
    // Window(). OnShow runs before exec() makes the dialog visible.
    FWindow = dialog;
    if (OnShow)
        OnShow(this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (OnClose)
        OnClose(this);
    FWindow = nullptr;
    if (active) {
        active->raise();
        active->activateWindow();
    }
    if (focus)
        focus->setFocus();
    return accepted;
}

// --- Open and save ---

TMyOpenDialog::TMyOpenDialog(QWidget *Owner)
    : TMyCommonDialog(Owner)
{}

void TMyOpenDialog::SetInitialDir(const QString &folder)
{
    QString dir = folder;
    // "C:\Docs\" becomes "C:\Docs", but "C:\" stays whole, since "C:" alone means the current
    // folder of that drive. The size test keeps a lone "/" and guards the look at the character
    // before the last.
    if (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/'))) &&
        dir.at(dir.size() - 2) != QLatin1Char(':'))
        dir.chop(1);
    FInitialDir = dir;
}

QStringList TMyOpenDialog::NameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes the parts in pairs and ignores a last one without a partner, so "Text|*.txt|" gives
    // one filter and an empty text gives none.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &mask : masks) {
            mask = mask.trimmed();
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*"); // every file, with or without an extension
        }
        // Both texts go in with one arg call, so a "%2" inside the description is not taken for a
        // place marker.
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), masks.join(QLatin1Char(' ')));
    }
    return filters;
}

bool TMyOpenDialog::Execute()
{
    auto *dialog = new TMyFileDialogWindow(Owner() ? Owner()->window() : nullptr, [this] {
        bool canClose = true;
        if (OnCanClose)
            OnCanClose(this, canClose);
        return canClose;
    });
    // The dialog must outlive its closing, because its selection is read after Run; it is deleted
    // by hand at the end.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(SaveMode() ? QStringLiteral("MySaveDialog") : QStringLiteral("MyOpenDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(SaveMode() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name to save under need not exist yet. When opening, multiple selection is tested first
    // and already demands existing files, so ofFileMustExist matters only for a single choice.
    if (SaveMode())
        dialog->setFileMode(QFileDialog::AnyFile);
    else if (Options & ofAllowMultiSelect)
        dialog->setFileMode(QFileDialog::ExistingFiles);
    else
        dialog->setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The toolkit's option says the opposite of ours, hence the negation.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
    dialog->setOption(QFileDialog::ReadOnly, false);
    if (!Title.isEmpty())
        dialog->setWindowTitle(Title);
    if (!FInitialDir.isEmpty())
        dialog->setDirectory(FInitialDir);
    if (!HistoryList.isEmpty())
        dialog->setHistory(HistoryList);
    dialog->setDefaultSuffix(DefaultExt);
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0. With three filters, 0 is raised to 1 and
        // picks the first, while 7 is lowered to 3 and picks the last.
        dialog->selectNameFilter(filters.value(std::clamp(FilterIndex, 1, int(filters.size())) - 1));
    }
    // Done after setDirectory, so that a FileName with a full path decides the folder.
    if (!FileName.isEmpty())
        dialog->selectFile(FileName);
    // The signals are connected after the set-up, so the starting values do not call the handlers.
    connect(dialog, &QFileDialog::directoryEntered, this, [this] {
        if (OnFolderChange)
            OnFolderChange(this);
    });
    connect(dialog, &QFileDialog::currentChanged, this, [this] {
        if (OnSelectionChange)
            OnSelectionChange(this);
    });
    connect(dialog, &QFileDialog::filterSelected, this, [this] {
        if (OnTypeChange)
            OnTypeChange(this);
    });
    FFileDialog = dialog;
    const bool accepted = Run(dialog);
    if (accepted) {
        Files = dialog->selectedFiles();
        FileName = Files.value(0);
        // The position is -1 when there are no filters, and FilterIndex then keeps its value.
        const int chosen = int(filters.indexOf(dialog->selectedNameFilter()));
        if (chosen >= 0)
            FilterIndex = chosen + 1;
    }
    FFileDialog = nullptr;
    delete dialog;
    return accepted;
}

QString TMyOpenDialog::GetFileName() const
{
    // OnCanClose still sees the live choice. By the time OnClose runs the dialog is hidden, so the
    // stored name is returned, which Execute updates only after Run.
    if (FFileDialog && FFileDialog->isVisible())
        return FFileDialog->selectedFiles().value(0);
    return FileName;
}

int TMyOpenDialog::GetFilterIndex() const
{
    if (FFileDialog && FFileDialog->isVisible()) {
        const int chosen = int(NameFilters(Filter).indexOf(FFileDialog->selectedNameFilter()));
        return chosen >= 0 ? chosen + 1 : FilterIndex;
    }
    return FilterIndex;
}

// --- Colour ---

QColor TMyColorDialog::CustomColor(const QStringList &entries, int slot)
{
    // Slot 0 looks for "ColorA=", slot 1 for "ColorB=". The first entry with that name decides,
    // even if its value is unreadable.
    const QString name = QStringLiteral("Color") + QChar(u'A' + slot) + QLatin1Char('=');
    for (const QString &entry : entries) {
        if (!entry.startsWith(name, Qt::CaseInsensitive))
            continue;
        const QString value = entry.mid(name.size()).trimmed();
        bool ok = false;
        const uint bgr = value.toUInt(&ok, 16);
        if (!ok || value.size() != 6)
            return QColor();
        // Red is in the lowest byte: "0000FF" is pure red and "FF0000" pure blue.
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
    return QColor();
}

QString TMyColorDialog::CustomEntry(int slot, const QColor &color)
{
    // The reverse of CustomColor: red 255, green 128, blue 0 gives 80FF, padded to "0080FF"
    // because the reader accepts exactly six digits.
    const uint bgr = uint(color.red()) | uint(color.green()) << 8 | uint(color.blue()) << 16;
    return QStringLiteral("Color%1=%2")
        .arg(QChar(u'A' + slot))
        .arg(QString::number(bgr, 16).toUpper().rightJustified(6, QLatin1Char('0')));
}

bool TMyColorDialog::Execute()
{
    QColorDialog dialog(Owner() ? Owner()->window() : nullptr);
    dialog.setObjectName(QStringLiteral("MyColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The toolkit keeps its custom colours for the whole application, so all slots are written,
    // with white for empty ones; otherwise colours from an earlier dialog would show.
    for (int slot = 0; slot < CustomSlots; ++slot) {
        const QColor color = CustomColor(CustomColors, slot);
        QColorDialog::setCustomColor(slot, color.isValid() ? color : QColor(Qt::white));
    }
    dialog.setCurrentColor(Color);
    const bool accepted = Run(&dialog);
    if (accepted) {
        Color = dialog.selectedColor();
        // The list is rebuilt in full, so a slot that was empty comes back as an entry for white
        // unless the user changed it.
        CustomColors.clear();
        for (int slot = 0; slot < CustomSlots; ++slot)
            CustomColors << CustomEntry(slot, QColorDialog::customColor(slot));
    }
    return accepted;
}

// --- Font ---

bool TMyFontDialog::Execute()
{
    QFontDialog dialog(Font, Owner() ? Owner()->window() : nullptr);
    dialog.setObjectName(QStringLiteral("MyFontDialog"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setOption(QFontDialog::NoButtons, false);
    // The toolkit's dialog has no switch for its effects group: hide it when they are not wanted.
    if (!(Options & fdEffects)) {
        for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
            if (box->findChild<QCheckBox *>()) // strikeout and underline, not the sample
                box->hide();
    }
    // The button appears only if OnApply is set before Execute. Its handler gets the font as
    // chosen, before any size limit.
    if (OnApply) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
            QPushButton *apply = buttons->addButton(QDialogButtonBox::Apply);
            connect(apply, &QPushButton::clicked, this, [this, &dialog] { OnApply(this, dialog.currentFont()); });
        }
    }
    const bool accepted = Run(&dialog);
    if (accepted) {
        Font = dialog.selectedFont();
        // With limits 8 and 24, a size of 30 becomes 24. A MaxFontSize of 0 turns off both limits,
        // and a font sized in pixels reports -1 points and is left alone.
        if ((Options & fdLimitSize) && MaxFontSize > 0 && Font.pointSize() > 0)
            Font.setPointSize(std::clamp(Font.pointSize(), std::max(1, MinFontSize), MaxFontSize));
    }
    return accepted;
}

// --- Print ---

TMyPrintDialog::TMyPrintDialog(QWidget *Owner, QPrinter &printer)
    : TMyCommonDialog(Owner)
    , FPrinter(printer)
{}

bool TMyPrintDialog::Execute()
{
    // The dialog reads the printer when it is built: set the printer up first.
    FPrinter.setCopyCount(std::max(1, Copies));
    FPrinter.setCollateCopies(Collate);
    // An unset or reversed range is not passed on, and the printer keeps the one it had.
    if (FromPage > 0 && ToPage >= FromPage)
        FPrinter.setFromTo(FromPage, ToPage);
    FPrinter.setPrintRange(PrintRange == prSelection  ? QPrinter::Selection
                           : PrintRange == prPageNums ? QPrinter::PageRange
                                                      : QPrinter::AllPages);
    QPrintDialog dialog(&FPrinter, Owner() ? Owner()->window() : nullptr);
    dialog.setObjectName(QStringLiteral("MyPrintDialog"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, Options & poPrintToFile);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, Options & poPageNums);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, Options & poSelection);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // Without a MaxPage no page bounds are set; a MinPage of 0 counts as 1.
    if (MaxPage > 0)
        dialog.setMinMax(std::max(1, MinPage), MaxPage);
    const bool accepted = Run(&dialog);
    // The printer was already changed during the set-up; a cancel spares only the fields here.
    if (accepted) {
        Copies = FPrinter.copyCount();
        Collate = FPrinter.collateCopies();
        FromPage = FPrinter.fromPage();
        ToPage = FPrinter.toPage();
        PrintToFile = !FPrinter.outputFileName().isEmpty();
        switch (dialog.printRange()) {
        case QAbstractPrintDialog::Selection:
            PrintRange = prSelection;
            break;
        case QAbstractPrintDialog::PageRange:
            PrintRange = prPageNums;
            break;
        // Any other range, such as the current page, has no value in TPrintRange and is stored as
        // all pages.
        default:
            PrintRange = prAllPages;
            break;
        }
    }
    return accepted;
}

// --- Message box ---

TMyMessageForm::TMyMessageForm(const QString &caption, const QString &text, QWidget *parent)
    : QDialog(parent)
    , FText(text)
    , FButtons{QStringLiteral("OK")}
{
    setObjectName(QStringLiteral("MyMessageForm"));
    setWindowTitle(caption);
    setFont(QApplication::font("QMessageBox"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("Message"));
    // Plain text, so that markup in a message is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int maxWidth = screen ? screen->availableGeometry().width() / 2 : 640;
    label->setMaximumWidth(maxWidth);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(this);
    // The caption comes from FButtons, which ClipboardText also reads, so the copied text names
    // the button shown.
    QPushButton *ok = buttons->addButton(FButtons.front(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
    // The layout holds the window at its preferred size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

QString TMyMessageForm::ClipboardText(const QString &caption, const QString &text, const QStringList &buttons)
{
    const QString dashes = QString(27, QLatin1Char('-'));
    const QString eol = QStringLiteral("\r\n");
    QString captions;
    // Each caption is taken as a copy, because remove() changes the string in place.
    for (QString button : buttons)
        captions += button.remove(QLatin1Char('&')) + QStringLiteral("   ");
    return dashes + eol + caption + eol + dashes + eol + text + eol + dashes + eol + captions + eol + dashes + eol;
}

QString TMyMessageForm::ClipboardText() const
{
    return ClipboardText(windowTitle(), FText, FButtons);
}

void TMyMessageForm::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::beep();
        QApplication::clipboard()->setText(ClipboardText());
        event->accept();
        return;
    }
    // Other keys keep their usual effect in a dialog, such as Escape closing it.
    QDialog::keyPressEvent(event);
}

void MyShowMessage(const QString &text)
{
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    TMyMessageForm form(title, text);
    // The form has no owner window to block, so it blocks every window of the program.
    form.setWindowModality(Qt::ApplicationModal);
    form.exec();
}
