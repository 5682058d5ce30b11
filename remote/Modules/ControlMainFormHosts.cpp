// The list of hosts logged in at the gateway, grouped by organisation and kept sorted, and the
// two connection lamps.
#include "remote/Modules/ControlMainForm.h"

#include "remote/Modules/StatusLamp.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <arpa/inet.h>

namespace {

// Keeps a two-level tree: group rows marked through GroupRole, with the host rows beneath them.
// FHostIndex maps a client name to its row and has to change together with the tree, because it
// holds bare pointers to rows the tree owns. A login event builds a row, files it under its
// organisation and then moves it to the place the chosen sort column asks for; a logout event
// undoes this. A header click changes the sort order and sorts the rows again inside their groups.
// Status events colour a lamp and are then passed on to StartStatus.
constexpr int GroupRole = Qt::UserRole + 1;

// A row without the role yields an invalid variant, which reads as false, so host rows need no
// mark of their own.
bool IsGroup(const QTreeWidgetItem *item)
{
    return item && item->data(0, GroupRole).toBool();
}

// The address as a number, most significant part first; an address that does not convert sorts last.
quint32 AddressNumber(const QString &text)
{
    const in_addr_t address = ::inet_addr(text.toLatin1().constData());
    return address == INADDR_NONE ? 0xFFFFFFFFu : ntohl(address);
}

// Where item goes among the children of group under compare, after its equals.
int SortedPlace(const QTreeWidgetItem *group, const QTreeWidgetItem *item,
                const std::function<int(const QTreeWidgetItem *, const QTreeWidgetItem *)> &compare)
{
    int low = 0, high = group->childCount();
    // Binary search, so the children must already be sorted under compare. Children before low are
    // not greater than item, those from high on are greater. With A, B, B, C and a new B: middle 2
    // is equal, low becomes 3; middle 3 is greater, high becomes 3; the place is 3, behind both
    // Bs.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (compare(item, group->child(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

int TControlMainForm::CompareItems(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int column)
{
    if (column == colIP) {
        const quint32 left = AddressNumber(a->text(colIP)), right = AddressNumber(b->text(colIP));
        // Compared rather than subtracted: the difference of two unsigned 32-bit numbers need not
        // fit the int returned.
        return left < right ? -1 : left > right ? 1 : 0;
    }
    return a->text(column).compare(b->text(column), Qt::CaseInsensitive);
}

void TControlMainForm::AddToGroup(QTreeWidget *listView, QTreeWidgetItem *item, const QString &groupName)
{
    // Hosts without an organisation share one group. The name is cut before the search, so two
    // names alike in their first 512 characters meet in the same group.
    const QString name = groupName.isEmpty() ? QStringLiteral("Unknown Organisation") : groupName.left(512);
    QTreeWidgetItem *group = nullptr;
    for (int i = 0; i < listView->topLevelItemCount() && !group; ++i) {
        QTreeWidgetItem *each = listView->topLevelItem(i);
        if (IsGroup(each) && each->text(0).compare(name, Qt::CaseInsensitive) == 0)
            group = each;
    }
    if (!group) {
        group = new QTreeWidgetItem(QStringList{name});
        group->setData(0, GroupRole, true);
        // Enabled but not selectable, so a click on the heading does not make it a selected host.
        group->setFlags(Qt::ItemIsEnabled);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        listView->insertTopLevelItem(0, group);
        // Spanning and expansion are kept by the tree, so both calls work only once the group has
        // been inserted.
        group->setFirstColumnSpanned(true);
        group->setExpanded(true);
    }
    // An item has one parent at a time; insertChild ignores an item that still belongs to another.
    if (QTreeWidgetItem *old = item->parent())
        old->removeChild(item);
    group->insertChild(SortedPlace(group, item,
                                   [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                                       return CompareItems(a, b, colClientName);
                                   }),
                       item);
}

QList<QTreeWidgetItem *> TControlMainForm::HostItems() const
{
    QList<QTreeWidgetItem *> hosts;
    for (int i = 0; i < eUsers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *group = eUsers->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            hosts << group->child(j);
    }
    return hosts;
}

QTreeWidgetItem *TControlMainForm::FindHost(const QString &clientName) const
{
    // An unknown name gives null.
    return FHostIndex.value(clientName);
}

void TControlMainForm::ClearHostLists()
{
    // The index goes first, since clearing the tree deletes the rows it points to.
    FHostIndex.clear();
    eUsers->clear();
    eConnected->clear();
}

void TControlMainForm::SetHostListEnabled(bool on)
{
    eUsers->setEnabled(on);
    QPalette palette = eUsers->palette();
    palette.setColor(QPalette::Base, on ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    eUsers->setPalette(palette);
}

void TControlMainForm::PClientUserLoggedIn(const QString &user)
{
    eUsers->viewport()->update();
    // A name already listed keeps its row as it is; a repeated login adds no second one.
    if (!FHostIndex.contains(user)) {
        auto *item = new QTreeWidgetItem(QStringList{user});
        QString organisation;
        // Without a record the host is still listed, by name alone and under the group for unknown
        // organisations.
        if (const std::unique_ptr<TRmtRecord> info = FClient->LoggedUserInfo(user)) {
            const auto field = [&info](const char *name) {
                const QString key = QLatin1String(name);
                return info->GetObject(key) ? info->GetText(key) : QString();
            };
            item->setText(colRealName, info->GetObject(QStringLiteral("info_realname")) ? field("info_realname") : user);
            // The last character of the address field is dropped. The empty case is kept apart
            // because chopped must not be asked for more characters than the text has.
            item->setText(colIP, field("info_IP").chopped(field("info_IP").isEmpty() ? 0 : 1));
            item->setText(colUserName, field("info_username"));
            item->setText(colMachineName, field("info_ComputerName"));
            item->setText(colVersion, field("info_ClientVersion"));
            item->setText(colLoginTime, field("LoginTime"));
            organisation = field("info_Organization");
        }
        AddToGroup(eUsers, item, organisation);
        FHostIndex.insert(user, item);
        // AddToGroup places by client name only; this corrects the place when another column or
        // descending order is in force.
        PlaceHost(item);
    }
    // The first host is selected and opens the list that PClientStart had disabled. The test also
    // holds when the only listed host is announced again.
    if (FHostIndex.size() == 1) {
        SetHostListEnabled(true);
        QTreeWidgetItem *first = HostItems().value(0);
        eUsers->setCurrentItem(first);
        first->setSelected(true);
        EnableFunctionButtons(true);
    }
}

void TControlMainForm::PClientUserLoggedOut(const QString &user)
{
    QTreeWidgetItem *item = FHostIndex.take(user);
    if (!item)
        return;
    if (item->isSelected()) {
        item->setSelected(false);
        EnableFunctionButtons(false);
    }
    // The parent is read before the row is deleted, as it is needed afterwards to drop a group
    // left empty.
    QTreeWidgetItem *group = item->parent();
    delete item;
    if (group && group->childCount() == 0)
        delete group;
    if (FHostIndex.isEmpty())
        SetHostListEnabled(false);
}

void TControlMainForm::PlaceHost(QTreeWidgetItem *item)
{
    QTreeWidgetItem *group = item->parent();
    // Ascending client name is the order AddToGroup has just used, so nothing needs to move.
    if (!group || (FSortColumn == colClientName && FSortAscending))
        return;
    // Taking a row out of the tree loses its selection, so it is noted here and put back at the
    // end.
    const bool selected = item->isSelected();
    group->removeChild(item);
    group->insertChild(SortedPlace(group, item, [this](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                           const int order = CompareItems(a, b, FSortColumn);
                           return FSortAscending ? order : -order;
                       }),
                       item);
    item->setSelected(selected);
}

void TControlMainForm::SortHosts()
{
    QTreeWidgetItem *current = eUsers->currentItem();
    const QList<QTreeWidgetItem *> selected = eUsers->selectedItems();
    for (int i = 0; i < eUsers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = eUsers->topLevelItem(i);
        // The rows leave the tree while they are sorted, which is why the current row and the
        // selection were remembered above. They belong to this list until addChildren returns
        // them.
        QList<QTreeWidgetItem *> hosts = group->takeChildren();
        std::stable_sort(hosts.begin(), hosts.end(), [this](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
            const int order = CompareItems(a, b, FSortColumn);
            // Descending tests for greater instead of reversing the result, so equal rows keep
            // their earlier order both ways.
            return FSortAscending ? order < 0 : order > 0;
        });
        group->addChildren(hosts);
    }
    // The current row comes first because setting it alters the selection, which the loop below
    // then completes.
    if (current)
        eUsers->setCurrentItem(current);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
}

void TControlMainForm::eUsersColumnClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    FSortColumn = column;
    // Each column remembers its own direction and starts ascending. Clicking IP, then the name,
    // then IP again sorts IP ascending, the name ascending, then IP descending.
    FColumnMarkers[column] = FColumnMarkers[column] ? 0 : 1;
    FSortAscending = FColumnMarkers[column] == 1;
    eUsers->header()->setSortIndicatorShown(true);
    eUsers->header()->setSortIndicator(column, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SortHosts();
}

void TControlMainForm::eUsersSelectItem()
{
    const QList<QTreeWidgetItem *> selected = eUsers->selectedItems();
    EnableFunctionButtons(!selected.isEmpty() && selected.first()->parent() && !selected.first()->text(0).isEmpty());
}

namespace {

// The caller owns blink, so each lamp runs through its own cycle. Open and receiving set no
// outline and keep the one drawn last.
void ShowStatus(TStatusLamp *lamp, TRmtPHttpConnStatus status, int &blink, bool getSide)
{
    const QColor grey(0x80, 0x80, 0x80), silver(0xC0, 0xC0, 0xC0);
    const QColor blinkOutline[] = {Qt::black, grey, silver, Qt::white, silver, grey};
    switch (status) {
    case TRmtPHttpConnStatus::rmtcClosed:
        lamp->SetFill(getSide ? QColor(Qt::red) : grey);
        if (getSide)
            lamp->SetOutline(QColor(0x80, 0, 0));
        break;
    case TRmtPHttpConnStatus::rmtcOpen:
        lamp->SetFill(QColor(0, 0, 0x80));
        break;
    case TRmtPHttpConnStatus::rmtcSending:
        lamp->SetFill(QColor(0, 0x80, 0));
        // Each sending report moves the outline one step from black up to white and back; after
        // step 5 it starts again at 0.
        lamp->SetOutline(blinkOutline[std::clamp(blink, 0, 5)]);
        blink = blink >= 5 ? 0 : blink + 1;
        break;
    case TRmtPHttpConnStatus::rmtcReceiving:
        lamp->SetFill(QColor(0, 0xFF, 0));
        break;
    case TRmtPHttpConnStatus::rmtcError:
        lamp->SetFill(QColor(0xFF, 0, 0xFF));
        lamp->SetOutline(Qt::red);
        break;
    }
}

} // namespace

void TControlMainForm::PClientStatusGet(TRmtPHttpConnStatus status)
{
    ShowStatus(sStatus2, status, FGetBlink, true);
    StartStatus(status);
}

void TControlMainForm::PClientStatusPut(TRmtPHttpConnStatus status)
{
    ShowStatus(sStatus1, status, FPutBlink, false);
    StartStatus(status);
}
