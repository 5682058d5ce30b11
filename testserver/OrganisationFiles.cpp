/*
 * Turns the user directory into three zipped XML documents and hands them to the web server.
 * Publish drives the work: it builds a document in memory, packs it as the single entry of a zip
 * and sets the bytes under the matching path. The unit and member documents walk the same sequence
 * of members, so a non-empty department code written for a member also has a unit; the school
 * groups read the users alone. Nothing is kept between calls, so what is served is a snapshot of
 * the directory.
 */
#include "testserver/OrganisationFiles.h"

#include "testserver/UserDirectory.h"
#include "testserver/WebServer.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <zip.h>

namespace testserver::OrganisationFiles {

namespace {

// Every unit and member carries the organisation's English name as its scope key, so the
// default scope (by English unit name) keeps them all.
const QString ScopeName = QStringLiteral("ORLIN");

// Shared by the zip paths and the names of the entries inside, so the two agree: code "A1" and key
// "K9" give "A1_K9".
QString Stem(const UserDirectory &directory)
{
    return directory.Organisation().Code + QLatin1Char('_') + directory.Organisation().FileKey;
}

// Each member in directory order: the users first, then the generated members.
template<class F> void ForEachMember(const UserDirectory &directory, F &&visit)
{
    for (const DirectoryUser &user : directory.Users()) {
        // Works on a copy because the UID is kept beside the profile, not taken from it; the
        // insert replaces a "UID" the profile may already hold and leaves the directory untouched.
        MemberProfile profile = user.Profile;
        profile.insert(QStringLiteral("UID"), user.Uid);
        visit(profile);
    }
    // Generated ids count from 1 and are zero-padded to five digits, so 7 looks up "m00007". An id
    // the directory does not know is skipped. These profiles are passed on as they are and must
    // bring their own "UID".
    for (int i = 1; i <= directory.GeneratedCount(); ++i)
        if (const MemberProfile *member = directory.Member(QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'))))
            visit(*member);
}

} // namespace

QString ClassPath(const UserDirectory &directory)
{
    return QStringLiteral("/orlin/xml/TeamClass_") + Stem(directory) + QStringLiteral(".zip");
}

QString MemberPath(const UserDirectory &directory)
{
    return QStringLiteral("/orlin/xml/TeamMember_") + Stem(directory) + QStringLiteral(".zip");
}

QByteArray ClassXml(const UserDirectory &directory)
{
    const DirectoryOrganisation &org = directory.Organisation();
    QMap<QString, QString> units; // code -> name, sorted by code
    // The first member seen with a code names the unit; later members with another name for it
    // change nothing. Members without a code add no unit. The code stands in for the name only
    // when "CLASS_NAME" is absent, not when it is empty.
    ForEachMember(directory, [&](const MemberProfile &member) {
        const QString code = member.value(QStringLiteral("CLASS_CODE"));
        if (!code.isEmpty() && !units.contains(code))
            units.insert(code, member.value(QStringLiteral("CLASS_NAME"), code));
    });
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("GroupList"));
    auto unit = [&](const QString &code, const QString &name, const QString &parent, const QString &order,
                    const QString &depth) {
        // An empty element takes the attributes that follow and needs no matching end call, which
        // is why only the root is closed below.
        writer.writeEmptyElement(QStringLiteral("Group"));
        writer.writeAttribute(QStringLiteral("CODE"), code);
        writer.writeAttribute(QStringLiteral("NAME"), name);
        writer.writeAttribute(QStringLiteral("NAME_EN"), ScopeName);
        writer.writeAttribute(QStringLiteral("PCODE"), parent);
        writer.writeAttribute(QStringLiteral("ORDER"), order);
        writer.writeAttribute(QStringLiteral("DEPTH"), depth);
        writer.writeAttribute(QStringLiteral("TOP_CODE"), org.Code);
        writer.writeAttribute(QStringLiteral("TOP_NAME"), org.Name);
        writer.writeAttribute(QStringLiteral("TOP_ORDER"), org.Order);
    };
    // The organisation is the root: no parent, order "0", depth "1". Departments hang directly
    // under it at depth "2" and use their code as order, so "20" comes before "3" because codes
    // are compared as text.
    unit(org.Code, org.Name, QString(), QStringLiteral("0"), QStringLiteral("1"));
    for (auto it = units.cbegin(); it != units.cend(); ++it)
        unit(it.key(), it.value(), org.Code, it.key(), QStringLiteral("2"));
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

QByteArray MemberXml(const UserDirectory &directory)
{
    // Fixes which optional attributes are written and in what order; other profile keys are
    // ignored. "UID", "CLASS_CODE" and "CLASS_NAME_EN" are written separately, so adding one of
    // them here would repeat an attribute and make the XML malformed.
    static const QStringList attributes = {QStringLiteral("REAL_ID"),        QStringLiteral("NAME"),
                                           QStringLiteral("NAME_EN"),        QStringLiteral("KIND"),
                                           QStringLiteral("ORDER"),          QStringLiteral("MYSTATUS"),
                                           QStringLiteral("CLASS_NAME"),     QStringLiteral("CLASS_FULLNAME"),
                                           QStringLiteral("TOP_CLASS_CODE"), QStringLiteral("TOP_CLASS_NAME"),
                                           QStringLiteral("POS_NAME"),       QStringLiteral("GRADE_NAME"),
                                           QStringLiteral("EMAIL"),          QStringLiteral("PHONE"),
                                           QStringLiteral("MOBILE"),         QStringLiteral("SEX"),
                                           QStringLiteral("MSG_LEVEL_1VS1"), QStringLiteral("MSG_LEVEL_1VSN"),
                                           QStringLiteral("DLG_LEVEL_1VS1"), QStringLiteral("DLG_LEVEL_1VSN")};
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("MemberList"));
    ForEachMember(directory, [&](const MemberProfile &member) {
        writer.writeEmptyElement(QStringLiteral("Member"));
        writer.writeAttribute(QStringLiteral("UID"), member.value(QStringLiteral("UID")));
        writer.writeAttribute(QStringLiteral("CLASS_CODE"), member.value(QStringLiteral("CLASS_CODE")));
        writer.writeAttribute(QStringLiteral("CLASS_NAME_EN"), ScopeName);
        // A key missing from the profile leaves its attribute out, while a key with an empty value
        // gives an empty attribute.
        for (const QString &name : attributes)
            if (member.contains(name))
                writer.writeAttribute(name, member.value(name));
    });
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

QByteArray MakeZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    // libzip writes to a path here, so the archive goes through a temporary folder that is removed
    // on return. The file object below is declared later and therefore closed before the folder
    // goes.
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QByteArray path = dir.filePath(QStringLiteral("out.zip")).toLocal8Bit();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto &[name, body] : entries) {
        // libzip reads the buffer at close: it must stay alive until then, which entries does.
        zip_source_t *source = zip_source_buffer(archive, body.constData(), zip_uint64_t(body.size()), 0);
        // The archive owns the source only once the add succeeds. After a failure it must be freed
        // here, and the archive discarded so that nothing is written.
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return {};
        }
    }
    // The archive is written by this call. A failed close leaves the handle open, so it still has
    // to be discarded. With no entries libzip creates no file, and the open below then yields an
    // empty result.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString SchoolGroupPath()
{
    return QStringLiteral("/orlin/xml/SchoolGroup.zip");
}

QByteArray SchoolGroupXml(const UserDirectory &directory)
{
    // Both maps share the department code as key, so groups come out sorted by code, with users in
    // directory order inside each.
    QMap<QString, QList<const DirectoryUser *>> schools; // department code -> its users
    QMap<QString, QString> schoolNames;
    for (const DirectoryUser &user : directory.Users()) {
        const QString code = user.Profile.value(QStringLiteral("CLASS_CODE"));
        if (code.isEmpty())
            continue;
        // Stores addresses that are used after this loop, so the users must stay in place in the
        // directory until the XML is written.
        schools[code] << &user;
        // Replaces the name on each user, so the last user of a department decides it, unlike in
        // ClassXml, where the first one does.
        schoolNames.insert(code, user.Profile.value(QStringLiteral("CLASS_NAME"), code));
    }
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("SchoolGroup"));
    writer.writeStartElement(QStringLiteral("Group"));
    writer.writeAttribute(QStringLiteral("CODE"), QStringLiteral("SG-") + directory.Organisation().Code);
    writer.writeAttribute(QStringLiteral("TYPE_NAME"), directory.Organisation().Name);
    writer.writeAttribute(QStringLiteral("NAME"), QStringLiteral("학교그룹"));
    for (auto it = schools.cbegin(); it != schools.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("Group"));
        writer.writeAttribute(QStringLiteral("CODE"), QStringLiteral("SG-") + it.key());
        writer.writeAttribute(QStringLiteral("TYPE_NAME"), QStringLiteral("학교"));
        writer.writeAttribute(QStringLiteral("NAME"), schoolNames.value(it.key()));
        for (const DirectoryUser *user : it.value()) {
            writer.writeEmptyElement(QStringLiteral("Member"));
            writer.writeAttribute(QStringLiteral("USB_ID"), user->Uid);
            writer.writeAttribute(QStringLiteral("USB_NAME"), user->Profile.value(QStringLiteral("NAME")));
            writer.writeAttribute(QStringLiteral("SCH_NAME"), schoolNames.value(it.key()));
        }
        writer.writeEndElement();
    }
    // Closes the top group; the next call closes the root. Department groups were closed in the
    // loop, as they contain members.
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void Publish(WebServer &web, const UserDirectory &directory)
{
    // The bytes are built now, so a later change to the directory shows only after another
    // Publish. A zip that could not be made is set as empty content.
    web.SetFile(SchoolGroupPath(), MakeZip({{QByteArrayLiteral("SchoolGroup.xml"), SchoolGroupXml(directory)}}));
    const QString stem = Stem(directory);
    web.SetFile(ClassPath(directory), MakeZip({{(QStringLiteral("TeamClass_") + stem + QStringLiteral(".xml")).toUtf8(),
                                                ClassXml(directory)}}));
    web.SetFile(
        MemberPath(directory),
        MakeZip({{(QStringLiteral("TeamMember_") + stem + QStringLiteral(".xml")).toUtf8(), MemberXml(directory)}}));
}

} // namespace testserver::OrganisationFiles
