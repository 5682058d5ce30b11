// The school-group directory of a signed-in messenger against the test service: the archive the
// site settings name is downloaded with the web server account after the sign-in, the tab shows,
// and the member panel follows the node chosen in the tree. A failed download leaves it hidden.
#include "LoginRoadFixture.h"
#include "client/MainSchoolGroup.h"
#include "client/UserInfoPanel.h"
#include "core/MButtonImage.h"
#include "core/SiteSettings.h"

#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"

#include <QThreadPool>

#include <QTreeView>

namespace {

class SchoolGroupLoopback : public LoginRoadFixture
{
protected:
    SchoolGroupLoopback()
        : LoginRoadFixture(orlin::test::Loopback(203))
    {}

    // Signs kim in with the directory at path of the test web server.
    void SignIn(const QString &path)
    {
        auto road = adjustEnvironment;
        adjustEnvironment = [this, road, path](TMainWindowEnvironment &env) {
            road(env);
            env.SchoolGroupUrl = QStringLiteral("http://%1:%2%3").arg(address).arg(web->DefaultPort).arg(path);
        };
        // The archive is served only to the deployment's web server account.
        const SiteAccount account = SiteSettings::process().webServerAccount();
        ASSERT_FALSE(account.User.isEmpty());
        web->SetAccount(account.User, account.Password);
        Create();
        window->show();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
    }
    QWidget *TabButton() const { return window->CenterPages()->TabButtonByTag(TMainCenterPages::SchoolGroupTab); }
    QTreeView *Tree() const { return window->SchoolGroup()->TV_SchoolGroup(); }
    TUserInfoPanel *Panel() const
    {
        return window->findChild<TUserInfoPanel *>(QStringLiteral("Pnl_UInfo_SchoolGroup"));
    }
    // Clicks the text of a node as a person would.
    void Click(const QModelIndex &node)
    {
        Tree()->scrollTo(node);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualRect(node).center() + QPoint(30, 0));
    }
};

} // namespace

TEST_F(SchoolGroupLoopback, TheDirectoryShowsAfterSignInAndThePanelFollowsTheChosenNode)
{
    SignIn(testserver::OrganisationFiles::SchoolGroupPath());
    ASSERT_TRUE(spinUntil([&] { return !TabButton()->isHidden(); }, 10000)) << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(web->Requests().contains(testserver::OrganisationFiles::SchoolGroupPath()));

    window->OnMsgBox_TabMenuClick(qobject_cast<TMButtonImage *>(TabButton()));
    QAbstractItemModel *model = Tree()->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex top = model->index(0, 0);
    EXPECT_EQ(top.data().toString(), QString::fromUtf8("오린 주식회사 학교그룹"));

    Click(top);
    ASSERT_TRUE(spinUntil([&] { return Panel()->isVisible(); }, 5000));
    EXPECT_EQ(Panel()->NameLabel()->text(), QString::fromUtf8("오린 주식회사 학교그룹"));

    Tree()->expand(top);
    const QModelIndex school = model->index(0, 0, top);
    ASSERT_TRUE(school.isValid());
    Click(school);
    EXPECT_EQ(Panel()->NameLabel()->text(), school.data().toString());
    Tree()->expand(school);
    ASSERT_TRUE(spinUntil([&] { return model->rowCount(school) > 0; }, 5000));
    const QModelIndex member = model->index(0, 0, school);
    Click(member);
    // The node shows "school name"; the panel "name(school)".
    const QString shown = member.data().toString();
    EXPECT_EQ(Panel()->NameLabel()->text(), shown.section(QLatin1Char(' '), 1) + QLatin1Char('(') +
                                                shown.section(QLatin1Char(' '), 0, 0) + QLatin1Char(')'));
    EXPECT_EQ(shown.section(QLatin1Char(' '), 0, 0), school.data().toString().section(QLatin1Char(' '), 1));

    // The panel's close button empties it and hides it.
    emit Panel()->CloseButton()->clicked();
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_TRUE(Panel()->NameLabel()->text().isEmpty());
}

TEST_F(SchoolGroupLoopback, AFailedDownloadIsLoggedAndTheTabStaysHidden)
{
    SignIn(QStringLiteral("/orlin/xml/Missing.zip"));
    ASSERT_TRUE(spinUntil([&] { return ReadLog("ERROR").contains("TMainSchoolGroup.Download > HTTP 404"); }, 10000))
        << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(TabButton()->isHidden());
}

// An archive that cannot be written whole (a full disk, a file-size limit) is logged, and the
// archive already there stays byte for byte.
TEST_F(SchoolGroupLoopback, AnArchiveThatCannotBeWrittenWholeIsLoggedAndTheOldOneStays)
{
    SignIn(QStringLiteral("/orlin/xml/Missing.zip"));
    const QString folder = dir.filePath(QStringLiteral("schoolgroup"));
    QDir().mkpath(folder);
    const QString archive = folder + QStringLiteral("/Kept.zip");
    const QByteArray good = "the archive downloaded before";
    {
        QFile old(archive);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(good);
    }
    constexpr qint64 Limit = 256 * 1024;
    web->SetFile(QStringLiteral("/orlin/xml/Kept.zip"), QByteArray(2 * Limit, 'z'));
    {
        ScopedFileSizeLimit limit(Limit);
        ASSERT_TRUE(limit.isActive());
        window->SchoolGroup()->Download(
            QStringLiteral("http://%1:%2/orlin/xml/Kept.zip").arg(address).arg(web->DefaultPort), folder);
        ASSERT_TRUE(spinUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 10000));
    }
    ASSERT_TRUE(spinUntil(
        [&] {
            return ReadLog("ERROR").contains(QStringLiteral("TMainSchoolGroup.Download > cannot write ") + archive);
        },
        10000))
        << ReadLog("ERROR").toStdString();
    QFile kept(archive);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
}
