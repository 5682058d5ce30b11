// Writing values as JSON in 7-bit text: every character outside 32 to 126 goes out as a \u escape
// of its UTF-16 unit, so the text survives any 8-bit channel.

#include "remote/Lib/RmtJson.h"
#include "remote/Lib/RmtValueVisit.h"
#include "remote/Lib/RmtWireText.h"

namespace {

void writeString(QByteArray &buffer, QStringView text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    buffer.append('"');
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'\b':
            buffer.append("\\b");
            break;
        case u'\t':
            buffer.append("\\t");
            break;
        case u'\n':
            buffer.append("\\n");
            break;
        case u'\f':
            buffer.append("\\f");
            break;
        case u'\r':
            buffer.append("\\r");
            break;
        case u'"':
            buffer.append("\\\"");
            break;
        case u'\\':
            buffer.append("\\\\");
            break;
        case u'/':
            buffer.append("\\/");
            break;
        default:
            if (unit < 32 || unit > 126) {
                buffer.append("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    buffer.append(Hex[(unit >> shift) & 0xF]);
            } else {
                buffer.append(char(unit));
            }
        }
    }
    buffer.append('"');
}

// Turns each byte into the character with the same number, so it suits ASCII output such as type
// letters, dates and Base64. Text in another code page has to be widened first, as GetText does
// for writeScalar.
void writeLatin(QByteArray &buffer, QByteArrayView text)
{
    writeString(buffer, QString::fromLatin1(text));
}

// Writes the fields in stored order, a repeated name as often as it occurs. A field without an
// object becomes null through WriteJSON, so its name is kept.
void writeObject(QByteArray &buffer, const TRmtRecord &record)
{
    buffer.append('{');
    for (qsizetype i = 0; i < record.GetFieldCount(); ++i) {
        if (i > 0)
            buffer.append(',');
        writeString(buffer, record.GetFieldName(i));
        buffer.append(':');
        WriteJSON(buffer, record.FieldObject(i));
    }
    buffer.append('}');
}

void writeArray(QByteArray &buffer, const TRmtArray &array)
{
    buffer.append('[');
    bool first = true;
    for (const TRmtValuePtr &item : array.Items()) {
        if (!first)
            buffer.append(',');
        first = false;
        WriteJSON(buffer, item.get());
    }
    buffer.append(']');
}

// Writes an object of two arrays, for example
// {"\/dsfields":[{"name":"A","type":"I"}],"\/dsrows":[[1],[2]]}. The rows carry values without
// names, so the fields must be written first in the order the rows use. The keys are spelled with
// "\/" as writeString would do; the reader turns them into "/dsfields" and "/dsrows", the names
// ReadInto asks for.
void writeDataSet(QByteArray &buffer, const TRmtDataSet &dataSet)
{
    buffer.append("{\"\\/dsfields\":[");
    for (qsizetype i = 0; i < dataSet.GetFieldCount(); ++i) {
        const QString name = dataSet.GetFieldName(i);
        if (i > 0)
            buffer.append(',');
        buffer.append("{\"name\":");
        writeString(buffer, name);
        buffer.append(",\"type\":");
        writeLatin(buffer, RmtFieldTypes::Letters(dataSet.GetFieldType(name)));
        // Size and req are left out when they are 0 and false, which keeps the common field short.
        if (const std::int32_t size = dataSet.GetFieldSize(name); size != 0)
            buffer.append(",\"size\":").append(RmtText::FormatInteger(size));
        if (dataSet.GetFieldRequired(name))
            buffer.append(",\"req\":true");
        buffer.append('}');
    }
    buffer.append("],\"\\/dsrows\":[");
    for (qsizetype i = 0; i < dataSet.GetRowCount(); ++i) {
        if (i > 0)
            buffer.append(',');
        const TRmtArray *row = dataSet.RowArray(i);
        // A row that is missing or has no values is written as null rather than as [], so the
        // number and order of rows stay the same.
        WriteJSON(buffer, row && row->GetCount() > 0 ? row : nullptr);
    }
    buffer.append("]}");
}

// The kind itself is not written, so reading without a target gives another one: an OID comes back
// as LargeInt, a date or byte stream as Text. ReadScalarInto restores the kind from its target.
void writeScalar(QByteArray &buffer, const TRmtSimpleValue &scalar)
{
    switch (scalar.GetType()) {
    case TRmtValueKind::Boolean:
        buffer.append(scalar.GetBoolean() ? "true" : "false");
        break;
    case TRmtValueKind::Integer:
    case TRmtValueKind::Cardinal:
    case TRmtValueKind::LargeInt:
    case TRmtValueKind::OID:
        buffer.append(RmtText::FormatInteger(scalar.GetLargeInt()));
        break;
    // Written without quotes, so ReadNumber chooses the kind again from the look of the text, and
    // a Currency is not told apart from a Float.
    case TRmtValueKind::Float:
    case TRmtValueKind::Currency:
        buffer.append(scalar.GetString());
        break;
    case TRmtValueKind::DateTime:
        writeLatin(buffer, RmtWireText::FormatJsonDateTime(scalar.GetDateTime()));
        break;
    case TRmtValueKind::ByteStream:
        writeLatin(buffer, RmtWireText::Base64Encode(scalar.GetString(), 0));
        break;
    default: // the texts; String is widened from code page 949
        writeString(buffer, scalar.GetText());
        break;
    }
}

// The handlers that VisitValueForWriting chooses between. Those for containers call WriteJSON for
// their members, which brings each member back through the same visit. All of them append to the
// one buffer.
struct JsonWriter
{
    QByteArray &buffer;
    void Null() { buffer.append("null"); }
    void DataSet(const TRmtDataSet &dataSet) { writeDataSet(buffer, dataSet); }
    // A function call writes its parameters only.
    void FunctionCall(const TRmtFunctionInfo &call) { writeObject(buffer, call); }
    void Record(const TRmtRecord &record) { writeObject(buffer, record); }
    void Array(const TRmtArray &array) { writeArray(buffer, array); }
    void Scalar(const TRmtSimpleValue &scalar) { writeScalar(buffer, scalar); }
};

} // namespace

// Appends only: what the buffer already holds stays in front, which is what lets the container
// writers build their text piece by piece.
void WriteJSON(QByteArray &buffer, const TRmtValueObject *obj)
{
    VisitValueForWriting(obj, "to_JSON", JsonWriter{buffer});
}

QByteArray ToJSONString(const TRmtValueObject *obj)
{
    QByteArray out;
    WriteJSON(out, obj);
    return out;
}

void TRmtValueObject::to_JSON(QByteArray &buffer) const
{
    WriteJSON(buffer, this);
}
