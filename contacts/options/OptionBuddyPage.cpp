/*
 * Shows a list that arrives one entry at a time. A click starts the guard timer, empties the list
 * and sends the request; each answer then comes through ReceiveRefBuddyList, which inserts a row
 * at its sorted place and decides when the waiting text goes away. A login change empties the list
 * but leaves the guard timer running.
 */
#include "contacts/options/OptionBuddyPage.h"

#include "contacts/options/OptionBuddyRow.h"
#include "core/BuddyInfoList.h"
#include "protocol/MainWindowServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TOptionBuddyPage::TOptionBuddyPage(const TOptionEnvironment &environment, QWidget *parent)
    : TOptionPage("TS_Buddy", parent)
    , FEnvironment(environment)
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("나를 대화 상대 목록에 추가한 사용자"), this));
    Lbl_RefBuddyCount = new QLabel(QStringLiteral("( 0 명 )"), this);
    Lbl_RefBuddyCount->setObjectName(QStringLiteral("Lbl_RefBuddyCount"));
    top->addWidget(Lbl_RefBuddyCount);
    top->addStretch(1);
    MImg_RefBuddyView = new QPushButton(QStringLiteral("새로고침"), this);
    MImg_RefBuddyView->setObjectName(QStringLiteral("MImg_RefBuddyView"));
    top->addWidget(MImg_RefBuddyView);
    Column->addLayout(top);
    Lv_RefBuddy = new QListWidget(this);
    Lv_RefBuddy->setObjectName(QStringLiteral("Lv_RefBuddy"));
    Column->addWidget(Lv_RefBuddy, 1);
    Pnl_RefBuddyWait = new QLabel(QStringLiteral("목록을 가져오는 중입니다..."), this);
    Pnl_RefBuddyWait->setObjectName(QStringLiteral("Pnl_RefBuddyWait"));
    Pnl_RefBuddyWait->hide();
    Column->addWidget(Pnl_RefBuddyWait);
    Tm_Refresh_RefBuddy = new QTimer(this);
    Tm_Refresh_RefBuddy->setObjectName(QStringLiteral("Tm_Refresh_RefBuddy"));
    Tm_Refresh_RefBuddy->setInterval(RefreshGuardMs);
    // Nothing is connected to the timer; its active state alone is the guard. A repeating timer
    // would stay active and refuse every later refresh.
    Tm_Refresh_RefBuddy->setSingleShot(true);
    connect(MImg_RefBuddyView, &QPushButton::clicked, this, &TOptionBuddyPage::MImg_RefBuddyViewClick);
}

void TOptionBuddyPage::ChangeLoginState(const TOptionSettings &, bool loggedIn)
{
    Lv_RefBuddy->clear();
    Lbl_RefBuddyCount->setText(QStringLiteral("( 0 명 )"));
    for (QWidget *w : {static_cast<QWidget *>(Lv_RefBuddy), static_cast<QWidget *>(Lbl_RefBuddyCount),
                       static_cast<QWidget *>(MImg_RefBuddyView)})
        w->setEnabled(loggedIn);
    Pnl_RefBuddyWait->hide();
}

void TOptionBuddyPage::MImg_RefBuddyViewClick()
{
    if (Tm_Refresh_RefBuddy->isActive()) {
        FEnvironment.Context.Message(window(), QStringLiteral("새로고침을 할 수 있는 간격은 5초입니다."));
        return;
    }
    Tm_Refresh_RefBuddy->start();
    Pnl_RefBuddyWait->show();
    // Old rows must go before new answers come, because ReceiveRefBuddyList does not look for
    // duplicates.
    Lv_RefBuddy->clear();
    Lbl_RefBuddyCount->setText(QStringLiteral("( 0 명 )"));
    if (FEnvironment.Context.Main)
        FEnvironment.Context.Main->SendRBD(PageRows);
}

void TOptionBuddyPage::ReceiveRefBuddyList(int index, int count, const TBuddyInfo &buddy, const QByteArray &code)
{
    // An entry without a user only ends the wait; rows already received stay.
    if (index == -1 || count == -1 || code != "10") {
        Pnl_RefBuddyWait->hide();
        return;
    }
    QString caption;
    TBuddyInfoList::GetTreeCaption(&buddy, true, caption);
    // Sorted as the buddy tree sorts; a new row goes after its equals (binary search: the
    // list may hold thousands).
    int lo = 0, hi = Lv_RefBuddy->count();
    // Needs a list already in CompareBuddy order, which holds because rows are added only here.
    // Inserting C into A, C, C, D tries row 2 (not less, lo = 3), then row 3 (less, hi = 3), and
    // so lands at 3, behind both equals.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const auto *other = static_cast<TOptionBuddyRow *>(Lv_RefBuddy->item(mid));
        if (TBuddyInfoList::CompareBuddy(buddy, other->Buddy) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int at = lo;
    Lv_RefBuddy->insertItem(at, new TOptionBuddyRow(caption, buddy));
    // A page that is not full is the last one. With 250 users in pages of 100, 100 and 50, the
    // waiting text stays through the first 200 entries, and the count is then renewed with each
    // entry from 201 to 250.
    if (count < PageRows) {
        Pnl_RefBuddyWait->hide();
        ShowCount();
    }
}

void TOptionBuddyPage::ShowCount()
{
    Lbl_RefBuddyCount->setText(QStringLiteral("( %1 명 )").arg(Lv_RefBuddy->count()));
}
