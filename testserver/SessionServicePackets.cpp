// The session server's service packets (links, groupware lists) and its note receipts and
// cancellations.
#include "testserver/SessionCommandService.h"
#include "testserver/SessionLines.h"

#include <QDateTime>

namespace testserver {

using namespace sessionlines;

namespace {

// A list request names a page by its end, so page 200 covers rows 100 to 199 counted from zero.
// HandleLinks subtracts a literal 100 to find the first row, and that must stay equal to this
// size.
constexpr int PageSize = 100;

// Local time in the same text form as the dates in SeedReceipts, so real and seeded receipts list
// alike.
QByteArray Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
}

// Item fields per groupware list.
int GroupwareFields(const QByteArray &list)
{
    if (list == "LAM")
        return 9;
    // Zero means an unknown list: HandleGroupwareList then stays silent instead of answering with
    // an error code.
    return list == "LBM" || list == "LON" || list == "LBB" || list == "LBS" ? 6 : 0;
}

} // namespace

// Splits the packet text at line feeds, trims the carriage return off each line and handles every
// line on its own, so one packet can draw several answers. Service 1 goes to the link handlers;
// service 6 is taken only when the line is a single list word. Other services get no answer.
void SessionCommandService::HandleBot(const QString &uid, const TBotPacketRecv &packet, const ReplyFn &reply)
{
    const QByteArray &text = packet.Packet.Text;
    for (const QByteArray &line : text.split('\n')) {
        QByteArrayList s;
        SplitToList(line.trimmed(), " ", s);
        if (packet.Packet.Service == "1") {
            HandleLinks(uid, s, reply);
        } else if (packet.Packet.Service == "6" && s.size() == 1) {
            HandleGroupwareList(uid, s[0], reply);
        }
    }
}

void SessionCommandService::HandleLinks(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    // Link type 2 must be tried first: the branches below match on word and segment count alone
    // and would confirm an own link's LUA or LUR without storing it.
    if (HandleOwnLinks(uid, s, reply))
        return;
    const QByteArray word = s.value(0);
    // New folders, new links and changed links are taken as asked and confirmed.
    if (word == "LGA" && s.size() == 4) {
        // Nothing is stored, so a later LGL does not show the folder. Segments of the request are
        // echoed still encoded; only the new id needs encoding. The first id drawn from the
        // initial counter is G101. The counter also serves the U and M ids here and is shared by
        // all users, so numbers do not repeat among them but may have gaps.
        reply(Bot("1", uid, Line({"LGA", "10", s[1], E(QStringLiteral("G%1").arg(++nextGroup_)), s[2], s[3]})));
        return;
    }
    if (word == "LUA" && s.size() == 6) {
        reply(Bot("1", uid,
                  Line({"LUA", "10", s[1], E(QStringLiteral("U%1").arg(++nextGroup_)), s[2], s[3], s[4], s[5]})));
        return;
    }
    if (word == "LUR" && s.size() == 8) {
        reply(Bot("1", uid, Line({"LUR", "10", s[1], s[2], s[3], s[4], s[5], s[6], ""})));
        return;
    }
    const bool groups = word == "LGL" && s.size() == 3;
    if (!groups && !(word == "LUL" && s.size() == 4))
        return;
    // The page end is segment 1 in both requests, but the link type is segment 2 of LGL and
    // segment 3 of LUL, where segment 2 is echoed back.
    const int page = D(s, 1).toInt();
    const QByteArray type = D(s, groups ? 2 : 3);
    // Only link type 1 holds links here.
    const int count = type == "1" ? State(uid).LinkCount : 0;
    const int first = page - 100;
    // With 250 links, page 300 gives first 200 and shown 50, so links 201 to 250; page 400 gives
    // 250 - 300, which is bounded to 0.
    const int shown = qBound(0, count - first, PageSize);
    // The test for a negative first is needed: page 0 gives first -100, for which the bound above
    // still yields rows whenever links exist. The empty answer carries as many segments as a
    // filled one, nine for LGL and twelve for LUL.
    if (first < 0 || shown == 0) {
        reply(Bot("1", uid,
                  groups ? Line({"LGL", "20", "0", "0", "0", type, "", "", ""})
                         : Line({"LUL", "20", "0", "0", "0", s[2], type, "", "", "", "", ""})));
        return;
    }
    QByteArrayList ids, names, thirds, urlIds, paths;
    for (int i = first; i < first + shown; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        ids << "F" + number;
        names << (groups ? QStringLiteral("폴더 ") : QStringLiteral("링크 ")).toUtf8() + number;
        // One empty value per row keeps this column as long as the others.
        thirds << QByteArray();
        urlIds << "L" + number;
        paths << "http://orlin.test/link/" + number;
    }
    const QByteArrayList triple{QByteArray::number(shown - 1), QByteArray::number(shown), QByteArray::number(page)};
    if (groups)
        reply(Bot("1", uid,
                  Line(QByteArrayList{"LGL", "10"} + triple +
                       QByteArrayList{type, Column(ids), Column(names), Column(thirds)})));
    else
        reply(Bot("1", uid,
                  Line(QByteArrayList{"LUL", "10"} + triple +
                       QByteArrayList{s[2], type, Column(ids), Column(urlIds), Column(names), Column(paths),
                                      Column(thirds)})));
}

bool SessionCommandService::HandleOwnLinks(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    const QByteArray word = s.value(0);
    // Changes carry the link type in segment 1, while the lists have the page there and the type
    // further back. False hands the line back to HandleLinks.
    if (D(s, 1) != "2" && !((word == "LGL" && D(s, 2) == "2") || (word == "LUL" && D(s, 3) == "2")))
        return false;
    UserState &me = State(uid);
    auto answer = [&](const QByteArrayList &segments) {
        reply(Bot("1", uid, Line(segments)));
    };
    if (word == "LGL" && s.size() == 3) {
        // Two folders, one per kind; their ids are the kind letters.
        answer({"LGL", "10", "1", "2", s[1], "2", Column({"U", "F"}),
                Column({QByteArray("웹사이트"), QByteArray("프로그램")}), Column({"U", "F"})});
    } else if (word == "LUL" && s.size() == 4) {
        // The requested page is only echoed: every request lists all own links in one answer.
        if (me.Links.isEmpty()) {
            answer({"LUL", "20", "0", "0", "0", s[2], "2", "", "", "", "", ""});
            return true;
        }
        QByteArrayList groups, ids, names, paths, kinds;
        for (const OwnLink &link : me.Links) {
            groups << link.Group;
            ids << link.Id;
            names << link.Name;
            paths << link.Path;
            kinds << link.Kind;
        }
        const int n = int(me.Links.size());
        answer({"LUL", "10", QByteArray::number(n - 1), QByteArray::number(n), s[1], s[2], "2", Column(groups),
                Column(ids), Column(names), Column(paths), Column(kinds)});
    } else if (word == "LUA" && s.size() == 6) {
        // Fields are kept decoded because Column escapes them again when they are listed; the
        // answer reuses the segments as they came.
        const OwnLink link{"M" + QByteArray::number(++nextGroup_), D(s, 2), D(s, 3), D(s, 4), D(s, 5)};
        me.Links.append(link);
        answer({"LUA", "10", "2", link.Id, s[2], s[3], s[4], s[5]});
    } else if (word == "LUR" && s.size() == 8) {
        for (OwnLink &link : me.Links) {
            // A change must name both the id and the group the link is in now (segment 5); segment
            // 6 is the group it moves to. If either differs, nothing changes and the answer is
            // code 20.
            if (link.Id != D(s, 2) || link.Group != D(s, 5))
                continue;
            link.Name = D(s, 3);
            link.Path = D(s, 4);
            link.Group = D(s, 6);
            answer({"LUR", "10", "2", s[2], s[3], s[4], s[5], s[6], ""});
            return true;
        }
        answer({"LUR", "20", "2", s[2], s[3], s[4], s[5], s[6], ""});
    } else if (word == "LUD" && s.size() == 5) {
        const qsizetype before = me.Links.size();
        me.Links.removeIf([&](const OwnLink &link) { return link.Id == D(s, 2); });
        // The shrunken list tells whether the id existed. Only the id decides; segment 3 is echoed
        // without being compared.
        answer({"LUD", me.Links.size() < before ? QByteArray("10") : QByteArray("20"), "2", s[2], s[3], ""});
    } else {
        return false;
    }
    return true;
}

QByteArrayList SessionCommandService::OwnLinks(const QString &uid) const
{
    QByteArrayList links;
    // Works on a copy of the state, so asking about an unknown user gives an empty list and
    // creates no entry.
    for (const OwnLink &link : states_.value(uid).Links)
        links << link.Id + ' ' + link.Name + ' ' + link.Path + ' ' + link.Group + ' ' + link.Kind;
    return links;
}

void SessionCommandService::AddGroupwareItem(const QString &uid, const QByteArray &list, const QByteArrayList &fields)
{
    // Items with the wrong number of fields are dropped silently. HandleGroupwareList relies on
    // this when it indexes each item up to the list's field count.
    if (GroupwareFields(list) == fields.size())
        State(uid).Groupware[list].append(fields);
}

void SessionCommandService::HandleGroupwareList(const QString &uid, const QByteArray &word, const ReplyFn &reply)
{
    const int count = GroupwareFields(word);
    if (count == 0)
        return;
    // Taking the items empties the list, so each is handed out once and a repeated request gets
    // code 20 until more are added. The columns are still written when empty: an LAM answer always
    // has 5 + 9 = 14 segments.
    const QList<QByteArrayList> items = State(uid).Groupware.take(word);
    QByteArrayList line{word, items.isEmpty() ? QByteArray("20") : QByteArray("10"), "0", "1", "0"};
    for (int field = 0; field < count; ++field) {
        QByteArrayList column;
        for (const QByteArrayList &item : items)
            column << item[field];
        line << Column(column);
    }
    reply(Bot("6", uid, Line(line)));
}

void SessionCommandService::PushNtf(const QString &uid, const QString &text)
{
    PushLines(uid, Line({"NTF", "10", E(text)}));
}

void SessionCommandService::SeedReceipts(const QString &senderUid, int count)
{
    UserState &sender = State(senderUid);
    // Names and sessions restart at 0 on each call, so seeding twice yields equal receipts, and
    // one acknowledgement removes both.
    for (int i = 0; i < count; ++i)
        sender.Receipts.append({"reader" + QByteArray::number(i), senderUid.toUtf8(), "S-" + QByteArray::number(i),
                                "2026-03-31 09:00:00", "2026-03-31 10:00:00", "1"});
}

// Handles both ends of two exchanges. A reader's MCF is stored for the sender, who lists it with
// MCL and clears it with an MCF marked 1; a sender's MCC leaves keys with the recipients, who list
// them with MAL and clear them with MCN. A known word with the wrong segment count also returns
// false.
bool SessionCommandService::HandleNoteReceipts(const QString &uid, const QByteArrayList &s, const ReplyFn &reply)
{
    const QByteArray word = s.value(0);
    const int n = int(s.size());
    // State for another user may add to the hash, and a growing QHash can move its values. Do not
    // use me after such a call; the branches below keep to this.
    UserState &me = State(uid);
    auto answer = [&reply](const QByteArrayList &segments) {
        reply(Bas(Line(segments)));
    };
    if (word == "MCF" && n == 7) {
        confirmations_ << s.join(' ');
        // An empty first segment marks a new confirmation, accepted only when the reader named is
        // the user himself. The confirm time is the server's own, not taken from the line.
        if (s[1].isEmpty() && D(s, 2) == uid.toUtf8()) {
            // A reader's confirmation: kept for the sender until acknowledged, pushed when online.
            const Receipt receipt{D(s, 2), D(s, 3), D(s, 4), D(s, 5), Now(), D(s, 6)};
            const QString sender = QString::fromUtf8(receipt.Sender);
            State(sender).Receipts.append(receipt);
            if (online_(sender))
                PushLines(sender,
                          Line({"MCF", "10", "", s[2], s[3], s[4], s[5], EncodeDOP(receipt.ConfirmDate), s[6]}));
        } else if (D(s, 1) == "1") {
            // The sender acknowledges by reader and session; every receipt matching both goes.
            me.Receipts.removeIf([&](const Receipt &r) { return r.Reader == D(s, 2) && r.Session == D(s, 4); });
        }
    } else if (word == "MCL" && n == 2) {
        ++me.MclRequests;
        const int page = D(s, 1).toInt();
        const int first = page - PageSize;
        // Pages of one listing: the receipts waiting when its first page was asked for.
        if (first == 0)
            me.Listing = me.Receipts;
        const int shown = first < 0 ? 0 : qBound(0, int(me.Listing.size()) - first, PageSize);
        if (shown == 0) {
            answer({"MCL", "20", "0", "0", "0", "", "", "", "", "", ""});
            return true;
        }
        QByteArrayList columns[6];
        for (int i = first; i < first + shown; ++i) {
            const Receipt &r = me.Listing[i];
            // This order is the column order of the answer.
            const QByteArray values[6] = {r.Reader, r.Sender, r.Session, r.NoteDate, r.ConfirmDate, r.Flag};
            for (int c = 0; c < 6; ++c)
                columns[c] << values[c];
        }
        QByteArrayList line{"MCL", "10", QByteArray::number(shown - 1), QByteArray::number(shown), s[1]};
        for (const QByteArrayList &column : columns)
            line << Column(column);
        answer(line);
    } else if (word == "MAL" && n == 1) {
        // Listing removes nothing; keys stay until MCN acknowledges them.
        answer({"MAL", "10", EncodeDOP(me.Cancelled.join(','))});
    } else if (word == "MCC" && n == 2) {
        // "session|recipient,recipient/session|...": each recipient hears of each cancelled note.
        QByteArrayList sessions;
        // For "S1|a,b/S2|c", a and b get key S1, c gets S2, and the answer names "S1,S2". Entries
        // without a session are skipped.
        for (const QByteArray &entry : D(s, 1).split('/')) {
            const QByteArrayList parts = entry.split('|');
            if (parts.value(0).isEmpty())
                continue;
            sessions << parts[0];
            for (const QByteArray &recipient : parts.value(1).split(',')) {
                const QString other = QString::fromUtf8(recipient);
                if (other.isEmpty() || other == uid)
                    continue;
                // Stored whether or not the recipient is online, so one who is away finds the key
                // later through MAL.
                State(other).Cancelled << parts[0];
                if (online_(other))
                    PushLines(other, Line({"MCN", EncodeDOP(parts[0])}));
            }
        }
        answer({"MCC", "10", EncodeDOP(sessions.join(','))});
    } else if (word == "MCN" && n == 2) {
        // Removes every copy of the key, since repeated cancellations append it again. The
        // acknowledgement is recorded even if the key was not waiting, and no answer is sent.
        me.Cancelled.removeAll(D(s, 1));
        cancelAcknowledged_ << D(s, 1);
    } else {
        return false;
    }
    return true;
}

} // namespace testserver
