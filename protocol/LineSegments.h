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

#include <vector>

class TLineSegments
{
public:
    TLineSegments() = default;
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
    QByteArrayView at(qsizetype i) const { return fields_[i]; }
    QByteArrayView operator[](qsizetype i) const { return at(i); }
    // An empty field where i is out of range.
    QByteArrayView value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QByteArrayView(); }
    QByteArrayView first() const { return fields_[0]; }
    QByteArrayView last() const { return fields_[count_ - 1]; }
    auto begin() const { return fields_.cbegin(); }
    auto end() const { return fields_.cbegin() + count_; }

    // Whether field i holds a "%", so that Decoded may differ from at.
    bool Escaped(qsizetype i) const
    {
        return !decoded_.isEmpty() && i >= 0 && i < count_ && fields_[count_ + i].data() != nullptr;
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

    QByteArray text_;    // shared, never written: the views stay where they are
    QByteArray decoded_; // the escaped fields unescaped, each ended by a NUL; empty when none is
    qsizetype count_ = 0;
    // count_ fields as they came, then, when decoded_ is set, count_ unescaped ones (null for a
    // field without an escape). A short line's fields need no allocation; a longer line's one.
    QVarLengthArray<QByteArrayView, 8> fields_;
};
