#pragma once
// What the contacts, directory and options windows offer to the layers below them.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

struct TViewBuddyInfo;
struct TSearchBuddyInfo;
class TDatPacketData;

// A note composer that owns a picker takes the copy lists through these.
class RecipientComposer
{
public:
    virtual ~RecipientComposer() = default;
    virtual QWidget *SetRefBuddies(const TArrBuddyInfo &buddies, const QVariant &context) = 0;
    virtual QWidget *SetHRefBuddies(const TArrBuddyInfo &buddies, const QVariant &context) = 0;
};

// What a note composer hands its picker: the three lists preset, the list of mode (0 recipients,
// 1 Ref, 2 hidden Ref) chosen, and the picker width in pixels.
struct TNotePickerArgs
{
    QString Title;
    int MaxCount = 0;
    int Mode = 0;
    int Width = 0;
    TArrBuddyInfo Recv, Ref, HRef;
    // Takes the recipients on OK; the copies go to the composer's RecipientComposer side.
    std::function<QWidget *(const TArrBuddyInfo &recv)> OnSelect;
};

class ContactsServices
{
public:
    virtual ~ContactsServices() = default;

    // Opens the buddy's floating window (replacing any it has) and marks the record floating.
    // atPosition: top-left at position; otherwise position falls inside the status icon.
    virtual void OpenFloating(TBuddyInfo &buddy, const QPoint &position, bool atPosition) = 0;
    // Every floating buddy window stores its position in the user's settings (at logout).
    virtual void SaveAllFloatingPositions() = 0;
    // The user-information window (TFrm_ViewBuddyInfo), reused when open.
    virtual void ShowViewBuddyInfo(const TViewBuddyInfo &info) = 0;
    // A page of search results for the add-buddy ("" target), member search ("SB") or same-name
    // ("MSB") windows waiting for key.
    virtual void ReceiveSearchResult(const QByteArray &target, int a, int b, const TSearchBuddyInfo &found,
                                     const QByteArray &key, const QByteArray &code, int c) = 0;
    // The options dialog's lists: users who have the user as a buddy (RBD) and who block him (RBB).
    virtual void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) = 0;
    virtual void ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) = 0;
    // The personal-group editor mirrors buddy and group additions and removals.
    virtual void EditMyListAddBuddy(const TBuddyInfo &buddy) = 0;
    virtual void EditMyListDeleteBuddy(const QByteArray &id, const QByteArray &groupId) = 0;
    virtual void EditMyListAddGroup(const TGroupInfo &group) = 0;
    virtual void EditMyListDeleteGroup(const QByteArray &groupId, int kind) = 0;
    // The window for a buddy request of another user.
    virtual void ShowRequestBuddyState(const QByteArray &otherId, const QByteArray &otherName, const QByteArray &value3,
                                       const QByteArray &value6) = 0;
    // The window offering a member list another user sent (TFrm_RecvBuddy), brought to the front;
    // it takes its own copy of what it needs.
    virtual void ShowRecvBuddy(const TDatPacketData &data) = 0;
    // The unlock window (TFrm_LockPrompt), the open one or a new one, in front even while the
    // messenger is locked. It hands each typed password to tryUnlock, which unlocks and answers
    // true on a match; on false it says "비밀번호가 일치하지 않습니다." and keeps the focus in its edit.
    virtual void ShowLockPrompt(std::function<bool(const QString &typedPassword)> tryUnlock) = 0;
    // The password-change dialog (TFrm_ChangePwd), the open one or a new one.
    virtual void ShowChangePassword() = 0;
    // The user search window (TFrm_AddBuddy) in front, its first condition ("이름") chosen,
    // searching for keyword at once.
    virtual void OpenUserSearch(const QString &keyword) = 0;
    // The user's own profile window (TFrm_MyInfoViewer), the open one or a new one, in front.
    virtual void ShowMyInfoViewer() = 0;
    // The user search and add dialog (TFrm_AddBuddy) and the about box (TFrm_About), the open one
    // or a new one owned by owner, in front.
    virtual void ShowAddBuddyForm(QWidget *owner) = 0;
    virtual void ShowAboutForm(QWidget *owner) = 0;
    // The new-group dialog (TFrm_AddGroup), the open one shown again unchanged or a new one. mode
    // is GAD's state ("3": the buddies' requests are accepted with it); parentId empty for a
    // top-level group.
    virtual void ShowAddGroupForm(const QByteArray &mode, const TArrBuddyInfo &buddies, const QByteArray &parentId) = 0;
    // The rename dialog of a buddy group (TFrm_ReplaceGroup); texts are record texts.
    virtual void ShowReplaceGroup(const QByteArray &parentId, const QByteArray &groupId, const QByteArray &name) = 0;
    // The alias dialog of a buddy (TFrm_ChangeNick); texts are record texts.
    virtual void ShowChangeNick(const QByteArray &buddyId, const QByteArray &nick) = 0;
    // The double-click service choice (TFrm_SelectDefaultService); once the setting is stored,
    // onSelect runs with treeView (when there is one).
    virtual void ShowSelectDefaultService(QWidget *treeView, std::function<void(QWidget *treeView)> onSelect) = 0;
    // The delete dialog of a buddy (TFrm_DeleteBuddy), reused when open for that id; on OK it sends
    // the deletion itself. groupId "-1" means every group; texts are record texts.
    virtual void ShowDeleteBuddy(const QByteArray &groupId, const QByteArray &blockFlag, const QByteArray &name,
                                 const QByteArray &id) = 0;
    // The recipient picker (TFrm_SelectBuddy) titled title, for at most maxCount people (one pick
    // when 1) of every record kind, in front; on OK it hands the picked people to onSelect.
    virtual void ShowSelectBuddy(const QString &title, int maxCount,
                                 std::function<void(const TArrBuddyInfo &picked)> onSelect) = 0;
    // The picker in choice mode: the user picks among choices (the user himself left out), at
    // most maxCount; on OK it hands the picked people to onSelect.
    virtual void ShowChooseBuddy(const QString &title, int maxCount, bool singleFlag, const TArrBuddyInfo &choices,
                                 std::function<void(const TArrBuddyInfo &picked)> onSelect) = 0;
    // The link dialogs of the links tab (TFrm_AddLinkGroup, TFrm_AddLinkUrl, TFrm_ReplaceLinkUrl),
    // the open one of the class in front or a new one; texts are UTF-8.
    virtual void ShowAddLinkGroup(quint8 linkType) = 0;
    virtual void ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType) = 0;
    virtual void ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                                    const QByteArray &entryId, const QByteArray &groupId, quint8 linkType) = 0;
    // The open profile window's public-profile box follows the user record; nothing when closed.
    virtual void UpdatePublicCheck() = 0;
    // The picture viewer (TFrm_ViewPicture, "사진 보기") of a picture file, owned by owner, in front.
    virtual void ShowViewPicture(QWidget *owner, const QString &pictureFile) = 0;
    // The recipient picker of a note composer, over it (which must be a RecipientComposer), shown
    // without blocking.
    virtual void ShowNotePicker(QWidget *composer, const TNotePickerArgs &args)
    {
        (void)composer;
        (void)args;
    }

    // The options window (TFrm_Option), the open one in front or a new one owned by owner.
    virtual void ShowOptionForm(QWidget *owner) { Q_UNUSED(owner); }
    // The member-list sending window (TFrm_SendBuddy) of mode 0 (buddy groups) or 1 (buddies), in
    // front, with the people given as its first receivers; null when none opened.
    virtual QWidget *ShowSendBuddyForm(const TArrBuddyInfo &buddies, int mode)
    {
        Q_UNUSED(buddies);
        Q_UNUSED(mode);
        return nullptr;
    }
    // The personal-group editor (TFrm_EditMyList), the open one or a new one, in front.
    virtual void ShowEditMyList() {}
    // The organisation chart widget (TFrm_TeamViewWidget), the open one or a new one, in front.
    virtual QWidget *ShowTeamViewWidget() { return nullptr; }

    // The participant list dialog titled title with the blank-separated (escaped) ids and names
    // of a note; kind 0 lists people. Nothing until that dialog is built.
    virtual void ShowUserList(const QString &title, const QByteArray &ids, const QByteArray &names, int kind)
    {
        Q_UNUSED(title);
        Q_UNUSED(ids);
        Q_UNUSED(names);
        Q_UNUSED(kind);
    }
};
