// The widget's layout, its tree over the own copies, the marks and clicks, the organisation
// switch and the member search.
#include "contacts/uTeamViewWidget.h"

#include "contacts/ContactsServices.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/TeamChartFetch.h"
#include "core/BK_Drag.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/RegInfo.h"
#include "core/TreeChecks.h"
#include "core/UserInfo.h"
#include "core/uSameNameView.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Stands in the search field as ordinary text, so FHintShown has to tell it from a typed word.
const QString SearchHint = QStringLiteral("이름 입력");
const QColor HintColour(0x92, 0x92, 0x92);
const QColor UnitColour(0x2F, 0x2F, 0x2F);
const QColor MemberColour(0x1F, 0x1F, 0x1F);
// For members without a messenger id.
const QColor NoIdColour(0x66, 0x66, 0x66);
// For the members held in FLit, ahead of the other member colours.
const QColor DropColour(0xFF, 0x80, 0x00);
constexpr int Indent = 36;

} // namespace

TFrm_TeamViewWidget::TFrm_TeamViewWidget(QWidget *AOwner, const TContactsContext &context)
    : TListFormBase(AOwner, true, false, true, true, true, 0)
    , FContext(context)
    , FCopies(this, context.Main, QByteArray())
{
    // Closing destroys the window, so a callback that can arrive later must hold it through a
    // guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    BuildMenus();
    TRegInfo::GetFormPosition(*this, DefaultWidth, DefaultHeight);
    // The tree points into the member records the next parse replaces.
    FCopies.Fetch->BeforeMemberParse = [this] {
        // FLit holds pointers to member records and FLitItem a tree node, so both have to go
        // together with the tree.
        FLit.clear();
        FLitItem = nullptr;
        TV_Team->clear();
    };
    Tm_Start = new QTimer(this);
    Tm_ChangeTeamGroup = new QTimer(this);
    // Both timers fire once, 10 ms after their start, so a tree is built from the event loop and
    // not inside the constructor or a download callback.
    for (QTimer *timer : {Tm_Start, Tm_ChangeTeamGroup}) {
        timer->setSingleShot(true);
        timer->setInterval(10);
    }
    Tm_Start->setObjectName(QStringLiteral("Tm_Start"));
    Tm_ChangeTeamGroup->setObjectName(QStringLiteral("Tm_ChangeTeamGroup"));
    connect(Tm_Start, &QTimer::timeout, this, [this] {
        BuildTree();
        ClearMarks();
    });
    // Used after a change of organisation. Starting it again before it fires restarts the wait, so
    // two requests close together give one build.
    connect(Tm_ChangeTeamGroup, &QTimer::timeout, this, &TFrm_TeamViewWidget::BuildTree);
    Tm_Start->start();
}

// FCopies is destroyed right after this body, while the tree, a child widget, lives on until the
// base class destructor. Without emptying it here its nodes would point to freed records in
// between.
TFrm_TeamViewWidget::~TFrm_TeamViewWidget()
{
    // The nodes point into the copies, which go with this window.
    TV_Team->clear();
}

TFrm_TeamViewWidget *TFrm_TeamViewWidget::FindOpen()
{
    // Null when no such window is open, as the cast passes a null pointer through.
    return qobject_cast<TFrm_TeamViewWidget *>(TListFormBase::FindForm(QStringLiteral("TFrm_TeamViewWidget"), {}));
}

void TFrm_TeamViewWidget::BuildControls()
{
    SetCaptionText(QStringLiteral("조직도 위젯"));
    setWindowTitle(QStringLiteral("조직도 위젯"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 30, 8, 8);
    spSkinComboBox_TopClass = new QComboBox(this);
    spSkinComboBox_TopClass->setObjectName(QStringLiteral("spSkinComboBox_TopClass"));
    // No organisation is chosen at first.
    FCopies.FillChoice(spSkinComboBox_TopClass, FContext.Main);
    // Connected after the list was filled, so that filling it does not start a download.
    connect(spSkinComboBox_TopClass, &QComboBox::currentIndexChanged, this, &TFrm_TeamViewWidget::ChangeOrganisation);
    root->addWidget(spSkinComboBox_TopClass);

    Pnl_Search = new QWidget(this);
    Pnl_Search->setObjectName(QStringLiteral("Pnl_Search"));
    auto *row = new QHBoxLayout(Pnl_Search);
    row->setContentsMargins(0, 0, 0, 0);
    Edt_TeamSearchWord = new QLineEdit(Pnl_Search);
    Edt_TeamSearchWord->setObjectName(QStringLiteral("Edt_TeamSearchWord"));
    // The filter watches the focus, to take the hint away and bring it back.
    Edt_TeamSearchWord->installEventFilter(this);
    connect(Edt_TeamSearchWord, &QLineEdit::returnPressed, this, &TFrm_TeamViewWidget::Btn_TeamSearchClick);
    Btn_TeamSearch = new QPushButton(QStringLiteral("검색"), Pnl_Search);
    Btn_TeamSearch->setObjectName(QStringLiteral("Btn_TeamSearch"));
    connect(Btn_TeamSearch, &QPushButton::clicked, this, &TFrm_TeamViewWidget::Btn_TeamSearchClick);
    row->addWidget(Edt_TeamSearchWord, 1);
    row->addWidget(Btn_TeamSearch);
    root->addWidget(Pnl_Search);
    ShowSearchHint(true);

    Pnl_Tree = new QStackedWidget(this);
    Pnl_Waiting = new QLabel(QStringLiteral("로드중"), Pnl_Tree);
    Pnl_Waiting->setObjectName(QStringLiteral("Pnl_Waiting"));
    Pnl_Waiting->setAlignment(Qt::AlignCenter);
    TV_Team = new TMarkTreeWidget(Pnl_Tree);
    TV_Team->setObjectName(QStringLiteral("TV_Team"));
    TV_Team->setIndentation(Indent);
    TV_Team->setSelectionMode(QAbstractItemView::SingleSelection);
    TV_Team->setMouseTracking(true);
    // Texts and icons are asked for through these callbacks, which read the records at that
    // moment; this is why a repaint is enough after a status change.
    TV_Team->CaptionOf = [this](const QTreeWidgetItem *item) { return Caption(item); };
    TV_Team->IconOf = [this](const TBuddyInfo &b) {
        return FContext.Main ? FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(b)) : QIcon();
    };
    // Mouse events of an item view arrive at its viewport, so the filter sits there and not on the
    // tree.
    TV_Team->viewport()->installEventFilter(this);
    // The open or closed state is written into the unit's record, because the nodes are thrown
    // away at each rebuild.
    connect(TV_Team, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (TGroupInfo *g = TV_Team->GroupOf(item))
            g->SetExpanded(1);
    });
    connect(TV_Team, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (TGroupInfo *g = TV_Team->GroupOf(item))
            g->SetExpanded(0);
    });
    // The first page added to a stacked widget is the one shown, so the waiting text stands there
    // until BuildTree switches to the tree.
    Pnl_Tree->addWidget(Pnl_Waiting);
    Pnl_Tree->addWidget(TV_Team);
    root->addWidget(Pnl_Tree, 1);

    // Files from outside: any file lands on the tree.
    auto *drop = new TBK_Drag(this);
    drop->setObjectName(QStringLiteral("BK_Drag_Buddy"));
    drop->AllExt = true;
    drop->OnDragEnterFile = [this](TBK_Drag *, const QStringList &, int, QPoint, int &) { FileDragEnter(); };
    drop->OnDragOverFile = [this](TBK_Drag *, const QStringList &, int, QPoint pt, int &) { FileDragOver(pt); };
    drop->OnDragLeaveFile = [this](TBK_Drag *) { FileDragLeave(); };
    drop->OnDragDropFile = [this](TBK_Drag *, const QStringList &files, int, QPoint pt, int &) {
        FileDrop(files, pt);
    };
    // The viewport is registered, so it is the widget whose files and points reach the handlers
    // above.
    drop->RegisterTarget(TV_Team->viewport());
}

// A member's caption is put together by the buddy list; a unit shows its name decoded from CP949.
// An item that is neither gives an empty text.
QString TFrm_TeamViewWidget::Caption(const QTreeWidgetItem *item) const
{
    QString caption;
    if (const TBuddyInfo *b = TV_Team->BuddyOf(item))
        TBuddyInfoList::GetMemberCaptionFull(b, nullptr, false, caption);
    else if (const TGroupInfo *g = TV_Team->GroupOf(item))
        caption = Cp949::toUnicode(g->Name());
    return caption;
}

void TFrm_TeamViewWidget::ColourItem(QTreeWidgetItem *item) const
{
    QColor colour = UnitColour;
    // Being lit wins over a missing id, so a member under a file drag shows the drop colour either
    // way.
    if (const TBuddyInfo *b = TV_Team->BuddyOf(item))
        colour = FLit.contains(b) ? DropColour : b->UIDView().isEmpty() ? NoIdColour : MemberColour;
    item->setForeground(0, colour);
}

void TFrm_TeamViewWidget::BuildTree()
{
    // Emptied before the nodes are replaced, so no pointer to an old node is left and no member is
    // coloured as lit in the new tree.
    FLit.clear();
    FLitItem = nullptr;
    TV_Team->BuildOrganisation(*FCopies.Groups, *FCopies.Buddies, FCopies.OrgCode);
    // The unit names are escaped for the hint, so characters with a meaning in rich text show as
    // they are, and the pre style keeps runs of spaces.
    for (QTreeWidgetItem *item : TV_Team->AllItems()) {
        ColourItem(item);
        // A unit's hint is its name as plain text; a member has none.
        if (const TGroupInfo *g = TV_Team->GroupOf(item))
            item->setToolTip(0, QStringLiteral("<p style='white-space:pre'>%1</p>")
                                    .arg(Cp949::toUnicode(g->Name()).toHtmlEscaped()));
    }
    Pnl_Tree->setCurrentWidget(TV_Team);
    // An organisation without units leaves the tree empty. Expanding the first node also sets the
    // expanded flag in its record, through the handler from BuildControls.
    if (QTreeWidgetItem *first = TV_Team->topLevelItem(0)) {
        first->setExpanded(true);
        TV_Team->setCurrentItem(first);
    }
}

void TFrm_TeamViewWidget::ChangeOrganisation(int index)
{
    // When the choice is not taken, the present tree and organisation stay untouched.
    if (!FCopies.TakeChoice(index))
        return;
    // A copy for the callback: if another organisation is chosen during the download, the report
    // still names the one this download was started for.
    const QByteArray code = FCopies.OrgCode;
    Pnl_Tree->setCurrentWidget(Pnl_Waiting);
    // Whatever the download does, the tree comes back from what the copies hold.
    FCopies.Fetch->Start(FCopies.OrgCode, [this, code](bool loaded) {
        // Reported only after a successful load, and only while there is a main window to send it.
        if (loaded && FContext.Main)
            FContext.Main->SendBSN(QByteArray(), "1", code);
        // Runs after a failed load too, since BuildTree is what takes the waiting page away.
        Tm_ChangeTeamGroup->start();
    });
}

void TFrm_TeamViewWidget::ClearMarks()
{
    TV_Team->ClearMarks();
}

void TFrm_TeamViewWidget::FinishAction()
{
    ClearMarks();
    // The marks are part of what the tree paints, so clearing them calls for a repaint.
    TV_Team->viewport()->update();
}

TArrBuddyInfo TFrm_TeamViewWidget::CollectMarked() const
{
    // Marked units are not counted as persons. The result holds copies of the records, so it stays
    // good when the tree is rebuilt.
    return TreeChecks::MarkedPersons(*TV_Team, {TMarkTreeWidget::StateMember});
}

// Compares unit ids or member ids depending on the flag, so a unit and a member with equal ids are
// not mixed up. The first match is returned, which for a member listed in several units need not
// be the one meant.
QTreeWidgetItem *TFrm_TeamViewWidget::FindItem(const QByteArray &id, bool unit) const
{
    for (QTreeWidgetItem *item : TV_Team->AllItems()) {
        if (const TGroupInfo *g = TV_Team->GroupOf(item); unit && g && g->GroupID() == id)
            return item;
        if (const TBuddyInfo *b = TV_Team->BuddyOf(item); !unit && b && b->UID() == id)
            return item;
    }
    return nullptr;
}

// --- Clicks ---

void TFrm_TeamViewWidget::TreeMouseDown(const QPoint &point, Qt::MouseButton button)
{
    // A release counts as a click only after a press seen here. A double click arrives as press,
    // release, double click, release, and its last release finds this cleared and does nothing.
    FMouseArmed = true;
    QTreeWidgetItem *item = TV_Team->itemAt(point);
    const QRect rect = item ? TV_Team->visualItemRect(item) : QRect();
    // Beside all nodes, or on a tick box or expand sign: nothing else, no node remembered.
    if (!item || point.x() < rect.left() + TMarkTreeWidget::TickWidth) {
        // Forgetting the node keeps a drag or a double click from starting at the tick box. For a
        // node whose rectangle begins at 72, x below 72 is the expand sign, the next TickWidth
        // pixels are the box, and the caption follows.
        if (button == Qt::LeftButton)
            FClickedNode = QPersistentModelIndex();
        return;
    }
    // Done for every button, because the menu at release needs a current item.
    TV_Team->setCurrentItem(item);
    if (button == Qt::LeftButton) {
        // A persistent index turns invalid when the node goes, so a rebuild between the press and
        // the double click leaves nothing dangling.
        FClickedNode = TV_Team->IndexOf(item);
        FPressPoint = point;
    }
}

void TFrm_TeamViewWidget::TreeMouseUp(const QPoint &point, Qt::MouseButton button, const QPoint &globalPos)
{
    // Reads and clears the flag in one step, so each press allows one release at most.
    if (!std::exchange(FMouseArmed, false))
        return;
    QTreeWidgetItem *item = TV_Team->itemAt(point);
    if (!item)
        return;
    const QRect rect = TV_Team->visualItemRect(item);
    if (button == Qt::LeftButton && point.x() >= rect.left() && point.x() < rect.left() + TMarkTreeWidget::TickWidth) {
        TV_Team->ClickTickBox(item);
        // Taking a mark away also takes the highlight away, while a newly ticked node leaves the
        // current item alone.
        if (!TreeChecks::IsMarked(*TV_Team, TV_Team->IndexOf(item)))
            TV_Team->setCurrentItem(nullptr);
        return;
    }
    // Left of the rectangle is the expand sign, which only units react to; the same click beside a
    // member does nothing.
    if (button == Qt::LeftButton && point.x() < rect.left() && TV_Team->GroupOf(item)) {
        item->setExpanded(!item->isExpanded());
        TV_Team->setCurrentItem(nullptr);
        return;
    }
    // PrepareMenu returns null when there is nothing to offer, and then no menu opens.
    if (button == Qt::RightButton && TV_Team->currentItem())
        if (QMenu *menu = PrepareMenu(point))
            menu->popup(globalPos);
}

void TFrm_TeamViewWidget::TreeDblClick()
{
    // The node comes from the last left press, not from the mouse position now. It is null after a
    // press beside the nodes or on a tick box.
    QTreeWidgetItem *item = TV_Team->ItemAt(FClickedNode);
    if (!item) {
        TV_Team->setCurrentItem(nullptr);
        return;
    }
    TV_Team->setCurrentItem(item);
    // A double click on a unit only makes it current.
    if (!TV_Team->BuddyOf(item))
        return;
    // A member who is already marked keeps the other marks, so the action goes to the whole marked
    // set. An unmarked one replaces them and is the only receiver.
    if (!TreeChecks::IsMarked(*TV_Team, TV_Team->IndexOf(item))) {
        ClearMarks();
        TV_Team->ClickTickBox(item);
    }
    // The action is run through a callback, and the window may have been closed and deleted by
    // then.
    if (FContext.Main)
        FContext.Main->RunDefaultService([self = QPointer<TFrm_TeamViewWidget>(this)] {
            if (self)
                self->RunDefaultAction();
        });
}

void TFrm_TeamViewWidget::RunDefaultAction()
{
    // Values 2 and 3 open the same dialog action with a different flag. Without user data, or with
    // any other value, the marks are just cleared.
    switch (UserInfo ? UserInfo->DefaultService5 : 0) {
    case 1:
        MI_SendMsgClick();
        break;
    case 2:
        MI_DialogClick(false);
        break;
    case 3:
        MI_DialogClick(true);
        break;
    default:
        FinishAction();
        break;
    }
}

bool TFrm_TeamViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edt_TeamSearchWord) {
        // Typed text is left alone when the field gets the focus, since only a shown hint is
        // removed.
        if (event->type() == QEvent::FocusIn && FHintShown)
            ShowSearchHint(false);
        else if (event->type() == QEvent::FocusOut && Edt_TeamSearchWord->text().isEmpty())
            ShowSearchHint(true);
        // The edit field must still handle the focus change itself.
        return false;
    }
    if (watched != TV_Team->viewport())
        return false;
    // Presses, releases and double clicks are swallowed, so the tree's own selecting and expanding
    // never runs beside the handling here.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        TreeMouseDown(mouse->position().toPoint(), mouse->button());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        TreeMouseUp(mouse->position().toPoint(), mouse->button(), mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            TreeDblClick();
        return true;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag needs the left button held, a remembered node and enough distance. With a drag
        // distance of 10, a move from (50, 20) to (56, 24) adds up to 6 + 4 = 10 and starts it.
        if ((mouse->buttons() & Qt::LeftButton) && FClickedNode.isValid() &&
            (mouse->position().toPoint() - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // The release that belongs to this press must not count as a click any more.
            FMouseArmed = false;
            if (QMimeData *data = TV_TeamStartDrag()) {
                auto *drag = new QDrag(TV_Team);
                drag->setMimeData(data);
                // This returns once the drag is over, so the clearing up after it can follow
                // directly.
                drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
                TV_TeamEndDrag();
            }
            return true;
        }
        // Smaller moves go on to the tree.
        return false;
    }
    default:
        return false;
    }
}

// --- Search ---

void TFrm_TeamViewWidget::ShowSearchHint(bool show)
{
    FHintShown = show;
    QPalette palette = Edt_TeamSearchWord->palette();
    // The normal colour is taken from WindowText, because Text itself was overwritten when the
    // hint was shown.
    palette.setColor(QPalette::Text, show ? HintColour : palette.color(QPalette::WindowText));
    Edt_TeamSearchWord->setPalette(palette);
    // Hiding the hint empties the field, so it must be called only while the hint stands there, or
    // typed words would be lost.
    Edt_TeamSearchWord->setText(show ? SearchHint : QString());
}

void TFrm_TeamViewWidget::Btn_TeamSearchClick()
{
    const QString text = Edt_TeamSearchWord->text().trimmed();
    // Both tests are needed: a person who types the very words of the hint has FHintShown off and
    // gets a search.
    if (text.isEmpty() || (FHintShown && text == SearchHint)) {
        Message(QStringLiteral("검색어를 입력하세요."));
        return;
    }
    // The search in the records takes the word in CP949, while the general user search below gets
    // the text as typed.
    const QByteArray local = Cp949::fromUnicode(text);
    std::vector<TBuddyInfo *> hits;
    // Whole names are tried first and initials only when no name fits, both within the
    // organisation shown.
    FCopies.Buddies->SearchByName(hits, FCopies.OrgCode, local, KindSet({3}));
    if (hits.empty())
        FCopies.Buddies->SearchByInitials(hits, FCopies.OrgCode, local, KindSet({3}));
    if (hits.size() == 1) {
        SelectFoundMember(*hits.front());
    } else if (hits.size() > 1) {
        // The hits point into the window's copies, which a later download can replace while the
        // choice is still open, so the candidates are copied.
        TArrBuddyInfo candidates;
        for (const TBuddyInfo *b : hits)
            candidates.push_back(*b);
        auto *view = new TFrm_SameNameView(
            this, [this](const TBuddyInfo &b) { SelectFoundMember(b); }, candidates, FCopies.Groups.get());
        view->setObjectName(QStringLiteral("TFrm_SameNameView"));
        // The list opens 5 pixels below the search row; the point is mapped to the screen because
        // the row's geometry is relative to this window.
        view->setGeometry(QRect(mapToGlobal(Pnl_Search->geometry().bottomLeft() + QPoint(0, 5)), QSize(300, 300)));
        view->ShowForeground();
    } else if (FContext.Contacts) {
        FContext.Contacts->OpenUserSearch(text);
    }
}

void TFrm_TeamViewWidget::SelectFoundMember(const TBuddyInfo &member)
{
    // The unit is looked up first, so a person listed in several units is found in the one the
    // chosen record belongs to. If the tree lacks that unit, nothing changes.
    QTreeWidgetItem *unit = FindItem(member.GroupID(), true);
    if (!unit)
        return;
    unit->setExpanded(true);
    // The unit stays current if the member is not among its nodes.
    TV_Team->setCurrentItem(unit);
    for (int i = 0; i < unit->childCount(); ++i)
        if (const TBuddyInfo *b = TV_Team->BuddyOf(unit->child(i)); b && b->UID() == member.UID()) {
            TV_Team->setCurrentItem(unit->child(i));
            TV_Team->scrollToItem(unit->child(i));
            return;
        }
}

// --- Presence and display ---

void TFrm_TeamViewWidget::ChangeBuddyStatus(TBuddyStatus &Status)
{
    // A person can be held in several records and under different kinds, so each copy gets the new
    // status.
    for (int kind : {1, 2, 3})
        for (TBuddyInfo *b : FCopies.Buddies->CopiesOf(Status.Id(), kind))
            ApplyBuddyStatus(Status, *b);
    // A repaint only: the order and the colours of the nodes stay as they were.
    TV_Team->viewport()->update();
}

void TFrm_TeamViewWidget::ChangeBuddyDisplay()
{
    // Unlike a status change, a change of the display settings can move nodes, so they are sorted
    // again before the repaint.
    TV_Team->SortOrganisation();
    TV_Team->viewport()->update();
}

void TFrm_TeamViewWidget::closeEvent(QCloseEvent *event)
{
    // Saved before the base class handles the close, while the window still has its position and
    // size.
    TRegInfo::SetFormPosition(*this);
    TListFormBase::closeEvent(event);
}
