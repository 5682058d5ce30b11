/*
 * Builds two context menus and two timers and turns their events into calls through replaceable
 * function slots. A finished download stores its file name and restarts a short one-shot timer,
 * whose timeout calls the parse slot from the event loop. The repeating timer calls its request
 * slot while the directory tab is shown. Menu items look up their slot when triggered, so slots
 * can be set or replaced after construction.
 */
#include "contacts/SchoolGroupData.h"
#include "core/UnofferedCommand.h"

#include <QMenu>
#include <QTimer>

namespace {

// Searches depth-first in menu order and returns the first match. The caption must equal the
// item's text exactly, including any "&F" marker and trailing dots.
QAction *FindItem(const QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == caption)
            return action;
        if (QMenu *sub = action->menu())
            if (QAction *found = FindItem(sub, caption))
                return found;
    }
    return nullptr;
}

} // namespace

TSchoolGroupData::TSchoolGroupData(QObject *parent)
    : QObject(parent)
{
    Tm_Parser = new QTimer(this);
    Tm_Parser->setObjectName(QStringLiteral("Tm_Parser"));
    Tm_Parser->setSingleShot(true);
    Tm_Parser->setInterval(ParseDelayMs);
    connect(Tm_Parser, &QTimer::timeout, this, &TSchoolGroupData::Tm_ParserTimer);
    // Only the interval is set here; the constructor leaves this timer stopped.
    Tm_RequestBSN = new QTimer(this);
    Tm_RequestBSN->setObjectName(QStringLiteral("Tm_RequestBSN"));
    Tm_RequestBSN->setInterval(RequestBSNIntervalMs);
    connect(Tm_RequestBSN, &QTimer::timeout, this, &TSchoolGroupData::Tm_RequestBSNTimer);
    Pmu_Group = BuildMenu(QStringLiteral("Pmu_Group"), GroupSlots, GroupAddMenu, false);
    Pmu_Member = BuildMenu(QStringLiteral("Pmu_Member"), MemberSlots, MemberAddMenu, true);
    connect(Pmu_Group, &QMenu::aboutToShow, this, [this] {
        if (OnGroupPopup)
            OnGroupPopup();
    });
    connect(Pmu_Member, &QMenu::aboutToShow, this, [this] {
        if (OnMemberPopup)
            OnMemberPopup();
    });
}

// Deleting a menu also deletes its submenus and actions, so GroupAddMenu and MemberAddMenu go with
// it. The timers are children of this object and are left to QObject.
TSchoolGroupData::~TSchoolGroupData()
{
    // The menus have no parent widget.
    delete Pmu_Group;
    delete Pmu_Member;
}

QMenu *TSchoolGroupData::BuildMenu(const QString &name, TMenuSlots &menuSlots, QMenu *&addMenu, bool member)
{
    auto *menu = new QMenu;
    menu->setObjectName(name);
    // The handler keeps a reference to the slot set itself, not a copy, so the set must outlive
    // the menu's use.
    auto add = [this](QMenu *into, const QString &caption, TSlot TMenuSlots::*slot, TMenuSlots &owner) {
        QAction *action = into->addAction(caption);
        connect(action, &QAction::triggered, this, [&owner, slot] {
            if (owner.*slot)
                (owner.*slot)();
        });
        return action;
    };
    add(menu, QStringLiteral("쪽지쓰기"), &TMenuSlots::Msg, menuSlots);
    add(menu, QStringLiteral("대화하기"), &TMenuSlots::Dialog, menuSlots);
    add(menu, QStringLiteral("파일전송"), &TMenuSlots::SendFile, menuSlots);
    // Hidden items stay in the menu's action list, so a caption lookup still finds them.
    UnofferedCommand::Mark(add(menu, QStringLiteral("문자전송"), &TMenuSlots::SMS, menuSlots))->setVisible(false);
    UnofferedCommand::Mark(add(menu, QStringLiteral("메일쓰기"), &TMenuSlots::Email, menuSlots))->setVisible(false);
    if (member) {
        add(menu, QStringLiteral("원격제어"), &TMenuSlots::RemoteControl, menuSlots);
        add(menu, QStringLiteral("사용자정보"), &TMenuSlots::UserInfo, menuSlots);
        add(menu, QStringLiteral("플로팅 하기(&F)"), &TMenuSlots::Floating, menuSlots);
    }
    menu->addSeparator();
    QMenu *groups = menu->addMenu(QStringLiteral("개인 그룹에 등록"));
    addMenu = groups->addMenu(QStringLiteral("기존 그룹에 추가(&G)"));
    add(groups, QStringLiteral("새 그룹에 추가(&N)..."), &TMenuSlots::AddToNewGroup, menuSlots);
    return menu;
}

QAction *TSchoolGroupData::GroupItem(const QString &caption) const
{
    return FindItem(Pmu_Group, caption);
}

QAction *TSchoolGroupData::MemberItem(const QString &caption) const
{
    return FindItem(Pmu_Member, caption);
}

// A second call within the 10 ms delay restarts the timer, giving one parse with the later name.
void TSchoolGroupData::FileDone(const QString &fileName)
{
    FileName = fileName;
    Tm_Parser->start();
}

void TSchoolGroupData::Tm_ParserTimer()
{
    Tm_Parser->stop();
    if (OnParse)
        OnParse();
}

void TSchoolGroupData::Tm_RequestBSNTimer()
{
    if (TabShown && OnRequestBSN)
        OnRequestBSN();
}
