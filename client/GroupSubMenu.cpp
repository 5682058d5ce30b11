/*
 * Fills a menu from the group list, nesting three loops for the levels of buddy groups.
 * GroupsUnder picks and sorts the groups of each level, and the local add turns each into an item
 * with its click handler. Captions carry the whole path, so the menu itself stays flat.
 */
#include "client/GroupSubMenu.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"

#include <QMenu>
#include <algorithm>

namespace {

QString Name(const TGroupInfo &g)
{
    return Cp949::toUnicode(g.Name());
}

// The groups of one kind under one parent, in the case-insensitive order of their names.
std::vector<const TGroupInfo *> GroupsUnder(const TGroupInfoList &groups, int kind, const QByteArray *parent)
{
    std::vector<const TGroupInfo *> found;
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroupInfo *g = groups.Item(i);
        // A null parent takes the groups of the kind at whatever level they stand.
        if (g->Kind() == kind && (!parent || g->ParentID() == *parent))
            found.push_back(g);
    }
    // The stable sort keeps list order for names that differ only in case.
    std::stable_sort(found.begin(), found.end(), [](const TGroupInfo *a, const TGroupInfo *b) {
        return Name(*a).compare(Name(*b), Qt::CaseInsensitive) < 0;
    });
    return found;
}

} // namespace

namespace GroupSubMenu {

void Build(QMenu &menu, const TGroupInfoList &groups, const TBuddyInfoList &buddies, const QByteArrayList &excludeIds,
           const std::function<void(const TGroupInfo &)> &onClick, bool noDistributed, bool noDisable,
           bool disableThirdLevel)
{
    // Clearing deletes the menu's own actions and their click connections, so a rebuilt menu does
    // not fire old handlers.
    menu.clear();
    const auto add = [&](const TGroupInfo &g, const QString &caption, int image, bool enabled) {
        // A single "&" would mark a shortcut letter, so "R&D" is passed as "R&&D".
        QAction *item = menu.addAction(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setProperty("ImageIndex", image);
        item->setEnabled(enabled);
        if (!enabled)
            return;
        // The handler keeps the id and kind, not the group's address, because the group may be
        // gone by the time of the click; then nothing is called. The list itself is held by
        // pointer and must outlive the items.
        const QByteArray id = g.GroupID();
        const int kind = g.Kind();
        const TGroupInfoList *list = &groups;
        QObject::connect(item, &QAction::triggered, &menu, [list, id, kind, onClick] {
            if (const TGroupInfo *group = list->FindGroup(id, kind); group && onClick)
                onClick(*group);
        });
    };
    const auto holdsExcluded = [&](const TGroupInfo &g) {
        // One listed id found in the group is enough to disable it. With noDisable set the ids are
        // ignored, but disableThirdLevel still applies.
        return !noDisable && std::any_of(excludeIds.begin(), excludeIds.end(), [&](const QByteArray &id) {
            return !id.isEmpty() && buddies.FindBuddy(id, g.GroupID(), KindSet({1}));
        });
    };

    if (!noDistributed) {
        const auto distributed = GroupsUnder(groups, 2, nullptr);
        for (const TGroupInfo *g : distributed)
            add(*g, Name(*g), 7, true);
        if (!distributed.empty())
            menu.addSeparator();
    }
    const QByteArray top;
    bool first = true;
    for (const TGroupInfo *g : GroupsUnder(groups, 1, &top)) {
        if (!first)
            menu.addSeparator();
        first = false;
        add(*g, Name(*g), 6, !holdsExcluded(*g));
        const QByteArray id = g->GroupID();
        // Groups nested deeper than the third level do not appear.
        for (const TGroupInfo *sub : GroupsUnder(groups, 1, &id)) {
            // Sub-group "Team" of "Work" reads "Work > Team", and "Leads" below it "Work > Team >
            // Leads".
            const QString subCaption = Name(*g) + QStringLiteral(" > ") + Name(*sub);
            add(*sub, subCaption, 6, !holdsExcluded(*sub));
            const QByteArray subId = sub->GroupID();
            for (const TGroupInfo *third : GroupsUnder(groups, 1, &subId))
                add(*third, subCaption + QStringLiteral(" > ") + Name(*third), 6,
                    !disableThirdLevel && !holdsExcluded(*third));
        }
    }
    if (menu.actions().isEmpty()) {
        QAction *none = menu.addAction(QString::fromUtf8("없음"));
        none->setData(-1);
        none->setEnabled(false);
    }
}

} // namespace GroupSubMenu
