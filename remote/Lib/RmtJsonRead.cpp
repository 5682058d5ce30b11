// Reading values from JSON text. Every string reads as Text; numbers as LargeInt or Float, and as
// String when they are too long (22 characters or more) or out of range, so no digit is lost.

#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtJson.h"
#include "remote/Lib/RmtWireText.h"
#include "remote/Lib/RmtXmlRpcReading.h"

#include <vector>

namespace {

// The longest number run that is still read as a number.
constexpr qsizetype MaxNumberRun = 21;

// Holds one position in the text that moves only forward, with one character of lookahead.
// ReadObject and ReadInto are the entry points; the other methods read one piece each and leave
// FAt just behind it, so they have to be called in text order.
class TRmtJsonReader
{
public:
    TRmtJsonReader(QStringView data, qsizetype at)
        : FData(data)
        , FAt(at)
    {}
    // The position after the last piece read; the callers hand it back as their own at.
    qsizetype At() const { return FAt; }

    TRmtValuePtr ReadObject();
    void ReadInto(TRmtValueObject &obj);

private:
    // Raises and does not return, so callers may leave a result or a variable unset on the path
    // that ends here.
    [[noreturn]] static void Error(const QString &text) { throw ERmtInfo(QStringLiteral("JSON Error: ") + text); }
    void SkipWhite();
    bool AtEnd() const { return FAt >= FData.size(); }
    // Has no range check of its own: test AtEnd() first, as the loops and conditions here do.
    QChar Peek() const { return FData[FAt]; }
    QStringView NumberRun();
    TRmtValuePtr ReadNumber();
    QString ReadString();
    char16_t ReadHexUnit();
    void ReadLiteral(QStringView word);
    std::unique_ptr<TRmtArray> ReadArray();
    // The pairs of an object, in the order they come (a repeated name gives two entries).
    void ReadPairs(TRmtRecord &record);
    void ReadScalarInto(TRmtSimpleValue &scalar);

    // A view, not a copy: the caller's text must stay alive and unchanged while the reader is
    // used.
    QStringView FData;
    qsizetype FAt;
    // One counter for the whole reader. ReadObject and ReadInto each hand it to a
    // TRmtNestingGuard, so values nested through arrays and records are counted together.
    int FDepth = 0;
};

// Tests single characters only, not their order: a run such as "1-2" is collected whole, and the
// parsers in ReadNumber decide whether it is a number.
bool isNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
}

void TRmtJsonReader::SkipWhite()
{
    while (!AtEnd() && (Peek() == u' ' || Peek() == u'\t' || Peek() == u'\f' || Peek() == u'\r' || Peek() == u'\n'))
        ++FAt;
}

QStringView TRmtJsonReader::NumberRun()
{
    const qsizetype start = FAt;
    while (!AtEnd() && isNumberChar(Peek()))
        ++FAt;
    return FData.sliced(start, FAt - start);
}

// The presence of '.', 'E' or 'e' chooses between the two parsers. "42" becomes a LargeInt and
// "1e3" a Float, while "9223372036854775808", one above the largest 64-bit integer, has no such
// mark and falls through to a String with the same digits. toLatin1 loses nothing, since a run
// holds ASCII characters only.
TRmtValuePtr TRmtJsonReader::ReadNumber()
{
    const QByteArray run = NumberRun().toLatin1();
    if (run.size() <= MaxNumberRun) {
        const bool real = run.contains('.') || run.contains('E') || run.contains('e');
        std::int64_t integer = 0;
        if (!real && RmtText::TryParseInt64(run, integer))
            return std::make_unique<TRmtLargeIntValue>(integer);
        if (real) {
            try {
                return std::make_unique<TRmtFloatValue>(RmtText::ParseFloatDot(run));
            } catch (const ERmtError &) {
                // out of range or no number: kept as its text
            }
        }
    }
    return std::make_unique<TRmtStringValue>(run);
}

// Reads exactly four hex digits and leaves FAt behind the fourth. Each step shifts the earlier
// digits up by one place: "00e9" gives 0, 0, 14 and then 14 * 16 + 9 = 233, the unit U+00E9.
char16_t TRmtJsonReader::ReadHexUnit()
{
    char16_t unit = 0;
    for (int i = 0; i < 4; ++i, ++FAt) {
        if (AtEnd())
            Error(QStringLiteral("Incomplete escape sequence \\u"));
        const char16_t c = Peek().unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            Error(QStringLiteral("Bad Hex Char in escape sequence \\u ") + QChar(c));
        unit = char16_t(unit * 16 + digit);
    }
    return unit;
}

// Reads a quoted string, or an unquoted number run as its text, so {12:"a"} gives a field named
// "12". ReadObject comes here only on a quote, so the number form matters for the names in
// ReadPairs.
QString TRmtJsonReader::ReadString()
{
    SkipWhite();
    if (AtEnd())
        Error(QStringLiteral("String expected, EOF found."));
    if (Peek() == u'-' || (Peek() >= u'0' && Peek() <= u'9'))
        return NumberRun().toString();
    if (Peek() != u'"')
        Error(QStringLiteral("String opening \" expected."));
    ++FAt;
    QString text;
    for (;;) {
        if (AtEnd())
            Error(QStringLiteral("String closing \" missing."));
        const QChar c = FData[FAt++];
        if (c == u'"')
            return text;
        // Everything but a quote and a backslash is taken as it stands, line breaks and other
        // control characters included.
        if (c != u'\\') {
            text += c;
            continue;
        }
        if (AtEnd())
            Error(QStringLiteral("Escape sequence broken"));
        const QChar escaped = FData[FAt++];
        switch (escaped.unicode()) {
        case u'"':
        case u'/':
        case u'\\':
            text += escaped;
            break;
        case u'b':
            text += u'\b';
            break;
        case u'f':
            text += u'\f';
            break;
        case u'n':
            text += u'\n';
            break;
        case u'r':
            text += u'\r';
            break;
        case u't':
            text += u'\t';
            break;
        // One escape gives one UTF-16 unit. A character beyond U+FFFF arrives as two escapes in a
        // row, and appending both units in order joins them into the surrogate pair.
        case u'u':
            text += QChar(ReadHexUnit());
            break;
        default:
            Error(QStringLiteral("Unknown escape sequence \\") + escaped);
        }
    }
}

void TRmtJsonReader::ReadLiteral(QStringView word)
{
    const QStringView rest = FData.sliced(FAt);
    if (rest.startsWith(word)) {
        FAt += word.size();
        return;
    }
    // Checked before the other message is built, because rest.first() needs at least word.size()
    // characters to quote.
    if (rest.size() < word.size())
        Error(QStringLiteral("Missing %1 tag.").arg(word));
    Error(QStringLiteral("Missing %1 tag. Found %2 instead.").arg(word, RmtWireText::Quoted(rest.first(word.size()))));
}

// Expects FAt on the "[". Commas are skipped where present but not demanded, so "[1,2,]" gives two
// items. A text that stops inside the array ends the loop through ReadObject, which raises at the
// end of the data.
std::unique_ptr<TRmtArray> TRmtJsonReader::ReadArray()
{
    auto array = std::make_unique<TRmtArray>();
    ++FAt; // "["
    for (;;) {
        SkipWhite();
        if (!AtEnd() && Peek() == u']') {
            ++FAt;
            return array;
        }
        array->AppendItem(ReadObject());
        // ReadObject has already skipped the white space after the item, so a comma would be right
        // here.
        if (!AtEnd() && Peek() == u',')
            ++FAt;
    }
}

// Fills a record that the caller owns, so when an error is raised the pairs read up to then are
// still in it; ReadInto clears them. FAt ends right behind the "}", and white space after it is
// left to the caller.
void TRmtJsonReader::ReadPairs(TRmtRecord &record)
{
    SkipWhite();
    if (AtEnd() || Peek() != u'{')
        Error(QStringLiteral("String opening \" expected."));
    ++FAt;
    for (;;) {
        SkipWhite();
        if (AtEnd())
            Error(QStringLiteral("Missing \"}\", object structure incomplete."));
        if (Peek() == u'}') {
            ++FAt;
            return;
        }
        const QString name = ReadString();
        SkipWhite();
        if (AtEnd() || Peek() != u':')
            Error(QStringLiteral("Missing \"}\", object structure incomplete."));
        ++FAt;
        // The value is read completely before its field is appended, so a value that fails leaves
        // no half-made field behind.
        record.AppendField(name, ReadObject());
        SkipWhite();
        if (!AtEnd() && Peek() == u',')
            ++FAt;
    }
}

// Picks the kind from the first character and recurses through ReadArray and ReadPairs. White
// space is skipped on both sides, which lets the callers look for a comma or a bracket at once.
TRmtValuePtr TRmtJsonReader::ReadObject()
{
    TRmtNestingGuard nesting(FDepth);
    SkipWhite();
    if (AtEnd())
        Error(QStringLiteral("End of Data (JSON broken)."));
    const QChar c = Peek();
    TRmtValuePtr obj;
    if (c == u'"') {
        obj = std::make_unique<TRmtTextValue>(ReadString());
    } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
        obj = ReadNumber();
    } else if (c == u'[') {
        obj = ReadArray();
    } else if (c == u'{') {
        auto record = std::make_unique<TRmtRecord>();
        ReadPairs(*record);
        obj = std::move(record);
    } else if (c == u't' || c == u'f') {
        const bool value = c == u't';
        ReadLiteral(value ? u"true" : u"false");
        obj = std::make_unique<TRmtBooleanValue>(value);
    } else if (c == u'n') {
        // obj stays empty: null is returned as no object, and arrays and records get an empty
        // pointer for that entry.
        ReadLiteral(u"null");
    } else {
        Error(QStringLiteral("Type identifier expected, %1 found.").arg(c));
    }
    SkipWhite();
    return obj;
}

// Reads whatever value comes next and converts it to the kind the target already has. The target
// is not touched until the whole source value has been read, so broken JSON leaves it as it was.
void TRmtJsonReader::ReadScalarInto(TRmtSimpleValue &scalar)
{
    const TRmtValuePtr source = ReadObject();
    if (!source) {
        scalar.SetNull(true);
        return;
    }
    // An array or a record has no scalar to convert from, so it is refused as a copy between
    // unlike kinds.
    const auto *value = dynamic_cast<const TRmtSimpleValue *>(source.get());
    if (!value)
        RmtCopyMismatch(scalar, *source);
    switch (scalar.GetType()) {
    case TRmtValueKind::Boolean:
        scalar.SetBoolean(value->GetBoolean());
        break;
    case TRmtValueKind::Integer:
    case TRmtValueKind::Cardinal:
    case TRmtValueKind::LargeInt:
    case TRmtValueKind::OID:
        scalar.SetLargeInt(value->GetLargeInt());
        break;
    case TRmtValueKind::Float:
        scalar.SetFloat(value->GetFloat());
        break;
    case TRmtValueKind::Currency:
        scalar.SetCurrency(value->GetCurrency());
        break;
    // JSON has no date kind, so a date normally arrives as Text and is parsed as ISO; the empty
    // string stands for 0.0. A source of another kind, such as a number, goes through its own
    // GetDateTime.
    case TRmtValueKind::DateTime: {
        const QByteArray text = value->GetText().toLatin1();
        scalar.SetDateTime(value->GetType() == TRmtValueKind::Text
                               ? (text.isEmpty() ? 0.0 : RmtWireText::ParseIsoDateTime(text))
                               : value->GetDateTime());
        break;
    }
    // Bytes travel as Base64 text, the form writeScalar gives them.
    case TRmtValueKind::ByteStream: {
        const TRmtStream stream(RmtWireText::Base64Decode(value->GetText().toLatin1()));
        scalar.SetByteStream(&stream);
        break;
    }
    case TRmtValueKind::String:
        scalar.SetString(value->GetString());
        break;
    case TRmtValueKind::Exception:
        scalar.SetException(value->GetText());
        break;
    case TRmtValueKind::Variable:
        scalar.SetVarName(value->GetText());
        break;
    // Reached by the text kinds without a case of their own, Text and WideString.
    default:
        scalar.SetText(value->GetText());
        break;
    }
}

// Fills an existing object whose type decides what the text must hold. Holders, data sets, records
// and arrays must be empty beforehand, as nothing is merged; scalars are overwritten. Where a
// record or data set is expected, null is an error, because ReadPairs insists on a "{".
void TRmtJsonReader::ReadInto(TRmtValueObject &obj)
{
    TRmtNestingGuard nesting(FDepth);
    if (auto *holder = dynamic_cast<TRmtAbsValue *>(&obj)) {
        if (holder->GetObject())
            throw ERmtInfo(QStringLiteral("Can not merge data. TRmtValue object is already in use."));
        holder->SetObject(ReadObject());
    } else if (auto *dataSet = dynamic_cast<TRmtDataSet *>(&obj)) {
        if (dataSet->InUse())
            throw ERmtInfo(QStringLiteral("Can not merge DataSet data. TRmtDataSet object is already in use."));
        // The whole object is read into a local record first, since the rows can only be filled
        // once the fields are known and the names may come in either order. Broken JSON raises
        // here, before the data set is touched.
        TRmtRecord form;
        ReadPairs(form);
        try {
            XmlRpcReading::FillDataSet(*dataSet, form.GetObject(QStringLiteral("/dsfields")),
                                       form.GetObject(QStringLiteral("/dsrows")), XmlRpcReading::JsonFieldKeys);
        } catch (...) {
            // FillDataSet may stop halfway; clearing puts the data set back to empty, which it was
            // on entry.
            dataSet->Clear();
            throw;
        }
    } else if (dynamic_cast<TRmtDataRow *>(&obj)) {
        throw ERmtInfo(QStringLiteral("from_JSON method not available for TRmtDataRow"));
    } else if (auto *record = dynamic_cast<TRmtRecord *>(&obj)) {
        if (record->GetFieldCount() > 0)
            throw ERmtInfo(QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
        try {
            ReadPairs(*record);
        } catch (...) {
            // Safe to clear everything, because the record was checked to be empty before the
            // read.
            record->Clear();
            throw;
        }
    } else if (auto *array = dynamic_cast<TRmtArray *>(&obj)) {
        if (array->GetCount() > 0)
            throw ERmtInfo(QStringLiteral("Can not merge Array data. TRmtArray object is already in use."));
        SkipWhite();
        if (AtEnd() || Peek() != u'[')
            Error(QStringLiteral("Type identifier expected, %1 found.").arg(AtEnd() ? QString() : QString(Peek())));
        // Read into a separate array, so an error leaves the target empty. The items are then
        // moved over one by one with Detach instead of being copied.
        std::unique_ptr<TRmtArray> read = ReadArray();
        for (qsizetype i = 0; i < read->GetCount(); ++i)
            array->AppendItem(read->Detach(i));
        SkipWhite();
    } else {
        // Casting to a reference raises std::bad_cast for an object that is no simple value
        // either.
        ReadScalarInto(dynamic_cast<TRmtSimpleValue &>(obj));
    }
}

} // namespace

TRmtValuePtr ObjectFromJSON(QStringView data, qsizetype &at)
{
    TRmtJsonReader reader(data, at);
    TRmtValuePtr obj = reader.ReadObject();
    // Reached only when the read succeeded: after an error the caller's at still has its old
    // value.
    at = reader.At();
    return obj;
}

void TRmtValueObject::from_JSON(QStringView data, qsizetype &at)
{
    TRmtJsonReader reader(data, at);
    reader.ReadInto(*this);
    at = reader.At();
}
