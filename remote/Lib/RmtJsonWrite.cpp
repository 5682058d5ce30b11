// Writing values as JSON in 7-bit text: every character outside 32 to 126 goes out as a \u escape
// of its UTF-16 unit, so the text survives any 8-bit channel.

#include "remote/Lib/RmtJson.h"
#include "remote/Lib/RmtWireText.h"

namespace {

void writeString(QByteArray &buffer, QStringView text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    buffer.append('"');
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'\b': buffer.append("\\b"); break;
        case u'\t': buffer.append("\\t"); break;
        case u'\n': buffer.append("\\n"); break;
        case u'\f': buffer.append("\\f"); break;
        case u'\r': buffer.append("\\r"); break;
        case u'"': buffer.append("\\\""); break;
        case u'\\': buffer.append("\\\\"); break;
        case u'/': buffer.append("\\/"); break;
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

void writeLatin(QByteArray &buffer, QByteArrayView text)
{
    writeString(buffer, QString::fromLatin1(text));
}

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
        WriteJSON(buffer, row && row->GetCount() > 0 ? row : nullptr);
    }
    buffer.append("]}");
}

} // namespace

void WriteJSON(QByteArray &buffer, const TRmtValueObject *obj)
{
    if (const auto *holder = dynamic_cast<const TRmtAbsValue *>(obj))
        obj = holder->GetObject();
    if (!obj) {
        buffer.append("null");
        return;
    }
    if (const auto *dataSet = dynamic_cast<const TRmtDataSet *>(obj))
        return writeDataSet(buffer, *dataSet);
    if (dynamic_cast<const TRmtDataRow *>(obj))
        throw ERmtInfo(QStringLiteral("to_JSON method not available for TRmtDataRow"));
    // A function call writes its parameters only.
    if (const auto *record = dynamic_cast<const TRmtRecord *>(obj))
        return writeObject(buffer, *record);
    if (const auto *array = dynamic_cast<const TRmtArray *>(obj))
        return writeArray(buffer, *array);

    const auto &scalar = dynamic_cast<const TRmtSimpleValue &>(*obj);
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
