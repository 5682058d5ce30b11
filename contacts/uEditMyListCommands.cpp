// The editor's commands: adding ticked members to a group, deleting ticked buddies and groups,
// making groups, searching the chart and switching to another organisation.
#include "contacts/ContactsServices.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/TeamChartFetch.h"
#include "contacts/uEditMyList.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/uSameNameView.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Record ids are held in code page 949, while the Send commands here take UTF-8 bytes, so buddy
// and group ids pass through this on their way out.
QByteArray Field(const QByteArray &local)
{
    return Cp949::toUnicode(local).toUtf8();
}

// kind is the index of Cb_SearchKind: 0 gives the user hint, any other value the department hint.
// Btn_SearchClick compares the edit's text with this result, so the hint shown and the hint tested
// must come from the same place.
QString HintText(int kind)
{
    return kind == 0 ? QStringLiteral("사용자 이름") : QStringLiteral("부서명");
}

// Null gives false, so the result of GroupOf can be passed straight in. A group with TreeMark set
// but TreeMark2 also non-zero does not count as fully ticked.
bool FullyMarked(const TGroupInfo *g)
{
    return g && g->TreeMark() != 0 && g->TreeMark2() == 0;
}

} // namespace

QWidget *TFrm_EditMyList::BuildSearchRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    Cb_SearchKind = new QComboBox(row);
    Cb_SearchKind->setObjectName(QStringLiteral("Cb_SearchKind"));
    // The items go in before the signal is connected: adding the first one moves the index from -1
    // to 0, and ShowSearchHint would then run on an Edt_Search that is still null.
    Cb_SearchKind->addItems({QStringLiteral("사용자"), QStringLiteral("부서명")});
    Edt_Search = new QLineEdit(row);
    Edt_Search->setObjectName(QStringLiteral("Edt_Search"));
    Btn_Search = new QPushButton(QStringLiteral("검색"), row);
    Btn_Search->setObjectName(QStringLiteral("Btn_Search"));
    line->addWidget(Cb_SearchKind);
    line->addWidget(Edt_Search, 1);
    line->addWidget(Btn_Search);
    Edt_Search->installEventFilter(this);
    connect(Cb_SearchKind, &QComboBox::currentIndexChanged, this, [this] { ShowSearchHint(); });
    connect(Edt_Search, &QLineEdit::returnPressed, this, &TFrm_EditMyList::Btn_SearchClick);
    connect(Btn_Search, &QPushButton::clicked, this, &TFrm_EditMyList::Btn_SearchClick);
    ShowSearchHint();
    return row;
}

// Overwrites whatever the edit holds, so switching the search kind also discards a typed word.
// FHintShown is what tells the grey hint apart from real input.
void TFrm_EditMyList::ShowSearchHint()
{
    FHintShown = true;
    Edt_Search->setText(HintText(Cb_SearchKind->currentIndex()));
    QPalette palette = Edt_Search->palette();
    palette.setColor(QPalette::Text, QColor(0x92, 0x92, 0x92));
    Edt_Search->setPalette(palette);
}

// Removes the hint when the edit gains focus and brings it back when focus leaves an empty edit.
// Passing the event on to the base class keeps the edit's normal focus handling.
bool TFrm_EditMyList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edt_Search && event->type() == QEvent::FocusIn && FHintShown) {
        // With the flag dropped, the next FocusIn leaves the user's own text alone.
        FHintShown = false;
        Edt_Search->clear();
        // A default palette removes the grey that ShowSearchHint set, so typed text has the normal
        // colour.
        Edt_Search->setPalette(QPalette());
    } else if (watched == Edt_Search && event->type() == QEvent::FocusOut && Edt_Search->text().isEmpty()) {
        ShowSearchHint();
    }
    return TListFormBase::eventFilter(watched, event);
}

void TFrm_EditMyList::ClearAllMarks()
{
    TV_Team->ClearMarks();
    TV_MyList->ClearMarks();
}

// Sends one SendBAD per ticked chart member, all for the group selected on the right. With no
// group selected it returns early and the ticks stay; in the other cases they are cleared, even
// when nothing was sent.
void TFrm_EditMyList::Btn_AddClick()
{
    QTreeWidgetItem *target = TV_MyList->currentItem();
    // A buddy stands for its group.
    while (target && !TV_MyList->GroupOf(target))
        target = target->parent();
    const TGroupInfo *group = TV_MyList->GroupOf(target);
    if (!group)
        return;
    // Counts tree nodes, not persons: someone ticked under two units takes two places. 50 ticks
    // are sent, 51 bring the message and send none.
    QList<const TBuddyInfo *> marked;
    for (QTreeWidgetItem *item : TV_Team->AllItems())
        if (const TBuddyInfo *b = TV_Team->BuddyOf(item); b && b->Checked())
            marked.append(b);
    if (marked.size() > MaxTicks) {
        Message(QStringLiteral("개인그룹 사용자 추가는 한 번에 50명까지 가능합니다."));
    } else if (FContext.Main) {
        for (const TBuddyInfo *b : marked)
            FContext.Main->SendBAD(Field(b->UID()), Field(group->GroupID()), "1", 0);
    }
    ClearAllMarks();
}

// Checks the limit first, then sends the deletions. Ticked buddies inside a fully ticked group
// count too, so a group with 51 of them is refused although it would need only one command.
void TFrm_EditMyList::Btn_DeleteClick()
{
    const QList<QTreeWidgetItem *> items = TV_MyList->AllItems();
    int marked = 0;
    for (QTreeWidgetItem *item : items)
        if (const TBuddyInfo *b = TV_MyList->BuddyOf(item); b && b->Checked())
            ++marked;
    if (marked > MaxTicks) {
        Message(QStringLiteral("마이리스트 삭제는 한 번에 50명까지 가능합니다."));
        ClearAllMarks();
        return;
    }
    // For a fully ticked group of three buddies this sends one SendGDE and no SendBDE; with two of
    // the three ticked and the group not fully marked, it sends two SendBDE. Without a main window
    // nothing is sent, yet the ticks are still cleared.
    for (auto it = items.rbegin(); it != items.rend() && FContext.Main; ++it) {
        QTreeWidgetItem *item = *it;
        if (const TBuddyInfo *b = TV_MyList->BuddyOf(item)) {
            // Inside a fully ticked group only the group's deletion is asked for.
            QTreeWidgetItem *parent = item->parent();
            if (b->Checked() && !FullyMarked(TV_MyList->GroupOf(parent)))
                FContext.Main->SendBDE(Field(b->UID()), Field(b->GroupID()), QByteArray(), false);
        } else if (const TGroupInfo *g = TV_MyList->GroupOf(item); FullyMarked(g)) {
            FContext.Main->SendGDE(QByteArray::number(g->Kind()), Field(g->GroupID()));
        }
    }
    ClearAllMarks();
}

// Only opens the form through the contacts service, and does nothing without it. Ticks are neither
// read nor cleared.
void TFrm_EditMyList::Btn_NewGroupClick()
{
    if (FContext.Contacts)
        FContext.Contacts->ShowAddGroupForm("1", {}, QByteArray());
}

// Looks at fully ticked groups alone: single ticked buddies elsewhere are not deleted, but lose
// their ticks as well. MaxTicks does not apply here.
void TFrm_EditMyList::Btn_DeleteGroupClick()
{
    const QList<QTreeWidgetItem *> items = TV_MyList->AllItems();
    for (auto it = items.rbegin(); it != items.rend() && FContext.Main; ++it)
        if (const TGroupInfo *g = TV_MyList->GroupOf(*it); FullyMarked(g))
            FContext.Main->SendGDE(QByteArray::number(g->Kind()), Field(g->GroupID()));
    ClearAllMarks();
}

// --- Search ---

void TFrm_EditMyList::Btn_SearchClick()
{
    const QString text = Edt_Search->text().trimmed();
    // The flag matters as well as the text: a user who really types the hint's word has FHintShown
    // false, and the search goes ahead.
    if (text.isEmpty() || (FHintShown && text == HintText(Cb_SearchKind->currentIndex()))) {
        Message(QStringLiteral("검색어를 입력하세요."));
        return;
    }
    // The copied lists hold code page 949 text, so the search word is converted before it is
    // compared.
    const QByteArray local = Cp949::fromUnicode(text);
    // Screen position five pixels below the edit, where a list of several hits opens.
    const QPoint under = mapToGlobal(Edt_Search->mapTo(this, QPoint(0, Edt_Search->height() + 5)));
    if (Cb_SearchKind->currentIndex() == 0) {
        std::vector<TBuddyInfo *> hits;
        // One hit is selected at once, several open a list whose choice calls SelectMember, and
        // none leaves the tree as it was. The unit search below follows the same pattern.
        FCopies.Buddies->SearchByName(hits, FCopies.OrgCode, local, KindSet({3}));
        if (hits.size() == 1) {
            SelectMember(*hits.front());
        } else if (hits.size() > 1) {
            TArrBuddyInfo candidates;
            for (const TBuddyInfo *b : hits)
                candidates.push_back(*b);
            auto *view = new TFrm_SameNameView(this, [this](const TBuddyInfo &b) { SelectMember(b); }, candidates,
                                               FCopies.Groups.get());
            view->setGeometry(QRect(under, QSize(300, 300)));
            view->ShowForeground();
        }
        return;
    }
    std::vector<TGroupInfo *> hits;
    FCopies.Groups->FindGroupsByName(FCopies.OrgCode, local, &hits, KindSet({3}));
    if (hits.size() == 1) {
        SelectUnit(hits.front()->GroupID());
    } else if (hits.size() > 1) {
        TArrGroupInfo units;
        for (const TGroupInfo *g : hits)
            units.push_back(*g);
        auto *view = new TFrm_SameGroupView(this, [this](const TGroupInfo &g) { SelectUnit(g.GroupID()); }, units,
                                            FCopies.Groups.get());
        view->setGeometry(QRect(under, QSize(300, 300)));
        view->ShowForeground();
    }
}

// Opens every ancestor and the unit itself, then makes it current. An id that has no node in the
// chart changes nothing.
void TFrm_EditMyList::SelectUnit(const QByteArray &groupId)
{
    if (QTreeWidgetItem *unit = GroupItem(TV_Team, groupId, 3)) {
        for (QTreeWidgetItem *up = unit->parent(); up; up = up->parent())
            up->setExpanded(true);
        unit->setExpanded(true);
        TV_Team->setCurrentItem(unit);
        TV_Team->scrollToItem(unit);
    }
}

// The unit is selected first, so it stays current if the person is not among its direct children.
// Only that unit is looked through, which keeps the right node when a person appears in several.
void TFrm_EditMyList::SelectMember(const TBuddyInfo &member)
{
    SelectUnit(member.GroupID());
    QTreeWidgetItem *unit = GroupItem(TV_Team, member.GroupID(), 3);
    for (int i = 0; unit && i < unit->childCount(); ++i)
        if (const TBuddyInfo *b = TV_Team->BuddyOf(unit->child(i)); b && b->UIDView() == member.UIDView()) {
            TV_Team->setCurrentItem(unit->child(i));
            TV_Team->scrollToItem(unit->child(i));
            return;
        }
}

// --- Another organisation ---

void TFrm_EditMyList::ChangeOrganisation(int index)
{
    // A refused choice leaves the chart and its page untouched.
    if (!FCopies.TakeChoice(index))
        return;
    // The loading page covers the chart until the fetch reports back. BuildTeamTree runs whether
    // or not loading succeeded, but SendBSN goes out only after a successful load.
    Pnl_Team->setCurrentWidget(Lbl_Loading);
    FCopies.Fetch->Start(FCopies.OrgCode, [this](bool loaded) {
        if (loaded && FContext.Main)
            FContext.Main->SendBSN(QByteArray(), "1", FCopies.OrgCode);
        BuildTeamTree();
    });
}
