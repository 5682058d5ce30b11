// The page of a signed-in person: their own name and unit over the buddy tree. It is built
// when a login completes and emptied by every logout.
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainWindow.h"
#include "core/UserInfo.h"

#include <QLabel>
#include <QVBoxLayout>

void TFrm_Main_Orlin::BuildSignedInPage()
{
    if (!UserInfo)
        return;
    if (!FTV_Buddy) {
        auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
        if (!layout)
            layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        FLbl_MyName = new QLabel(this);
        FLbl_MyName->setObjectName(QStringLiteral("Lbl_MyName"));
        FLbl_MyName->setTextFormat(Qt::PlainText);
        layout->addWidget(FLbl_MyName);
        FTV_Buddy = new TBuddyTreeView(QStringLiteral("TV_Buddy"), this);
        layout->addWidget(FTV_Buddy, 1);
    }
    delete FBuddyModel;
    FBuddyModel = new TBuddyTreeModel(*UserInfo, QStringLiteral("TV_Buddy"), this);
    FTV_Buddy->setModel(FBuddyModel);
    FBuddyModel->RebuildBuddyTree(true);
    FTV_Buddy->expandAll();
    FLbl_MyName->setText(UserInfo->DeptName.isEmpty()
                             ? UserInfo->UserName
                             : UserInfo->UserName + QStringLiteral(" (") + UserInfo->DeptName + QLatin1Char(')'));
}

void TFrm_Main_Orlin::ClearSignedInPage()
{
    if (FTV_Buddy)
        FTV_Buddy->setModel(nullptr);
    delete FBuddyModel;
    FBuddyModel = nullptr;
    if (FLbl_MyName)
        FLbl_MyName->clear();
}
