#pragma once
// TFrm_AddBuddy ("사용자 검색"): searches the users of the whole service on the session server in
// batches of 100 and lets the person act on a found user (add him to a buddy group, write, talk,
// send a file, control remotely, ask for his profile). Answer lines reach the window whose
// search key they carry, among the open windows of the current login.

#include "contacts/ContactsContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uModalFormBase.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;
class QTreeWidget;

class TFrm_AddBuddy : public TModalFormBase
{
    Q_OBJECT
public:
    static constexpr int BatchSize = 100;
    static constexpr int StatusDelayMs = 100;
    static constexpr int IdColumn = 2;
    // A found user is dragged as a person of the buddy tree.
    static constexpr int DragStateIndex = 2;

    TFrm_AddBuddy(QWidget *AOwner, const TContactsContext &context, bool showOrgName);
    ~TFrm_AddBuddy() override;

    // Hands one answer line to the open window of the current login waiting for key; false when
    // none took it.
    static bool ReceiveSearchResult(int index, int count, const TBuddyInfo &found, const QByteArray &key,
                                    const QByteArray &code, int flag);
    // The open window of the current login, if any.
    static TFrm_AddBuddy *FindOpen();

    QComboBox *Cb_SearchCondition = nullptr;
    QLineEdit *Edt_SearchWord = nullptr;
    QCheckBox *Chb_Online = nullptr;
    QPushButton *MImg_Search = nullptr, *MImg_Regist = nullptr, *MImg_Close = nullptr, *Btn_SearchCancel = nullptr;
    QWidget *Pnl_Waiting_Search = nullptr;
    QLabel *Lbl_Count = nullptr;
    QTreeWidget *LV_List = nullptr;
    QTimer *Tm_Status = nullptr;
    QMenu *Pum_User = nullptr;

    QByteArray RequestKey() const { return FRequestKey; }
    bool Searching() const;
    const std::vector<TBuddyInfo> &Rows() const { return FRows; }

    void MImg_SearchClick();
    void CancelSearch();
    void ShowResult(int index, int count, const TBuddyInfo &found, const QByteArray &code, int flag);
    void Tm_StatusTimer();
    // The selected row's user as a one-element array (empty without a selection).
    TArrBuddyInfo Selected() const;
    void AddToGroup(const QByteArray &groupId);
    void RunDefaultService();
    // The menu's state for the selected user.
    void PrepareMenu();
    // The drag of the selected row: the trees' drag object over a copy of the user's record;
    // null without a selected row.
    QMimeData *DragData() const;

protected:
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyPicture(const QString &Id, const QByteArray &Picture) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetSearching(bool searching);
    void SendBatch(int batchEnd);
    void InsertRow(const TBuddyInfo &buddy);
    void Render(int row);
    void RenderAll();
    void BuildMenu();
    void FillGroupMenu(QMenu *menu);

    TContactsContext FContext;
    bool FShowOrgName;
    QByteArray FRequestKey, FCondition, FWord, FOnline;
    std::vector<TBuddyInfo> FRows;
};
