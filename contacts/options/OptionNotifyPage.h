#pragma once
// Page 4 ("알림"): notifications of logins, chats and files, how a received note shows, and
// the first fourteen notice sources. Page 8 (no button of its own) has the other sources.

#include "contacts/options/NoticeSourceRows.h"
#include "contacts/options/OptionPage.h"

#include <memory>

class TOptionNotifyPage final : public TOptionPage
{
    Q_OBJECT
public:
    explicit TOptionNotifyPage(QWidget *parent);

    void Load(const TOptionSettings &settings) override;
    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override;

    QCheckBox *Chb_Notify_BuddyLogon, *Chb_Notify_Dialog, *Chb_Notify_CompleteFile;
    QCheckBox *Chb_Msg_View, *Chb_Msg_ViewTime, *Chb_Msg_ViewSize;
    QComboBox *Cb_Msg_View_Type;
    QLineEdit *Edt_Msg_ViewTimeValue;

private:
    std::unique_ptr<TNoticeSourceRows> FSources;
};

class TOptionMoreSourcesPage final : public TOptionPage
{
    Q_OBJECT
public:
    explicit TOptionMoreSourcesPage(QWidget *parent);

    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override { FSources->Reset(); }

private:
    std::unique_ptr<TNoticeSourceRows> FSources;
};
