#include "core/uModalFormBase.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QWindow>

namespace {
const QString KindM = QStringLiteral("M");
}

// The owner is not the Qt parent: disabling a parent would disable the dialog with it.
TModalFormBase::TModalFormBase(QWidget *AOwner, bool Skinned, bool ShowTransparencyBar, quint8 BottomBarStyle)
    : TFormBase(nullptr, KindM, Skinned, ShowTransparencyBar, false, BottomBarStyle)
    , FOwnerControl(AOwner)
{
    if (FOwnerControl)
        FOwnerControl->setEnabled(false);
}

TModalFormBase::~TModalFormBase()
{
    if (FLoop)
        FLoop->quit();
    if (FOwnerControl) {
        FOwnerControl->setEnabled(true);
        QWidget *front = FOwnerControl->window();
        front->raise();
        front->activateWindow();
    }
}

void TModalFormBase::showEvent(QShowEvent *event)
{
    TFormBase::showEvent(event);
    // Stay above the owner's window.
    if (FOwnerControl && windowHandle()) {
        if (QWindow *ownerWindow = FOwnerControl->window()->windowHandle())
            windowHandle()->setTransientParent(ownerWindow);
    }
}

void TModalFormBase::MinimizeCommand()
{
    showMinimized();
}

void TModalFormBase::SetModalResult(int result)
{
    FModalResult = result;
    if (result != mrNone && FLoop)
        FLoop->quit();
}

int TModalFormBase::ShowModal()
{
    FModalResult = mrNone;
    const Qt::WindowModality modality = windowModality();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    FLoop = &loop;
    QPointer<TModalFormBase> self(this);
    loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel;
    FLoop = nullptr;
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    const int result = FModalResult;
    // Hidden while still modal: the other windows are let go only when a window known as modal
    // hides. A modality taken back first would leave them blocked for good (an OK ends the loop
    // with the dialog still shown; a cancel hides it before).
    hide();
    setWindowModality(modality);
    // Closing runs the window's close handling, which may release a dialog that has an owner.
    close();
    return result;
}

void TModalFormBase::closeEvent(QCloseEvent *event)
{
    TFormBase::closeEvent(event);
    if (event->isAccepted() && FModalResult == mrNone)
        FModalResult = mrCancel;
}

void TModalFormBase::hideEvent(QHideEvent *event)
{
    TFormBase::hideEvent(event);
    if (FLoop)
        FLoop->quit();
}

void TModalFormBase::CloseForms(const QString &ClassName, const QString &Key)
{
    CloseFormsOfKind(KindM, ClassName, Key);
}

void TModalFormBase::CloseFormsOfClass(const QString &ClassName)
{
    CloseForms(ClassName, QString());
}

void TModalFormBase::ShowForms(const QString &ClassName, const QString &Key)
{
    ShowFormsOfKind(KindM, ClassName, Key);
}

void TModalFormBase::ShowFormsOfClass(const QString &ClassName)
{
    ShowForms(ClassName, QString());
}

void TModalFormBase::HideForms(const QString &ClassName, const QString &Key)
{
    HideFormsOfKind(KindM, ClassName, Key);
}

void TModalFormBase::HideFormsOfClass(const QString &ClassName)
{
    HideForms(ClassName, QString());
}

TFormBase *TModalFormBase::FindForm(const QString &ClassName, const QString &Key)
{
    return FindFormOfKind(KindM, ClassName, Key);
}
