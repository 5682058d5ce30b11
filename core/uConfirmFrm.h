#pragma once
// A small skinned OK/Cancel question: a caption, a bold title line and the question. Shown
// modally; OK gives mrOk, Cancel, Escape and the close button give mrCancel. Without an owner
// it stays above other windows and the caller frees it; with an owner it frees itself on close.

#include "core/uModalFormBase.h"

class QLabel;
class TMButtonImage;

class TFrm_Confirm : public TModalFormBase
{
    Q_OBJECT
public:
    TFrm_Confirm(QWidget *AOwner, const QString &Caption, const QString &Title, const QString &Text);
    ~TFrm_Confirm() override;

    QWidget *Bv_AreaTop = nullptr;
    QWidget *Bv_AreaBottom = nullptr;
    QWidget *Bv_AreaLeft = nullptr;
    QWidget *Bv_AreaRight = nullptr;
    QLabel *Lbl_Title = nullptr;
    QLabel *Lbl_Confirm = nullptr;
    TMButtonImage *MImg_OK = nullptr;
    TMButtonImage *MImg_Cancel = nullptr;

public slots:
    void FormCreate();
    void MImg_OKClick();
    void MImg_CancelClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceControls();

    QString FCaption;
    QString FTitle;
    QString FText;
};
