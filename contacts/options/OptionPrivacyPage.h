#pragma once
// Page 3 (no button of its own): the allowed and the blocked partners. Apply tells the server
// of every entry that changed sides. Nothing in the program fills these lists yet.

#include "contacts/options/OptionPage.h"

class QListWidget;
class TBuddyInfo;

class TOptionPrivacyPage final : public TOptionPage
{
    Q_OBJECT
public:
    TOptionPrivacyPage(const TOptionEnvironment &environment, QWidget *parent);

    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    // Sends the block and unblock commands; nothing while logged out.
    void Store(TOptionSettings &settings, bool loggedIn) const override;

    void AddEntry(bool blocked, const QString &caption, const TBuddyInfo &buddy);

    QListWidget *Lv_AllowBuddy, *Lv_BlockBuddy;
    QPushButton *MImg_BlockA, *MImg_BlockB;

private:
    static void MoveSelected(QListWidget *from, QListWidget *to);

    TOptionEnvironment FEnvironment;
};
