/*
 * Stands in for the contact windows in tests: each override turns its call into a recorded line
 * and opens nothing. Calls that hand over a callback or the picker arguments also leave them in a
 * public member, so a test first lets the code under test make the call and then plays the user
 * through that member. Such a member holds just the latest value, and the two buddy pickers share
 * one. Callbacks do not appear in the recorded line.
 */
#pragma once
// Recording fake of ContactsServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "contacts/ContactsServices.h"
#include "protocol/DatPacketInfo.h"

class RecordingContacts : public ContactsServices, public RecordingCalls
{
public:
    void OpenFloating(TBuddyInfo &buddy, const QPoint &position, bool atPosition) override
    {
        Record("OpenFloating", buddy, position, atPosition);
    }
    void SaveAllFloatingPositions() override { Record("SaveAllFloatingPositions"); }
    void ShowViewBuddyInfo(const TViewBuddyInfo &info) override { Record("ShowViewBuddyInfo", info); }
    void ReceiveSearchResult(const QByteArray &target, int a, int b, const TSearchBuddyInfo &found,
                             const QByteArray &key, const QByteArray &code, int c) override
    {
        Record("ReceiveSearchResult", target, a, b, found, key, code, c);
    }
    void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override
    {
        Record("ReceiveRBD", a, b, c, code, user);
    }
    void ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override
    {
        Record("ReceiveRBB", a, b, c, code, user);
    }
    void EditMyListAddBuddy(const TBuddyInfo &buddy) override { Record("EditMyListAddBuddy", buddy); }
    void EditMyListDeleteBuddy(const QByteArray &id, const QByteArray &groupId) override
    {
        Record("EditMyListDeleteBuddy", id, groupId);
    }
    void EditMyListAddGroup(const TGroupInfo &group) override { Record("EditMyListAddGroup", group); }
    void EditMyListDeleteGroup(const QByteArray &groupId, int kind) override
    {
        Record("EditMyListDeleteGroup", groupId, kind);
    }
    void ShowRequestBuddyState(const QByteArray &otherId, const QByteArray &otherName, const QByteArray &value3,
                               const QByteArray &value6) override
    {
        Record("ShowRequestBuddyState", otherId, otherName, value3, value6);
    }
    // The list as its type code, sender and text.
    QWidget *ShowSendBuddyForm(const TArrBuddyInfo &buddies, int mode) override
    {
        // Just the number of people is noted, so two different lists of three people give the same
        // line.
        Record("ShowSendBuddyForm", int(buddies.size()), mode);
        // There is no window to hand back, so code that uses the result has to cope with null
        // here.
        return nullptr;
    }
    void ShowEditMyList() override { Record("ShowEditMyList"); }
    void ShowRecvBuddy(const TDatPacketData &data) override
    {
        Record("ShowRecvBuddy", data.Header.TypeCode, data.Header.SenderID, data.Text);
    }
    void ShowLockPrompt(std::function<bool(const QString &)> tryUnlock) override
    {
        // The line is the bare name, because a callback has no text form to compare.
        Record("ShowLockPrompt");
        // A second prompt replaces the callback of the first. A test plays the typed password by
        // calling LockPromptUnlock with it and reads the verdict from the bool it returns.
        LockPromptUnlock = std::move(tryUnlock);
    }
    void ShowChangePassword() override { Record("ShowChangePassword"); }
    void OpenUserSearch(const QString &keyword) override { Record("OpenUserSearch", keyword); }
    void ShowMyInfoViewer() override { Record("ShowMyInfoViewer"); }
    // The cast passes the quint8, an unsigned char, on as an int, so it is handled as a number and
    // not as a character.
    void ShowAddLinkGroup(quint8 linkType) override { Record("ShowAddLinkGroup", int(linkType)); }
    void ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType) override
    {
        Record("ShowAddLinkUrl", kind, groupId, int(linkType));
    }
    void ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                            const QByteArray &entryId, const QByteArray &groupId, quint8 linkType) override
    {
        Record("ShowReplaceLinkUrl", kind, path, name, entryId, groupId, int(linkType));
    }
    void UpdatePublicCheck() override { Record("UpdatePublicCheck"); }
    void ShowAddBuddyForm(QWidget *owner) override { Record("ShowAddBuddyForm", owner); }
    void ShowAboutForm(QWidget *owner) override { Record("ShowAboutForm", owner); }
    void ShowAddGroupForm(const QByteArray &mode, const TArrBuddyInfo &buddies, const QByteArray &parentId) override
    {
        Record("ShowAddGroupForm", mode, int(buddies.size()), parentId);
    }
    void ShowUserList(const QString &title, const QByteArray &ids, const QByteArray &names, int kind) override
    {
        Record("ShowUserList", title, ids, names, kind);
    }
    void ShowReplaceGroup(const QByteArray &parentId, const QByteArray &groupId, const QByteArray &name) override
    {
        Record("ShowReplaceGroup", parentId, groupId, name);
    }
    void ShowChangeNick(const QByteArray &buddyId, const QByteArray &nick) override
    {
        Record("ShowChangeNick", buddyId, nick);
    }
    void ShowSelectDefaultService(QWidget *treeView, std::function<void(QWidget *)> onSelect) override
    {
        Record("ShowSelectDefaultService");
        // The tree view is bound in here, so the test makes the choice with a plain
        // DefaultServiceChosen(). The pointer is captured raw: the widget must still exist when
        // the test calls it.
        DefaultServiceChosen = [treeView, onSelect] {
            // Calling an empty std::function throws std::bad_function_call. With this check the
            // stored wrapper can be called even when the caller passed no onSelect.
            if (onSelect)
                onSelect(treeView);
        };
    }
    // What the last unlock window would hand each typed password to.
    std::function<bool(const QString &)> LockPromptUnlock;
    void ShowDeleteBuddy(const QByteArray &groupId, const QByteArray &blockFlag, const QByteArray &name,
                         const QByteArray &id) override
    {
        Record("ShowDeleteBuddy", groupId, blockFlag, name, id);
    }
    // The picker and the choice keep their callbacks for the test to answer.
    void ShowSelectBuddy(const QString &title, int maxCount,
                         std::function<void(const TArrBuddyInfo &)> onSelect) override
    {
        Record("ShowSelectBuddy", title, maxCount);
        PickerSelect = std::move(onSelect);
    }
    void ShowChooseBuddy(const QString &title, int maxCount, bool singleFlag, const TArrBuddyInfo &choices,
                         std::function<void(const TArrBuddyInfo &)> onSelect) override
    {
        // Here the people offered are noted by id and not by count, so a test can check exactly
        // who could be chosen.
        Record("ShowChooseBuddy", title, maxCount, singleFlag, IdsOf(choices));
        // The same member serves ShowSelectBuddy, so after both calls only the later callback can
        // be answered.
        PickerSelect = std::move(onSelect);
    }
    void ShowViewPicture(QWidget *, const QString &pictureFile) override { Record("ShowViewPicture", pictureFile); }
    // Empty until one of the two pickers has been shown; calling it before that throws.
    std::function<void(const TArrBuddyInfo &)> PickerSelect;
    void ShowNotePicker(QWidget *, const TNotePickerArgs &args) override
    {
        Record("ShowNotePicker", args.Title, args.MaxCount, args.Mode, args.Width, int(args.Recv.size()),
               int(args.Ref.size()), int(args.HRef.size()));
        // The line above holds only the sizes of the three lists. The full arguments are kept here
        // for tests that need the people themselves or anything else the picker was given.
        NotePicker = args;
    }
    TNotePickerArgs NotePicker;
    std::function<void()> DefaultServiceChosen;
};
