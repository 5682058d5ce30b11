// Records, function calls and the records that keep objects beside their fields.

#include "core/Cp949.h"
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

// Returns null both for an unknown name and for a field whose object is null, so callers cannot
// tell the two apart here.
TRmtValueObject *TRmtRecord::GetObject(const QString &name) const
{
    const qsizetype index = FNames.IndexOf(name);
    return index < 0 ? nullptr : FObjects[std::size_t(index)].get();
}

// Adds or fills a field by name. Setting null under an unknown name does nothing, while setting
// null on an existing field keeps its name and position. An occupied field must be set to null
// before it takes a different object, as the message below tells the caller.
void TRmtRecord::SetObject(const QString &name, TRmtValuePtr obj)
{
    if (name.isEmpty())
        throw ERmtInfo(QStringLiteral("TRmtRecord.SetObject: Fields without a name not allowed."));
    const qsizetype index = FNames.IndexOf(name);
    if (index < 0) {
        if (obj) {
            // FNames and FObjects run in parallel: entry i of one belongs to entry i of the other,
            // so each addition must extend both.
            FHasList = true;
            FNames.Append(name);
            FObjects.push_back(std::move(obj));
        }
        return;
    }
    TRmtValuePtr &slot = FObjects[std::size_t(index)];
    RmtAccess::ReplaceSlot(slot, std::move(obj), [&] {
        return QStringLiteral("Value of type %1 allready assigned to \"%2\".\r\n"
                              "Set [%2] to NULL before assigning a different object.")
            .arg(QLatin1StringView(slot->ClassName()), name);
    });
}

void TRmtRecord::SetAsObject(const QByteArray &name, TRmtValuePtr obj)
{
    SetObject(Cp949::toUnicode(name), std::move(obj));
}

// Hands the field's object to the caller. The name stays in the list, so the positions of the
// other fields do not shift; an unknown name gives null, but an empty one raises.
TRmtValuePtr TRmtRecord::Extract(const QString &name)
{
    if (name.isEmpty())
        throw ERmtInfo(QStringLiteral("TRmtRecord.Extract: Fields without a name not allowed."));
    const qsizetype index = FNames.IndexOf(name);
    if (index < 0)
        return nullptr;
    return ExtractObject(std::move(FObjects[std::size_t(index)]));
}

void TRmtRecord::Clear()
{
    FNames.Clear();
    FObjects.clear();
    // Resetting the flag lets CheckEmptyForCopy accept the record again.
    FHasList = false;
}

QString TRmtRecord::GetFieldName(qsizetype index) const
{
    return index >= 0 && index < FNames.Count() ? FNames.Name(index) : QString();
}

// An index outside the list gives null instead of failing, as GetFieldName gives an empty string.
TRmtValueObject *TRmtRecord::FieldObject(qsizetype index) const
{
    return index >= 0 && index < FNames.Count() ? FObjects[std::size_t(index)].get() : nullptr;
}

// Unlike SetObject, this neither looks for an existing field of that name nor drops a null object.
// Callers use it when a null entry must still appear, and must keep names distinct themselves if
// they need that.
void TRmtRecord::AppendField(const QString &name, TRmtValuePtr obj)
{
    if (name.isEmpty())
        throw ERmtInfo(QStringLiteral("TRmtRecord.SetObject: Fields without a name not allowed."));
    FHasList = true;
    FNames.Append(name);
    FObjects.push_back(std::move(obj));
}

// Moves the object out and leaves a null slot under the same name, so the field count and the
// other indexes stay valid while a caller walks the record.
TRmtValuePtr TRmtRecord::DetachField(qsizetype index)
{
    if (index < 0 || index >= FNames.Count())
        return nullptr;
    return std::move(FObjects[std::size_t(index)]);
}

// Tests the flag and not the field count: a record that was read with zero fields has FHasList set
// and is refused as a copy target.
void TRmtRecord::CheckEmptyForCopy() const
{
    if (FHasList)
        throw ERmtInfo(QStringLiteral("Can not merge objects. This Record already has data."));
}

void TRmtRecord::CopyFieldsFrom(const TRmtRecord &source)
{
    // Built aside, so a failing copy leaves this record as it was.
    TRmtNameList names;
    std::vector<TRmtValuePtr> objects;
    objects.reserve(source.FObjects.size());
    for (qsizetype i = 0; i < source.FNames.Count(); ++i) {
        names.Append(source.FNames.Name(i));
        const TRmtValueObject *obj = source.FObjects[std::size_t(i)].get();
        // Objects are copied deeply. A null one still takes its slot, which keeps the copied names
        // and objects aligned.
        objects.push_back(obj ? obj->copyOf() : nullptr);
    }
    FNames = std::move(names);
    FObjects = std::move(objects);
    FHasList = source.FHasList;
}

void TRmtRecord::CopyFrom(const TRmtValueObject &source)
{
    CheckEmptyForCopy();
    const auto *record = dynamic_cast<const TRmtRecord *>(&source);
    // The mismatch helper must not return, because the record pointer is dereferenced right after
    // it.
    if (!record)
        RmtCopyMismatch(*this, source);
    CopyFieldsFrom(*record);
}

TRmtValuePtr TRmtRecord::copyOf() const
{
    auto copy = std::make_unique<TRmtRecord>();
    copy->CopyFieldsFrom(*this);
    return copy;
}

// Reads the count and then that many pairs of name and object. The amount to reserve is asked from
// the reader and not taken straight from the count in the data.
void TRmtRecord::ReadFields(TRmtCodeReader &reader)
{
    const qsizetype count = reader.ReadCount("RE", "TRmtRecord.from_Code: Field Count missing.");
    FHasList = true;
    FNames.Reserve(reader.ReserveFor(count));
    FObjects.reserve(std::size_t(reader.ReserveFor(count)));
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = reader.ReadName();
        TRmtValuePtr obj = reader.ReadObject();
        // Both parts are read before either is appended, so a failing read cannot leave a name
        // without an object.
        FNames.Append(name);
        FObjects.push_back(std::move(obj));
    }
}

void TRmtRecord::from_Code(TRmtCodeReader &reader)
{
    if (GetFieldCount() > 0)
        throw ERmtInfo(QStringLiteral("Can not merge Record data. TRmtRecord object is already in use."));
    // Stays alive for the whole read, including the records that ReadObject reads inside this one.
    TRmtCodeReader::Nesting nesting(reader);
    try {
        ReadFields(reader);
    } catch (...) {
        // A failed read leaves an empty record, not the fields that arrived before the error, and
        // the caller still gets the exception.
        Clear();
        throw;
    }
}

// Writes what ReadFields expects: for two fields the count 2, then name, object, name, object.
// Null fields are written as well, since they are included in the count.
void TRmtRecord::WriteFields(QByteArray &buffer) const
{
    RmtCode::WritePlain(buffer, "RE", RmtText::FormatInteger(FNames.Count()));
    for (qsizetype i = 0; i < FNames.Count(); ++i) {
        RmtCode::WriteGuarded("fld#", i, ": ", [&] {
            RmtCode::WriteName(buffer, RmtText::Utf8EncodeText(FNames.Name(i)));
            RmtCode::WriteMember(buffer, FObjects[std::size_t(i)].get());
        });
    }
}

void TRmtRecord::to_Code(QByteArray &buffer) const
{
    WriteFields(buffer);
}

namespace {

// "(name=text; name=text)" over the non-null fields.
template<class Text, class NameOf, class ValueOf>
Text recordForm(qsizetype count, NameOf &&nameOf, ValueOf &&valueOf, const std::vector<TRmtValuePtr> &objects)
{
    // With a=1, b null and c=3 the result is "(a=1; c=3)"; with no non-null field it is "()". The
    // separator depends on the first flag and not on the index, because the leading fields may be
    // the null ones.
    Text out("(");
    bool first = true;
    for (qsizetype i = 0; i < count; ++i) {
        // A row may hold fewer items than there are names; the missing ones are treated as null.
        const TRmtValueObject *obj = std::size_t(i) < objects.size() ? objects[std::size_t(i)].get() : nullptr;
        if (!obj)
            continue;
        if (!first)
            out += "; ";
        first = false;
        out += nameOf(i);
        out += '=';
        out += valueOf(obj);
    }
    out += ')';
    return out;
}

} // namespace

// The byte form converts names to code page 949, while GetAsText keeps them in Unicode; the layout
// is the same.
QByteArray TRmtRecord::GetAsString() const
{
    return recordForm<QByteArray>(
        FNames.Count(), [&](qsizetype i) { return Cp949::fromUnicode(FNames.Name(i)); },
        [](const TRmtValueObject *obj) { return RmtAccess::String(obj, RmtAccess::ContainerPrefix); }, FObjects);
}

QString TRmtRecord::GetAsText() const
{
    return recordForm<QString>(
        FNames.Count(), [&](qsizetype i) { return FNames.Name(i); },
        [](const TRmtValueObject *obj) { return RmtAccess::Text(obj, RmtAccess::ContainerPrefix); }, FObjects);
}

// The same form for a row whose field names are held apart from its items.
QByteArray RmtRowString(const TRmtNameList &fields, const std::vector<TRmtValuePtr> &items)
{
    return recordForm<QByteArray>(
        fields.Count(), [&](qsizetype i) { return Cp949::fromUnicode(fields.Name(i)); },
        [](const TRmtValueObject *obj) { return RmtAccess::String(obj, RmtAccess::ContainerPrefix); }, items);
}

QString RmtRowText(const TRmtNameList &fields, const std::vector<TRmtValuePtr> &items)
{
    return recordForm<QString>(
        fields.Count(), [&](qsizetype i) { return fields.Name(i); },
        [](const TRmtValueObject *obj) { return RmtAccess::Text(obj, RmtAccess::ContainerPrefix); }, items);
}

// Accepts another function call, but not a plain record, which has no function name to take over.
// The name is assigned last, so a copy of the fields that fails leaves it unchanged.
void TRmtFunctionInfo::CopyFrom(const TRmtValueObject &source)
{
    CheckEmptyForCopy();
    const auto *call = dynamic_cast<const TRmtFunctionInfo *>(&source);
    if (!call)
        RmtCopyMismatch(*this, source);
    CopyFieldsFrom(*call);
    FunctionName = call->FunctionName;
}

// Builds a function call and not a plain record, so a call nested in a copied record keeps its
// type and name.
TRmtValuePtr TRmtFunctionInfo::copyOf() const
{
    auto copy = std::make_unique<TRmtFunctionInfo>(FunctionName);
    copy->CopyFieldsFrom(*this);
    return copy;
}

// The name under "FC" comes before the fields, in the order to_Code writes them. On failure Clear
// also empties the name that was already read.
void TRmtFunctionInfo::from_Code(TRmtCodeReader &reader)
{
    if (GetFieldCount() > 0)
        throw ERmtInfo(QStringLiteral("Can not merge Function Calls. TRmtFunctionInfo is already in use."));
    TRmtCodeReader::Nesting nesting(reader);
    try {
        FunctionName = RmtText::Utf8DecodeText(reader.ReadPlain("FC"));
        ReadFields(reader);
    } catch (...) {
        Clear();
        throw;
    }
}

void TRmtFunctionInfo::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePlain(buffer, "FC", RmtText::Utf8EncodeText(FunctionName));
    WriteFields(buffer);
}

void TRmtFunctionInfo::Clear()
{
    TRmtRecord::Clear();
    FunctionName.clear();
}

// FObjects here is this class's own list of keys and objects, not the record's field slots of the
// same name. It is emptied while the record's fields still exist.
TRmtInfo::~TRmtInfo()
{
    FObjects.clear();
}

void TRmtInfo::Clear()
{
    TRmtRecord::Clear();
    // Each object goes on its own; its destructor cannot stop the next one.
    while (!FObjects.empty())
        FObjects.pop_back();
}

// Names are compared in folded form, the same form SetObj stores as the key, so both must fold
// alike.
TRmtObject *TRmtInfo::GetObj(const QString &name) const
{
    const QString key = RmtText::FoldName(name);
    for (const Entry &entry : FObjects) {
        if (entry.key == key)
            return entry.object.get();
    }
    return nullptr;
}

// Null removes the entry and returns the object to the caller. Replacing an entry destroys the
// former object and returns null, as does adding a new one; null under an unknown name changes
// nothing.
std::unique_ptr<TRmtObject> TRmtInfo::SetObj(const QString &name, std::unique_ptr<TRmtObject> obj)
{
    if (FObjects.capacity() == 0)
        FObjects.reserve(8);
    const QString key = RmtText::FoldName(name);
    for (auto it = FObjects.begin(); it != FObjects.end(); ++it) {
        if (it->key != key)
            continue;
        if (!obj) {
            // Taken out before the erase, which would otherwise destroy the object that is to be
            // returned.
            std::unique_ptr<TRmtObject> removed = std::move(it->object);
            FObjects.erase(it);
            return removed;
        }
        // The list already owns this very object, so the second owner lets go of it; otherwise it
        // would be destroyed while still in the list.
        if (obj.get() == it->object.get())
            (void)obj.release();
        else
            it->object = std::move(obj);
        return nullptr;
    }
    if (obj)
        FObjects.push_back(Entry{key, std::move(obj)});
    return nullptr;
}

std::unique_ptr<TRmtObject> TRmtInfo::SetObj(const QByteArray &name, std::unique_ptr<TRmtObject> obj)
{
    return SetObj(Cp949::toUnicode(name), std::move(obj));
}
