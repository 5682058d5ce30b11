#pragma once
// The code format: the system's own compact, length-prefixed serialisation of value trees. Every
// value is a type specifier, "=", a payload and ";"; composites are followed by their members.
// Reading works on the input in place; writing appends to one growing buffer.

#include "remote/Lib/RmtObject.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>

namespace RmtCode {

// Deeper nesting than any message of these programs; bounds the reader's recursion.
constexpr int MaxDepth = 64;

// specifier "=" payload ";"
void WritePlain(QByteArray &buffer, QByteArrayView specifier, QByteArrayView payload);
// specifier "=" n '"' payload '"' ";", or specifier "=;" for an empty payload.
void WritePrefixed(QByteArray &buffer, QByteArrayView specifier, QByteArrayView payload);
// name ":"
void WriteName(QByteArray &buffer, QByteArrayView name);
// The member's code, or "X=;" for a null member.
void WriteMember(QByteArray &buffer, const TRmtValueObject *member);
// Runs write for member index; a failure becomes ERmtInfo "<prefix><index><separator-less class>: <text>".
template<class Write> void WriteGuarded(const char *prefix, qsizetype index, const char *separator, Write &&write);

} // namespace RmtCode

// One level of a reader's nesting, held while the level is read: deeper than RmtCode::MaxDepth
// raises ERmtInfo, so no input can make a reader recurse without bound.
class TRmtNestingGuard
{
public:
    explicit TRmtNestingGuard(int &depth);
    ~TRmtNestingGuard() { --FDepth; }
    TRmtNestingGuard(const TRmtNestingGuard &) = delete;
    TRmtNestingGuard &operator=(const TRmtNestingGuard &) = delete;

private:
    int &FDepth;
};

// A new object of the kind found at at, filled (none for "X"); at moves past it, and stays where it
// was when the read fails.
TRmtValuePtr ObjectFromCode(QByteArrayView data, qsizetype &at);

// Reads values from one input text at a position; keeps the nesting depth.
class TRmtCodeReader
{
public:
    TRmtCodeReader(QByteArrayView data, qsizetype at)
        : FData(data)
        , FAt(at)
    {}

    QByteArrayView Data() const { return FData; }
    qsizetype At() const { return FAt; }
    bool AtEnd() const { return FAt >= FData.size(); }

    // A new object of the kind found at the position, filled; none for "X".
    TRmtValuePtr ReadObject();
    // The payload of a plain value with this specifier.
    QByteArrayView ReadPlain(QByteArrayView specifier);
    // The payload of a length-prefixed value; ansiString picks the text of a position past the end.
    QByteArrayView ReadPrefixed(QByteArrayView specifier, bool ansiString);
    // The bytes up to the next end mark, which is consumed; ERmtInfo missingText when there is none.
    QByteArrayView ReadUpTo(char mark, const char *missingText);
    // A field name up to ":", decoded from UTF-8. Names repeat from row to row, so recent ones are
    // kept and shared instead of decoded again.
    QString ReadName();
    // The count of a composite head: empty is 0; ERmtInfo missingText when it is no integer.
    qsizetype ReadCount(QByteArrayView specifier, const char *missingText);
    // The type specifier at the position, without moving.
    QByteArrayView PeekSpecifier() const;
    // How many members a count may reserve room for: never more than the rest could hold.
    qsizetype ReserveFor(qsizetype count) const;

    // Held while reading the members of a composite: deeper than RmtCode::MaxDepth raises ERmtInfo.
    class Nesting : public TRmtNestingGuard
    {
    public:
        explicit Nesting(TRmtCodeReader &reader)
            : TRmtNestingGuard(reader.FDepth)
        {}
    };

private:
    void CheckHead(QByteArrayView specifier, qsizetype extra, bool ansiString) const;

    struct CachedName
    {
        QByteArray bytes;
        QString name;
    };

    QByteArrayView FData;
    qsizetype FAt;
    int FDepth = 0;
    std::array<CachedName, 64> FNames;
};

#include "remote/Lib/RmtErrors.h"

template<class Write>
void RmtCode::WriteGuarded(const char *prefix, qsizetype index, const char *separator, Write &&write)
{
    try {
        write();
    } catch (const ERmtError &e) {
        throw ERmtInfo(QStringLiteral("%1%2 %3%4%5")
                           .arg(QLatin1StringView(prefix))
                           .arg(index)
                           .arg(QLatin1StringView(e.ClassName()), QLatin1StringView(separator), e.Message()));
    }
}
