/*
 * These two pages share one list of notice sources, split by index, and delegate its rows to
 * TNoticeSourceRows. The first page also owns the general notification switches and the way a
 * received note is shown; these are filled by Load and stored regardless of login. The source rows
 * are filled by ChangeLoginState and stored only while logged in.
 */
#include "contacts/options/OptionNotifyPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The split point of the source list: indexes 0 to 13 go to the first page and 14 onwards to the
// second. Both constructors derive their bounds from it, so changing it leaves no gap or overlap.
constexpr int FirstPageSources = 14;
} // namespace

TOptionNotifyPage::TOptionNotifyPage(QWidget *parent)
    : TOptionPage("TS_Notify", parent)
{
    Chb_Notify_BuddyLogon =
        AddCheck(Column, "Chb_Notify_BuddyLogon", QStringLiteral("마이리스트가 로그인하면 알려주기"));
    Chb_Notify_Dialog = AddCheck(Column, "Chb_Notify_Dialog", QStringLiteral("새 대화 메시지를 받으면 알려주기"));
    Chb_Notify_CompleteFile =
        AddCheck(Column, "Chb_Notify_CompleteFile", QStringLiteral("파일 전송 및 수신이 완료되면 알려주기"));
    Chb_Msg_View = AddCheck(Column, "Chb_Msg_View", QStringLiteral("새 쪽지를 받으면 화면에 표시"));
    Cb_Msg_View_Type = AddCombo(Column, "Cb_Msg_View_Type",
                                {QStringLiteral("화면 왼쪽 위"), QStringLiteral("화면 왼쪽 아래"),
                                 QStringLiteral("화면 오른쪽 위"), QStringLiteral("화면 오른쪽 아래"),
                                 QStringLiteral("화면 가운데")});
    auto *timeRow = new QHBoxLayout;
    Chb_Msg_ViewTime = new QCheckBox(QStringLiteral("다음 시간동안 쪽지를 화면에 표시"), this);
    Chb_Msg_ViewTime->setObjectName(QStringLiteral("Chb_Msg_ViewTime"));
    // A typed 0 or 1000 is replaced by 1 at once. An empty edit is tolerated while typing, and
    // Store turns it into 1.
    Edt_Msg_ViewTimeValue = MakeNumberEdit("Edt_Msg_ViewTimeValue", 1, 999, 1);
    timeRow->addWidget(Chb_Msg_ViewTime);
    timeRow->addWidget(Edt_Msg_ViewTimeValue);
    timeRow->addWidget(new QLabel(QStringLiteral("초"), this));
    timeRow->addStretch(1);
    Column->addLayout(timeRow);
    Chb_Msg_ViewSize =
        AddCheck(Column, "Chb_Msg_ViewSize", QStringLiteral("상대방이 쪽지를 보낼 때의 창 크기 그대로 보기"));
    FSources = std::make_unique<TNoticeSourceRows>(this, Column, 0, FirstPageSources - 1);
    Column->addStretch(1);
}

void TOptionNotifyPage::Load(const TOptionSettings &s)
{
    Chb_Notify_BuddyLogon->setChecked(s.NotifyBuddyLogin);
    Chb_Notify_Dialog->setChecked(s.NotifyDialog);
    Chb_Notify_CompleteFile->setChecked(s.NotifyCompleteFile);
    Chb_Msg_View->setChecked(s.ViewMsg);
    // With five items a stored 4 is kept, while 5 or more would select nothing and so becomes item
    // 0. The stored type is unsigned, so no lower check is needed.
    Cb_Msg_View_Type->setCurrentIndex(s.ViewMsgPos < Cb_Msg_View_Type->count() ? s.ViewMsgPos : 0);
    Chb_Msg_ViewTime->setChecked(s.ViewMsgConitue);
    // Text set from code does not pass the edit's typing check, so Store has to check the range
    // again.
    Edt_Msg_ViewTimeValue->setText(QString::number(s.ViewMsgContinueTime));
    Chb_Msg_ViewSize->setChecked(s.ViewMsgSize);
}

void TOptionNotifyPage::ChangeLoginState(const TOptionSettings &s, bool loggedIn)
{
    FSources->ChangeLoginState(s, loggedIn);
}

void TOptionNotifyPage::Store(TOptionSettings &s, bool loggedIn) const
{
    s.NotifyBuddyLogin = Chb_Notify_BuddyLogon->isChecked();
    s.NotifyDialog = Chb_Notify_Dialog->isChecked();
    s.NotifyCompleteFile = Chb_Notify_CompleteFile->isChecked();
    s.ViewMsg = Chb_Msg_View->isChecked();
    // A combo without a selection reports -1, which would wrap to 255 in the unsigned byte.
    s.ViewMsgPos = quint8(qMax(0, Cb_Msg_View_Type->currentIndex()));
    s.ViewMsgConitue = Chb_Msg_ViewTime->isChecked();
    s.ViewMsgContinueTime = OptionRules::NumberOr(Edt_Msg_ViewTimeValue->text(), 1, 999, 1);
    s.ViewMsgSize = Chb_Msg_ViewSize->isChecked();
    // While logged out the source values already in the settings stay as they are.
    if (loggedIn)
        FSources->Store(s);
}

void TOptionNotifyPage::Reset()
{
    for (QCheckBox *box : {Chb_Notify_BuddyLogon, Chb_Notify_Dialog, Chb_Notify_CompleteFile, Chb_Msg_View})
        box->setChecked(true);
    // Item 3 is the lower right corner of the screen.
    Cb_Msg_View_Type->setCurrentIndex(3);
    Chb_Msg_ViewTime->setChecked(false);
    // This is the reset time in seconds; it differs from the 1 that replaces invalid input.
    Edt_Msg_ViewTimeValue->setText(QStringLiteral("60"));
    Chb_Msg_ViewSize->setChecked(true);
    FSources->Reset();
}

TOptionMoreSourcesPage::TOptionMoreSourcesPage(QWidget *parent)
    : TOptionPage("TabSheet1", parent)
{
    // Both bounds are inclusive, so the last one is SourceCount - 1.
    FSources = std::make_unique<TNoticeSourceRows>(this, Column, FirstPageSources, TOptionSettings::SourceCount - 1);
    Column->addStretch(1);
}

// There is no Load on this page because its rows depend entirely on the login state.
void TOptionMoreSourcesPage::ChangeLoginState(const TOptionSettings &s, bool loggedIn)
{
    FSources->ChangeLoginState(s, loggedIn);
}

void TOptionMoreSourcesPage::Store(TOptionSettings &s, bool loggedIn) const
{
    if (loggedIn)
        FSources->Store(s);
}
