/*
 * Keeps windows of kind "L" out of the minimised state and lets those that stay on top leave their
 * transient parent. Each show starts a one-shot timer, and OwnerTimerTimer then decides from the
 * stay-on-top state. For a window that is not top-level, both MinimizeCommand and changeEvent end
 * in hide(). The static functions pass KindL to the base, except FindFormFrom, which walks the
 * form list itself.
 */
#include "core/uListFormBase.h"

#include <QTimer>
#include <QWindow>

namespace {
const QString KindL = QStringLiteral("L");
}

TListFormBase::TListFormBase(QWidget *AOwner, bool TopLevel, bool Option2, bool Skinned, bool ShowTransparencyBar,
                             bool ShowStayOnTop, quint8 BottomBarStyle)
    : TFormBase(AOwner, KindL, Skinned, ShowTransparencyBar, ShowStayOnTop, BottomBarStyle)
    , FTopLevel(TopLevel)
    , FOption2(Option2)
    , FOwnedByDesktop(TopLevel)
{
    NoShow = false;
    FOwnerTimer = new QTimer(this);
    FOwnerTimer->setObjectName(QStringLiteral("Tm_Owner"));
    FOwnerTimer->setInterval(500);
    FOwnerTimer->setSingleShot(true);
    connect(FOwnerTimer, &QTimer::timeout, this, &TListFormBase::OwnerTimerTimer);
}

TListFormBase::~TListFormBase() = default;

void TListFormBase::showEvent(QShowEvent *event)
{
    TFormBase::showEvent(event);
    // Starting a running timer begins its 500 ms again, so two quick shows lead to one check.
    FOwnerTimer->start();
}

void TListFormBase::hideEvent(QHideEvent *event)
{
    TFormBase::hideEvent(event);
    if (!FTopLevel)
        FOwnedByDesktop = false;
}

void TListFormBase::OwnerTimerTimer()
{
    FOwnerTimer->stop();
    // A window that stays on top gets a place of its own beside the program's windows, so it
    // is not lowered or minimised together with them.
    if (!FTopLevel && IsStayOnTop()) {
        FOwnedByDesktop = true;
        if (QWindow *window = windowHandle())
            window->setTransientParent(nullptr);
    }
}

void TListFormBase::MinimizeCommand()
{
    if (FTopLevel)
        TFormBase::MinimizeCommand();
    else
        hide();
}

void TListFormBase::MaximizeCommand()
{
    showMaximized();
}

void TListFormBase::RestoreCommand()
{
    showNormal();
    show();
}

void TListFormBase::changeEvent(QEvent *event)
{
    TFormBase::changeEvent(event);
    // Minimised by the window system rather than by our button: the same rule.
    if (event->type() == QEvent::WindowStateChange && !FTopLevel && isMinimized()) {
        // The minimised bit is cleared first, so a later show does not bring the window back
        // minimised. The nested state change finds isMinimized() false and goes no further.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        // Hidden on the next pass of the event loop, after this event is finished; the call is
        // dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] { hide(); });
    }
}

void TListFormBase::CloseForms(const QString &ClassName, const QString &Key)
{
    CloseFormsOfKind(KindL, ClassName, Key);
}

void TListFormBase::CloseFormsOfClass(const QString &ClassName)
{
    CloseForms(ClassName, QString());
}

void TListFormBase::ShowForms(const QString &ClassName, const QString &Key)
{
    ShowFormsOfKind(KindL, ClassName, Key);
}

void TListFormBase::ShowFormsOfClass(const QString &ClassName)
{
    ShowForms(ClassName, QString());
}

void TListFormBase::HideForms(const QString &ClassName, const QString &Key)
{
    HideFormsOfKind(KindL, ClassName, Key);
}

void TListFormBase::HideFormsOfClass(const QString &ClassName)
{
    HideForms(ClassName, QString());
}

TFormBase *TListFormBase::FindForm(const QString &ClassName, const QString &Key)
{
    return FindFormOfKind(KindL, ClassName, Key);
}

TFormBase *TListFormBase::FindFormByHandle(WId Handle)
{
    // The qualifier is needed, because this class's one-argument function hides the base's
    // overload.
    return TFormBase::FindFormByHandle(KindL, Handle);
}

// StartIndex is a position in the list, not a count of matches: with matches at 1 and 4, a start
// of 2 gives the one at 4.
TFormBase *TListFormBase::FindFormFrom(const QString &ClassName, const QString &Key, int StartIndex)
{
    if (ClassName.isEmpty() && Key.isEmpty())
        return nullptr;
    const auto &list = FormList();
    for (int i = qMax(0, StartIndex); i < int(list.size()); ++i) {
        if (list[i]->Matches(KindL, ClassName, Key))
            return list[i];
    }
    return nullptr;
}
