// The lock and auto-save dialogs, and the opening operation that puts the lock before the box.
#include "MessageBoxWindowFixture.h"
#include "core/MButtonImage.h"
#include "core/uListFormBase.h"
#include "core/uModalFormBase.h"
#include "history/uHistoryDialogs.h"
#include "history/uHistoryFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The form is found by its class name as a string plus an empty key. The static_cast checks
// nothing, so the string has to name the same class as the cast. A null result means no box is
// open, which the tests rely on.
TFrm_History *OpenBox()
{
    return static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
}

TFrm_LockHistory *OpenLock()
{
    return static_cast<TFrm_LockHistory *>(TModalFormBase::FindForm(QStringLiteral("TFrm_LockHistory"), QString()));
}

} // namespace

// Every test here starts with the history lock on and the menu already used once, so the lock
// dialog is up before the test body runs.
class LockDialogTest : public MessageBoxWindowFixture
{
protected:
    void SetUp() override
    {
        MessageBoxWindowFixture::SetUp();
        // Has to be set before ShowHistoryForm, which decides there whether the password is asked
        // for first.
        user->LockHistory = true;
        store.ShowHistoryForm(Context());
    }
    TDmHistory &store = history;
};

TEST_F(LockDialogTest, TheMenuAsksForThePasswordFirst)
{
    EXPECT_EQ(OpenBox(), nullptr);
    ASSERT_NE(OpenLock(), nullptr);
    EXPECT_EQ(OpenLock()->windowTitle(), QStringLiteral("통합메시지함 잠금 해제"));
    // Asking again shows the same dialog.
    TFrm_LockHistory *first = OpenLock();
    store.ShowHistoryForm(Context());
    EXPECT_EQ(OpenLock(), first);
}

TEST_F(LockDialogTest, EnterWithTheRightPasswordOpensTheBox)
{
    TFrm_LockHistory *lock = OpenLock();
    ASSERT_NE(lock, nullptr);
    QTest::keyClicks(lock->Edt_PWD, QStringLiteral("secret"));
    QTest::keyClick(lock->Edt_PWD, Qt::Key_Return);
    // Runs the events the key press left queued, so the look-ups below see the forms as they end
    // up.
    QApplication::processEvents();
    EXPECT_NE(OpenBox(), nullptr);
    EXPECT_EQ(OpenLock(), nullptr);
    // An open box comes to the front without a password.
    store.ShowHistoryForm(Context());
    // LockHistory is still true here, so the open box alone is what spares the password.
    EXPECT_EQ(OpenLock(), nullptr);
}

TEST_F(LockDialogTest, WrongAndEmptyPasswordsAreRefused)
{
    TFrm_LockHistory *lock = OpenLock();
    // "Secret" differs from the accepted "secret" only in case, and the null QString stands for an
    // empty field.
    for (const QString &typed : {QStringLiteral("Secret"), QString()}) {
        lock->Edt_PWD->setText(typed);
        lock->MImg_OKClick();
        // takeLast removes the message, so the second round can't pass on the one left by the
        // first.
        EXPECT_EQ(services->Calls.takeLast(), QStringLiteral("ShowInformation 비밀번호가 일치하지 않습니다."));
        EXPECT_EQ(OpenLock(), lock);
        EXPECT_EQ(lock->Edt_PWD->text(), typed);
    }
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(LockDialogTest, EscClosesWithoutOpeningTheBoxAndALockedMessengerShowsItsPopup)
{
    // Set after SetUp has already opened the dialog, so it is the closing that must take notice of
    // it.
    user->Locked = true;
    QTest::keyClick(OpenLock()->Edt_PWD, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(OpenLock(), nullptr);
    EXPECT_EQ(OpenBox(), nullptr);
    // The whole list is compared, so any further recorded service call fails the test too.
    EXPECT_EQ(services->Calls, QStringList{QStringLiteral("Tm_LockTimer")});
}

TEST(LockPassword, ComparesDigestsAndNeverMatchesAnEmptyStoredOne)
{
    // The stored side is the SHA-256 digest as hex text, while the first argument of
    // PasswordMatches is the plain text typed.
    const QString stored = QString::fromLatin1(TEncryptClass::SHA256Hex("pw"));
    EXPECT_TRUE(TFrm_LockHistory::PasswordMatches(QStringLiteral("pw"), stored));
    // The trailing space counts: input is not trimmed before it is hashed.
    EXPECT_FALSE(TFrm_LockHistory::PasswordMatches(QStringLiteral("pw "), stored));
    EXPECT_FALSE(TFrm_LockHistory::PasswordMatches(QString(), QString()));
    EXPECT_FALSE(TFrm_LockHistory::PasswordMatches(QStringLiteral("pw"), QString()));
}

class AutoSaveDialogTest : public MessageBoxWindowFixture
{
protected:
    // Looks the dialog up afresh on each call, so it gives null once the dialog has closed and no
    // stale pointer is kept.
    TFrm_AutoSaveHistory *Dialog()
    {
        return static_cast<TFrm_AutoSaveHistory *>(
            TModalFormBase::FindForm(QStringLiteral("TFrm_AutoSaveHistory"), QString()));
    }
    TDmHistory &store = history;
};

TEST_F(AutoSaveDialogTest, OkWithThePreselectionsStoresNotesAndNotDialogs)
{
    // 0 means not chosen yet. One choice still at 0 is enough to bring the question up, even with
    // the other already made.
    user->AutoSaveHistoryMsg3 = 1;
    user->AutoSaveHistoryDialog3 = 0;
    store.CheckAutoSaveSetting(Context());
    ASSERT_NE(Dialog(), nullptr);
    Dialog()->MImg_OKClick();
    QApplication::processEvents();
    EXPECT_EQ(user->AutoSaveHistoryMsg3, 1);
    EXPECT_EQ(user->AutoSaveHistoryDialog3, 2);
    EXPECT_EQ(Dialog(), nullptr);
    // Both chosen: no question after the next login.
    store.CheckAutoSaveSetting(Context());
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(AutoSaveDialogTest, EnterInAComboActsAsOkAndEscChangesNothing)
{
    user->AutoSaveHistoryMsg3 = 0;
    user->AutoSaveHistoryDialog3 = 0;
    store.CheckAutoSaveSetting(Context());
    // Picked but not confirmed: were it stored on selection, the value checked after Esc would be
    // 3 instead of 0.
    Dialog()->Cb_AutoSaveHistoryDialog->setCurrentIndex(2);
    QTest::keyClick(Dialog(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(user->AutoSaveHistoryDialog3, 0);

    // Both settings are still 0 after Esc, so the question comes again, and both combos are set
    // anew.
    store.CheckAutoSaveSetting(Context());
    Dialog()->Cb_AutoSaveHistoryMsg->setCurrentIndex(1);
    Dialog()->Cb_AutoSaveHistoryDialog->setCurrentIndex(2);
    QTest::keyClick(Dialog()->Cb_AutoSaveHistoryDialog, Qt::Key_Return);
    QApplication::processEvents();
    // The stored value is the combo index plus one, which keeps 0 free for "not chosen": index 1
    // gives 2 and index 2 gives 3.
    EXPECT_EQ(user->AutoSaveHistoryMsg3, 2);
    EXPECT_EQ(user->AutoSaveHistoryDialog3, 3);
}

TEST_F(AutoSaveDialogTest, SaysTheHistoryStaysOnThisComputer)
{
    user->AutoSaveHistoryMsg3 = 0;
    store.CheckAutoSaveSetting(Context());
    QStringList texts;
    // findChildren searches nested widgets as well, so the check doesn't depend on the dialog's
    // layout.
    for (QLabel *label : Dialog()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("저장 내용은 이 컴퓨터에 저장이 됩니다.")));
    // The texts are joined so that the word for encryption is caught inside a longer label too,
    // whereas the check above needs one label with exactly that sentence.
    EXPECT_FALSE(texts.join(QString()).contains(QStringLiteral("암호화")));
}
