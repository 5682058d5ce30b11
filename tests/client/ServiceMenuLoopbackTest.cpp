// The main menu's "동작" commands as a signed-in person uses them: lee clicks kim in the buddy
// tree (marking nothing) and chooses a command of the menu; the window of that service opens
// for kim, and the tree keeps no mark afterwards.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "client/BuddyTreeModel.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/TreeChecks.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/MessageServer.h"
#include "transfer/SendFile1NForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <vector>

namespace {

// Runs the menu commands end to end against servers on a loopback address, with two people signed
// in: kim through a BareClient and lee through the real main window. SetUp() starts the message
// server first, then kim, then lee, and the test waits until lee's tree shows kim online. Each
// round clicks her node, triggers one menu action by its object name, waits for the window and
// reads from it, or from kim's side, whom it is for. The windows are found through the static
// lists of their classes, so CloseServiceWindows() empties those lists after each round and again
// at teardown.
class ServiceMenuOnLoopback : public LoginRoadFixture
{
protected:
    ServiceMenuOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(171))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
        Create();
        // The test looks for real forms in the static lists, so the window's recording of sends
        // and openers is switched off before lee signs in.
        window->recordSendBSN = false;
        window->recordOpeners = false;
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        window->show();
        ShowBuddyTab(*window);
    }
    // gtest also calls this when an ASSERT in SetUp() failed, so kim and messageServer may still
    // be null, which reset() accepts. The forms go first, and the message server outlives the
    // fixture's own teardown.
    void TearDown() override
    {
        CloseServiceWindows();
        kim.reset();
        LoginRoadFixture::TearDown();
        messageServer.reset();
    }
    static void CloseServiceWindows()
    {
        // Walks a copy of the list, so the loop's iterators stay valid if a form takes itself out
        // of the list as it is deleted.
        for (TFrm_SendMsg *form : std::vector<TFrm_SendMsg *>(TFrm_SendMsg::Forms()))
            delete form;
        for (TFrm_Dialog *form : std::vector<TFrm_Dialog *>(TFrm_Dialog::Dialogs()))
            delete form;
        for (TFrm_SendFile1N *form : std::vector<TFrm_SendFile1N *>(TFrm_SendFile1N::Forms()))
            delete form;
    }

    // Clicks kim's node in the buddy tree, once it shows her online; her name as the tree has it.
    QString ClickKim()
    {
        auto *tree = window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"));
        const TBuddyTreeModel *model = window->BuddyModel();
        QModelIndex node;
        spinUntil([&] {
            // She may stand under several nodes. The loop does not stop at the first match, so the
            // last online one is clicked.
            for (const QModelIndex &index : model->IndexesOfPerson(DemoId(QStringLiteral("kim")).toUtf8()))
                if (IsOnlineStatus(model->BuddyAt(index)->StatusCode()))
                    node = index;
            return node.isValid();
        });
        // An empty string means failure and the caller asserts on it; a gtest ASSERT cannot be
        // used in a function that returns a value.
        if (!tree || !node.isValid())
            return {};
        // The click goes to the centre of visualRect(), in viewport coordinates, so the node must
        // be scrolled into view first.
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        if (tree->selectionModel()->currentIndex() != node)
            return {};
        // The name is held as CP949 bytes and is decoded here so it can be compared with the text
        // of a widget.
        return Cp949::toUnicode(model->BuddyAt(node)->Name());
    }

    std::unique_ptr<testserver::MessageServer> messageServer;
    std::unique_ptr<BareClient> kim;
};

TEST_F(ServiceMenuOnLoopback, EachCommandOpensItsWindowForTheBuddyClickedInTheTree)
{
    // One row per command. item is the QAction's object name. opened gives the window only while
    // exactly one of its class exists, so a command that opened two would run into the timeout.
    // people gives text that must name kim.
    const struct
    {
        const char *item;
        std::function<QWidget *()> opened;
        std::function<QString(QWidget *)> people;
    } cases[] = {
        {"MI_Service_Msg", [] { return TFrm_SendMsg::Forms().size() == 1 ? TFrm_SendMsg::Forms().front() : nullptr; },
         [](QWidget *w) {
             return static_cast<TFrm_SendMsg *>(w)->EditRcvUser->toPlainText();
         }},
        {"MI_Service_Dialog",
         [] { return TFrm_Dialog::Dialogs().size() == 1 ? TFrm_Dialog::Dialogs().front() : nullptr; },
         // The new chat invites kim to its session.
         [&](QWidget *) {
             // The proof is taken from kim's client rather than from lee's window. If no
             // invitation from lee arrives, the empty string returned here fails the check on
             // people below.
             const bool invited = spinUntil([&] {
                 return !kim->main.Calls.filter(QRegularExpression(QStringLiteral("^ReceiveLAU 2 ORG1\\.lee ")))
                             .isEmpty();
             });
             return invited ? DemoId(QStringLiteral("kim")) : QString();
         }},
        {"MI_Service_File",
         [] { return TFrm_SendFile1N::Forms().size() == 1 ? TFrm_SendFile1N::Forms().front() : nullptr; },
         [](QWidget *w) {
             QStringList ids;
             for (const TBuddyInfo &b : static_cast<TFrm_SendFile1N *>(w)->Receivers())
                 ids << QString::fromUtf8(b.UID());
             return ids.join(u',');
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const QString name = ClickKim();
        ASSERT_FALSE(name.isEmpty()) << "kim's node was not selected by the click";
        // With nothing marked beforehand, the command has only the clicked node to take its person
        // from.
        ASSERT_TRUE(TreeChecks::MarkedPersons(*window->BuddyModel(), {TBuddyTreeModel::NodeBuddy}).empty());

        auto *action = window->findChild<QAction *>(QLatin1String(c.item));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();

        QWidget *opened = nullptr;
        // The predicate stores the window in opened as it polls, so the pointer is ready for the
        // checks that follow. Visibility is required too, since a form can exist before it is
        // shown.
        ASSERT_TRUE(spinUntil([&] { return (opened = c.opened()) != nullptr && opened->isVisible(); }, 5000))
            << "no window opened";
        const QString people = c.people(opened);
        // The composer yields its displayed text while the other two rows yield ids, so either her
        // name or her id is accepted.
        EXPECT_TRUE(people.contains(name) || people.contains(DemoId(QStringLiteral("kim")))) << people.toStdString();
        // The choice was used up: no mark stays in the tree.
        EXPECT_TRUE(TreeChecks::MarkedPersons(*window->BuddyModel(), {TBuddyTreeModel::NodeBuddy}).empty());
        CloseServiceWindows();
    }
}

} // namespace
