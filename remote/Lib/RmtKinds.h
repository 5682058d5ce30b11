#pragma once
// Value-type codes with their names and code-format letters, and the data-set field types.

#include <QByteArrayView>
#include <cstdint>
#include <optional>

enum class TRmtValueKind : std::uint8_t {
    Null = 0,
    Variable = 1,
    FunctionCall = 2,
    Exception = 3,
    Array = 4,
    Record = 5,
    DataSet = 6,
    Text = 7,
    String = 8,
    WideString = 9,
    Boolean = 10,
    Integer = 11,
    Cardinal = 12,
    LargeInt = 13,
    Float = 14,
    Currency = 15,
    DateTime = 16,
    ByteStream = 17,
    OID = 18,
    // Only a query code: no stored value has it.
    Variant = 19,
};

namespace RmtKinds {

// "Null", "Variable", ... for codes 0 to 19; empty for others.
const char *Name(std::uint8_t code);
// The code-format letters ("X", "FC", ...) of codes 0 to 18; empty for others.
QByteArrayView Letters(std::uint8_t code);
// The code of a type specifier; nothing for an unknown one (letters are case-sensitive).
std::optional<TRmtValueKind> FromLetters(QByteArrayView letters);
// Null, Variable, Exception and the scalar codes 7 to 18.
bool IsSimpleKind(std::uint8_t code);

} // namespace RmtKinds

enum class TRmtFieldTypes : std::uint8_t {
    ft_Unknown,
    ft_String,
    ft_Smallint,
    ft_Integer,
    ft_Word,
    ft_Boolean,
    ft_Float,
    ft_Currency,
    ft_BCD,
    ft_Date,
    ft_Time,
    ft_DateTime,
    ft_Bytes,
    ft_VarBytes,
    ft_AutoInc,
    ft_Blob,
    ft_Memo,
    ft_Graphic,
    ft_FmtMemo,
    ft_ParadoxOle,
    ft_DBaseOle,
    ft_TypedBinary,
    ft_Cursor,
    ft_FixedChar,
    ft_WideString,
    ft_Largeint,
    ft_ADT,
    ft_Array,
    ft_Reference,
    ft_DataSet,
    ft_OraBlob,
    ft_OraClob,
    ft_Variant,
    ft_Interface,
    ft_IDispatch,
    ft_Guid,
    ft_TimeStamp,
    ft_FMTBcd,
    ft_FixedWideChar,
    ft_WideMemo,
    ft_OraTimeStamp,
    ft_OraInterval,
    ft_LongWord,
    ft_Shortint,
    ft_Byte,
    ft_Extended,
    ft_Connection,
    ft_Params,
    ft_Stream,
    ft_TimeStampOffset,
    ft_Object,
    ft_Single,
};

namespace RmtFieldTypes {

constexpr int Count = 52;
// The letters a data-set field definition carries ("U", "S", "SI", ...); empty when out of range.
QByteArrayView Letters(TRmtFieldTypes type);
std::optional<TRmtFieldTypes> FromLetters(QByteArrayView letters);
// The type a still untyped field takes when a value of this kind is stored in it.
TRmtFieldTypes ForValueKind(TRmtValueKind kind);

} // namespace RmtFieldTypes
