/*
 * Builds the settings dialog from the main window's context and settings, and copies the widgets'
 * values back when OK is pressed. Until then edits live in the widgets alone; the wipe button is
 * different and calls the main window at once. A size is checked when its edit is left and again
 * in OkClick, and FSizeRejected carries a refusal from the first check to the second.
 */
#include "notes/NoteOptions.h"
#include "notes/OrlinMemvo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace memvo {

namespace {

QCheckBox *checkBox(QWidget *parent, const char *name, const char *text, bool checked)
{
    auto *box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

} // namespace

// The main window becomes the parent only while it is visible; otherwise the dialog has none. The
// pages are built here from FMemvo, so the context and settings must be loaded before the dialog
// is made.
TFrm_Options::TFrm_Options(TFrm_Orlin_Memvo &memvo)
    : TNoteDialog(memvo.isVisible() ? &memvo : nullptr, QString::fromUtf8("메모장 - 환경 설정"))
    , FMemvo(memvo)
{
    setObjectName(QStringLiteral("TFrm_Options"));
    Pc_Options = new QTabWidget(this);
    Pc_Options->setObjectName(QStringLiteral("Pc_Options"));
    Pc_Options->addTab(BuildBasicPage(), QString::fromUtf8("기본 환경"));
    Pc_Options->addTab(BuildNewNotePage(), QString::fromUtf8("새 메모"));
    Pc_Options->addTab(BuildAlarmPage(), QString::fromUtf8("알람"));
    Pc_Options->setCurrentIndex(0);
    auto *layout = new QVBoxLayout;
    layout->addWidget(Pc_Options);
    FinishLayout(layout);
}

QWidget *TFrm_Options::BuildBasicPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Ts_Basic"));
    auto *layout = new QVBoxLayout(page);
    // Autorun is asked of TMemvoSettings by the settings key, not taken from the loaded settings;
    // OkClick writes it back the same way.
    Chb_Basic_Autorun = checkBox(page, "Chb_Basic_Autorun", "메신저 로그인시 자동으로 실행",
                                 TMemvoSettings::IsAutorun(FMemvo.SettingsKey()));
    layout->addWidget(Chb_Basic_Autorun);
    auto *tray = new QGroupBox(QString::fromUtf8("트레이 아이콘을 더블클릭하면"), page);
    auto *trayLayout = new QVBoxLayout(tray);
    // Both buttons have the same parent, so Qt keeps them exclusive. A stored 0 checks the first,
    // and every other value the second.
    Rb_Basic_TrayiconDblClick_1 = new QRadioButton(QString::fromUtf8("메모장 관리 보기"), tray);
    Rb_Basic_TrayiconDblClick_1->setObjectName(QStringLiteral("Rb_Basic_TrayiconDblClick_1"));
    Rb_Basic_TrayiconDblClick_2 = new QRadioButton(QString::fromUtf8("새 메모 만들기"), tray);
    Rb_Basic_TrayiconDblClick_2->setObjectName(QStringLiteral("Rb_Basic_TrayiconDblClick_2"));
    (FMemvo.Settings().TrayDblClickNewNote == 0 ? Rb_Basic_TrayiconDblClick_1 : Rb_Basic_TrayiconDblClick_2)
        ->setChecked(true);
    trayLayout->addWidget(Rb_Basic_TrayiconDblClick_1);
    trayLayout->addWidget(Rb_Basic_TrayiconDblClick_2);
    layout->addWidget(tray);
    auto *wipe = new QGroupBox(QString::fromUtf8("메모장 초기화"), page);
    auto *wipeLayout = new QVBoxLayout(wipe);
    auto *warning = new QLabel(QString::fromUtf8("주의! 메모장을 초기화하면 현재까지 저장된\n"
                                                 "모든 메모 정보가 완전히 삭제됩니다."),
                               wipe);
    warning->setObjectName(QStringLiteral("Lbl_Basic_Init"));
    wipeLayout->addWidget(warning);
    Btn_Basic_Init = new QPushButton(QString::fromUtf8("메모장 초기화"), wipe);
    Btn_Basic_Init->setObjectName(QStringLiteral("Btn_Basic_Init"));
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // it and start the wipe.
    Btn_Basic_Init->setAutoDefault(false);
    connect(Btn_Basic_Init, &QPushButton::clicked, this, [this] { FMemvo.WipeAllNotes(); });
    wipeLayout->addWidget(Btn_Basic_Init, 0, Qt::AlignLeft);
    layout->addWidget(wipe);
    layout->addStretch(1);
    return page;
}

QWidget *TFrm_Options::BuildNewNotePage()
{
    const TMemvoContext &context = FMemvo.Context();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Ts_NewNote"));
    auto *grid = new QGridLayout(page);
    // Adds one size row: the label in column 0, the edit with its range hint across columns 1 to
    // 5. Three characters are enough for 600 but still let "50" or "abc" through, so the range is
    // left to CheckSize.
    const auto sizeRow = [&](int row, const char *label, const char *name, int value) {
        auto *edit = new QLineEdit(QString::number(value), page);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(3);
        edit->setFixedWidth(60);
        auto *line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(new QLabel(QString::fromUtf8("픽셀 (범위: 100 ~ 600)"), page));
        line->addStretch(1);
        grid->addWidget(new QLabel(QString::fromUtf8(label), page), row, 0);
        grid->addLayout(line, row, 1, 1, 5);
        return edit;
    };
    Edt_NewNote_SizeW = sizeRow(0, "가로 크기", "Edt_NewNote_SizeW", context.SizeW);
    Edt_NewNote_SizeH = sizeRow(1, "세로 크기", "Edt_NewNote_SizeH", context.SizeH);
    // editingFinished comes with Enter or when the edit loses the focus, so a bad value is already
    // replaced by the time a click on OK arrives.
    connect(Edt_NewNote_SizeW, &QLineEdit::editingFinished, this,
            [this] { CheckSize(Edt_NewNote_SizeW, "가로 크기의 유효 범위를 벗어나는 값입니다.", "250"); });
    connect(Edt_NewNote_SizeH, &QLineEdit::editingFinished, this,
            [this] { CheckSize(Edt_NewNote_SizeH, "세로 크기의 유효 범위를 벗어나는 값입니다.", "150"); });
    // The font and colour choices are given rows 2 and 3 of this grid, which is why the check box
    // below goes to row 4 and the stretch to row 5.
    FFont = std::make_unique<TFontChoice>(page, grid, 2);
    FFont->ShowFont(context.DefaultFont, context.DefaultFontColor);
    FColor = std::make_unique<TColorChoice>(page, grid, 3);
    FColor->SetIndex(context.DefaultColorIndex);
    Chb_NewNote_Bg =
        checkBox(page, "Chb_NewNote_Bg", "새 메모를 열때마다 순서대로 사용하기", context.Options.IsAllUseColor);
    grid->addWidget(Chb_NewNote_Bg, 4, 0, 1, 6);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget *TFrm_Options::BuildAlarmPage()
{
    const TNoteOptions &options = FMemvo.Context().Options;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Ts_Alarm"));
    auto *layout = new QVBoxLayout(page);
    Chb_Alarm_Type_Sound = checkBox(page, "Chb_Alarm_Type_Sound", "소리로 알리기", options.TypeSound);
    Chb_Alarm_Type_Nudge = checkBox(page, "Chb_Alarm_Type_Nudge", "메모창 흔들기", options.TypeNudge);
    Chb_Alarm_Type_Msg = checkBox(page, "Chb_Alarm_Type_Msg", "쪽지로 알려주기", options.TypeMsg);
    // Hidden, but still made and set from the options, so that OkClick writes the stored TypeMsg
    // back unchanged.
    Chb_Alarm_Type_Msg->hide();
    layout->addWidget(Chb_Alarm_Type_Sound);
    layout->addWidget(Chb_Alarm_Type_Nudge);
    layout->addWidget(Chb_Alarm_Type_Msg);
    layout->addStretch(1);
    return page;
}

// Empty text and text that is no number fail like a number out of range. With "99" in the width
// edit the text becomes "250", the flag is raised and the message shown; a good value leaves the
// flag as it was.
bool TFrm_Options::CheckSize(QLineEdit *edit, const char *message, const char *reset)
{
    bool number = false;
    const int value = edit->text().trimmed().toInt(&number);
    if (number && value >= 100 && value <= 600)
        return true;
    edit->setText(QLatin1String(reset));
    FSizeRejected = true;
    FMemvo.ShowInfo(QString::fromUtf8(message));
    return false;
}

void TFrm_Options::OkClick()
{
    // A size put back when the edit was left (the click on OK leaves it) keeps the dialog open.
    const bool rejected = std::exchange(FSizeRejected, false);
    // With 50 typed as the width, leaving the edit has put 250 there and raised the flag. This OK
    // only lowers it, so the user sees the replaced value, and the next OK saves 250.
    if (rejected)
        return;
    // Checks again for a text whose edit was not left before OK came. The width is tested first
    // and a failure ends the test, so one OK shows at most one message from here.
    if (!CheckSize(Edt_NewNote_SizeW, "가로 크기의 유효 범위를 벗어나는 값입니다.", "250") ||
        !CheckSize(Edt_NewNote_SizeH, "세로 크기의 유효 범위를 벗어나는 값입니다.", "150")) {
        // CheckSize has just raised the flag, but this OK is already refused; left up, it would
        // swallow the next OK too.
        FSizeRejected = false;
        return;
    }
    const QString key = FMemvo.SettingsKey();
    TMemvoSettings::SetAutorun(key, Chb_Basic_Autorun->isChecked(), FMemvo.PlugInName());
    TMemvoSettings &settings = FMemvo.Settings();
    settings.TrayDblClickNewNote = Rb_Basic_TrayiconDblClick_1->isChecked() ? 0 : 1;
    TMemvoContext &context = FMemvo.Context();
    // Both texts have passed CheckSize by now, so the conversions cannot fail and give 100 to 600.
    context.SizeW = Edt_NewNote_SizeW->text().trimmed().toInt();
    context.SizeH = Edt_NewNote_SizeH->text().trimmed().toInt();
    context.DefaultFont = FFont->Font();
    context.DefaultFontColor = FFont->Color();
    context.DefaultColorIndex = FColor->Index();
    context.Options.IsAllUseColor = Chb_NewNote_Bg->isChecked();
    context.Options.TypeSound = Chb_Alarm_Type_Sound->isChecked();
    context.Options.TypeNudge = Chb_Alarm_Type_Nudge->isChecked();
    context.Options.TypeMsg = Chb_Alarm_Type_Msg->isChecked();
    // Written last, because it takes the settings and the context as filled in above; the dialog
    // closes after that.
    settings.Write(key, context);
    accept();
}

} // namespace memvo
