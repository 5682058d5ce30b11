/*
 * Translates value kinds and data-set field types to their short letter codes and back. Both
 * tables are indexed by the enum's number, so their order has to follow the enums in the header
 * entry by entry. The way back differs: kinds go through a hand-written switch that must be kept
 * in step with the table, field types through a search of their table. ForValueKind links the two
 * sets, which reuse some letters with different meanings.
 */
#include "remote/Lib/RmtKinds.h"

#include <array>

namespace {

struct KindRow
{
    const char *name;
    const char *letters;
};

// The row number is the code: row 13 is LargeInt with "L". A row put in the middle would rename
// every kind after it.
constexpr std::array<KindRow, 20> Kinds{{
    {"Null", "X"},     {"Variable", "V"}, {"FunctionCall", "FC"}, {"Exception", "E"}, {"Array", "AR"},
    {"Record", "RE"},  {"DataSet", "DS"}, {"Text", "T"},          {"String", "S"},    {"WideString", "W"},
    {"Boolean", "B"},  {"Integer", "I"},  {"Cardinal", "K"},      {"LargeInt", "L"},  {"Float", "F"},
    {"Currency", "C"}, {"DateTime", "D"}, {"ByteStream", "BS"},   {"OID", "O"},       {"Variant", ""},
}};

// Not the letters of the value kinds: "O" is ft_Blob here but OID there, and "FC" is ft_FixedChar
// here but FunctionCall there. An array with too few entries still compiles and fills up with null
// pointers, so Count and the list must grow together.
constexpr std::array<const char *, RmtFieldTypes::Count> FieldLetters{
    "U",  "S",  "SI", "I",  "WI", "B",  "F",  "C",  "BC", "DD", "T",  "D",  "BY", "VB", "AI", "O",  "M",  "G",
    "FM", "PO", "DO", "TB", "CU", "FC", "W",  "L",  "AD", "AR", "RF", "DS", "OB", "OC", "V",  "IT", "ID", "GU",
    "DT", "FB", "WC", "WM", "OT", "OI", "WL", "SH", "BB", "FE", "CO", "PA", "ST", "TO", "OJ", "SN",
};

} // namespace

namespace RmtKinds {

const char *Name(std::uint8_t code)
{
    return code < Kinds.size() ? Kinds[code].name : "";
}

// Stops before code 19, since Variant has no letters of its own. The view points at a string
// literal and stays valid for the whole run.
QByteArrayView Letters(std::uint8_t code)
{
    return code < 19 ? QByteArrayView(Kinds[code].letters) : QByteArrayView();
}

std::optional<TRmtValueKind> FromLetters(QByteArrayView letters)
{
    using K = TRmtValueKind;
    // Read for every value of every message: a switch, not a table scan.
    if (letters.size() == 1) {
        switch (letters[0]) {
        case 'X':
            return K::Null;
        case 'V':
            return K::Variable;
        case 'E':
            return K::Exception;
        case 'T':
            return K::Text;
        case 'S':
            return K::String;
        case 'W':
            return K::WideString;
        case 'B':
            return K::Boolean;
        case 'I':
            return K::Integer;
        case 'K':
            return K::Cardinal;
        case 'L':
            return K::LargeInt;
        case 'F':
            return K::Float;
        case 'C':
            return K::Currency;
        case 'D':
            return K::DateTime;
        case 'O':
            return K::OID;
        default:
            return std::nullopt;
        }
    }
    if (letters.size() == 2) {
        if (letters == "FC")
            return K::FunctionCall;
        if (letters == "AR")
            return K::Array;
        if (letters == "RE")
            return K::Record;
        if (letters == "DS")
            return K::DataSet;
        if (letters == "BS")
            return K::ByteStream;
    }
    return std::nullopt;
}

// False for the codes 2, 4, 5 and 6, which are FunctionCall, Array, Record and DataSet, and for
// Variant and anything above it.
bool IsSimpleKind(std::uint8_t code)
{
    return code == 0 || code == 1 || code == 3 || (code >= 7 && code <= 18);
}

} // namespace RmtKinds

namespace RmtFieldTypes {

QByteArrayView Letters(TRmtFieldTypes type)
{
    const auto index = std::size_t(type);
    return index < FieldLetters.size() ? QByteArrayView(FieldLetters[index]) : QByteArrayView();
}

// The length test turns away impossible input before the search. The letters in the table are all
// different, so the first match is the only one.
std::optional<TRmtFieldTypes> FromLetters(QByteArrayView letters)
{
    if (letters.isEmpty() || letters.size() > 2)
        return std::nullopt;
    for (std::size_t i = 0; i < FieldLetters.size(); ++i) {
        if (letters == QByteArrayView(FieldLetters[i]))
            return TRmtFieldTypes(i);
    }
    return std::nullopt;
}

// Several kinds share a field type, so the kind can't be told from the result. Cardinal goes to
// ft_Largeint because its upper half, up to 4294967295, does not fit a signed 32-bit integer.
// Null, Variable, FunctionCall and Variant give ft_Unknown.
TRmtFieldTypes ForValueKind(TRmtValueKind kind)
{
    using K = TRmtValueKind;
    using F = TRmtFieldTypes;
    switch (kind) {
    case K::Exception:
    case K::Text:
    case K::String:
        return F::ft_String;
    case K::Array:
        return F::ft_Array;
    case K::Record:
        return F::ft_ADT;
    case K::DataSet:
        return F::ft_DataSet;
    case K::WideString:
        return F::ft_WideString;
    case K::Boolean:
        return F::ft_Boolean;
    case K::Integer:
        return F::ft_Integer;
    case K::Cardinal:
    case K::LargeInt:
    case K::OID:
        return F::ft_Largeint;
    case K::Float:
        return F::ft_Float;
    case K::Currency:
        return F::ft_Currency;
    case K::DateTime:
        return F::ft_DateTime;
    case K::ByteStream:
        return F::ft_Blob;
    default:
        return F::ft_Unknown;
    }
}

} // namespace RmtFieldTypes
