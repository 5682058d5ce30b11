/*
 * Keeps the process-wide list of windows and uses it to find, show, hide, close and notify them. A
 * window enters the list in its constructor, is stamped there with the current login id, and
 * leaves in its destructor. Class-and-key searches and broadcasts compare that stamp with the
 * login of the moment, so windows of another login are passed over. Loops that call into windows
 * work on a snapshot of guarded pointers or re-check the list size, because a handler may destroy
 * windows.
 */
#include "core/uFormBase.h"

#include "core/BuddyInfoRecord.h"
#include "core/CommonClass.h"
#include "core/UserInfo.h"

#include <QWindow>

namespace {

// Every window in creation order; windows add themselves when built and leave when destroyed.
std::vector<TFormBase *> &Windows()
{
    static std::vector<TFormBase *> list;
    return list;
}

// Calls hook on every window of the current login that was open when the broadcast started;
// a window closed meanwhile is skipped.
template<class Hook> void Broadcast(Hook hook)
{
    // A hook may open or close windows, which would invalidate a loop over the live list; a
    // guarded pointer turns null when its window dies.
    std::vector<QPointer<TFormBase>> snapshot(Windows().begin(), Windows().end());
    const QString login = UserInfo ? UserInfo->LoginID : QString();
    for (const QPointer<TFormBase> &form : snapshot)
        if (form && form->OwnerId == login)
            hook(form.data());
}

} // namespace

TFormBase::TFormBase(QWidget *AOwner, const QString &Kind, bool Skinned, bool ShowTransparencyBar, bool ShowStayOnTop,
                     quint8 BottomBarStyle)
    : QWidget(AOwner, Qt::Window)
{
    FCreated = false;
    Windows().push_back(this);
    FKind = Kind;
    FSkinned = Skinned;
    FShowTransparencyBar = ShowTransparencyBar;
    FShowStayOnTop = ShowStayOnTop;
    // Styles 0 to 2 are kept; a larger value such as 5 becomes 0.
    FBottomBarStyle = BottomBarStyle > 2 ? 0 : BottomBarStyle;
    FStayOnTopApplied = false;
    TCommonClass::SetDoubleBufferedAll(this, true);
    Key = TCommonClass::MakeUniqueCode();
    OwnerId = CurrentLoginId();
    ForcedClose = false;
    KeepHidden = false;
    setMouseTracking(true);
    // DrawSkinFrame returns at once until this is true, so it must be set before the first frame
    // is built.
    FCreated = true;
    DrawSkinFrame(true);
}

TFormBase::~TFormBase()
{
    auto &list = Windows();
    // Leaves the list first, so no search can return a window whose frame is already being freed.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FreeSkinImages();
    if (ReturnWindow) {
        ReturnWindow->raise();
        ReturnWindow->activateWindow();
    }
}

QString TFormBase::CurrentLoginId()
{
    return UserInfo ? UserInfo->LoginID : QString();
}

bool TFormBase::MessengerLocked()
{
    return UserInfo && UserInfo->Locked;
}

const std::vector<TFormBase *> &TFormBase::FormList()
{
    return Windows();
}

bool TFormBase::Matches(const QString &Kind, const QString &ClassName, const QString &Key) const
{
    if (FKind != Kind || OwnerId != CurrentLoginId())
        return false;
    if (!ClassName.isEmpty()) {
        // A class inside a namespace answers to its own name, as the settings store names it.
        QString own = QString::fromLatin1(metaObject()->className());
        if (const int colons = own.lastIndexOf(QLatin1String("::")); colons >= 0)
            own = own.mid(colons + 2);
        if (own.compare(ClassName, Qt::CaseInsensitive) != 0)
            return false;
    }
    return Key.isEmpty() || this->Key == Key;
}

void TFormBase::CloseFormsOfKind(const QString &Kind, const QString &ClassName, const QString &Key)
{
    // Newest first; a window's close handling may remove it from the list at once.
    for (int i = int(Windows().size()) - 1; i >= 0; --i) {
        // One close may destroy several windows. With four windows, if closing index 3 also
        // removes two others, the size drops to 1, so indexes 2 and 1 are skipped and 0 is still
        // visited.
        if (i >= int(Windows().size()))
            continue;
        TFormBase *form = Windows()[i];
        if (!form->Matches(Kind, ClassName, Key))
            continue;
        // Set before close(), so the flag already holds while the close event runs.
        form->ForcedClose = true;
        form->close();
    }
}

TFormBase *TFormBase::FindFormOfKind(const QString &Kind, const QString &ClassName, const QString &Key)
{
    // The kind alone would match an arbitrary window, so at least one filter is required; the
    // oldest match is returned.
    if (ClassName.isEmpty() && Key.isEmpty())
        return nullptr;
    for (TFormBase *form : Windows())
        if (form->Matches(Kind, ClassName, Key))
            return form;
    return nullptr;
}

TFormBase *TFormBase::FindFormByHandle(const QString &Kind, WId Handle)
{
    if (Handle == 0)
        return nullptr;
    // internalWinId() does not create a native window and gives 0 for one that has none, which is
    // why handle 0 is refused above.
    for (TFormBase *form : Windows())
        if (form->FKind == Kind && form->internalWinId() == Handle)
            return form;
    return nullptr;
}

void TFormBase::HideFormsOfKind(const QString &Kind, const QString &ClassName, const QString &Key)
{
    std::vector<QPointer<TFormBase>> snapshot(Windows().begin(), Windows().end());
    for (const QPointer<TFormBase> &form : snapshot)
        if (form && form->Matches(Kind, ClassName, Key))
            form->hide();
}

void TFormBase::ShowFormsOfKind(const QString &Kind, const QString &ClassName, const QString &Key)
{
    std::vector<QPointer<TFormBase>> snapshot(Windows().begin(), Windows().end());
    // Windows marked KeepHidden are passed over here, though HideFormsOfKind hides them like the
    // rest.
    for (const QPointer<TFormBase> &form : snapshot)
        if (form && form->Matches(Kind, ClassName, Key) && !form->KeepHidden)
            form->show();
}

void TFormBase::BroadcastSkin()
{
    Broadcast([](TFormBase *form) { form->ChangeSkin(); });
}

void TFormBase::BroadcastLoginState()
{
    Broadcast([](TFormBase *form) { form->ChangeLoginState(); });
}

void TFormBase::BroadcastMyStatus()
{
    Broadcast([](TFormBase *form) { form->ChangeMyStatus(); });
}

void TFormBase::BroadcastBuddyStatus(const TBuddyStatus &Status)
{
    // One copy for all windows, so the caller's record stays as it was.
    TBuddyStatus copy = Status;
    // Hooks take the record by non-const reference, so a change made by one window is seen by
    // those called after it.
    Broadcast([&copy](TFormBase *form) { form->ChangeBuddyStatus(copy); });
}

void TFormBase::BroadcastBuddyDisplay()
{
    Broadcast([](TFormBase *form) { form->ChangeBuddyDisplay(); });
}

void TFormBase::ShowForeground()
{
    if (MessengerLocked())
        return;
    ShowForegroundAlways();
}

void TFormBase::ShowForegroundAlways()
{
    // Raising lifts the window above the others without changing whether it stays on top.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TFormBase::ShowNoActivate()
{
    if (MessengerLocked())
        return;
    ShowNoActivateAlways();
}

void TFormBase::ShowNoActivateAlways()
{
    // The attribute is switched on for this one show and then put back, so a later show()
    // activates or not as the window itself was set up.
    const bool noActivate = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
}

void TFormBase::ShowMinimizedNoActivate()
{
    if (MessengerLocked())
        return;
    const bool noActivate = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    showMinimized();
    setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
}
