// The organisation chart on a real login against the test service: TXI, the HEAD checks, both
// zips with the web account, the tree with the user's unit, the presence request, a switch of
// organisation, and every failure on the way ending the login with LOK and the right text.
#include "LoginRoadFixture.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/TeamChart.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/uTeamViewWidget.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/SiteSettings.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/OrganisationFiles.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

namespace {

using testserver::OrganisationFiles::MakeZip;

class TeamChartLogin : public LoginRoadFixture
{
public:
    using LoginRoadFixture::directory;
    using LoginRoadFixture::web;

protected:
    TeamChartLogin()
        : LoginRoadFixture(orlin::test::Loopback(1))
    {}
    void SignIn()
    {
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 15000)) << notices.join('\n').toStdString();
        EXPECT_LT(clock.elapsed(), 15000) << "never at the 30-second limit";
    }

public:
    QString ClassPath() const { return testserver::OrganisationFiles::ClassPath(directory); }
    QString MemberPath() const { return testserver::OrganisationFiles::MemberPath(directory); }

protected:
    // ORG2 ("둘째", key k2): the unit X1 with the member z1.
    void ServeSecondOrganisation()
    {
        const QByteArray stem = "ORG2_k2";
        web->SetFile("/orlin/xml/TeamClass_" + stem + ".zip",
                     MakeZip({{"TeamClass_" + stem + ".xml",
                               "<GroupList><Group CODE=\"ORG2\" NAME=\"둘째\" NAME_EN=\"ORLIN\" TOP_CODE=\"ORG2\"/>"
                               "<Group CODE=\"X1\" NAME=\"지원\" NAME_EN=\"ORLIN\" PCODE=\"ORG2\" TOP_CODE=\"ORG2\"/>"
                               "</GroupList>"}}));
        web->SetFile("/orlin/xml/TeamMember_" + stem + ".zip",
                     MakeZip({{"TeamMember_" + stem + ".xml",
                               "<MemberList><Member UID=\"z1\" CLASS_CODE=\"X1\" NAME=\"지원자\" "
                               "CLASS_NAME_EN=\"ORLIN\" TOP_CLASS_CODE=\"ORG2\"/></MemberList>"}}));
    }
    TBuddyTreeModel *Model() const { return window->TeamChart()->TeamModel(); }
    bool SsSent(const QByteArray &line) const
    {
        return window->Calls.contains(QStringLiteral("Send") + QString::fromUtf8(line));
    }
};

TEST_F(TeamChartLogin, ADemoUserSeesHerOrganisationAndSwitchesToAnother)
{
    const SiteAccount account = SiteSettings::process().webServerAccount();
    web->SetAccount(account.User, account.Password);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_TRUE(spinUntil([&] { return Model()->rowCount() > 0 && SsSent("BSN  1 ORG1"); }))
        << notices.join('\n').toStdString() << web->Requests().join('\n').toStdString()
        << ReadLog("ERROR").right(2000).toStdString() << service->SsBodies().join('\n').toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    const QStringList asked = web->Requests();
    const QString classPath = ClassPath(), memberPath = MemberPath();
    EXPECT_LT(asked.indexOf("HEAD " + classPath), asked.indexOf(classPath)) << asked.join('\n').toStdString();
    EXPECT_LT(asked.indexOf(classPath), asked.indexOf("HEAD " + memberPath));
    EXPECT_LT(asked.indexOf("HEAD " + memberPath), asked.indexOf(memberPath));

    // The organisation at the top, its units below, each with its members; the user's unit chosen.
    const QModelIndex top = Model()->index(0, 0);
    ASSERT_EQ(Model()->GroupAt(top)->GroupID(), "ORG1");
    EXPECT_EQ(Model()->rowCount(top), 3) << "the departments of the demo users";
    const QModelIndex current = window->TeamChart()->TV_Team()->currentIndex();
    ASSERT_TRUE(current.isValid());
    ASSERT_NE(Model()->GroupAt(current), nullptr);
    EXPECT_EQ(Model()->GroupAt(current)->GroupID(), "D01");
    const QModelIndexList kims = Model()->IndexesOfPerson("ORG1.kim");
    ASSERT_EQ(kims.size(), 1);
    EXPECT_EQ(kims[0].parent(), current);
    EXPECT_TRUE(window->TeamChart()->isVisible()) << "the tab shows after login";

    // The unit's popup marks its members; choosing one shows the user panel.
    window->TeamChart()->PopupAt(current, QPoint(), false);
    EXPECT_EQ(window->TeamChart()->CountMarkedMembers(), Model()->rowCount(current));
    window->TeamChart()->TV_Team()->setCurrentIndex(kims[0]);
    QWidget *panel = window->findChild<QWidget *>(QStringLiteral("Pnl_UInfo_Team"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    SaveScreenshot(*window, QStringLiteral("team-chart.png"));
    window->TeamChart()->ClearTreeChecks();

    // A buddy's unit is shown from anywhere: the organisation page comes up with its member chosen.
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::UserTab));
    ASSERT_EQ(window->CenterPageIndex(), 0);
    TBuddyInfo kim = *Model()->BuddyAt(kims[0]);
    EXPECT_TRUE(window->ShowBuddyInTeam({kim}));
    EXPECT_EQ(window->CenterPageIndex(), 1);
    EXPECT_EQ(window->TeamChart()->TV_Team()->currentIndex(), kims[0]);

    // Another organisation from the list.
    ServeSecondOrganisation();
    TTeamChart *chart = window->TeamChart();
    chart->ReceiveTXI(false, "ORG1,ORG2", "오린,둘째", "1,2", "20261213,k2");
    ASSERT_EQ(chart->Pmu_TeamList()->actions().size(), 2);
    EXPECT_TRUE(chart->Pmu_TeamList()->actions()[0]->isChecked());
    chart->Pmu_TeamList()->actions()[1]->trigger();
    EXPECT_EQ(chart->CurTeamCode(), "ORG2");
    ASSERT_TRUE(spinUntil([&] {
        return Model()->rowCount() > 0 && Model()->GroupAt(Model()->index(0, 0))->GroupID() == "ORG2";
    })) << notices.join('\n').toStdString();
    EXPECT_TRUE(spinUntil([&] { return SsSent("BSN  1 ORG2"); }));
    EXPECT_EQ(Model()->IndexesOfPerson("z1").size(), 1);
    EXPECT_TRUE(chart->TeamMemberTimes()[1].isValid());
    chart->Pmu_TeamListPopup();
    EXPECT_TRUE(chart->Pmu_TeamList()->actions()[1]->isChecked());
}

// The chart widget of the organisation page keeps its own copies of the lists: another
// organisation loads into them with its presence request, and a failed download gives the tree
// back from what the copies hold. The user's own lists stay as they are.
TEST_F(TeamChartLogin, TheChartWidgetLoadsAnotherOrganisationIntoItsOwnCopies)
{
    const SiteAccount account = SiteSettings::process().webServerAccount();
    web->SetAccount(account.User, account.Password);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_TRUE(spinUntil([&] { return SsSent("BSN  1 ORG1"); }));
    window->TeamChart()->ReceiveTXI(false, "ORG1,ORG2", "오린,둘째", "1,2", "20261213,k2");
    const int ownGroups = UserInfo->GroupList().Count(), ownBuddies = UserInfo->BuddyList().Count();

    // The program's own contacts windows open it (the user of an organisation reaches it through
    // the organisation list; the button opens it for a user without one).
    window->Contacts().ShowTeamViewWidget();
    QPointer<TFrm_TeamViewWidget> widget = TFrm_TeamViewWidget::FindOpen();
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    ASSERT_EQ(widget->spSkinComboBox_TopClass->count(), 2);
    const auto treeShown = [&] {
        return widget->Pnl_Tree->currentWidget() == widget->TV_Team;
    };
    ASSERT_TRUE(spinUntil(treeShown));

    // ORG2's files are not there yet: the download fails and the tree comes back from the copies,
    // which hold nothing of ORG2; the user's own organisation is in them.
    widget->spSkinComboBox_TopClass->setCurrentIndex(1);
    EXPECT_FALSE(treeShown());
    ASSERT_TRUE(spinUntil(treeShown));
    EXPECT_TRUE(web->Requests().contains(QStringLiteral("HEAD /orlin/xml/TeamClass_ORG2_k2.zip")));
    EXPECT_EQ(widget->TV_Team->topLevelItemCount(), 0);
    EXPECT_FALSE(SsSent("BSN  1 ORG2"));
    widget->spSkinComboBox_TopClass->setCurrentIndex(0);
    ASSERT_TRUE(spinUntil([&] { return treeShown() && widget->FindItem("ORG1.kim", false); }));

    ServeSecondOrganisation();
    widget->spSkinComboBox_TopClass->setCurrentIndex(1);
    ASSERT_TRUE(spinUntil([&] { return treeShown() && widget->FindItem("z1", false); }))
        << notices.join('\n').toStdString() << web->Requests().join('\n').toStdString();
    EXPECT_NE(widget->FindItem("X1", true), nullptr);
    EXPECT_TRUE(spinUntil([&] { return SsSent("BSN  1 ORG2"); }));
    EXPECT_NE(widget->Buddies().FindBuddy("z1", "-1", KindSet({3})), nullptr);
    EXPECT_EQ(UserInfo->BuddyList().FindBuddy("z1", "-1", KindSet({3})), nullptr);
    EXPECT_EQ(UserInfo->GroupList().Count(), ownGroups);
    EXPECT_EQ(UserInfo->BuddyList().Count(), ownBuddies);
    widget->close();
}

// Another window (the recipient picker) loads an organisation into its own lists through the
// main window; the user's lists stay as they are, and a missing file is told once.
TEST_F(TeamChartLogin, AnotherWindowLoadsTheChartIntoItsOwnLists)
{
    const SiteAccount account = SiteSettings::process().webServerAccount();
    web->SetAccount(account.User, account.Password);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_TRUE(spinUntil([&] { return SsSent("BSN  1 ORG1"); }));
    QStringList names;
    QByteArrayList codes;
    window->GetTopClasses(names, codes);
    ASSERT_EQ(codes, QByteArrayList{"ORG1"});
    const int ownGroups = UserInfo->GroupList().Count(), ownBuddies = UserInfo->BuddyList().Count();

    QObject picker;
    TGroupInfoList groups;
    TBuddyInfoList buddies(&groups);
    struct Got
    {
        QString File, Error;
        qint64 Size = -1;
    } got;
    const auto done = [&](const QString &file, qint64 size, const QString &error) {
        got = {file, error, size};
    };
    ASSERT_TRUE(window->StartGetTeamClass(&picker, "ORG1", false, done));
    ASSERT_TRUE(spinUntil([&] { return got.Size >= 0; }));
    ASSERT_TRUE(got.Error.isEmpty()) << got.Error.toStdString();
    ASSERT_TRUE(window->CheckTeamClassFile(got.File, got.Size));
    ASSERT_TRUE(window->ParseTeamClass(got.File, "ORG1", false, groups));
    EXPECT_NE(groups.FindGroup("D01", 3), nullptr);
    got = {};
    ASSERT_TRUE(window->StartGetTeamMember(&picker, "ORG1", false, done));
    ASSERT_TRUE(spinUntil([&] { return got.Size >= 0; }));
    ASSERT_TRUE(window->CheckTeamMemberFile(got.File, got.Size));
    ASSERT_TRUE(window->ParseTeamMember(got.File, "ORG1", false, buddies));
    EXPECT_NE(buddies.FindBuddy("ORG1.kim", "-1", KindSet({3})), nullptr);
    EXPECT_FALSE(QFileInfo::exists(DataDir() + QStringLiteral("temp/") + got.File)) << "nothing lands on disk";
    EXPECT_EQ(UserInfo->GroupList().Count(), ownGroups);
    EXPECT_EQ(UserInfo->BuddyList().Count(), ownBuddies);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();

    // An organisation without files: told when the file turns out missing, not again after.
    web->SetFailure(ClassPath(), 404, true);
    got = {};
    ASSERT_TRUE(window->StartGetTeamClass(&picker, "ORG1", false, done));
    ASSERT_TRUE(spinUntil([&] { return got.Size >= 0; }));
    EXPECT_FALSE(got.Error.isEmpty());
    window->OnTeamClassError(got.Error);
    EXPECT_TRUE(spinUntil([&] { return !notices.isEmpty(); }));
    QTest::qWait(50);
    EXPECT_EQ(notices, QStringList{QStringLiteral("조직도 정보가 존재하지 않습니다.")});
    EXPECT_FALSE(window->CheckTeamClassFile(QStringLiteral("/elsewhere/TeamClass_ORG1_x.zip"), 5))
        << "a file none of the fetches named";
}

// What goes wrong, and the text the person gets; the login completes all the same.
struct Failure
{
    const char *Name;
    std::function<void(TeamChartLogin &)> Arrange;
    QString Text; // empty: no message
};

class TeamChartFailures : public TeamChartLogin, public ::testing::WithParamInterface<int>
{};

const QString Tail =
    QStringLiteral(" 다시 로그인 해보시기 바랍니다.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다.");

std::vector<Failure> Failures()
{
    auto zipOf = [](const QString &path, const QByteArray &xml) {
        const QString name = path.section('/', -1).replace(".zip", ".xml");
        return MakeZip({{name.toUtf8(), xml}});
    };
    return {
        {"head404", [](TeamChartLogin &t) { t.web->SetFailure(t.ClassPath(), 404, true); },
         QStringLiteral("조직도 정보가 존재하지 않습니다.")},
        {"memberHead404", [](TeamChartLogin &t) { t.web->SetFailure(t.MemberPath(), 404, true); },
         QStringLiteral("조직도 부서원 정보가 존재하지 않습니다.")},
        {"sizeZero", [](TeamChartLogin &t) { t.web->SetFile(t.ClassPath(), QByteArray()); },
         QStringLiteral("조직도 정보 가져오기가 실패했습니다.") + Tail + QStringLiteral(" (1)")},
        {"brokenZip", [](TeamChartLogin &t) { t.web->SetFile(t.ClassPath(), "not a zip"); }, QString()},
        {"brokenXml",
         [zipOf](TeamChartLogin &t) { t.web->SetFile(t.ClassPath(), zipOf(t.ClassPath(), "<GroupList><Group")); },
         QStringLiteral("조직도 정보 가져오기가 실패했습니다.") + Tail + QStringLiteral(" (22)")},
        {"brokenMemberXml",
         [zipOf](TeamChartLogin &t) { t.web->SetFile(t.MemberPath(), zipOf(t.MemberPath(), "<Member UID=")); },
         QStringLiteral("조직도 부서원정보 가져오기가 실패했습니다.") + Tail + QStringLiteral(" (22)")},
        {"downloadError", [](TeamChartLogin &t) { t.web->SetFailure(t.ClassPath(), 500, false); },
         QStringLiteral("조직도 정보 가져오기가 실패했습니다.") + Tail},
        {"memberDownloadError", [](TeamChartLogin &t) { t.web->SetFailure(t.MemberPath(), 500, false); },
         QStringLiteral("조직도 부서원 정보 가져오기가 실패했습니다.") + Tail},
        {"unequalLists",
         [](TeamChartLogin &t) {
             QFile file(qEnvironmentVariable("ORLIN_SOURCE_DIR") + "/testserver/data/demo-users.json");
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
             QJsonObject org = root["organisation"].toObject();
             org["name"] = QStringLiteral("오린,주식회사"); // two names for one code
             root["organisation"] = org;
             QString error;
             ASSERT_TRUE(t.directory.LoadJson(QJsonDocument(root).toJson(), &error)) << error.toStdString();
         },
         QString()},
    };
}

TEST_P(TeamChartFailures, EndInLOKWithTheirText)
{
    const Failure failure = Failures()[size_t(GetParam())];
    SCOPED_TRACE(failure.Name);
    ASSERT_NO_FATAL_FAILURE(failure.Arrange(*this));
    ASSERT_NO_FATAL_FAILURE(SignIn());
    if (failure.Text.isEmpty()) {
        QTest::qWait(200);
        EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    } else {
        EXPECT_TRUE(spinUntil([&] { return notices.contains(failure.Text); }, 5000))
            << notices.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(All, TeamChartFailures, ::testing::Range(0, int(Failures().size())),
                         [](const auto &info) { return std::string(Failures()[size_t(info.param)].Name); });

} // namespace
