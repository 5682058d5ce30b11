/*
 * Builds the controls of the note dialogs and carries what was chosen back to the note. The base
 * constructor makes the buttons and the timer; a derived constructor adds its own controls, fills
 * them from its arguments and ends with FinishLayout, which arranges and places the dialog. A
 * click on OK reaches the derived OkClick, which reads the controls, passes the values with the
 * note's code to a static function of TFrm_NewNote and then accepts. The font and colour choices
 * are plain objects that put their widgets into a grid and parent given by the caller, so a dialog
 * reads its result from them, not from the widgets.
 */
#include "notes/NoteDialogs.h"
#include "notes/MFontComboBox.h"
#include "notes/NewNote.h"
#include "notes/NoteInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace memvo {

namespace {

// Picks the entry with that text, else the first.
void selectOrFirst(QComboBox *box, const QString &text)
{
    // The match is exact and case-sensitive. An empty box gets -1, which means no selection.
    const int at = box->findText(text);
    box->setCurrentIndex(at >= 0 ? at : (box->count() > 0 ? 0 : -1));
}

// The outline is drawn 13 by 9 because a one-pixel pen covers one pixel more each way, which fills
// the 14 by 10 picture exactly. The painter is a temporary, so it has finished before the icon
// takes the picture.
QIcon swatch(const QColor &color)
{
    QPixmap picture(14, 10);
    picture.fill(color);
    QPainter(&picture).drawRect(0, 0, 13, 9);
    return QIcon(picture);
}

} // namespace

// --- TNoteDialog ---

TNoteDialog::TNoteDialog(QWidget *owner, const QString &caption)
    : QDialog(nullptr)
    , FOwner(owner)
{
    setWindowTitle(caption);
    setModal(true);
    MImg_OK = new QPushButton(QString::fromUtf8("확인"), this);
    MImg_OK->setObjectName(QStringLiteral("MImg_OK"));
    // A dialog's push buttons are auto-default unless told otherwise, and Enter would then click
    // one. In the title dialog that click would come on top of the edit's own returnPressed.
    MImg_OK->setAutoDefault(false);
    MImg_Close = new QPushButton(QString::fromUtf8("취소"), this);
    MImg_Close->setObjectName(QStringLiteral("MImg_Close"));
    MImg_Close->setAutoDefault(false);
    // The virtual call is made at the click, when the derived object is complete, so connecting it
    // from this constructor is fine.
    connect(MImg_OK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(MImg_Close, &QPushButton::clicked, this, &QDialog::reject);
    // Top-most from the start: changing a shown window's flags hides it, and hiding a dialog
    // ends its exec(), so the dialog would close by itself. The timer only brings it forward
    // once it is on screen.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Tm_Start = new QTimer(this);
    Tm_Start->setObjectName(QStringLiteral("Tm_Start"));
    Tm_Start->setSingleShot(true);
    Tm_Start->setInterval(100);
    connect(Tm_Start, &QTimer::timeout, this, [this] {
        // The 100 ms run from construction, not from showing. A dialog that is not on screen by
        // then is left alone, as the timer fires once.
        if (!isVisible())
            return;
        raise();
        activateWindow();
    });
    Tm_Start->start();
}

// Call it once, at the end of the derived constructor: it installs the dialog's only top-level
// layout, which takes over the given one, and the size is measured from the controls present now.
void TNoteDialog::FinishLayout(QLayout *controls)
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MImg_OK);
    buttons->addWidget(MImg_Close);
    layout->addLayout(buttons);
    adjustSize();
    // The size must be settled before this, since rect() gives the dialog's half. An owner at
    // 100,100 of 200 by 200 has its centre at 199,199; a dialog of 300 by 120 has its own at
    // 149,59 and so goes to 50,140. Without an owner the placing is left to the window system.
    if (FOwner)
        move(FOwner->geometry().center() - rect().center());
}

// --- TFontChoice ---

const QList<QPair<QString, quint32>> &TFontChoice::StandardColors()
{
    // Values are 0x00BBGGRR, so Maroon, 0x000080, has only red. The order is that of the colour
    // box, and the first entry, Black, stands in for a colour not listed here.
    static const QList<QPair<QString, quint32>> colors = {
        {QStringLiteral("Black"), 0x000000},  {QStringLiteral("Maroon"), 0x000080},
        {QStringLiteral("Green"), 0x008000},  {QStringLiteral("Olive"), 0x008080},
        {QStringLiteral("Navy"), 0x800000},   {QStringLiteral("Purple"), 0x800080},
        {QStringLiteral("Teal"), 0x808000},   {QStringLiteral("Gray"), 0x808080},
        {QStringLiteral("Silver"), 0xC0C0C0}, {QStringLiteral("Red"), 0x0000FF},
        {QStringLiteral("Lime"), 0x00FF00},   {QStringLiteral("Yellow"), 0x00FFFF},
        {QStringLiteral("Blue"), 0xFF0000},   {QStringLiteral("Fuchsia"), 0xFF00FF},
        {QStringLiteral("Aqua"), 0xFFFF00},   {QStringLiteral("White"), 0xFFFFFF},
    };
    return colors;
}

// Takes columns 0 to 5 of the row. The widgets belong to the parent, but the handlers below
// capture this object, so it must live as long as the boxes can change.
TFontChoice::TFontChoice(QWidget *parent, QGridLayout *grid, int row)
    : MCb_NewNote_FontName(new TMFontComboBox(parent))
    , Cb_NewNote_FontSize(new QComboBox(parent))
    , Cb_NewNote_FontColor(new QComboBox(parent))
    , Pnl_Font_View(new QFrame(parent))
{
    MCb_NewNote_FontName->setObjectName(QStringLiteral("MCb_NewNote_FontName"));
    Cb_NewNote_FontSize->setObjectName(QStringLiteral("Cb_NewNote_FontSize"));
    Cb_NewNote_FontColor->setObjectName(QStringLiteral("Cb_NewNote_FontColor"));
    Pnl_Font_View->setObjectName(QStringLiteral("Pnl_Font_View"));
    Pnl_Font_View->hide();
    // The boxes are filled before their handlers are connected, so the selection that the first
    // added entry causes does not touch the panel or FColor.
    for (const char *size : {"9", "10", "11", "12", "14", "16", "18", "20", "32", "64"})
        Cb_NewNote_FontSize->addItem(QLatin1String(size));
    for (const auto &[name, color] : StandardColors())
        Cb_NewNote_FontColor->addItem(swatch(TNoteInfo::ColorOf(color)), name, color);
    grid->addWidget(new QLabel(QString::fromUtf8("글꼴"), parent), row, 0);
    grid->addWidget(MCb_NewNote_FontName, row, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("크기"), parent), row, 2);
    grid->addWidget(Cb_NewNote_FontSize, row, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("색"), parent), row, 4);
    grid->addWidget(Cb_NewNote_FontColor, row, 5);

    // Each box sets its part of the panel's font.
    QObject::connect(MCb_NewNote_FontName, &QComboBox::currentTextChanged, Pnl_Font_View, [this](const QString &name) {
        QFont font = Pnl_Font_View->font();
        font.setFamily(name);
        Pnl_Font_View->setFont(font);
    });
    QObject::connect(Cb_NewNote_FontSize, &QComboBox::currentTextChanged, Pnl_Font_View, [this](const QString &text) {
        bool number = false;
        const int size = text.toInt(&number);
        QFont font = Pnl_Font_View->font();
        // A point size must be above zero; text that is no such number gives 9.
        font.setPointSize(number && size > 0 ? size : 9);
        Pnl_Font_View->setFont(font);
    });
    QObject::connect(Cb_NewNote_FontColor, &QComboBox::currentIndexChanged, Pnl_Font_View, [this](int index) {
        // A cleared selection reports -1 and keeps the last colour.
        if (index >= 0)
            FColor = Cb_NewNote_FontColor->itemData(index).toUInt();
    });
}

void TFontChoice::ShowFont(const QFont &font, quint32 color)
{
    // The whole font goes in first, so traits without a box, such as bold or italic, survive into
    // Font().
    Pnl_Font_View->setFont(font);
    FColor = color;
    selectOrFirst(MCb_NewNote_FontName, font.family());
    selectOrFirst(Cb_NewNote_FontSize, QString::number(font.pointSize()));
    const int at = Cb_NewNote_FontColor->findData(color);
    Cb_NewNote_FontColor->setCurrentIndex(at >= 0 ? at : 0);
    // The boxes' first entries stand where the font had no match.
    QFont shown = Pnl_Font_View->font();
    // Read back from the boxes because one that already stands on its first entry sends no signal.
    // With 13 points, the size box stays on "9" while the panel still holds 13, and only this step
    // makes it 9. A font sized in pixels reports -1 points and ends at 9 too.
    shown.setFamily(MCb_NewNote_FontName->currentText());
    shown.setPointSize(Cb_NewNote_FontSize->currentText().toInt());
    Pnl_Font_View->setFont(shown);
    FColor = Cb_NewNote_FontColor->currentData().toUInt();
}

QFont TFontChoice::Font() const
{
    return Pnl_Font_View->font();
}

quint32 TFontChoice::Color() const
{
    return FColor;
}

// --- TColorChoice ---

TColorChoice::TColorChoice(QWidget *parent, QGridLayout *grid, int row)
{
    auto *colors = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        auto *panel = new QFrame(parent);
        panel->setObjectName(QStringLiteral("Pnl_NewNote_Bg_%1").arg(i));
        panel->setFixedSize(24, 24);
        panel->setFrameShape(QFrame::Box);
        // Without this the frame would not paint its palette's window colour.
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, TNoteInfo::ColorOf(TFrm_NewNote::NoteColors[i].Window));
        panel->setPalette(palette);
        // Radio buttons with the same parent exclude each other, so no button group is needed;
        // another radio button put directly on this parent would join them.
        auto *button = new QRadioButton(parent);
        button->setObjectName(QStringLiteral("Rb_NewNote_Bg_%1").arg(i));
        colors->addWidget(panel, 0, i, Qt::AlignCenter);
        colors->addWidget(button, 1, i, Qt::AlignCenter);
        FButtons << button;
    }
    grid->addLayout(colors, row, 0, 1, 6);
}

void TColorChoice::SetIndex(int index)
{
    // The upper bound must follow the number of buttons made above. An index of 12 checks button
    // 9, and -1 checks button 0.
    FButtons[qBound(0, index, 9)]->setChecked(true);
}

int TColorChoice::Index() const
{
    for (int i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->isChecked())
            return i;
    return 0;
}

// --- TFrm_NoteFontBg ---

TFrm_NoteFontBg::TFrm_NoteFontBg(QWidget *owner, const QFont &font, quint32 fontColor, int colorIndex,
                                 const QString &code)
    : TNoteDialog(owner, QString::fromUtf8("글꼴/메모색 바꾸기"))
    , FCode(code)
{
    setObjectName(QStringLiteral("TFrm_NoteFontBg"));
    auto *grid = new QGridLayout;
    // Made here and not in the initialiser list because both need the grid. They take rows 0 and
    // 1.
    FFont = std::make_unique<TFontChoice>(this, grid, 0);
    FColor = std::make_unique<TColorChoice>(this, grid, 1);
    Chb_NewNote_Bg = new QCheckBox(QString::fromUtf8("새 메모를 열때마다 순서대로 사용하기"), this);
    Chb_NewNote_Bg->setObjectName(QStringLiteral("Chb_NewNote_Bg"));
    grid->addWidget(Chb_NewNote_Bg, 2, 0, 1, 6);
    FFont->ShowFont(font, fontColor);
    FColor->SetIndex(colorIndex);
    FinishLayout(grid);
}

void TFrm_NoteFontBg::OkClick()
{
    // The colour index is the position in TFrm_NewNote::NoteColors, as the buttons were made in
    // that order. The dialog closes whether or not a note was changed.
    TFrm_NewNote::ApplyFontBgToNote(FCode, FFont->Font(), FFont->Color(), FColor->Index());
    accept();
}

// --- TFrm_ChangeTitle ---

TFrm_ChangeTitle::TFrm_ChangeTitle(QWidget *owner, const QString &title, const QString &code)
    : TNoteDialog(owner, QString::fromUtf8("제목 변경"))
    , FCode(code)
    , Edt_Title(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFrm_ChangeTitle"));
    Edt_Title->setObjectName(QStringLiteral("Edt_Title"));
    Edt_Title->setMaxLength(100);
    // A longer title is cut to 100 UTF-16 units, and OK then hands over the cut text.
    Edt_Title->setText(title.left(100));
    Edt_Title->setMinimumWidth(240);
    // Enter in the edit is the OK button, and goes no further.
    connect(Edt_Title, &QLineEdit::returnPressed, this, [this] { OkClick(); });
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("제목"), this));
    row->addWidget(Edt_Title, 1);
    FinishLayout(row);
}

void TFrm_ChangeTitle::OkClick()
{
    TFrm_NewNote::SetTitleOfNote(FCode, Edt_Title->text());
    accept();
}

// --- TFrm_SetAlarm ---

TFrm_SetAlarm::TFrm_SetAlarm(QWidget *owner, const QDateTime &alarmTime, bool isAlarm, const QString &code)
    : TNoteDialog(owner, QString::fromUtf8("알람 설정"))
    , FCode(code)
    , Dtp_Date(new QDateEdit(this))
    , Cb_Hour(new QComboBox(this))
    , Cb_Minute(new QComboBox(this))
    , Chb_IsAlarm(new QCheckBox(QString::fromUtf8("알람 사용"), this))
{
    setObjectName(QStringLiteral("TFrm_SetAlarm"));
    // A note without a valid alarm time starts from the present moment.
    const QDateTime when = alarmTime.isValid() ? alarmTime : QDateTime::currentDateTime();
    Dtp_Date->setObjectName(QStringLiteral("Dtp_Date"));
    Dtp_Date->setCalendarPopup(true);
    // The program speaks Korean whatever the desktop's language.
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    // The format gives only the pattern; the names of days and months come from the edit's own
    // locale, so both are set.
    Dtp_Date->setLocale(korean);
    Dtp_Date->setDisplayFormat(korean.dateFormat(QLocale::LongFormat));
    Dtp_Date->setDate(when.date());
    Cb_Hour->setObjectName(QStringLiteral("Cb_Hour"));
    Cb_Minute->setObjectName(QStringLiteral("Cb_Minute"));
    // Entries are added from 0 upwards, so an entry's index is its hour or minute. The code below
    // and OkClick rely on this and never parse the text.
    for (int h = 0; h < 24; ++h)
        Cb_Hour->addItem(QString::number(h));
    for (int m = 0; m < 60; ++m)
        Cb_Minute->addItem(QString::number(m));
    Cb_Hour->setCurrentIndex(when.time().hour());
    Cb_Minute->setCurrentIndex(when.time().minute());
    Chb_IsAlarm->setObjectName(QStringLiteral("Chb_IsAlarm"));
    Chb_IsAlarm->setChecked(isAlarm);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("날짜"), this), 0, 0);
    grid->addWidget(Dtp_Date, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QString::fromUtf8("시간"), this), 1, 0);
    auto *time = new QHBoxLayout;
    time->addWidget(Cb_Hour);
    time->addWidget(new QLabel(QString::fromUtf8("시"), this));
    time->addWidget(Cb_Minute);
    time->addWidget(new QLabel(QString::fromUtf8("분"), this));
    time->addStretch(1);
    grid->addLayout(time, 1, 1, 1, 4);
    grid->addWidget(Chb_IsAlarm, 2, 0, 1, 5);
    FinishLayout(grid);
}

void TFrm_SetAlarm::OkClick()
{
    // Seconds are dropped: a time of 14:37:52 selects entries 14 and 37 and comes back as
    // 14:37:00. The time is passed on even when the alarm is unticked.
    const QDateTime alarm(Dtp_Date->date(), QTime(Cb_Hour->currentIndex(), Cb_Minute->currentIndex()));
    TFrm_NewNote::SetAlarmOfNote(FCode, Chb_IsAlarm->isChecked(), alarm);
    accept();
}

} // namespace memvo
