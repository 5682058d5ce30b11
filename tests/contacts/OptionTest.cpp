// The options window over a recording main window: what Apply stores, the number and choice
// rules, reset, the logged-out state, the user menu and the event sound rows.
#include "OptionFixture.h"
#include "contacts/options/OptionMenuPage.h"
#include "contacts/options/OptionSoundPage.h"
#include "core/RegInfo.h"
#include "core/uFormBase.h"
#include "core/uType.h"
#include "platform/Registry.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using OptionTest = OptionFixture;

namespace {

// Gives -999 when the key or the value is missing. No test here expects that number, so a setting
// that was not written cannot pass for a stored 0.
int StoredInteger(const QString &key, const QString &name)
{
    platform::Registry reg;
    return reg.openKey(key, false) && reg.valueExists(name) ? reg.readInteger(name) : -999;
}

} // namespace

// Changes controls on several pages, applies once, and follows the values through the user record
// into the registry. The remaining checks cover what the main window was told.
TEST_F(OptionTest, ApplyPutsEveryPageIntoTheStoredSettings)
{
    Open();
    Check("Chb_Autorun")->setChecked(false);
    Check("Chb_Magnetic")->setChecked(false);
    Combo("Cb_Msg_View_Type")->setCurrentIndex(1);
    Edit("Edt_AutoAwayValue")->setText(QStringLiteral("25"));
    // The settings behind this list count from 1 while the list counts from 0, so index 2 is
    // stored as 3. Cb_SendMsgInOffline below works the same way, but Cb_Msg_View_Type stores its
    // index unchanged.
    Combo("Cb_DefaultService")->setCurrentIndex(2);
    Check("Chb_Notify2_Saeall_MW")->setChecked(false);
    // The second item means closing by hand, so the stored IsAutoClose flag becomes 0. The time
    // typed on the next line is stored all the same.
    Combo("Cb_Notify2_Ehojo")->setCurrentIndex(1);
    Edit("Edt_Notify2_Time_Ehojo")->setText(QStringLiteral("30"));
    Combo("Cb_SendMsgInOffline")->setCurrentIndex(1);
    Edit("Edt_AwayStatus")->setText(QStringLiteral("회의 중"));
    Find<QPlainTextEdit>("Mm_MsgHead")->setPlainText(QStringLiteral("안녕"));
    dialog->Btn_ApplyClick();

    TRegInfoContext reg{*user};
    // Writes the record out to the registry, which is where StoredInteger reads from: first the
    // values shared under MessengerKey, then those under the user's own key.
    TRegInfo::SetCommonRegInfo(reg, false);
    TRegInfo::SetUserRegInfo(reg);
    const QString common = TRegInfo::MessengerKey, own = TRegInfo::UserKey(*user);
    EXPECT_EQ(StoredInteger(common, "AutoRun3"), 0);
    EXPECT_EQ(StoredInteger(common, "Magnetic"), 0);
    EXPECT_EQ(StoredInteger(common, "ViewMsgPos"), 1);
    EXPECT_EQ(StoredInteger(common, "SendMsgInOffline"), 2);
    EXPECT_EQ(StoredInteger(own, "AutoAwayTime"), 25);
    EXPECT_EQ(StoredInteger(own, "DefaultService5"), 3);
    EXPECT_EQ(StoredInteger(own, "Notify2_View_Saeall_MW"), 0);
    EXPECT_EQ(StoredInteger(own, "Notify2_IsAutoClose_Ehojo"), 0);
    EXPECT_EQ(StoredInteger(own, "Notify2_AutoCloseTime_Ehojo"), 30);
    EXPECT_EQ(user->AwayStatus, QStringLiteral("회의 중"));
    EXPECT_EQ(user->NoteHead, QStringLiteral("안녕"));
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ApplyViewOptions")));
    // The main window gets each text escaped once. The footer was left empty, so nothing may
    // follow its = sign, and contains compares whole entries.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SendUCR MESSAGE_HEAD=") +
                                    QString::fromUtf8(EncodeDOP(QByteArray("안녕"))) + QStringLiteral(" MESSAGE_TAIL=")));
    // Closing hands the changed flag on.
    main.Calls.clear();
    // The calls were cleared just before, so the comparison below also shows that closing makes
    // this one call and no other.
    dialog->close();
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("ApplyOptions true")});
}

// Puts values straight into the record, past the controls, and checks which item the window shows
// for them. The fallback belongs to each setting and is not simply the first or the nearest item.
TEST_F(OptionTest, StoredChoicesOutOfRangeShowTheFallbackItem)
{
    struct Case
    {
        const char *what;
        std::function<void(TUserInfo &)> store;
        const char *combo;
        const char *shown;
    };
    // Values such as 3 for the service lie within the range and show their own item, while 0 and 4
    // both fall back to sending a note. The two history settings differ: 3 falls back to saving
    // for notes but to asking for chats.
    const Case cases[] = {
        {"service 0", [](TUserInfo &u) { u.DefaultService5 = 0; }, "Cb_DefaultService", "쪽지 보내기"},
        {"service 4", [](TUserInfo &u) { u.DefaultService5 = 4; }, "Cb_DefaultService", "쪽지 보내기"},
        {"service 3", [](TUserInfo &u) { u.DefaultService5 = 3; }, "Cb_DefaultService", "미니대화 하기"},
        {"offline 0", [](TUserInfo &u) { u.SendMsgInOffline = 0; }, "Cb_SendMsgInOffline", "전송 여부 확인하기"},
        {"offline 4", [](TUserInfo &u) { u.SendMsgInOffline = 4; }, "Cb_SendMsgInOffline", "전송 여부 확인하기"},
        {"notes 3", [](TUserInfo &u) { u.AutoSaveHistoryMsg3 = 3; }, "Cb_AutoSaveHistoryMsg", "자동 저장하기"},
        {"chats 0", [](TUserInfo &u) { u.AutoSaveHistoryDialog3 = 0; }, "Cb_AutoSaveHistoryDialog", "자동 저장하기"},
        {"chats 3", [](TUserInfo &u) { u.AutoSaveHistoryDialog3 = 3; }, "Cb_AutoSaveHistoryDialog", "저장 여부 확인하기"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.store(*user);
        Open();
        EXPECT_EQ(Combo(c.combo)->currentText(), QString::fromUtf8(c.shown));
        // Each round needs a window that reads the record anew. Values from earlier rounds stay in
        // the record, which does no harm because a round looks only at its own list.
        delete dialog.data();
    }
}

// Checks the number boxes in two ways: typed keys are corrected in the box itself, while a text
// set by code is corrected only in what Apply stores.
TEST_F(OptionTest, TypedNumbersKeepToTheirRangesAndBadTextsStoreTheFallback)
{
    Open();
    struct Case
    {
        const char *edit, *typed, *shown;
    };
    // The away box takes 1 to 99: typing 100 passes through 1 and 10, and the third key makes it
    // fall back to 1. The notice time still takes 999, and with 1000 it falls back to 5, not 1.
    const Case typing[] = {
        {"Edt_AutoAwayValue", "0", "1"},         {"Edt_AutoAwayValue", "100", "1"},
        {"Edt_AutoAwayValue", "99", "99"},       {"Edt_Msg_ViewTimeValue", "1000", "1"},
        {"Edt_Notify2_Time_Ehojo", "1000", "5"}, {"Edt_Notify2_Time_Ehojo", "999", "999"},
    };
    for (const Case &c : typing) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
        // keyClicks types into whatever the box already holds, so the old number has to go first.
        Edit(c.edit)->clear();
        QTest::keyClicks(Edit(c.edit), QString::fromLatin1(c.typed));
        EXPECT_EQ(Edit(c.edit)->text(), QString::fromLatin1(c.shown));
    }
    // Texts that are no number: empty, or set without typing.
    Edit("Edt_AutoAwayValue")->setText(QString());
    // setText does not count as typing, so the bad text can stay in the box until Apply reads it.
    Edit("Edt_Msg_ViewTimeValue")->setText(QStringLiteral("x"));
    Edit("Edt_Notify2_Time_Saeall")->setText(QStringLiteral("-3"));
    dialog->Btn_ApplyClick();
    EXPECT_EQ(user->AutoAwayTime, 1);
    EXPECT_EQ(user->ViewMsgContinueTime, 1);
    // Slot 8 belongs to Saeall, whose -3 is replaced by the fallback 5. Slot 14 belongs to Ehojo
    // and keeps the 999 typed in the last row of the table.
    EXPECT_EQ(user->NotifyAutoCloseTime[8], 5);
    EXPECT_EQ(user->NotifyAutoCloseTime[14], 999);
}

// Runs the reset twice: once followed by closing, which must leave the record alone, and once
// followed by OK, which must store the defaults.
TEST_F(OptionTest, ResetChangesOnlyTheControlsUntilOkStoresIt)
{
    // These three values are the opposite of the defaults or differ from them, so each later check
    // can tell a reset from an untouched setting.
    user->Magnetic = false;
    user->ViewMsgPos = 0;
    user->UserInfoShow = true;
    Open();
    // Moving the slider reaches the main window at once, without Apply; the reset below moves it
    // again and so sends 200.
    Find<QSlider>("Tbar_Transparent")->setValue(120);
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ApplyTransparency 120")));
    dialog->MImg_OK_R_DefautClick();
    EXPECT_TRUE(Check("Chb_Magnetic")->isChecked());
    EXPECT_FALSE(Check("Chb_Userinfo")->isChecked());
    EXPECT_TRUE(Check("Chb_Notify2_Saeall_MW")->isChecked());
    EXPECT_FALSE(Check("Chb_Notify2_Saeall")->isChecked());
    // The bars act at once.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ApplyTransparency 200")));
    // Nothing was applied, so closing reports false and the record keeps the values set at the
    // start, although the controls showed the defaults.
    dialog->close();
    EXPECT_FALSE(user->Magnetic);
    EXPECT_EQ(user->ViewMsgPos, 0);
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ApplyOptions false")));

    Open();
    dialog->MImg_OK_R_DefautClick();
    dialog->MImg_OKClick();
    EXPECT_TRUE(user->Magnetic);
    EXPECT_EQ(user->ViewMsgPos, 3);
    EXPECT_FALSE(user->UserInfoShow);
    // Slots 10 and 8 are the stored side of the Saeall_MW and Saeall boxes checked above: the
    // reset turns the first on and the second off.
    EXPECT_TRUE(user->NotifyView[10]);
    EXPECT_FALSE(user->NotifyView[8]);
}

// A logged-out window must neither show nor overwrite the settings of a user. The record is given
// odd values first, and the same window is later signed in to show that they were still there.
TEST_F(OptionTest, LoggedOutShowsDefaultsStoresNoUserSettingsAndRefillsOnSignIn)
{
    user->LoginState = 0;
    // These differ from the defaults the window shows when logged out (5 seconds, closing by
    // itself), so a value leaking from the record into the controls would be seen.
    user->NotifyView.fill(false);
    user->NotifyAutoClose.fill(false);
    user->NotifyAutoCloseTime.fill(42);
    user->UserMenuSettingValue = QStringLiteral("3,1");
    user->AwayStatus = QStringLiteral("자리 비움");
    Open();
    for (int i = 0; i < TOptionSettings::SourceCount; ++i) {
        const QString name = QLatin1String(NoticeSources[i].ControlName);
        SCOPED_TRACE(name.toStdString());
        auto *view = dialog->findChild<QCheckBox *>(QStringLiteral("Chb_Notify2_") + name);
        // Without a user the default tick depends only on whether the source is active, and the
        // box is locked either way.
        EXPECT_EQ(view->isChecked(), NoticeSourceActive(i));
        EXPECT_FALSE(view->isEnabled());
        EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("Cb_Notify2_") + name)->currentText(),
                  QStringLiteral("자동"));
        EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("Edt_Notify2_Time_") + name)->text(), "5");
    }
    auto *cover = Find<QLabel>("Pnl_MenuLogin");
    // isVisibleTo is true only if no parent between the label and the window is hidden, so the
    // page has to be in front first.
    dialog->SelectPage(TFrm_Option::pgMenuSetting);
    EXPECT_TRUE(cover->isVisibleTo(dialog));
    EXPECT_EQ(cover->text(), QStringLiteral("로그인 후 설정 가능합니다."));
    EXPECT_FALSE(Find<QTableWidget>("SG_SetUserMenu")->isEnabled());
    EXPECT_TRUE(Edit("Edt_AwayStatus")->text().isEmpty());

    // Apply still runs while logged out, but the user's own fields keep their values and the main
    // window is not asked to apply the view options.
    dialog->Btn_ApplyClick();
    EXPECT_FALSE(user->NotifyView[1]);
    EXPECT_EQ(user->NotifyAutoCloseTime[1], 42);
    EXPECT_EQ(user->UserMenuSettingValue, QStringLiteral("3,1"));
    EXPECT_EQ(user->AwayStatus, QStringLiteral("자리 비움"));
    EXPECT_FALSE(main.Calls.contains(QStringLiteral("ApplyViewOptions")));

    // Signing in while the window is open fills it from the record; inactive sources stay off.
    user->LoginState = 2;
    // Every source is switched on in the record, the inactive ones too, so the unticked Bizletter
    // box below shows that being inactive outweighs the stored value.
    user->NotifyView.fill(true);
    // Tells the open windows that the login state has changed; the options window then refills
    // itself without being opened again.
    TFormBase::BroadcastLoginState();
    EXPECT_TRUE(Check("Chb_Notify2_Onnara_DCT_All")->isEnabled());
    EXPECT_TRUE(Check("Chb_Notify2_Onnara_DCT_All")->isChecked());
    EXPECT_FALSE(Check("Chb_Notify2_Bizletter")->isChecked());
    EXPECT_FALSE(Check("Chb_Notify2_Bizletter")->isEnabled());
    // The record has automatic closing off for each source, so the list moves from automatic to
    // manual, and the time box moves from 5 to the stored 42.
    EXPECT_EQ(Combo("Cb_Notify2_Onnara_DCT_All")->currentText(), QStringLiteral("수동"));
    EXPECT_EQ(Edit("Edt_Notify2_Time_Etc")->text(), "42");
    EXPECT_FALSE(cover->isVisibleTo(dialog));
    EXPECT_EQ(Edit("Edt_AwayStatus")->text(), QStringLiteral("자리 비움"));
    EXPECT_EQ(Find<QTableWidget>("SG_SetUserMenu")->rowCount(), 2);
}

// The checks build on one another: each starts from the rows the one before it left, so their
// order cannot be changed.
TEST_F(OptionTest, UserMenuRowsAddDeleteAndMove)
{
    user->UserMenuSettingValue = QStringLiteral("2");
    Open();
    TOptionMenuPage *menu = dialog->MenuPage;
    // Runs the actions in order, applies, and returns the menu as it was stored: the ids of the
    // rows from top to bottom, joined by commas.
    auto steps = [&](const QList<std::function<void()>> &actions) {
        for (const auto &action : actions)
            action();
        dialog->Btn_ApplyClick();
        return user->UserMenuSettingValue;
    };
    // Takes the row number in the full list as the command id, so it relies on row n holding id n.
    // The id is captured by value because the action runs after add has returned.
    auto add = [&](int id) {
        return [&, id] {
            menu->SG_AllUserMenu->selectRow(id);
            menu->Btn_AddMenuClick();
        };
    };
    auto select = [&](int row) { return [&, row] { menu->SG_SetUserMenu->selectRow(row); }; };
    EXPECT_EQ(menu->SG_SetUserMenu->item(0, 1)->text(), QStringLiteral("대화하기"));
    // Without the skin's pictures the first column shows nothing, never the bare id.
    for (QTableWidget *grid : {menu->SG_AllUserMenu, menu->SG_SetUserMenu})
        for (int row = 0; row < grid->rowCount(); ++row)
            EXPECT_TRUE(grid->item(row, 0)->text().isEmpty()) << row;
    // A second add of an id already listed changes nothing; the added row is selected.
    EXPECT_EQ(steps({add(5), add(2), add(6)}), QStringLiteral("2,5,6"));
    EXPECT_EQ(menu->SG_SetUserMenu->currentRow(), 2);
    // Moving up swaps the selected 6 with the 5 above it, and the selection goes along from row 2
    // to row 1, so a further press would move the same command.
    EXPECT_EQ(steps({[&] { menu->Btn_UpMenuClick(); }}), QStringLiteral("2,6,5"));
    EXPECT_EQ(menu->SG_SetUserMenu->currentRow(), 1);
    EXPECT_EQ(steps({select(0), [&] { menu->Btn_DelMenuClick(); }}), QStringLiteral("6,5"));
    // The lower row goes first, so the remaining one is still row 0 when it is selected. With
    // nothing left, the stored text is empty.
    EXPECT_EQ(steps({select(1), [&] { menu->Btn_DelMenuClick(); }, select(0), [&] { menu->Btn_DelMenuClick(); }}),
              QString());
    // The last row is emptied, not removed; the next add fills it.
    EXPECT_EQ(menu->SG_SetUserMenu->rowCount(), 1);
    // 0 is a real command id, so a menu holding it is stored as "0" and not as the empty text of a
    // menu without commands.
    EXPECT_EQ(steps({add(0)}), QStringLiteral("0"));
    EXPECT_EQ(menu->SG_SetUserMenu->rowCount(), 1);
    EXPECT_TRUE(TOptionMenuPage::CommandName(QStringLiteral("7")).isEmpty());
}

// Walks three rows through the choices of the sound list and reads back the stored result, with
// row 1 left alone for comparison.
TEST_F(OptionTest, SoundRowsStoreTheirSourceAndAMissingFileAsAnEmptyPath)
{
    Open();
    TOptionSoundPage *sounds = dialog->SoundPage;
    // The change handler works on the current row, so the row has to be selected before the choice
    // is passed on.
    auto choose = [&](int row, int item) {
        sounds->Lv_Sound->setCurrentItem(sounds->Lv_Sound->topLevelItem(row));
        sounds->Cb_SoundSelectChange(item);
    };
    EXPECT_EQ(sounds->Lv_Sound->topLevelItem(2)->text(1), QStringLiteral("기본 설정"));
    choose(0, 0);
    EXPECT_EQ(sounds->Lv_Sound->topLevelItem(0)->text(1), QStringLiteral("사용 안함"));
    // A row that is switched off has nothing to play, so the play button is locked.
    EXPECT_FALSE(sounds->MImg_SoundPlay->isEnabled());
    choose(2, 2); // "기본 설정" names no file: the path is emptied
    EXPECT_TRUE(sounds->Lv_Sound->topLevelItem(2)->text(1).isEmpty());
    EXPECT_TRUE(sounds->MImg_SoundFind->isEnabled());
    // The file has to exist before row 3 is turned into a file row, since a path without a file
    // would be emptied as in row 2.
    WriteTestSound(QByteArray(4, '\0'));
    const QString clip = registry.filePath(QStringLiteral("TestSound.wav"));
    sounds->Lv_Sound->topLevelItem(3)->setText(1, clip);
    choose(3, 2); // an existing file stays
    // The box works the opposite way from the field: ticked, it stores UseSound as false.
    Check("Chb_UseSound")->setChecked(true);
    dialog->Btn_ApplyClick();
    const TSoundInfo &stored = *user->SoundInfo();
    EXPECT_FALSE(stored.UseSound);
    EXPECT_EQ(stored.Item(0).Source, ssNone);
    EXPECT_EQ(stored.Item(1).Source, ssBuiltIn);
    // Row 1 was not touched, so it must still equal a newly built TSoundInfo.
    EXPECT_EQ(stored.Item(1).SoundName, TSoundInfo().Item(1).SoundName);
    EXPECT_EQ(stored.Item(2).Source, ssUserFile);
    EXPECT_TRUE(stored.Item(2).SoundName.isEmpty());
    EXPECT_EQ(stored.Item(3).SoundName, clip);
    // The stored record of a file row: source 2 at byte 4.
    EXPECT_EQ(stored.Item(2).ToRecord().at(4), char(2));
}
