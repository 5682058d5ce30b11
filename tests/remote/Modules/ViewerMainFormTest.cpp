// The viewer's main window without a gateway: the checks before a login, the host list with its
// groups and sorting, the lamps and the connection dialog.
#include "ViewerTestSupport.h"
#include "remote/Modules/StatusLamp.h"
#include "remote/Modules/ViewerDialogs.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a form of its own from the harness and calls the form's handlers directly, the
// way the client's events and the buttons would, so no login or network is needed. Text boxes and
// dialogs are read back from the harness's records.
class ViewerMainForm : public ::testing::Test
{
protected:
    // Hosts as the list shows them: client name, then the column texts.
    void AddHost(const QString &name, const QString &ip, const QString &loginTime)
    {
        // The row is made by the login handler itself, so it is placed as for a real host. The
        // columns are then filled by hand, because no gateway supplies a login record here.
        form->PClientUserLoggedIn(name);
        QTreeWidgetItem *item = form->FindHost(name);
        // A failed ASSERT in a helper leaves only the helper: the test goes on, and its later
        // Order() check fails as well.
        ASSERT_NE(item, nullptr);
        item->setText(TControlMainForm::colIP, ip);
        item->setText(TControlMainForm::colLoginTime, loginTime);
    }
    // Names in the sequence HostItems() returns, which is how the tests see the result of sorting
    // and grouping.
    QStringList Order() const
    {
        QStringList names;
        for (const QTreeWidgetItem *item : form->HostItems())
            names << item->text(0);
        return names;
    }

    // The harness must stay declared before the form: the form's initialiser calls it, and members
    // are destroyed in reverse order, so it also outlives the form.
    ViewerWindowHarness harness;
    std::unique_ptr<TControlMainForm> form = harness.MakeForm();
};

} // namespace

TEST_F(ViewerMainForm, StartsOnTheSetupPageWithTheOriginalTexts)
{
    EXPECT_EQ(form->size(), QSize(690, 260));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Orlin Remote Control"));
    EXPECT_EQ(form->Pages->currentWidget(), form->Page_Setup);
    // Tabs count from 0, so this is the second page, kept hidden until there is a login.
    EXPECT_FALSE(form->Pages->isTabVisible(1));
    EXPECT_EQ(form->lblStatus->text(), QStringLiteral("\"LOG IN\" 을 클릭하면 게이트웨이 서버에 접속합니다."));
    EXPECT_EQ(form->cbControlMode->currentText(), QStringLiteral("Admin mode"));
    EXPECT_EQ(form->cPriority->currentText(), QStringLiteral("Normal Priority"));
    // Other programs find the window by this class name, as ViewerGatewayTest does with
    // platform::FindWindow, so the text has to stay even if the C++ class is renamed.
    EXPECT_EQ(form->ProgramWindow()->className(), QStringLiteral("TControlMainForm"));
    EXPECT_TRUE(form->ProgramWindow()->acceptsPostedMessage(2028));
    EXPECT_EQ(TControlMainForm::HelpText().count(QStringLiteral("\r\n")), 10);
}

TEST_F(ViewerMainForm, TheTitleOpensOnlyAWebAddressFromTheSiteSettings)
{
    QList<QUrl> opened;
    // The opener is shared by the whole process and this one refers to the local list, so it has
    // to be reset before the test returns.
    platform::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    form->RmtCopyrightClick();
    auto environment = harness.Environment();
    // A file URL in the settings must not be opened. The second form's click therefore adds
    // nothing, and the list below holds just the first form's page.
    environment.HomePage = QStringLiteral("file:///etc/passwd");
    TControlMainForm other(environment);
    other.RmtCopyrightClick();
    platform::setUrlOpener({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:6935/"))});
}

TEST_F(ViewerMainForm, LoginAsksForWhatIsMissingAndDoesNotStart)
{
    struct Case
    {
        QString addr, port, user, key, message;
    };
    // Each row leaves one field empty and fills the other three, so exactly one message is due.
    // The order in which the form checks the fields is not pinned by this.
    const Case cases[] = {
        {"", "7004", "u", "k", QStringLiteral("Gateway Server Address 를 입력하십시오.")},
        {"127.0.0.5", "", "u", "k", QStringLiteral("Gateway Server Port 를 입력하십시오.")},
        {"127.0.0.5", "7004", "", "k", QStringLiteral("이름을 입력하십시오.")},
        {"127.0.0.5", "7004", "u", "", QStringLiteral("비밀번호를 입력하십시오.")},
    };
    for (const Case &c : cases) {
        // All rows share one form and harness, so the records of the row before are dropped first.
        harness.messages.clear();
        harness.dialogs.clear();
        form->PClient().SetGateAddr(c.addr);
        form->PClient().SetGatePort(c.port);
        form->eUserName->setText(c.user);
        form->edt_Password->setText(c.key);
        form->btnLoginClick();
        EXPECT_EQ(harness.messages, QStringList{c.message});
        // A missing gateway opens the connection settings.
        EXPECT_EQ(harness.dialogs.contains(QStringLiteral("TrdClientSettings")), c.addr.isEmpty() || c.port.isEmpty());
        EXPECT_FALSE(form->PClient().GetActive());
        EXPECT_TRUE(form->btnLogin->isEnabled());
    }
}

TEST_F(ViewerMainForm, HostsAreGroupedByOrganisationAndListedOnce)
{
    auto *a = new QTreeWidgetItem(QStringList{QStringLiteral("a1")});
    auto *b = new QTreeWidgetItem(QStringList{QStringLiteral("b1")});
    auto *none1 = new QTreeWidgetItem(QStringList{QStringLiteral("n1")});
    auto *none2 = new QTreeWidgetItem(QStringList{QStringLiteral("n2")});
    // Named a0 and added last, so that it must move ahead of a1 rather than simply be appended.
    auto *a2 = new QTreeWidgetItem(QStringList{QStringLiteral("a0")});
    TControlMainForm::AddToGroup(form->eUsers, a, QStringLiteral("A"));
    TControlMainForm::AddToGroup(form->eUsers, b, QStringLiteral("B"));
    TControlMainForm::AddToGroup(form->eUsers, none1, QString());
    TControlMainForm::AddToGroup(form->eUsers, none2, QString());
    // The lower-case "a" has to join group "A": organisation names match without regard to case,
    // which leaves three groups for five hosts.
    TControlMainForm::AddToGroup(form->eUsers, a2, QStringLiteral("a"));
    ASSERT_EQ(form->eUsers->topLevelItemCount(), 3);
    EXPECT_EQ(a->parent()->text(0), QStringLiteral("A"));
    EXPECT_EQ(a2->parent(), a->parent());
    EXPECT_EQ(a->parent()->indexOfChild(a2), 0); // alphabetical within the group
    EXPECT_EQ(b->parent()->text(0), QStringLiteral("B"));
    EXPECT_EQ(none1->parent()->text(0), QStringLiteral("Unknown Organisation"));
    EXPECT_EQ(none2->parent(), none1->parent());

    // clear() deletes the items along with their groups, so the pointers above must not be used
    // from here on.
    form->eUsers->clear();
    form->PClientUserLoggedIn(QStringLiteral("host"));
    form->PClientUserLoggedIn(QStringLiteral("host"));
    EXPECT_EQ(Order(), QStringList{QStringLiteral("host")});
    EXPECT_TRUE(form->eUsers->isEnabled());
    EXPECT_TRUE(form->btnViewDesktop->isEnabled());
    // value(0) gives null when nothing is selected, so a missing selection fails the comparison
    // instead of crashing.
    EXPECT_EQ(form->eUsers->selectedItems().value(0), form->FindHost(QStringLiteral("host")));
    form->PClientUserLoggedOut(QStringLiteral("host"));
    EXPECT_TRUE(Order().isEmpty());
    // A group goes with its last host; no empty heading stays behind.
    EXPECT_EQ(form->eUsers->topLevelItemCount(), 0);
    EXPECT_FALSE(form->eUsers->isEnabled());
    EXPECT_FALSE(form->btnViewDesktop->isEnabled());
}

TEST_F(ViewerMainForm, SortingByAColumnAndBackByASecondClick)
{
    // The values tell a proper sort from a plain text one. As text, an address ending in .10 comes
    // before one ending in .9, and one starting with 10 before one starting with 9; by number both
    // are the other way round. Likewise "B" would precede "a" if case counted.
    AddHost(QStringLiteral("c"), QStringLiteral("10.0.0.10"), QStringLiteral("2026-12-14T09:00:00Z"));
    AddHost(QStringLiteral("a"), QStringLiteral("10.0.0.9"), QStringLiteral("2026-12-14T11:00:00Z"));
    AddHost(QStringLiteral("B"), QStringLiteral("9.200.0.1"), QStringLiteral("2026-12-14T10:00:00Z"));
    AddHost(QStringLiteral("d"), QStringLiteral("10.0.1.1"), QStringLiteral("2026-12-13T23:00:00Z"));
    EXPECT_EQ(Order(), QStringList({"a", "B", "c", "d"}));

    form->eUsersColumnClick(TControlMainForm::colIP);
    EXPECT_EQ(Order(), QStringList({"B", "a", "c", "d"}));
    form->eUsersColumnClick(TControlMainForm::colIP);
    EXPECT_EQ(Order(), QStringList({"d", "c", "a", "B"}));
    // A different column starts ascending again, although the last click had left the address
    // column descending.
    form->eUsersColumnClick(TControlMainForm::colLoginTime);
    EXPECT_EQ(Order(), QStringList({"d", "c", "B", "a"}));
    form->eUsersColumnClick(TControlMainForm::colLoginTime);
    // Newest login first happens to equal the order by name, so it is the differing result before
    // it that shows the column was really used.
    EXPECT_EQ(Order(), QStringList({"a", "B", "c", "d"}));
}

TEST_F(ViewerMainForm, LampsShowEachConnectionsStateAndBlinkWhileSending)
{
    using S = TRmtPHttpConnStatus;
    const QColor maroon(0x80, 0, 0), grey(0x80, 0x80, 0x80), silver(0xC0, 0xC0, 0xC0);
    // The same closed state looks different on the two lamps: red for the receiving connection,
    // grey for the sending one.
    form->PClientStatusGet(S::rmtcClosed);
    EXPECT_EQ(form->sStatus2->Fill(), QColor(Qt::red));
    EXPECT_EQ(form->sStatus2->Outline(), maroon);
    form->PClientStatusPut(S::rmtcClosed);
    EXPECT_EQ(form->sStatus1->Fill(), grey);
    EXPECT_EQ(form->sStatus1->Outline(), QColor(Qt::black));
    form->PClientStatusGet(S::rmtcOpen);
    EXPECT_EQ(form->sStatus2->Fill(), QColor(0, 0, 0x80));
    form->PClientStatusGet(S::rmtcReceiving);
    EXPECT_EQ(form->sStatus2->Fill(), QColor(0, 0xFF, 0));
    form->PClientStatusGet(S::rmtcError);
    EXPECT_EQ(form->sStatus2->Fill(), QColor(0xFF, 0, 0xFF));
    EXPECT_EQ(form->sStatus2->Outline(), QColor(Qt::red));

    // The outline climbs from black to white and back in six steps, so the seventh report shows
    // black again.
    const QList<QColor> cycle{Qt::black, grey, silver, Qt::white, silver, grey, Qt::black};
    QList<QColor> outlines;
    for (int i = 0; i < cycle.size(); ++i) {
        form->PClientStatusPut(S::rmtcSending);
        outlines << form->sStatus1->Outline();
    }
    EXPECT_EQ(outlines, cycle);
    EXPECT_EQ(form->sStatus1->Fill(), QColor(0, 0x80, 0));
    // Seven reports on the sending side leave the receiving side's counter at 0.
    EXPECT_EQ(form->FGetBlink, 0); // each lamp has its own position
}

TEST_F(ViewerMainForm, ConnectionDialogFollowsItsRulesAndChangesTheClient)
{
    // This is the form's own client, so what the dialog stores here is what btnGatewayClick starts
    // from at the end.
    TRmtHttpPortalClient &client = form->PClient();
    client.SetGateAddr(QStringLiteral("127.0.0.5"));
    client.SetGatePort(QStringLiteral("80"));
    client.SetDataSecureKey(QStringLiteral("6183"));
    TrdClientSettings dialog;
    // The client has to be set before Fill(), which loads the fields from it.
    dialog.Client = &client;
    QStringList shown;
    dialog.ShowMessage = [&](const QString &text) { shown << text; };
    dialog.Fill();
    EXPECT_FALSE(dialog.eISAPI->isEnabled());
    EXPECT_FALSE(dialog.proxyGroup->isEnabled());
    EXPECT_EQ(dialog.eSecureKey->echoMode(), QLineEdit::Password);

    // Ticking SSL turns the default port 80 into 443, and unticking turns it back.
    dialog.xSSL->click();
    EXPECT_EQ(dialog.ePort->text(), QStringLiteral("443"));
    dialog.xSSL->click();
    EXPECT_EQ(dialog.ePort->text(), QStringLiteral("80"));
    dialog.xWinHTTP->click();
    EXPECT_TRUE(dialog.proxyGroup->isEnabled());
    dialog.cxShowKey->click();
    EXPECT_TRUE(dialog.eSecureKey->text().isEmpty()); // the stored key is never shown
    dialog.eSecureKey->setText(QStringLiteral(" 7777 "));

    // Blanks alone count as empty, because the fields are trimmed before they are checked.
    dialog.eAddress->setText(QStringLiteral("  "));
    dialog.btnOK->click();
    dialog.eAddress->setText(QStringLiteral(" 10.0.0.7 "));
    dialog.ePort->clear();
    dialog.btnOK->click();
    EXPECT_EQ(shown, QStringList({QStringLiteral("Gateway Address 를 입력하십시오."),
                                  QStringLiteral("Gateway Port 를 입력하십시오.")}));
    // The second press had a valid address but no port, and the client still has its old address:
    // nothing is stored until every check has passed.
    EXPECT_EQ(client.GetGateAddr(), QStringLiteral("127.0.0.5"));

    dialog.ePort->setText(QStringLiteral("7004 "));
    dialog.xISAPI->click();
    dialog.eISAPI->setText(QStringLiteral(" /gw "));
    dialog.eProxyAddr->setText(QStringLiteral("http://proxy:3128"));
    // Index 2 of the list is the level expected below as rmtpCompFast.
    dialog.cbCompress->setCurrentIndex(2);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(client.GetGateAddr(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(client.GetGatePort(), QStringLiteral("7004"));
    EXPECT_TRUE(client.GetGate_WinHttp());
    EXPECT_EQ(client.GetGate_ISAPI(), QStringLiteral("/gw"));
    EXPECT_EQ(client.GetGate_ProxyAddr(), QStringLiteral("http://proxy:3128"));
    EXPECT_EQ(client.GetDataSecureKey(), QStringLiteral("7777"));
    EXPECT_EQ(client.DataCompress, TrmtpCompressLevel::rmtpCompFast);

    // From the main window the caption follows and the settings are saved.
    harness.onDialog = [](QDialog *shownDialog) {
        auto *settings = qobject_cast<TrdClientSettings *>(shownDialog);
        // Only the address changes; the port in the caption, 7004, is the one stored by the dialog
        // above.
        settings->eAddress->setText(QStringLiteral("10.0.0.8"));
        settings->btnOK->click();
        // The result tells the main window whether the dialog was accepted, and so whether to
        // update its caption and save.
        return settings->result() == QDialog::Accepted;
    };
    form->btnGatewayClick();
    EXPECT_EQ(form->btnGateway->text(), QStringLiteral("10.0.0.8:7004"));
    EXPECT_TRUE(QFile::exists(harness.home.path() + QStringLiteral("/OrlinViewer.inf")));
}
