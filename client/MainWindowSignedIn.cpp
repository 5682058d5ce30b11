// The page of a signed-in person: the buddy tree under the top panel. It is built when a login
// completes and emptied by every logout.
#include "client/BuddyCommands.h"
#include "client/BuddyDrop.h"
#include "client/BuddyPopups.h"
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/LinksTab.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "core/UserInfo.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

void TFrm_Main_Orlin::BuildSignedInPage()
{
    if (!UserInfo)
        return;
    if (!FTV_Buddy && FCenterPages) {
        QWidget *page = FCenterPages->Page(TMainCenterPages::TS_Buddy);
        FTV_Buddy = new TBuddyTreeView(QStringLiteral("TV_Buddy"), page);
        FTV_Buddy->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(FTV_Buddy, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &node) {
            if (FBuddyCommands)
                FBuddyCommands->DoubleClickNode(node);
        });
        // Person nodes are dragged onto groups; the tree follows the server's answers.
        FTV_Buddy->setDragEnabled(true);
        FTV_Buddy->setAcceptDrops(true);
        FTV_Buddy->viewport()->setAcceptDrops(true);
        FTV_Buddy->setDropIndicatorShown(false);
        FTV_Buddy->DragData = [this](const QModelIndexList &nodes) {
            return FBuddyModel ? BuddyDrop::DragData(*FBuddyModel, nodes) : nullptr;
        };
        FTV_Buddy->DropAt = [this](const QMimeData *data, const QPoint &point, bool drop, bool copy) {
            return FBuddyCommands && FBuddyCommands->DropAt(data, point, drop, copy);
        };
        FTV_Buddy->NodeKey = [this](int key, const QModelIndex &node) {
            return FBuddyCommands && FBuddyCommands->TV_BuddyKeyDown(key, node);
        };
        // A right click selects the node and opens the popup of its kind.
        FTV_Buddy->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(FTV_Buddy, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
            const QModelIndex node = FTV_Buddy->indexAt(point);
            if (!node.isValid() || !FBuddyPopups || !FBuddyModel)
                return;
            // A right click on a check box opens nothing.
            const auto *delegate = qobject_cast<TBuddyTreeDelegate *>(FTV_Buddy->itemDelegate());
            QStyleOptionViewItem option;
            option.rect = FTV_Buddy->visualRect(node);
            if (delegate && delegate->CheckBoxRect(option, node).contains(point))
                return;
            FTV_Buddy->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
            if (QMenu *popup = FBuddyPopups->PopupFor(FBuddyModel->StateAt(node)))
                popup->popup(FTV_Buddy->viewport()->mapToGlobal(point));
        });
        static_cast<QVBoxLayout *>(page->layout())->addWidget(FTV_Buddy, 1);
    }
    // A login starts on the buddy page with its tab pressed.
    if (FCenterPages) {
        ResetTabImages();
        FCenterPages->SetActivePageIndex(TMainCenterPages::TS_Buddy);
        FCenterPages->PressTab(FCenterPages->TabButtonByTag(TMainCenterPages::UserTab));
    }
    if (!FTV_Buddy)
        return;
    FBuddyCommands.reset();
    delete FBuddyPopups;
    FBuddyPopups = nullptr;
    delete FBuddyModel;
    FBuddyModel = new TBuddyTreeModel(*UserInfo, QStringLiteral("TV_Buddy"), this);
    FTV_Buddy->setModel(FBuddyModel);
    delete FTV_Buddy->itemDelegate();
    (new TBuddyTreeDelegate(*FBuddyModel, FTV_Buddy))->Install(*FTV_Buddy);
    FBuddyCommands = std::make_unique<TBuddyCommands>(*this, *FBuddyModel, *FTV_Buddy);
    FBuddyPopups = new TBuddyPopups(*this, *FBuddyModel, *FTV_Buddy);
    FBuddyModel->RebuildBuddyTree(true);
    FTV_Buddy->expandAll();
    FTV_Buddy->scrollToTop();
}

void TFrm_Main_Orlin::ClearSignedInPage()
{
    FBuddyCommands.reset();
    delete FBuddyPopups;
    FBuddyPopups = nullptr;
    if (FTV_Buddy)
        FTV_Buddy->setModel(nullptr);
    delete FBuddyModel;
    FBuddyModel = nullptr;
    // The rows belong to the store of the person who signed out.
    if (FMsgBoxTab)
        for (int page = 0; page < 4; ++page)
            FMsgBoxTab->Model(page)->Clear();
    if (FLinksTab)
        FLinksTab->ClearList();
    if (FLbl_MyName)
        FLbl_MyName->clear();
}
