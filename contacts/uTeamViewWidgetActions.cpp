// The widget's menus and their actions on the marked members, member drags out of the tree and
// files dropped onto it.
#include "contacts/ContactsServices.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/uTeamViewWidget.h"
#include "core/NodeDragObject.h"
#include "core/TreeChecks.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QMenu>

namespace {

// The object name is how code and style rules can tell the items apart, since the captions are
// translated text. Both menus give their shared items the same names, so a lookup has to start
// from the menu wanted, not from the window.
QAction *AddItem(QMenu *menu, const QString &caption, const char *name)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// A member a file may be dropped on: with an id, confirmed (a buddy's request settled), not
// blocked and online.
bool TakesFiles(const TBuddyInfo &member)
{
    // Tests run from identity to presence. Kind 1 is the only kind held to a relation state, and 0
    // and 3 pass: a member of kind 1 in state 1 is refused here, while one of another kind in
    // state 1 goes on to the block and presence tests.
    if (member.UIDView().isEmpty())
        return false;
    if (member.Kind() == 1 && member.RelationState() != 0 && member.RelationState() != 3)
        return false;
    return !YNToBool(member.BlockFlag()) && IsOnlineStatus(member.StatusCode());
}

} // namespace

// One loop fills both menus so that their common commands stay in the same order. The unit menu
// leaves the loop body at the continue, and what follows it belongs to the member menu alone.
void TFrm_TeamViewWidget::BuildMenus()
{
    Pmu_Team = new QMenu(this);
    Pmu_Team->setObjectName(QStringLiteral("Pmu_Team"));
    Pmu_Member = new QMenu(this);
    Pmu_Member->setObjectName(QStringLiteral("Pmu_Member"));
    for (QMenu *menu : {Pmu_Team, Pmu_Member}) {
        const bool member = menu == Pmu_Member;
        connect(AddItem(menu, QStringLiteral("쪽지쓰기"), "MI_SendMsg"), &QAction::triggered, this,
                &TFrm_TeamViewWidget::MI_SendMsgClick);
        // The lambda fixes mini to false. Connected directly, the checked flag that triggered
        // carries would arrive as the mini argument.
        connect(AddItem(menu, QStringLiteral("대화하기"), "MI_Dialog"), &QAction::triggered, this,
                [this] { MI_DialogClick(false); });
        connect(AddItem(menu, QStringLiteral("파일전송"), "MI_SendFile"), &QAction::triggered, this,
                &TFrm_TeamViewWidget::MI_SendFileClick);
        UnofferedCommand::Mark(AddItem(menu, QStringLiteral("문자전송"), "MI_SendSMS"))->setVisible(false);
        UnofferedCommand::Mark(AddItem(menu, QStringLiteral("메일쓰기"), "MI_WriteEmail"))->setVisible(false);
        if (!member)
            continue;
        connect(AddItem(menu, QStringLiteral("원격제어"), "MI_RemoteControl"), &QAction::triggered, this,
                &TFrm_TeamViewWidget::MI_RemoteControlClick);
        connect(AddItem(menu, QStringLiteral("개인정보"), "MI_UserInfo"), &QAction::triggered, this,
                &TFrm_TeamViewWidget::FinishAction);
        QMenu *myList = menu->addMenu(QStringLiteral("마이리스트에 등록"));
        myList->setObjectName(QStringLiteral("MI_MyList"));
        // Assigned only in the member pass and left empty here; PrepareMenu refills it each time
        // the member menu is about to open.
        MI_AddToGroup = myList->addMenu(QStringLiteral("기존 그룹에 추가(G)"));
        MI_AddToGroup->setObjectName(QStringLiteral("MI_AddToGroup"));
        connect(AddItem(myList, QStringLiteral("새 그룹에 추가(&N)..."), "MI_AddToNewGroup"), &QAction::triggered,
                this, &TFrm_TeamViewWidget::MI_AddToNewGroupClick);
    }
}

// Chooses the node, settles the marks, then picks the menu by whether the node holds a member. The
// marks must be settled before the menu shows, because its actions read them through CollectMarked
// and not the node under the mouse.
QMenu *TFrm_TeamViewWidget::PrepareMenu(const QPoint &point)
{
    QTreeWidgetItem *item = TV_Team->itemAt(point);
    // A point over empty space falls back to the current node, so the menu can still open there;
    // with no current node either, there is no menu.
    if (!item)
        item = TV_Team->currentItem();
    if (!item)
        return nullptr;
    // An unmarked node replaces the marks; a marked one keeps them all.
    if (!TreeChecks::IsMarked(*TV_Team, TV_Team->IndexOf(item))) {
        // Clearing comes first: ticking the node and then clearing would leave the actions nothing
        // to work on. With A and B marked, opening on C leaves only C marked, while opening on B
        // keeps both.
        ClearMarks();
        TV_Team->ClickTickBox(item);
    }
    TV_Team->setCurrentItem(item);
    const TBuddyInfo *member = TV_Team->BuddyOf(item);
    if (!member)
        return Pmu_Team;
    // The submenu is reused between openings, so the old groups go before new ones are added. For
    // a member without an id it stays empty.
    MI_AddToGroup->clear();
    if (!member->UIDView().isEmpty() && FContext.Main)
        FContext.Main->BuildGroupSubMenu(
            MI_AddToGroup, QByteArray(), [this](const TGroupInfo &group) { AddToGroup(group); }, true, false, false);
    return Pmu_Member;
}

// CollectMarked returns copies, taken before FinishAction clears the marks. The marks are cleared
// even when nothing was marked or there is no main window to act, and the other window-opening
// actions below follow the same pattern.
void TFrm_TeamViewWidget::MI_SendMsgClick()
{
    if (const TArrBuddyInfo marked = CollectMarked(); !marked.empty() && FContext.Main)
        FContext.Main->OpenSendMsgWindow(marked, true);
    FinishAction();
}

void TFrm_TeamViewWidget::MI_DialogClick(bool mini)
{
    if (const TArrBuddyInfo marked = CollectMarked(); !marked.empty() && FContext.Main) {
        if (mini)
            FContext.Main->OpenMiniDialogWindow(marked);
        else
            FContext.Main->OpenDialogWindow(marked);
    }
    FinishAction();
}

void TFrm_TeamViewWidget::MI_SendFileClick()
{
    if (const TArrBuddyInfo marked = CollectMarked(); !marked.empty() && FContext.Main)
        FContext.Main->OpenSendFileWindow(marked);
    FinishAction();
}

void TFrm_TeamViewWidget::MI_RemoteControlClick()
{
    if (const TArrBuddyInfo marked = CollectMarked(); !marked.empty() && FContext.Main)
        FContext.Main->OpenRemoteControl(marked);
    FinishAction();
}

// Sends one request per marked member, in tree order. The first member without an id ends the
// loop, but requests already sent stand: with ids A, none, C, only A is sent.
void TFrm_TeamViewWidget::AddToGroup(const TGroupInfo &group)
{
    if (FContext.Main)
        for (const TBuddyInfo &member : CollectMarked()) {
            if (member.UIDView().isEmpty())
                break;
            FContext.Main->SendBAD(member.UID(), group.GroupID(), "1", 0);
        }
    FinishAction();
}

// Collects all entries before showing anything, because the dialog takes them as one list. Unlike
// AddToGroup, one member without an id cancels the whole action: with ids A, none, C, no dialog
// opens.
void TFrm_TeamViewWidget::MI_AddToNewGroupClick()
{
    TArrBuddyInfo entries;
    bool complete = true;
    for (const TBuddyInfo &member : CollectMarked()) {
        if (member.UIDView().isEmpty()) {
            complete = false;
            break;
        }
        // Only the id and the kind travel: the dialog adds buddies by id.
        TBuddyInfo entry;
        entry.SetUID(member.UID());
        entry.SetKind(1);
        entries.push_back(entry);
    }
    if (complete && !entries.empty() && FContext.Contacts)
        FContext.Contacts->ShowAddGroupForm("1", entries, QByteArray());
    FinishAction();
}

// --- Member drags ---

QMimeData *TFrm_TeamViewWidget::TV_TeamStartDrag()
{
    QTreeWidgetItem *item = TV_Team->ItemAt(FClickedNode);
    const TBuddyInfo *member = TV_Team->BuddyOf(item);
    if (!member)
        return nullptr;
    FTreeDragRunning = true;
    if (FContext.Main)
        FContext.Main->SetTreeDragRunning(true);
    const QRect rect = TV_Team->visualItemRect(item);
    // The hot spot is the press point relative to the node's rectangle: a press at (50, 45) on a
    // node whose corner is (20, 40) gives (30, 5), so the dragged image keeps its place under the
    // mouse.
    auto chain = std::make_unique<TNodeDragObject>(
        TV_Team, TV_Team->font(), TV_Team->IconOf ? TV_Team->IconOf(*member).pixmap(16, 16) : QPixmap(),
        TV_Team->CaptionOf(item), TMarkTreeWidget::StateMember, TNodeDragObject::TNodeData(member), rect,
        FPressPoint - rect.topLeft(), true);
    return new TNodeDragMimeData(std::move(chain));
}

// Counterpart of TV_TeamStartDrag, to be called however the drag ends. If the flag stayed set,
// HighlightDropTarget would go on applying its rule for member drags to later file drags.
void TFrm_TeamViewWidget::TV_TeamEndDrag()
{
    if (FContext.Main) {
        FContext.Main->ClearDropTarget();
        FContext.Main->SetTreeDragRunning(false);
    }
    FTreeDragRunning = false;
}

// --- Files from outside ---

void TFrm_TeamViewWidget::FileDragEnter()
{
    FFileDragging = true;
    ClearDropHighlight();
}

void TFrm_TeamViewWidget::FileDragLeave()
{
    ClearDropHighlight();
    FFileDragging = false;
}

// Runs for each move, so the highlight follows the mouse and disappears over anything that can't
// be lit. The edges are excluded too: in a viewport 500 high, only y from 2 to 489 can light a
// member.
void TFrm_TeamViewWidget::FileDragOver(const QPoint &point)
{
    const int height = TV_Team->viewport()->height();
    QTreeWidgetItem *item = TV_Team->itemAt(point);
    const TBuddyInfo *member = TV_Team->BuddyOf(item);
    if (point.y() <= 1 || point.y() >= height - 10 || !member || !TakesFiles(*member)) {
        ClearDropHighlight();
        return;
    }
    HighlightDropTarget(item);
}

void TFrm_TeamViewWidget::FileDrop(const QStringList &files, const QPoint &point)
{
    // Only a drop announced by FileDragEnter counts. FileDragLeave then resets the flag and the
    // highlight, so a second drop needs a new enter.
    if (!FFileDragging)
        return;
    FileDragLeave();
    if (const TBuddyInfo *member = TV_Team->BuddyOf(TV_Team->itemAt(point))) {
        // Only the highlight asks for presence; the drop goes to any member.
        if (FContext.Main)
            FContext.Main->SendDroppedFiles(files, {*member});
        return;
    }
    // A drop on a unit or on empty space asks for the recipients instead. The callback holds its
    // own copy of the file list and doesn't capture this widget, so it may run after this function
    // has returned.
    if (FContext.Contacts)
        FContext.Contacts->ShowSelectBuddy(QStringLiteral("파일 보내기"), 1,
                                           [main = FContext.Main, files](const TArrBuddyInfo &picked) {
                                               if (main)
                                                   main->SendDroppedFiles(files, picked);
                                           });
}

void TFrm_TeamViewWidget::HighlightDropTarget(QTreeWidgetItem *item)
{
    // While a member of this tree is dragged, the colour shows only in the first member arrangement.
    if (FTreeDragRunning && UserInfo && UserInfo->BuddyAlign != 0)
        return;
    // Moves within the same node stop here, which spares a repaint for each mouse step.
    if (item == FLitItem)
        return;
    // The old node is cleared before the new one is lit, so FLit never holds more than one member.
    // A node without a member only clears.
    ClearDropHighlight();
    if (const TBuddyInfo *member = TV_Team->BuddyOf(item)) {
        FLit.insert(member);
        FLitItem = item;
        ColourItem(item);
    }
}

// FLit and FLitItem are emptied before the node is recoloured, so IsDropTarget already answers
// false for its member while ColourItem runs. FLitItem is a plain pointer, so this has to run
// before the lit node is deleted.
void TFrm_TeamViewWidget::ClearDropHighlight()
{
    FLit.clear();
    if (QTreeWidgetItem *item = std::exchange(FLitItem, nullptr))
        ColourItem(item);
}
