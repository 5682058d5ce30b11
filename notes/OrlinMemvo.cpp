// The main window's creation, the note manager and the tray icon.
#include "notes/OrlinMemvo.h"
#include "core/LogThread.h"
#include "core/Rtf.h"
#include "notes/CommonClassLite.h"
#include "notes/NewNote.h"
#include "notes/NoteDialogs.h"
#include "notes/NoteFiles.h"
#include "notes/NoteListModel.h"
#include "notes/NoteOptions.h"
#include "platform/Programs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace memvo {

// The class name serves twice in the constructor: as the widget's object name and, together with
// MainCaption, as the identity given to the command window. Changing either one changes what other
// programs have to look for.
const char *const TFrm_Orlin_Memvo::ClassName = "TFrm_Orlin_Memvo";
const QString TFrm_Orlin_Memvo::MainCaption = QString::fromUtf8("Tavin군 메신저 - 메모장");
const char *const TFrm_Orlin_Memvo::MutexName = "ORLIN-MEMVO";
const char *const TFrm_Orlin_Memvo::MessengerClass = "TFrm_Main_Orlin";
const QString TFrm_Orlin_Memvo::MessengerCaption = QString::fromUtf8("Tavin군 메신저");

namespace {

// The timer belongs to owner and is deleted with it. It comes back stopped and repeating, so the
// caller decides about single shot and about starting it.
QTimer *namedTimer(QObject *owner, const char *name, int ms)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(ms);
    return timer;
}

// The tray picture: a yellow note with a folded corner.
QIcon trayPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QPolygon note({QPoint(1, 1), QPoint(14, 1), QPoint(14, 10), QPoint(10, 14), QPoint(1, 14)});
    p.setPen(QColor(0xB0, 0x90, 0x10));
    p.setBrush(QColor(0xFD, 0xFF, 0xCC));
    p.drawPolygon(note);
    p.setBrush(QColor(0xFB, 0xE2, 0x04));
    // The fold fills the triangle just inside the cut edge that runs from (14, 10) to (10, 14).
    p.drawPolygon(QPolygon({QPoint(14, 10), QPoint(10, 10), QPoint(10, 14)}));
    p.setPen(QColor(0x80, 0x80, 0x80));
    // The text lines lie at y = 4, 7 and 10. The last one ends at x = 8 instead of 12, because the
    // fold begins at x = 10 on that height.
    for (int y = 4; y <= 10; y += 3)
        p.drawLine(3, y, y < 10 ? 12 : 8, y);
    return QIcon(picture);
}

// The menu is both the owner of the item and the context of the connection, so the action can no
// longer run once the menu is gone.
QAction *addItem(QMenu *menu, const char *name, const char *text, std::function<void()> action)
{
    QAction *item = menu->addAction(QString::fromUtf8(text));
    item->setObjectName(QLatin1String(name));
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
}

} // namespace

// The constructor prepares everything that must exist before the messenger is asked. The tray icon
// and the store are still missing when its steps are done, unless the closing call to
// Tm_IsRunMainTimer has already led to StartForUser; code that can run earlier has to test for
// them.
TFrm_Orlin_Memvo::TFrm_Orlin_Memvo(TMemvoEnvironment environment)
    : QWidget(nullptr)
    , FEnv(std::move(environment))
    , FListReader(std::make_unique<QThreadPool>())
{
    // With one thread the list reads can never overlap, and the destructor has a single worker at
    // most to wait for.
    FListReader->setMaxThreadCount(1);
    // 1. Defaults: 250 by 150, the window font in black, colours in turn, sound and shaking.
    setObjectName(QLatin1String(ClassName));
    FContext.SizeW = 250;
    FContext.SizeH = 150;
    FContext.DefaultFont = QFont(QString::fromUtf8("굴림"), 9);
    FContext.DefaultFontColor = 0;
    FContext.Options.IsAllUseColor = true;
    FContext.Sound = FEnv.Sound;
    FContext.TimerScale = FEnv.TimerScale;
    FContext.AskYesNo = FEnv.AskYesNo;
    FContext.ShowInfo = FEnv.ShowInfo;

    // 2. The manager, not shown at start, without a taskbar button of its own.
    setWindowTitle(MainCaption);
    BuildControls();

    // 3. The own command line; its result does not matter.
    ParseCommand(nullptr);
    // 4. Settings, once the user is known.
    FSettings.Read(SettingsKey(), FContext);
    // The limits come after Read so that they also hold for stored values: a stored width of 40
    // becomes 100, one of 900 becomes 600.
    FContext.SizeW = qBound(100, FContext.SizeW, 600);
    FContext.SizeH = qBound(100, FContext.SizeH, 600);
    WireContext();
    TakeRoom();

    // 5. The window other programs talk to, there before anything is asked: a command never
    // finds the program without it.
    FCommandWindow = std::make_unique<platform::ProgramWindow>(QLatin1String(ClassName), MainCaption, this);
    FCommandWindow->setCopyDataHandler(
        [this](quint32 dwData, const QByteArray &data) { return CopyDataReceived(dwData, data); });
    // Asked whether it runs for the user, the program answers even while a note waits for the
    // messenger; every other command waits for that call to end.
    FCommandWindow->setQuestionTest(&TFrm_Orlin_Memvo::RunQuestion);
    // Tm_Start and Tm_StoreWatch are only created here. StartForUser starts them, the second one
    // only when the store could be opened.
    Tm_Start = namedTimer(this, "Tm_Start", FContext.Interval(1000));
    Tm_Start->setSingleShot(true);
    connect(Tm_Start, &QTimer::timeout, this, &TFrm_Orlin_Memvo::Tm_StartTimer);
    Tm_AlarmCheck = namedTimer(this, "Tm_AlarmCheck", FContext.Interval(10000));
    connect(Tm_AlarmCheck, &QTimer::timeout, this, &TFrm_Orlin_Memvo::Tm_AlarmCheckTimer);
    Tm_StoreWatch = namedTimer(this, "Tm_StoreWatch", FContext.Interval(2000));
    connect(Tm_StoreWatch, &QTimer::timeout, this, &TFrm_Orlin_Memvo::Tm_StoreWatchTimer);
    // Only "Hide", in any letter case, keeps the notes closed; an empty mode opens them. The flag
    // is used up by the first list that arrives in ListLoaded.
    ShowNotes = FShowMode.compare(QLatin1String("Hide"), Qt::CaseInsensitive) != 0;

    // 6. The messenger watch, asked right now without waiting: the user's notes, the tray icon
    // and the first refresh follow its first answer (StartForUser). Without a messenger the
    // program ends here.
    Tm_IsRunMain = namedTimer(this, "Tm_IsRunMain", FContext.Interval(1000));
    connect(Tm_IsRunMain, &QTimer::timeout, this, &TFrm_Orlin_Memvo::Tm_IsRunMainTimer);
    Tm_IsRunMain->start();
    // The direct call saves waiting for the first tick. It has to stay last, since what follows
    // from it uses the timers, the command window and the settings prepared above.
    Tm_IsRunMainTimer();
}

// Once the messenger said the program runs for its user (or left the first question
// unanswered): the tray icon, the store and the first refresh, then what other programs asked
// meanwhile.
void TFrm_Orlin_Memvo::StartForUser()
{
    if (FEnded || FStartedForUser)
        return;
    // The flag is set before the work begins, so a second call that arrives during it returns at
    // once and no second tray icon or store is made.
    FStartedForUser = true;
    BuildTray();
    // 7-10. Folders, the store and the move of an older one.
    OpenStore();
    if (FContext.Store)
        Tm_StoreWatch->start();
    // 11. The first refresh.
    Tm_Start->start();
    // The member is emptied before the loop, so a command added to it during the replay cannot
    // change the list being walked. FEnded is tested before each command because the one before
    // may have ended the program.
    const QList<QPair<quint32, QByteArray>> waiting = std::exchange(FWaitingCommands, {});
    for (const auto &[dwData, data] : waiting)
        if (!FEnded)
            CopyDataReceived(dwData, data);
}

// The order matters. The worker uses this window to post its result, so it must be finished first;
// a result posted but not yet delivered is dropped with the object. The notes go while FContext
// and FStore, which they work with, are still alive, as members are destroyed only after this
// body.
TFrm_Orlin_Memvo::~TFrm_Orlin_Memvo()
{
    // A list still being read posts to this window: it ends first.
    FListReader->waitForDone();
    Tm_IsRunMain->stop();
    if (FTrayIcon)
        FTrayIcon->hide();
    // Notes outlive nothing of the program: what they hold is saved, then they go.
    TFrm_NewNote::FlushAllPendingSaves();
    // The loop walks a copy, so the list of windows may change while its notes are being deleted.
    for (TFrm_NewNote *note : QList<TFrm_NewNote *>(TFrm_NewNote::NoteWindows()))
        delete note;
}

void TFrm_Orlin_Memvo::BuildControls()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setCursor(Qt::PointingHandCursor);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *caption = new QLabel(QString::fromUtf8("메모저장함"), this);
    caption->setObjectName(QStringLiteral("Lbl_Caption"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);

    FNoteList = new TNoteListModel(this);
    LV_NoteData = new QTreeView(this);
    LV_NoteData->setObjectName(QStringLiteral("LV_NoteData"));
    // The view does not take over the model; the model lives as a child of this window, and both
    // go with it.
    LV_NoteData->setModel(FNoteList);
    LV_NoteData->setRootIsDecorated(false);
    LV_NoteData->setUniformRowHeights(true); // keeps a long list quick to lay out
    LV_NoteData->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_NoteData->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_NoteData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_NoteData->setCursor(Qt::ArrowCursor);
    LV_NoteData->header()->setStretchLastSection(false);
    // The columns take 150 + 250 + 120 = 520 pixels. The fixed width of 569 less two margins of 8
    // leaves 553, so 33 remain for the frame and a vertical scroll bar.
    LV_NoteData->setColumnWidth(0, 150);
    LV_NoteData->setColumnWidth(1, 250);
    LV_NoteData->setColumnWidth(2, 120);
    // The clicked index is not used: ViewSelected works from the selection, just as the button
    // does.
    connect(LV_NoteData, &QTreeView::doubleClicked, this, [this] { ViewSelected(); });
    layout->addWidget(LV_NoteData, 1);

    auto *buttons = new QHBoxLayout;
    // Creates one button, stores it in the given field and appends it to the row. The connected
    // lambda copies slot, because it outlives this call and the parameters with it.
    const auto button = [&](QPushButton *&field, const char *name, const char *text, void (TFrm_Orlin_Memvo::*slot)()) {
        field = new QPushButton(QString::fromUtf8(text), this);
        field->setObjectName(QLatin1String(name));
        connect(field, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        buttons->addWidget(field);
    };
    button(Btn_NewNote, "Btn_NewNote", "새 메모", &TFrm_Orlin_Memvo::NewNote);
    button(Btn_View, "Btn_View", "보기", &TFrm_Orlin_Memvo::ViewSelected);
    button(Btn_Delete, "Btn_Delete", "삭제", &TFrm_Orlin_Memvo::DeleteSelected);
    buttons->addStretch(1);
    button(Btn_Refresh, "Btn_Refresh", "새로고침", &TFrm_Orlin_Memvo::RefreshList);
    button(Btn_Options, "Btn_Options", "환경 설정", &TFrm_Orlin_Memvo::ShowOptions);
    layout->addLayout(buttons);
    // A single border: the manager keeps its size.
    setFixedSize(569, 360);
    const QRect area = TCommonClassLite::GetWorkArea();
    // The size must be fixed before this line, as rect() supplies the half width and height. In a
    // work area of 1920 by 1040 at the origin the centres are (959, 519) and (284, 179), which
    // puts the window at (675, 340).
    move(area.center() - rect().center());
    TCommonClassLite::SetDoubleBuffered(this, true);
}

// Runs once, from StartForUser; until then FTrayIcon is null, which TrayShown and the destructor
// allow for. The items for all notes call static methods of TFrm_NewNote and need nothing from
// this window.
void TFrm_Orlin_Memvo::BuildTray()
{
    Pmu_TrayIcon = new QMenu(this);
    Pmu_TrayIcon->setObjectName(QStringLiteral("Pmu_TrayIcon"));
    QMenu *m = Pmu_TrayIcon;
    addItem(m, "Mi_NewNote", "새 메모", [this] { NewNote(); });
    QMenu *place = m->addMenu(QString::fromUtf8("메모 위치"));
    addItem(place, "Mi_StayOnTopAll", "모든 메모 항상 위로", [] { TFrm_NewNote::StayOnTopAll(); });
    addItem(place, "Mi_NormalStateAll", "모든 메모 일반 상태로", [] { TFrm_NewNote::NormalStateAll(); });
    QMenu *arrange = m->addMenu(QString::fromUtf8("메모 정렬"));
    addItem(arrange, "Mi_ShowAll", "모든 메모 보기", [] { TFrm_NewNote::ShowAll(); });
    addItem(arrange, "Mi_HideAll", "모든 메모 숨기기", [] { TFrm_NewNote::HideAll(); });
    addItem(arrange, "Mi_FoldAll", "모든 메모 접기", [] { TFrm_NewNote::FoldAll(); });
    addItem(arrange, "Mi_UnfoldAll", "모든 메모 펼치기", [] { TFrm_NewNote::UnfoldAll(); });
    addItem(arrange, "Mi_AlignAll", "모든 메모 정렬", [] { TFrm_NewNote::AlignAll(); });
    m->addSeparator();
    addItem(m, "Mi_ShowManager", "메모장 관리 보기", [this] { ShowManager(); });
    addItem(m, "Mi_Options", "환경 설정...", [this] { ShowOptions(); });
    m->addSeparator();
    addItem(m, "Mi_Exit", "메모장 끝내기", [this] { EndProgram(QStringLiteral("exit chosen in the tray menu")); });

    FTrayIcon = new QSystemTrayIcon(trayPicture(), this);
    FTrayIcon->setToolTip(MainCaption.left(63));
    // Qt's reasons are translated into the Windows mouse messages that TrayIconMessage
    // understands. Other reasons, such as a single click, do nothing. The icon is given no context
    // menu of its own, so the right click has to be handled here.
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            TrayIconMessage(WM_LBUTTONDBLCLK);
        else if (reason == QSystemTrayIcon::Context)
            TrayIconMessage(WM_RBUTTONUP);
    });
    FTrayIcon->show();
    // The desktop's panel may restart: the icon is put back once it is there again.
    FTrayWasAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // Only the change from absent to present puts the icon back; a panel that stays available
    // causes no flicker. The state before the first tick was recorded above.
    Tm_TrayWatch = namedTimer(this, "Tm_TrayWatch", 2000);
    connect(Tm_TrayWatch, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (available && !FTrayWasAvailable)
            TaskbarCreated();
        FTrayWasAvailable = available;
    });
    Tm_TrayWatch->start();
}

// Gives the notes their way back to the manager without their knowing its class. The callbacks
// capture this window, so they must not be called after it is gone. They are set before the first
// note is created.
void TFrm_Orlin_Memvo::WireContext()
{
    // While WipeAllNotes has refreshing suspended, requests are dropped rather than remembered; it
    // refreshes once itself at the end.
    FContext.RefreshManager = [this] {
        if (!FRefreshSuspended)
            RefreshList();
    };
    FContext.NewNote = [this] {
        NewNote();
    };
    FContext.ShowManager = [this] {
        ShowManager();
    };
    FContext.ShowOptions = [this] {
        ShowOptions();
    };
    FContext.ShowFontDialog = [this](const QString &code) {
        ShowFontDialog(code);
    };
    FContext.ShowTitleDialog = [this](const QString &code) {
        ShowTitleDialog(code);
    };
    FContext.ShowAlarmDialog = [this](const QString &code) {
        ShowAlarmDialog(code);
    };
    FContext.StoreTransparency = [this](int level) {
        TMemvoSettings::WriteTransparency(SettingsKey(), level);
    };
    FContext.KeptTextSettled = [this](const QString &keptCode) {
        TMemvoSettings::DropKeptNote(SettingsKey(), keptCode);
    };
    FContext.UnsavedChanged = [this] {
        MarkUnsaved();
    };
}

// Each early return leaves FContext.Store null, and that null is how the rest of the program sees
// that there is no store. Paths can be set while Store is not: the folders are known, but the
// database did not open. This is why RefreshList tests both.
void TFrm_Orlin_Memvo::OpenStore()
{
    const QString dataDir = FEnv.DataDir.isEmpty() ? TNotePaths::DefaultDataDir() : FEnv.DataDir;
    FContext.UserId = FUserId;
    FContext.Paths = TNotePaths::ForUser(dataDir, FUserId);
    if (!FContext.Paths)
        return;
    FContext.Paths->ForceFolders();
    RemoveCutSaves(FContext.Paths->UserFolder);
    if (!FStore.OpenDatabase(FContext.Paths->Database))
        return;
    FContext.Store = &FStore;
    MoveOlderStore(*FContext.Paths, FStore);
}

// The key is worked out anew at each call, so it follows FUserId and FPlugInId and is only
// meaningful once the command line has been parsed.
QString TFrm_Orlin_Memvo::SettingsKey() const
{
    return TMemvoSettings::KeyOf(FUserId, FPlugInId);
}

bool TFrm_Orlin_Memvo::IsMainWindowListening() const
{
    return FCommandWindow && FCommandWindow->isListening();
}

// --- Notes and the manager ---

void TFrm_Orlin_Memvo::BringToFront()
{
    if (isVisible())
        raise();
}

// No pointer to the note is kept here. Open notes are found again through TFrm_NewNote::FindNote,
// and those still open at the end are deleted by the destructor.
void TFrm_Orlin_Memvo::NewNote()
{
    BringToFront();
    auto *note = new TFrm_NewNote(FContext, FContext.TransparencyLevel, true);
    note->ShowNote();
}

// Brings the list up to date, normally on the worker thread, with the result arriving later in
// ListLoaded. Requests made during a read are merged: three of them lead to one further read,
// which starts when the current one has been delivered. Without a store the list is emptied at
// once.
void TFrm_Orlin_Memvo::RefreshList()
{
    if (!FContext.Store || !FContext.Paths) {
        ListLoaded({});
        return;
    }
    if (FListLoading) {
        FListAgain = true;
        return;
    }
    // A store that holds its file for itself keeps every other connection out: its own reads the
    // list.
    if (FStore.EnsureTable() && !FStore.SharesStore()) {
        ListLoaded(FStore.LoadList(FUserId));
        return;
    }
    // FListLoading and FListAgain are touched on the main thread only, so they need no lock.
    // ListLoaded clears the first one, so each started read must end there, also one that found
    // nothing.
    FListLoading = true;
    // The path and the user are copied into the task, so the worker reads no member that the main
    // thread might change, and ReadList opens its own connection instead of using FStore.
    FListReader->start([this, path = FContext.Paths->Database, uid = FUserId] {
        QList<TNoteListItem> items = TDm_History::ReadList(path, uid);
        // The queued call carries the items to this window's thread, the only one that may touch
        // the model.
        QMetaObject::invokeMethod(
            this, [this, items = std::move(items)]() mutable { ListLoaded(std::move(items)); }, Qt::QueuedConnection);
    });
}

// ChangedElsewhere reports a change once and then counts it as seen, so a true answer must be
// acted on here or it is lost. Open notes take over newer texts before the list is read again.
void TFrm_Orlin_Memvo::Tm_StoreWatchTimer()
{
    if (FEnded || !FStore.ChangedElsewhere())
        return;
    TFrm_NewNote::TakeNewerSaves();
    FContext.RefreshManager();
}

// Takes a finished list from the worker or directly from RefreshList. FListLoading is cleared
// first, so a refresh requested by the steps below can start a read of its own. The flags for
// one-time work are cleared before that work, because with an exclusively held store such a
// refresh calls this method again from within, and the notes would otherwise be opened twice.
void TFrm_Orlin_Memvo::ListLoaded(QList<TNoteListItem> items)
{
    FListLoading = false;
    FNoteList->SetItems(std::move(items));
    ++FListLoads;
    if (ShowNotes) {
        ShowNotes = false;
        // The codes are collected first, since opening notes may replace the model's items.
        QStringList codes;
        for (const TNoteListItem &item : FNoteList->Items())
            codes << item.Code;
        TFrm_NewNote::OpenNotes(FContext, codes);
    }
    // This follows the opening of the notes, so that OfferKeptNotes finds their windows instead of
    // creating second ones.
    if (std::exchange(FOfferKept, false))
        OfferKeptNotes();
    if (std::exchange(FListAgain, false))
        RefreshList();
}

// Puts each text kept in the settings into a note window and then tells the user about all of them
// in one message. The kept copies are not dropped here; that happens through KeptTextSettled or
// when all notes are wiped.
void TFrm_Orlin_Memvo::OfferKeptNotes()
{
    QList<TNoteInfo> offered;
    for (const TKeptNote &kept : TMemvoSettings::KeptNotes(SettingsKey(), FUserId)) {
        TFrm_NewNote *note = TFrm_NewNote::FindNote(kept.Code);
        if (!note) {
            TNoteInfo row;
            // Three cases: an open window is used as it is, a note with a row is opened from the
            // store, and a code without a row, or without a store, becomes a new note under that
            // same code.
            const bool stored = FContext.Store && FStore.LoadNote(FUserId, kept.Code, row);
            note = new TFrm_NewNote(FContext, FContext.TransparencyLevel, !stored, kept.Code);
        }
        // A note whose file went bad meanwhile stays as it is: the text opens as a new note.
        if (note->IsDamaged())
            note = new TFrm_NewNote(FContext, FContext.TransparencyLevel, true);
        note->OfferKeptText(kept.Code, kept.Title, kept.RichText);
        note->ShowNote();
        // The temporary document only turns the rich text into plain text for the message.
        QTextDocument document;
        QTextCursor cursor(&document);
        Rtf::Read(cursor, kept.RichText, Rtf::Mode::Document);
        TNoteInfo line;
        line.Title = note->NoteInfo().Title;
        line.LastModifyDate = kept.LastModifyDate;
        line.Contents = document.toPlainText();
        offered << line;
    }
    const QString text = TFrm_NewNote::OfferedNotesText(offered);
    // A modal box would hold up ListLoaded, which still has a remembered refresh to start after
    // this call.
    if (!text.isEmpty())
        TellWithoutWait(text);
}

void TFrm_Orlin_Memvo::ShowManager()
{
    show();
    // show() leaves a minimised window minimised, so it has to be restored separately.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// Answers false without a word when nothing is selected. A row without a code is reported and the
// list read again; row has been set by then, so callers may use the results only after true.
bool TFrm_Orlin_Memvo::SelectedCode(int &row, QString &code)
{
    const QModelIndexList selected = LV_NoteData->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return false;
    row = selected.first().row();
    code = FNoteList->CodeAt(row);
    if (!code.isEmpty())
        return true;
    ShowInfo(QString::fromUtf8("해당 메모는 정상적인 정보를 가지고 있지 않습니다."));
    RefreshList();
    return false;
}

void TFrm_Orlin_Memvo::ViewSelected()
{
    int row = -1;
    QString code;
    if (!SelectedCode(row, code))
        return;
    TFrm_NewNote *note = TFrm_NewNote::FindNote(code);
    // Damage is reported only for a window opened by this call, not again for one that was already
    // open.
    const bool opened = !note;
    if (opened)
        note = new TFrm_NewNote(FContext, FContext.TransparencyLevel, false, code);
    BringToFront();
    note->ShowNote();
    note->Shake(false);
    if (opened)
        TFrm_NewNote::ReportDamaged(FContext, {note});
}

// An open note deletes itself through its window. Otherwise the row, the note file and the list
// line are removed here; taking out the single line avoids reading the whole list again.
void TFrm_Orlin_Memvo::DeleteSelected()
{
    int row = -1;
    QString code;
    if (!SelectedCode(row, code))
        return;
    if (TFrm_NewNote *note = TFrm_NewNote::FindNote(code)) {
        note->DeleteNote(); // refreshes the list itself
        return;
    }
    FStore.DeleteNote(FUserId, code);
    if (FContext.Paths) {
        const QString file = FContext.Paths->NoteFile(code);
        // An empty name means there is no file path for this code, so nothing is removed.
        if (!file.isEmpty())
            QFile::remove(file);
    }
    FNoteList->RemoveRow(row);
    // A list being read may still hold the row.
    FListAgain = FListLoading;
}

// The open windows go first: one left open could save its note again after the rows and files are
// gone. Then the rows, the texts kept in the settings and the files follow, so no copy is left to
// be offered at a later start.
void TFrm_Orlin_Memvo::WipeAllNotes()
{
    if (!AskYesNo(QString::fromUtf8("메모장을 초기화하면 현재까지 저장된 모든 메모 정보가 완전히 삭제됩니다.\r\n"
                                    "그래도 초기화를 하시겠습니까?")))
        return;
    // One refresh at the end, not one per note.
    FRefreshSuspended = true;
    TFrm_NewNote::DeleteAllNoteWindows();
    FRefreshSuspended = false;
    FStore.DeleteAllNotes(FUserId);
    TMemvoSettings::DropKeptNotes(SettingsKey());
    if (FContext.Paths)
        TCommonClassLite::DeleteFolderContents(FContext.Paths->UserFolder, false);
    RefreshList();
    ShowInfo(QString::fromUtf8("메모장이 초기화 되었습니다."));
}

// --- Dialogs ---

void TFrm_Orlin_Memvo::RunDialog(QWidget *dialog)
{
    // The callers keep their dialogs on the stack, so a replacement given in FEnv must be finished
    // with the dialog when it returns. Without a replacement, a widget that is not a QDialog is
    // not shown at all.
    if (FEnv.RunDialog)
        FEnv.RunDialog(dialog);
    else if (auto *modal = qobject_cast<QDialog *>(dialog))
        modal->exec();
}

void TFrm_Orlin_Memvo::ShowOptions()
{
    TFrm_Options dialog(*this);
    RunDialog(&dialog);
}

void TFrm_Orlin_Memvo::ShowFontDialog(const QString &code)
{
    TFrm_NewNote *note = TFrm_NewNote::FindNote(code);
    if (!note)
        return;
    TFrm_NoteFontBg dialog(note, note->NoteInfo().Font, note->NoteInfo().FontColor, note->NoteInfo().ColorIndex, code);
    RunDialog(&dialog);
}

void TFrm_Orlin_Memvo::ShowTitleDialog(const QString &code)
{
    TFrm_NewNote *note = TFrm_NewNote::FindNote(code);
    if (!note)
        return;
    TFrm_ChangeTitle dialog(note, note->NoteInfo().Title, code);
    RunDialog(&dialog);
}

void TFrm_Orlin_Memvo::ShowAlarmDialog(const QString &code)
{
    TFrm_NewNote *note = TFrm_NewNote::FindNote(code);
    if (!note)
        return;
    TFrm_SetAlarm dialog(note, note->NoteInfo().AlarmTime, note->NoteInfo().IsAlarm, code);
    RunDialog(&dialog);
}

void TFrm_Orlin_Memvo::ShowInfo(const QString &text)
{
    const QString title = QString::fromUtf8("메모장");
    if (FEnv.ShowInfo) {
        FEnv.ShowInfo(title, text);
        return;
    }
    // The manager becomes the parent only while it is visible. The box blocks until it is
    // answered, but events go on being handled meanwhile, so timers may fire.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, isVisible() ? this : nullptr);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void TFrm_Orlin_Memvo::TellWithoutWait(const QString &text)
{
    const QString title = QString::fromUtf8("메모장");
    if (FEnv.ShowInfo) {
        FEnv.ShowInfo(title, text);
        return;
    }
    // The box outlives this call, so it is made on the heap and deletes itself when closed; if it
    // is still open at the end, it goes with its parent.
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool TFrm_Orlin_Memvo::AskYesNo(const QString &text)
{
    const QString title = QString::fromUtf8("메모장");
    if (FEnv.AskYesNo)
        return FEnv.AskYesNo(title, text);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No,
                    isVisible() ? this : nullptr);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Only an explicit Yes counts; closing the box in another way means no.
    return box.exec() == QMessageBox::Yes;
}

// --- Tray ---

void TFrm_Orlin_Memvo::TrayIconMessage(int mouseMessage)
{
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        // The value 1 makes a double click create a note; with any other value it shows the
        // manager.
        if (FSettings.TrayDblClickNewNote == 1)
            NewNote();
        else
            ShowManager();
    } else if (mouseMessage == WM_RBUTTONUP) {
        BringToFront();
        QCoreApplication::processEvents();
        // popup() returns at once, and the choice arrives later through the action's own
        // connection.
        Pmu_TrayIcon->popup(QCursor::pos());
    }
}

// Calling show() on an icon that already counts as visible does nothing, so it must be hidden
// first to be registered with the new panel.
void TFrm_Orlin_Memvo::TaskbarCreated()
{
    FTrayIcon->hide();
    FTrayIcon->show();
}

bool TFrm_Orlin_Memvo::TrayShown() const
{
    return FTrayIcon && FTrayIcon->isVisible();
}

// --- The manager window ---

void TFrm_Orlin_Memvo::closeEvent(QCloseEvent *event)
{
    // Closing only puts the manager away.
    event->ignore();
    // The window object and its list stay alive, so ShowManager can bring it back; the program
    // itself ends through EndProgram.
    hide();
}

void TFrm_Orlin_Memvo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace memvo
