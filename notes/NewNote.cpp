// A note's creation, controls, loading, saving and closing.
#include "notes/NewNote.h"
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "notes/CommonClassLite.h"
#include "notes/NotePictures.h"
#include "notes/NoteStore.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace memvo {

namespace {

// The list of open notes lives inside a function, so it is built at its first use whatever the
// order of static initialization. The constructor adds a window and the destructor removes it; the
// list owns none of them.
QList<TFrm_NewNote *> &windows()
{
    static QList<TFrm_NewNote *> list;
    return list;
}

// The timer is returned stopped. It repeats once started, so the handlers for the start and the
// automatic saves stop it themselves when their work is due.
QTimer *namedTimer(QObject *owner, const char *name, int ms)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(ms);
    return timer;
}

QToolButton *captionButton(QWidget *parent, const char *name, const QString &hint, const QString &picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Without focus of its own, a click on the button leaves the keyboard focus where it was, for
    // instance in the text being typed.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(14, 14);
    // Keeps the picture's name with the button, because ApplyColors draws the icon anew in the ink
    // of the current colour.
    button->setProperty("picture", picture);
    return button;
}

QLabel *borderLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // The label has no text; its filled background is the border line, in the colour ApplyColors
    // puts into its palette.
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

// The ten rows tie in with code elsewhere: the bounds 0 to 9 in ApplyColors, ApplyNoteInfo and the
// settings, and the step from row to row in PlaceWindow. A change in the number of rows has to
// reach all of them.
const TFrm_NewNote::TNoteColors TFrm_NewNote::NoteColors[10] = {
    {0xCCFFFD, 0x04E2FB, 0x04BFD5}, {0xC3D3FF, 0x9BB7FF, 0x628DFF}, {0xD9FFD5, 0xBCFFB5, 0x7DFF6F},
    {0xFDEAD5, 0xFCDCB8, 0xF9AE5B}, {0xDEC6A2, 0xCFAD7A, 0xB38540}, {0x8EDDF4, 0x6DD3F1, 0x15B5E3},
    {0xCFCFCF, 0xB4B4B4, 0x828282}, {0x76F3A8, 0x1BEB6D, 0x10AF50}, {0x98A8FF, 0x687EFF, 0x1A3CFF},
    {0xDFDADD, 0xC4BBC0, 0x9E8F98},
};

// Shared by the note windows: position and colour of the last new note, from which PlaceWindow
// derives the next. -1 stands for none yet.
int TFrm_NewNote::LastNewLeft = -1;
int TFrm_NewNote::LastNewTop = -1;
int TFrm_NewNote::LastNewColor = -1;

// This is the live list, not a copy. It shrinks when a window is destroyed, so a loop that may
// destroy windows should run over a copy.
const QList<TFrm_NewNote *> &TFrm_NewNote::NoteWindows()
{
    return windows();
}

// Prepares the window and its note data, while the editor is filled later by OnStart when Tm_Start
// fires. An empty code asks for a fresh one. FStored starts true for a note that is not new, and
// closeEvent uses it to decide whether a deletion needs a question.
TFrm_NewNote::TFrm_NewNote(TMemvoContext &context, int transparencyLevel, bool isNew, const QString &code)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , FContext(context)
    , FCode(code.isEmpty() ? TCommonClassLite::NewNoteCode() : code)
    , FIsNew(isNew)
    , FStored(!isNew)
{
    setObjectName(QStringLiteral("TFrm_NewNote"));
    // An accepted close destroys the object, so a pointer to the window must not be used
    // afterwards; a close that closeEvent ignores leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    windows().append(this);
    BuildControls();
    BuildMenus();
    SetupTransparency(transparencyLevel);

    // The defaults come before LoadNote, because set afterwards they would overwrite whatever it
    // puts into FNoteInfo.
    FNoteInfo.Font = context.DefaultFont;
    FNoteInfo.FontColor = context.DefaultFontColor;
    FNoteInfo.ColorIndex = context.DefaultColorIndex;
    FNoteInfo.LastModifyDate = QDateTime::currentDateTime();
    FNoteInfo.Title = QString::fromUtf8("제목없음");
    LoadNote();
    // For a damaged note the ways to replace its title or text are switched off, and saving as a
    // new note is offered instead.
    Mi_ChangeTitle->setEnabled(!FDamaged);
    Mi_LoadTextFile->setEnabled(!FDamaged);
    Mi_SaveAsNew->setVisible(FDamaged);
    // Comes before ApplyColors because it may give a new note the next colour in the row.
    PlaceWindow();
    ApplyColors();
    // A new note starts from an empty base, so text it was created with differs from it and gets
    // saved once OnStart runs. For a stored note OnStart replaces this base with the text the
    // editor then holds.
    FLastText = FIsNew ? QString() : FNoteInfo.Contents;
    Pnl_AlarmOk->hide();
    Tm_Start->start();
}

TFrm_NewNote::~TFrm_NewNote()
{
    windows().removeAll(this);
}

void TFrm_NewNote::BuildControls()
{
    setMinimumSize(100, 100);
    setAutoFillBackground(true);

    Pnl_Mini_Caption = new QFrame(this);
    Pnl_Mini_Caption->setObjectName(QStringLiteral("Pnl_Mini_Caption"));
    Pnl_Mini_Caption->setAutoFillBackground(true);
    Pnl_Mini_Caption->setFocusPolicy(Qt::ClickFocus);
    Img_Caption = new QLabel(Pnl_Mini_Caption);
    Img_Caption->setObjectName(QStringLiteral("Img_Caption"));
    Lbl_Title = new QLabel(QString::fromUtf8("제목없음"), Pnl_Mini_Caption);
    Lbl_Title->setObjectName(QStringLiteral("Lbl_Title"));
    QFont titleFont = Lbl_Title->font();
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    Lbl_Title->setFont(titleFont);
    FImgTransparent = new QLabel(Pnl_Mini_Caption);
    FImgTransparent->setObjectName(QStringLiteral("FImgTransparent"));
    FImgTransparent->setToolTip(QString::fromUtf8("투명도"));
    FImgTransparentGrip = new QLabel(Pnl_Mini_Caption);
    FImgTransparentGrip->setObjectName(QStringLiteral("FImgTransparentGrip"));
    FImgTransparentGrip->setToolTip(QString::fromUtf8("투명도"));
    FImgTransparentGrip->setCursor(Qt::PointingHandCursor);
    MBDeleteItem = captionButton(Pnl_Mini_Caption, "MBDeleteItem", QString::fromUtf8("삭제"), "BMP_BTN_DELETE");
    MImg_Alarm = captionButton(Pnl_Mini_Caption, "MImg_Alarm", QString::fromUtf8("알림"), "BMP_BTN_ALARM");
    MImg_StayOnTop =
        captionButton(Pnl_Mini_Caption, "MImg_StayOnTop", QString::fromUtf8("항상 위 설정"), "BMP_BTN_STAYONTOP_OFF");
    MImg_StayOnTop->setProperty("Tag", 0);
    MImg_Minimized = captionButton(Pnl_Mini_Caption, "MImg_Minimized", QString::fromUtf8("최소화"), "BMP_BTN_MINI");
    BImg_Mini_Close = captionButton(Pnl_Mini_Caption, "BImg_Mini_Close", QString::fromUtf8("닫기"), "BMP_BTN_CLOSE");

    Pnl_Main = new QFrame(this);
    Pnl_Main->setObjectName(QStringLiteral("Pnl_Main"));
    Lbl_BorderLeft = borderLabel(Pnl_Main, "Lbl_BorderLeft");
    Lbl_BorderRight = borderLabel(Pnl_Main, "Lbl_BorderRight");
    Lbl_BorderTop = borderLabel(Pnl_Main, "Lbl_BorderTop");
    Lbl_BorderBottom = borderLabel(Pnl_Main, "Lbl_BorderBottom");
    MREdt_Contents = new TRichEdit(Pnl_Main);
    MREdt_Contents->setObjectName(QStringLiteral("MREdt_Contents"));
    MREdt_Contents->setFrameShape(QFrame::NoFrame);
    // The bars are hidden, yet the view still scrolls, and OnStart sets the position through the
    // vertical one.
    MREdt_Contents->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MREdt_Contents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The editor paints no background, so the note's own colour shows through it.
    MREdt_Contents->viewport()->setAutoFillBackground(false);
    MREdt_Contents->setStyleSheet(QStringLiteral("TRichEdit { background: transparent; }"));
    // Makes a right click emit customContextMenuRequested, which is connected below to
    // ShowEditMenu, in place of the editor's standard menu.
    MREdt_Contents->setContextMenuPolicy(Qt::CustomContextMenu);
    Pnl_Bottom = new QFrame(Pnl_Main);
    Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    Lbl_LastModifyDate = new QLabel(QString::fromUtf8("마지막 수정:"), Pnl_Bottom);
    Lbl_LastModifyDate->setObjectName(QStringLiteral("Lbl_LastModifyDate"));
    QFont small = Lbl_LastModifyDate->font();
    small.setPixelSize(10);
    Lbl_LastModifyDate->setFont(small);
    Img_RightCorner_Mini = new QLabel(Pnl_Bottom);
    Img_RightCorner_Mini->setObjectName(QStringLiteral("Img_RightCorner_Mini"));
    Img_RightCorner_Mini->setCursor(Qt::SizeFDiagCursor);

    Pnl_AlarmOk = new QFrame(this);
    Pnl_AlarmOk->setObjectName(QStringLiteral("Pnl_AlarmOk"));
    Pnl_AlarmOk->setFixedSize(70, 58);
    Pnl_AlarmOk->setStyleSheet(QStringLiteral("#Pnl_AlarmOk { background: white; border: 1px solid #808080; }"));
    auto *alarmText = new QLabel(QString::fromUtf8("알람"), Pnl_AlarmOk);
    alarmText->setObjectName(QStringLiteral("Lbl_Alarm"));
    alarmText->setAlignment(Qt::AlignCenter);
    alarmText->setGeometry(0, 6, 70, 20);
    MImg_AlarmOK = new QToolButton(Pnl_AlarmOk);
    MImg_AlarmOK->setObjectName(QStringLiteral("MImg_AlarmOK"));
    MImg_AlarmOK->setText(QString::fromUtf8("확인"));
    MImg_AlarmOK->setGeometry(12, 30, 46, 20);

    // The numbers are nominal milliseconds. They pass through FContext.Interval, so the real pace
    // is the context's choice and no code here should count on a fixed time.
    Tm_Start = namedTimer(this, "Tm_Start", FContext.Interval(100));
    Tm_AutoSave_Contents = namedTimer(this, "Tm_AutoSave_Contents", FContext.Interval(500));
    Tm_AutoSave_FormRect = namedTimer(this, "Tm_AutoSave_FormRect", FContext.Interval(500));
    Tm_Shake = namedTimer(this, "Tm_Shake", FContext.Interval(32));
    Tm_CheckAlarmOK = namedTimer(this, "Tm_CheckAlarmOK", FContext.Interval(10000));
    Tm_RetrySave = namedTimer(this, "Tm_RetrySave", FContext.Interval(10000));
    connect(Tm_Start, &QTimer::timeout, this, &TFrm_NewNote::OnStart);
    connect(Tm_AutoSave_Contents, &QTimer::timeout, this, &TFrm_NewNote::OnAutoSaveContents);
    connect(Tm_AutoSave_FormRect, &QTimer::timeout, this, &TFrm_NewNote::OnAutoSaveFormRect);
    connect(Tm_Shake, &QTimer::timeout, this, &TFrm_NewNote::OnShakeTick);
    connect(Tm_CheckAlarmOK, &QTimer::timeout, this, &TFrm_NewNote::FireAlarm);
    // SaveNote gets true where only things such as colour or bounds changed, and false where title
    // or text did. The retry keeps to that: only a pending Full save is repeated as a full one.
    connect(Tm_RetrySave, &QTimer::timeout, this, [this] { SaveNote(FPendingSave != TPendingSave::Full); });
    connect(MREdt_Contents, &QTextEdit::textChanged, this, &TFrm_NewNote::OnContentsChanged);
    connect(MREdt_Contents, &QWidget::customContextMenuRequested, this, &TFrm_NewNote::ShowEditMenu);
    connect(MBDeleteItem, &QToolButton::clicked, this, &TFrm_NewNote::RequestDelete);
    // The dialog is an optional callback of the context; without one the click does nothing.
    connect(MImg_Alarm, &QToolButton::clicked, this, [this] {
        if (FContext.ShowAlarmDialog)
            FContext.ShowAlarmDialog(FCode);
    });
    connect(MImg_StayOnTop, &QToolButton::clicked, this, &TFrm_NewNote::ToggleStayOnTop);
    connect(MImg_Minimized, &QToolButton::clicked, this, &TFrm_NewNote::ToggleFold);
    connect(BImg_Mini_Close, &QToolButton::clicked, this, &TFrm_NewNote::HideNote);
    connect(MImg_AlarmOK, &QToolButton::clicked, this, &TFrm_NewNote::AcknowledgeAlarm);
    // The mouse events of these child widgets reach the window through its event filter. The top
    // border and the slider's track are not among them, while the slider's grip is.
    for (QWidget *w : {static_cast<QWidget *>(Pnl_Mini_Caption), static_cast<QWidget *>(Lbl_Title),
                       static_cast<QWidget *>(Img_Caption), static_cast<QWidget *>(FImgTransparentGrip),
                       static_cast<QWidget *>(Lbl_BorderLeft), static_cast<QWidget *>(Lbl_BorderRight),
                       static_cast<QWidget *>(Lbl_BorderBottom), static_cast<QWidget *>(Img_RightCorner_Mini)})
        w->installEventFilter(this);
    // Without tracking, Qt sends move events only while a button is pressed, and the filter would
    // not see the pointer merely passing over a border.
    for (QWidget *border : {Lbl_BorderLeft, Lbl_BorderRight, Lbl_BorderBottom})
        border->setMouseTracking(true);
    Pnl_Mini_Caption->installEventFilter(this);
}

void TFrm_NewNote::LayoutControls()
{
    const int w = width(), h = height();
    constexpr int captionHeight = 16;
    // A folded note gets one pixel more, 17 instead of 16.
    Pnl_Mini_Caption->setGeometry(0, 0, w, captionHeight + (FNoteInfo.IsFold ? 1 : 0));
    Img_Caption->setGeometry(3, 2, 12, 12);
    // The buttons stand at the right end, the slider before them.
    int x = w - 2;
    // Placed from right to left. In a window 200 wide x starts at 198, and buttons 14 wide stand
    // at 184, 170, 156, 142 and 128. The slider then begins at 84 and ends 4 pixels before the
    // delete button.
    for (QToolButton *button : {BImg_Mini_Close, MImg_Minimized, MImg_StayOnTop, MImg_Alarm, MBDeleteItem}) {
        x -= button->width();
        button->move(x, 1);
    }
    FImgTransparent->setGeometry(x - 44, 4, 40, 8);
    PlaceGrip();
    FitTitle();
    // Without qMax, a window lower than its caption would give a negative height.
    Pnl_Main->setGeometry(0, captionHeight, w, qMax(0, h - captionHeight));
    const int bw = Pnl_Main->width(), bh = Pnl_Main->height();
    Lbl_BorderLeft->setGeometry(0, 0, 1, bh);
    Lbl_BorderRight->setGeometry(bw - 1, 0, 1, bh);
    Lbl_BorderTop->setGeometry(0, 0, bw, 1);
    Lbl_BorderBottom->setGeometry(0, bh - 1, bw, 1);
    // From here the rows are counted up from the lower edge. With a window height of 100, bh is
    // 84: the editor covers rows 3 to 69, the bottom bar 71 to 82, and the border line is row 83.
    Pnl_Bottom->setGeometry(1, bh - 13, bw - 2, 12);
    Lbl_LastModifyDate->setGeometry(4, 0, bw - 20, 12);
    Img_RightCorner_Mini->setGeometry(bw - 14, 0, 12, 12);
    MREdt_Contents->setGeometry(4, 3, bw - 8, qMax(0, bh - 17));
    // Centres the alarm panel over the part below the caption. At 200 by 100 it stands at x = (200
    // - 70) / 2 = 65 and y = 16 + (84 - 58) / 2 = 29.
    Pnl_AlarmOk->move((w - Pnl_AlarmOk->width()) / 2, captionHeight + (bh - Pnl_AlarmOk->height()) / 2);
}

void TFrm_NewNote::PlaceWindow()
{
    const QRect area = TCommonClassLite::GetWorkArea();
    int x, y, w, h;
    if (FIsNew) {
        w = FContext.SizeW;
        h = FContext.SizeH;
        // New notes form a cascade, each 20 pixels right of and below the last. The first stands
        // right of the middle: with an area 1920 by 1040 and a size of 200 by 200 it is at 1160,
        // 420.
        if (LastNewLeft >= 0 && LastNewTop >= 0) {
            x = LastNewLeft + 20;
            y = LastNewTop + 20;
        } else {
            x = area.width() / 2 + w;
            y = (area.height() - h) / 2;
        }
    } else {
        x = FNoteInfo.FormRect.Left;
        y = FNoteInfo.FormRect.Top;
        // The stored rectangle holds edges, so the size is derived from it; 100 matches the
        // minimum set in BuildControls.
        w = qMax(100, FNoteInfo.FormRect.Width());
        h = qMax(100, FNoteInfo.FormRect.Height());
    }
    // A window that would start at a negative coordinate or reach beyond the work area gets a new
    // position. In an area 1920 wide starting at 0, a note 200 wide may stand at x = 1720, but at
    // 1740 it would end at 1940 and goes to 860. A later new note continues the cascade from
    // there.
    if (x < 0 || y < 0 || x + w > area.x() + area.width() || y + h > area.y() + area.height()) {
        x = (area.width() - w) / 2;
        y = (area.height() - h) / 2;
    }
    setGeometry(x, y, w, h);
    if (FIsNew) {
        FNoteInfo.FormRect = {x, y, x + w, y + h};
        // Steps through the ten colours: from -1 (none yet) to 0, from 0 to 1, from 8 to 9, and
        // from 9 back to 0. Without the option the default colour stays.
        if (FContext.Options.IsAllUseColor)
            FNoteInfo.ColorIndex = LastNewColor < 0 || LastNewColor > 8 ? 0 : LastNewColor + 1;
        // Kept after the correction above, so the next new note starts from where this one really
        // stands.
        LastNewLeft = x;
        LastNewTop = y;
        LastNewColor = FNoteInfo.ColorIndex;
    }
}

void TFrm_NewNote::ApplyColors()
{
    // Clamped so that an index from a stored note cannot reach outside the table.
    const TNoteColors &colors = NoteColors[qBound(0, FNoteInfo.ColorIndex, 9)];
    const auto paint = [](QWidget *w, quint32 ref) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, TNoteInfo::ColorOf(ref));
        w->setPalette(palette);
    };
    paint(this, colors.Window);
    paint(Pnl_Mini_Caption, colors.Caption);
    for (QWidget *border : {Lbl_BorderLeft, Lbl_BorderRight, Lbl_BorderTop, Lbl_BorderBottom})
        paint(border, colors.Border);
    // The ink is the border colour with its brightness divided by 2.3, so pictures and caption
    // text stay darker than the border in whichever row is chosen.
    const QColor ink = TNoteInfo::ColorOf(colors.Border).darker(230);
    Img_Caption->setPixmap(NotePicture(QStringLiteral("BMP_MENU"), ink));
    FImgTransparent->setPixmap(NotePicture(QStringLiteral("BMP_TRANSPARENT"), ink));
    FImgTransparentGrip->setPixmap(NotePicture(QStringLiteral("BMP_TRANSPARENT_GRIP"), ink));
    // LayoutControls sets no size for the grip, so it takes that of its picture here.
    FImgTransparentGrip->resize(FImgTransparentGrip->pixmap().size());
    Img_RightCorner_Mini->setPixmap(NotePicture(QStringLiteral("BMP_CORNER"), ink));
    for (QToolButton *button : {MBDeleteItem, MImg_Alarm, MImg_StayOnTop, MImg_Minimized, BImg_Mini_Close})
        button->setIcon(NotePicture(button->property("picture").toString(), ink));
    QPalette text = Lbl_Title->palette();
    text.setColor(QPalette::WindowText, ink);
    Lbl_Title->setPalette(text);
    Lbl_LastModifyDate->setPalette(text);
    // Font and text colour are the editor's defaults; characters with a format of their own from
    // the rich text keep it.
    MREdt_Contents->setFont(FNoteInfo.Font);
    QPalette editor = MREdt_Contents->palette();
    editor.setColor(QPalette::Text, TNoteInfo::ColorOf(FNoteInfo.FontColor));
    MREdt_Contents->setPalette(editor);
    update();
}

void TFrm_NewNote::OnStart()
{
    // The timer repeats, so it is stopped first; otherwise the note would be loaded again over
    // what has been typed.
    Tm_Start->stop();
    RecordBounds(false);
    ApplyColors();
    if (FDamaged) {
        // What the row keeps is all that can be shown; nothing typed may replace it.
        MREdt_Contents->setPlainText(FNoteInfo.Contents);
        // Keeps typing out as well, so the shortened or partial text shown here does not become
        // the note's text.
        MREdt_Contents->setReadOnly(true);
    } else if (!FNoteInfo.RichText.isEmpty()) {
        MREdt_Contents->SetRtf(FNoteInfo.RichText);
        MREdt_Contents->verticalScrollBar()->setValue(0);
    } else if (!FIsNew) {
        // A stored note without its file: the row's text stands in, so that a save keeps it.
        MREdt_Contents->setPlainText(FNoteInfo.Contents);
    }
    // A stored note counts as changed only once it is edited: its whole loaded text is the base,
    // not the part the row keeps. A new note made with text is saved once it is shown.
    if (!FIsNew)
        FLastText = MREdt_Contents->PlainText();
    // A tag of 0 made OnContentsChanged ignore the signals of the loading above; from here on
    // edits count. The direct call that follows finds no difference in a stored note, but starts
    // the save timer for a new note that already has text.
    FContentsTag = 1;
    OnContentsChanged();
    ShowLastModify();
    // A new note starts on top whatever its data say; a stored one takes the state it was saved
    // with.
    SetStayOnTopState(FIsNew || FNoteInfo.StayOnTop);
    if (FNoteInfo.IsFold)
        Fold();
    else
        Unfold();
    if (FNoteInfo.IsHide)
        hide();
    // A text the row kept for its file is written out now.
    if (FPendingSave == TPendingSave::Full)
        SaveNote(false);
    // Applied after the pending save and after the base text is set, so the offered text meets a
    // note that is fully loaded.
    if (!FOfferedRtf.isEmpty())
        ApplyOfferedText();
    // Moves and resizes of the window's own making are behind it: the next one is the user's.
    Tm_AutoSave_FormRect->stop();
    // 2 is the resting value: OnAutoSaveFormRect counts up from it and saves on reaching 4.
    FFormRectTag = 2;
}

void TFrm_NewNote::OnContentsChanged()
{
    if (FContentsTag == 0 || FDamaged)
        return;
    const QString text = MREdt_Contents->PlainText();
    // Qt also emits textChanged when only formatting changes; such a signal leaves the plain text
    // equal and starts no save here.
    if (text == FLastText)
        return;
    FLastText = text;
    // Each edit sets the count back to 3 and restarts the timer, so the save waits for a pause in
    // typing.
    FContentsTag = 3;
    Tm_AutoSave_Contents->start();
}

void TFrm_NewNote::OnAutoSaveContents()
{
    // From 3 the first tick gives 4 and returns, and the second gives 5 and saves. At the nominal
    // 500 ms that is about one second after the last edit.
    if (++FContentsTag <= 4)
        return;
    Tm_AutoSave_Contents->stop();
    FContentsTag = 3;
    // SaveNote works from FNoteInfo, so the editor's text has to be copied there before a full
    // save.
    FNoteInfo.Contents = MREdt_Contents->PlainText();
    FNoteInfo.RichText = MREdt_Contents->Rtf();
    FNoteInfo.LastModifyDate = QDateTime::currentDateTime();
    SaveNote(false);
}

void TFrm_NewNote::OnAutoSaveFormRect()
{
    // From the resting 2 the first tick gives 3 and returns, and the second gives 4 and saves, so
    // a move or resize is not written at once.
    if (++FFormRectTag < 4)
        return;
    Tm_AutoSave_FormRect->stop();
    FFormRectTag = 2;
    SaveNote(true);
}

void TFrm_NewNote::SetRichText(const QByteArray &rtf)
{
    // Changes the note's data alone; neither the editor nor the store is touched here.
    FNoteInfo.RichText = TrimRichText(rtf);
}

void TFrm_NewNote::ChangeTitle(const QString &title)
{
    FNoteInfo.Title = title;
    FitTitle();
    FNoteInfo.LastModifyDate = QDateTime::currentDateTime();
    // Before the first show the editor is still empty: the loaded text stands.
    if (FContentsTag != 0) {
        // Takes along text that the automatic save has not fetched yet; the full save below would
        // otherwise write the older copy.
        FNoteInfo.Contents = MREdt_Contents->PlainText();
        FNoteInfo.RichText = MREdt_Contents->Rtf();
    }
    SaveNote(false);
}

void TFrm_NewNote::ApplyNoteInfo(const QFont &font, quint32 fontColor, int colorIndex)
{
    FNoteInfo.Font = font;
    FNoteInfo.FontColor = fontColor;
    // Brought into the range of the table before it is stored, not just when it is painted. The
    // date of the last change stays as it is, because the text did not change.
    FNoteInfo.ColorIndex = qBound(0, colorIndex, 9);
    ApplyColors();
    SaveNote(true);
}

void TFrm_NewNote::RequestDelete()
{
    // The flag turns the coming close into a deletion with a question, asked in closeEvent.
    // DeleteNote is the way without a question.
    FDeleteRequested = true;
    close();
}

void TFrm_NewNote::DeleteNote()
{
    // Runs before close() because it sets FDeleted, which lets closeEvent accept at once without
    // saving the note again.
    RemoveFromStore();
    close();
}

void TFrm_NewNote::RemoveFromStore()
{
    // The flag is set and the timers are stopped before anything is removed, so that no waiting
    // save can bring the note back.
    FDeleted = true;
    Tm_AutoSave_Contents->stop();
    Tm_AutoSave_FormRect->stop();
    Tm_RetrySave->stop();
    // Store and paths may each be absent from the context; the other part is still removed.
    if (FContext.Store)
        FContext.Store->DeleteNote(FContext.UserId, FCode);
    if (FContext.Paths) {
        const QString file = FContext.Paths->NoteFile(FCode);
        if (!file.isEmpty())
            QFile::remove(file);
    }
    // Called after the removal, so the manager reads a store that no longer has the note.
    if (FContext.RefreshManager)
        FContext.RefreshManager();
    SettleKeptText();
}

void TFrm_NewNote::closeEvent(QCloseEvent *event)
{
    // Already removed from the store: saving or asking again would be wrong here.
    if (FDeleted) {
        event->accept();
        return;
    }
    if (!FDeleteRequested) {
        // Text still waiting for its timer is written first; the second save covers the rest, such
        // as the window's state. FTextUnsaved then tells whether the text got through.
        FlushPendingSaves();
        SaveNote(true);
        if (FTextUnsaved) {
            // Closed, the text would be gone: the window stays and the save is tried again.
            ShowInfo(QString::fromUtf8("메모 \"%1\"을(를) 저장하지 못해 창을 닫지 않았습니다.\r\n이유: %2\r\n\r\n"
                                       "저장할 수 있게 되면 다시 저장합니다.")
                         .arg(FNoteInfo.Title, FSaveFailure));
            // An ignored close does not trigger the deletion on close, so the window and its text
            // live on.
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    // A note that was never stored has nothing to delete, so it closes without a question and
    // without being saved.
    if (!FStored) {
        event->accept();
        return;
    }
    if (AskYesNo(QString::fromUtf8("해당 메모를 삭제하시겠습니까? 메모 내용이 영구히 삭제됩니다."))) {
        // Called directly rather than through DeleteNote, which would call close() again from
        // inside this close.
        RemoveFromStore();
        event->accept();
        return;
    }
    // "No" keeps the note, and a later close is an ordinary close again.
    FDeleteRequested = false;
    event->ignore();
}

bool TFrm_NewNote::AskYesNo(const QString &text)
{
    const QString title = QString::fromUtf8("메모장");
    // A callback in the context replaces the message box, so the question can be answered without
    // opening a window.
    if (FContext.AskYesNo)
        return FContext.AskYesNo(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
    // A note may itself stay on top, and an ordinary box could end up hidden behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Any answer other than Yes counts as no, including closing the box.
    return box.exec() == QMessageBox::Yes;
}

void TFrm_NewNote::ShowInfo(const QString &text)
{
    const QString title = QString::fromUtf8("메모장");
    // As in AskYesNo, the context's callback comes first; without it the box blocks until the user
    // closes it.
    if (FContext.ShowInfo) {
        FContext.ShowInfo(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

} // namespace memvo
