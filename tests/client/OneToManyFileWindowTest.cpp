// The one-to-many send-file window as a signed-in user opens it with "파일전송" from a buddy in
// the buddy tree: its caption row shows its title and the controls to move and close it, and
// the receiver row below lists the person whole.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "client/BuddyPopups.h"
#include "client/BuddyTreeModel.h"
#include "core/BuddyInfoList.h"
#include "core/uType.h"
#include "fakes/ControlsApart.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/MessageServer.h"
#include "transfer/SendFile1NForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <functional>

namespace {

class OneToManyFileWindow : public LoginRoadFixture
{
protected:
    OneToManyFileWindow()
        : LoginRoadFixture(orlin::test::Loopback(167))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        // kim is online before lee signs in: lee's buddy tree and chart show her so.
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
        Create();
        window->recordSendBSN = false;
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
    }
    void TearDown() override
    {
        for (TFrm_SendFile1N *form : std::vector<TFrm_SendFile1N *>(TFrm_SendFile1N::Forms()))
            delete form;
        kim.reset();
        LoginRoadFixture::TearDown();
        messageServer.reset();
    }

    // kim's node in a tree, once it shows her online.
    static QModelIndex OnlineKim(const TBuddyTreeModel *model)
    {
        QModelIndex found;
        spinUntil([&] {
            for (const QModelIndex &index : model->IndexesOfPerson(DemoId(QStringLiteral("kim")).toUtf8()))
                if (IsOnlineStatus(model->BuddyAt(index)->StatusCode()))
                    found = index;
            return found.isValid();
        });
        return found;
    }
    static void Trigger(QMenu *menu, const char *item)
    {
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        auto *action = menu->findChild<QAction *>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }

    std::unique_ptr<testserver::MessageServer> messageServer;
    std::unique_ptr<BareClient> kim;
};

TEST_F(OneToManyFileWindow, ShowsItsCaptionAndItsReceiver)
{
    const struct
    {
        const char *name;
        std::function<void()> open;
    } cases[] = {
        {"from the buddy tree",
         [&] {
             ShowBuddyTab(*window);
             const QModelIndex node = OnlineKim(window->BuddyModel());
             ASSERT_TRUE(node.isValid());
             window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"))
                 ->selectionModel()
                 ->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
             Trigger(window->BuddyPopups()->Pmu_Buddy_PopBuddy(), "Mui_BuddyFile");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_EQ(TFrm_SendFile1N::Forms().size(), 1u) << "the window that sends to several people";
        TFrm_SendFile1N *form = TFrm_SendFile1N::Forms().front();
        ASSERT_TRUE(spinUntil([&] { return form->isVisible(); }));
        QTest::qWait(50);

        // The caption row: the title and the frame's controls, nothing laid over them.
        EXPECT_EQ(form->windowTitle(), QStringLiteral("파일 보내기"));
        const auto *caption = form->findChild<QLabel *>(QStringLiteral("Lbl_Caption"));
        const auto *captionRow = form->findChild<QWidget *>(QStringLiteral("Img_FORM_BG_LEFTTOP"));
        const auto *close = form->findChild<QWidget *>(QStringLiteral("Img_SysClose"));
        ASSERT_TRUE(caption && captionRow && close);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->text(), QStringLiteral("파일 보내기"));
        EXPECT_TRUE(close->isVisible());
        EXPECT_GE(form->Pnl_RcvUser->mapTo(form, QPoint()).y(), captionRow->height());
        EXPECT_TRUE(ControlsApart::Check(*form));

        // The receiver row: kim, in a row as tall as its text needs.
        EXPECT_EQ(form->Receivers().size(), 1u);
        EXPECT_TRUE(form->EditRcvUser->isVisible());
        EXPECT_FALSE(form->EditRcvUser->text().isEmpty());
        EXPECT_GE(form->EditRcvUser->height(), form->EditRcvUser->sizeHint().height());
        delete form;
    }
}

} // namespace
