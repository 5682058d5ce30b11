/*
 * Holds two sets of people: users read from JSON and organisation members made up by number. The
 * lookups return pointers into these lists, which hold until the list is next loaded or generated.
 * Load the file before calling GenerateOrganisation, because each member copies the organisation's
 * code and name as they are at that moment. BuddyPage joins both sets into one list that is read
 * page by page.
 */
#include "testserver/UserDirectory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace testserver {

namespace {

// Profile values are kept as text whatever their JSON type: 7 becomes "7" and true becomes "true".
MemberProfile ReadProfile(const QJsonObject &object)
{
    MemberProfile profile;
    for (auto it = object.begin(); it != object.end(); ++it)
        profile.insert(it.key(), it.value().toVariant().toString());
    return profile;
}

} // namespace

bool UserDirectory::Load(const QString &path, QString *error)
{
    // The error pointer may be null here and in LoadJson; the result is then the only sign of
    // failure.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // A user file is small; anything past a few megabytes is not one.
    if (file.size() > 16 * 1024 * 1024) {
        if (error)
            *error = path + QStringLiteral(": too large");
        return false;
    }
    // LoadJson leaves its bare reason in *error and the path is put in front, as in "users.json:
    // not a JSON object".
    if (!LoadJson(file.readAll(), error)) {
        if (error)
            *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

bool UserDirectory::LoadJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Covers two cases: text that does not parse, and valid JSON with something else at the top,
    // such as an array. Only the first has a parser message to pass on.
    if (!document.isObject()) {
        if (error)
            *error = parseError.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object")
                                                                  : parseError.errorString();
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonObject org = root.value(QStringLiteral("organisation")).toObject();
    // The values follow the field order of DirectoryOrganisation. A missing key gives an empty
    // string, not an error.
    organisation_ = {org.value(QStringLiteral("code")).toString(), org.value(QStringLiteral("name")).toString(),
                     org.value(QStringLiteral("order")).toString(), org.value(QStringLiteral("fileKey")).toString()};
    // Loading replaces the users instead of adding to them, and pointers handed out earlier end
    // here. A failure further down does not bring the old users back. Generated members are left
    // alone.
    users_.clear();
    for (const QJsonValue &value : root.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = value.toObject();
        DirectoryUser user;
        user.Id = u.value(QStringLiteral("id")).toString();
        // Without a "uid" the id serves as both: {"id": "u1"} gives Id and Uid "u1". A user with
        // an empty id fails the whole load.
        user.Uid = u.value(QStringLiteral("uid")).toString(user.Id);
        if (user.Id.isEmpty()) {
            if (error)
                *error = QStringLiteral("a user without an id");
            return false;
        }
        // The file may hold the hash in either case; it is stored in lower case because it is
        // compared exactly.
        user.PasswordSha256 = u.value(QStringLiteral("passwordSha256")).toString().toLower().toLatin1();
        user.Cert = u.value(QStringLiteral("cert")).toString();
        user.Blocked = u.value(QStringLiteral("blocked")).toBool();
        user.Profile = ReadProfile(u.value(QStringLiteral("profile")).toObject());
        // Written after the profile is read, so it overrides any "UID" given there and the profile
        // agrees with user.Uid.
        user.Profile.insert(QStringLiteral("UID"), user.Uid);
        for (const QJsonValue &g : u.value(QStringLiteral("groups")).toArray()) {
            const QJsonObject group = g.toObject();
            user.Groups.append(
                {group.value(QStringLiteral("code")).toString(), group.value(QStringLiteral("name")).toString(),
                 group.value(QStringLiteral("nameEn")).toString(), group.value(QStringLiteral("parent")).toString(),
                 group.value(QStringLiteral("order")).toString()});
        }
        for (const QJsonValue &b : u.value(QStringLiteral("buddies")).toArray()) {
            const QJsonObject buddy = b.toObject();
            user.Buddies.append(
                {buddy.value(QStringLiteral("uid")).toString(), buddy.value(QStringLiteral("group")).toString()});
        }
        // Left empty, the user gets no generated members in BuddyPage.
        user.OrganisationBuddies = u.value(QStringLiteral("organisationBuddies")).toString();
        users_.append(user);
    }
    return true;
}

void UserDirectory::GenerateOrganisation(int count)
{
    // The list and its index are emptied together, since the index stores positions in the list. A
    // second call therefore replaces the members of the first.
    generated_.clear();
    memberIndex_.clear();
    generated_.reserve(count);
    for (int i = 1; i <= count; ++i) {
        // Padded to at least five digits: 7 gives "00007", while 100000 keeps its six.
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        // The remainder spreads the members in turn: member 7 gets D08, member 10 gets D01 and
        // member 1 gets D02.
        const int dept = i % 10;
        const QString deptCode = QStringLiteral("D%1").arg(dept + 1, 2, 10, QLatin1Char('0'));
        MemberProfile member;
        member.insert(QStringLiteral("UID"), QStringLiteral("m") + number);
        member.insert(QStringLiteral("REAL_ID"), QStringLiteral("m") + number);
        member.insert(QStringLiteral("NAME"), QStringLiteral("구성원 ") + number);
        member.insert(QStringLiteral("NAME_EN"), QStringLiteral("Member ") + number);
        member.insert(QStringLiteral("KIND"), QStringLiteral("1"));
        member.insert(QStringLiteral("CLASS_CODE"), deptCode);
        member.insert(QStringLiteral("CLASS_NAME"), QStringLiteral("부서 %1").arg(dept + 1));
        // The units hang right below the organisation: a unit's full name is its name.
        member.insert(QStringLiteral("CLASS_FULLNAME"), member.value(QStringLiteral("CLASS_NAME")));
        member.insert(QStringLiteral("TOP_CLASS_CODE"), organisation_.Code);
        member.insert(QStringLiteral("TOP_CLASS_NAME"), organisation_.Name);
        member.insert(QStringLiteral("EMAIL"), QStringLiteral("m%1@orlin.test").arg(number));
        member.insert(QStringLiteral("ORDER"), QString::number(i));
        // The size before the append is the position this member is about to take, so this must
        // stay ahead of the append.
        memberIndex_.insert(member.value(QStringLiteral("UID")), generated_.size());
        generated_.append(member);
    }
}

const DirectoryUser *UserDirectory::FindById(const QString &id) const
{
    for (const DirectoryUser &user : users_)
        if (user.Id == id)
            return &user;
    return nullptr;
}

const DirectoryUser *UserDirectory::FindByCert(const QString &cert) const
{
    // An empty code matches nobody; otherwise it would find the first user who has no certificate.
    // With a shared code the first user in file order is returned, and CountCert tells how many
    // share it.
    for (const DirectoryUser &user : users_)
        if (!cert.isEmpty() && user.Cert == cert)
            return &user;
    return nullptr;
}

int UserDirectory::CountCert(const QString &cert) const
{
    int count = 0;
    for (const DirectoryUser &user : users_)
        count += !cert.isEmpty() && user.Cert == cert;
    return count;
}

const MemberProfile *UserDirectory::Member(const QString &uid) const
{
    // Loaded users are searched first, so one of them hides a generated member with the same uid.
    for (const DirectoryUser &user : users_)
        if (user.Uid == uid)
            return &user.Profile;
    const auto it = memberIndex_.constFind(uid);
    return it == memberIndex_.constEnd() ? nullptr : &generated_.at(*it);
}

QList<DirectoryBuddy> UserDirectory::BuddyPage(const DirectoryUser &user, qsizetype first, qsizetype count,
                                               qsizetype *total) const
{
    // The user's own buddies come first and the generated members follow, without the joined list
    // being built. With 2 own buddies, 5 members, first 1 and count 3, the page holds own buddy 1
    // and members 0 and 1, and the total is 7.
    const qsizetype own = user.Buddies.size();
    const qsizetype members = user.OrganisationBuddies.isEmpty() ? 0 : generated_.size();
    if (total)
        *total = own + members;
    QList<DirectoryBuddy> page;
    // A negative first counts as 0. A first past the end, or a count of 0, gives an empty page
    // while total is still set.
    for (qsizetype i = std::max<qsizetype>(first, 0); i < own + members && page.size() < count; ++i) {
        if (i < own)
            page.append(user.Buddies.at(i));
        else
            page.append({generated_.at(i - own).value(QStringLiteral("UID")), user.OrganisationBuddies});
    }
    return page;
}

} // namespace testserver
