/*
 * Opens the contact dialogs for the main window and passes incoming answers on to the windows that
 * are open. Most opening methods first look for an open window of the same class and bring it to
 * the front; otherwise they build a new one with Owner() as parent and FContext as its link to the
 * program. Pickers, received contacts, send windows, pictures and user lists skip that search, so
 * several can be open at once. No window pointer is kept here: open ones are found again through
 * FindForm, FindOpen or ShowOpen. The answer methods do nothing when the window they serve is
 * closed.
 */
#include "contacts/ContactsWindows.h"
#include "contacts/uLinkDialogs.h"
#include "contacts/uSelectBuddy.h"

#include "contacts/uAbout.h"
#include "contacts/uAddBuddy.h"
#include "contacts/uBuddyDialogs.h"
#include "contacts/uBuddyFloating.h"
#include "contacts/uBuddyList.h"
#include "contacts/uChangePwd.h"
#include "contacts/uEditMyList.h"
#include "contacts/uGroupDialogs.h"
#include "contacts/uLockPrompt.h"
#include "contacts/uMyInfoViewer.h"
#include "contacts/uOption.h"
#include "contacts/uRecvBuddy.h"
#include "contacts/uSendBuddy.h"
#include "contacts/uTeamViewWidget.h"
#include "contacts/uViewBuddyInfo.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "protocol/BuddyAnswerRecord.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace {

// Turns UTF-8 field text into the CP949 bytes that records hold. The Korean syllable U+AC00, for
// example, is three bytes in UTF-8 and two in CP949, so comparing the raw bytes would miss a
// match; plain ASCII ids come out unchanged.
QByteArray RecordOf(const QByteArray &field)
{
    return Cp949::fromUnicode(QString::fromUtf8(field));
}

// The open dialog of the class, shown again in front; null when there is none.
TFormBase *ShowOpen(const char *className, const QString &key = QString())
{
    // The class is named by a string the compiler can't check. After renaming a form, change its
    // string too, or the search can miss the open window and a second one is built.
    TFormBase *open = TModalFormBase::FindForm(QLatin1String(className), key);
    if (open)
        open->ShowForeground();
    // Callers use the result as a yes or no: non-null means the window is already in front and
    // nothing more is to be built.
    return open;
}

} // namespace

ContactsWindows::ContactsWindows(TContactsContext context)
    : FContext(std::move(context))
{
    // Set after the move, so it replaces any Contacts pointer the caller's context held. The
    // dialogs get back to this object through it, so this object has to outlive its use by them.
    FContext.Contacts = this;
}

// Also changes the parent of windows opened later, because Owner() is worked out from this pointer
// at each call.
void ContactsWindows::SetMainWindow(MainWindowServices *main)
{
    FContext.Main = main;
}

QWidget *ContactsWindows::Owner() const
{
    // A cross cast from the service interface to the widget side of the same object. It gives null
    // while no main window is set, or when Main is not a QWidget; the dialogs then get a null
    // parent.
    return dynamic_cast<QWidget *>(FContext.Main);
}

void ContactsWindows::ShowLockPrompt(std::function<bool(const QString &)> tryUnlock)
{
    if (auto *open = qobject_cast<TFrm_LockPrompt *>(TModalFormBase::FindForm(QStringLiteral("TFrm_LockPrompt"), {}))) {
        // The open prompt gets the new callback in place of its old one, so a password typed from
        // now on is tested against the latest request.
        open->SetUnlock(std::move(tryUnlock));
        open->ShowForegroundAlways();
        return;
    }
    (new TFrm_LockPrompt(Owner(), FContext, std::move(tryUnlock)))->ShowForegroundAlways();
}

// The form takes the same four values in another order: id, name, blockFlag, groupId. All are
// QByteArray, so a swapped pair would still compile. The search uses all four, which lets
// different requests have their own windows.
void ContactsWindows::ShowDeleteBuddy(const QByteArray &groupId, const QByteArray &blockFlag, const QByteArray &name,
                                      const QByteArray &id)
{
    if (TFrm_DeleteBuddy *open = TFrm_DeleteBuddy::FindForm(id, name, blockFlag, groupId)) {
        open->ShowForeground();
        return;
    }
    (new TFrm_DeleteBuddy(Owner(), FContext, id, name, blockFlag, groupId))->ShowForeground();
}

// One window per otherId. A repeated call for the same id raises the first window and does not
// hand it the new name or values.
void ContactsWindows::ShowRequestBuddyState(const QByteArray &otherId, const QByteArray &otherName,
                                            const QByteArray &value3, const QByteArray &value6)
{
    if (TFrm_RequestBuddyState *open = TFrm_RequestBuddyState::FindForm(otherId)) {
        open->ShowForeground();
        return;
    }
    (new TFrm_RequestBuddyState(Owner(), FContext, value3, value6, otherId, otherName))->ShowForeground();
}

void ContactsWindows::ShowAddGroupForm(const QByteArray &mode, const TArrBuddyInfo &buddies, const QByteArray &parentId)
{
    // An open window keeps the mode, buddies and parent it was built with; the arguments of this
    // call are dropped. The other ShowOpen methods work the same way.
    if (ShowOpen("TFrm_AddGroup"))
        return;
    // Null means no parent group. That happens without a signed-on UserInfo object, with an empty
    // parentId, or when the lookup finds nothing, and UserInfo must be tested before GroupList()
    // is used.
    const TGroupInfo *parent =
        UserInfo && !parentId.isEmpty() ? UserInfo->GroupList().GetGroupById(parentId, 1) : nullptr;
    (new TFrm_AddGroup(Owner(), FContext, mode, buddies, parent))->ShowForeground();
}

void ContactsWindows::ShowReplaceGroup(const QByteArray &parentId, const QByteArray &groupId, const QByteArray &name)
{
    if (ShowOpen("TFrm_ReplaceGroup"))
        return;
    (new TFrm_ReplaceGroup(Owner(), FContext, parentId, groupId, name))->ShowForeground();
}

// Because the search goes by class and not by buddyId, a call for a second buddy raises the window
// still open for the first.
void ContactsWindows::ShowChangeNick(const QByteArray &buddyId, const QByteArray &nick)
{
    if (ShowOpen("TFrm_ChangeNick"))
        return;
    (new TFrm_ChangeNick(Owner(), FContext, buddyId, nick))->ShowForeground();
}

void ContactsWindows::ShowAddLinkGroup(quint8 linkType)
{
    if (ShowOpen("TFrm_AddLinkGroup"))
        return;
    (new TFrm_AddLinkGroup(Owner(), FContext, linkType))->ShowForeground();
}

// The search ignores linkType and groupId too: one window of this class serves all link groups,
// and it must be closed before another group's can open.
void ContactsWindows::ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType)
{
    if (ShowOpen("TFrm_AddLinkUrl"))
        return;
    (new TFrm_AddLinkUrl(Owner(), FContext, kind, groupId, linkType))->ShowForeground();
}

void ContactsWindows::ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                                         const QByteArray &entryId, const QByteArray &groupId, quint8 linkType)
{
    if (ShowOpen("TFrm_ReplaceLinkUrl"))
        return;
    (new TFrm_ReplaceLinkUrl(Owner(), FContext, kind, path, name, entryId, groupId, linkType))->ShowForeground();
}

// Refreshes the viewer if it is open. With none open there is nothing to do, and no window is
// created.
void ContactsWindows::UpdatePublicCheck()
{
    if (auto *viewer =
            qobject_cast<TFrm_MyInfoViewer *>(TModalFormBase::FindForm(QStringLiteral("TFrm_MyInfoViewer"), {})))
        viewer->UpdatePublicCheck();
}

// When the window is already open, onSelect is dropped without being called, so a caller must not
// count on an answer.
void ContactsWindows::ShowSelectDefaultService(QWidget *treeView, std::function<void(QWidget *)> onSelect)
{
    if (ShowOpen("TFrm_SelectDefaultService"))
        return;
    (new TFrm_SelectDefaultService(Owner(), FContext, treeView, std::move(onSelect)))->ShowForeground();
}

void ContactsWindows::ShowSelectBuddy(const QString &title, int maxCount,
                                      std::function<void(const TArrBuddyInfo &)> onSelect)
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = title;
    args.MaxCount = maxCount;
    // Single choice follows from the limit: maxCount 1 sets the flag, while 5 leaves it off.
    // ShowChooseBuddy lets its caller set the two separately.
    args.SingleFlag = maxCount == 1;
    // Fits the simpler callback to the picker's own type: the extra value is ignored and null is
    // returned, as there is no window to report. An empty onSelect is allowed; calling an empty
    // std::function would throw.
    args.OnSelect = [onSelect = std::move(onSelect)](const TPickedBuddies &picked, const QVariant &) -> QWidget * {
        if (onSelect)
            onSelect(picked.Buddies);
        return nullptr;
    };
    (new TFrm_SelectBuddy(Owner(), FContext, std::move(args)))->ShowForeground();
}

void ContactsWindows::ShowChooseBuddy(const QString &title, int maxCount, bool singleFlag, const TArrBuddyInfo &choices,
                                      std::function<void(const TArrBuddyInfo &)> onSelect)
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = title;
    args.MaxCount = maxCount;
    args.SingleFlag = singleFlag;
    args.ViewKind = TFrm_SelectBuddy::vkChoice;
    // Recv carries the list to choose from here, together with the vkChoice view. ShowNotePicker
    // fills the same field from its own arguments and leaves ViewKind at its default.
    args.Recv = choices;
    args.OnSelect = [onSelect = std::move(onSelect)](const TPickedBuddies &picked, const QVariant &) -> QWidget * {
        if (onSelect)
            onSelect(picked.Buddies);
        return nullptr;
    };
    (new TFrm_SelectBuddy(Owner(), FContext, std::move(args)))->ShowForeground();
}

void ContactsWindows::ShowNotePicker(QWidget *composer, const TNotePickerArgs &args)
{
    TFrm_SelectBuddy::TArgs picker;
    picker.Title = args.Title;
    picker.MaxCount = args.MaxCount;
    picker.Recv = args.Recv;
    picker.Ref = args.Ref;
    picker.HRef = args.HRef;
    picker.Mode = args.Mode;
    // The callback is copied because args is const. Unlike the other two pickers, this one passes
    // the callback's widget back to the picker.
    picker.OnSelect = [onSelect = args.OnSelect](const TPickedBuddies &picked, const QVariant &) -> QWidget * {
        return onSelect ? onSelect(picked.Buddies) : nullptr;
    };
    // The composer, when given, is the parent, which ties the picker to the note being written and
    // not to the main window.
    auto *window = new TFrm_SelectBuddy(composer ? composer : Owner(), FContext, std::move(picker));
    if (args.Width > 0) {
        // Qt won't resize a widget below its minimum, so the minimum is lowered first when needed.
        // With a minimum of 400, a Width of 300 lowers it to 300 and then resizes to 300; a Width
        // of 500 leaves it at 400 and resizes to 500. Zero or less keeps the form's own width.
        window->setMinimumWidth(std::min(window->minimumWidth(), args.Width));
        window->resize(args.Width, window->height());
    }
    window->ShowForeground();
}

void ContactsWindows::OpenFloating(TBuddyInfo &buddy, const QPoint &position, bool atPosition)
{
    TFrm_BuddyFloating::OpenFloating(FContext, buddy, position, atPosition);
}
void ContactsWindows::SaveAllFloatingPositions()
{
    TFrm_BuddyFloating::SaveAllPositions();
}
void ContactsWindows::ShowViewBuddyInfo(const TViewBuddyInfo &info)
{
    // An open window stays with the buddy it was built for; info is not passed on to it.
    if (ShowOpen("TFrm_ViewBuddyInfo"))
        return;
    (new TFrm_ViewBuddyInfo(Owner(), FContext, info.Buddy, info.Buddy.InfoOpen() != 0))->ShowForeground();
}
void ContactsWindows::ReceiveSearchResult(const QByteArray &target, int a, int b, const TSearchBuddyInfo &found,
                                          const QByteArray &key, const QByteArray &code, int c)
{
    // "" is the add-buddy window's user search; the main window keeps the member-search answers.
    if (target.isEmpty())
        TFrm_AddBuddy::ReceiveSearchResult(a, b, found.Buddy, key, code, c);
}
// The answer goes to the options window if it is open and is dropped otherwise. The third number
// is not used.
void ContactsWindows::ReceiveRBD(int a, int b, int, const QByteArray &code, const TBuddyInfo &user)
{
    if (TFrm_Option *options = TFrm_Option::FindOpen())
        options->ReceiveRefBuddyList(a, b, user, code);
}
// The counterpart for the block list: none of the three numbers is passed on, just the user and
// the code.
void ContactsWindows::ReceiveRBB(int, int, int, const QByteArray &code, const TBuddyInfo &user)
{
    if (TFrm_Option *options = TFrm_Option::FindOpen())
        options->ReceiveRefBlockBuddyList(user, code);
}

// The values are stored here and reach the options window when ShowOptionForm builds it, so set
// them before that call.
void ContactsWindows::SetAudio(platform::AudioStreams *audio, platform::SoundPlayer *player,
                               const QString &programFolder)
{
    FAudio = audio;
    FPlayer = player;
    FProgramFolder = programFolder;
}

void ContactsWindows::ShowOptionForm(QWidget *owner)
{
    if (ShowOpen("TFrm_Option"))
        return;
    // Filled by position, so the order here must follow the order of the fields in
    // TOptionEnvironment.
    TOptionEnvironment environment{FContext, FAudio, FPlayer, FProgramFolder, FOptionErrorBox};
    (new TFrm_Option(owner ? owner : Owner(), environment))->ShowForeground();
}
// The main window relays its answers with field texts; the editor's copies hold record texts.
void ContactsWindows::EditMyListAddBuddy(const TBuddyInfo &buddy)
{
    if (TFrm_EditMyList *editor = TFrm_EditMyList::FindOpen())
        editor->UpdateGroupNode(buddy);
}
// Both ids are converted with RecordOf before the editor looks for its node. The add calls need no
// such step here, as they pass the whole record on.
void ContactsWindows::EditMyListDeleteBuddy(const QByteArray &id, const QByteArray &groupId)
{
    if (TFrm_EditMyList *editor = TFrm_EditMyList::FindOpen())
        editor->DeleteBuddyNode(RecordOf(id), RecordOf(groupId), QByteArray());
}
void ContactsWindows::EditMyListAddGroup(const TGroupInfo &group)
{
    if (TFrm_EditMyList *editor = TFrm_EditMyList::FindOpen())
        editor->AddNode(group);
}
// Acts for kind 1 alone; a deleted group of another kind leaves the editor's tree as it is.
void ContactsWindows::EditMyListDeleteGroup(const QByteArray &groupId, int kind)
{
    TFrm_EditMyList *editor = TFrm_EditMyList::FindOpen();
    if (editor && kind == 1)
        editor->DeleteGroupNode(RecordOf(groupId));
}
void ContactsWindows::ShowEditMyList()
{
    if (TFrm_EditMyList *open = TFrm_EditMyList::FindOpen()) {
        open->ShowForeground();
        return;
    }
    (new TFrm_EditMyList(Owner(), FContext))->ShowForeground();
}
// Gives the caller the window in both cases, whether it was found open or has just been built.
QWidget *ContactsWindows::ShowTeamViewWidget()
{
    TFrm_TeamViewWidget *widget = TFrm_TeamViewWidget::FindOpen();
    if (!widget)
        widget = new TFrm_TeamViewWidget(Owner(), FContext);
    widget->ShowForeground();
    return widget;
}
void ContactsWindows::ShowRecvBuddy(const TDatPacketData &data)
{
    (new TFrm_RecvBuddy(Owner(), FContext, data))->ShowForeground();
}

// Builds a new send window for each call, even while others are open, and returns it so that the
// caller can go on working with it.
QWidget *ContactsWindows::ShowSendBuddyForm(const TArrBuddyInfo &buddies, int mode)
{
    auto *window = new TFrm_SendBuddy(Owner(), FContext, mode);
    window->ShowForeground();
    // Stops at the first -1. If the third of five buddies gets it, the fourth and fifth are not
    // tried and the window stays open. The count is shown once, after the loop, so it is also up
    // to date after an early stop.
    for (const TBuddyInfo &buddy : buddies)
        if (window->AddRecipient(buddy, true) == -1)
            break;
    window->DisplayBuddyCount();
    return window;
}
void ContactsWindows::ShowChangePassword()
{
    if (ShowOpen("TFrm_ChangePwd"))
        return;
    QString initial;
    // Reading the settings may throw. The error is logged, initial stays empty, and the dialog
    // still opens, so a settings problem does not keep the user from changing the password.
    try {
        initial = SiteSettings::process().value(QStringLiteral("InitialPassword"));
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("ContactsWindows.ShowChangePassword > ") + e.what());
    }
    (new TFrm_ChangePwd(Owner(), FContext, initial))->ShowForeground();
}
// Reuses the open search window or builds one, then runs the search as if the user had clicked.
// The condition and the word must be set before the click, or it would search with the earlier
// entries.
void ContactsWindows::OpenUserSearch(const QString &keyword)
{
    TFrm_AddBuddy *search = TFrm_AddBuddy::FindOpen();
    if (!search)
        search = new TFrm_AddBuddy(Owner(), FContext, false);
    search->ShowForeground();
    search->Cb_SearchCondition->setCurrentIndex(0);
    search->Edt_SearchWord->setText(keyword);
    search->MImg_SearchClick();
}
void ContactsWindows::ShowMyInfoViewer()
{
    if (ShowOpen("TFrm_MyInfoViewer"))
        return;
    (new TFrm_MyInfoViewer(Owner(), FContext))->ShowForeground();
}
// The owner is passed on as given: a null owner is not replaced by the main window, unlike in
// ShowOptionForm and ShowViewPicture.
void ContactsWindows::ShowAddBuddyForm(QWidget *owner)
{
    if (TFrm_AddBuddy *open = TFrm_AddBuddy::FindOpen()) {
        open->ShowForeground();
        return;
    }
    (new TFrm_AddBuddy(owner, FContext, false))->ShowForeground();
}
// This form gets just the owner and no context, so it has no link from here to the main window's
// services.
void ContactsWindows::ShowAboutForm(QWidget *owner)
{
    if (ShowOpen("TFrm_About"))
        return;
    (new TFrm_About(owner))->ShowForeground();
}

// Opens a further window for each picture, so several can be compared side by side.
void ContactsWindows::ShowViewPicture(QWidget *owner, const QString &pictureFile)
{
    (new TFrm_ViewPicture(owner ? owner : Owner(), pictureFile))->ShowForeground();
}

// The ids and names arrive as UTF-8 and are decoded here, without the CP949 step. Kind is cut to
// eight bits, so it should lie in 0 to 255; 256 would arrive as 0.
void ContactsWindows::ShowUserList(const QString &title, const QByteArray &ids, const QByteArray &names, int kind)
{
    (new TFrm_BuddyList(Owner(), title, QString::fromUtf8(ids), QString::fromUtf8(names), quint8(kind)))
        ->ShowForeground();
}
