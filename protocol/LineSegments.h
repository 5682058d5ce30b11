#pragma once
// The fields of one command line, split at single spaces and still escaped, as views into the
// text they came from. The object holds a share of that text, so a copy of it (a handler that
// defers its work) keeps the fields valid without copying a byte; a handler that keeps a field
// beyond that copies it (toByteArray, DecodeDOPFrom, QString::fromUtf8).

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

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

    // The fields of text's bytes [from, to), sharing text; an empty range gives one empty field.
    static TLineSegments Split(const QByteArray &text, qsizetype from, qsizetype to);

    qsizetype size() const { return qsizetype(fields_.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return fields_.empty(); }
    QByteArrayView at(qsizetype i) const { return fields_[size_t(i)]; }
    QByteArrayView operator[](qsizetype i) const { return at(i); }
    // An empty field where i is out of range.
    QByteArrayView value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QByteArrayView(); }
    QByteArrayView first() const { return fields_.front(); }
    QByteArrayView last() const { return fields_.back(); }
    auto begin() const { return fields_.cbegin(); }
    auto end() const { return fields_.cend(); }

    // Field i unescaped (DecodeDOP); empty where i is out of range.
    QByteArray Decoded(qsizetype i) const;
    // Field i unescaped and read as UTF-8, without an intermediate copy when it holds no escape.
    QString Text(qsizetype i) const;

    // Every field copied.
    QByteArrayList toList() const;

private:
    QByteArray text_; // shared, never written: the views stay where they are
    std::vector<QByteArrayView> fields_;
};
