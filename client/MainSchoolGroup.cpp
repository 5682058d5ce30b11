#include "client/MainSchoolGroup.h"

#include "contacts/SchoolGroupData.h"
#include "contacts/SchoolGroupTree.h"
#include "contacts/SchoolGroupView.h"

#include <QBoxLayout>
#include <QTimer>
#include <QTreeView>

TMainSchoolGroup::TMainSchoolGroup(const TContactsContext &context, QWidget *page, TSchoolGroupMemberView *memberView,
                                   TBuddyInfoList &buddies, std::function<void()> onParsed, QObject *parent)
    : QObject(parent)
    , FTV_SchoolGroup(new QTreeView(page))
    , FData(new TSchoolGroupData(this))
{
    FTV_SchoolGroup->setObjectName(QStringLiteral("TV_SchoolGroup"));
    if (auto *layout = qobject_cast<QBoxLayout *>(page->layout()))
        layout->insertWidget(0, FTV_SchoolGroup, 1);
    FTree = new TSchoolGroupTreeView(*FData, context, FTV_SchoolGroup);
    FTree->OnNodeSelected = [](TSchoolGroupItem *) {};
    FView = new TSchoolGroupView(*FData, memberView, *FTree, buddies, this);
    FView->OnParsed = std::move(onParsed);
}

TMainSchoolGroup::~TMainSchoolGroup()
{
    // The controller lets go of the data module's slots before the module goes.
    delete FView;
    FView = nullptr;
    delete FTree;
}

void TMainSchoolGroup::SetRequestBSN(int tag, int intervalMs)
{
    FData->RequestBSNTag = tag;
    FData->Tm_RequestBSN->setInterval(qMax(1, intervalMs));
}

void TMainSchoolGroup::SetTabShown(bool shown)
{
    FData->TabShown = shown;
    if (shown)
        FTV_SchoolGroup->setFocus();
}

void TMainSchoolGroup::Logout()
{
    FData->Tm_RequestBSN->stop();
    // The member records the nodes point to go with the user's lists at the next login.
    FView->Clear();
}
