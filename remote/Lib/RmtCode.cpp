/*
 * Writes value trees as text into a growing buffer and reads them back through a position that
 * moves along the input. ReadObject picks the kind from the letters before "=" and lets the new
 * object fill itself from the same reader, so nested values recurse. ReadPlain, ReadPrefixed and
 * ReadUpTo move the position only after their checks have passed. They return views into the
 * input, which must outlive them. Malformed input is reported by throwing ERmtInfo.
 */
#include "remote/Lib/RmtCode.h"

#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtTextForms.h"

#include <cstring>

namespace {

// The texts being read can be screen updates of megabytes; an error quotes their start only.
QString quotedStart(QByteArrayView data)
{
    constexpr qsizetype Shown = 100;
    // Latin-1 turns each byte into one character, so the cut cannot split a character. 250 bytes
    // show 100 and the dots; exactly 100 show no dots.
    QString text = QString::fromLatin1(data.first(std::min(data.size(), Shown)));
    if (data.size() > Shown)
        text += QStringLiteral("...");
    return text;
}

// Returns an index counted from the start of data, not from the search start, or -1. A negative
// start is not handled here, so callers test for it first.
qsizetype find(QByteArrayView data, char mark, qsizetype from)
{
    if (from >= data.size())
        return -1;
    const void *hit = std::memchr(data.data() + from, mark, size_t(data.size() - from));
    return hit ? static_cast<const char *>(hit) - data.data() : -1;
}

} // namespace

namespace RmtCode {

// The payload is not escaped and ReadPlain stops at the first ";", so it must not contain one.
// Free text belongs in WritePrefixed.
void WritePlain(QByteArray &buffer, QByteArrayView specifier, QByteArrayView payload)
{
    buffer.append(specifier);
    buffer.append('=');
    buffer.append(payload);
    buffer.append(';');
}

// The length counts bytes, so quotes and semicolons may stand in the payload: the three bytes a;b
// are written as 3"a;b" after the "=".
void WritePrefixed(QByteArray &buffer, QByteArrayView specifier, QByteArrayView payload)
{
    buffer.append(specifier);
    buffer.append('=');
    if (!payload.isEmpty()) {
        buffer.append(RmtText::FormatInteger(payload.size()));
        buffer.append('"');
        buffer.append(payload);
        buffer.append('"');
    }
    buffer.append(';');
}

// ReadName ends at the first ":", so a name that contains one would not read back whole.
void WriteName(QByteArray &buffer, QByteArrayView name)
{
    buffer.append(name);
    buffer.append(':');
}

void WriteMember(QByteArray &buffer, const TRmtValueObject *member)
{
    if (member)
        member->to_Code(buffer);
    else
        buffer.append("X=;");
}

} // namespace RmtCode

QByteArray TRmtValueObject::ToCodeString() const
{
    QByteArray buffer;
    to_Code(buffer);
    return buffer;
}

// When from_Code throws, the last line is not reached and the caller's position stays unchanged.
void TRmtValueObject::ReadCodeAt(QByteArrayView data, qsizetype &at)
{
    TRmtCodeReader reader(data, at);
    from_Code(reader);
    at = reader.At();
}

TRmtValuePtr ObjectFromCode(QByteArrayView data, qsizetype &at)
{
    TRmtCodeReader reader(data, at);
    TRmtValuePtr object = reader.ReadObject();
    at = reader.At();
    return object;
}

TRmtNestingGuard::TRmtNestingGuard(int &depth)
    : FDepth(depth)
{
    // Tested before counting up: a constructor that throws gets no destructor call, so a raised
    // depth would never be lowered again.
    if (FDepth >= RmtCode::MaxDepth)
        throw ERmtInfo(QStringLiteral("Values nested deeper than %1 levels.").arg(RmtCode::MaxDepth));
    ++FDepth;
}

// An empty view means the position is out of range or no "=" follows. The letters are not checked
// against the known kinds.
QByteArrayView TRmtCodeReader::PeekSpecifier() const
{
    if (FAt < 0 || FAt >= FData.size())
        return {};
    const qsizetype mark = find(FData, '=', FAt);
    return mark < 0 ? QByteArrayView() : FData.sliced(FAt, mark - FAt);
}

TRmtValuePtr TRmtCodeReader::ReadObject()
{
    const qsizetype mark = FAt < 0 ? -1 : find(FData, '=', FAt);
    if (mark < 0)
        throw ERmtInfo(QStringLiteral("Object type specifier not found."));
    const auto kind = RmtKinds::FromLetters(FData.sliced(FAt, mark - FAt));
    if (!kind)
        throw ERmtInfo(QStringLiteral("Unknown object type specifier \"%1\".").arg(quotedStart(FData)));
    // Null is a valid value without an object, so a null result is no error. ReadPlain still has
    // to consume its text up to the ";".
    if (*kind == TRmtValueKind::Null) {
        ReadPlain("X");
        return nullptr;
    }
    TRmtValuePtr object = ObjectFromType(std::uint8_t(*kind));
    object->from_Code(*this);
    return object;
}

// The extra argument is how many bytes must follow the "=". For "X=" with specifier X, 0 passes
// and 1 throws; ReadPrefixed asks for 1 so that it can look at the next byte.
void TRmtCodeReader::CheckHead(QByteArrayView specifier, qsizetype extra, bool ansiString) const
{
    if (FAt < 0)
        throw ERmtInfo(QStringLiteral("Starting position < 0 !?"));
    if (FAt >= FData.size()) {
        throw ERmtInfo(ansiString ? QStringLiteral("No more data. Starting position beyond end-of-AnsiString.")
                                  : QStringLiteral("No more data. Starting position beyond end-of-String."));
    }
    const qsizetype mark = FAt + specifier.size();
    if (mark + extra >= FData.size())
        throw ERmtInfo(QStringLiteral("Not enough data to include type info."));
    if (FData[mark] != '=')
        throw ERmtInfo(QStringLiteral("End Mark not found."));
    if (FData.sliced(FAt, specifier.size()) != specifier)
        throw ERmtInfo(QStringLiteral("Expected object type specifier not found."));
}

QByteArrayView TRmtCodeReader::ReadPlain(QByteArrayView specifier)
{
    CheckHead(specifier, 0, false);
    const qsizetype from = FAt + specifier.size() + 1;
    const qsizetype end = find(FData, ';', from);
    if (end < 0)
        throw ERmtInfo(QStringLiteral("END-MARK missing."));
    FAt = end + 1;
    return FData.sliced(from, end - from);
}

QByteArrayView TRmtCodeReader::ReadPrefixed(QByteArrayView specifier, bool ansiString)
{
    CheckHead(specifier, 1, ansiString);
    const qsizetype from = FAt + specifier.size() + 1;
    // Counterpart of the short form that WritePrefixed uses for an empty payload: no length and no
    // quotes.
    if (FData[from] == ';') {
        FAt = from + 1;
        return {};
    }
    const qsizetype open = find(FData, '"', from);
    if (open < 0)
        throw ERmtInfo(QStringLiteral("String START-MARK missing."));
    const QByteArrayView lengthText = FData.sliced(from, open - from);
    std::int64_t length = 0;
    // A missing length counts as 0, so a bare pair of quotes also reads as empty.
    if (!lengthText.isEmpty() && !RmtText::TryParseInt64(lengthText, length))
        throw ERmtInfo(QStringLiteral("Length value missing."));
    // The payload, the closing quote and ";" must lie inside the text.
    const qsizetype payload = open + 1;
    // Subtracting from the size avoids the overflow that adding a huge length could cause. In 10
    // bytes with the payload at 4, the length may be at most 4, leaving 8 for the quote and 9 for
    // the ";". The two index reads below rely on this.
    if (length < 0 || length > FData.size() - payload - 2)
        throw ERmtInfo(QStringLiteral("Not enough data."));
    if (FData[payload + length] != '"')
        throw ERmtInfo(QStringLiteral("String END-MARK missing."));
    if (FData[payload + length + 1] != ';')
        throw ERmtInfo(QStringLiteral("COMMAND END-MARK missing."));
    FAt = payload + length + 2;
    return FData.sliced(payload, length);
}

QByteArrayView TRmtCodeReader::ReadUpTo(char mark, const char *missingText)
{
    const qsizetype end = FAt < 0 ? -1 : find(FData, mark, FAt);
    if (end < 0)
        throw ERmtInfo(QString::fromLatin1(missingText));
    const QByteArrayView text = FData.sliced(FAt, end - FAt);
    FAt = end + 1;
    return text;
}

QString TRmtCodeReader::ReadName()
{
    const QByteArrayView bytes = ReadUpTo(':', "END-MARK missing.");
    // Long names bypass the cache, which keeps its entries small.
    if (bytes.size() > 64)
        return RmtText::Utf8DecodeText(bytes);
    // Only the length and the first and last bytes choose the slot: "id" gives 2*31 + 105*7 + 100
    // = 897, modulo 64 is slot 1.
    const std::size_t slot = (std::size_t(bytes.size()) * 31 +
                              (bytes.isEmpty() ? 0 : std::size_t(uchar(bytes.front())) * 7 + uchar(bytes.back()))) %
                             FNames.size();
    CachedName &cached = FNames[slot];
    // Different names can share a slot, such as "name" and "none", so the full bytes decide; a
    // mismatch replaces the older entry.
    if (cached.bytes != bytes) {
        // Stores a copy, not a view, so the entry does not depend on the input's memory.
        cached.bytes = bytes.toByteArray();
        cached.name = RmtText::Utf8DecodeText(bytes);
    }
    return cached.name;
}

// Passes a negative or huge count on as read. The position has already moved past the head when a
// bad number throws.
qsizetype TRmtCodeReader::ReadCount(QByteArrayView specifier, const char *missingText)
{
    const QByteArrayView payload = ReadPlain(specifier);
    std::int64_t count = 0;
    if (!payload.isEmpty() && !RmtText::TryParseInt64(payload, count))
        throw ERmtInfo(QString::fromLatin1(missingText));
    return qsizetype(count);
}

// Keeps a false count from reserving huge memory: with 30 bytes left, a count of 1000000 gives 10,
// and a negative one gives 0.
qsizetype TRmtCodeReader::ReserveFor(qsizetype count) const
{
    // The shortest member ("X=;") takes three bytes.
    return std::clamp<qsizetype>(count, 0, (FData.size() - FAt) / 3);
}
