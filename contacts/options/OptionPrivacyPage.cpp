/*
 * Two lists hold partners on the allowed and the blocked side, and the two buttons move selected
 * rows between them. Moving changes nothing but the list a row sits in; the row keeps its
 * TBuddyInfo with the block flag. Store compares that flag with the side and sends a command for
 * the rows where they disagree, leaving the settings value untouched.
 */
#include "contacts/options/OptionPrivacyPage.h"

#include "contacts/options/OptionBuddyRow.h"
#include "protocol/MainWindowServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TOptionPrivacyPage::TOptionPrivacyPage(const TOptionEnvironment &environment, QWidget *parent)
    : TOptionPage("TS_Privacy", parent)
    , FEnvironment(environment)
{
    auto *row = new QHBoxLayout;
    // Builds a titled list, adds it to the row and returns it. Both lists get stretch 1, so they
    // share the width equally around the buttons.
    auto list = [this](const char *name, const QString &title, QHBoxLayout *into) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(title, this));
        auto *view = new QListWidget(this);
        view->setObjectName(QLatin1String(name));
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        column->addWidget(view, 1);
        into->addLayout(column, 1);
        return view;
    };
    Lv_AllowBuddy = list("Lv_AllowBuddy", QStringLiteral("허용 목록"), row);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    MImg_BlockB = new QPushButton(QStringLiteral("차단 ▶"), this);
    MImg_BlockB->setObjectName(QStringLiteral("MImg_BlockB"));
    MImg_BlockA = new QPushButton(QStringLiteral("◀ 허용"), this);
    MImg_BlockA->setObjectName(QStringLiteral("MImg_BlockA"));
    buttons->addWidget(MImg_BlockB);
    buttons->addWidget(MImg_BlockA);
    buttons->addStretch(1);
    row->addLayout(buttons);
    Lv_BlockBuddy = list("Lv_BlockBuddy", QStringLiteral("차단 목록"), row);
    Column->addLayout(row, 1);
    connect(MImg_BlockA, &QPushButton::clicked, this, [this] { MoveSelected(Lv_BlockBuddy, Lv_AllowBuddy); });
    connect(MImg_BlockB, &QPushButton::clicked, this, [this] { MoveSelected(Lv_AllowBuddy, Lv_BlockBuddy); });
}

void TOptionPrivacyPage::ChangeLoginState(const TOptionSettings &, bool loggedIn)
{
    // Both lists are emptied on login as well as on logout, so entries have to be added after this
    // call.
    for (QListWidget *view : {Lv_AllowBuddy, Lv_BlockBuddy}) {
        view->clear();
        view->setEnabled(loggedIn);
    }
    MImg_BlockA->setEnabled(loggedIn);
    MImg_BlockB->setEnabled(loggedIn);
}

// The list widget takes ownership of the new row.
void TOptionPrivacyPage::AddEntry(bool blocked, const QString &caption, const TBuddyInfo &buddy)
{
    (blocked ? Lv_BlockBuddy : Lv_AllowBuddy)->addItem(new TOptionBuddyRow(caption, buddy));
}

void TOptionPrivacyPage::MoveSelected(QListWidget *from, QListWidget *to)
{
    // selectedItems returns a separate list, so rows can be taken out during the loop. takeItem
    // must come first: it releases the row without deleting it, and a row still held by one list
    // cannot be added to another.
    for (QListWidgetItem *item : from->selectedItems()) {
        from->takeItem(from->row(item));
        to->addItem(item);
    }
}

void TOptionPrivacyPage::Store(TOptionSettings &, bool loggedIn) const
{
    MainWindowServices *main = FEnvironment.Context.Main;
    if (!loggedIn || !main)
        return;
    for (int row = 0; row < Lv_AllowBuddy->count(); ++row) {
        // The cast relies on the rows being TOptionBuddyRow objects, which is the type AddEntry
        // creates.
        const TBuddyInfo &buddy = static_cast<TOptionBuddyRow *>(Lv_AllowBuddy->item(row))->Buddy;
        // A "Y" on the allowed side means the row was moved here from the blocked state, so the
        // command goes out with an empty value. Other rows here need no command.
        if (buddy.BlockFlag() == "Y")
            main->SendBBL(buddy.UID(), QByteArray());
    }
    for (int row = 0; row < Lv_BlockBuddy->count(); ++row) {
        const TBuddyInfo &buddy = static_cast<TOptionBuddyRow *>(Lv_BlockBuddy->item(row))->Buddy;
        // The reverse case: a row on the blocked side without "Y" is sent with "1".
        if (buddy.BlockFlag() != "Y")
            main->SendBBL(buddy.UID(), QByteArrayLiteral("1"));
    }
}
