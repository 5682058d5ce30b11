/*
 * Defines the value classes that hold one boolean, number, text or stream and convert it on
 * request. TRmtScalarOf stores the value and supplies copying and reset; the templates below it
 * add conversions shared by integers, reals, wide texts and named texts, and the final classes add
 * the kind's own name, variant type and setters. Many getters are built on others: wide text
 * usually comes from GetString, and real integers from GetLargeInt, so changing one of these
 * changes its dependents. Getters leave the stored value alone, and a conversion that a class does
 * not override stays with TRmtSimpleValue.
 */
#pragma once
// The fourteen scalar value classes. Each holds one value and converts it as its row of the
// conversion tables says; everything else falls to the defaults of TRmtSimpleValue.

#include "remote/Lib/RmtSimpleValue.h"

#include <QString>
#include <cstdint>
#include <type_traits>

// The reader is only passed by reference here, so its full definition is not needed.
class TRmtCodeReader;

// One value of type T, the kind K, and the copy operations every scalar shares.
template<class Derived, class T, TRmtValueKind K> class TRmtScalarOf : public TRmtSimpleValue
{
public:
    using ValueType = T;
    // Gives templates the kind from the class alone, without an object to ask through GetType.
    static constexpr TRmtValueKind Kind = K;

    TRmtScalarOf() = default;
    // The value given at creation.
    explicit TRmtScalarOf(T value)
        : Value(std::move(value))
    {}

    // The braces make a default-built scalar start at zero, false or empty text instead of an
    // undefined number.
    T Value{};

    TRmtValueKind GetType() const override { return K; }
    // The source must be of the same class: a TRmtIntegerValue does not copy from a
    // TRmtLargeIntValue, even when the number would fit. The check comes before the assignment, so
    // a refused copy leaves Value unchanged.
    void CopyFrom(const TRmtValueObject &source) override { Value = SameClass(source).Value; }
    // Builds the copy through the constructor that takes a T, so each final class must inherit the
    // constructors with a using line.
    TRmtValuePtr copyOf() const override { return std::make_unique<Derived>(Value); }
    void SetNull(bool value) override
    {
        // Only true has an effect. SetNull(false) keeps the current value, and after SetNull(true)
        // the object holds the same as a default-built one, with no separate null mark.
        if (value)
            Value = T{};
    }

protected:
    const Derived &SameClass(const TRmtValueObject &source) const;
};

// Raised by CopyFrom from an object of another class.
[[noreturn]] void RmtCopyMismatch(const TRmtObject &target, const TRmtObject &source);

template<class Derived, class T, TRmtValueKind K>
const Derived &TRmtScalarOf<Derived, T, K>::SameClass(const TRmtValueObject &source) const
{
    const auto *same = dynamic_cast<const Derived *>(&source);
    // RmtCopyMismatch does not return, so the dereference below never sees a null pointer.
    if (!same)
        RmtCopyMismatch(*this, source);
    return *same;
}

class TRmtBooleanValue : public TRmtScalarOf<TRmtBooleanValue, bool, TRmtValueKind::Boolean>
{
public:
    using TRmtScalarOf::TRmtScalarOf;
    const char *ClassName() const override { return "TRmtBooleanValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    bool GetBoolean() const override { return Value; }
    std::int32_t GetInteger() const override { return Value ? 1 : 0; }
    double GetFloat() const override { return Value ? 1.0 : 0.0; }
    // Scale is the stored amount of one whole unit, so true becomes exactly 1 in currency.
    TRmtCurrency GetCurrency() const override { return TRmtCurrency{Value ? TRmtCurrency::Scale : 0}; }
    QByteArray GetString() const override { return Value ? "T" : "F"; }
    // The wide text and GetText both come from GetString, so the letters "T" and "F" are set in
    // one place.
    QString GetWideString() const override { return QString::fromLatin1(GetString()); }
    QString GetText() const override { return GetWideString(); }
    void SetBoolean(bool value) override { Value = value; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Boolean(Value); }
    bool SetVariant(const TRmtVariant &value) override;
};

// Integer, Cardinal, LargeInt and OID: one integer of T's width. Integer takes the low 32 bits,
// LargeInt sign- or zero-extends as T does.
template<class Derived, class T, TRmtValueKind K> class TRmtIntegerOf : public TRmtScalarOf<Derived, T, K>
{
public:
    using TRmtScalarOf<Derived, T, K>::TRmtScalarOf;
    using TRmtScalarOf<Derived, T, K>::Value;

    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    bool GetBoolean() const override { return Value != 0; }
    // Wider or unsigned values keep their low 32 bits: a LargeInt of 4294967298 reads as 2, and a
    // Cardinal of 4294967295 reads as -1. Use GetLargeInt where the full number matters.
    std::int32_t GetInteger() const override { return std::int32_t(Value); }
    std::int64_t GetLargeInt() const override { return std::int64_t(Value); }
    double GetFloat() const override { return double(Value); }
    // The value is widened before the multiplication, so a 32-bit integer is not scaled in 32-bit
    // arithmetic.
    TRmtCurrency GetCurrency() const override { return TRmtCurrency{std::int64_t(Value) * TRmtCurrency::Scale}; }
    // The integer is taken as a count of days, with no time of day.
    TDateTime GetDateTime() const override { return double(Value); }
    // Widening first lets a Cardinal of 4294967295 reach the formatter as that positive number and
    // not as -1.
    QByteArray GetString() const override { return RmtText::FormatInteger(std::int64_t(Value)); }
    QString GetWideString() const override { return QString::fromLatin1(GetString()); }
    QString GetText() const override { return GetWideString(); }
    // A negative number stored in a Cardinal wraps around: -1 becomes 4294967295.
    void SetInteger(std::int32_t value) override { Value = T(value); }
    // In the two 32-bit classes this keeps only the low 32 bits, without an error.
    void SetLargeInt(std::int64_t value) override { Value = T(value); }
    bool SetVariant(const TRmtVariant &value) override
    {
        // Only integer variants are accepted. For others the answer is false and Value stays as it
        // was, so the caller must check the result.
        if (!value.IsInteger())
            return false;
        // The variant's number is cut to T's width just as in SetLargeInt.
        Value = T(value.AsInt64());
        return true;
    }
};

class TRmtIntegerValue : public TRmtIntegerOf<TRmtIntegerValue, std::int32_t, TRmtValueKind::Integer>
{
public:
    using TRmtIntegerOf::TRmtIntegerOf;
    const char *ClassName() const override { return "TRmtIntegerValue"; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Integer(TRmtVariant::VT_I4, Value); }
};

class TRmtCardinalValue : public TRmtIntegerOf<TRmtCardinalValue, std::uint32_t, TRmtValueKind::Cardinal>
{
public:
    using TRmtIntegerOf::TRmtIntegerOf;
    const char *ClassName() const override { return "TRmtCardinalValue"; }
    // The other integer classes do not override this getter and keep the default of
    // TRmtSimpleValue.
    std::uint32_t GetCardinal() const override { return Value; }
    // Tagged as unsigned, so values above 2147483647 are not marked as a signed 32-bit integer.
    TRmtVariant GetVariant() const override { return TRmtVariant::Integer(TRmtVariant::VT_UI4, Value); }
};

class TRmtLargeIntValue : public TRmtIntegerOf<TRmtLargeIntValue, std::int64_t, TRmtValueKind::LargeInt>
{
public:
    using TRmtIntegerOf::TRmtIntegerOf;
    const char *ClassName() const override { return "TRmtLargeIntValue"; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Integer(TRmtVariant::VT_I8, Value); }
};

// The ID of a linked object.
class TRmtOIDValue : public TRmtIntegerOf<TRmtOIDValue, std::int64_t, TRmtValueKind::OID>
{
public:
    using TRmtIntegerOf::TRmtIntegerOf;
    const char *ClassName() const override { return "TRmtOIDValue"; }
    // The same variant type as a LargeInt, so the variant alone does not show that the number was
    // an object ID.
    TRmtVariant GetVariant() const override { return TRmtVariant::Integer(TRmtVariant::VT_I8, Value); }
};

// Float and DateTime: one double, read the same way by every number getter; they differ in how
// they round to integers and in their text.
template <class Derived, TRmtValueKind K>
class TRmtRealOf : public TRmtScalarOf<Derived, double, K>
{
public:
    using TRmtScalarOf<Derived, double, K>::TRmtScalarOf;
    using TRmtScalarOf<Derived, double, K>::Value;

    bool GetBoolean() const override { return Value != 0; }
    // Goes through the final class's GetLargeInt, so each kind keeps its own rounding: a Float of
    // 3.5 gives 4, while a DateTime of 3.5 gives 3. The result is then cut to 32 bits.
    std::int32_t GetInteger() const override { return std::int32_t(this->GetLargeInt()); }
    double GetFloat() const override { return Value; }
    TRmtCurrency GetCurrency() const override { return TRmtCurrency::FromDouble(Value); }
    // A Float is read as a day count with the fraction as time of day, so 1.5 means noon of day 1.
    TDateTime GetDateTime() const override { return Value; }
    // GetString is not declared in this template, and its base depends on the template parameters,
    // so the name is found only through this->.
    QString GetWideString() const override { return QString::fromLatin1(this->GetString()); }
    QString GetText() const override { return GetWideString(); }
};

class TRmtFloatValue : public TRmtRealOf<TRmtFloatValue, TRmtValueKind::Float>
{
public:
    using TRmtRealOf::TRmtRealOf;
    const char *ClassName() const override { return "TRmtFloatValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    // Rounded, halves to the even one.
    std::int64_t GetLargeInt() const override;
    QByteArray GetString() const override { return RmtText::FormatFloatDot(Value); }
    // DateTime does not override SetFloat, so only the Float class takes a number this way.
    void SetFloat(double value) override { Value = value; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Float(TRmtVariant::VT_R8, Value); }
    bool SetVariant(const TRmtVariant &value) override;
};

// Stands apart from TRmtRealOf because it stores a scaled integer and not a double. Amounts stay
// exact until a getter asks for a double or a whole number.
class TRmtCurrencyValue : public TRmtScalarOf<TRmtCurrencyValue, TRmtCurrency, TRmtValueKind::Currency>
{
public:
    using TRmtScalarOf::TRmtScalarOf;
    const char *ClassName() const override { return "TRmtCurrencyValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    // Tests the scaled amount, so a small fraction counts as true even where rounding to a whole
    // number gives 0.
    bool GetBoolean() const override { return Value.Scaled != 0; }
    // Rounded to a whole number first, then cut to the low 32 bits; GetLargeInt gives the same
    // number uncut.
    std::int32_t GetInteger() const override { return std::int32_t(Value.Rounded()); }
    std::int64_t GetLargeInt() const override { return Value.Rounded(); }
    double GetFloat() const override { return Value.ToDouble(); }
    TRmtCurrency GetCurrency() const override { return Value; }
    // The amount is read as a day count, with its fraction as the time of day.
    TDateTime GetDateTime() const override { return Value.ToDouble(); }
    QByteArray GetString() const override { return RmtText::FormatCurrencyDot(Value); }
    QString GetWideString() const override { return QString::fromLatin1(GetString()); }
    QString GetText() const override { return GetWideString(); }
    void SetCurrency(TRmtCurrency value) override { Value = value; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Currency(Value); }
    bool SetVariant(const TRmtVariant &value) override;
};

class TRmtDateTimeValue : public TRmtRealOf<TRmtDateTimeValue, TRmtValueKind::DateTime>
{
public:
    using TRmtRealOf::TRmtRealOf;
    const char *ClassName() const override { return "TRmtDateTimeValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    // Whole days, truncated toward zero.
    std::int64_t GetLargeInt() const override;
    QByteArray GetString() const override { return RmtText::FormatDateTimeText(Value); }
    // Stores the double as given, so a fraction, the time of day, is kept even though GetLargeInt
    // drops it.
    void SetDateTime(TDateTime value) override { Value = value; }
    // Carries the same double as a Float would, but the date tag lets a receiver tell the two
    // apart.
    TRmtVariant GetVariant() const override { return TRmtVariant::Float(TRmtVariant::VT_DATE, Value); }
    bool SetVariant(const TRmtVariant &value) override;
};

// Number and date conversions of a text, shared by the 8-bit and the wide text values.
class TRmtTextNumbers
{
public:
    // These functions take bytes, so a wide text is first turned into its GetString form. One set
    // of parsing rules thus serves both the 8-bit and the wide values.
    static bool Boolean(QByteArrayView text) { return RmtText::TextToBoolean(text); }
    static std::int32_t Integer(QByteArrayView text);
    static std::uint32_t Cardinal(QByteArrayView text);
    static std::int64_t LargeInt(QByteArrayView text);
    static double Float(QByteArrayView text);
    static TRmtCurrency Currency(QByteArrayView text);
    static TDateTime DateTime(QByteArrayView text);
};

// 8-bit bytes, stored unchanged.
class TRmtStringValue : public TRmtScalarOf<TRmtStringValue, QByteArray, TRmtValueKind::String>
{
public:
    using TRmtScalarOf::TRmtScalarOf;
    const char *ClassName() const override { return "TRmtStringValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    bool GetBoolean() const override { return TRmtTextNumbers::Boolean(Value); }
    // Each number getter parses the stored bytes again and keeps no result, so hold on to the
    // number if it is needed often.
    std::int32_t GetInteger() const override { return TRmtTextNumbers::Integer(Value); }
    std::uint32_t GetCardinal() const override { return TRmtTextNumbers::Cardinal(Value); }
    std::int64_t GetLargeInt() const override { return TRmtTextNumbers::LargeInt(Value); }
    double GetFloat() const override { return TRmtTextNumbers::Float(Value); }
    TRmtCurrency GetCurrency() const override { return TRmtTextNumbers::Currency(Value); }
    TDateTime GetDateTime() const override { return TRmtTextNumbers::DateTime(Value); }
    QByteArray GetString() const override { return Value; }
    // The bytes read in code page 949.
    QString GetWideString() const override;
    // Decoded through GetWideString, so the code page applies here too; only GetString gives the
    // raw bytes.
    QString GetText() const override { return GetWideString(); }
    void SetString(const QByteArray &value) override { Value = value; }
    // The variant gets the bytes without decoding, unlike the wide texts, which hand over UTF-16.
    TRmtVariant GetVariant() const override { return TRmtVariant::AnsiString(Value); }
    bool SetVariant(const TRmtVariant &value) override;
};

// UTF-16 text: WideString and Text differ only in their kind and how the code format carries them.
// GetString gives code page 949; SetString reads UTF-8.
template<class Derived, TRmtValueKind K> class TRmtWideTextOf : public TRmtScalarOf<Derived, QString, K>
{
public:
    using TRmtScalarOf<Derived, QString, K>::TRmtScalarOf;
    using TRmtScalarOf<Derived, QString, K>::Value;

    // This getter and the numeric ones below encode the text anew on each call and then parse the
    // bytes.
    bool GetBoolean() const override { return TRmtTextNumbers::Boolean(GetString()); }
    std::int32_t GetInteger() const override { return TRmtTextNumbers::Integer(GetString()); }
    std::uint32_t GetCardinal() const override { return TRmtTextNumbers::Cardinal(GetString()); }
    std::int64_t GetLargeInt() const override { return TRmtTextNumbers::LargeInt(GetString()); }
    double GetFloat() const override { return TRmtTextNumbers::Float(GetString()); }
    TRmtCurrency GetCurrency() const override { return TRmtTextNumbers::Currency(GetString()); }
    TDateTime GetDateTime() const override { return TRmtTextNumbers::DateTime(GetString()); }
    QByteArray GetString() const override;
    QString GetWideString() const override { return Value; }
    QString GetText() const override { return Value; }
    // This does not reverse GetString, because the two use different encodings. To move non-ASCII
    // text between values, use GetWideString and SetWideString, which convert nothing.
    void SetString(const QByteArray &value) override { Value = RmtText::Utf8DecodeText(value); }
    void SetWideString(const QString &value) override { Value = value; }
    // The same as SetWideString, so either setter serves both wide kinds.
    void SetText(const QString &value) override { Value = value; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Text(Value); }
    bool SetVariant(const TRmtVariant &value) override;
};

// The two code methods are declared in each of these final classes and not in the template,
// because WideString and Text are carried differently.
class TRmtWideStringValue : public TRmtWideTextOf<TRmtWideStringValue, TRmtValueKind::WideString>
{
public:
    using TRmtWideTextOf::TRmtWideTextOf;
    const char *ClassName() const override { return "TRmtWideStringValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;
};

class TRmtTextValue : public TRmtWideTextOf<TRmtTextValue, TRmtValueKind::Text>
{
public:
    using TRmtWideTextOf::TRmtWideTextOf;
    const char *ClassName() const override { return "TRmtTextValue"; }
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;
};

// A wide text with a kind of its own (exception message, variable name): readable as text,
// settable only through its own setter.
template<class Derived, TRmtValueKind K> class TRmtNamedTextOf : public TRmtScalarOf<Derived, QString, K>
{
public:
    using TRmtScalarOf<Derived, QString, K>::TRmtScalarOf;
    using TRmtScalarOf<Derived, QString, K>::Value;

    // Declared once for both named kinds, unlike in TRmtWideTextOf, so a change to its body
    // affects exception messages and variable names alike.
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;
    QByteArray GetString() const override;
    QString GetWideString() const override { return Value; }
    QString GetText() const override { return Value; }
    TRmtVariant GetVariant() const override { return TRmtVariant::Text(Value); }
    // Refuses each variant and leaves the text unchanged, although GetVariant does hand the text
    // out. A value read as a variant therefore cannot be written back that way.
    bool SetVariant(const TRmtVariant &) override { return false; }
};

class TRmtExceptionValue : public TRmtNamedTextOf<TRmtExceptionValue, TRmtValueKind::Exception>
{
public:
    using TRmtNamedTextOf::TRmtNamedTextOf;
    const char *ClassName() const override { return "TRmtExceptionValue"; }
    QString GetException() const override { return Value; }
    // The only setter this class adds. SetText and SetWideString are not overridden, so they keep
    // the defaults of TRmtSimpleValue.
    void SetException(const QString &value) override { Value = value; }
};

class TRmtVariableName : public TRmtNamedTextOf<TRmtVariableName, TRmtValueKind::Variable>
{
public:
    using TRmtNamedTextOf::TRmtNamedTextOf;
    const char *ClassName() const override { return "TRmtVariableName"; }
    // Gives the same text as GetText; callers that need the name of a variable can ask for it by
    // this getter.
    QString GetVarName() const override { return Value; }
    void SetVarName(const QString &value) override { Value = value; }
};

// An owned in-memory stream, absent until first needed.
class TRmtByteStream : public TRmtSimpleValue
{
public:
    // Declared by hand because this class does not derive from TRmtScalarOf, whose plain
    // assignment of Value would not copy a stream's contents.
    static constexpr TRmtValueKind Kind = TRmtValueKind::ByteStream;

    const char *ClassName() const override { return "TRmtByteStream"; }
    TRmtValueKind GetType() const override { return Kind; }
    void CopyFrom(const TRmtValueObject &source) override;
    TRmtValuePtr copyOf() const override;
    void from_Code(TRmtCodeReader &reader) override;
    void to_Code(QByteArray &buffer) const override;

    // Tells an absent stream from an empty one: after GetByteStream this is true even if no byte
    // was written.
    bool HasStream() const { return FStream != nullptr; }
    // All bytes of the stream; the position is kept.
    QByteArray GetString() const override;
    QString GetWideString() const override;
    QString GetText() const override { return GetWideString(); }
    // The stream, created empty when absent; the value keeps it.
    TRmtStreamPtr GetByteStream() override;
    void SetNull(bool value) override;
    // Absent frees the stream; the value's own stream does nothing; any other is copied whole.
    void SetByteStream(const TRmtStream *value) override;
    // Built on the const GetString, so asking for a variant does not create an absent stream. The
    // bytes are tagged as 8-bit text, just as for a String value.
    TRmtVariant GetVariant() const override { return TRmtVariant::AnsiString(GetString()); }

private:
    // Null while absent. GetByteStream hands out this stream while the value keeps it, so what a
    // caller writes there becomes part of the value.
    TRmtStreamPtr FStream;
};
