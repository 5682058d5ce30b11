/*
 * Turns a chart zip into unit or member records. libzip unpacks one named entry into memory under
 * a size cap, and a streaming XML pass then builds a record from each element that has its
 * required attributes and fits the user's scope. ParseUnits also finds the names of the user's own
 * unit; ParseMembers filters by those names, so the unit pass has to come first and its names must
 * reach the user given to the member pass. Filtering compares Unicode text, while the records
 * receive CP949 bytes. Failures come back as text.
 */
#include "transfer/TeamChartFiles.h"

#include "core/Cp949.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

namespace TeamChartFiles {

namespace {

// Counts start elements of every name, not just records, so a chart full of unrelated elements
// also reaches the limit.
constexpr int MaxElements = 2'000'000;

// The cut is made before the conversion, so it limits characters and not bytes: 255 Hangul
// syllables become 510 bytes of CP949. A missing attribute gives an empty value.
QByteArray Field(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    return Cp949::fromUnicode(attributes.value(name).left(MaxTextChars).toString());
}

// Same cut as Field but left in Unicode, for values that are compared or tested before they are
// stored.
QString Value(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    return attributes.value(name).left(MaxTextChars).toString();
}

// zip_discard closes the archive without writing anything back, and frees the source the archive
// owns.
struct TZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// Locates the entry once and uses its index for both the size query and the open, so both concern
// the same entry. The name must match exactly, with its case and without a folder in front. After
// a failure xml may hold part of the entry, so the return value decides whether it can be used.
bool ReadEntry(zip_t *archive, const QString &entryName, QByteArray &xml, QString &error, qint64 maxBytes)
{
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_name_locate(archive, name.constData(), 0);
    if (index < 0) {
        error = QStringLiteral("no entry ") + entryName;
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size field means something only when its valid bit is set; an entry without a stated
    // size is refused.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        error = QString::fromUtf8(zip_strerror(archive));
        return false;
    }
    // Checked before the reserve below, which would otherwise allocate whatever size the zip
    // states.
    if (stat.size > zip_uint64_t(maxBytes)) {
        error = QStringLiteral("entry too large");
        return false;
    }
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) {
        error = QString::fromUtf8(zip_strerror(archive));
        return false;
    }
    // The stated size is not trusted: the read stops at the cap whatever the entry holds.
    xml.clear();
    xml.reserve(qsizetype(stat.size));
    char buffer[65536];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
        // Tested before the append, so xml does not grow past maxBytes; an entry of exactly
        // maxBytes still passes.
        if (xml.size() + got > maxBytes) {
            zip_fclose(file);
            error = QStringLiteral("entry too large");
            return false;
        }
        xml.append(buffer, qsizetype(got));
    }
    // zip_fread gives 0 at the end and a negative number on failure. The error text belongs to the
    // open file and has to be read before zip_fclose.
    const bool failed = got < 0;
    if (failed)
        error = QString::fromUtf8(zip_file_strerror(file));
    zip_fclose(file);
    return !failed;
}

// Takes over source. Once the archive is open it owns the source and frees it on closing; when
// opening fails the source still belongs to the caller, so it is freed here.
bool Extract(zip_source_t *source, const QString &entryName, QByteArray &xml, QString &error, qint64 maxBytes)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    std::unique_ptr<zip_t, TZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &zipError));
    if (!archive) {
        error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        zip_source_free(source);
        return false;
    }
    zip_error_fini(&zipError);
    return ReadEntry(archive.get(), entryName, xml, error, maxBytes);
}

// The scope key of a unit or member from its three names, with the user's names.
QString ScopeKey(int scope, const TScopeUser &user, const QString &en, const QString &ch, const QString &ja)
{
    // Picks which of the record's names to compare, and must agree with UserKey. In scope 10 the
    // user's names choose: no TeamNameCh means the English name, equal Ch and Ja names mean ch,
    // otherwise ja. A user with Ch "A" and Ja "B" thus matches records whose ja is "B". Scope 14
    // compares the English name.
    if (scope == 10) {
        if (user.TeamNameCh.isEmpty())
            return en;
        return user.TeamNameCh == user.TeamNameJa ? ch : ja;
    }
    return scope == 14 ? en : QString();
}

// The user's side of the comparison in ScopeKey. In scope 10 without a TeamNameCh it also writes
// the English name into TeamNameJa, a change ParseUnits passes on in its result. For scopes other
// than 10 and 14 both functions give an empty key, so the keys match.
QString UserKey(TScopeUser &user)
{
    if (user.Scope == 10) {
        if (user.TeamNameCh.isEmpty())
            user.TeamNameJa = user.TeamNameEn;
        return user.TeamNameJa;
    }
    return user.Scope == 14 ? user.TeamNameEn : QString();
}

// An element without attributes does not count, so a bare container of the same name is passed
// over.
bool IsElement(const QXmlStreamReader &reader, QLatin1StringView name)
{
    return reader.tokenType() == QXmlStreamReader::StartElement && reader.name() == name &&
           !reader.attributes().isEmpty();
}

// The next token; a document type declaration makes the chart damaged. The chart files have no
// use for one, and its entities could make a few kilobytes expand into gigabytes.
void ReadNext(QXmlStreamReader &reader)
{
    // Raising an error puts the reader at its end, which stops the loops that test atEnd.
    reader.readNext();
    if (reader.tokenType() == QXmlStreamReader::DTD)
        reader.raiseError(QStringLiteral("damaged chart: a document type declaration"));
}

// Moves to the next start element called name; false at the end, when stop answers true, or past
// the element limit (the reader then carries the error).
bool NextElement(QXmlStreamReader &reader, QLatin1StringView name, int &elements, TStop stop, void *context)
{
    // The caller keeps elements between calls, so the limit covers a whole pass. A stop leaves no
    // error in the reader, and the records read so far stay; exceeding the limit does leave one,
    // and the parser then drops them.
    while (!reader.atEnd()) {
        ReadNext(reader);
        if (reader.tokenType() != QXmlStreamReader::StartElement)
            continue;
        if (++elements > MaxElements) {
            reader.raiseError(QStringLiteral("too many elements"));
            return false;
        }
        if (stop && stop(context))
            return false;
        if (IsElement(reader, name))
            return true;
    }
    return false;
}

} // namespace

QString Prefix(TKind kind)
{
    return kind == TKind::Class ? QStringLiteral("TeamClass") : QStringLiteral("TeamMember");
}

// Works on one part of the name. "a.b" passes and "a..b" does not; the test against 128 turns away
// letters outside ASCII, such as Hangul. An empty part passes, so Stem("A", "") gives "A_".
bool SafeStemPart(const QString &part)
{
    if (part.contains(QLatin1String("..")))
        return false;
    for (const QChar c : part)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            return false;
    return true;
}

QString Stem(const QString &orgCode, const QString &fileKey)
{
    if (!SafeStemPart(orgCode) || !SafeStemPart(fileKey))
        return {};
    return orgCode + QLatin1Char('_') + fileKey;
}

QString ZipName(TKind kind, const QString &stem)
{
    return Prefix(kind) + QLatin1Char('_') + stem + QStringLiteral(".zip");
}

// The ending is matched in either case: "TeamClass_A_1.ZIP" gives "TeamClass_A_1.xml". A name
// without that ending just gets ".xml" added.
QString XmlName(const QString &zipName)
{
    return zipName.chopped(zipName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? 4 : 0) +
           QStringLiteral(".xml");
}

bool ExtractEntry(const QString &zipPath, const QString &entryName, QByteArray &xml, QString &error, qint64 maxBytes)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Tested before readAll, so an oversized file is not loaded into memory.
    if (file.size() > MaxZipBytes) {
        error = QStringLiteral("zip too large");
        return false;
    }
    return ExtractEntryFromBytes(file.readAll(), entryName, xml, error, maxBytes);
}

bool ExtractEntryFromBytes(const QByteArray &zip, const QString &entryName, QByteArray &xml, QString &error,
                           qint64 maxBytes)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 tells libzip not to free the buffer, which it uses in place. The bytes in zip must
    // therefore outlive the archive; they do, because Extract closes it before returning.
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &zipError);
    if (!source) {
        error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);
    return Extract(source, entryName, xml, error, maxBytes);
}

// An exact match: "2" gives 2, while "", "3" and " 2" give 1.
int LevelOf(const QString &value)
{
    return value == QLatin1String("2") ? 2 : 1;
}

// Reads the XML twice. The user's own unit may stand anywhere in the file, and its names decide
// which units are kept, so they must be known before the first record is built. If that unit is
// not found, the names given by the caller are used.
TUnits ParseUnits(const QByteArray &xml, const TScopeUser &given, TStop stop, void *context)
{
    TUnits result;
    TScopeUser user = given;
    QXmlStreamReader reader(xml);
    // The user's own unit first: its names decide the user's key.
    while (!reader.atEnd()) {
        ReadNext(reader);
        // The code is compared as one whole text, so a DeptCodes value that lists several codes
        // matches only a unit whose CODE is that same list.
        if (!user.DeptCodes.isEmpty() && IsElement(reader, QLatin1StringView("Group")) &&
            reader.attributes().value(QLatin1StringView("CODE")) == user.DeptCodes) {
            const auto a = reader.attributes();
            const QString en = Value(a, QLatin1StringView("NAME_EN")), ch = Value(a, QLatin1StringView("NAME_CH"));
            user.TeamNameEn = en;
            user.TeamNameCh = ch;
            user.TeamNameJa = ch.isEmpty() ? en : Value(a, QLatin1StringView("NAME_JA"));
            result.OwnUnitFound = true;
            break;
        }
    }
    // Must run before the names are copied into the result, because UserKey may fill in
    // TeamNameJa.
    const QString userKey = UserKey(user);
    result.TeamNameEn = user.TeamNameEn;
    result.TeamNameCh = user.TeamNameCh;
    result.TeamNameJa = user.TeamNameJa;

    // clear drops the position and any error of the first pass; damage in the XML is met again by
    // the second pass, whose error is the one reported.
    reader.clear();
    reader.addData(xml);
    int elements = 0;
    while (NextElement(reader, QLatin1StringView("Group"), elements, stop, context)) {
        const auto a = reader.attributes();
        const QString code = Value(a, QLatin1StringView("CODE")), name = Value(a, QLatin1StringView("NAME"));
        // A unit without a code or a name cannot be listed and is left out without an error.
        if (code.isEmpty() || name.isEmpty())
            continue;
        const QString en = Value(a, QLatin1StringView("NAME_EN")), ch = Value(a, QLatin1StringView("NAME_CH"));
        const QString ja = ch.isEmpty() ? en : Value(a, QLatin1StringView("NAME_JA"));
        // Scope 15 takes units whatever their names.
        if (user.Scope != 15 && ScopeKey(user.Scope, user, en, ch, ja) != userKey)
            continue;
        auto unit = std::make_unique<TGroupInfo>();
        // The loader deletes an organisation's old records by this same number, 3, so the two must
        // stay equal.
        unit->SetKind(3);
        unit->SetOwnerID(user.UserID);
        unit->SetGroupID(Cp949::fromUnicode(code));
        unit->SetName(Cp949::fromUnicode(name));
        unit->SetGroupKind(Field(a, QLatin1StringView("KIND")));
        unit->SetNameEn(Cp949::fromUnicode(en));
        unit->SetNameCh(Cp949::fromUnicode(ch));
        unit->SetNameJa(Cp949::fromUnicode(ja));
        unit->SetParentID(Field(a, QLatin1StringView("PCODE")));
        unit->SetSortOrder(Field(a, QLatin1StringView("ORDER")));
        unit->SetLevel(Field(a, QLatin1StringView("LEVEL")));
        unit->SetDepth(Field(a, QLatin1StringView("DEPTH")));
        unit->SetPathCodes(Field(a, QLatin1StringView("ALL_PCODE")));
        unit->SetOrgCode(Field(a, QLatin1StringView("TOP_CODE")));
        unit->SetOrgName(Field(a, QLatin1StringView("TOP_NAME")));
        unit->SetOrgOrder(Field(a, QLatin1StringView("TOP_ORDER")));
        unit->SetMsgLevel1vs1(LevelOf(Value(a, QLatin1StringView("MSG_LEVEL_1VS1"))));
        unit->SetMsgLevel1vsN(LevelOf(Value(a, QLatin1StringView("MSG_LEVEL_1VSN"))));
        unit->SetDlgLevel1vs1(LevelOf(Value(a, QLatin1StringView("DLG_LEVEL_1VS1"))));
        unit->SetDlgLevel1vsN(LevelOf(Value(a, QLatin1StringView("DLG_LEVEL_1VSN"))));
        result.Units.push_back(std::move(unit));
    }
    // A partly read chart is dropped whole, so that it cannot replace a complete one.
    if (reader.hasError()) {
        result.Error = reader.errorString();
        result.Units.clear();
    }
    return result;
}

// Needs the names from the unit pass in given. It works on its own copy, because UserKey may
// change TeamNameJa.
TMembers ParseMembers(const QByteArray &xml, const TScopeUser &given, TStop stop, void *context)
{
    TMembers result;
    TScopeUser user = given;
    const QString userKey = UserKey(user);
    QXmlStreamReader reader(xml);
    int elements = 0;
    using L = QLatin1StringView;
    while (NextElement(reader, L("Member"), elements, stop, context)) {
        const auto a = reader.attributes();
        const QString uid = Value(a, L("UID")), unit = Value(a, L("CLASS_CODE")), name = Value(a, L("NAME"));
        if (uid.isEmpty() || unit.isEmpty() || name.isEmpty())
            continue;
        // The scope test uses the names of the member's unit, not the member's own NAME_EN.
        const QString en = Value(a, L("CLASS_NAME_EN")), ch = Value(a, L("CLASS_NAME_CH"));
        const QString ja = ch.isEmpty() ? en : Value(a, L("CLASS_NAME_JA"));
        if (user.Scope != 15 && ScopeKey(user.Scope, user, en, ch, ja) != userKey)
            continue;
        auto m = std::make_unique<TBuddyInfo>();
        m->SetKind(3);
        m->SetOwnerID(user.UserID);
        m->SetRealID(Field(a, L("REAL_ID")));
        m->SetUID(Cp949::fromUnicode(uid));
        // CLASS_CODE fills both the group and the department code, as ORDER fills both sort orders
        // below; a change to one of a pair usually concerns the other.
        m->SetGroupID(Cp949::fromUnicode(unit));
        m->SetName(Cp949::fromUnicode(name));
        m->SetNameEn(Field(a, L("NAME_EN")));
        m->SetUserKind(Field(a, L("KIND")));
        m->SetListSortOrder(Field(a, L("ORDER")));
        // The status code, the relation and both block flags are fixed starting values, not taken
        // from the chart.
        m->SetStatusCode("NCN");
        m->SetStatusMessage(Field(a, L("MYSTATUS")));
        m->SetRelationState(3);
        m->SetBlockFlag("N");
        m->SetBlockedFlag("N");
        // Only an exact "Y" gives 1; a missing attribute gives 0.
        m->SetInGroup(a.value(L("INGROUP")) == QLatin1String("Y") ? 1 : 0);
        m->SetEmpCode(Field(a, L("EMPCODE")));
        m->SetDeptCode(Cp949::fromUnicode(unit));
        m->SetDeptName(Field(a, L("CLASS_NAME")));
        m->SetDeptNameEn(Cp949::fromUnicode(en));
        m->SetDeptNameCh(Cp949::fromUnicode(ch));
        m->SetDeptNameJa(Cp949::fromUnicode(ja));
        m->SetDeptFullName(Field(a, L("CLASS_FULLNAME")));
        m->SetDeptPath(Field(a, L("ALL_PCODE")));
        m->SetOrgCode(Field(a, L("TOP_CLASS_CODE")));
        m->SetOrgName(Field(a, L("TOP_CLASS_NAME")));
        m->SetOrgOrder(Field(a, L("TOP_CLASS_ORDER")));
        m->SetPosCode(Field(a, L("POS_CODE")));
        m->SetPosName(Field(a, L("POS_NAME")));
        m->SetPosNameEn(Field(a, L("POS_NAME_EN")));
        m->SetPosOrder(Field(a, L("POS_ORDER")));
        m->SetGradeCode(Field(a, L("GRADE_CODE")));
        m->SetGradeName(Field(a, L("GRADE_NAME")));
        m->SetGradeNameEn(Field(a, L("GRADE_NAME_EN")));
        m->SetGradeOrder(Field(a, L("GRADE_ORDER")));
        m->SetTitleName(Field(a, L("TITLE_NAME")));
        m->SetSortOrder(Field(a, L("ORDER")));
        m->SetMsgLevel1vs1(LevelOf(Value(a, L("MSG_LEVEL_1VS1"))));
        m->SetMsgLevel1vsN(LevelOf(Value(a, L("MSG_LEVEL_1VSN"))));
        m->SetDlgLevel1vs1(LevelOf(Value(a, L("DLG_LEVEL_1VS1"))));
        m->SetDlgLevel1vsN(LevelOf(Value(a, L("DLG_LEVEL_1VSN"))));
        m->SetPicture(Field(a, L("PICTURE")));
        m->SetEmail(Field(a, L("EMAIL")));
        m->SetPhone(Field(a, L("PHONE")));
        m->SetPhoneInner(Field(a, L("PHONE_INNER")));
        m->SetHomePhone(Field(a, L("HOMEPHONE")));
        m->SetMobile(Field(a, L("MOBILE")));
        m->SetFax(Field(a, L("FAX")));
        m->SetSex(Field(a, L("SEX")));
        m->SetBirthSun(Field(a, L("BIRTHSUN")));
        m->SetBirthDay(Field(a, L("BIRTHDAY")));
        m->SetHomePage(Field(a, L("HOMEPAGE")));
        m->SetBlog(Field(a, L("BLOG")));
        result.Members.push_back(std::move(m));
    }
    // As with units, an error leaves no members at all.
    if (reader.hasError()) {
        result.Error = reader.errorString();
        result.Members.clear();
    }
    return result;
}

} // namespace TeamChartFiles
