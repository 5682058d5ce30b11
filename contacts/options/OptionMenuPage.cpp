/*
 * Lets the user put together a menu from a fixed set of commands: the left grid offers them all,
 * the right one holds the chosen ones in order. Each row keeps its command id as hidden data in
 * column 0, and every edit works on these ids, with picture and name drawn again from them by
 * SetRow. ChangeLoginState fills both grids from the comma-separated setting, the buttons change
 * only the right grid, and Store joins its ids again. An empty menu is one row with an empty id.
 */
#include "contacts/options/OptionMenuPage.h"

#include "core/SkinInfo.h"
#include "core/UserInfo.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The position in this table is the id kept in the settings, so "2" means "대화하기". Reordering the
// names would change the meaning of menus already saved.
const char *const CommandNames[TOptionMenuPage::CommandCount] = {"쪽지쓰기", "파일전송", "대화하기", "메시지함",
                                                                 "받은파일열기", "메모", "원격제어"};

// Column 0 takes the picture and the id, column 1 the name. Cells can't be edited, so a name can't
// drift from its id.
QTableWidget *MakeGrid(QWidget *parent, const char *name)
{
    auto *grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(QLatin1String(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 28);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

} // namespace

TOptionMenuPage::TOptionMenuPage(QWidget *parent)
    : TOptionPage("TS_MenuSetting", parent)
{
    // Grids and buttons share this parent so that one call enables or disables them all. The login
    // notice is a child of the page instead and stays enabled.
    FBody = new QWidget(this);
    auto *row = new QHBoxLayout(FBody);
    row->setContentsMargins(0, 0, 0, 0);
    SG_AllUserMenu = MakeGrid(FBody, "SG_AllUserMenu");
    SG_SetUserMenu = MakeGrid(FBody, "SG_SetUserMenu");
    auto *buttons = new QVBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, FBody);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    Btn_AddMenu = button("Btn_AddMenu", QStringLiteral("메뉴추가"));
    Btn_DelMenu = button("Btn_DelMenu", QStringLiteral("메뉴삭제"));
    Btn_UpMenu = button("Btn_UpMenu", QStringLiteral("위로이동"));
    Btn_DownMenu = button("Btn_DownMenu", QStringLiteral("아래로이동"));
    Btn_DownMenu->hide();
    buttons->addStretch(1);
    row->addWidget(SG_AllUserMenu, 1);
    row->addLayout(buttons);
    row->addWidget(SG_SetUserMenu, 1);
    Column->addWidget(FBody, 1);
    Pnl_MenuLogin = new QLabel(QStringLiteral("로그인 후 설정 가능합니다."), this);
    Pnl_MenuLogin->setObjectName(QStringLiteral("Pnl_MenuLogin"));
    Pnl_MenuLogin->setAlignment(Qt::AlignCenter);
    Pnl_MenuLogin->setAutoFillBackground(true);
    Pnl_MenuLogin->hide();
    connect(Btn_AddMenu, &QPushButton::clicked, this, &TOptionMenuPage::Btn_AddMenuClick);
    connect(Btn_DelMenu, &QPushButton::clicked, this, &TOptionMenuPage::Btn_DelMenuClick);
    connect(Btn_UpMenu, &QPushButton::clicked, this, &TOptionMenuPage::Btn_UpMenuClick);
    connect(Btn_DownMenu, &QPushButton::clicked, this, &TOptionMenuPage::Btn_DownMenuClick);
}

void TOptionMenuPage::resizeEvent(QResizeEvent *event)
{
    TOptionPage::resizeEvent(event);
    // The notice is in no layout, so it has to be resized by hand to keep covering the page.
    Pnl_MenuLogin->setGeometry(rect());
}

QString TOptionMenuPage::CommandName(const QString &id)
{
    bool ok = false;
    const int n = id.toInt(&ok);
    // An empty id, text that is not a number, or a number out of range gives an empty name.
    return ok && n >= 0 && n < CommandCount ? QString::fromUtf8(CommandNames[n]) : QString();
}

void TOptionMenuPage::SetRow(QTableWidget *grid, int row, const QString &id)
{
    // The id rides along unseen: a skin without the picture leaves the cell empty beside the name.
    auto *icon = new QTableWidgetItem;
    icon->setData(Qt::UserRole, id);
    const TSkinInfo *skin = UserInfo ? UserInfo->SkinInfo() : nullptr;
    // Id "3" loads "BMP_OPTION_USERMENU_3"; an empty id loads nothing.
    const QPixmap picture = skin && !id.isEmpty() ? skin->LoadPicture(QStringLiteral("BMP_OPTION_USERMENU_") + id)
                                                  : QPixmap();
    if (!picture.isNull()) {
        // The top-left pixel's colour is the transparent one.
        QPixmap masked = picture;
        masked.setMask(picture.createMaskFromColor(picture.toImage().pixelColor(0, 0)));
        icon->setIcon(masked);
    }
    // The grid owns its items and deletes the one replaced, so any id still needed from this row
    // must be read before the call.
    grid->setItem(row, 0, icon);
    grid->setItem(row, 1, new QTableWidgetItem(CommandName(id)));
}

QString TOptionMenuPage::IdAt(const QTableWidget *grid, int row) const
{
    const QTableWidgetItem *item = grid->item(row, 0);
    // A row just added by setRowCount has no item yet and counts as an empty id.
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TOptionMenuPage::ChangeLoginState(const TOptionSettings &s, bool loggedIn)
{
    FBody->setEnabled(loggedIn);
    Pnl_MenuLogin->setVisible(!loggedIn);
    Pnl_MenuLogin->raise();
    SG_AllUserMenu->setRowCount(CommandCount);
    for (int i = 0; i < CommandCount; ++i)
        SetRow(SG_AllUserMenu, i, QString::number(i));
    // Splitting an empty setting still gives one empty string, which becomes the single empty row.
    // A setting of "2,0" gives two rows in that order, and entries beyond CommandCount are cut
    // off.
    QStringList ids = s.UserMenuSettingValue.split(QLatin1Char(','));
    ids = ids.mid(0, CommandCount);
    SG_SetUserMenu->setRowCount(int(ids.size()));
    for (int i = 0; i < ids.size(); ++i)
        SetRow(SG_SetUserMenu, i, ids[i]);
}

void TOptionMenuPage::Store(TOptionSettings &s, bool loggedIn) const
{
    // The saved menu is left alone while logged out.
    if (!loggedIn)
        return;
    QStringList rows;
    for (int i = 0; i < SG_SetUserMenu->rowCount(); ++i)
        rows << IdAt(SG_SetUserMenu, i);
    s.UserMenuSettingValue = OptionRules::JoinMenuIds(rows);
}

void TOptionMenuPage::Btn_AddMenuClick()
{
    const int chosen = SG_AllUserMenu->currentRow();
    if (chosen < 0)
        return;
    const QString id = IdAt(SG_AllUserMenu, chosen);
    // A command already in the menu is not added twice.
    for (int i = 0; i < SG_SetUserMenu->rowCount(); ++i)
        if (IdAt(SG_SetUserMenu, i) == id)
            return;
    int row = 0;
    // The empty row that stands for an empty menu is filled in place; otherwise a row is appended.
    // Adding 3 and then 5 to an empty menu fills row 0 and then adds row 1.
    if (SG_SetUserMenu->rowCount() == 0 || !IdAt(SG_SetUserMenu, 0).isEmpty()) {
        row = SG_SetUserMenu->rowCount();
        SG_SetUserMenu->setRowCount(row + 1);
    }
    SetRow(SG_SetUserMenu, row, id);
    SG_SetUserMenu->selectRow(row);
}

void TOptionMenuPage::Btn_DelMenuClick()
{
    const int row = SG_SetUserMenu->currentRow();
    if (row < 0)
        return;
    const int count = SG_SetUserMenu->rowCount();
    // Moves the later ids up by one. Deleting row 0 of 4, 1, 6 gives 1, 6, 6, and dropping the
    // last row leaves 1, 6.
    for (int i = row; i + 1 < count; ++i)
        SetRow(SG_SetUserMenu, i, IdAt(SG_SetUserMenu, i + 1));
    // Matters when this is the only row: it is kept, but emptied, as the sign of an empty menu.
    SetRow(SG_SetUserMenu, count - 1, QString());
    if (count > 1)
        SG_SetUserMenu->setRowCount(count - 1);
}

// Swaps the selected row with the one step rows away, and does nothing without a selection or past
// either end. With 4, 1, 6, row 2 and step -1 the result is 4, 6, 1.
void TOptionMenuPage::MoveSelected(int step)
{
    const int row = SG_SetUserMenu->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= SG_SetUserMenu->rowCount())
        return;
    const QString id = IdAt(SG_SetUserMenu, row);
    SetRow(SG_SetUserMenu, row, IdAt(SG_SetUserMenu, other));
    SetRow(SG_SetUserMenu, other, id);
    // The selection follows the moved command, so repeated clicks keep moving the same one.
    SG_SetUserMenu->selectRow(other);
}
