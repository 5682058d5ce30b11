/*
 * Shows one stored chat dialog, reading it page by page so that the window stays responsive.
 * ViewDialog copies the row, clears the view and reads the first page; a one-shot timer then reads
 * the following pages until one returns no lines. The store supplies the lines and the transcript
 * writes them into the text browser, while the date labels follow the pages. Each viewer enters
 * itself in a shared list on construction and leaves it on destruction, which lets a session that
 * is already open be brought forward instead of opened twice.
 */
#include "history/uDialogViewer.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/MButtonImage.h"
#include "history/DialogTranscript.h"
#include "history/HistoryPictures.h"
#include "history/HistoryServices.h"
#include "history/MessageBoxServices.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

const QString TFrm_DialogViewer::Caption = QStringLiteral("대화보기");

namespace {

std::vector<TFrm_DialogViewer *> &Viewers()
{
    // Built on first use and shared by the constructor, the destructor and the lookups. The
    // pointers do not own the viewers, so each must be gone from here before its viewer is freed.
    static std::vector<TFrm_DialogViewer *> viewers;
    return viewers;
}

QLabel *Value(QGridLayout *grid, const QString &heading, const char *name, QWidget *parent)
{
    // Appends below the rows already there. The constructor places the member row at 0 first, so
    // the start date lands in row 1 and the end date in row 2.
    const int row = grid->rowCount();
    auto *caption = new QLabel(heading, parent);
    caption->setStyleSheet(QStringLiteral("color: rgb(52,84,122); font-weight: bold;"));
    caption->setFixedWidth(60);
    grid->addWidget(caption, row, 0);
    auto *value = new QLabel(parent);
    value->setObjectName(QLatin1String(name));
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

TFrm_DialogViewer::TFrm_DialogViewer(QWidget *Owner, HistoryServices &store,
                                     std::shared_ptr<MessageBoxServices> services)
    : TListFormBase(Owner, true, false, true, false, true, 0)
    , FStore(store)
    , FServices(std::move(services))
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetCaptionText(Caption);
    setWindowTitle(Caption);
    setFont(QFont(QStringLiteral("굴림"), 9));
    resize(531, 490);
    setMinimumSize(300, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 28, 8, 8); // inside the skinned frame
    auto *grid = new QGridLayout;
    Pnl_Member_Dialog = new QWidget(this);
    Pnl_Member_Dialog->setObjectName(QStringLiteral("Pnl_Member_Dialog"));
    auto *memberRow = new QHBoxLayout(Pnl_Member_Dialog);
    memberRow->setContentsMargins(0, 0, 0, 0);
    Lbl_Member_Dialog = new QLabel(Pnl_Member_Dialog);
    Lbl_Member_Dialog->setObjectName(QStringLiteral("Lbl_Member_Dialog"));
    memberRow->addWidget(Lbl_Member_Dialog, 1);
    Pnl_MemberMore = new QWidget(Pnl_Member_Dialog);
    Pnl_MemberMore->setObjectName(QStringLiteral("Pnl_MemberMore"));
    auto *more = new QHBoxLayout(Pnl_MemberMore);
    more->setContentsMargins(0, 0, 0, 0);
    MImg_BuddyMore = new TMButtonImage(Pnl_MemberMore);
    MImg_BuddyMore->setObjectName(QStringLiteral("MImg_BuddyMore"));
    MImg_BuddyMore->SetAutoSize(true);
    MImg_BuddyMore->SetPicture(HistoryPictures::ButtonStrip(QStringLiteral("BMP_BTN_MORE")));
    MImg_BuddyMore->setFixedSize(MImg_BuddyMore->size()); // layouts take the picture's size
    MImg_BuddyMore->SetMouseEffect(true);
    more->addWidget(MImg_BuddyMore);
    Pnl_MemberMore->hide();
    memberRow->addWidget(Pnl_MemberMore);
    auto *memberCaption = new QLabel(QStringLiteral("참여자"), this);
    memberCaption->setStyleSheet(QStringLiteral("color: rgb(52,84,122); font-weight: bold;"));
    memberCaption->setFixedWidth(60);
    grid->addWidget(memberCaption, 0, 0);
    grid->addWidget(Pnl_Member_Dialog, 0, 1);
    Lbl_StartDate_Dialog = Value(grid, QStringLiteral("시작날짜"), "Lbl_StartDate_Dialog", this);
    Lbl_EndDate_Dialog = Value(grid, QStringLiteral("종료날짜"), "Lbl_EndDate_Dialog", this);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    MRedt_View_Dialog = new QTextBrowser(this);
    MRedt_View_Dialog->setObjectName(QStringLiteral("MRedt_View_Dialog"));
    // Keeps the browser from following a link itself, which would replace the transcript; the
    // click arrives through anchorClicked instead.
    MRedt_View_Dialog->setOpenLinks(false);
    MRedt_View_Dialog->setFrameShape(QFrame::NoFrame);
    MRedt_View_Dialog->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(MRedt_View_Dialog, 1);
    REdt_Foo = new QTextBrowser(this);
    REdt_Foo->setObjectName(QStringLiteral("REdt_Foo"));
    REdt_Foo->hide();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    MImg_Close = new TMButtonImage(this);
    MImg_Close->setObjectName(QStringLiteral("MImg_Close"));
    MImg_Close->SetAutoSize(true);
    MImg_Close->SetPicture(HistoryPictures::ButtonStrip(QStringLiteral("BMP_BTN_CLOSE")));
    MImg_Close->setFixedSize(MImg_Close->size()); // layouts take the picture's size
    MImg_Close->SetMouseEffect(true);
    bottom->addWidget(MImg_Close);
    layout->addLayout(bottom);
    Tm_ViewDialog = new QTimer(this);
    Tm_ViewDialog->setObjectName(QStringLiteral("Tm_ViewDialog"));
    Tm_ViewDialog->setInterval(10);
    // One shot per page: the next tick is armed only after a read has finished, so slow reads
    // cannot pile up ticks.
    Tm_ViewDialog->setSingleShot(true);
    FTranscript = std::make_unique<DialogTranscript>(MRedt_View_Dialog);

    connect(Tm_ViewDialog, &QTimer::timeout, this, &TFrm_DialogViewer::Tm_ViewDialogTimer);
    connect(MImg_Close, &TMButtonImage::clicked, this, &QWidget::close);
    connect(MImg_BuddyMore, &TMButtonImage::clicked, this, &TFrm_DialogViewer::MImg_BuddyMoreClick);
    connect(MRedt_View_Dialog, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { FServices->OpenWebPage(url.toString()); });
    connect(MRedt_View_Dialog, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // For a scroll area Qt reports this point in viewport coordinates, so the viewport has to
        // do the mapping; the browser's own mapping would be off by its frame.
        FServices->PopupEditMenu(MRedt_View_Dialog, MRedt_View_Dialog->viewport()->mapToGlobal(at));
    });
    // The filter's resize handler uses the member label and the more button's panel, so both must
    // exist by now.
    Pnl_Member_Dialog->installEventFilter(this);
    Viewers().push_back(this);
    // New viewers open centred over their owner.
    if (Owner) {
        // With an owner frame of 1000 x 800 at the origin the centre is (499, 399); a viewer of
        // 531 x 490 then goes to (234, 154).
        const QRect area = Owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TFrm_DialogViewer::~TFrm_DialogViewer()
{
    auto &viewers = Viewers();
    // Erasing keeps the order of the others, on which "first viewer of that session" depends.
    viewers.erase(std::remove(viewers.begin(), viewers.end(), this), viewers.end());
}

const std::vector<TFrm_DialogViewer *> &TFrm_DialogViewer::OpenDialogViewers()
{
    return Viewers();
}

bool TFrm_DialogViewer::ShowOpenDialogViewer(const QString &SessionCode)
{
    for (TFrm_DialogViewer *viewer : Viewers())
        if (viewer->SessionCode() == SessionCode) {
            viewer->ShowForeground();
            return true;
        }
    return false;
}

QString TFrm_DialogViewer::SessionCode() const
{
    // Empty until ViewDialog has copied a row.
    return FRow ? Cp949::toUnicode(FRow->SessionCode) : QString();
}

void TFrm_DialogViewer::ClearView()
{
    Lbl_Member_Dialog->clear();
    Lbl_StartDate_Dialog->clear();
    Lbl_EndDate_Dialog->clear();
    FTranscript->Clear();
}

void TFrm_DialogViewer::ViewDialog(const TDialogHistory *Row)
{
    FLastSpeaker.clear();
    // The reset comes before the null test, so a null row still restarts the paging while the
    // shown text and the kept row stay as they are.
    FSkip = 0;
    if (!Row)
        return;
    // A copy, so the viewer does not depend on the caller's row staying alive while later pages
    // load.
    FRow = std::make_unique<TDialogHistory>(*Row);
    // A tick still pending from the previous dialog would otherwise add a page on top of the one
    // read below.
    Tm_ViewDialog->stop();
    ClearView();
    Lbl_Member_Dialog->setText(QLatin1Char(' ') + Cp949::toUnicode(FRow->SenderName));
    // New text does not resize the panel, so the event filter would not notice it; the more button
    // is updated by hand.
    Pnl_Member_DialogResize();
    // An empty page ends the loading. With pages of ten, a dialog of 25 lines takes reads of 10,
    // 10 and 5, then one of 0 that leaves the timer stopped.
    if (ReadPage(true) > 0)
        Tm_ViewDialog->start();
}

int TFrm_DialogViewer::ReadPage(bool first)
{
    QStringList speakers;
    QList<THistoryPacketData> lines;
    const int read = FStore.ViewInDialog(SessionCode(), FSkip, speakers, lines);
    // The openers refuse legacy dialogs, so lines are read in the current encoding only.
    const DialogTranscript::Page page = FTranscript->WritePage(speakers, lines, false);
    FLastSpeaker = FTranscript->LastSpeaker();
    // The first page sets both dates, blank when it has none. Later pages only replace the end
    // date, and one without a date leaves the label alone.
    if (first) {
        const QString start = page.FirstDate.isEmpty() ? QString() : DisplayText::DateTime(page.FirstDate);
        Lbl_StartDate_Dialog->setText(QLatin1Char(' ') + start);
        Lbl_EndDate_Dialog->setText(QLatin1Char(' ') +
                                    (page.LastDate.isEmpty() ? QString() : DisplayText::DateTime(page.LastDate)));
    } else if (!page.LastDate.isEmpty()) {
        Lbl_EndDate_Dialog->setText(QLatin1Char(' ') + DisplayText::DateTime(page.LastDate));
    }
    return read;
}

void TFrm_DialogViewer::Tm_ViewDialogTimer()
{
    Tm_ViewDialog->stop();
    if (FRow && ReadPage(false) > 0)
        Tm_ViewDialog->start();
}

void TFrm_DialogViewer::Pnl_Member_DialogResize()
{
    const QString text = Lbl_Member_Dialog->text();
    // Compares the full text width with the room the label has now: 230 pixels of names in a label
    // of 200 show the button, exactly 200 do not.
    Pnl_MemberMore->setVisible(Lbl_Member_Dialog->fontMetrics().horizontalAdvance(text) > Lbl_Member_Dialog->width());
}

void TFrm_DialogViewer::MImg_BuddyMoreClick()
{
    if (FRow)
        FServices->ShowBuddyList(this, QStringLiteral("참여자 목록"), Cp949::toUnicode(FRow->SenderID),
                                 Cp949::toUnicode(FRow->SenderName));
}

bool TFrm_DialogViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed; the event still goes on to the base class and the panel.
    if (watched == Pnl_Member_Dialog && event->type() == QEvent::Resize)
        Pnl_Member_DialogResize();
    return TListFormBase::eventFilter(watched, event);
}
