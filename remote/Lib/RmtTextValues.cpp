// The text values (8-bit string, wide string, text, exception, variable name) and the byte
// stream: their conversions and their length-prefixed code forms.

#include "core/Cp949.h"
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtScalars.h"

#include <QtEndian>

// Empty text reads as zero, as in the conversions that follow, so RmtText never receives an empty
// view. Any other text falls under the parser's own rules for malformed input.
std::int32_t TRmtTextNumbers::Integer(QByteArrayView text)
{
    return text.isEmpty() ? 0 : RmtText::ParseInt32(text);
}

std::uint32_t TRmtTextNumbers::Cardinal(QByteArrayView text)
{
    // Parsing in 64 bits before narrowing admits the upper half of the unsigned range, such as
    // 4294967295. A parsed -1 wraps to that same value.
    return text.isEmpty() ? 0 : std::uint32_t(RmtText::ParseInt64(text));
}

std::int64_t TRmtTextNumbers::LargeInt(QByteArrayView text)
{
    return text.isEmpty() ? 0 : RmtText::ParseInt64(text);
}

double TRmtTextNumbers::Float(QByteArrayView text)
{
    return text.isEmpty() ? 0.0 : RmtText::ParseFloatDot(text);
}

TRmtCurrency TRmtTextNumbers::Currency(QByteArrayView text)
{
    return text.isEmpty() ? TRmtCurrency{} : RmtText::ParseCurrencyDot(text);
}

TDateTime TRmtTextNumbers::DateTime(QByteArrayView text)
{
    return text.isEmpty() ? 0.0 : RmtText::ParseDateTimeText(text);
}

QString TRmtStringValue::GetWideString() const
{
    return Cp949::toUnicode(Value);
}

void TRmtStringValue::from_Code(TRmtCodeReader &reader)
{
    // The reader hands out a view, and toByteArray copies it, so Value does not depend on the
    // reader's buffer afterwards.
    Value = reader.ReadPrefixed("S", true).toByteArray();
}

void TRmtStringValue::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePrefixed(buffer, "S", Value);
}

// Takes text tags only. False leaves Value untouched and tells TRmtTypedAccess::SetVariant to
// store a new scalar in place of this one.
bool TRmtStringValue::SetVariant(const TRmtVariant &value)
{
    const auto tag = value.GetTag();
    if (tag != TRmtVariant::VT_BSTR && tag != TRmtVariant::VT_STRARG && tag != TRmtVariant::VT_ANSISTRING)
        return false;
    Value = value.AsAnsiString();
    return true;
}

template<class Derived, TRmtValueKind K> QByteArray TRmtWideTextOf<Derived, K>::GetString() const
{
    return Cp949::fromUnicode(Value);
}

template<class Derived, TRmtValueKind K> bool TRmtWideTextOf<Derived, K>::SetVariant(const TRmtVariant &value)
{
    const auto tag = value.GetTag();
    if (tag != TRmtVariant::VT_BSTR && tag != TRmtVariant::VT_STRARG && tag != TRmtVariant::VT_ANSISTRING)
        return false;
    Value = value.AsText();
    return true;
}

// The member bodies are defined in this source file, so another derived class needs its own
// instantiation line here before other units can link to them.
template class TRmtWideTextOf<TRmtWideStringValue, TRmtValueKind::WideString>;
template class TRmtWideTextOf<TRmtTextValue, TRmtValueKind::Text>;

// Raw UTF-16LE code units; an odd last byte is dropped.
void TRmtWideStringValue::from_Code(TRmtCodeReader &reader)
{
    const QByteArrayView payload = reader.ReadPrefixed("W", true);
    const qsizetype units = payload.size() / 2;
    Value.resize(units);
    // Reading each unit explicitly as little-endian makes the bytes 41 00 give U+0041 whatever the
    // host's byte order.
    for (qsizetype i = 0; i < units; ++i)
        Value[i] = QChar(qFromLittleEndian<quint16>(payload.data() + 2 * i));
}

void TRmtWideStringValue::to_Code(QByteArray &buffer) const
{
    // The buffer starts uninitialized, so the loop has to fill both bytes of each unit. A
    // character outside the basic plane is two units and takes four bytes.
    QByteArray units(Value.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < Value.size(); ++i)
        qToLittleEndian<quint16>(Value[i].unicode(), units.data() + 2 * i);
    RmtCode::WritePrefixed(buffer, "W", units);
}

void TRmtTextValue::from_Code(TRmtCodeReader &reader)
{
    Value = RmtText::Utf8DecodeText(reader.ReadPrefixed("T", true));
}

void TRmtTextValue::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePrefixed(buffer, "T", RmtText::Utf8EncodeText(Value));
}

template<class Derived, TRmtValueKind K> void TRmtNamedTextOf<Derived, K>::from_Code(TRmtCodeReader &reader)
{
    // The prefix letters come from the kind K, so the exception and variable name classes share
    // one body and differ in code only by their prefix.
    Value = RmtText::Utf8DecodeText(reader.ReadPrefixed(RmtKinds::Letters(std::uint8_t(K)), true));
}

template<class Derived, TRmtValueKind K> void TRmtNamedTextOf<Derived, K>::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePrefixed(buffer, RmtKinds::Letters(std::uint8_t(K)), RmtText::Utf8EncodeText(Value));
}

template<class Derived, TRmtValueKind K> QByteArray TRmtNamedTextOf<Derived, K>::GetString() const
{
    return Cp949::fromUnicode(Value);
}

template class TRmtNamedTextOf<TRmtExceptionValue, TRmtValueKind::Exception>;
template class TRmtNamedTextOf<TRmtVariableName, TRmtValueKind::Variable>;

void TRmtByteStream::CopyFrom(const TRmtValueObject &source)
{
    const auto *same = dynamic_cast<const TRmtByteStream *>(&source);
    // The call has to throw, because the line after it dereferences same.
    if (!same)
        RmtCopyMismatch(*this, source);
    // The bytes go into a stream of this value's own, so the copy and its source never share one.
    // A source without a stream makes this value null.
    SetByteStream(same->FStream.get());
}

TRmtValuePtr TRmtByteStream::copyOf() const
{
    auto copy = std::make_unique<TRmtByteStream>();
    copy->CopyFrom(*this);
    return copy;
}

QByteArray TRmtByteStream::GetString() const
{
    // A missing stream and an empty one both give empty bytes here, and so look alike in to_Code.
    return FStream ? FStream->Bytes() : QByteArray();
}

QString TRmtByteStream::GetWideString() const
{
    return Cp949::toUnicode(GetString());
}

// Asking for the stream turns a null value into one with an empty stream. The returned pointer
// shares ownership, so the stream outlives a later SetNull for whoever took it.
TRmtStreamPtr TRmtByteStream::GetByteStream()
{
    if (!FStream)
        FStream = std::make_shared<TRmtStream>();
    return FStream;
}

void TRmtByteStream::SetNull(bool value)
{
    // False does not create a stream; a null value stays null.
    if (value)
        FStream.reset();
}

void TRmtByteStream::SetByteStream(const TRmtStream *value)
{
    if (!value) {
        FStream.reset();
        return;
    }
    if (value == FStream.get())
        return;
    // An existing stream is refilled rather than replaced, so holders of its pointer see the new
    // content. The position comes last, so that the source's position stands whatever Assign
    // leaves behind.
    TRmtStream &own = *GetByteStream();
    own.Assign(value->Bytes());
    own.SetPosition(value->Position());
}

void TRmtByteStream::from_Code(TRmtCodeReader &reader)
{
    const QByteArrayView payload = reader.ReadPrefixed("BS", false);
    // An empty payload still creates a stream, so a null value written by to_Code comes back as an
    // empty stream, not as null.
    GetByteStream()->Assign(payload.toByteArray());
}

void TRmtByteStream::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePrefixed(buffer, "BS", GetString());
}
