// Reading values from XML-RPC. Kind detection looks ahead at the tags; each kind then reads its
// own wrappers, type tag and content, and requires the closing tags of what it opened in reverse
// order. Every length is bounded by the input itself and nesting by the code format's limit.

#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtWireText.h"
#include "remote/Lib/RmtXmlRpc.h"
#include "remote/Lib/RmtXmlRpcLexer.h"
#include "remote/Lib/RmtXmlRpcReading.h"

#include <vector>

namespace {

using Lexer = TRmtXmlLexer;

// The closing tags a reader owes, outermost first.
class Closes
{
public:
    void Push(const QByteArray &name) { FNames.push_back(name); }
    // Checks from the innermost tag outwards and drops each name once its closing tag is consumed,
    // so an error lists only what is still owed. For "<value><i4>5</value>" the names are "value"
    // and "i4"; "/VALUE" comes where "/I4" is due, and "</i4></value>" is reported as missing.
    // Case may differ between the two tags, since both sides are folded.
    void Require(Lexer &lexer)
    {
        while (!FNames.empty()) {
            const std::optional<Lexer::Tag> tag = lexer.PeekTag();
            if (!tag || tag->upper != '/' + RmtText::FoldAscii(FNames.back()))
                Missing();
            lexer.ReadTag();
            FNames.pop_back();
        }
    }

private:
    [[noreturn]] void Missing() const
    {
        QString list;
        for (auto it = FNames.rbegin(); it != FNames.rend(); ++it)
            list += QStringLiteral("</%1>").arg(XmlQuote(*it));
        XmlRpcError(QStringLiteral("Closing Tag(s) missing: ") + list);
    }

    std::vector<QByteArray> FNames;
};

// An empty "value/" is no wrapper, as it has no content to look into; ReadObject reads it as a
// null.
bool isWrapper(const Lexer::Tag &tag)
{
    return tag.Is("VALUE") || tag.Is("DATA") || tag.Is("FAULT");
}

// A type tag and the other names that stand for it.
struct TypeTag
{
    const char *name;
    // The list does not own its elements, so a TypeTag is good only within the call expression
    // that builds it, which is how the readers here use it.
    std::initializer_list<const char *> aliases;
    bool Matches(const Lexer::Tag &tag) const
    {
        QByteArray upper = tag.upper;
        // Lets "string/" match "string"; callers tell the two apart by what openType returns.
        if (tag.Empty())
            upper.chop(1);
        if (upper == RmtText::FoldAscii(name))
            return true;
        for (const char *alias : aliases) {
            if (upper == RmtText::FoldAscii(alias))
                return true;
        }
        return false;
    }
};

// Tells the caller what is left to do. After Tag the content follows and the type's closing tag is
// owed, after EmptyTag only the wrappers remain to be closed, and after Plain the text starts
// right behind the last wrapper.
enum class Opened { Tag, EmptyTag, Plain };

// Consumes the optional wrappers and the type tag. Plain: a wrapper followed by text or by its
// own end, which only the texts accept.
Opened openType(Lexer &lexer, Closes &closes, const TypeTag &type, bool plainAllowed)
{
    QByteArray wrapper;
    // Remembers the spot right behind the last wrapper, because AtEnd and AtTag below move over
    // white space that a plain text has to keep.
    qsizetype content = lexer.At();
    for (std::optional<Lexer::Tag> tag = lexer.PeekTag(); tag && isWrapper(*tag); tag = lexer.PeekTag()) {
        lexer.ReadTag();
        closes.Push(tag->name);
        wrapper = tag->name;
        content = lexer.At();
    }
    if (lexer.AtEnd())
        XmlRpcError(QStringLiteral("Type identifier <%1> expected, but missing.").arg(QLatin1StringView(type.name)));
    if (!lexer.AtTag()) {
        // Bare text counts as a value only inside a wrapper: "<value> abc</value>" gives " abc"
        // when plainAllowed is set, while the same text without a wrapper is an error.
        if (plainAllowed && !wrapper.isEmpty()) {
            lexer.SetAt(content); // a plain text keeps its white space
            return Opened::Plain;
        }
        if (wrapper.isEmpty())
            XmlRpcError(
                QStringLiteral("Type identifier <%1> expected, but missing.").arg(QLatin1StringView(type.name)));
        XmlRpcError(
            QStringLiteral("Tag <%1> found, but <%2> expected.").arg(XmlQuote(wrapper), QLatin1StringView(type.name)));
    }
    const Lexer::Tag tag = *lexer.PeekTag();
    if (tag.Closing()) {
        // A value with nothing in it, "<value></value>", is an empty text; going back to content
        // also keeps white space that stood between the two tags.
        if (plainAllowed && tag.Is("/VALUE")) {
            lexer.SetAt(content);
            return Opened::Plain;
        }
        XmlRpcError(QStringLiteral("Type identifier or </value> expected (<%1> found).").arg(XmlQuote(tag.name)));
    }
    if (!type.Matches(tag)) {
        XmlRpcError(QStringLiteral("Tag <%1> found, while <%2> was expected.")
                        .arg(XmlQuote(tag.name), QLatin1StringView(type.name)));
    }
    lexer.ReadTag();
    // An empty tag closes itself, so its name must not be pushed, or Require would demand a
    // closing tag that is not due.
    if (tag.Empty())
        return Opened::EmptyTag;
    closes.Push(tag.name);
    return Opened::Tag;
}

void expectTag(Lexer &lexer, const char *name)
{
    const std::optional<Lexer::Tag> tag = lexer.PeekTag();
    if (!tag && lexer.AtEnd())
        XmlRpcError(QStringLiteral("Tag <%1> expected, but missing.").arg(QLatin1StringView(name)));
    // With neither a tag nor the end there is text here, so ReadTag throws and the lines below can
    // rely on tag being set.
    if (!tag)
        lexer.ReadTag(); // text where a tag belongs: "Tag opening ... expected"
    if (tag->upper != RmtText::FoldAscii(name))
        XmlRpcError(
            QStringLiteral("Tag <%1> expected, but <%2> found.").arg(QLatin1StringView(name), XmlQuote(tag->name)));
    lexer.ReadTag();
}

// upperName has to be given in upper case and with its slash if it has one: "PARAMS" does not
// match "PARAMS/". The tag itself stays unread.
bool nextIs(Lexer &lexer, const char *upperName)
{
    const std::optional<Lexer::Tag> tag = lexer.PeekTag();
    return tag && tag->Is(upperName);
}

// The content of a scalar, unescaped (strings keep their white space).
QByteArray readScalar(Lexer &lexer, const TypeTag &type, bool plainAllowed = false)
{
    Closes closes;
    QByteArray content;
    // Tag and Plain both have text up to the next "<". An empty tag leaves content empty, and
    // callers such as integerOf decide what that means.
    if (openType(lexer, closes, type, plainAllowed) != Opened::EmptyTag)
        content = RmtWireText::XmlUnescape(lexer.ReadContent());
    closes.Require(lexer);
    return content;
}

QByteArray trimmed(const QByteArray &text)
{
    return QByteArrayView(text).trimmed().toByteArray();
}

// <name>text</name>, names travel unescaped.
QString readName(Lexer &lexer)
{
    expectTag(lexer, "name");
    const QString name = RmtText::Utf8DecodeText(lexer.ReadContent().trimmed());
    expectTag(lexer, "/name");
    return name;
}

// Members up to the closing tag of what holds them: "<member><name>" name "</name>" value
// "</member>" (no value adds nothing), or name and value pairs without member tags.
template<class Add> void readMembers(Lexer &lexer, Add &&add)
{
    // Each pass handles one member. The closing tag that ends the loop is left unread, because it
    // belongs to the caller, whose Closes or expectTag checks its name.
    for (;;) {
        const std::optional<Lexer::Tag> tag = lexer.PeekTag();
        if (!tag) {
            if (lexer.AtEnd())
                XmlRpcError(QStringLiteral("Tag <member> expected, but missing."));
            XmlRpcError(QStringLiteral("<Struct><Member> Tags followed by plain data (<Name> expected)."));
        }
        if (tag->Closing())
            return;
        if (tag->Is("MEMBER/")) {
            lexer.ReadTag();
        } else if (tag->Is("MEMBER")) {
            lexer.ReadTag();
            const QString name = readName(lexer);
            if (nextIs(lexer, "/MEMBER")) {
                lexer.ReadTag();
                continue;
            }
            // A null value comes back as an empty pointer and is still passed to add, unlike a
            // member that has no value at all.
            TRmtValuePtr value = XmlRpcReading::ReadObject(lexer);
            expectTag(lexer, "/member");
            add(name, std::move(value));
        } else if (tag->Is("NAME")) {
            // A pair without member tags ends where its value ends, so the next pass meets the
            // next "name" or the closing tag of the holder.
            const QString name = readName(lexer);
            add(name, XmlRpcReading::ReadObject(lexer));
        } else {
            XmlRpcError(QStringLiteral("Tag <member> expected, but <%1> found.").arg(XmlQuote(tag->name)));
        }
    }
}

void readRecord(Lexer &lexer, TRmtRecord &record)
{
    // Only an empty record is filled, so the Clear in the handler below drops nothing but fields
    // from this read.
    if (record.GetFieldCount() > 0)
        throw ERmtInfo(QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
    try {
        Closes closes;
        if (openType(lexer, closes, {"struct", {"methodFault"}}, false) == Opened::Tag)
            readMembers(lexer,
                        [&](const QString &name, TRmtValuePtr value) { record.AppendField(name, std::move(value)); });
        // Stays inside the try, so that a missing closing tag empties the record just as a bad
        // member does.
        closes.Require(lexer);
    } catch (...) {
        record.Clear();
        throw;
    }
}

void readArrayItems(Lexer &lexer, TRmtArray &array)
{
    for (;;) {
        const std::optional<Lexer::Tag> tag = lexer.PeekTag();
        // Neither the end of the data nor a closing tag is judged here; Require in readArray
        // reports a wrong or missing one. Plain text between items goes to ReadObject, which
        // raises the error.
        if (lexer.AtEnd() || (tag && tag->Closing()))
            return;
        array.AppendItem(XmlRpcReading::ReadObject(lexer));
    }
}

void readArray(Lexer &lexer, TRmtArray &array)
{
    if (array.GetCount() > 0)
        throw ERmtInfo(QStringLiteral("Can not merge Array data. TRmtArray object is already in use."));
    try {
        Closes closes;
        if (openType(lexer, closes, {"array", {}}, false) == Opened::Tag) {
            // After "array" the "data" tag may be empty, present or left out. When present it is
            // pushed after "array", so "</data>" is due before "</array>".
            if (nextIs(lexer, "DATA/")) {
                lexer.ReadTag();
            } else {
                if (nextIs(lexer, "DATA"))
                    closes.Push(lexer.ReadTag().name);
                readArrayItems(lexer, array);
            }
        }
        closes.Require(lexer);
    } catch (...) {
        array.Clear();
        throw;
    }
}

// Builds the exception text from the two fault members, which may come in either order because
// they are joined only after the last closing tag. A repeated member overwrites the earlier one,
// and any other name is an error.
void readException(Lexer &lexer, TRmtSimpleValue &exception)
{
    QString code, message;
    Closes closes;
    if (openType(lexer, closes, {"struct", {"methodFault"}}, false) == Opened::Tag) {
        readMembers(lexer, [&](const QString &name, TRmtValuePtr value) {
            const QString folded = RmtText::FoldName(name);
            if (folded != u"FAULTCODE" && folded != u"FAULTSTRING") {
                XmlRpcError(QStringLiteral("\"faultCode\" or \"faultString\" expected, but \"%1\" found.")
                                .arg(RmtWireText::Quoted(QStringView(name))));
            }
            const bool isCode = folded == u"FAULTCODE";
            // A member's value may arrive inside a TRmtAbsValue holder; one level is unwrapped so
            // that the check below sees the held object itself.
            const TRmtValueObject *held = value.get();
            if (const auto *holder = dynamic_cast<const TRmtAbsValue *>(held))
                held = holder->GetObject();
            if (!IsSimpleValue(held)) {
                throw ERmtInfo(
                    QStringLiteral("XML-RPC Error parsing \"fault\": %1 value expected, complex object found.")
                        .arg(isCode ? u"faultCode" : u"faultString"));
            }
            const auto *scalar = dynamic_cast<const TRmtSimpleValue *>(held);
            // Only the code is trimmed, so white space around it does not disturb the comparison
            // with "0" below; the message keeps its own.
            const QString text = scalar ? scalar->GetText() : QString();
            (isCode ? code : message) = isCode ? text.trimmed() : text;
        });
    }
    closes.Require(lexer);
    // Code 4 with the message "Too many parameters" gives "#4:Too many parameters"; a missing or
    // empty code, or "0", gives the message alone.
    exception.SetException(code.isEmpty() || code == u"0" ? message : u'#' + code + u':' + message);
}

// Runs after detect has found an empty tag, so the tag's name is not checked again:
// "<value><nil/></value>" and a bare "<value/>" both pass.
void readNull(Lexer &lexer)
{
    Closes closes;
    for (std::optional<Lexer::Tag> tag = lexer.PeekTag(); tag && isWrapper(*tag); tag = lexer.PeekTag())
        closes.Push(lexer.ReadTag().name);
    const std::optional<Lexer::Tag> tag = lexer.PeekTag();
    if (!tag || !tag->Empty())
        XmlRpcError(QStringLiteral("<NIL/> expected, <%1> found.").arg(tag ? XmlQuote(tag->name) : QString()));
    lexer.ReadTag();
    closes.Require(lexer);
}

// Collects the two members as ordinary objects and fills the data set only after the closing tags
// have been checked. Member names are compared with exact case, and the fields must come before
// the rows.
void readDataSet(Lexer &lexer, TRmtDataSet &dataSet)
{
    if (dataSet.InUse())
        throw ERmtInfo(QStringLiteral("Can not merge DataSet data. TRmtDataSet object is already in use."));
    try {
        Closes closes;
        TRmtValuePtr fields, rows;
        // The flags are kept apart from the pointers because a member holding a null leaves its
        // pointer empty, yet a second one of that name must still be refused.
        bool haveFields = false, haveRows = false;
        if (openType(lexer, closes, {"struct", {"methodFault"}}, false) == Opened::Tag) {
            readMembers(lexer, [&](const QString &name, TRmtValuePtr value) {
                if (name == u"RMT.DATASET.FIELDS") {
                    if (haveFields) {
                        throw ERmtInfo(
                            QStringLiteral("XML-RPC Error parsing DataSet: <member><name>RMT.DATASET.FIELDS</name> "
                                           "already parsed, second Fields definition found."));
                    }
                    haveFields = true;
                    fields = std::move(value);
                } else if (name == u"RMT.DATASET.ROWS") {
                    if (haveRows) {
                        throw ERmtInfo(
                            QStringLiteral("XML-RPC Error parsing DataSet: <member><name>RMT.DATASET.ROWS</name> "
                                           "already parsed, second Rows definition found."));
                    }
                    if (!haveFields) {
                        throw ERmtInfo(QStringLiteral("XML-RPC Error parsing DataSet: Field definitions missing, tags "
                                                      "<member><name>RMT.DATASET.ROWS</name> not found."));
                    }
                    haveRows = true;
                    rows = std::move(value);
                } else {
                    throw ERmtInfo(QStringLiteral("XML-RPC Error parsing DataSet: \"RMT.DATASET.FIELDS\" or "
                                                  "\"RMT.DATASET.ROWS\" in <name> expected, but \"%1\" found.")
                                       .arg(RmtWireText::Quoted(QStringView(name))));
                }
            });
        }
        closes.Require(lexer);
        // Either pointer can be null here, when its member was absent or held a null. fields and
        // rows still own the objects during the call.
        XmlRpcReading::FillDataSet(dataSet, fields.get(), rows.get(), XmlRpcReading::XmlRpcFieldKeys);
    } catch (...) {
        // The try also covers FillDataSet, so what it stored before an error is cleared as well.
        dataSet.Clear();
        throw;
    }
}

// The params of a method call or response: each param's value (null for an empty one), or one
// record when a param holds name and value pairs.
std::vector<TRmtValuePtr> readParams(Lexer &lexer)
{
    std::vector<TRmtValuePtr> values;
    for (;;) {
        const std::optional<Lexer::Tag> tag = lexer.PeekTag();
        // The closing tag is left for the caller, which checks that it is the right one.
        if (!tag || tag->Closing())
            return values;
        if (tag->Is("PARAM/")) {
            lexer.ReadTag();
            // An empty param still takes a place in the list, so the params after it keep their
            // positions.
            values.emplace_back();
            continue;
        }
        // For pairs standing directly under "params", readMembers takes all of them up to the
        // closing tag, so they become one record and not one value each.
        if (tag->Is("NAME")) {
            auto record = std::make_unique<TRmtRecord>();
            readMembers(lexer,
                        [&](const QString &name, TRmtValuePtr value) { record->AppendField(name, std::move(value)); });
            values.push_back(std::move(record));
            continue;
        }
        expectTag(lexer, "param");
        // Whichever branch runs, the lexer must end up in front of "</param>", which is required
        // at the end of the pass.
        if (nextIs(lexer, "/PARAM")) {
            values.emplace_back();
        } else if (nextIs(lexer, "NAME")) {
            auto record = std::make_unique<TRmtRecord>();
            readMembers(lexer,
                        [&](const QString &name, TRmtValuePtr value) { record->AppendField(name, std::move(value)); });
            values.push_back(std::move(record));
        } else {
            values.push_back(XmlRpcReading::ReadObject(lexer));
        }
        expectTag(lexer, "/param");
    }
}

std::unique_ptr<TRmtArray> arrayOf(std::vector<TRmtValuePtr> values)
{
    auto array = std::make_unique<TRmtArray>();
    for (TRmtValuePtr &value : values)
        array->AppendItem(std::move(value));
    return array;
}

// Reads the function name, then the params, and closes in the order Closes demands. A lone record
// param is spread into named fields of the call; other values go together into one field,
// "PARAMS".
void readFunctionCall(Lexer &lexer, TRmtFunctionInfo &call)
{
    if (call.GetFieldCount() > 0)
        throw ERmtInfo(QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
    try {
        Closes closes;
        if (openType(lexer, closes, {"methodCall", {"call"}}, false) == Opened::Tag) {
            expectTag(lexer, "methodName");
            // Trimming comes before unescaping, so white space written as an entity stays part of
            // the name.
            call.FunctionName = RmtText::Utf8DecodeText(RmtWireText::XmlUnescape(lexer.ReadContent().trimmed()));
            expectTag(lexer, "/methodName");
            if (nextIs(lexer, "PARAMS/")) {
                lexer.ReadTag();
            } else if (nextIs(lexer, "PARAMS")) {
                lexer.ReadTag();
                std::vector<TRmtValuePtr> values = readParams(lexer);
                expectTag(lexer, "/params");
                // values[0] is null for an empty param, so it is tested before being dereferenced.
                // typeid asks for exactly TRmtRecord, so objects of derived classes are not taken
                // apart.
                const bool oneRecord = values.size() == 1 && values[0] && typeid(*values[0]) == typeid(TRmtRecord);
                // One param holding a struct with members a and b gives the call two fields, a and
                // b; the params 1 and 2 give one field with an array of two items.
                // "<params></params>" gives a field with an empty array, whereas "<params/>" adds
                // no field.
                if (oneRecord) {
                    auto &record = static_cast<TRmtRecord &>(*values[0]);
                    for (qsizetype i = 0; i < record.GetFieldCount(); ++i)
                        call.AppendField(record.GetFieldName(i), record.DetachField(i));
                } else {
                    call.AppendField(QStringLiteral("PARAMS"), arrayOf(std::move(values)));
                }
            }
        }
        closes.Require(lexer);
    } catch (...) {
        call.Clear();
        throw;
    }
}

// A whole method response: one param's value, several as an array, name and value pairs as a
// record, "<params/>" as null; a fault or other content gives its value (several: an array).
TRmtValuePtr readResponse(Lexer &lexer)
{
    // The "methodResponse" and "params" tags are each optional; those found are pushed as they
    // open, and Require then wants them closed in reverse.
    Closes closes;
    if (nextIs(lexer, "METHODRESPONSE"))
        closes.Push(lexer.ReadTag().name);
    std::vector<TRmtValuePtr> values;
    if (nextIs(lexer, "PARAMS/")) {
        lexer.ReadTag();
    } else if (nextIs(lexer, "PARAMS") || nextIs(lexer, "PARAM") || nextIs(lexer, "PARAM/")) {
        if (nextIs(lexer, "PARAMS"))
            closes.Push(lexer.ReadTag().name);
        values = readParams(lexer);
    } else {
        // Takes a "fault" or bare values in place of params. AtEnd is tested so that a response
        // cut off here reaches Require, which names the missing tag.
        for (std::optional<Lexer::Tag> tag = lexer.PeekTag(); !lexer.AtEnd() && !(tag && tag->Closing());
             tag = lexer.PeekTag())
            values.push_back(XmlRpcReading::ReadObject(lexer));
    }
    closes.Require(lexer);
    if (values.empty())
        return nullptr;
    // One value is returned bare and not as an array of one, so a single array param and several
    // params both come back as an array.
    if (values.size() == 1)
        return std::move(values[0]);
    return arrayOf(std::move(values));
}

void readValue(Lexer &lexer, TRmtAbsValue &holder)
{
    if (holder.GetObject())
        throw ERmtInfo(QStringLiteral("Can not merge data. TRmtValue object is already in use."));
    // Only peeks, since readResponse has to consume the outer tag itself in order to require its
    // closing one. Other content goes through kind detection.
    const std::optional<Lexer::Tag> tag = lexer.PeekTag();
    if (tag && (tag->Is("METHODRESPONSE") || tag->Is("PARAMS") || tag->Is("PARAM")))
        holder.SetObject(readResponse(lexer));
    else
        holder.SetObject(XmlRpcReading::ReadObject(lexer));
    lexer.SkipWhite();
}

std::int64_t integerOf(const QByteArray &content)
{
    const QByteArray text = trimmed(content);
    // Empty content counts as 0, so both "<i4></i4>" and "<i4/>" read into an integer object give
    // 0.
    return text.isEmpty() ? 0 : RmtText::ParseInt64(text);
}

void readScalarInto(Lexer &lexer, TRmtSimpleValue &scalar)
{
    // The type the object already has picks the expected tag, not the input: an integer object
    // that meets a "double" tag fails in openType.
    switch (scalar.GetType()) {
    case TRmtValueKind::Boolean:
        scalar.SetBoolean(RmtText::TextToBoolean(trimmed(readScalar(lexer, {"boolean", {}}))));
        break;
    case TRmtValueKind::Integer:
    case TRmtValueKind::Cardinal:
    case TRmtValueKind::LargeInt:
    case TRmtValueKind::OID:
        scalar.SetLargeInt(integerOf(readScalar(lexer, {"i4", {"int"}})));
        break;
    case TRmtValueKind::Float:
    // Both kinds use the "double" tag and take empty content as zero, but each has its own parser.
    case TRmtValueKind::Currency: {
        const QByteArray text = trimmed(readScalar(lexer, {"double", {}}));
        if (scalar.GetType() == TRmtValueKind::Currency)
            scalar.SetCurrency(text.isEmpty() ? TRmtCurrency{} : RmtText::ParseCurrencyDot(text));
        else
            scalar.SetFloat(text.isEmpty() ? 0.0 : RmtText::ParseFloatDot(text));
        break;
    }
    case TRmtValueKind::DateTime:
        scalar.SetDateTime(
            RmtWireText::ParseIsoDateTime(readScalar(lexer, {"dateTime.iso8601", {"datetime", "timestamp"}})));
        break;
    case TRmtValueKind::ByteStream: {
        // No trimming is needed, because Base64Decode skips line breaks and other characters
        // outside the alphabet.
        const TRmtStream stream(RmtWireText::Base64Decode(readScalar(lexer, {"base64", {"base64binary", "binary"}})));
        scalar.SetByteStream(&stream);
        break;
    }
    case TRmtValueKind::String:
        // Stores the unescaped bytes as they came, while the Variable and Text cases decode them
        // as UTF-8. These three are the cases that accept plain text without a "string" tag.
        scalar.SetString(readScalar(lexer, {"string", {}}, true));
        break;
    case TRmtValueKind::Exception:
        readException(lexer, scalar);
        break;
    case TRmtValueKind::Variable:
        scalar.SetVarName(RmtText::Utf8DecodeText(readScalar(lexer, {"string", {}}, true)));
        break;
    default: // Text, WideString
        scalar.SetText(RmtText::Utf8DecodeText(readScalar(lexer, {"string", {}}, true)));
        break;
    }
}

// Null and Response leave kind untouched; it holds a result only when Kind is returned.
enum class Detected { Null, Response, Kind };

// Looks at the next tags without consuming them.
Detected detect(Lexer lexer, TRmtValueKind &kind)
{
    // Set once a "value" or "data" tag has been passed; without one, bare text is an error. The
    // lexer parameter is a copy, so the tags read here are still there for the chosen reader.
    bool wrapped = false;
    for (;;) {
        if (lexer.AtEnd())
            XmlRpcError(QStringLiteral("Type identifier expected."));
        if (!lexer.AtTag()) {
            if (!wrapped)
                XmlRpcError(QStringLiteral("Type identifier expected."));
            kind = TRmtValueKind::Text;
            return Detected::Kind;
        }
        const Lexer::Tag tag = lexer.ReadTag();
        const QByteArray &u = tag.upper;
        // Names are compared whole, slash included, so "<string/>" matches none of the kinds below
        // and falls through to the empty-tag case, giving a null. Only an object of that type read
        // directly through ReadInto takes it as an empty text.
        auto is = [&](std::initializer_list<const char *> names) {
            for (const char *name : names) {
                if (u == name)
                    return true;
            }
            return false;
        };
        if (is({"VALUE", "DATA"})) {
            wrapped = true;
            continue;
        }
        if (wrapped && u == "/VALUE")
            kind = TRmtValueKind::Text;
        else if (is({"METHODRESPONSE", "PARAMS", "PARAM"}))
            return Detected::Response;
        else if (is({"FAULT"}))
            kind = TRmtValueKind::Exception;
        else if (is({"METHODCALL", "CALL"}))
            kind = TRmtValueKind::FunctionCall;
        else if (is({"I4", "INT"}))
            kind = TRmtValueKind::LargeInt;
        else if (is({"BOOLEAN"}))
            kind = TRmtValueKind::Boolean;
        else if (is({"STRING"}))
            kind = TRmtValueKind::Text;
        else if (is({"DOUBLE"}))
            kind = TRmtValueKind::Float;
        else if (is({"DATETIME.ISO8601", "DATETIME", "TIMESTAMP"}))
            kind = TRmtValueKind::DateTime;
        else if (is({"BASE64", "BASE64BINARY", "BINARY"}))
            kind = TRmtValueKind::ByteStream;
        else if (is({"ARRAY"}))
            kind = TRmtValueKind::Array;
        else if (is({"STRUCT", "METHODFAULT", "MEMBER"})) {
            // Steps over the first member tag of a struct to reach its name, which decides the
            // kind; later members are not looked at.
            if (!u.startsWith("MEMBER") && nextIs(lexer, "MEMBER"))
                lexer.ReadTag();
            if (!lexer.AtEnd() && !lexer.AtTag())
                XmlRpcError(QStringLiteral("<Struct><Member> Tags followed by plain data (<Name> expected)."));
            kind = TRmtValueKind::Record;
            if (nextIs(lexer, "NAME")) {
                lexer.ReadTag();
                const QByteArray name = lexer.ReadContent().trimmed().toByteArray();
                // Data set names must match exactly, fault names in any case. A struct whose first
                // member is faultCode becomes an Exception, one starting with RMT.DATASET.FIELDS a
                // DataSet, and others stay a Record.
                if (name == "RMT.DATASET.FIELDS" || name == "RMT.DATASET.ROWS")
                    kind = TRmtValueKind::DataSet;
                else if (RmtText::FoldAscii(name) == "FAULTCODE" || RmtText::FoldAscii(name) == "FAULTSTRING")
                    kind = TRmtValueKind::Exception;
            }
        } else if (tag.Empty())
            return Detected::Null;
        else
            XmlRpcError(QStringLiteral("Type identifier expected, <%1> found.").arg(XmlQuote(tag.name)));
        return Detected::Kind;
    }
}

} // namespace

namespace XmlRpcReading {

// Reads one value of whatever kind comes next and is called again, through ReadInto, for the
// values inside it. The guard works on the counter in the lexer, so the levels of that recursion
// count together.
TRmtValuePtr ReadObject(TRmtXmlLexer &lexer)
{
    TRmtNestingGuard nesting(lexer.Depth());
    TRmtValueKind kind = TRmtValueKind::Null;
    TRmtValuePtr obj;
    // detect leaves this lexer in front of the wrappers; readNull and ReadInto consume them again
    // and require their closing tags.
    switch (detect(lexer, kind)) {
    case Detected::Null:
        readNull(lexer);
        break;
    case Detected::Response:
        obj = std::make_unique<TRmtValue>();
        ReadInto(lexer, *obj);
        break;
    case Detected::Kind:
        obj = ObjectFromType(std::uint8_t(kind));
        ReadInto(lexer, *obj);
        break;
    }
    lexer.SkipWhite();
    return obj;
}

// Picks the reader by the class of the object. dynamic_cast also accepts derived classes, so a
// class has to be tested ahead of its bases; keep to that when adding a kind.
void ReadInto(TRmtXmlLexer &lexer, TRmtValueObject &obj)
{
    if (auto *holder = dynamic_cast<TRmtAbsValue *>(&obj))
        return readValue(lexer, *holder);
    if (auto *dataSet = dynamic_cast<TRmtDataSet *>(&obj))
        return readDataSet(lexer, *dataSet);
    if (dynamic_cast<TRmtDataRow *>(&obj))
        throw ERmtInfo(QStringLiteral("from_XMLrpc method not available for TRmtDataRow"));
    if (auto *call = dynamic_cast<TRmtFunctionInfo *>(&obj))
        return readFunctionCall(lexer, *call);
    if (auto *record = dynamic_cast<TRmtRecord *>(&obj))
        return readRecord(lexer, *record);
    if (auto *array = dynamic_cast<TRmtArray *>(&obj))
        return readArray(lexer, *array);
    // The reference form throws std::bad_cast for an object that is no TRmtSimpleValue, so a class
    // without a reader does not pass unnoticed.
    readScalarInto(lexer, dynamic_cast<TRmtSimpleValue &>(obj));
}

} // namespace XmlRpcReading

TRmtValuePtr ObjectFromXMLrpc(QByteArrayView data, qsizetype &at)
{
    // Each call has a lexer of its own, so the nesting depth starts from zero for each top-level
    // value.
    TRmtXmlLexer lexer(data, at);
    TRmtValuePtr obj = XmlRpcReading::ReadObject(lexer);
    at = lexer.At();
    return obj;
}

// Does no kind detection of its own: the class of this object decides which tag is required, so a
// TRmtArray accepts only "array". A holder is the exception, as readValue detects what to put into
// it.
void TRmtValueObject::from_XMLrpc(QByteArrayView data, qsizetype &at)
{
    TRmtXmlLexer lexer(data, at);
    XmlRpcReading::ReadInto(lexer, *this);
    at = lexer.At();
}

std::unique_ptr<TRmtValue> TRmtValue::FromXMLrpc(QByteArrayView data, qsizetype &at)
{
    auto value = std::make_unique<TRmtValue>();
    // Works on a copy, so at moves only once the whole value has been read.
    qsizetype position = at;
    value->from_XMLrpc(data, position);
    at = position;
    return value;
}
