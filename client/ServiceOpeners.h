#pragma once
// The openers of the service windows. Every way of starting a note, a chat, a file send or
// remote control with other people ends here: each opener applies its limits and the
// eligibility rules of its service in a fixed order, says in a message box why it refuses,
// reuses an open window where the service allows it, creates the window otherwise and hands it
// the eligible people. People limits are checked on the count of eligible records before any
// window exists, so a refused request creates nothing.
//
// The windows belong to the conversations and transfer subsystems and are driven through their
// services. A window may close itself while it is being filled (a person the user has no right
// to write to), so each is held in a QPointer: no step touches a window that is gone, and the
// opener then answers no window.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"
#include "protocol/MainWindowServices.h"

#include <QPointer>
#include <QString>
#include <functional>

class ConversationServices;
class HistoryServices;
class TransferServices;
class PlugInHostServices;
class QWidget;

class TServiceOpeners
{
public:
    static constexpr int MaxSendMsgForms = 50;
    static constexpr int MaxRecipients = 5000;
    static constexpr int MaxDialogs = 10;
    static constexpr int MaxChatPeople = 25;
    static constexpr int MaxSendFiles = 10;
    static constexpr int MaxFileReceivers = 10;
    static constexpr int RemoteControlService = 112;

    // What the openers need from the main window.
    struct Host
    {
        QWidget *Owner = nullptr;
        ConversationServices *Conversations = nullptr;
        TransferServices *Transfer = nullptr;
        // A notice and a Yes/No question, both modal, with the program's caption.
        std::function<void(const QString &text)> Notice;
        std::function<bool(const QString &text)> Ask;
        // Makes sure a message server for notes is at hand (RMS kind 0).
        std::function<void()> PrepareNoteServer;
        std::function<PlugInHostServices *()> PlugInHost;
        std::function<HistoryServices *()> History;
    };

    explicit TServiceOpeners(Host host);

    // Notes; the composer, or null.
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew);
    QWidget *OpenGroupSendMsgWindow(const TGroupInfo &group, bool includeSubgroups, bool forceNew, bool onlineOnly);
    // The sender and the other recipients of a received note, with its copy recipients.
    QWidget *OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients, bool forceNew);
    // Chats.
    TDialogOpened OpenDialogWindow(const TArrBuddyInfo &buddies);
    TDialogOpened OpenMiniDialogWindow(const TArrBuddyInfo &buddies);
    TDialogOpened OpenAudioChatWindow(const TArrBuddyInfo &buddies);
    TDialogOpened OpenGroupDialogWindow(const TGroupInfo &group, bool includeSubgroups);
    TDialogOpened OpenGroupMiniDialogWindow(const TGroupInfo &group, bool includeSubgroups);
    // File sends; the send window, or null.
    QWidget *OpenSendFileWindow(const TArrBuddyInfo &buddies);
    QWidget *OpenSendFile1NWindow(const TArrBuddyInfo &buddies, const QStringList &files = {});
    // A stored transfer with one person (a copy of the user's record, or a temporary one):
    // its files sent again in a new send-file window, or shown in a new receive-file window.
    // Both count against the send-file window limit. The new window, or null.
    QWidget *ResendFileFromHistory(const TBuddyInfo &person, const QByteArray &sessionCode,
                                   const QByteArray &uniqueCode);
    QWidget *OpenRecvFileFromHistory(const TBuddyInfo &person, const QByteArray &sessionCode,
                                     const QByteArray &uniqueCode);
    // Remote control of exactly one other person through the plug-in host.
    void OpenRemoteControl(const TArrBuddyInfo &buddies);

    // The composer the next note opener may reuse; the composers keep it.
    void SetLastSendMsgForm(QWidget *composer) { FLastSendMsgForm = composer; }
    QWidget *LastSendMsgForm() const { return FLastSendMsgForm; }

    // Eligibility of one record.
    static bool Accepted(const TBuddyInfo &buddy);
    static bool Online(const TBuddyInfo &buddy);
    static bool Unblocked(const TBuddyInfo &buddy);
    // Has an id, accepted, online and not blocked: a person a chat or file send may take.
    static bool Reachable(const TBuddyInfo &buddy);
    static bool IsSelf(const TBuddyInfo &buddy);

private:
    bool CanSendFiles(const TArrBuddyInfo &buddies, const QString &windowLimitText);
    static QString SendFileWindowLimitText();
    enum class Chat { Normal, Mini, Voice };
    TDialogOpened OpenChat(const TArrBuddyInfo &buddies, Chat chat);
    TDialogOpened OpenGroupChat(const TGroupInfo &group, bool includeSubgroups, bool mini);
    bool ChatRefused();
    TDialogOpened NoteOffered();
    QWidget *Composer(bool forceNew);
    void LogDialog(const char *what, QWidget *dialog, const QByteArray &id, const QByteArray &name);

    Host FHost;
    ConversationServices &FConversations;
    TransferServices &FTransfer;
    QPointer<QWidget> FLastSendMsgForm;
};
