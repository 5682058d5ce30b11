#pragma once
// Dialogs (kind "M") owned by a control: the owner stays disabled for the dialog's whole life
// and comes to the front again when the dialog is gone. A modal window has no stay-on-top
// button.

#include "core/uFormBase.h"

class QEventLoop;

class TModalFormBase : public TFormBase
{
    Q_OBJECT
public:
    // Results of ShowModal.
    enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    ~TModalFormBase() override;

    QWidget *OwnerControl() const { return FOwnerControl.data(); }

    // Shows the dialog and waits until it sets a result or is closed (then mrCancel).
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    // A result other than mrNone ends ShowModal.
    void SetModalResult(int result);

    static void CloseForms(const QString &ClassName, const QString &Key);
    static void CloseFormsOfClass(const QString &ClassName);
    static void ShowForms(const QString &ClassName, const QString &Key);
    static void ShowFormsOfClass(const QString &ClassName);
    static void HideForms(const QString &ClassName, const QString &Key);
    static void HideFormsOfClass(const QString &ClassName);
    static TFormBase *FindForm(const QString &ClassName, const QString &Key);

protected:
    TModalFormBase(QWidget *AOwner, bool Skinned, bool ShowTransparencyBar, quint8 BottomBarStyle);

    void MinimizeCommand() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> FOwnerControl;
    int FModalResult = mrNone;
    QEventLoop *FLoop = nullptr;
};
