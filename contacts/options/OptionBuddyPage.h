#pragma once
// Page 2 ("친구"): the users who hold the user as a buddy, asked of the server at most once in
// five seconds and filled page by page as the answers arrive.

#include "contacts/options/OptionPage.h"

class QListWidget;
class QTimer;
class TBuddyInfo;

class TOptionBuddyPage final : public TOptionPage
{
    Q_OBJECT
public:
    static constexpr int RefreshGuardMs = 5000;
    static constexpr int PageRows = 100;

    TOptionBuddyPage(const TOptionEnvironment &environment, QWidget *parent);

    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;

    // One entry of an answer: index and count within its page; code "10" carries a user.
    void ReceiveRefBuddyList(int index, int count, const TBuddyInfo &buddy, const QByteArray &code);

    QListWidget *Lv_RefBuddy;
    QLabel *Lbl_RefBuddyCount;
    QPushButton *MImg_RefBuddyView;
    QWidget *Pnl_RefBuddyWait;
    QTimer *Tm_Refresh_RefBuddy;

    void MImg_RefBuddyViewClick();

private:
    void ShowCount();

    TOptionEnvironment FEnvironment;
};
