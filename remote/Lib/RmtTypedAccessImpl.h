/*
 * Supplies the accessors that create, replace or look up a container's slot. Replacements go
 * through the container's own SetObject, whose rule decides whether the old content may be
 * overwritten. The container getters look first and create only when nothing is found and
 * AutoCreate is set, so a read can change the container. Raw pointers handed out stay owned by the
 * slot.
 */
#pragma once
// Bodies of the typed accessors that need the container classes complete; included at the end of
// RmtContainers.h.

#include "remote/Lib/RmtContainers.h"

template<class Derived, class Key>
template<class Container>
Container *TRmtTypedAccess<Derived, Key>::StoreNew(const Key &key, std::unique_ptr<Container> made)
{
    // The new child inherits the setting, so a chain of getters can build several missing levels
    // in turn.
    made->AutoCreate = Self().AutoCreate;
    // The raw pointer is taken before the move, which leaves made empty. It is valid only while
    // the slot keeps the object.
    Container *raw = made.get();
    Self().SetObject(key, std::move(made));
    return raw;
}

template<class Derived, class Key> TRmtRecord *TRmtTypedAccess<Derived, Key>::NewRecord(const Key &key)
{
    return StoreNew(key, std::make_unique<TRmtRecord>());
}

template<class Derived, class Key>
TRmtFunctionInfo *TRmtTypedAccess<Derived, Key>::NewFunction(const Key &key, const QString &functionName)
{
    auto made = std::make_unique<TRmtFunctionInfo>();
    made->FunctionName = functionName;
    return StoreNew(key, std::move(made));
}

template<class Derived, class Key> TRmtArray *TRmtTypedAccess<Derived, Key>::NewArray(const Key &key)
{
    return StoreNew(key, std::make_unique<TRmtArray>());
}

template<class Derived, class Key> TRmtDataSet *TRmtTypedAccess<Derived, Key>::NewDataSet(const Key &key)
{
    return StoreNew(key, std::make_unique<TRmtDataSet>());
}

template<class Derived, class Key> TRmtStreamPtr TRmtTypedAccess<Derived, Key>::NewByteStream(const Key &key)
{
    // Content looks through a nested TRmtValue, so a stream inside a holder is found too. Clearing
    // it in place keeps pointers that others took valid, but they see it emptied.
    if (auto *stream = dynamic_cast<TRmtByteStream *>(RmtAccess::Content(Self().GetObject(key)))) {
        TRmtStreamPtr own = stream->GetByteStream();
        own->Clear();
        return own;
    }
    auto made = std::make_unique<TRmtByteStream>();
    // GetByteStream creates the stream before made is moved away, so the stored value is not null
    // and own refers to the same stream.
    TRmtStreamPtr own = made->GetByteStream();
    Self().SetObject(key, std::move(made));
    return own;
}

template<class Derived, class Key> TRmtRecord *TRmtTypedAccess<Derived, Key>::GetRecord(const Key &key)
{
    TRmtRecord *found = RmtAccess::Record(Self().GetObject(key), Prefix);
    // The condition groups as (found or no AutoCreate), so without AutoCreate the answer may be
    // null and callers must check it.
    return found || !Self().AutoCreate ? found : NewRecord(key);
}

template<class Derived, class Key> TRmtFunctionInfo *TRmtTypedAccess<Derived, Key>::GetFunctionInfo(const Key &key)
{
    TRmtFunctionInfo *found = RmtAccess::FunctionInfo(Self().GetObject(key), Prefix);
    // An automatically created call has an empty function name, which the caller still has to set.
    return found || !Self().AutoCreate ? found : NewFunction(key, QString());
}

template<class Derived, class Key> TRmtArray *TRmtTypedAccess<Derived, Key>::GetArray(const Key &key)
{
    TRmtArray *found = RmtAccess::Array(Self().GetObject(key), Prefix);
    return found || !Self().AutoCreate ? found : NewArray(key);
}

template<class Derived, class Key> TRmtDataSet *TRmtTypedAccess<Derived, Key>::GetDataSet(const Key &key)
{
    TRmtDataSet *found = RmtAccess::DataSet(Self().GetObject(key), Prefix);
    return found || !Self().AutoCreate ? found : NewDataSet(key);
}

template<class Derived, class Key> std::uint8_t TRmtTypedAccess<Derived, Key>::GetValueType(const Key &key) const
{
    const TRmtValueObject *stored = Self().GetObject(key);
    // A stored TRmtValue answers with the kind of its content through its own GetType.
    return stored ? std::uint8_t(stored->GetType()) : 0;
}

template<class Derived, class Key> void TRmtTypedAccess<Derived, Key>::SetNull(const Key &key, bool value)
{
    if (value)
        Self().SetObject(key, nullptr);
}

template<class Derived, class Key>
void TRmtTypedAccess<Derived, Key>::SetVariant(const Key &key, const TRmtVariant &value)
{
    TRmtValueObject *stored = Self().GetObject(key);
    // This check must come before the static_cast below, which does not test the class itself.
    RmtAccess::CheckVariantTarget(stored);
    if (stored && static_cast<TRmtSimpleValue *>(stored)->SetVariant(value))
        return;
    // Reached for an empty slot or a scalar that refused the tag: a TRmtStringValue offered a
    // VT_I4 is replaced by a new object.
    Self().SetObject(key, ObjectFromVariant(value));
}

template<class Derived, class Key>
void TRmtTypedAccess<Derived, Key>::SetObjectCopy(const Key &key, const TRmtValueObject *obj)
{
    // Copying an object onto itself would replace it and leave pointers to the old one dangling.
    if (obj && obj == Self().GetObject(key))
        return;
    Self().SetObject(key, obj ? obj->copyOf() : nullptr);
}
