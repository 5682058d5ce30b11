// The page of a signed-in person: the buddy tree under the top panel. It is built when a login
// completes and emptied by every logout.
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "core/UserInfo.h"

#include <QLabel>
#include <QVBoxLayout>

void TFrm_Main_Orlin::BuildSignedInPage()
{
    if (!UserInfo)
        return;
    if (!FTV_Buddy && FCenterPages) {
        QWidget *page = FCenterPages->Page(TMainCenterPages::TS_Buddy);
        FTV_Buddy = new TBuddyTreeView(QStringLiteral("TV_Buddy"), page);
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
    delete FBuddyModel;
    FBuddyModel = new TBuddyTreeModel(*UserInfo, QStringLiteral("TV_Buddy"), this);
    FTV_Buddy->setModel(FBuddyModel);
    FBuddyModel->RebuildBuddyTree(true);
    FTV_Buddy->expandAll();
    FTV_Buddy->scrollToTop();
}

void TFrm_Main_Orlin::ClearSignedInPage()
{
    if (FTV_Buddy)
        FTV_Buddy->setModel(nullptr);
    delete FBuddyModel;
    FBuddyModel = nullptr;
    // The rows belong to the store of the person who signed out.
    if (FMsgBoxTab)
        for (int page = 0; page < 4; ++page)
            FMsgBoxTab->Model(page)->Clear();
    if (FLbl_MyName)
        FLbl_MyName->clear();
}
