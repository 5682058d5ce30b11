#pragma once
// The session server's side of everything after login: presence pushed to the users who hold
// a buddy, buddy requests, blocks, nicknames, group edits, user search over the users and the
// organisation, note-routing answers, launcher-link pages and bulletin lists as service packets,
// and pushed notices. State lives here per user id, seeded from the user directory.

#include "testserver/UserDirectory.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QSet>
#include <functional>

class TBotPacketRecv;

namespace testserver {

class SessionCommandService
{
public:
    // Raw frame bytes to every session of a user id.
    using PushFn = std::function<void(const QString &uid, const QByteArray &bytes)>;
    using OnlineFn = std::function<bool(const QString &uid)>;
    using ReplyFn = std::function<void(const QByteArray &bytes)>;

    SessionCommandService(const UserDirectory &directory, PushFn push, OnlineFn online);

    // One command line of a logged-in user; false when the word is not one of these.
    bool HandleLine(const QString &uid, const QByteArrayList &segments, const ReplyFn &reply);
    // A service packet of a logged-in user: link pages, bulletin lists.
    void HandleBot(const QString &uid, const TBotPacketRecv &packet, const ReplyFn &reply);

    // The message server named in RMS answers and the relay named in RGS answers.
    void SetServerAddresses(const QString &messageServer, const QString &relay)
    {
        messageServer_ = messageServer;
        relay_ = relay;
    }

    // The code of RGS answers ("10" by default); another code names no relay.
    void SetRelayAnswerCode(const QByteArray &code) { relayCode_ = code; }

    // Presence as the login completes ("ONL" ...) or the session ends ("OFF"); pushed to the
    // users who hold this one as a buddy.
    void SetPresence(const QString &uid, const QByteArray &status, const QByteArray &message);

    // count link folders of link type 1 for the user, with one link each.
    void SeedLinks(const QString &uid, int count);
    // Pushes: a server notice (service 4) and a new-bulletin signal (service 6).
    void PushNotice(const QString &uid);
    void PushBulletinSignal(const QString &uid, const QByteArray &word);
    // Bulletins of the administration list handed out on request.
    void AddBulletin(const QString &uid, const QByteArray &key, const QByteArray &text);
    // An item of a groupware list ("LBM", "LON", "LBB", "LBS": six fields; "LAM": nine), handed
    // out on the list's request; the matching new-item signal is PushBulletinSignal's.
    void AddGroupwareItem(const QString &uid, const QByteArray &list, const QByteArrayList &fields);
    // A server notice line (NTF) to the user.
    void PushNtf(const QString &uid, const QString &text);
    // count read confirmations of the user's notes waiting to be listed (MCL).
    void SeedReceipts(const QString &senderUid, int count);
    int MclRequests(const QString &uid) const { return states_.value(uid).MclRequests; }
    // Keys a recipient acknowledged as cancelled (MCN), in order.
    QByteArrayList CancelAcknowledged() const { return cancelAcknowledged_; }
    // The user's own links (link type 2) as the server keeps them: "id name path group kind".
    QByteArrayList OwnLinks(const QString &uid) const;

    QStringList BuddiesOf(const QString &uid) const;
    bool Blocks(const QString &uid, const QString &other) const;
    QStringList GroupNamesOf(const QString &uid) const;
    // The user's groups as the service keeps them: the directory's, with the additions, names
    // and deletions of every session since the service started. Sign-ins list these.
    QList<DirectoryGroup> GroupsOf(const QString &uid) { return State(uid).Groups; }
    // The digest of a password the user changed, the last settings and picture name he sent.
    QByteArray ChangedPassword(const QString &uid) const { return states_.value(uid).PasswordSha256; }
    QByteArray Settings(const QString &uid) const { return states_.value(uid).Settings; }
    QByteArray Picture(const QString &uid) const { return states_.value(uid).Picture; }
    // Notice keys acknowledged with NFS.
    QByteArrayList Acknowledged() const { return acknowledged_; }
    // Read confirmations (MCF) as their lines came, fields joined by blanks.
    QByteArrayList Confirmations() const { return confirmations_; }

private:
    struct Receipt
    {
        QByteArray Reader, Sender, Session, NoteDate, ConfirmDate, Flag;
    };
    struct OwnLink
    {
        QByteArray Id, Name, Path, Group, Kind;
    };
    struct UserState
    {
        QHash<QString, QString> Buddies; // uid -> group code
        QList<DirectoryGroup> Groups;
        QSet<QString> Blocked;
        QSet<QString> PendingFrom; // users who asked to add this one
        QByteArray Status = "OFF";
        QByteArray Message;
        int LinkCount = 0;
        QByteArray PasswordSha256;                          // set by a password change
        QByteArray Settings;                                // the last message settings
        QByteArray Picture;                                 // the picture name
        QList<OwnLink> Links;                               // link type 2
        QHash<QByteArray, QList<QByteArrayList>> Groupware; // list word -> items
        QList<Receipt> Receipts;                            // confirmations of this user's notes not yet acknowledged
        QList<Receipt> Listing;                             // the receipts the pages of the current MCL listing show
        QByteArrayList Cancelled;                           // keys of notes to this user cancelled by their senders
        int MclRequests = 0;
    };
    UserState &State(const QString &uid);
    // Segments EMAIL .. DLG_LEVEL_1VSN of a member's profile; withListOrder adds ORDER after INGROUP.
    QByteArrayList ProfileTail(const QString &uid, bool withListOrder) const;
    QByteArray Item(const QString &uid, const char *attribute) const;
    // A BSN line with the presence of ids: an answer to asker's request, or a push when asker
    // is empty.
    QByteArray StatusLine(const QStringList &ids, const QString &asker);
    void PushLines(const QString &uid, const QByteArray &lines);
    void HandleBuddyAdd(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    // SBY <page> <target> <name or id> <value> <value> <window key>
    void HandleBuddyInfo(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    void HandleSearch(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    // SBN: the user search by condition and online flag, in batches of 100.
    void HandleUserSearch(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    // A found user as search and reference answers list him for uid: block flags, ids, names,
    // status, picture and profile; withBlockedBy says whether who blocks uid (else "N").
    QByteArrayList MemberFields(const QString &uid, const QString &who, bool withBlockedBy);
    // RBD <page end>: the users who hold uid as a buddy, a hundred a page.
    void HandleRefBuddies(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    void HandleLinks(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    // Own links of link type 2: added, changed, deleted and listed; true when handled.
    bool HandleOwnLinks(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);
    void HandleGroupwareList(const QString &uid, const QByteArray &word, const ReplyFn &reply);
    // MCF, MCL, MAL, MCC, MCN; false for other words.
    bool HandleNoteReceipts(const QString &uid, const QByteArrayList &s, const ReplyFn &reply);

    const UserDirectory &directory_;
    PushFn push_;
    OnlineFn online_;
    QHash<QString, UserState> states_;
    QByteArrayList acknowledged_;
    QByteArrayList confirmations_;
    QByteArrayList cancelAcknowledged_;
    int nextGroup_ = 100;
    QString messageServer_ = QStringLiteral("127.0.0.1");
    QString relay_ = QStringLiteral("127.0.0.1");
    QByteArray relayCode_ = "10";
};

} // namespace testserver
