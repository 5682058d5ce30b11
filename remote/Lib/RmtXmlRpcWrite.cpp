// Writing values as XML-RPC. Texts travel as UTF-8 with only "&" and "<" escaped; member names are
// written as they stand, which is what peers expect to read back.

#include "remote/Lib/RmtValueVisit.h"
#include "remote/Lib/RmtWireText.h"
#include "remote/Lib/RmtXmlRpc.h"

namespace {

// Line break put between elements. It only makes the output readable and stays outside the scalar
// elements, so it never becomes part of a value.
constexpr char CRLF[] = "\r\n";
constexpr char NullText[] = "<value><nil/></value>";

// Wraps content in a value element of the given type: tag "i4" with content "5" gives
// <value><i4>5</i4></value>. Neither argument is escaped here, so a caller passing free text has
// to run it through XmlEscape first.
void writeTyped(QByteArray &buffer, const char *tag, QByteArrayView content)
{
    buffer.append("<value><").append(tag).append('>');
    buffer.append(content);
    buffer.append("</").append(tag).append("></value>");
}

// "#" code ":" message, where code is made of "+", "-" and digits; anything else is code 0.
void splitException(const QString &text, QByteArray &code, QString &message)
{
    // The defaults are set first so that each early return below leaves code 0 with the whole text
    // as message, a leading "#" included.
    code = "0";
    message = text;
    if (!text.startsWith(u'#'))
        return;
    // The scan starts behind the "#". The test against 128 keeps out the non-ASCII digits that
    // isDigit accepts, so the Latin-1 conversion below loses nothing.
    qsizetype end = 1;
    while (end < text.size() &&
           ((text[end].isDigit() && text[end].unicode() < 128) || text[end] == u'+' || text[end] == u'-'))
        ++end;
    // Rejects an empty code ("#:x") and a code that runs into something other than a colon ("#12
    // x").
    if (end == 1 || (end < text.size() && text[end] != u':'))
        return;
    // "#-5:Bad" gives code "-5" and message "Bad". "#12" without a colon gives code "12" and an
    // empty message.
    code = text.sliced(1, end - 1).toLatin1();
    message = end < text.size() ? text.sliced(end + 1) : QString();
}

// Writes an exception as a struct value with the faultCode and faultString members of an XML-RPC
// fault, but without a fault element around it. The code needs no escaping because splitException
// lets only signs and ASCII digits through; the message is free text and is encoded and escaped.
void writeException(QByteArray &buffer, const QString &text)
{
    QByteArray code;
    QString message;
    splitException(text, code, message);
    buffer.append("<value><struct>").append(CRLF);
    buffer.append("<member><name>faultCode</name><value><int>").append(code).append("</int></value></member>");
    buffer.append(CRLF);
    buffer.append("<member><name>faultString</name><value><string>");
    buffer.append(RmtWireText::XmlEscape(RmtText::Utf8EncodeText(message)));
    buffer.append("</string></value></member>").append(CRLF);
    buffer.append("</struct></value>");
}

// Writes the fields in index order, each value going back through WriteXMLrpc, so records, arrays
// and data sets nest to any depth. writeMethodCall also uses it for the fields of a call.
void writeStruct(QByteArray &buffer, const TRmtRecord &record)
{
    buffer.append("<value><struct>").append(CRLF);
    for (qsizetype i = 0; i < record.GetFieldCount(); ++i) {
        buffer.append("<member><name>").append(RmtText::Utf8EncodeText(record.GetFieldName(i))).append("</name>");
        WriteXMLrpc(buffer, record.FieldObject(i));
        buffer.append("</member>").append(CRLF);
    }
    buffer.append("</struct></value>");
}

// Keeps the items in order. A null item still gets its own nil element, so the positions of the
// items after it do not shift.
void writeArray(QByteArray &buffer, const TRmtArray &array)
{
    buffer.append("<value><array><data>").append(CRLF);
    for (const TRmtValuePtr &item : array.Items()) {
        WriteXMLrpc(buffer, item.get());
        buffer.append(CRLF);
    }
    buffer.append("</data></array></value>");
}

// Writes a data set as a struct of two members: the field definitions, then the rows as arrays of
// values. The definition members Name, Type, Size and Required are the names in XmlRpcFieldKeys,
// so a change to one has to be made in both places.
void writeDataSet(QByteArray &buffer, const TRmtDataSet &dataSet)
{
    buffer.append("<value><struct><member><name>RMT.DATASET.FIELDS</name>").append(CRLF);
    buffer.append("<value><array><data>").append(CRLF);
    for (qsizetype i = 0; i < dataSet.GetFieldCount(); ++i) {
        // Type, size and required flag are looked up by this name, not by the index.
        const QString name = dataSet.GetFieldName(i);
        buffer.append("<value><struct>").append(CRLF);
        // The value has no type element, which XML-RPC defines as a string. Being a value and not
        // a member name, the field name is escaped here.
        buffer.append("<member><name>Name</name><value>");
        buffer.append(RmtWireText::XmlEscape(RmtText::Utf8EncodeText(name))).append("</value></member>").append(CRLF);
        buffer.append("<member><name>Type</name><value>");
        buffer.append(RmtFieldTypes::Letters(dataSet.GetFieldType(name))).append("</value></member>").append(CRLF);
        // Size is left out when it is 0 and Required when it is false, so a reader has to take a
        // missing member as that default.
        if (const std::int32_t size = dataSet.GetFieldSize(name); size != 0) {
            buffer.append("<member><name>Size</name><value><int>").append(RmtText::FormatInteger(size));
            buffer.append("</int></value></member>").append(CRLF);
        }
        if (dataSet.GetFieldRequired(name))
            buffer.append("<member><name>Required</name><value><boolean>1</boolean></value></member>").append(CRLF);
        buffer.append("</struct></value>").append(CRLF);
    }
    buffer.append("</data></array></value></member>").append(CRLF);
    buffer.append("<member><name>RMT.DATASET.ROWS</name>").append(CRLF);
    buffer.append("<value><array><data>").append(CRLF);
    for (qsizetype i = 0; i < dataSet.GetRowCount(); ++i) {
        const TRmtArray *row = dataSet.RowArray(i);
        // An absent row and a row without values both go out as nil, which FillDataSet takes as an
        // empty row. The element is still written so that the row count survives.
        WriteXMLrpc(buffer, row && row->GetCount() > 0 ? row : nullptr);
        buffer.append(CRLF);
    }
    buffer.append("</data></array></value></member></struct></value>");
}

// No parameters; one "PARAMS" array as one param per item; anything else as one struct.
void writeMethodCall(QByteArray &buffer, const TRmtFunctionInfo &call)
{
    // A call is written as a bare methodCall element with no value element around it, unlike the
    // other kinds.
    buffer.append("<methodCall><methodName>");
    buffer.append(RmtWireText::XmlEscape(RmtText::Utf8EncodeText(call.FunctionName))).append("</methodName>");
    if (call.GetFieldCount() == 0) {
        buffer.append("</methodCall>");
        return;
    }
    // The name is folded before the comparison, and the cast gives null when the single field is
    // not an array. Such a call then falls through to the struct form below.
    const auto *params = call.GetFieldCount() == 1 && RmtText::FoldName(call.GetFieldName(0)) == u"PARAMS"
                             ? dynamic_cast<const TRmtArray *>(call.FieldObject(0))
                             : nullptr;
    // An empty array gives an empty params element, while a call without fields has no params
    // element at all.
    if (params && params->GetCount() == 0) {
        buffer.append("<params></params></methodCall>");
        return;
    }
    buffer.append("<params>").append(CRLF);
    if (params) {
        for (const TRmtValuePtr &item : params->Items()) {
            buffer.append("<param>");
            WriteXMLrpc(buffer, item.get());
            buffer.append("</param>").append(CRLF);
        }
    } else {
        buffer.append("<param>");
        // writeStruct is called directly because WriteXMLrpc would dispatch the call to
        // FunctionCall and so come back to this function without end.
        writeStruct(buffer, call);
        buffer.append("</param>").append(CRLF);
    }
    buffer.append("</params></methodCall>");
}

// Picks the XML-RPC type by the kind of the scalar. Numbers, booleans, dates and base64 are passed
// on without XmlEscape; the string branches escape their content.
void writeScalar(QByteArray &buffer, const TRmtSimpleValue &scalar)
{
    switch (scalar.GetType()) {
    case TRmtValueKind::Boolean:
        writeTyped(buffer, "boolean", scalar.GetBoolean() ? "1" : "0");
        break;
    case TRmtValueKind::Integer:
    case TRmtValueKind::Cardinal:
    case TRmtValueKind::LargeInt:
    case TRmtValueKind::OID:
        writeTyped(buffer, "i4", RmtText::FormatInteger(scalar.GetLargeInt()));
        break;
    case TRmtValueKind::Float:
    case TRmtValueKind::Currency:
        writeTyped(buffer, "double", scalar.GetString());
        break;
    case TRmtValueKind::DateTime:
        writeTyped(buffer, "dateTime.iso8601", RmtWireText::FormatXmlRpcDateTime(scalar.GetDateTime()));
        break;
    case TRmtValueKind::String:
        // These are bytes already and are escaped as they stand; the default branch has to encode
        // its text to UTF-8 first.
        writeTyped(buffer, "string", RmtWireText::XmlEscape(scalar.GetString()));
        break;
    case TRmtValueKind::ByteStream:
        // The base64 alphabet contains neither "&" nor "<", so the result needs no escaping.
        writeTyped(buffer, "base64", RmtWireText::Base64Encode(scalar.GetString(), 76));
        break;
    case TRmtValueKind::Exception:
        writeException(buffer, scalar.GetException());
        break;
    default: // Text, WideString, Variable
        writeTyped(buffer, "string", RmtWireText::XmlEscape(RmtText::Utf8EncodeText(scalar.GetText())));
        break;
    }
}

// The set of handlers VisitValueForWriting chooses from by the kind of the value. It holds only a
// reference to the caller's buffer, and nested values get a new writer on that same buffer.
struct XmlRpcWriter
{
    QByteArray &buffer;
    void Null() { buffer.append(NullText); }
    void DataSet(const TRmtDataSet &dataSet) { writeDataSet(buffer, dataSet); }
    void FunctionCall(const TRmtFunctionInfo &call) { writeMethodCall(buffer, call); }
    void Record(const TRmtRecord &record) { writeStruct(buffer, record); }
    void Array(const TRmtArray &array) { writeArray(buffer, array); }
    void Scalar(const TRmtSimpleValue &scalar) { writeScalar(buffer, scalar); }
};

} // namespace

// Appends one value to what the buffer already holds. The container writers above call it again
// for their contents, so it must not write anything that may appear only once in a document.
void WriteXMLrpc(QByteArray &buffer, const TRmtValueObject *obj)
{
    VisitValueForWriting(obj, "to_XMLRPC", XmlRpcWriter{buffer});
}

// Adds the XML declaration, which belongs at the start of a document only, and then the value.
QByteArray ToXMLrpcString(const TRmtValueObject *obj)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    WriteXMLrpc(out, obj);
    return out;
}

// Member form of WriteXMLrpc; it appends as well and writes no XML declaration.
void TRmtValueObject::to_XMLRPC(QByteArray &buffer) const
{
    WriteXMLrpc(buffer, this);
}
