// The getter rules shared by every container, and the object factories.

#include "core/Cp949.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

namespace {

// Never returns, which lets the callers use their cast result right after the check.
[[noreturn]] void refuse(const char *prefix, const TRmtValueObject &obj, const char *ending)
{
    throw EConvertError(QLatin1StringView(prefix) + QLatin1StringView(obj.ClassName()) + QLatin1StringView(ending));
}

// The scalar content, or the refusal for a composite.
const TRmtSimpleValue &scalar(const TRmtValueObject &obj, const char *prefix, const char *ending)
{
    // Callers unwrap with Content first, so a failed cast here means a composite and not a wrapper
    // around a scalar.
    const auto *simple = dynamic_cast<const TRmtSimpleValue *>(&obj);
    if (!simple)
        refuse(prefix, obj, ending);
    return *simple;
}

// An empty value gives null, but content of another class raises. Callers can thus tell "nothing
// there" from "wrong type".
template<class Container> Container *container(TRmtValueObject *obj, const char *prefix, const char *ending)
{
    TRmtValueObject *content = RmtAccess::Content(obj);
    if (!content)
        return nullptr;
    auto *found = dynamic_cast<Container *>(content);
    if (!found)
        refuse(prefix, *content, ending);
    return found;
}

// The text form of a composite: 8-bit when ansi, else wide (as UTF-8 bytes of no use here).
bool stringForm(const TRmtValueObject &obj, QByteArray &out)
{
    if (const auto *record = dynamic_cast<const TRmtRecord *>(&obj))
        out = record->GetAsString();
    else if (const auto *array = dynamic_cast<const TRmtArray *>(&obj))
        out = array->GetAsString();
    else if (const auto *dataSet = dynamic_cast<const TRmtDataSet *>(&obj))
        out = dataSet->GetAsString();
    else
        return false;
    return true;
}

// Returns false for anything that is not a record, array or data set and leaves out untouched, so
// the caller can go on to the scalar path.
bool textForm(const TRmtValueObject &obj, QString &out)
{
    if (const auto *record = dynamic_cast<const TRmtRecord *>(&obj))
        out = record->GetAsText();
    else if (const auto *array = dynamic_cast<const TRmtArray *>(&obj))
        out = array->GetAsText();
    else if (const auto *dataSet = dynamic_cast<const TRmtDataSet *>(&obj))
        out = dataSet->GetAsText();
    else
        return false;
    return true;
}

} // namespace

namespace RmtAccess {

const TRmtValueObject *Content(const TRmtValueObject *obj)
{
    // Wrappers may be nested: a value holding a value that holds an integer yields the integer. An
    // empty wrapper ends the loop with null, which the getters below turn into their default.
    while (const auto *value = dynamic_cast<const TRmtAbsValue *>(obj))
        obj = value->GetObject();
    return obj;
}

TRmtValueObject *Content(TRmtValueObject *obj)
{
    while (const auto *value = dynamic_cast<const TRmtAbsValue *>(obj))
        obj = value->GetObject();
    return obj;
}

bool IsScalar(const TRmtValueObject *obj)
{
    // A null pointer is not a scalar here, because the cast of null gives null; IsSimpleValue
    // answers true for it.
    return dynamic_cast<const TRmtSimpleValue *>(obj) != nullptr;
}

// Ownership of obj moves only when the result is true. On false the caller still holds it and has
// to place it itself.
bool PassToValue(TRmtValueObject &held, TRmtValuePtr &obj)
{
    auto *value = dynamic_cast<TRmtAbsValue *>(&held);
    if (!value)
        return false;
    value->SetObject(std::move(obj));
    return true;
}

bool Boolean(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    // Null reads as false without an error, while a composite raises EConvertError. The numeric
    // getters follow the same pattern with 0.
    return obj && scalar(*obj, prefix, " to Boolean.").GetBoolean();
}

std::int32_t Integer(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    // Only the kind of content is checked here; how a text or a float becomes an integer is up to
    // the scalar's own GetInteger.
    return obj ? scalar(*obj, prefix, " to Integer.").GetInteger() : 0;
}

std::uint32_t Cardinal(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    return obj ? scalar(*obj, prefix, " to Cardinal.").GetCardinal() : 0;
}

std::int64_t LargeInt(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    return obj ? scalar(*obj, prefix, " to LargeInt.").GetLargeInt() : 0;
}

TDateTime DateTime(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    // A missing date comes back as 0, so callers that must tell it from a stored 0 have to test
    // the content first.
    return obj ? scalar(*obj, prefix, " to TDateTime.").GetDateTime() : 0;
}

QByteArray String(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    QByteArray form;
    // One return serves two cases: null leaves form empty, and a composite has just filled it.
    // What remains goes to scalar, which refuses non-simple content.
    if (!obj || stringForm(*obj, form))
        return form;
    return scalar(*obj, prefix, " to AnsiString.").GetString();
}

QString WideString(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    QString form;
    // Composites answer with their text form, so unlike the numeric getters this one does not
    // refuse a record, array or data set.
    if (!obj || textForm(*obj, form))
        return form;
    return scalar(*obj, prefix, " to WideString.").GetWideString();
}

QString Text(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    QString form;
    if (!obj || textForm(*obj, form))
        return form;
    return scalar(*obj, prefix, " to Text.").GetText();
}

QString Exception(const TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    // Null gives an empty string, and a composite is refused as in the numeric getters, with no
    // attempt at its text form.
    return obj ? scalar(*obj, prefix, " to TRmtExceptionValue.").GetException() : QString();
}

TRmtStreamPtr ByteStream(TRmtValueObject *obj, const char *prefix)
{
    obj = Content(obj);
    if (!obj)
        return nullptr;
    // The cast only takes back the const that scalar added: obj came in as non-const, so the
    // stream may be handed out for change.
    return const_cast<TRmtSimpleValue &>(scalar(*obj, prefix, " to ByteStream.")).GetByteStream();
}

TRmtRecord *Record(TRmtValueObject *obj, const char *prefix)
{
    // The pointer refers to the object inside the value and stays owned by it.
    return container<TRmtRecord>(obj, prefix, " to TRmtRecord.");
}

TRmtFunctionInfo *FunctionInfo(TRmtValueObject *obj, const char *prefix)
{
    return container<TRmtFunctionInfo>(obj, prefix, " to TRmtFunctionInfo.");
}

TRmtArray *Array(TRmtValueObject *obj, const char *prefix)
{
    return container<TRmtArray>(obj, prefix, " to TRmtArray.");
}

TRmtDataSet *DataSet(TRmtValueObject *obj, const char *prefix)
{
    return container<TRmtDataSet>(obj, prefix, " to TRmtDataSet.");
}

void CheckVariantTarget(const TRmtValueObject *obj)
{
    // A variant may overwrite nothing or a scalar. A composite has to be set to null first, so a
    // whole record or array is not lost through a plain assignment.
    if (obj && !IsScalar(obj))
        throw ERmtInfo(QStringLiteral("Value already assigned. Set to NULL before assigning another value."));
}

} // namespace RmtAccess

// Makes an empty object of the kind a type code names; filling it is left to the caller. A null
// result is the regular answer for the Null kind and no failure, since unknown codes raise.
TRmtValuePtr ObjectFromType(std::uint8_t code)
{
    // There is no default branch, so codes outside the list fall through to the throw, and
    // compilers can warn when a new kind is not handled.
    switch (TRmtValueKind(code)) {
    case TRmtValueKind::Null:
        return nullptr;
    case TRmtValueKind::Variable:
        return std::make_unique<TRmtVariableName>();
    case TRmtValueKind::FunctionCall:
        return std::make_unique<TRmtFunctionInfo>();
    case TRmtValueKind::Exception:
        return std::make_unique<TRmtExceptionValue>();
    case TRmtValueKind::Array:
        return std::make_unique<TRmtArray>();
    case TRmtValueKind::Record:
        return std::make_unique<TRmtRecord>();
    case TRmtValueKind::DataSet:
        return std::make_unique<TRmtDataSet>();
    case TRmtValueKind::Text:
        return std::make_unique<TRmtTextValue>();
    case TRmtValueKind::String:
        return std::make_unique<TRmtStringValue>();
    case TRmtValueKind::WideString:
        return std::make_unique<TRmtWideStringValue>();
    case TRmtValueKind::Boolean:
        return std::make_unique<TRmtBooleanValue>();
    case TRmtValueKind::Integer:
        return std::make_unique<TRmtIntegerValue>();
    case TRmtValueKind::Cardinal:
        return std::make_unique<TRmtCardinalValue>();
    case TRmtValueKind::LargeInt:
        return std::make_unique<TRmtLargeIntValue>();
    case TRmtValueKind::Float:
        return std::make_unique<TRmtFloatValue>();
    case TRmtValueKind::Currency:
        return std::make_unique<TRmtCurrencyValue>();
    case TRmtValueKind::DateTime:
        return std::make_unique<TRmtDateTimeValue>();
    case TRmtValueKind::ByteStream:
        return std::make_unique<TRmtByteStream>();
    case TRmtValueKind::OID:
        return std::make_unique<TRmtOIDValue>();
    case TRmtValueKind::Variant:
        return std::make_unique<TRmtValue>();
    }
    throw ERmtInfo(QStringLiteral("Unsupported object type in function ObjectFromType."));
}

// Chooses the class from the variant's tag, then lets that object take over the value. Empty and
// null variants both become a null pointer.
TRmtValuePtr ObjectFromVariant(const TRmtVariant &value)
{
    std::unique_ptr<TRmtSimpleValue> made;
    switch (value.GetTag()) {
    case TRmtVariant::VT_EMPTY:
    case TRmtVariant::VT_NULL:
        return nullptr;
    // These types are at most 32 bits wide, and the unsigned ones at most 16, so each of their
    // values fits a signed 32-bit integer.
    case TRmtVariant::VT_I2:
    case TRmtVariant::VT_I4:
    case TRmtVariant::VT_I1:
    case TRmtVariant::VT_UI1:
    case TRmtVariant::VT_UI2:
        made = std::make_unique<TRmtIntegerValue>();
        break;
    case TRmtVariant::VT_R4:
    case TRmtVariant::VT_R8:
        made = std::make_unique<TRmtFloatValue>();
        break;
    case TRmtVariant::VT_CY:
        made = std::make_unique<TRmtCurrencyValue>();
        break;
    case TRmtVariant::VT_DATE:
        made = std::make_unique<TRmtDateTimeValue>();
        break;
    case TRmtVariant::VT_BSTR:
        made = std::make_unique<TRmtWideStringValue>();
        break;
    case TRmtVariant::VT_BOOL:
        made = std::make_unique<TRmtBooleanValue>();
        break;
    // An unsigned 32-bit value can exceed 2147483647: 3000000000 would not fit TRmtIntegerValue,
    // so it shares the 64-bit class with VT_I8.
    case TRmtVariant::VT_UI4:
    case TRmtVariant::VT_I8:
        made = std::make_unique<TRmtLargeIntValue>();
        break;
    case TRmtVariant::VT_STRARG:
    case TRmtVariant::VT_ANSISTRING:
        made = std::make_unique<TRmtStringValue>();
        break;
    default:
        throw EConvertError(QStringLiteral("Unsupported Variant type."));
    }
    // Held as TRmtSimpleValue up to here because SetVariant is called through that type; the
    // return converts the pointer to the general one.
    made->SetVariant(value);
    return made;
}

bool IsSimpleValue(const TRmtValueObject *obj)
{
    // Decides by the kind code and not by the class as IsScalar does, and null counts as simple.
    return !obj || RmtKinds::IsSimpleKind(std::uint8_t(obj->GetType()));
}
