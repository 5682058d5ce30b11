#pragma once
// The users the test service knows: ids, password hashes, certificate codes, profiles named by
// the organisation member attributes (UID, NAME, CLASS_CODE ...), buddy groups and buddies, and
// an organisation whose members may be generated in any number.
//
// Data file (JSON):
//   { "organisation": { "code", "name", "order", "fileKey" },
//     "users": [ { "id", "uid", "passwordSha256" (SHA-256 hex of the password: the form the
//                  client sends and the servers compare exactly),
//                  "cert", "blocked", "profile": { attribute: value },
//                  "groups": [ { "code", "name", "nameEn" } ],
//                  "buddies": [ { "uid", "group" } ],
//                  "organisationBuddies": group code that receives every generated member } ] }

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace testserver {

using MemberProfile = QHash<QString, QString>; // attribute name -> value

struct DirectoryGroup
{
    QString Code, Name, NameEn, ParentCode, Order;
};

struct DirectoryBuddy
{
    QString Uid;
    QString Group;
};

struct DirectoryUser
{
    QString Id;
    QString Uid;
    QByteArray PasswordSha256; // lower-case hex; empty: the user has no password
    QString Cert;
    bool Blocked = false;
    MemberProfile Profile;
    QList<DirectoryGroup> Groups;
    QList<DirectoryBuddy> Buddies;
    QString OrganisationBuddies;
};

struct DirectoryOrganisation
{
    QString Code, Name, Order, FileKey;
};

class UserDirectory
{
public:
    // False with error set when the file cannot be read or has the wrong shape.
    bool Load(const QString &path, QString *error);
    bool LoadJson(const QByteArray &json, QString *error);

    // Adds count members to the organisation (ids "m00001" ...), spread over ten departments.
    void GenerateOrganisation(int count);

    const DirectoryUser *FindById(const QString &id) const;
    const DirectoryUser *FindByCert(const QString &cert) const;
    int CountCert(const QString &cert) const;
    // A user's or generated member's profile; null for an unknown uid.
    const MemberProfile *Member(const QString &uid) const;
    // The user's buddies with organisation members added: count of them from first, and how
    // many there are in all.
    QList<DirectoryBuddy> BuddyPage(const DirectoryUser &user, qsizetype first, qsizetype count,
                                    qsizetype *total) const;

    const DirectoryOrganisation &Organisation() const { return organisation_; }
    const QList<DirectoryUser> &Users() const { return users_; }
    int GeneratedCount() const { return int(generated_.size()); }

private:
    DirectoryOrganisation organisation_;
    QList<DirectoryUser> users_;
    QList<MemberProfile> generated_;
    QHash<QString, qsizetype> memberIndex_; // uid -> generated_ index
};

} // namespace testserver
