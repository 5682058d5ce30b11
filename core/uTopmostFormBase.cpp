/*
 * Keeps pop-ups from holding the activation and closes, hides or shows them in bulk by class name
 * and key. Showing one records the active window, and event gives the activation back to it if the
 * pop-up is activated after all. The static calls select forms of kind "T" from the list that the
 * base class keeps.
 */
#include "core/uTopmostFormBase.h"

#include <QApplication>
#include <QEvent>

namespace {
const QString KindT = QStringLiteral("T");
}

TTopmostFormBase::TTopmostFormBase(QWidget *AOwner)
    : TFormBase(AOwner, KindT, false, false, false, 0)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetBorderIcons(0);
    SetBorderStyle(bsSingle);
}

TTopmostFormBase::~TTopmostFormBase() = default;

bool TTopmostFormBase::event(QEvent *event)
{
    // Polish comes once before the first show, when the whole object exists.
    if (event->type() == QEvent::Polish && !FSkinApplied) {
        // Set before the call, so that a further Polish event raised while the skin is applied
        // does not start it again.
        FSkinApplied = true;
        ChangeSkin();
    }
    if (event->type() == QEvent::WindowActivate && FActiveBefore && FActiveBefore != this)
        FActiveBefore->activateWindow();
    return TFormBase::event(event);
}

void TTopmostFormBase::setVisible(bool visible)
{
    // Only the change from hidden to visible records the window; a repeated show would otherwise
    // replace it, possibly with this pop-up itself.
    if (visible && !isVisible())
        FActiveBefore = QApplication::activeWindow();
    TFormBase::setVisible(visible);
}

void TTopmostFormBase::CloseForms(const QString &ClassName, const QString &Key)
{
    CloseFormsOfKind(KindT, ClassName, Key);
}

void TTopmostFormBase::CloseFormsOfClass(const QString &ClassName)
{
    CloseForms(ClassName, QString());
}

void TTopmostFormBase::HideForms(const QString &ClassName, const QString &Key)
{
    HideFormsOfKind(KindT, ClassName, Key);
}

void TTopmostFormBase::HideFormsOfClass(const QString &ClassName)
{
    HideForms(ClassName, QString());
}

void TTopmostFormBase::ShowFormsNoActivate(const QString &ClassName, const QString &Key)
{
    // Showing a form can run code that creates or destroys forms, so the loop walks a copy of the
    // list. Entries destroyed meanwhile turn null and fail the cast.
    std::vector<QPointer<TFormBase>> snapshot(FormList().begin(), FormList().end());
    for (const QPointer<TFormBase> &form : snapshot) {
        auto *popup = qobject_cast<TTopmostFormBase *>(form.data());
        if (popup && popup->Matches(KindT, ClassName, Key) && !popup->KeepHidden) {
            popup->ShowNoActivate();
            popup->update();
        }
    }
}

void TTopmostFormBase::ShowFormsOfClassNoActivate(const QString &ClassName)
{
    ShowFormsNoActivate(ClassName, QString());
}
