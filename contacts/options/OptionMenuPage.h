#pragma once
// Page 9 ("메뉴 설정"): which of the seven user-menu commands the main window shows, in which
// order. Only a logged-in user has a menu; until then a panel covers the page.

#include "contacts/options/OptionPage.h"

class QTableWidget;

class TOptionMenuPage final : public TOptionPage
{
    Q_OBJECT
public:
    static constexpr int CommandCount = 7;

    explicit TOptionMenuPage(QWidget *parent);

    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;

    // The command's name; empty for an id outside 0..6.
    static QString CommandName(const QString &id);

    QTableWidget *SG_AllUserMenu, *SG_SetUserMenu;
    QPushButton *Btn_AddMenu, *Btn_DelMenu, *Btn_UpMenu, *Btn_DownMenu;
    QLabel *Pnl_MenuLogin;

    void Btn_AddMenuClick();
    void Btn_DelMenuClick();
    void Btn_UpMenuClick() { MoveSelected(-1); }
    void Btn_DownMenuClick() { MoveSelected(1); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetRow(QTableWidget *grid, int row, const QString &id);
    QString IdAt(const QTableWidget *grid, int row) const;
    void MoveSelected(int step);

    QWidget *FBody;
};
