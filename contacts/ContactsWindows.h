/*
 * Puts one ContactsServices implementation between the main window and the contact forms. One
 * shared context links the two sides: its Main pointer leads to the main window and its Contacts
 * pointer back to this object, so a form can open further forms itself. The Set calls store what
 * later windows are given, and so belong before the Show calls that need them. The windows
 * themselves are not members; the state kept here is the context and the settings of the options
 * window.
 */
#pragma once
// The contacts windows as the main window reaches them: opens (or shows again) the small buddy,
// group and unlock dialogs, the pickers, the options and the user search.

#include "contacts/ContactsContext.h"
#include "contacts/ContactsServices.h"

namespace platform {
// Declared and not included because the class just stores and passes on pointers to these two
// types.
class AudioStreams;
class SoundPlayer;
} // namespace platform

class ContactsWindows final : public ContactsServices
{
public:
    // The main window is handed over once it exists; until then the dialogs send nothing.
    explicit ContactsWindows(TContactsContext context = {});

    // Null is allowed and takes the main window away again. The object is not owned, so clear or
    // replace the pointer before the main window is destroyed.
    void SetMainWindow(MainWindowServices *main);
    // A reference to the member, not a copy: it shows later SetMainWindow calls and is valid as
    // long as this object lives.
    const TContactsContext &Context() const { return FContext; }
    // The audio devices and the clip player of the options window (not owned; null: none), and
    // the folder of its speaker test's sound file.
    void SetAudio(platform::AudioStreams *audio, platform::SoundPlayer *player, const QString &programFolder);
    // The options window's error boxes; null: the program's own.
    void SetOptionErrorBox(std::function<void(const QString &text)> show) { FOptionErrorBox = std::move(show); }

    // The buddy is passed on by non-const reference, so the floating window code works on the
    // caller's own record and can change it.
    void OpenFloating(TBuddyInfo &buddy, const QPoint &position, bool atPosition) override;
    void SaveAllFloatingPositions() override;
    void ShowViewBuddyInfo(const TViewBuddyInfo &info) override;
    // Answers with a non-empty target are ignored here.
    void ReceiveSearchResult(const QByteArray &target, int a, int b, const TSearchBuddyInfo &found,
                             const QByteArray &key, const QByteArray &code, int c) override;
    void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override;
    void ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override;
    void EditMyListAddBuddy(const TBuddyInfo &buddy) override;
    // Expects UTF-8 field texts; the conversion to the record's encoding happens inside, so don't
    // convert beforehand.
    void EditMyListDeleteBuddy(const QByteArray &id, const QByteArray &groupId) override;
    void EditMyListAddGroup(const TGroupInfo &group) override;
    void EditMyListDeleteGroup(const QByteArray &groupId, int kind) override;
    void ShowRequestBuddyState(const QByteArray &otherId, const QByteArray &otherName, const QByteArray &value3,
                               const QByteArray &value6) override;
    void ShowRecvBuddy(const TDatPacketData &data) override;
    // The callback gets the typed password and returns whether it unlocks. If the prompt is
    // already showing, it replaces the earlier callback.
    void ShowLockPrompt(std::function<bool(const QString &typedPassword)> tryUnlock) override;
    void ShowChangePassword() override;
    void OpenUserSearch(const QString &keyword) override;
    void ShowMyInfoViewer() override;
    void ShowAddBuddyForm(QWidget *owner) override;
    void ShowAboutForm(QWidget *owner) override;
    void ShowDeleteBuddy(const QByteArray &groupId, const QByteArray &blockFlag, const QByteArray &name,
                         const QByteArray &id) override;
    // An empty parentId means that the new group has no parent.
    void ShowAddGroupForm(const QByteArray &mode, const TArrBuddyInfo &buddies, const QByteArray &parentId) override;
    void ShowReplaceGroup(const QByteArray &parentId, const QByteArray &groupId, const QByteArray &name) override;
    void ShowChangeNick(const QByteArray &buddyId, const QByteArray &nick) override;
    void ShowAddLinkGroup(quint8 linkType) override;
    void ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType) override;
    void ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                            const QByteArray &entryId, const QByteArray &groupId, quint8 linkType) override;
    void UpdatePublicCheck() override;
    void ShowSelectDefaultService(QWidget *treeView, std::function<void(QWidget *treeView)> onSelect) override;
    void ShowNotePicker(QWidget *composer, const TNotePickerArgs &args) override;
    // Each call opens its own picker. A maxCount of 1 also switches it to single choice.
    void ShowSelectBuddy(const QString &title, int maxCount,
                         std::function<void(const TArrBuddyInfo &picked)> onSelect) override;
    void ShowChooseBuddy(const QString &title, int maxCount, bool singleFlag, const TArrBuddyInfo &choices,
                         std::function<void(const TArrBuddyInfo &picked)> onSelect) override;
    void ShowViewPicture(QWidget *owner, const QString &pictureFile) override;
    void ShowUserList(const QString &title, const QByteArray &ids, const QByteArray &names, int kind) override;
    void ShowOptionForm(QWidget *owner) override;
    // Returns the new window; buddies may be left out when the window refuses one.
    QWidget *ShowSendBuddyForm(const TArrBuddyInfo &buddies, int mode) override;
    void ShowEditMyList() override;
    QWidget *ShowTeamViewWidget() override;

private:
    // The default parent of the windows, worked out afresh at each call; may be null.
    QWidget *Owner() const;

    // Contacts in it is set once by the constructor, Main by SetMainWindow.
    TContactsContext FContext;
    // Neither device pointer is deleted here, so both objects must stay alive while an options
    // window may use them.
    platform::AudioStreams *FAudio = nullptr;
    platform::SoundPlayer *FPlayer = nullptr;
    QString FProgramFolder;
    std::function<void(const QString &)> FOptionErrorBox;
};
