// The page of a signed-in person: the buddy tree under the top panel. It is built when a login
// completes and emptied by every logout.
#include "client/BuddyCommands.h"
#include "client/BuddyMenus.h"
#include "client/BuddyPopups.h"
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeDrag.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/LinksTab.h"
#include "client/MainCenterPages.h"
#include "client/TeamChart.h"
#include "client/MainWindow.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "client/UserPanels.h"
#include "core/UserInfo.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

// Works in two parts: the tree view and its connections are made once and survive a logout, while
// the model and its helpers are replaced on each call, since they belong to one person's data.
void TFrm_Main_Orlin::BuildSignedInPage()
{
    if (!UserInfo)
        return;
    // Skipped at a second login; connecting again would run the double click and the menu twice.
    if (!FTV_Buddy && FCenterPages) {
        QWidget *page = FCenterPages->Page(TMainCenterPages::TS_Buddy);
        FTV_Buddy = new TBuddyTreeView(QStringLiteral("TV_Buddy"), page);
        FTV_Buddy->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(FTV_Buddy, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &node) {
            // The handlers look the helpers up through this at the time of the event. A captured
            // helper pointer would dangle after the next login or logout.
            if (FBuddyCommands)
                FBuddyCommands->DoubleClickNode(node);
        });
        // Person nodes are dragged onto groups; the tree follows the server's answers.
        FTV_Buddy->setDragEnabled(true);
        FTV_Buddy->setAcceptDrops(true);
        FTV_Buddy->viewport()->setAcceptDrops(true);
        FTV_Buddy->setDropIndicatorShown(false);
        FTV_Buddy->DragData = [this](const QModelIndexList &nodes, const QPoint &pressPoint) {
            return FBuddyDrag ? FBuddyDrag->TV_BuddyStartDrag(nodes, pressPoint) : nullptr;
        };
        FTV_Buddy->DragEnded = [this] {
            if (FBuddyDrag)
                FBuddyDrag->TV_BuddyEndDrag();
        };
        FTV_Buddy->DropAt = [this](const QMimeData *data, const QPoint &point, bool drop, bool copy) {
            if (!FBuddyDrag)
                return false;
            // One callback serves both stages: drop false asks whether the point accepts the data,
            // drop true carries it out. The copy choice matters for the drop alone.
            return drop ? FBuddyDrag->TV_BuddyDragDrop(data, point, copy) : FBuddyDrag->TV_BuddyDragOver(data, point);
        };
        // Files from the desktop go to the person they are dropped on.
        FTV_Buddy->FilesEntered = [this] {
            if (FBuddyDrag)
                FBuddyDrag->DragEnterFile();
        };
        FTV_Buddy->FilesOver = [this](const QPoint &point) {
            if (FBuddyDrag)
                FBuddyDrag->DragOverFile(point);
        };
        FTV_Buddy->DragLeft = [this] {
            if (FBuddyDrag)
                FBuddyDrag->DragLeaveFile();
        };
        FTV_Buddy->FilesDropped = [this](const QStringList &files, const QPoint &point) {
            if (FBuddyDrag)
                FBuddyDrag->DragDropFile(files, point);
        };
        FTV_Buddy->NodeKey = [this](int key, const QModelIndex &node) {
            return FBuddyCommands && FBuddyCommands->TV_BuddyKeyDown(key, node);
        };
        // A right click selects the node and opens the popup of its kind.
        FTV_Buddy->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(FTV_Buddy, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
            // The point is in viewport coordinates, so it suits indexAt and is mapped to the
            // screen through the viewport, not the view.
            const QModelIndex node = FTV_Buddy->indexAt(point);
            // On empty space the view options.
            if (!node.isValid() && FBuddyMenus)
                FBuddyMenus->Pmu_BuddyView()->popup(FTV_Buddy->viewport()->mapToGlobal(point));
            if (!node.isValid() || !FBuddyPopups || !FBuddyModel)
                return;
            // A right click on a check box opens nothing.
            const auto *delegate = qobject_cast<TBuddyTreeDelegate *>(FTV_Buddy->itemDelegate());
            QStyleOptionViewItem option;
            // The check box position is worked out from the row's rectangle, so that has to be
            // filled in before asking the delegate.
            option.rect = FTV_Buddy->visualRect(node);
            if (delegate && delegate->CheckBoxRect(option, node).contains(point))
                return;
            // Replaces a multiple selection by the clicked node, and does so before the popup is
            // chosen and opened.
            FTV_Buddy->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
            if (QMenu *popup = FBuddyPopups->PopupFor(FBuddyModel->StateAt(node)))
                popup->popup(FTV_Buddy->viewport()->mapToGlobal(point));
        });
        // Above the person panel.
        static_cast<QVBoxLayout *>(page->layout())->insertWidget(0, FTV_Buddy, 1);
    }
    // A login starts on the buddy page with its tab pressed.
    if (FCenterPages) {
        ResetTabImages();
        FCenterPages->SetActivePageIndex(TMainCenterPages::TS_Buddy);
        FCenterPages->PressTab(FCenterPages->TabButtonByTag(TMainCenterPages::UserTab));
    }
    if (!FTV_Buddy)
        return;
    // The helpers were built on references to the model, so they are removed before it.
    FBuddyCommands.reset();
    delete FBuddyPopups;
    FBuddyPopups = nullptr;
    delete FBuddyDrag;
    FBuddyDrag = nullptr;
    delete FBuddyModel;
    // Built on the current UserInfo, which is why a model of an earlier login cannot be reused.
    FBuddyModel = new TBuddyTreeModel(*UserInfo, QStringLiteral("TV_Buddy"), this);
    FTV_Buddy->setModel(FBuddyModel);
    // setModel gives the view a new selection model, so this connection has to be made again after
    // it at each login.
    connect(FTV_Buddy->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &node) {
        // The current node can also change while another page is up; the panel is then left alone.
        if (FUserPanels && FBuddyModel && node.isValid() && CenterPageIndex() == TMainCenterPages::TS_Buddy)
            FUserPanels->ShowSelectedUserInfo(FBuddyModel->StateAt(node), FBuddyModel->BuddyAt(node));
    });
    // A view does not own its delegate, so replacing it would not free the old one.
    delete FTV_Buddy->itemDelegate();
    auto *delegate = new TBuddyTreeDelegate(*FBuddyModel, FTV_Buddy);
    delegate->Install(*FTV_Buddy);
    FBuddyDrag = new TBuddyTreeDrag(*this, *FBuddyModel, *FTV_Buddy);
    // The delegate stays on the view after a logout, when FBuddyDrag is null; hence the test at
    // each call.
    delegate->PersonLit = [this](const TBuddyInfo &person) {
        return FBuddyDrag && FBuddyDrag->IsLitPerson(person);
    };
    delegate->DropColourOff = [this] {
        return FBuddyDrag && FBuddyDrag->DropColourOff();
    };
    FBuddyCommands = std::make_unique<TBuddyCommands>(*this, *FBuddyModel, *FTV_Buddy);
    FBuddyPopups = new TBuddyPopups(*this, *FBuddyModel, *FTV_Buddy);
    // Filled once the model has its view and helpers. Expanding and scrolling come after it
    // because they act on the rows that exist at that moment.
    FBuddyModel->RebuildBuddyTree(true);
    FTV_Buddy->expandAll();
    FTV_Buddy->scrollToTop();
    if (FBuddyMenus)
        FBuddyMenus->ApplyBuddyBackground(UserInfo->Background);
}

void TFrm_Main_Orlin::ClearSignedInPage()
{
    // Same order as in BuildSignedInPage: helpers first, then the view lets go of the model, then
    // the model is deleted. The view itself stays for the next login.
    FBuddyCommands.reset();
    delete FBuddyPopups;
    FBuddyPopups = nullptr;
    delete FBuddyDrag;
    FBuddyDrag = nullptr;
    if (FTV_Buddy)
        FTV_Buddy->setModel(nullptr);
    delete FBuddyModel;
    FBuddyModel = nullptr;
    // The rows belong to the store of the person who signed out.
    if (FMsgBoxTab)
        for (int page = 0; page < 4; ++page)
            FMsgBoxTab->Model(page)->Clear();
    // The list is emptied but the tab is kept, as it is not rebuilt by BuildSignedInPage.
    if (FLinksTab)
        FLinksTab->ClearList();
    if (FLbl_MyName)
        FLbl_MyName->clear();
}

QWidget *TFrm_Main_Orlin::SendDroppedFiles(const TArrBuddyInfo &buddies)
{
    // Null when nobody is signed in, because the drag helper is gone then.
    return FBuddyDrag ? FBuddyDrag->SendDroppedFiles(buddies) : nullptr;
}

QWidget *TFrm_Main_Orlin::SendDroppedFiles(const QStringList &files, const TArrBuddyInfo &buddies)
{
    // The opener applies its own rules (online, limits) and says why it refuses.
    QPointer<QWidget> window = OpenSendFileWindow(buddies);
    // The pointer is null when the opener refused, and also turns null if the window is destroyed.
    // With no files the window opens without any being added.
    if (window && !files.isEmpty())
        Transfer().SendFileShowStored(window, QString(), files);
    return window;
}

void TFrm_Main_Orlin::RunDefaultService(std::function<void()> action)
{
    // Without the commands the action is dropped, not run directly.
    if (FBuddyCommands)
        FBuddyCommands->RunDefaultService(action);
}

// Clears the mark in both trees, since a drag can have touched the buddy tree or the team tree.
void TFrm_Main_Orlin::ClearDropTarget()
{
    if (FBuddyDrag)
        FBuddyDrag->ClearDropTarget();
    // The team tree's drag helper is found by type among its direct children; helpers nested
    // deeper are not considered.
    if (FTeamChart && FTeamChart->TV_Team())
        if (auto *team = FTeamChart->TV_Team()->findChild<TBuddyTreeDrag *>(QString(), Qt::FindDirectChildrenOnly))
            team->ClearDropTarget();
}
