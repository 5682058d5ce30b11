// Pictures of every page of the options window, signed in, for a person to look at: saved only
// with ORLIN_SCREENSHOT_DIR set (best under Xvfb with QT_QPA_PLATFORM=xcb).
#include "OptionFixture.h"
#include "client/Screenshot.h"
#include "contacts/options/OptionAudioPage.h"
#include "contacts/options/OptionBuddyPage.h"

#include <QListWidget>

using OptionScreenshot = OptionFixture;

// Fills the record with sample settings, opens the window once and walks through its pages, saving
// one picture for each.
TEST_F(OptionScreenshot, EveryPage)
{
    if (qEnvironmentVariableIsEmpty("ORLIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "no ORLIN_SCREENSHOT_DIR";
    // These values are set before Open, because the window fills its controls from the record as
    // it opens.
    user->SkinEnabled = true;
    user->UserMenuSettingValue = QStringLiteral("0,2,3");
    user->AwayStatus = QStringLiteral("회의 중입니다.");
    user->NoteHead = QStringLiteral("안녕하세요, 개발팀 김나입니다.");
    user->NoteTail = QStringLiteral("좋은 하루 되세요.");
    user->FileFolder = QStringLiteral("/home/kim/Documents/Tavin군 메신저 받은 파일");
    Open();
    dialog->show();
    // The two entries go straight into the page, numbered 0 and 1 out of 2, so the list has rows
    // to show without a server.
    dialog->BuddyPage->ReceiveRefBuddyList(0, 2, Record("org.lee"), "10");
    dialog->BuddyPage->ReceiveRefBuddyList(1, 2, Record("org.park"), "10");
    // Pairs each page with the middle part of its file name: pgNoteText is saved as
    // options-note-text.png.
    const std::pair<int, const char *> pages[] = {
        {TFrm_Option::pgCommon, "common"},       {TFrm_Option::pgAction, "action"},
        {TFrm_Option::pgBuddy, "buddy"},         {TFrm_Option::pgPrivacy, "privacy"},
        {TFrm_Option::pgNotify, "notify"},       {TFrm_Option::pgSound, "sound"},
        {TFrm_Option::pgMessage, "message"},     {TFrm_Option::pgAudioChat, "audio"},
        {TFrm_Option::pgMoreSources, "sources"}, {TFrm_Option::pgMenuSetting, "menu"},
        {TFrm_Option::pgNoteText, "note-text"},
    };
    for (const auto &[page, name] : pages) {
        dialog->SelectPage(page);
        SaveScreenshot(*dialog, QStringLiteral("options-%1.png").arg(QLatin1String(name)));
    }
}
