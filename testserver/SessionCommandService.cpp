/*
 * Answers the command lines users send and tells other users what has changed. HandleLine() picks
 * a branch by the first word and the exact number of segments, answers through the reply function,
 * and reaches other users through push_. Facts about people come from the directory, while
 * buddies, groups, blocks and presence live in one UserState per user, seeded from the directory
 * by State() and changed only here afterwards. Answers are read by position, so the order of
 * fields and the padding of short answers must be kept.
 */
#include "testserver/SessionCommandService.h"
#include "testserver/SessionLines.h"

#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"

#include <array>

namespace testserver {

using namespace sessionlines;

namespace {

// The order is the order on the wire. HandleUserSearch() sends the first ten and drops the
// eleventh, so a new entry or a move changes two kinds of answer.
const std::array<const char *, 11> ContactAttributes = {
    "EMAIL", "PHONE", "PHONE_INNER", "HOMEPHONE", "MOBILE", "FAX", "SEX", "BIRTHSUN", "BIRTHDAY", "HOMEPAGE", "BLOG"};
const std::array<const char *, 18> ProfileAttributes = {
    "EMPCODE",        "CLASS_CODE",     "CLASS_NAME",      "CLASS_NAME_EN", "CLASS_FULLNAME", "ALL_PCODE",
    "TOP_CLASS_CODE", "TOP_CLASS_NAME", "TOP_CLASS_ORDER", "POS_CODE",      "POS_NAME",       "POS_NAME_EN",
    "POS_ORDER",      "GRADE_CODE",     "GRADE_NAME",      "GRADE_NAME_EN", "GRADE_ORDER",    "TITLE_NAME"};
const std::array<const char *, 4> LevelAttributes = {"MSG_LEVEL_1VS1", "MSG_LEVEL_1VSN", "DLG_LEVEL_1VS1",
                                                     "DLG_LEVEL_1VSN"};

// People in one batch. A client names the end of the batch it wants, so 200 means the entries at
// index 100 to 199.
constexpr int PageSize = 100;

} // namespace

SessionCommandService::SessionCommandService(const UserDirectory &directory, PushFn push, OnlineFn online)
    : directory_(directory)
    , push_(std::move(push))
    , online_(std::move(online))
{}

// Returns the user's state, made on first use from his buddies and groups in the directory; an id
// the directory does not list gets a state without either. Callers keep the reference while they
// call State() for other users, so states_ needs a container whose inserts leave existing entries
// in place.
SessionCommandService::UserState &SessionCommandService::State(const QString &uid)
{
    auto it = states_.find(uid);
    if (it != states_.end())
        return *it;
    UserState state;
    for (const DirectoryUser &user : directory_.Users()) {
        if (user.Uid != uid)
            continue;
        // Keyed by the buddy's id, so someone listed in two groups keeps the group listed last.
        for (const DirectoryBuddy &buddy : user.Buddies)
            state.Buddies.insert(buddy.Uid, buddy.Group);
        state.Groups = user.Groups;
    }
    return *states_.insert(uid, state);
}

QByteArray SessionCommandService::Item(const QString &uid, const char *attribute) const
{
    const MemberProfile *profile = directory_.Member(uid);
    // An unknown member still yields an empty segment, which keeps the fields after it in their
    // places.
    return profile ? E(profile->value(QLatin1String(attribute))) : QByteArray();
}

// Gives 11 contact fields, the Y, 18 profile fields, ORDER and 4 levels: 35 segments, or 36 when
// withListOrder adds ORDER once more after the Y. The padding lengths of the failure answers rest
// on these counts.
QByteArrayList SessionCommandService::ProfileTail(const QString &uid, bool withListOrder) const
{
    QByteArrayList s;
    for (const char *a : ContactAttributes)
        s << Item(uid, a);
    s << "Y"; // in the organisation
    if (withListOrder)
        s << Item(uid, "ORDER");
    for (const char *a : ProfileAttributes)
        s << Item(uid, a);
    s << Item(uid, "ORDER");
    for (const char *a : LevelAttributes)
        s << Item(uid, a);
    return s;
}

// Does not look whether the user is online. Presence and picture changes ask online_ first; blocks
// and buddy requests go to push_ regardless.
void SessionCommandService::PushLines(const QString &uid, const QByteArray &lines)
{
    push_(uid, Bas(lines));
}

// Builds one line of parallel columns: the second id, code, message and number belong together, so
// each pass must add to all of them. An empty asker means a push nobody asked for; then no block
// is applied here and the last segment stays empty.
QByteArray SessionCommandService::StatusLine(const QStringList &ids, const QString &asker)
{
    QByteArrayList codes, messages, numbers;
    for (const QString &id : ids) {
        const UserState &state = State(id);
        // Whom a user blocks sees him offline, asked or not.
        const bool hidden = !asker.isEmpty() && state.Blocked.contains(asker);
        codes << (hidden ? QByteArray("OFF") : state.Status);
        messages << (hidden ? QByteArray() : state.Message);
        numbers << "0";
    }
    QByteArrayList idBytes;
    for (const QString &id : ids)
        idBytes << id.toUtf8();
    return Line({"BSN", "10", Column(idBytes), "1", Column(codes), Column(messages), Column(numbers),
                 asker.isEmpty() ? QByteArray() : QByteArray("1")});
}

// Stores the new presence, then tells the users who hold uid as a buddy, are online and are not
// blocked by him. Of three holders, one offline and one blocked, just the third gets a push.
void SessionCommandService::SetPresence(const QString &uid, const QByteArray &status, const QByteArray &message)
{
    UserState &me = State(uid);
    me.Status = status;
    me.Message = message;
    for (const DirectoryUser &user : directory_.Users()) {
        if (user.Uid == uid || !State(user.Uid).Buddies.contains(uid) || !online_(user.Uid))
            continue;
        // Whom I block sees me offline.
        if (me.Blocked.contains(user.Uid))
            continue;
        // The empty asker switches off the block test in StatusLine(), which is why the test above
        // is needed.
        PushLines(user.Uid, StatusLine({uid}, QString()));
    }
}

// Returns true once a line is taken, even when nothing is answered, and false when no branch
// matches both word and length. The count includes the word itself, so n == 4 guarantees s[1] to
// s[3] before a branch indexes them.
bool SessionCommandService::HandleLine(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    const QByteArray word = s.value(0);
    const int n = int(s.size());
    UserState &me = State(uid);
    auto answer = [&reply](const QByteArrayList &segments) {
        reply(Bas(Line(segments)));
    };
    // Note receipts get the first look; the branches below see just the lines it declines.
    if (HandleNoteReceipts(uid, s, reply))
        return true;
    if (word == "CSN" && n == 4) {
        // The sender gets his answer before the others hear of the change.
        answer({"CSN", "10", s[1], s[2], s[3]});
        SetPresence(uid, D(s, 2), D(s, 3));
    } else if (word == "BSN" && n == 4) {
        // The client joins the ids it asks for with ","; answers join with 0x14.
        QStringList ids;
        QByteArray asked = D(s, 1);
        // Both separators are accepted: a and b joined by a comma or by 0x14 give the same two
        // ids.
        asked.replace('\x14', ',');
        for (const QByteArray &id : asked.split(','))
            if (!id.isEmpty())
                ids << QString::fromUtf8(id);
        if (ids.isEmpty()) {
            // No ids: what a sign-in asks for, the presence of the user's own buddies and, with
            // the code of his organisation, of its members.
            QStringList buddies = me.Buddies.keys();
            buddies.sort();
            ids = buddies;
            // The first test keeps an empty segment from matching an organisation without a code,
            // and contains() keeps a buddy who is also a member from appearing twice.
            if (!D(s, 3).isEmpty() && QString::fromUtf8(D(s, 3)) == directory_.Organisation().Code)
                for (const DirectoryUser &user : directory_.Users())
                    if (!ids.contains(user.Uid))
                        ids << user.Uid;
        }
        reply(Bas(StatusLine(ids, uid)));
    } else if (word == "BBL" && n == 3) {
        const QString other = QString::fromUtf8(D(s, 1));
        // A non-empty third segment blocks and an empty one unblocks; the other user is sent the
        // same segment under code 30.
        const bool block = !D(s, 2).isEmpty();
        if (block)
            me.Blocked.insert(other);
        else
            me.Blocked.remove(other);
        answer({"BBL", "10", s[1], s[2]});
        PushLines(other, Line({"BBL", "30", E(uid), s[2]}));
    } else if (word == "BNK" && n == 3) {
        // Acknowledged by echo alone; no state changes.
        answer({"BNK", "10", s[1], s[2]});
    } else if (word == "BAD" && n == 4) {
        HandleBuddyAdd(uid, s, reply);
    } else if (word == "BSM" && n == 3) {
        const QString other = QString::fromUtf8(D(s, 2));
        // remove() both tests for the pending request and uses it up, so a repeated confirmation
        // is taken but pushes nothing.
        if (!me.PendingFrom.remove(other))
            return true;
        PushLines(other, Line({"BSM", "10", s[1], "", E(uid), Item(uid, "NAME"), ""}));
    } else if (word == "BDE" && n == 4) {
        const QString other = QString::fromUtf8(D(s, 1));
        // "-1" removes the buddy whatever his group; any other code must be the group he is held
        // in, or he stays. The answer is the same in both cases.
        if (me.Buddies.contains(other) && (D(s, 2) == "-1" || me.Buddies.value(other) == QString::fromUtf8(D(s, 2))))
            me.Buddies.remove(other);
        answer({"BDE", "10", s[1], s[2], s[3]});
    } else if (word == "GAD" && n == 4) {
        // The counter belongs to the service and not to one user, so groups added by two users get
        // different codes.
        const QString code = QStringLiteral("G%1").arg(nextGroup_++);
        // Taken before the append: a user with two groups gets order 3 for the new one.
        const QByteArray order = QByteArray::number(me.Groups.size() + 1);
        me.Groups.append({code, QString::fromUtf8(D(s, 2)), QString(), QString::fromUtf8(D(s, 3)),
                          QString::fromLatin1(order)});
        answer({"GAD", "10", s[1], E(code), s[2], "", s[3], order, "1", "1", s[3]});
    } else if ((word == "GRN" && n == 4) || (word == "GDE" && n == 3)) {
        const QString code = QString::fromUtf8(D(s, 2));
        for (qsizetype i = 0; i < me.Groups.size(); ++i) {
            if (me.Groups[i].Code != code)
                continue;
            if (word == "GRN") {
                me.Groups[i].Name = QString::fromUtf8(D(s, 3));
                answer({"GRN", "10", s[1], s[2], s[3]});
            } else {
                // The list has shifted after this, so the loop is left by the return below instead
                // of going on with the old index.
                me.Groups.removeAt(i);
                answer({"GDE", "10", s[1], s[2]});
            }
            return true;
        }
        // Reached when no group has the code; the request is echoed with 20.
        answer(word == "GRN" ? QByteArrayList{"GRN", "20", s[1], s[2], s[3]} : QByteArrayList{"GDE", "20", s[1], s[2]});
    } else if (word == "CPW" && n == 3) {
        // Only the user's own password changes; the server keeps the new digest.
        if (D(s, 1) == uid.toUtf8() && D(s, 2).size() == 64) {
            me.PasswordSha256 = D(s, 2);
            answer({"CPW", "10", s[1], s[2]});
        } else {
            answer({"CPW", "20", s[1], ""});
        }
    } else if (word == "UCR" && n == 2) {
        me.Settings = D(s, 1);
        answer({"UCR", "10", s[1]});
    } else if (word == "PIC" && n == 5) {
        // The user's own change comes back as kind "1"; the users who hold him as a buddy hear
        // of it as kind "2".
        me.Picture = D(s, 4);
        answer({"PIC", "10", s[1], s[2], s[3], s[4]});
        // Holders are found through State(), so buddies added or removed since the start count.
        for (const DirectoryUser &user : directory_.Users())
            if (user.Uid != uid && State(user.Uid).Buddies.contains(uid) && online_(user.Uid))
                PushLines(user.Uid, Line({"PIC", "10", s[1], s[2], "2", s[4]}));
    } else if (word == "SBN" && n == 7) {
        HandleUserSearch(uid, s, reply);
    } else if (word == "SBY" && n == 7) {
        HandleSearch(uid, s, reply);
    } else if (word == "RBD" && n == 2) {
        HandleRefBuddies(uid, s, reply);
    } else if (word == "NRM" && n == 2) {
        answer({"NRM", "10", ""});
    } else if ((word == "BMV" || word == "BCP") && n == 5) {
        // A buddy moved or copied to another of the user's groups; the server keeps one group per
        // buddy, the one it went to last.
        const QString other = QString::fromUtf8(D(s, 1));
        const bool known = me.Buddies.contains(other);
        // Guarded because operator[] would otherwise add a stranger as a buddy.
        if (known)
            me.Buddies[other] = QString::fromUtf8(D(s, 3));
        answer({word, known ? QByteArray("10") : QByteArray("20"), s[1], s[2], s[3], s[4]});
    } else if (word == "BIN" && n == 5) {
        HandleBuddyInfo(uid, s, reply);
    } else if (word == "RMS" && n == 3) {
        // Kinds of notes, chats and transfers get the message server; others are refused.
        static const QByteArrayList served{"0", "1", "2", "3", "5", "6", "7", "9"};
        if (served.contains(D(s, 1)))
            answer({"RMS", "10", s[1], s[2], E(messageServer_)});
        else
            answer({"RMS", "20", s[1], s[2], ""});
    } else if (word == "RGS" && n == 3) {
        // The relay address goes out only with code 10; any other code is sent with that segment
        // empty.
        answer({"RGS", relayCode_, s[1], s[2], relayCode_ == "10" ? E(relay_) : QByteArray()});
    } else if (word == "NFS" && n == 3) {
        // Kept for later inspection and not answered, yet the line counts as handled.
        acknowledged_ << D(s, 2);
    } else {
        return false;
    }
    return true;
}

// Puts the other person in a group, answers with his card and asks him to confirm. An unknown
// person or the user himself is refused with 22, before any state is touched. That refusal is
// padded to 53 segments, the length of a full answer: 17 written here and 36 from ProfileTail().
void SessionCommandService::HandleBuddyAdd(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    const QString other = QString::fromUtf8(D(s, 1));
    const QString group = QString::fromUtf8(D(s, 2));
    if (!directory_.Member(other) || other == uid) {
        QByteArrayList fail{"BAD", "22"};
        while (fail.size() < 53)
            fail << QByteArray();
        reply(Bas(Line(fail)));
        return;
    }
    UserState &me = State(uid);
    // Read before the insert overwrites it. Known means held in this very group: a buddy moved
    // from G1 to G2 counts as new, is answered with 10 and is asked again.
    const bool known = me.Buddies.value(other) == group;
    me.Buddies.insert(other, group);
    UserState &them = State(other);
    QByteArrayList line{"BAD",
                        known ? QByteArray("20") : QByteArray("10"),
                        "",
                        E(group),
                        "1", // asked, not yet confirmed
                        me.Blocked.contains(other) ? QByteArray("Y") : QByteArray("N"),
                        them.Blocked.contains(uid) ? QByteArray("Y") : QByteArray("N"),
                        s[3],
                        Item(other, "KIND"),
                        Item(other, "REAL_ID"),
                        E(other),
                        Item(other, "NAME"),
                        Item(other, "NAME_EN"),
                        Item(other, "MYSTATUS"),
                        "",
                        Item(other, "PICTURE"),
                        ""};
    line << ProfileTail(other, true);
    reply(Bas(Line(line)));
    if (known)
        return;
    // Noted so that the other side's later BSM line finds a request to confirm.
    them.PendingFrom.insert(uid);
    PushLines(other, Line({"BSM", "10", "1", "", E(uid), Item(uid, "NAME"), ""}));
}

void SessionCommandService::HandleBuddyInfo(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    // BIN <key> <origin> <user id> <kind>: the person's card, echoing key and origin; 21 for no
    // such person, 20 when that person blocks the asker.
    const QString who = QString::fromUtf8(D(s, 3));
    const MemberProfile *profile = directory_.Member(who);
    // The profile is tested first, so asking for an unknown id does not create a state for it.
    const QByteArray code = !profile ? "21" : State(who).Blocked.contains(uid) ? "20" : "10";
    QByteArrayList line{"BIN", code, s[1], s[2]};
    if (code == "10") {
        line << E(who) << ""
             << "" << (State(uid).Blocked.contains(who) ? QByteArray("Y") : QByteArray("N")) << "N" << Item(who, "KIND")
             << Item(who, "NAME") << Item(who, "NAME_EN") << Item(who, "MYSTATUS") << Item(who, "PICTURE") << "";
        line << ProfileTail(who, false);
        // Only an explicit "N" closes the card; a missing value counts as open.
        line << "" << (profile->value(QStringLiteral("INFO_OPEN")) == QLatin1String("N") ? "N" : "Y");
    }
    // A card already has 15 + 35 + 2 = 52 segments; a refusal has 4 and is filled up to the same
    // length.
    while (line.size() < 52)
        line << QByteArray();
    reply(Bas(Line(line)));
}

// Finds people by whole id or by part of the name, leaving out the asker; an empty text finds
// nobody. All matches are gathered before the batch is cut out, listed users first and generated
// ones after, so positions stay the same from one batch to the next while the directory does.
void SessionCommandService::HandleSearch(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    const QString text = QString::fromUtf8(D(s, 3));
    const int page = D(s, 1).toInt();
    QStringList found;
    auto consider = [&](const QString &candidate) {
        const MemberProfile *profile = directory_.Member(candidate);
        if (profile && candidate != uid && !text.isEmpty() &&
            (candidate == text || profile->value(QStringLiteral("NAME")).contains(text)))
            found << candidate;
    };
    for (const DirectoryUser &user : directory_.Users())
        consider(user.Uid);
    for (int i = 1; i <= directory_.GeneratedCount(); ++i)
        consider(QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')));
    // The client sends the end of the batch: 0 and 100 both start at index 0, 200 starts at 100.
    // Text that is no number reads as 0. The 100 must stay equal to PageSize, or batches would
    // overlap or leave gaps.
    const int first = qMax(0, page - 100);
    const QList<QString> shown = found.mid(first, PageSize);
    if (shown.isEmpty()) {
        QByteArrayList fail{"SBY", "20", "0", "0", "0", s[2], s[6]};
        // A found person's line has 7 segments here and 45 from MemberFields(), 52 in all.
        while (fail.size() < 52)
            fail << QByteArray();
        reply(Bas(Line(fail)));
        return;
    }
    QByteArray lines;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString &who = shown[i];
        QByteArrayList line{"SBY", "10", QByteArray::number(i), QByteArray::number(shown.size()),
                            QByteArray::number(page), s[2], s[6]};
        line << MemberFields(uid, who, false);
        lines += Line(line);
    }
    // The whole batch travels in one frame, each line carrying its index and the size of the
    // batch.
    reply(Bas(lines));
}

// Gives the 45 segments, 10 here and 35 from ProfileTail(), shared by the SBY and RBD answers.
// Without withBlockedBy the second flag stays N even for someone who blocks the asker, so a search
// does not tell him.
QByteArrayList SessionCommandService::MemberFields(const QString &uid, const QString &who, bool withBlockedBy)
{
    const auto flag = [](bool set) { return set ? QByteArray("Y") : QByteArray("N"); };
    QByteArrayList fields{flag(State(uid).Blocked.contains(who)),
                          flag(withBlockedBy && State(who).Blocked.contains(uid)),
                          Item(who, "KIND"),
                          Item(who, "REAL_ID"),
                          E(who),
                          Item(who, "NAME"),
                          Item(who, "NAME_EN"),
                          Item(who, "MYSTATUS"),
                          Item(who, "PICTURE"),
                          ""};
    fields << ProfileTail(who, false);
    return fields;
}

// Lists the users who hold uid as a buddy, the reverse of his own list. No reverse index exists:
// each directory user's state is looked at, and made if need be, on every request.
void SessionCommandService::HandleRefBuddies(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    const int page = D(s, 1).toInt();
    QStringList holders;
    for (const DirectoryUser &user : directory_.Users())
        if (user.Uid != uid && State(user.Uid).Buddies.contains(uid))
            holders << user.Uid;
    const QList<QString> shown = holders.mid(qMax(0, page - PageSize), PageSize);
    if (shown.isEmpty()) {
        QByteArrayList none{"RBD", "20", "0", "0", s[1]};
        // Filled to 50, the 5 leading segments plus the 45 of MemberFields().
        while (none.size() < 50)
            none << QByteArray();
        reply(Bas(Line(none)));
        return;
    }
    QByteArray lines;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString &who = shown[i];
        QByteArrayList line{"RBD", "10", QByteArray::number(i), QByteArray::number(shown.size()), s[1]};
        line << MemberFields(uid, who, true);
        lines += Line(line);
    }
    reply(Bas(lines));
}

// Searches the one field the condition number selects: 0 looks in NAME, 2 in GRADE_NAME, 5 in
// MOBILE. Unlike HandleSearch(), it matches part of an id too and does not leave out the asker.
void SessionCommandService::HandleUserSearch(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    // SBN <batch end> <origin> <key> <condition> <word> <online only>
    static const char *const fields[] = {"NAME", "UID", "GRADE_NAME", "CLASS_NAME", "PHONE", "MOBILE"};
    const int condition = D(s, 4).toInt();
    const QString word = QString::fromUtf8(D(s, 5));
    const bool onlineOnly = D(s, 6) == "1";
    const int batchEnd = D(s, 1).toInt();
    QStringList found;
    auto consider = [&](const QString &candidate, const MemberProfile &profile) {
        // The range test must come before fields[condition] is read below, as the number comes
        // straight from the client. An empty word is turned away because every value contains it.
        if (condition < 0 || condition > 5 || word.isEmpty() || (onlineOnly && !online_(candidate)))
            return;
        // For condition 1 the id itself is compared, so the profile need not hold a UID entry.
        const QString value = condition == 1 ? candidate : profile.value(QLatin1String(fields[condition]));
        if (value.contains(word))
            found << candidate;
    };
    for (const DirectoryUser &user : directory_.Users())
        if (const MemberProfile *profile = directory_.Member(user.Uid))
            consider(user.Uid, *profile);
    for (int i = 1; i <= directory_.GeneratedCount(); ++i) {
        const QString id = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
        if (const MemberProfile *profile = directory_.Member(id))
            consider(id, *profile);
    }
    // A batch end of 250 gives the matches from index 150 to 249; ends below 100 are held at the
    // first match.
    const QList<QString> shown = found.mid(qMax(0, batchEnd - PageSize), PageSize);
    if (shown.isEmpty()) {
        QByteArrayList none{"SBN", "20", "0", "0", "0", s[2], s[3]};
        // The same length as a full line: 17 leading segments, 10 contacts, status and Y, 18
        // profile fields, ORDER, 4 levels and the open flag make 53.
        while (none.size() < 53)
            none << QByteArray();
        reply(Bas(Line(none)));
        return;
    }
    QByteArray lines;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString &who = shown[i];
        const MemberProfile *profile = directory_.Member(who);
        QByteArrayList line{"SBN",
                            "10",
                            QByteArray::number(i),
                            QByteArray::number(shown.size()),
                            s[1],
                            s[2],
                            s[3],
                            State(uid).Blocked.contains(who) ? QByteArray("Y") : QByteArray("N"),
                            "N",
                            Item(who, "KIND"),
                            Item(who, "REAL_ID"),
                            E(who),
                            Item(who, "NAME"),
                            Item(who, "NAME_EN"),
                            Item(who, "MYSTATUS"),
                            Item(who, "PICTURE"),
                            ""};
        // The tail is written out here because ProfileTail() has no place for the status that
        // follows the contacts.
        for (int c = 0; c < 10; ++c) // no blog in this answer
            line << Item(who, ContactAttributes[c]);
        line << State(who).Status << "Y";
        for (const char *a : ProfileAttributes)
            line << Item(who, a);
        line << Item(who, "ORDER");
        for (const char *a : LevelAttributes)
            line << Item(who, a);
        // Without a value the string is empty, which the next line turns into Y.
        const QString open = profile ? profile->value(QStringLiteral("INFO_OPEN")) : QString();
        line << (open == QLatin1String("N") ? QByteArray("N") : QByteArray("Y"));
        lines += Line(line);
    }
    reply(Bas(lines));
}

void SessionCommandService::SeedLinks(const QString &uid, int count)
{
    State(uid).LinkCount = count;
}

void SessionCommandService::PushNotice(const QString &uid)
{
    // Goes to push_ directly, because PushLines() would wrap the text in a BAS frame and not in
    // the one Bot() makes.
    push_(uid, Bot("4", uid, "NTC 1\r\n"));
}

void SessionCommandService::PushBulletinSignal(const QString &uid, const QByteArray &word)
{
    push_(uid, Bot("6", uid, word + "\r\n"));
}

void SessionCommandService::AddBulletin(const QString &uid, const QByteArray &key, const QByteArray &text)
{
    AddGroupwareItem(uid, "LBM", {key, "", "", text, "", "http://orlin.test/bms/" + key});
}

// Looks in states_ without creating an entry, so a user whose state has not been made yet has no
// buddies here, even if the directory lists some. Sorted so that the result does not depend on the
// container's order.
QStringList SessionCommandService::BuddiesOf(const QString &uid) const
{
    const auto it = states_.find(uid);
    QStringList ids = it == states_.end() ? QStringList() : it->Buddies.keys();
    ids.sort();
    return ids;
}

bool SessionCommandService::Blocks(const QString &uid, const QString &other) const
{
    const auto it = states_.find(uid);
    // A user without a state blocks nobody, since blocks are not among what State() seeds from the
    // directory.
    return it != states_.end() && it->Blocked.contains(other);
}

// Names come in the order of the user's group list, with groups added later at the end; without a
// state the list is empty.
QStringList SessionCommandService::GroupNamesOf(const QString &uid) const
{
    QStringList names;
    const auto it = states_.find(uid);
    if (it != states_.end())
        for (const DirectoryGroup &group : it->Groups)
            names << group.Name;
    return names;
}

} // namespace testserver
