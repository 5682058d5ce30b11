/*
 * Builds the session server's answers as lines of segments separated by spaces and ended by CR LF.
 * The client finds a value by its position, so a success and a failure of the same command have
 * the same number of segments: 61 for LGN, 13 for MGL, 56 for MBL and 7 for TXI. The list answers
 * turn records into columns, one segment per attribute, with the values of one record at the same
 * place in each column. The functions keep no state; whatever they need comes from the directory
 * types passed in.
 */
#include "testserver/LoginAnswers.h"

#include "core/uType.h"

#include <array>

namespace testserver::LoginAnswers {

namespace {

QByteArray E(const QString &text)
{
    return EncodeDOP(text.toUtf8());
}

// The values are joined before encoding, so a column is one segment. Empty values keep their
// place: "a", "" and "c" become a, 0x14, 0x14, c, and the third record still finds its value
// third.
QByteArray Column(const QStringList &values)
{
    QByteArrayList utf8;
    utf8.reserve(values.size());
    for (const QString &value : values)
        utf8.append(value.toUtf8());
    return EncodeDOP(utf8.join('\x14'));
}

// Member attributes at the login answer's segments 12 .. 42 (segment 13 is the user level).
const std::array<const char *, 31> LoginProfileAttributes = {
    "PICTURE",
    "USER_LEVEL",
    "EMPCODE",
    "CLASS_CODE",
    "CLASS_NAME",
    "CLASS_NAME_EN",
    "CLASS_FULLNAME",
    "ALL_PCODE",
    "TOP_CLASS_CODE",
    "TOP_CLASS_NAME",
    "TOP_CLASS_ORDER",
    "POS_CODE",
    "POS_NAME",
    "POS_NAME_EN",
    "POS_ORDER",
    "GRADE_CODE",
    "GRADE_NAME",
    "GRADE_NAME_EN",
    "GRADE_ORDER",
    "TITLE_NAME",
    "ORDER",
    "EMAIL",
    "PHONE",
    "PHONE_INNER",
    "HOMEPHONE",
    "MOBILE",
    "FAX",
    "SEX",
    "BIRTHSUN",
    "BIRTHDAY",
    "HOMEPAGE",
};

// Member attributes of the buddy-list columns, segments 6 .. 55; null: a value of its own.
const std::array<const char *, 50> BuddyColumnAttributes = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "KIND",
    "REAL_ID",
    "UID",
    "NAME",
    "NAME_EN",
    nullptr,
    "MYSTATUS",
    "PICTURE",
    nullptr,
    "EMAIL",
    "PHONE",
    "PHONE_INNER",
    "HOMEPHONE",
    "MOBILE",
    "FAX",
    "SEX",
    "BIRTHSUN",
    "BIRTHDAY",
    "HOMEPAGE",
    "BLOG",
    "INGROUP",
    nullptr,
    "EMPCODE",
    "CLASS_CODE",
    "CLASS_NAME",
    "CLASS_NAME_EN",
    "CLASS_FULLNAME",
    "ALL_PCODE",
    "TOP_CLASS_CODE",
    "TOP_CLASS_NAME",
    "TOP_CLASS_ORDER",
    "POS_CODE",
    "POS_NAME",
    "POS_NAME_EN",
    "POS_ORDER",
    "GRADE_CODE",
    "GRADE_NAME",
    "GRADE_NAME_EN",
    "GRADE_ORDER",
    "TITLE_NAME",
    "ORDER",
    "MSG_LEVEL_1VS1",
    "MSG_LEVEL_1VSN",
    "DLG_LEVEL_1VS1",
    "DLG_LEVEL_1VSN",
};

// The fallback stands in only for an attribute the profile lacks; one held as an empty text stays
// empty.
QString Attribute(const MemberProfile &profile, const char *name, const QString &fallback = QString())
{
    return profile.value(QLatin1String(name), fallback);
}

// Records first .. first + PageSize of a list; A, B, C of the paging triple.
QByteArrayList Triple(qsizetype shown, int page)
{
    // For 250 groups, page 300 shows the last 50 and gives 49, 50 and 300.
    return {QByteArray::number(shown - 1), QByteArray::number(shown), QByteArray::number(page)};
}

} // namespace

QByteArray Line(const QByteArrayList &segments)
{
    // An empty segment still gets its separator, which keeps the later segments at their
    // positions.
    return segments.join(' ') + "\r\n";
}

QByteArray FailLine(const QByteArray &word, int code, int segmentCount)
{
    QByteArrayList segments{word, QByteArray::number(code)};
    // For LGN, a count of 61 adds 59 empty segments after the word and the code.
    while (segments.size() < segmentCount)
        segments.append(QByteArray());
    return Line(segments);
}

QByteArray LGN(const DirectoryUser &user, const QString &publicAddress, const QByteArray &loginKind)
{
    const MemberProfile &p = user.Profile;
    // These twelve are segments 0 to 11, so the attribute loop below starts at segment 12. Adding
    // or removing one here shifts everything after it.
    QByteArrayList s{"LGN",
                     "10",
                     E(user.Id),
                     E(user.Uid),
                     EncodeDOP(user.PasswordSha256),
                     EncodeDOP(loginKind),
                     E(publicAddress),
                     E(Attribute(p, "SERVER_TEXT7", QStringLiteral("S7"))),
                     E(Attribute(p, "NAME")),
                     E(Attribute(p, "SERVER_TEXT9", QStringLiteral("S9"))),
                     QByteArray(),
                     E(Attribute(p, "MYSTATUS"))};
    for (const char *attribute : LoginProfileAttributes)
        s.append(E(Attribute(p, attribute)));
    s.append(E(Attribute(p, "ADDRESS")));
    s.append(E(Attribute(p, "MAX_ATTACH_COUNT", QStringLiteral("20"))));
    s.append(E(Attribute(p, "MAX_ATTACH_SIZE", QStringLiteral("10"))));
    s.append(E(Attribute(p, "MAX_SIZE_EXTRA", QStringLiteral("0"))));
    // One letter per segment, 47 to 56. A shorter text such as "YN" fills 47 and 48 and leaves the
    // other eight with an empty value.
    const QString rights = Attribute(p, "RIGHTS", QStringLiteral("YYYYYYYYYY"));
    for (int i = 0; i < 10; ++i)
        s.append(E(rights.mid(i, 1)));
    for (const char *level : {"MSG_LEVEL_1VS1", "MSG_LEVEL_1VSN", "DLG_LEVEL_1VS1", "DLG_LEVEL_1VSN"})
        s.append(E(Attribute(p, level, QStringLiteral("1"))));
    return Line(s);
}

QByteArray MGL(const DirectoryUser &user, int page)
{
    return MGL(user.Groups, page);
}

QByteArray MGL(const QList<DirectoryGroup> &groups, int page)
{
    // Page 100 starts at record 0 and page 200 at record 100. This works only while the page step
    // of 100 equals PageSize.
    const qsizetype first = page - 100;
    // A page number that is no multiple of 100, or that starts past the last group, gets code 20.
    // With 250 groups that is page 400; with none it is already page 100.
    if (page < 100 || page % 100 != 0 || first >= groups.size())
        return FailLine("MGL", 20, 13);
    const QList<DirectoryGroup> shown = groups.mid(first, PageSize);
    std::array<QStringList, 8> columns;
    for (const DirectoryGroup &g : shown) {
        const QString values[8] = {
            g.Code, g.Name, g.NameEn, g.ParentCode, g.Order, QStringLiteral("1"), QStringLiteral("1"), g.ParentCode};
        for (int i = 0; i < 8; ++i)
            columns[size_t(i)].append(values[i]);
    }
    QByteArrayList s{"MGL", "10"};
    s += Triple(shown.size(), page);
    for (const QStringList &column : columns)
        s.append(Column(column));
    return Line(s);
}

QByteArray MBL(const UserDirectory &directory, const DirectoryUser &user, int page, const QByteArray &selector)
{
    const qsizetype first = page - 100;
    qsizetype total = 0;
    const QList<DirectoryBuddy> shown = directory.BuddyPage(user, first, PageSize, &total);
    if (page < 100 || page % 100 != 0 || first >= total) {
        // The failure still carries the page and the selector, then is padded to the 56 segments
        // of a full answer.
        QByteArrayList s{"MBL", "20", "0", "0", QByteArray::number(page), EncodeDOP(selector)};
        while (s.size() < 56)
            s.append(QByteArray());
        return Line(s);
    }
    std::array<QStringList, 50> columns;
    const MemberProfile unknown;
    for (const DirectoryBuddy &buddy : shown) {
        const MemberProfile *found = directory.Member(buddy.Uid);
        // A buddy without a member profile keeps its record with empty attributes; skipping it
        // would make the columns disagree with the count in the triple.
        const MemberProfile &m = found ? *found : unknown;
        for (size_t i = 0; i < columns.size(); ++i) {
            QString value;
            // Column i is segment i + 6. The cases take precedence over the attribute table, so
            // segment 13 holds the buddy's own Uid even when no profile was found. Segments 10,
            // 16, 19 and 32 have neither a case nor an attribute and stay empty.
            switch (i + 6) {
            case 6:
                value = buddy.Group;
                break;
            case 7:
                // The directory's buddies have accepted each other.
                value = QStringLiteral("3");
                break;
            case 8:
            case 9:
                value = QStringLiteral("N");
                break;
            case 13:
                value = buddy.Uid;
                break;
            default:
                if (BuddyColumnAttributes[i])
                    value = Attribute(m, BuddyColumnAttributes[i]);
            }
            columns[i].append(value);
        }
    }
    QByteArrayList s{"MBL", "10"};
    s += Triple(shown.size(), page);
    s.append(EncodeDOP(selector));
    for (const QStringList &column : columns)
        s.append(Column(column));
    return Line(s);
}

QByteArray TXI(const DirectoryOrganisation &organisation, const QByteArray &tag, const QString &orgCode)
{
    // Without the test for an empty code, an empty request would match a directory that has no
    // organisation.
    if (organisation.Code.isEmpty() || orgCode != organisation.Code)
        return Line({"TXI", "20", EncodeDOP(tag), QByteArray(), QByteArray(), QByteArray(), QByteArray()});
    return Line({"TXI", "10", EncodeDOP(tag), E(organisation.Code), E(organisation.Name), E(organisation.Order),
                 E(organisation.FileKey)});
}

} // namespace testserver::LoginAnswers
