// The password dialog's rules, the own profile's requests, picture answers, profile cards and
// floating labels.
#include "PickerFixture.h"
#include "contacts/ContactsWindows.h"
#include "contacts/UserPicture.h"
#include "contacts/uBuddyFloating.h"
#include "contacts/uChangePwd.h"
#include "contacts/uMyInfoViewer.h"
#include "contacts/uViewBuddyInfo.h"
#include "core/EncryptClass.h"
#include "core/RegInfo.h"
#include "fakes/TemporaryRegistryDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using OwnAccountTest = PickerFixture;

namespace {

// Handed to the dialog as the initial password, which it does not accept as a new one. It has six
// characters; the rules test adds abc to reach nine, so that the length rule does not refuse it
// first.
const QString Initial = QStringLiteral("k70948");

} // namespace

// Runs one refusal after another through new dialogs, and then an accepted change. Refused input
// must show one box and send nothing.
TEST_F(OwnAccountTest, PasswordRulesRunOnTheTrimmedTextThatIsSent)
{
    // The record holds only the digest, so the dialog has to hash the typed current password
    // before it can compare.
    user->EncPassword = QString::fromLatin1(TEncryptClass::SHA256Hex("old-secret"));
    struct Case
    {
        const char *current, *fresh, *confirm;
        const char *box;
    };
    // Each row passes the checks that the rows above it fail, which fixes the order of the rules.
    // "12345678 " has nine characters as typed but eight once trimmed, so it is too short. The
    // last row trims to k70948abc, long enough and confirmed, and is stopped only because it
    // equals the initial password; its null box picks the other branch below.
    const Case cases[] = {
        {"wrong", "abcdefghij", "abcdefghij", "비밀번호가 일치하지 않습니다."},
        {"old-secret", "   ", "x", "새 비밀번호를 입력하세요."},
        {"old-secret", "12345678 ", "12345678", "9자리 이상으로 비밀번호를 입력하세요."},
        {"old-secret", "abcdefghij", " ", "비밀번호 확인을 입력하세요."},
        {"old-secret", "abcdefghij", "abcdefghik", "새 비밀번호와 확인이 일치하지 않습니다."},
        {"old-secret", " k70948abc ", "k70948abc", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fresh);
        // Both records are emptied for each row, so the comparisons see this dialog's box and
        // calls alone.
        messages.clear();
        main.Calls.clear();
        auto *dialog = new TFrm_ChangePwd(nullptr, context, Initial + QStringLiteral("abc"));
        dialog->Edt_OldPwd->setText(QString::fromUtf8(c.current));
        dialog->Edt_NewPwd->setText(QString::fromUtf8(c.fresh));
        dialog->Edt_ConfirmPwd->setText(QString::fromUtf8(c.confirm));
        dialog->Btn_OKClick();
        if (c.box) {
            // The initial password of this case list is "k70948abc": the last row is refused too.
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.box)});
            EXPECT_TRUE(main.Calls.isEmpty());
        } else {
            EXPECT_EQ(messages, QStringList{QStringLiteral("기본설정 비밀번호로 변경할 수 없습니다.")});
        }
        delete dialog;
    }
    // Accepted: the digest of the trimmed password, never the text.
    messages.clear();
    auto *dialog = new TFrm_ChangePwd(nullptr, context, Initial);
    dialog->Edt_OldPwd->setText(QStringLiteral("old-secret"));
    dialog->Edt_NewPwd->setText(QStringLiteral(" new-secret9 "));
    dialog->Edt_ConfirmPwd->setText(QStringLiteral("new-secret9"));
    dialog->Btn_OKClick();
    EXPECT_TRUE(messages.isEmpty());
    // The request carries the user id and the digest of new-secret9 without the blanks typed
    // around it.
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("SendCPW org.kim ") +
                                      QString::fromLatin1(TEncryptClass::SHA256Hex("new-secret9"))});
    EXPECT_TRUE(dialog->ChangeDone());
}

// Tries to leave the dialog twice: first while the user's password is still the initial one, then
// after it has changed.
TEST_F(OwnAccountTest, TheInitialPasswordKeepsTheDialogOpen)
{
    user->Password = Initial;
    QPointer<TFrm_ChangePwd> dialog = new TFrm_ChangePwd(nullptr, context, Initial);
    dialog->show();
    // Cancel must not get around the rule: the dialog stays and says that the password has to be
    // changed.
    dialog->Btn_Cancel->click();
    // A window that deletes itself on closing does so through a deferred delete, which needs the
    // event loop. Sending those events by hand makes the QPointer tell at once whether the dialog
    // is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(messages, QStringList{QStringLiteral("기본설정 비밀번호를 사용중입니다. 비밀번호 변경이 필요합니다.")});
    user->Password = QStringLiteral("another");
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// Compares what the profile window sends on OK with what the record held when it opened, first for
// the text and the tick, then for the picture.
TEST_F(OwnAccountTest, ProfileSendsOnlyWhatChanged)
{
    user->StatusMessage = QStringLiteral("회의 중");
    user->ProfilePublic = true;
    struct Case
    {
        const char *display;
        bool publicTick;
        QStringList calls;
    };
    // The first row differs from the record only by blanks, which are trimmed before comparing, so
    // nothing is sent. The second changes the tick alone, and the third the text alone, which goes
    // out trimmed.
    const Case cases[] = {
        {"  회의 중 ", true, {}},
        {"회의 중", false, {QStringLiteral("SendUCR PRIVATE_INFO_OPEN_YN=N")}},
        {" 휴가 ", true, {QStringLiteral("SendCSN false ONL 휴가")}},
    };
    for (const Case &c : cases) {
        main.Calls.clear();
        auto *profile = new TFrm_MyInfoViewer(nullptr, context);
        profile->EdtUserNic->setText(QString::fromUtf8(c.display));
        profile->Chb_IsPublic->setChecked(c.publicTick);
        profile->Btn_OKClick();
        // Other calls may be recorded as well; only those whose name begins with Send are
        // compared.
        EXPECT_EQ(main.Calls.filter(QRegularExpression(QStringLiteral("^Send"))), c.calls) << c.display;
        delete profile;
    }
    // The size limit is 512000 bytes; "no picture" sends an empty picture name.
    QTemporaryDir dir;
    // Makes a file of exactly the given size and returns its path. The file is closed when the
    // lambda ends, so its full size is on disk before the profile looks at it.
    auto write = [&](const char *name, qint64 size) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return file.fileName();
    };
    auto *profile = new TFrm_MyInfoViewer(nullptr, context);
    messages.clear();
    // 512000 is 500 times 1024 and is still accepted; one byte more is refused with the box.
    EXPECT_TRUE(profile->ChoosePicture(write("fits.png", 512000)));
    EXPECT_FALSE(profile->ChoosePicture(write("large.png", 512001)));
    EXPECT_EQ(messages, QStringList{QStringLiteral("파일 크기는 500KB보다 작아야 합니다.")});
    // The refused file does not replace the choice made before it.
    EXPECT_TRUE(profile->PictureFile().endsWith(QStringLiteral("fits.png")));
    main.Calls.clear();
    profile->NoUsePicture();
    profile->Btn_OKClick();
    // The blank after the 1 is followed by nothing: that is the empty picture name.
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendPIC")), QStringList{QStringLiteral("SendPIC org.kim 1 ")});
    delete profile;
}

// A settings answer while the profile window is open moves its public-profile tick.
TEST_F(OwnAccountTest, TheOpenProfileFollowsASettingsAnswer)
{
    user->ProfilePublic = true;
    ContactsWindows windows(context);
    windows.ShowMyInfoViewer();
    // The window is looked up by its class name among the open forms, since it was opened through
    // ContactsWindows and not built here.
    auto *profile =
        qobject_cast<TFrm_MyInfoViewer *>(TModalFormBase::FindForm(QStringLiteral("TFrm_MyInfoViewer"), {}));
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->Chb_IsPublic->isChecked());
    user->ProfilePublic = false;
    // Copies the changed value from the record into the window that is already open.
    windows.UpdatePublicCheck();
    EXPECT_FALSE(profile->Chb_IsPublic->isChecked());
    delete profile;
}

// An answer has to be the user's own id, one slash and a plain file name. Anything else gives an
// empty name.
TEST_F(OwnAccountTest, PictureAnswersNameOnlyAPlainFileOfThatUser)
{
    // Blanks and line ends around the answer are dropped, so " kim/a_b-1.jpg\r\n" still counts. A
    // second slash, another user's id, an empty name, two dots or a blank inside the name each
    // make it unusable.
    const std::pair<const char *, const char *> answers[] = {
        {"kim/a.png", "a.png"}, {" kim/a_b-1.jpg\r\n", "a_b-1.jpg"},
        {"kim/../x", ""},       {"kim/a/b", ""},
        {"other/a.png", ""},    {"kim/", ""},
        {"kim/..", ""},         {"kim/a b.png", ""},
    };
    for (const auto &[answer, name] : answers)
        EXPECT_EQ(PictureNameFromAnswer(answer, QStringLiteral("kim")), QString::fromUtf8(name)) << answer;
    // Every character here is allowed, so the 129 characters are refused for their number alone.
    EXPECT_EQ(PictureNameFromAnswer("kim/" + QByteArray(129, 'a'), QStringLiteral("kim")), QString());
}

// The query names the user in UTF-8, URL-encoded, and goes where the resolver points it (the
// server of a person of another organisation).
TEST_F(OwnAccountTest, ThePictureQueryIsResolvedBeforeItIsAsked)
{
    user->FilePathInfo.Dynamic = QStringLiteral("http://127.1.37.1:6935/orlin/dynamic/");
    QStringList asked;
    // The resolver gets the finished query and the plain user id, and answers through a callback.
    // This one answers at once, before it returns.
    TUserPictureFetch fetch(QStringLiteral("org.김 a"), nullptr,
                            [&](const QString &url, const QString &userId, std::function<void(QString)> done) {
                                asked << url + QLatin1Char('|') + userId;
                                done(QStringLiteral("http://127.1.37.1:9/nothing")); // refused
                            });
    bool done = false;
    // Starts with a text no answer would give, so the empty path at the end must have come from
    // the Done signal.
    QString cached = QStringLiteral("unset");
    // Connected before Start, since the resolver above answers within the call that asks it.
    QObject::connect(&fetch, &TUserPictureFetch::Done, [&](const QString &path) { done = true, cached = path; });
    fetch.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // The syllable becomes its three UTF-8 bytes, %EA%B9%80, and the blank becomes %20. The id
    // after the bar is passed on as it is, without encoding.
    EXPECT_EQ(asked, QStringList{QStringLiteral(
                         "http://127.1.37.1:6935/orlin/dynamic/getuserpicture.jsp?userid=org.%EA%B9%80%20a|org.김 a")});
    EXPECT_TRUE(cached.isEmpty()) << "no answer: no picture";

    // Through the main window's services.
    main.Calls.clear();
    TUserPictureFetch viaMain(QStringLiteral("kim"), nullptr, TUserPictureFetch::ResolverOf(&main));
    viaMain.Start();
    // Read directly after Start without waiting, so the main window has to be asked within that
    // call.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("GetRealServerFileUrl kim")));
}

// Builds the card twice for the same person, with and without detail, and clicks its labels in
// between.
TEST_F(OwnAccountTest, CardShowsDetailOnlyWhenGivenAndActsOnItsLabels)
{
    // A copy is changed here, so the record in the buddy list stays as it was and serves the
    // second card below.
    TBuddyInfo buddy = Record("org.choi");
    buddy.SetGroupID(QByteArray());
    // The text null with a blank after it counts as no full department name, so the label is put
    // together from the organisation and the short department name: (오린) 개발팀.
    buddy.SetDeptFullName("null ");
    buddy.SetOrgName(Ko("오린"));
    buddy.SetPhone("02-1");
    buddy.SetPhoneInner("77");
    auto *card = new TFrm_ViewBuddyInfo(nullptr, context, buddy, true);
    EXPECT_EQ(card->Lbl_GroupName->text(), QStringLiteral("(오린) 개발팀"));
    EXPECT_EQ(card->Lbl_Tel->text(), QStringLiteral("02-1 (77)"));
    EXPECT_NE(card->PictureFetch(), nullptr);
    // Not in one of the user's groups: his presence is asked for.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SendBSN org.choi 1 ")));
    main.Calls.clear();
    // The telephone and fax labels start nothing; name, email and mobile below open a note, a mail
    // and a text message, in that order.
    card->LabelClick(card->Lbl_Tel);
    card->LabelClick(card->Lbl_Fax);
    EXPECT_TRUE(main.Calls.isEmpty());
    card->LabelClick(card->Lbl_Name);
    card->LabelClick(card->Lbl_Email);
    card->LabelClick(card->Lbl_Mobile);
    EXPECT_EQ(main.Calls, (QStringList{QStringLiteral("OpenSendMsgWindow <> false"), QStringLiteral("OpenWriteEmail 1"),
                                       QStringLiteral("OpenSendSMSWindow 1")}));
    delete card;

    // Without detail the card shows the name but no telephone number, and it does not even begin
    // to fetch a picture.
    card = new TFrm_ViewBuddyInfo(nullptr, context, Record("org.choi"), false);
    EXPECT_EQ(card->Lbl_Name->text(), QStringLiteral("최민수"));
    EXPECT_TRUE(card->Lbl_Tel->text().isEmpty());
    EXPECT_EQ(card->PictureFetch(), nullptr);
    delete card;
}

// Takes one label through its life: dragged out, toggled off, saved and restored, and finally left
// without its buddy.
TEST_F(OwnAccountTest, FloatingLabelsToggleKeepTheirPlaceAndSpeakForMissingBuddies)
{
    // Gives the positions a registry directory of their own for the length of this test.
    TemporaryRegistryDir registry;
    user->LoginState = 2; // positions are kept per signed-in user
    // The label marks the buddy as floating in the record itself, so the test needs the very
    // object in the list and not a copy. Record hands it out as const, hence the cast.
    TBuddyInfo &lee = const_cast<TBuddyInfo &>(Record("org.lee"));
    TFrm_BuddyFloating::OpenFloating(context, lee, QPoint(300, 200), false);
    ASSERT_EQ(TFrm_BuddyFloating::OpenLabels().size(), 1u);
    // Dragged out: the icon sits under the drop point.
    EXPECT_EQ(TFrm_BuddyFloating::OpenLabels().front()->pos(), QPoint(300 - 15, 200 - 15));
    EXPECT_EQ(lee.Floating(), 1);
    // Opening the same buddy a second time closes the label and takes the mark back to 0.
    TFrm_BuddyFloating::OpenFloating(context, lee, QPoint(300, 200), false);
    EXPECT_TRUE(TFrm_BuddyFloating::OpenLabels().empty());
    EXPECT_EQ(lee.Floating(), 0);

    // A stored position comes back exactly.
    TFrm_BuddyFloating::OpenFloating(context, lee, QPoint(40, 50), true);
    // Moved away from where it was opened, so the restored place can only come from what was
    // saved.
    TFrm_BuddyFloating::OpenLabels().front()->move(123, 45);
    TFrm_BuddyFloating::SaveAllPositions();
    // Removing the label and its mark puts things back as before any label was opened;
    // GetUserFloating then has to bring both buddy and position from the registry. Its callback
    // passes true, which leaves out the shift of 15 pixels used for a drop.
    delete TFrm_BuddyFloating::OpenLabels().front();
    lee.SetFloating(0);
    TRegInfo::GetUserFloating(TRegInfoContext{*user}, [&](TBuddyInfo &buddy, const QPoint &position) {
        TFrm_BuddyFloating::OpenFloating(context, buddy, position, true);
    });
    ASSERT_EQ(TFrm_BuddyFloating::OpenLabels().size(), 1u);
    TFrm_BuddyFloating *label = TFrm_BuddyFloating::OpenLabels().front();
    EXPECT_EQ(label->pos(), QPoint(123, 45));

    // The buddy leaves the list: the menu offers nothing and each action says why.
    user->BuddyList().DeleteBuddy(QByteArray(), "org.lee", "G1", KindSet({1}));
    // Called directly, since no menu is popped up here; it sets the entries according to whether
    // the buddy is still in the list.
    label->PrepareMenu();
    EXPECT_FALSE(label->Pum_Floating->findChild<QAction *>(QStringLiteral("MI_SendMsg"))->isEnabled());
    // The actions are run although their menu entries are off, so each has to look for the buddy
    // itself and refuse with its own text.
    label->RunChat();
    label->RunNote();
    label->RunFile();
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("해당 사용자가 대화 상대에 존재하지 않아 대화 하기를 할 수 없습니다."),
                           QStringLiteral("해당 사용자가 대화 상대에 존재하지 않아 쪽지를 보낼 수 없습니다."),
                           QStringLiteral("해당 사용자가 대화 상대에 존재하지 않아 파일 보내기를 할 수 없습니다.")}));
    delete label;
}
