/*
 * Implements the array container: owned slots that may be null, addressed by index. FHasList
 * records that a list was assigned even when it has no items, and CopyFrom refuses to merge into
 * such an array until Clear resets it. The to_Code and from_Code pair write and read a count
 * followed by that many members, and the string forms join the text of the items.
 */
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

TRmtValueObject *TRmtArray::GetObject(qsizetype index) const
{
    // An index out of range and an empty slot both give null; GetCount tells them apart.
    return index >= 0 && index < GetCount() ? FItems[std::size_t(index)].get() : nullptr;
}

TRmtValuePtr TRmtArray::Detach(qsizetype index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The slot stays behind as null, so the count and the indexes of later items do not change.
    return std::move(FItems[std::size_t(index)]);
}

void TRmtArray::AppendItem(TRmtValuePtr obj)
{
    FHasList = true;
    // A null is appended as an empty slot, whereas SetObject past the end ignores it.
    FItems.push_back(std::move(obj));
}

void TRmtArray::SetObject(qsizetype index, TRmtValuePtr obj)
{
    if (index < 0)
        throw ERmtInfo(QStringLiteral("TRmtArray.SetObject: index lower than 0 (zero) not allowed."));
    if (index >= GetCount()) {
        if (!obj)
            return;
        FHasList = true;
        // Skipped positions become null slots: with 2 items, setting index 5 gives a count of 6
        // with 2 to 4 empty.
        FItems.resize(std::size_t(index) + 1);
        FItems[std::size_t(index)] = std::move(obj);
        return;
    }
    TRmtValuePtr &slot = FItems[std::size_t(index)];
    // Has to be worked out before obj is moved from, since afterwards it would look null in every
    // case.
    const bool clearing = !obj && slot;
    RmtAccess::ReplaceSlot(slot, std::move(obj), [&] {
        return QStringLiteral("Value of type %1 allready assigned at index %2.\r\n"
                              "Set [%2] to NULL before assigning a different object.")
            .arg(QLatin1StringView(slot->ClassName()))
            .arg(index);
    });
    // Only the cleared last slot goes. Clearing index 2 of [A, null, C] leaves [A, null] with a
    // count of 2.
    if (clearing && index == GetCount() - 1)
        FItems.pop_back();
}

void TRmtArray::Clear()
{
    FItems.clear();
    FHasList = false;
}

QByteArray TRmtArray::GetCode(qsizetype index) const
{
    QByteArray buffer;
    RmtCode::WriteMember(buffer, GetObject(index));
    return buffer;
}

void TRmtArray::CopyFrom(const TRmtValueObject &source)
{
    if (FHasList)
        throw ERmtInfo(QStringLiteral("Can not merge Arrays. Data already assigned to this Array."));
    const auto *array = dynamic_cast<const TRmtArray *>(&source);
    if (!array)
        RmtCopyMismatch(*this, source);
    // The copies are gathered in a local vector, so an exception while copying leaves this array
    // as it was.
    std::vector<TRmtValuePtr> items;
    items.reserve(array->FItems.size());
    for (const TRmtValuePtr &item : array->FItems)
        items.push_back(item ? item->copyOf() : nullptr);
    FItems = std::move(items);
    FHasList = array->FHasList;
}

TRmtValuePtr TRmtArray::copyOf() const
{
    auto copy = std::make_unique<TRmtArray>();
    copy->CopyFrom(*this);
    return copy;
}

void TRmtArray::from_Code(TRmtCodeReader &reader)
{
    // Tests the items and not FHasList, so an array that holds an empty list can still be read
    // into.
    if (!FItems.empty())
        throw ERmtInfo(QStringLiteral("Can not merge Arrays. TRmtArray is already in use."));
    TRmtCodeReader::Nesting nesting(reader);
    try {
        const qsizetype count = reader.ReadCount("AR", "TRmtArray.from_Code: Field Count missing.");
        FHasList = true;
        FItems.reserve(std::size_t(reader.ReserveFor(count)));
        // Reads exactly count members; the reservation above only affects memory, not how many are
        // read.
        for (qsizetype i = 0; i < count; ++i)
            FItems.push_back(reader.ReadObject());
    } catch (...) {
        // A half-read list is dropped before the error goes on, so the array can be used again.
        Clear();
        throw;
    }
}

void TRmtArray::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePlain(buffer, "AR", RmtText::FormatInteger(GetCount()));
    // Empty slots are written too, otherwise the members would not match the count in front of
    // them.
    for (qsizetype i = 0; i < GetCount(); ++i)
        RmtCode::WriteGuarded("idx#", i, ": ", [&] { RmtCode::WriteMember(buffer, FItems[std::size_t(i)].get()); });
}

QByteArray TRmtArray::GetAsString() const
{
    QByteArray out;
    // Items are joined without a separator: "ab" and "12" give "ab12". Null items add nothing.
    for (const TRmtValuePtr &item : FItems)
        out += RmtAccess::String(item.get(), RmtAccess::ContainerPrefix);
    return out;
}

QString TRmtArray::GetAsText() const
{
    QString out;
    for (const TRmtValuePtr &item : FItems)
        out += RmtAccess::Text(item.get(), RmtAccess::ContainerPrefix);
    return out;
}
