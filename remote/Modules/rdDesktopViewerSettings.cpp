// The desktop window's settings panel (the host's screen parameters, sent as one change), the
// message box, the received-files folder and screenshots.
#include "remote/Modules/rdDesktopViewer.h"

#include "core/LogThread.h"
#include "platform/WholeFile.h"
#include "remote/Modules/RmtPFileTransfer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Builds a list whose first entry is special. With from = 2 and to = 12 it has 12 entries, and the
// entry for n stands at index n - 1.
QStringList Numbered(const QString &first, const QString &pattern, int from, int to)
{
    QStringList items{first};
    for (int n = from; n <= to; ++n)
        items << pattern.arg(n);
    return items;
}

QComboBox *List(QWidget *parent, const char *name, const QStringList &items)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    return list;
}

QCheckBox *Check(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A value outside the list clears the selection instead of picking a wrong entry. btnAcceptClick
// skips lists without a selection, so a host value this panel can't show is not overwritten.
void Select(QComboBox *list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

// The panel is a child of the scroll box, so it floats over the picture and needs Scroll to exist
// already. It is built hidden; btnSettingsClick fills and shows it.
void TrdDesktopViewer::BuildSettingsPanel()
{
    panSettings = new QFrame(Scroll);
    panSettings->setObjectName(QStringLiteral("panSettings"));
    panSettings->setFrameShape(QFrame::StyledPanel);
    panSettings->setAutoFillBackground(true);
    panSettings->setPalette(QPalette(QColor(240, 240, 240)));
    auto *column = new QVBoxLayout(panSettings);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(5);
    auto *title = new QLabel(QStringLiteral("화면 옵션을 선택 후 확인 버튼을 클릭하십시오."), panSettings);
    title->setObjectName(QStringLiteral("lblSettings"));
    column->addWidget(title);

    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("화면 해상도"), panSettings));
    // For most of these lists the index itself is the value sent to the host and read back from
    // it. Inserting or reordering entries would change the meaning of the numbers, so texts may be
    // edited but positions must stay.
    grpColor = List(panSettings, "grpColor",
                    {QStringLiteral("8 bit = 256 colors"), QStringLiteral("16 bit = 65.536 colors"),
                     QStringLiteral("4 bit = 16 colors"), QStringLiteral("6 bit = 64 colors"),
                     QStringLiteral("9 bit = 512 colors"), QStringLiteral("12 bit = 4.096 colors"),
                     QStringLiteral("15 bit = 32.768 colors"), QStringLiteral("18 bit = 262.144 colors"),
                     QStringLiteral("21 bit = 2 Million colors"), QStringLiteral("32 bit = True Color")});
    colourRow->addWidget(grpColor, 1);
    column->addLayout(colourRow);
    grpMonitors = Check(panSettings, "grpMonitors", QStringLiteral("모든 모니터 제어"));
    grpLayered = Check(panSettings, "grpLayered", QStringLiteral("Layered Windows 사용"));
    grpMouse = Check(panSettings, "grpMouse", QStringLiteral("가상 마우스 드라이버 사용"));
    column->addWidget(grpMonitors);
    column->addWidget(grpLayered);
    column->addWidget(grpMouse);

    // The finer settings stay hidden, as they always were; their values still go with OK.
    Panel1 = new QFrame(panSettings);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->hide();
    auto *grid = new QGridLayout(Panel1);
    int row = 0;
    // The row advances only after the field is placed, so a label and its field share one row.
    const auto add = [&](const QString &label, QWidget *field) {
        grid->addWidget(new QLabel(label, Panel1), row, 0);
        grid->addWidget(field, row++, 1);
    };
    // Index 0 means no separate low depth, which is why the percentage field below is enabled only
    // for an index above 0.
    grpColorLow = List(Panel1, "grpColorLow",
                       {QStringLiteral("= High Color depth"), QStringLiteral("6 bit = 64 colors"),
                        QStringLiteral("9 bit = 512 colors"), QStringLiteral("12 bit = 4.096 colors"),
                        QStringLiteral("15 bit = 32.768 colors"), QStringLiteral("18 bit = 262.144 colors"),
                        QStringLiteral("21 bit = 2 Million colors"), QStringLiteral("= High Color @ 6 bit"),
                        QStringLiteral("= High Color @ 9 bit"), QStringLiteral("= High Color @ 12 bit"),
                        QStringLiteral("= High Color @ 15 bit"), QStringLiteral("= High Color @ 18 bit"),
                        QStringLiteral("= High Color @ 21 bit")});
    add(QStringLiteral("Low Color depth"), grpColorLow);
    cbReduceColors = new QSpinBox(Panel1);
    cbReduceColors->setObjectName(QStringLiteral("cbReduceColors"));
    cbReduceColors->setRange(0, 99);
    cbReduceColors->setSuffix(QStringLiteral(" %"));
    add(QStringLiteral("Use Low Colors if it will reduce size by"), cbReduceColors);
    // Index 0 is the whole frame and index 1 is two parts, up to index 11 for twelve parts.
    grpScreenBlocks =
        List(Panel1, "grpScreenBlocks",
             Numbered(QStringLiteral("1 complete Frame"), QStringLiteral("%1 partial Frames/Blocks"), 2, 12));
    add(QStringLiteral("Send Screen in"), grpScreenBlocks);
    grpScreenBlocks2 =
        List(Panel1, "grpScreenBlocks2",
             Numbered(QStringLiteral("Auto (2 x Send Frames)"), QStringLiteral("in %1 Frames/Steps"), 2, 12));
    add(QStringLiteral("Refine Screen"), grpScreenBlocks2);
    // Only index 0 breaks the pattern, with half a second; from index 1 to 20 the index equals the
    // number of seconds.
    QStringList delays{QStringLiteral("0.5 Seconds"), QStringLiteral("1 Second")};
    for (int n = 2; n <= 20; ++n)
        delays << QStringLiteral("%1 Seconds").arg(n);
    grpScreen2Refine = List(Panel1, "grpScreen2Refine", delays);
    add(QStringLiteral("Scr.Refine delay"), grpScreen2Refine);
    grpScreenLimit = List(
        Panel1, "grpScreenLimit",
        {QStringLiteral("Automatic (1 Frame)"), QStringLiteral("8 Kbit = 1 KB"), QStringLiteral("16 Kbit = 2 KB"),
         QStringLiteral("32 Kbit = 4 KB"), QStringLiteral("64 Kbit = 8 KB"), QStringLiteral("96 Kbit = 12KB"),
         QStringLiteral("128 Kbit = 16 KB"), QStringLiteral("192 Kbit = 24 KB"), QStringLiteral("256 Kbit = 32 KB"),
         QStringLiteral("384 Kbit = 48 KB"), QStringLiteral("512 Kbit = 64 KB"), QStringLiteral("768 Kbit = 96 KB"),
         QStringLiteral("1024 Kbit = 128 KB"), QStringLiteral("1536 Kbit = 192 KB"),
         QStringLiteral("2048 Kbit = 256 KB"), QStringLiteral("3072 Kbit = 384 KB"),
         QStringLiteral("4096 Kbit = 512 KB")});
    add(QStringLiteral("Max Frame Size"), grpScreenLimit);
    // Index 0 sets no limit, 1 to 10 are frame rates and 11 to 20 are delays. Index 3, for
    // example, is 25 frames per second and index 13 is a delay of 40 ms.
    QStringList frames{QStringLiteral("Maximum")};
    for (int n : {50, 40, 25, 20, 10, 8, 5, 4, 2, 1})
        frames << QStringLiteral("%1 Frames per second").arg(n);
    for (int n : {10, 20, 40, 50, 80, 100, 200, 250, 400, 500})
        frames << QStringLiteral("%1 ms delay per Frame").arg(n);
    grpFrame = List(Panel1, "grpFrame", frames);
    add(QStringLiteral("Frame Rate"), grpFrame);
    cbEncoder = List(Panel1, "cbEncoder", {QStringLiteral("Default (GDI)"), QStringLiteral("Mirage Mirror Driver")});
    add(QStringLiteral("Screen Encoder"), cbEncoder);
    cbScalers = List(Panel1, "cbScalers", rmtpDesktopScalers::Names());
    cbScalers->setToolTip(QStringLiteral("Smooth Scaling Method"));
    // The first scaler is chosen before the signal is connected further down, so building the
    // panel does not itself select a scaling method.
    cbScalers->setCurrentIndex(0);
    add(QStringLiteral("Scaling Method"), cbScalers);
    column->addWidget(Panel1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btnAccept = new QPushButton(QStringLiteral("OK"), panSettings);
    btnAccept->setObjectName(QStringLiteral("btnAccept"));
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"), panSettings);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    // No layout places the panel inside the scroll box, so its size is set by hand here and its
    // position in btnSettingsClick.
    panSettings->resize(283, 167);
    panSettings->hide();

    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    // Cancel only hides the panel. Edits to the host's parameters need no undoing, because
    // btnSettingsClick loads the controls afresh at each opening.
    connect(btnCancel, &QPushButton::clicked, panSettings, &QWidget::hide);
    connect(grpColorLow, &QComboBox::currentIndexChanged, this,
            [this](int index) { cbReduceColors->setEnabled(index > 0); });
    // The scaling method works on the viewer's side: it applies as soon as it is chosen, is not
    // part of what OK sends, and stays after Cancel.
    connect(cbScalers, &QComboBox::currentTextChanged, this,
            [](const QString &name) { rmtpDesktopScalers::Select(name); });
}

// Loads the controls from the host parameters the link holds at this moment, so the panel opens
// with the host's values rather than with leftovers from an earlier, cancelled edit. The toolbar
// is put away first, as the panel takes its place near the top.
void TrdDesktopViewer::btnSettingsClick()
{
    PutOptionsAway();
    const TRmtPDesktopHostParams params = myUI.HostParams();
    Select(grpScreenBlocks, params.ScreenBlocks);
    Select(grpScreenBlocks2, params.RefineBlocks);
    Select(grpScreen2Refine, params.RefineDelay);
    Select(grpScreenLimit, params.SizeLimit);
    grpLayered->setChecked(params.LayeredWindows);
    grpMouse->setChecked(params.UseMouseDriver);
    grpMonitors->setChecked(params.AllMonitors);
    Select(grpColor, params.ColorLimit);
    Select(grpFrame, params.FrameRate);
    Select(grpColorLow, params.ColorLowLimit);
    // The encoder is matched by its text, not by its index. A name that is not in the list gives
    // -1, and OK then sends no encoder.
    cbEncoder->setCurrentIndex(cbEncoder->findText(params.EncoderClassName));
    cbReduceColors->setValue(params.ColorReducePercent);
    // The percentage counts only once a low colour depth is chosen.
    cbReduceColors->setEnabled(false);
    panSettings->move(10, 10);
    panSettings->show();
    panSettings->raise();
}

// Collects the settings between ChgDesktop_Begin and ChgDesktop_End, so they go out as one change.
// The check boxes are always sent; a list is sent only when something is selected in it.
void TrdDesktopViewer::btnAcceptClick()
{
    panSettings->hide();
    myUI.ChgDesktop_Begin();
    try {
        myUI.ChgDesktop_LayeredWindows(grpLayered->isChecked());
        if (cbEncoder->currentIndex() >= 0)
            myUI.ChgDesktop_EncoderClassName(cbEncoder->currentText());
        myUI.ChgDesktop_UseMouseDriver(grpMouse->isChecked());
        myUI.ChgDesktop_AllMonitors(grpMonitors->isChecked());
        // Callers must test for a selection first: an index of -1 would turn into 255 in this
        // conversion and reach the host as a real value.
        const auto index = [](const QComboBox *list) {
            return std::uint8_t(list->currentIndex());
        };
        if (grpColor->currentIndex() >= 0)
            myUI.ChgDesktop_ColorLimit(index(grpColor));
        if (grpFrame->currentIndex() >= 0)
            myUI.ChgDesktop_FrameRate(index(grpFrame));
        if (grpScreenBlocks->currentIndex() >= 0)
            myUI.ChgDesktop_SendScreenInBlocks(index(grpScreenBlocks));
        if (grpScreenBlocks2->currentIndex() >= 0)
            myUI.ChgDesktop_SendScreenRefineBlocks(index(grpScreenBlocks2));
        if (grpScreen2Refine->currentIndex() >= 0)
            myUI.ChgDesktop_SendScreenRefineDelay(grpScreen2Refine->currentIndex());
        if (grpScreenLimit->currentIndex() >= 0)
            myUI.ChgDesktop_SendScreenSizeLimit(index(grpScreenLimit));
        // The percentage goes along only with a low colour depth, since it has no meaning without
        // one.
        if (grpColorLow->currentIndex() >= 0) {
            myUI.ChgDesktop_ColorLowLimit(index(grpColorLow));
            myUI.ChgDesktop_ColorReducePercent(cbReduceColors->value());
        }
    } catch (...) {
        // The change is closed on the failure path too, otherwise the link would be left inside an
        // open change. The exception then goes on to the caller.
        myUI.ChgDesktop_End(nullptr);
        throw;
    }
    myUI.ChgDesktop_End(nullptr);
    // Asks for the parameters again, so that the next opening of the panel starts from what the
    // host reports after the change.
    RequestHostParams();
}

void TrdDesktopViewer::btnSendMessageClick()
{
    // A shell without AskMessage behaves like a cancelled message box.
    const std::optional<QString> text = Shell.AskMessage ? Shell.AskMessage() : std::nullopt;
    // Sent as typed, when it holds more than blanks.
    if (text && !text->trimmed().isEmpty())
        myUI.Send_Dialog(nullptr, *text);
}

void TrdDesktopViewer::btnInboxClick()
{
    QString folder;
    // The transfer module's own inbox is used only when it is set and is an existing folder. In
    // the other cases, a missing module included, the INBOX folder beside the program is taken.
    if (FFileTransfer && !FFileTransfer->FileInboxPath.isEmpty() && QFileInfo(FFileTransfer->FileInboxPath).isDir())
        folder = FFileTransfer->FileInboxPath;
    else
        folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("INBOX"));
    if (Shell.OpenFolder)
        Shell.OpenFolder(folder);
}

// Dropping the separators leaves a single name that can't climb out of its folder: "PC1/../x"
// becomes "PC1..x".
QString TrdDesktopViewer::SafeFileName(const QString &caption)
{
    QString name;
    for (const QChar c : caption) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        name += c;
    }
    return name;
}

// Captures what is visible of the picture and writes it as a JPG named after the caption and the
// time. Shell.Now and Shell.FormatDateTime must be set, as they are called without a test; the
// other callbacks used here may be absent.
QString TrdDesktopViewer::btnScreenShotClick()
{
    PutOptionsAway();
    QString stamp;
    // Only the digits 0 to 9 are kept, because separators such as colons and slashes don't belong
    // in a file name: "2024-05-01 13:07:09" gives 20240501130709.
    for (const QChar c : Shell.FormatDateTime(Shell.Now())) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            stamp += c;
    }
    QString folder = Shell.PicturesFolder ? Shell.PicturesFolder() : QDir::homePath();
    // Cancelling the folder choice does not cancel the screenshot; it goes to the proposed folder
    // instead.
    const QString chosen = Shell.ChooseFolder ? Shell.ChooseFolder(folder) : QString();
    if (!chosen.isEmpty())
        folder = chosen;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The caption holds the gateway user's name: it must not lead the file elsewhere.
    const QString file = folder + SafeFileName(windowTitle()) + QLatin1Char('_') + stamp + QStringLiteral(".jpg");

    // In 1:1 mode only the part scrolled into view is taken, so a 1920x1080 picture in an 800x600
    // viewport gives at most 800x600. When nothing of the picture is visible, its whole area is
    // used.
    const QRect visible = pImage->visibleRegion().boundingRect();
    const QImage shot = pImage->Canvas().copy(visible.isEmpty() ? pImage->rect() : visible);
    // A picture cut short is no capture: none is announced, and the person is told why there is none.
    QString error;
    if (!platform::writeWholeImage(file, shot, "JPG", &error)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TrdDesktopViewer.btnScreenShotClick > ") + file + QStringLiteral(": ") + error);
        if (Shell.Tell)
            Shell.Tell(QStringLiteral("파일을 저장하지 못했습니다.\r\n") + file + QStringLiteral("\r\n") + error);
        // The empty result tells the caller that no file was written; the question about opening
        // the folder is not asked.
        return QString();
    }
    const QString text = QStringLiteral("화면이 캡쳐되었습니다. 저장경로 : ") + QStringLiteral("\n\n") + file +
                         QStringLiteral("\n\n") + QStringLiteral("저장 된 폴더를 확인 하시겠습니까?");
    // The folder is opened only after a yes, and it is the one the file went into, not the one
    // first proposed.
    if (Shell.Confirm && Shell.Confirm(text) && Shell.OpenFolder)
        Shell.OpenFolder(folder);
    return file;
}
