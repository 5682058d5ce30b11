/*
 * Gives each test a fresh tree model filled from known group and buddy records, shown in a view
 * and driven by a command object. SetUp puts the records into the shared UserInfo first, since the
 * model is rebuilt from them, and creates the commands last; TearDown takes these apart before the
 * base fixture goes. Tests look nodes up by person and group id, select them and read the marked
 * persons back as text.
 */
#pragma once
// A signed-in window with a buddy tree of its own: G1 with a sub-group Sub, and G2; lee in G1
// and G2, park (offline) in G1, choi in Sub. Requests and service windows are recorded.
#include "MainWindowFixture.h"
#include "client/BuddyCommands.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "core/TreeChecks.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "fakes/RecordingPlugInHost.h"

#include <QItemSelectionModel>

class BuddyTabFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        Create();
        window->recordBuddyRequests = true;
        LogIn();
        UserInfo->StatusCode = "ONL";
        // With both at zero the tree is arranged by groups and offline people stay in theirs.
        // Node() relies on this, as it accepts only nodes whose parent is a group.
        UserInfo->BuddyView = 0;
        UserInfo->BuddyAlign = 0;
        auto host = std::make_unique<RecordingPlugInHost>();
        // Taken before the move below, which leaves host empty; this pointer owns nothing.
        plugIns = host.get();
        UserInfo->InstallStore(std::move(host));
        // G1 with a sub-group Sub holding one buddy; G2 holding lee as well.
        AddGroup("G1", "");
        AddGroup("Sub", "G1");
        AddGroup("G2", "");
        AddBuddy("lee", "G1", "ONL");
        AddBuddy("park", "G1", "OFF");
        AddBuddy("choi", "Sub", "ONL");
        AddBuddy("lee", "G2", "ONL");
        model = std::make_unique<TBuddyTreeModel>(*UserInfo, QStringLiteral("TV_Buddy"));
        model->RebuildBuddyTree(false);
        view.setModel(model.get());
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        commands = std::make_unique<TBuddyCommands>(*window, *model, view);
    }
    void TearDown() override
    {
        // The commands were built on the model and the view, so they go first. The view is a
        // member and outlives the model, so it is detached before the model is destroyed.
        commands.reset();
        view.setModel(nullptr);
        model.reset();
        MainWindowFixture::TearDown();
    }

    void AddGroup(const QByteArray &id, const QByteArray &parent)
    {
        auto g = std::make_unique<TGroupInfo>();
        g->SetGroupID(id);
        g->SetName("N" + id);
        g->SetKind(1);
        g->SetParentID(parent);
        // A failure here returns from this helper only; SetUp carries on.
        ASSERT_GE(UserInfo->GroupList().AddGroup(g, false), 0);
    }
    void AddBuddy(const QByteArray &id, const QByteArray &group, const QByteArray &status)
    {
        auto b = std::make_unique<TBuddyInfo>();
        b->SetUID(id);
        b->SetName("N" + id);
        b->SetKind(1);
        b->SetGroupID(group);
        b->SetStatusCode(status);
        b->SetRelationState(0);
        b->SetBlockFlag("N");
        ASSERT_GE(UserInfo->BuddyList().AddBuddy(b, false), 0);
    }
    QModelIndex Node(const QByteArray &id, const QByteArray &group)
    {
        // A person has one node per group, so the id alone is ambiguous: for lee in G2 the node
        // under G1 is passed over.
        for (const QModelIndex &i : model->IndexesOfPerson(id))
            if (model->BuddyAt(i)->GroupID() == group && model->StateAt(i.parent()) == TBuddyTreeModel::NodeGroup)
                return i;
        return {};
    }
    QModelIndex GroupNode(const QByteArray &id)
    {
        const TGroupInfo *g = UserInfo->GroupList().FindGroup(id, 1);
        return g ? model->IndexOfHandle(g->TreeItem()) : QModelIndex();
    }
    void Select(const QList<QModelIndex> &nodes)
    {
        view.selectionModel()->clearSelection();
        // Select adds to the selection, so every node stays selected and the last one ends up
        // current.
        for (const QModelIndex &n : nodes)
            view.selectionModel()->setCurrentIndex(n, QItemSelectionModel::Select);
    }
    QStringList Marked()
    {
        QStringList ids;
        for (const TBuddyInfo &b : TreeChecks::MarkedPersons(*model, {TBuddyTreeModel::NodeBuddy}))
            ids << QString::fromUtf8(b.UID() + '/' + b.GroupID());
        return ids;
    }

    RecordingPlugInHost *plugIns = nullptr;
    std::unique_ptr<TBuddyTreeModel> model;
    TBuddyTreeView view{QStringLiteral("TV_Buddy")};
    std::unique_ptr<TBuddyCommands> commands;
};
