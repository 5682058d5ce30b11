// The own account against the test service: the password change, the settings line and the
// picture of a profile card.
#include "client/LoginRoadFixture.h"
#include "contacts/ContactsWindows.h"
#include "contacts/uChangePwd.h"
#include "contacts/uMyInfoViewer.h"
#include "contacts/uViewBuddyInfo.h"
#include "core/SiteSettings.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/FileServer.h"
#include "testserver/SessionCommandService.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

// Drives the account windows of a signed-in user against a test login service and checks both
// ends: the lines the service receives, and the client's notices, user record and files. SetUp
// adds the contacts windows to the main window's environment, signs in as kim and waits for login
// state 2, so each test starts signed in. Requests and answers pass through the event loop, which
// is why the tests wait with spinUntil instead of checking at once. The lines list is filled by
// the service's signal and read by those waits.
class AccountLoopback : public LoginRoadFixture
{
protected:
    AccountLoopback()
        : LoginRoadFixture(orlin::test::Loopback(132))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // Connected before the window is created and the login typed, so the lines of the session
        // are recorded from its start. Those reported for a server other than 'S' are left out.
        QObject::connect(service.get(), &testserver::LoginService::lineReceived,
                         [this](char server, const QByteArray &line) {
                             if (server == 'S')
                                 lines << line;
                         });
        // The hook set by the base fixture is copied and run first; replacing it outright would
        // lose the environment it prepares.
        auto road = adjustEnvironment;
        adjustEnvironment = [this, road](TMainWindowEnvironment &env) {
            road(env);
            env.Contacts = &contacts;
        };
        Create();
        contacts.SetMainWindow(window.get());
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
        HideProgram();
    }

    // Returns the recorded lines with this command word, in order of arrival. The blank added to
    // the word keeps a longer command with the same first letters from matching.
    QByteArrayList Words(const char *word) const
    {
        QByteArrayList found;
        for (const QByteArray &line : lines)
            if (line.startsWith(QByteArray(word) + ' '))
                found << line;
        return found;
    }

    // The main window's environment holds the address of this member, so it has to stay in place
    // while that window is in use.
    ContactsWindows contacts;
    QByteArrayList lines;
};

TEST_F(AccountLoopback, APasswordChangeSendsTheDigestAndTheAnswerSignsOut)
{
    auto *dialog = new TFrm_ChangePwd(window.get(), contacts.Context(), QString());
    dialog->Edt_OldPwd->setText(QStringLiteral("orlin1234"));
    // The new password ends in a blank and the confirmation does not, yet the change goes through:
    // the blank at the end does not count as a difference.
    dialog->Edt_NewPwd->setText(QStringLiteral("new-secret9 "));
    dialog->Edt_ConfirmPwd->setText(QStringLiteral("new-secret9"));
    dialog->Btn_OKClick();
    EXPECT_TRUE(spinUntil([&] {
        return lines.contains(DemoIds("CPW kim d221514a232c766162c5b0c9b8c5ccdcf211961f81831c4c75f685e54a22d9f5"));
    }));
    EXPECT_TRUE(spinUntil([&] {
        return notices.contains(QStringLiteral("비밀번호가 변경되었습니다. 다시 로그인하시기 바랍니다."));
    })) << notices.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(spinUntil([&] { return UserInfo->LoginState != 2; }));
    // The service must have stored exactly the digest sent in the CPW line.
    EXPECT_EQ(service->Commands().ChangedPassword(DemoIds(QStringLiteral("kim"))),
              QByteArray("d221514a232c766162c5b0c9b8c5ccdcf211961f81831c4c75f685e54a22d9f5"));
    // Neither the typed password nor its digest is in any log.
    const QString logs = ReadLog(QStringLiteral("EVENT")) + ReadLog(QStringLiteral("ERROR"));
    EXPECT_FALSE(logs.contains(QStringLiteral("new-secret9")));
    // The first twelve characters are enough to look for, so a digest cut short in the log would
    // be found as well.
    EXPECT_FALSE(logs.contains(QStringLiteral("d221514a232c")));
}

TEST_F(AccountLoopback, TheSettingsLineAndTheCardsPicture)
{
    // Starts as true so that clearing the box is a real change and the false expected below cannot
    // be left over from before.
    UserInfo->ProfilePublic = true;
    auto *profile = new TFrm_MyInfoViewer(window.get(), contacts.Context());
    profile->Chb_IsPublic->setChecked(false);
    profile->Btn_OKClick();
    // The equals sign travels escaped as %61, its decimal character code: the setting reads
    // PRIVATE_INFO_OPEN_YN=N.
    EXPECT_TRUE(spinUntil([&] { return lines.contains("UCR PRIVATE_INFO_OPEN_YN%61N"); }));
    // Checked after the UCR line has arrived, so a CSN line sent ahead of it would already be in
    // the list.
    EXPECT_TRUE(Words("CSN").isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !UserInfo->ProfilePublic; })) << "the answer sets the user record";

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    web->SetUserPicture(QStringLiteral("lee"), "lee/lee.png", png);
    // The web server answers the query and the picture only with its account.
    const SiteAccount account = SiteSettings::process().webServerAccount();
    web->SetAccount(account.User, account.Password);
    TBuddyInfo lee;
    lee.SetUID("lee");
    lee.SetName("lee");
    lee.SetGroupID("G1");
    auto *card = new TFrm_ViewBuddyInfo(window.get(), contacts.Context(), lee, true);
    // The label's pixmap stays null until the picture has been fetched, which takes several trips
    // through the event loop; hence the longer limit of 5000 ms.
    EXPECT_TRUE(spinUntil([&] { return !card->Img_Picture->pixmap().isNull(); }, 5000));
    EXPECT_TRUE(QFile::exists(DataDir() + QStringLiteral("temp/picture/lee.png")));
    delete card;
}

TEST_F(AccountLoopback, AChosenPictureIsUploadedThenAnnounced)
{
    QTemporaryDir root;
    const SiteAccount account = SiteSettings::process().fileServerAccount();
    // The file server uses the account from the process's site settings and keeps its files in the
    // temporary directory, which is removed when the test ends.
    testserver::FileServer files({address, testserver::FileServer::DefaultPort, root.filePath(QStringLiteral("files")),
                                  account.User, account.Password});
    ASSERT_TRUE(files.Listen()) << files.Error().toStdString();
    const QString picture = root.filePath(QStringLiteral("me.png"));
    QImage(60, 60, QImage::Format_RGB32).save(picture);

    auto *profile = new TFrm_MyInfoViewer(window.get(), contacts.Context());
    // The path is handed over directly, so no file dialog opens and waits for a user.
    ASSERT_TRUE(profile->ChoosePicture(picture));
    profile->Btn_OKClick();
    EXPECT_FALSE(profile->Btn_OK->isEnabled()); // while the upload runs
    // The two 20-character fields are matched by length alone, since their content cannot be
    // written down beforehand. The dots are escaped to match only real dots.
    const QRegularExpression pic(QStringLiteral("^PIC \\S{20} ORG1\\.kim 1 \\S{20}\\.png$"));
    EXPECT_TRUE(spinUntil([&] {
        for (const QByteArray &line : lines)
            if (pic.match(QString::fromUtf8(line)).hasMatch())
                return true;
        return false;
    })) << lines.join('|').toStdString();
    // Read right after the PIC line without another wait: the upload has to be finished by the
    // time it is announced. The size is asserted first because front() needs a non-empty list.
    ASSERT_EQ(files.Uploads().size(), 1);
    EXPECT_EQ(files.Uploads().front().Folder, QByteArray("picture\\"));
    // The upload is named after the user's id, not after the chosen file me.png.
    EXPECT_EQ(files.Uploads().front().Name, DemoId("kim").toUtf8());
}
