#pragma once
// The fields of one command line, split at single spaces and still escaped, as views into the
// text they came from. The object holds a share of that text, so a copy of it (a handler that
// defers its work) keeps the fields valid without copying a byte; a handler that keeps a field
// beyond that copies it (toByteArray, Decoded, Text). The fields that hold an escape are
// unescaped once, when the line is split (on the receive thread), into one text of the line's
// own that Decoded shares: a kept field costs no allocation of its own.

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <iterator>
#include <vector>

class TLineSegments
{
public:
    TLineSegments() {} // members set themselves: a line built in place is not zeroed first
    // Fields given one by one (hand-made lines): they are joined into a text of their own.
    TLineSegments(const QByteArrayList &fields);
    TLineSegments(std::initializer_list<QByteArray> fields)
        : TLineSegments(QByteArrayList(fields))
    {}

    // The fields of text's bytes [from, to), sharing text (taking it over when it is moved in); an
    // empty range gives one empty field.
    static TLineSegments Split(QByteArray text, qsizetype from, qsizetype to);
    // The same into this object, which gives up the line it held.
    void Assign(QByteArray text, qsizetype from, qsizetype to);

    qsizetype size() const { return count_; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return count_ == 0; }
    QByteArrayView at(qsizetype i) const { return QByteArrayView(text_.constData() + fields_[i].At, fields_[i].Size); }
    QByteArrayView operator[](qsizetype i) const { return at(i); }
    // An empty field where i is out of range.
    QByteArrayView value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QByteArrayView(); }
    QByteArrayView first() const { return at(0); }
    QByteArrayView last() const { return at(count_ - 1); }

    // The fields in order, as views.
    class const_iterator
    {
    public:
        using value_type = QByteArrayView;
        using reference = QByteArrayView; // made on each read
        using pointer = void;
        using difference_type = qsizetype;
        using iterator_category = std::input_iterator_tag;
        const_iterator(const TLineSegments *segments, qsizetype i)
            : segments_(segments)
            , i_(i)
        {}
        QByteArrayView operator*() const { return segments_->at(i_); }
        const_iterator &operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return i_ == other.i_; }
        bool operator!=(const const_iterator &other) const { return i_ != other.i_; }

    private:
        const TLineSegments *segments_;
        qsizetype i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    // Whether field i holds a "%", so that Decoded may differ from at.
    bool Escaped(qsizetype i) const
    {
        return !decoded_.isEmpty() && i >= 0 && i < count_ && fields_[count_ + i].Size != NoField;
    }
    // Field i unescaped (DecodeDOP), valid while this object lives; empty where i is out of range.
    QByteArrayView DecodedView(qsizetype i) const;
    // Field i unescaped (DecodeDOP); empty where i is out of range. An escaped field shares the
    // line's unescaped text, a plain one is copied.
    QByteArray Decoded(qsizetype i) const;
    // Field i unescaped and read as UTF-8, without an intermediate copy when it holds no escape.
    QString Text(qsizetype i) const;

    // Every field copied.
    QByteArrayList toList() const;

private:
    // Unescapes the escaped fields into decoded_ (room bytes); escapes holds each field's first
    // "%", or null.
    void DecodeEscapedFields(const char *const *escapes, qsizetype room);

    // A field as an offset into text_ (or, for an unescaped field, into decoded_): a waiting line
    // stays small.
    struct Span
    {
        quint32 At = 0;
        quint32 Size = 0;
    };
    static constexpr quint32 NoField = ~quint32(0); // the Size of an unescaped field that has no escape

    QByteArray text_;    // shared, never written: the offsets stay valid
    QByteArray decoded_; // the escaped fields unescaped, each ended by a NUL; empty when none is
    qsizetype count_ = 0;
    // count_ fields as they came, then, when decoded_ is set, count_ unescaped ones (NoField for a
    // field without an escape). A short line's fields need no allocation; a longer line's one.
    QVarLengthArray<Span, 8> fields_;
};
