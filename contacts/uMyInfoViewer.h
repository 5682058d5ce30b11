#pragma once
// TFrm_MyInfoViewer ("개인 정보 설정"): the user's own profile as the login delivered it, with the
// display text, the public-profile flag and the picture to change, and the password dialog.

#include "contacts/ContactsContext.h"
#include "core/uModalFormBase.h"

class QCheckBox;
class QProgressBar;
class TFileUpDownUploadThread;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TUserPictureFetch;

class TFrm_MyInfoViewer : public TModalFormBase
{
    Q_OBJECT
public:
    static constexpr qint64 MaxPictureBytes = 512000;

    static constexpr int FileServerPort = 6934;

    TFrm_MyInfoViewer(QWidget *AOwner, const TContactsContext &context);
    ~TFrm_MyInfoViewer() override;

    QLabel *LB_Name = nullptr, *LB_GroupName = nullptr, *LB_PosName = nullptr, *LB_GradeName = nullptr;
    QLineEdit *EdtUserNic = nullptr, *EdtUserPhone = nullptr, *EdtUserFax = nullptr, *EdtUserCell = nullptr,
              *EdtUserEmail = nullptr, *EdtUserAddress = nullptr;
    QLineEdit *Edt_BirthYear = nullptr, *Edt_BirthMonth = nullptr, *Edt_BirthDay = nullptr;
    QRadioButton *Rb_Male = nullptr, *Rb_Female = nullptr;
    QCheckBox *Chb_IsPublic = nullptr;
    QLabel *Img_Picture = nullptr, *Lbl_PictureHint = nullptr;
    QProgressBar *Pb_Upload = nullptr;
    QPushButton *MImg_SearchPicture = nullptr, *MImg_NoUsePicture = nullptr, *MImg_ChangePWD = nullptr,
                *Btn_OK = nullptr, *Btn_Cancel = nullptr;

    // The public tick from the user's stored flag (after a settings answer).
    void UpdatePublicCheck();
    // A picture file the person chose: taken when at most 512000 bytes.
    bool ChoosePicture(const QString &path);
    void NoUsePicture();
    void Btn_OKClick();
    QString PictureFile() const { return FPictureFile; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowCachedPicture(const QString &path);
    void StartUpload();
    void StopUpload();
    void UploadEnded(int state);

    TContactsContext FContext;
    TUserPictureFetch *FFetch = nullptr;
    QString FPictureFile, FCachedPicture;
    bool FNoPicture = false;
    TFileUpDownUploadThread *FUpload = nullptr;
    qint64 FUploadSize = 0;
};
