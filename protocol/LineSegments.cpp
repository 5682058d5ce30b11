#include "protocol/LineSegments.h"

#include "core/FieldScan.h"
#include "core/uType.h"

#include <QVarLengthArray>

TLineSegments::TLineSegments(const QByteArrayList &fields)
{
    qsizetype length = 0;
    for (const QByteArray &field : fields)
        length += field.size();
    text_.reserve(length);
    for (const QByteArray &field : fields)
        text_ += field;
    std::vector<const char *> escapes;
    escapes.reserve(size_t(fields.size()));
    qsizetype at = 0, escapedBytes = 0;
    for (const QByteArray &field : fields) {
        fields_.push_back({quint32(at), quint32(field.size())});
        escapes.push_back(static_cast<const char *>(std::memchr(text_.constData() + at, '%', size_t(field.size()))));
        escapedBytes += escapes.back() ? field.size() + 1 : 0;
        at += field.size();
    }
    count_ = fields.size();
    if (escapedBytes)
        DecodeEscapedFields(escapes.data(), escapedBytes);
}

TLineSegments TLineSegments::Split(QByteArray text, qsizetype from, qsizetype to)
{
    TLineSegments segments;
    segments.Assign(std::move(text), from, to);
    return segments;
}

void TLineSegments::Assign(QByteArray text, qsizetype from, qsizetype to)
{
    // Bytes the text only borrows (raw data) are copied once: the fields must outlive their source.
    text_ = text.data_ptr().isMutable() ? std::move(text) : QByteArray(text.constData(), text.size());
    decoded_.clear();
    if (!fields_.isEmpty())
        fields_.clear(); // clearing goes through a reallocation even when there is nothing to drop
    const QByteArrayView line = QByteArrayView(text_).sliced(from, to - from);
    // Gathered on the stack unless the line is long, then stored with one allocation at most.
    QVarLengthArray<Span, 64> fields;
    QVarLengthArray<const char *, 64> escapes;
    qsizetype escapedBytes = 0;
    ForEachField(line, ' ', [&](qsizetype begin, qsizetype end, const char *percent) {
        fields.append({quint32(from + begin), quint32(end - begin)});
        escapes.append(percent);
        escapedBytes += percent ? end - begin + 1 : 0;
    });
    count_ = fields.size();
    fields_.reserve(count_ * (escapedBytes ? 2 : 1));
    fields_.append(fields.constData(), count_);
    if (escapedBytes)
        DecodeEscapedFields(escapes.constData(), escapedBytes);
}

void TLineSegments::DecodeEscapedFields(const char *const *escapes, qsizetype room)
{
    // An escape is three bytes and gives at most two: a field never grows, and has room for its NUL.
    decoded_ = QByteArray(room, Qt::Uninitialized);
    fields_.reserve(count_ * 2);
    char *out = decoded_.data();
    for (qsizetype i = 0; i < count_; ++i) {
        const char *percent = escapes[i];
        if (!percent) {
            fields_.append({0, NoField});
            continue;
        }
        const QByteArrayView field = at(i);
        const qsizetype length = DecodeDOPInto(field.data(), field.size(), percent, out);
        out[length] = '\0'; // a shared field ends like any other text
        fields_.append({quint32(out - decoded_.constData()), quint32(length)});
        out += length + 1;
    }
}

QByteArrayView TLineSegments::DecodedView(qsizetype i) const
{
    if (!Escaped(i))
        return value(i);
    const Span field = fields_[count_ + i];
    return QByteArrayView(decoded_.constData() + field.At, field.Size);
}

QByteArray TLineSegments::Decoded(qsizetype i) const
{
    if (!Escaped(i))
        return value(i).toByteArray();
    // The field shares the line's unescaped text: its own bytes, NUL-ended, within that block.
    const QByteArrayView field = DecodedView(i);
    QByteArray shared = decoded_;
    shared.data_ptr().ptr = const_cast<char *>(field.data());
    shared.data_ptr().size = field.size();
    return shared;
}

QString TLineSegments::Text(qsizetype i) const
{
    return QString::fromUtf8(DecodedView(i));
}

QByteArrayList TLineSegments::toList() const
{
    QByteArrayList list;
    list.reserve(size());
    for (QByteArrayView field : *this)
        list.append(field.toByteArray());
    return list;
}
