#pragma once
// The Variant bridge of the value model: a small tagged value keeping the type tags peers and
// callers use (the OLE VARIANT numbers plus 72 for a string argument and 256 for an 8-bit string).

#include "remote/Lib/RmtTextForms.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class TRmtVariant
{
public:
    enum Tag : std::uint16_t {
        VT_EMPTY = 0,
        VT_NULL = 1,
        VT_I2 = 2,
        VT_I4 = 3,
        VT_R4 = 4,
        VT_R8 = 5,
        VT_CY = 6,
        VT_DATE = 7,
        VT_BSTR = 8,
        VT_BOOL = 11,
        VT_I1 = 16,
        VT_UI1 = 17,
        VT_UI2 = 18,
        VT_UI4 = 19,
        VT_I8 = 20,
        VT_STRARG = 72,
        VT_ANSISTRING = 256,
    };

    TRmtVariant() = default;
    static TRmtVariant Null() { return TRmtVariant(VT_NULL); }
    static TRmtVariant Boolean(bool value);
    // VT_I1, VT_I2, VT_I4, VT_I8, VT_UI1, VT_UI2 or VT_UI4; the value is cut to the tag's width.
    static TRmtVariant Integer(Tag tag, std::int64_t value);
    // VT_R4, VT_R8 or VT_DATE.
    static TRmtVariant Float(Tag tag, double value);
    static TRmtVariant Currency(TRmtCurrency value);
    // VT_BSTR or VT_STRARG.
    static TRmtVariant Text(const QString &value, Tag tag = VT_BSTR);
    static TRmtVariant AnsiString(const QByteArray &value);
    // Any other tag (for tests of refused tags); the value is empty.
    static TRmtVariant OfTag(std::uint16_t tag) { return TRmtVariant(tag); }

    std::uint16_t GetTag() const { return FTag; }
    bool IsInteger() const;
    bool IsEmptyOrNull() const { return FTag == VT_EMPTY || FTag == VT_NULL; }

    bool AsBoolean() const { return FInteger != 0; }
    std::int64_t AsInt64() const { return FInteger; }
    double AsDouble() const { return FFloat; }
    TRmtCurrency AsCurrency() const { return TRmtCurrency{FInteger}; }
    // VT_BSTR and VT_STRARG as they are, VT_ANSISTRING read in code page 949.
    QString AsText() const;
    // VT_ANSISTRING as it is, the text tags in code page 949.
    QByteArray AsAnsiString() const;

    friend bool operator==(const TRmtVariant &, const TRmtVariant &) = default;

private:
    explicit TRmtVariant(std::uint16_t tag)
        : FTag(tag)
    {}

    std::uint16_t FTag = VT_EMPTY;
    std::int64_t FInteger = 0;
    double FFloat = 0;
    QString FText;
    QByteArray FBytes;
};
