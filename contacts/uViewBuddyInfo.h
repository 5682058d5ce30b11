#pragma once
// TFrm_ViewBuddyInfo ("사용자 정보"): another user's profile card with his picture; a click on
// his name or department writes him a note, on his e-mail a mail, on his mobile a text message.

#include "contacts/ContactsContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uModalFormBase.h"

class QLabel;
class QPushButton;
class TUserPictureFetch;

// The department text of a profile: "null" removed and trimmed; without one the organisation in
// brackets and the second department text.
QString DepartmentText(const QString &department, const QString &orgName, const QString &secondDepartment);

class TFrm_ViewBuddyInfo : public TModalFormBase
{
    Q_OBJECT
public:
    // detail: whether the answer carried the profile; without it only the name shows.
    TFrm_ViewBuddyInfo(QWidget *AOwner, const TContactsContext &context, const TBuddyInfo &buddy, bool detail);

    QLabel *Lbl_Name = nullptr, *Lbl_Email = nullptr, *Lbl_GroupName = nullptr, *Lbl_PosName = nullptr,
           *Lbl_GradeName = nullptr, *Lbl_Mobile = nullptr, *Lbl_Tel = nullptr, *Lbl_Fax = nullptr;
    QLabel *Img_Picture = nullptr;
    QPushButton *Btn_OK = nullptr;
    TUserPictureFetch *PictureFetch() const { return FFetch; }

    // A click on a value label.
    void LabelClick(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowPicture(const QString &path);

    TContactsContext FContext;
    TBuddyInfo FBuddy;
    TUserPictureFetch *FFetch = nullptr;
    QString FPicturePath;
};
