/*
 * Implements a holder for at most one value object, where an empty holder stands for null. Typed
 * stores and the New methods go through SetObject, which lets null or a scalar be replaced but
 * refuses to overwrite a composite until the holder is cleared. Copying in and reading code both
 * demand an empty holder. Container getters look into the held object and, with AutoCreate, build
 * a missing one. The FromCode functions read either one object at a moving offset or a buffer that
 * must hold exactly one.
 */
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

TRmtValueKind TRmtValue::GetType() const
{
    return FObject ? FObject->GetType() : TRmtValueKind::Null;
}

bool TRmtValue::TypeCheck(std::uint8_t code) const
{
    // An empty holder matches code 0 only; otherwise the held object decides.
    return FObject ? FObject->TypeCheck(code) : code == 0;
}

void TRmtValue::CopyFrom(const TRmtValueObject &source)
{
    // Stricter than SetObject: even a held scalar blocks the copy.
    if (FObject)
        throw ERmtInfo(QStringLiteral("Can not merge objects. This Value Object already has data."));
    const auto *value = dynamic_cast<const TRmtAbsValue *>(&source);
    if (!value)
        RmtCopyMismatch(*this, source);
    // The source's content is copied, not its holder, and an empty source leaves this one empty.
    SetObjectCopy(value->GetObject());
}

TRmtValuePtr TRmtValue::copyOf() const
{
    // The copy is of the content without the holder around it. An empty holder gives a null
    // pointer, which callers must accept.
    return FObject ? FObject->copyOf() : nullptr;
}

TRmtValuePtr TRmtValue::Extracted(TRmtValuePtr self)
{
    // self owns this very object, so the content is moved to a local before the reset destroys the
    // holder. No member may be touched after that reset.
    TRmtValuePtr held = std::move(FObject);
    self.reset();
    return ExtractObject(std::move(held));
}

void TRmtValue::SetObject(TRmtValuePtr obj)
{
    // Two owning pointers to one object would delete it twice, so the incoming one gives up its
    // claim. Null given to an empty holder also ends here.
    if (obj.get() == FObject.get()) {
        (void)obj.release();
        return;
    }
    // A null obj skips this check, so clearing works even on a composite.
    if (obj && FObject && !RmtAccess::IsScalar(FObject.get())) {
        throw ERmtInfo(QStringLiteral("Value of type %1 allready assigned.\r\n"
                                      "Set to NULL before assigning a different object.")
                           .arg(QLatin1StringView(FObject->ClassName())));
    }
    FObject = std::move(obj);
}

void TRmtValue::SetObjectCopy(const TRmtValueObject *obj)
{
    if (obj && obj == FObject.get())
        return;
    // Without an object this clears the holder; otherwise the copy is still subject to SetObject's
    // refusal.
    SetObject(obj ? obj->copyOf() : nullptr);
}

void TRmtValue::from_Code(TRmtCodeReader &reader)
{
    if (FObject)
        throw ERmtInfo(QStringLiteral("Can not merge data. TRmtValue object is already in use."));
    FObject = reader.ReadObject();
}

void TRmtValue::to_Code(QByteArray &buffer) const
{
    RmtCode::WriteMember(buffer, FObject.get());
}

namespace {

// Reads one object of class T at at; at moves only on success.
template<class T> std::unique_ptr<T> readAt(QByteArrayView data, qsizetype &at)
{
    auto made = std::make_unique<T>();
    // made owns the object during the read, so an exception frees whatever was built so far.
    made->ReadCodeAt(data, at);
    return made;
}

template<class T> std::unique_ptr<T> readWhole(QByteArrayView data)
{
    qsizetype at = 0;
    auto made = readAt<T>(data, at);
    // The one object must end exactly at the end of the data: if it ends at offset 8 of 10 bytes,
    // the call throws and the object is freed.
    if (at != data.size())
        throw ERmtInfo(QStringLiteral("String contains more data than expected."));
    return made;
}

} // namespace

std::unique_ptr<TRmtValue> TRmtValue::FromCode(QByteArrayView data, qsizetype &at)
{
    return readAt<TRmtValue>(data, at);
}

std::unique_ptr<TRmtValue> TRmtValue::FromCode(QByteArrayView data)
{
    return readWhole<TRmtValue>(data);
}

std::unique_ptr<TRmtRecord> TRmtRecord::FromCode(QByteArrayView data, qsizetype &at)
{
    return readAt<TRmtRecord>(data, at);
}

std::unique_ptr<TRmtRecord> TRmtRecord::FromCode(QByteArrayView data)
{
    return readWhole<TRmtRecord>(data);
}

std::unique_ptr<TRmtDataSet> TRmtDataSet::FromCode(QByteArrayView data, qsizetype &at)
{
    return readAt<TRmtDataSet>(data, at);
}

std::unique_ptr<TRmtDataSet> TRmtDataSet::FromCode(QByteArrayView data)
{
    return readWhole<TRmtDataSet>(data);
}

template<class Scalar, class V> void TRmtValue::Store(const V &value)
{
    // A nested holder takes the value itself, so the innermost content changes and the nesting is
    // kept.
    if (auto *nested = dynamic_cast<TRmtValue *>(FObject.get())) {
        nested->Store<Scalar>(value);
        return;
    }
    // typeid demands the exact class, so an object of a class derived from Scalar is not written
    // in place. Anything else goes to SetObject, which throws if a composite is held.
    if (TRmtValueObject *held = FObject.get(); held && typeid(*held) == typeid(Scalar))
        static_cast<Scalar &>(*held).Value = value;
    else
        SetObject(std::make_unique<Scalar>(value));
}

// The body of Store is in this source file, so using it with another scalar from other units needs
// a line here.
template void TRmtValue::Store<TRmtBooleanValue>(const bool &);
template void TRmtValue::Store<TRmtTextValue>(const QString &);
template void TRmtValue::Store<TRmtExceptionValue>(const QString &);

template<class Container> Container *TRmtValue::StoreNew(std::unique_ptr<Container> made)
{
    // Passed on so that getters on the new container create their missing children under the same
    // setting.
    made->AutoCreate = AutoCreate;
    Container *raw = made.get();
    // If SetObject refuses, its exception leaves before raw is returned, so callers never get a
    // pointer to an object that was not stored.
    SetObject(std::move(made));
    return raw;
}

TRmtRecord *TRmtValue::NewRecord()
{
    return StoreNew(std::make_unique<TRmtRecord>());
}

TRmtFunctionInfo *TRmtValue::NewFunction(const QString &functionName)
{
    return StoreNew(std::make_unique<TRmtFunctionInfo>(functionName));
}

TRmtArray *TRmtValue::NewArray()
{
    return StoreNew(std::make_unique<TRmtArray>());
}

TRmtDataSet *TRmtValue::NewDataSet()
{
    return StoreNew(std::make_unique<TRmtDataSet>());
}

TRmtRecord *TRmtValue::GetRecord()
{
    TRmtRecord *found = RmtAccess::Record(FObject.get(), RmtAccess::ValuePrefix);
    // A new record is made only when none is found and AutoCreate is set; without it the caller
    // may get null. The three getters below work the same way.
    return found || !AutoCreate ? found : NewRecord();
}

TRmtFunctionInfo *TRmtValue::GetFunctionInfo()
{
    TRmtFunctionInfo *found = RmtAccess::FunctionInfo(FObject.get(), RmtAccess::ValuePrefix);
    return found || !AutoCreate ? found : NewFunction(QString());
}

TRmtArray *TRmtValue::GetArray()
{
    TRmtArray *found = RmtAccess::Array(FObject.get(), RmtAccess::ValuePrefix);
    return found || !AutoCreate ? found : NewArray();
}

TRmtDataSet *TRmtValue::GetDataSet()
{
    TRmtDataSet *found = RmtAccess::DataSet(FObject.get(), RmtAccess::ValuePrefix);
    return found || !AutoCreate ? found : NewDataSet();
}
