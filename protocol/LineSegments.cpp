#include "protocol/LineSegments.h"

#include "core/uType.h"

#include <algorithm>

TLineSegments::TLineSegments(const QByteArrayList &fields)
{
    qsizetype length = 0;
    for (const QByteArray &field : fields)
        length += field.size();
    text_.reserve(length);
    for (const QByteArray &field : fields)
        text_ += field;
    fields_.reserve(size_t(fields.size()));
    qsizetype at = 0;
    for (const QByteArray &field : fields) {
        fields_.emplace_back(text_.constData() + at, field.size());
        at += field.size();
    }
}

TLineSegments TLineSegments::Split(const QByteArray &text, qsizetype from, qsizetype to)
{
    TLineSegments segments;
    // Bytes the text only borrows (raw data) are copied once: the fields must outlive their source.
    segments.text_ = const_cast<QByteArray &>(text).data_ptr().isMutable() ? text : QByteArray(text.constData(), text.size());
    const QByteArrayView line = QByteArrayView(segments.text_).sliced(from, to - from);
    // One allocation for the fields of a line, however many it has.
    segments.fields_.reserve(size_t(std::count(line.begin(), line.end(), ' ')) + 1);
    SplitToViews(line, " ", segments.fields_);
    return segments;
}

QByteArray TLineSegments::Decoded(qsizetype i) const
{
    return DecodeDOPFrom(value(i));
}

QString TLineSegments::Text(qsizetype i) const
{
    const QByteArrayView field = value(i);
    return field.contains('%') ? QString::fromUtf8(DecodeDOPFrom(field)) : QString::fromUtf8(field);
}

QByteArrayList TLineSegments::toList() const
{
    QByteArrayList list;
    list.reserve(size());
    for (QByteArrayView field : fields_)
        list.append(field.toByteArray());
    return list;
}
