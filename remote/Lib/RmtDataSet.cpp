// Data sets: typed field definitions, rows as arrays in field order, and the current-row cursor
// through which the typed accessors read and write.

#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

QByteArray RmtRowString(const TRmtNameList &fields, const std::vector<TRmtValuePtr> &items);
QString RmtRowText(const TRmtNameList &fields, const std::vector<TRmtValuePtr> &items);

namespace {

// Stands for the items of a null row, so the text outputs still give such a row its own line.
const std::vector<TRmtValuePtr> NoItems;

// The definition arrays may be shorter than the field list, because each setter lengthens only its
// own. A missing entry, like the negative index of an unknown name, reads as the default.
template<class T> T parallel(const std::vector<T> &values, qsizetype index, T missing)
{
    return index >= 0 && std::size_t(index) < values.size() ? values[std::size_t(index)] : missing;
}

// Lengthens a definition array one element at a time until it reaches index, then stores value.
template<class T> void setParallel(std::vector<T> &values, qsizetype index, T missing, T value)
{
    while (values.size() <= std::size_t(index))
        values.push_back(missing);
    values[std::size_t(index)] = value;
}

} // namespace

// Throws in every case, which is why the value-returning overrides below have no return statement.
// TRmtDataSet replaces the operations it supports, such as Clear, copyOf and to_Code.
void TRmtDataRow::NotAvailable(const char *operation) const
{
    throw ERmtInfo(QStringLiteral("%1 method not available for TRmtDataRow").arg(QLatin1StringView(operation)));
}

void TRmtDataRow::CopyFrom(const TRmtValueObject &)
{
    NotAvailable("CopyFrom");
}
TRmtValueKind TRmtDataRow::GetType() const
{
    NotAvailable("GetType");
}
bool TRmtDataRow::TypeCheck(std::uint8_t) const
{
    NotAvailable("TypeCheck");
}
void TRmtDataRow::from_Code(TRmtCodeReader &)
{
    NotAvailable("from_Code");
}
TRmtValuePtr TRmtDataRow::copyOf() const
{
    NotAvailable("copyOf");
}
void TRmtDataRow::to_Code(QByteArray &) const
{
    NotAvailable("to_Code");
}
void TRmtDataRow::Clear()
{
    NotAvailable("Clear");
}

// The pointer is borrowed: the row array keeps the object, and replacing the value or deleting the
// row ends its life. Null comes back when the cursor is outside the rows or the row was never
// filled.
TRmtValueObject *TRmtDataRow::GetObject(const QString &name) const
{
    if (FRow < 0 || FRow >= GetRowCount() || !FRows[std::size_t(FRow)])
        return nullptr;
    return FRows[std::size_t(FRow)]->GetObject(FFields.IndexOf(name));
}

// Finds or creates the field, so setting a type, size or required flag for an unknown name adds
// that field.
qsizetype TRmtDataRow::DefineField(const QString &name)
{
    const qsizetype index = FFields.IndexOf(name);
    return index >= 0 ? index : FFields.Append(name);
}

// Takes ownership of obj and stores it in the cursor row. Field, row and row array are created on
// demand, so writing past the last row is allowed, while writing before the first one throws.
void TRmtDataRow::SetObject(const QString &name, TRmtValuePtr obj)
{
    if (FRow < 0)
        throw ERmtInfo(QStringLiteral("TRmtDataSet.SetObject: Row index beyond BOF."));
    if (name.isEmpty()) {
        throw ERmtInfo(QStringLiteral("TRmtDataSet.SetObject: Fields without a name not allowed. "
                                      "Set Field Data by using a Field Name."));
    }
    qsizetype field = FFields.IndexOf(name);
    // A null for a field or row that does not exist yet would change nothing that can be read
    // back, so neither is created for it.
    if (!obj && (field < 0 || FRow >= GetRowCount() || !FRows[std::size_t(FRow)]))
        return;
    if (field < 0)
        field = FFields.Append(name);
    FHasRows = true;
    // With 2 rows and the cursor at 5, rows 2 to 5 are added as null rows; only row 5 then gets an
    // array.
    while (GetRowCount() <= FRow)
        FRows.emplace_back();
    std::unique_ptr<TRmtArray> &row = FRows[std::size_t(FRow)];
    if (!row)
        row = std::make_unique<TRmtArray>();
    // The kind has to be read before the move, which leaves obj empty.
    const TRmtValueKind kind = obj ? obj->GetType() : TRmtValueKind::Null;
    row->SetObject(field, std::move(obj));
    // The first non-null value gives an untyped field its type. A type already set, by
    // SetFieldType or an earlier value, stays even if later values are of another kind.
    if (kind != TRmtValueKind::Null &&
        parallel(FTypes, field, TRmtFieldTypes::ft_Unknown) == TRmtFieldTypes::ft_Unknown)
        setParallel(FTypes, field, TRmtFieldTypes::ft_Unknown, RmtFieldTypes::ForValueKind(kind));
}

QString TRmtDataRow::GetFieldName(qsizetype index) const
{
    return index >= 0 && index < FFields.Count() ? FFields.Name(index) : QString();
}

TRmtFieldTypes TRmtDataRow::GetFieldType(const QString &name) const
{
    return parallel(FTypes, FFields.IndexOf(name), TRmtFieldTypes::ft_Unknown);
}

std::int32_t TRmtDataRow::GetFieldSize(const QString &name) const
{
    return parallel(FSizes, FFields.IndexOf(name), 0);
}

bool TRmtDataRow::GetFieldRequired(const QString &name) const
{
    return parallel(FRequired, FFields.IndexOf(name), false);
}

void TRmtDataRow::SetFieldType(const QString &name, TRmtFieldTypes type)
{
    if (name.isEmpty())
        throw ERmtInfo(QStringLiteral("Can not set field type without field name."));
    // For the third field with FTypes still empty, two ft_Unknown entries are added before the
    // type lands at index 2.
    setParallel(FTypes, DefineField(name), TRmtFieldTypes::ft_Unknown, type);
}

void TRmtDataRow::SetFieldSize(const QString &name, std::int32_t size)
{
    if (name.isEmpty())
        throw ERmtInfo(QStringLiteral("Can not set field size without field name."));
    setParallel(FSizes, DefineField(name), 0, size);
}

void TRmtDataRow::SetFieldRequired(const QString &name, bool value)
{
    if (name.isEmpty())
        throw ERmtInfo(QStringLiteral("Can not set required property for field without a field name."));
    setParallel(FRequired, DefineField(name), false, value);
}

// -1 is the place before the first row. There is no upper limit: reads beyond the end give null,
// and SetObject or Insert fills the gap.
void TRmtDataRow::SetRow(qsizetype index)
{
    if (index < -1)
        throw ERmtInfo(QStringLiteral("Can not move to a Row beyond BOF, index out of bounds."));
    FRow = index;
}

// Stops one past the last row: with 3 rows the cursor goes from 2 to 3 and stays there, so a loop
// can end on that position.
void TRmtDataRow::Next()
{
    if (FRow < GetRowCount())
        ++FRow;
}

// Puts a null row at the cursor and moves the present row and those after it down by one. Beyond
// the end it adds rows until the cursor's row exists. The array itself is made by the first
// non-null SetObject.
void TRmtDataRow::Insert()
{
    if (FRow < 0)
        FRow = 0;
    FHasRows = true;
    if (FRow < GetRowCount())
        FRows.insert(FRows.begin() + FRow, nullptr);
    else
        while (GetRowCount() <= FRow)
            FRows.emplace_back();
}

void TRmtDataRow::Append()
{
    // The cursor is first set one past the end, so Insert adds exactly one row and leaves the
    // cursor on it.
    FRow = GetRowCount();
    Insert();
}

void TRmtDataRow::Delete()
{
    if (FRow < 0)
        throw ERmtInfo(QStringLiteral("Can not delete a row before first row."));
    if (FRow >= GetRowCount())
        throw ERmtInfo(QStringLiteral("Can not delete a row after last row."));
    FRows.erase(FRows.begin() + FRow);
    // After a deletion the cursor keeps its index and so stands on the following row; only when
    // the last row went does it step back. Deleting the sole row leaves it at 0 with no rows.
    if (FRow >= GetRowCount() && FRow > 0)
        --FRow;
}

QByteArray TRmtDataRow::GetAsString() const
{
    QByteArray out;
    for (const auto &row : FRows) {
        out += RmtRowString(FFields, row ? row->Items() : NoItems);
        out += "\r\n";
    }
    return out;
}

QString TRmtDataRow::GetAsText() const
{
    QString out;
    for (const auto &row : FRows) {
        out += RmtRowText(FFields, row ? row->Items() : NoItems);
        out += QStringLiteral("\r\n");
    }
    return out;
}

// FHasRows has to fall together with the rows, since CopyFrom refuses a target that still has it
// set. The cursor is not moved.
void TRmtDataSet::Clear()
{
    FFields.Clear();
    FRows.clear();
    FHasRows = false;
    FTypes.clear();
    FSizes.clear();
    FRequired.clear();
}

// Deep copy into an unused set only. A set that once had rows counts as used even after all were
// deleted, because Delete leaves FHasRows on.
void TRmtDataSet::CopyFrom(const TRmtValueObject &source)
{
    if (FFields.Count() > 0 || FHasRows)
        throw ERmtInfo(QStringLiteral("Can not merge DataSets. This DataSet already has data assigned."));
    const auto *dataSet = dynamic_cast<const TRmtDataSet *>(&source);
    if (!dataSet)
        RmtCopyMismatch(*this, source);
    // Everything is built in a local set first, so an exception while copying a row leaves this
    // set as it was.
    TRmtDataSet copy;
    for (qsizetype i = 0; i < dataSet->FFields.Count(); ++i) {
        const QString &name = dataSet->FFields.Name(i);
        copy.FFields.Append(name);
        // Reading through parallel fills up short arrays, so in the copy all three are as long as
        // the field list.
        copy.FTypes.push_back(parallel(dataSet->FTypes, i, TRmtFieldTypes::ft_Unknown));
        copy.FSizes.push_back(parallel(dataSet->FSizes, i, 0));
        copy.FRequired.push_back(parallel(dataSet->FRequired, i, false));
    }
    copy.FRows.reserve(dataSet->FRows.size());
    for (const auto &row : dataSet->FRows) {
        // copyOf hands over a general value pointer; release passes its ownership to the typed
        // one. Null rows stay null, keeping the row positions.
        copy.FRows.push_back(row ? std::unique_ptr<TRmtArray>(static_cast<TRmtArray *>(row->copyOf().release()))
                                 : nullptr);
    }
    FFields = std::move(copy.FFields);
    FTypes = std::move(copy.FTypes);
    FSizes = std::move(copy.FSizes);
    FRequired = std::move(copy.FRequired);
    FRows = std::move(copy.FRows);
    FHasRows = dataSet->FHasRows;
    FRow = 0;
}

TRmtValuePtr TRmtDataSet::copyOf() const
{
    auto copy = std::make_unique<TRmtDataSet>();
    copy->CopyFrom(*this);
    return copy;
}

// Reads what to_Code writes: the field count, then name, type letters, size and required flag of
// each field, then the row count and the rows. The set must have neither fields nor rows.
void TRmtDataSet::from_Code(TRmtCodeReader &reader)
{
    if (FFields.Count() > 0 || !FRows.empty())
        throw ERmtInfo(QStringLiteral("Can not merge DataSet data. TRmtDataSet object is already in use."));
    TRmtCodeReader::Nesting nesting(reader);
    try {
        const qsizetype fields = reader.ReadCount("DS", "TRmtDataSet.from_Code: Field Count missing.");
        for (qsizetype i = 0; i < fields; ++i) {
            const QString name = reader.ReadName();
            const QByteArrayView letters = reader.ReadUpTo(',', "MID-MARK missing.");
            const QByteArrayView size = reader.ReadUpTo(',', "MID-MARK missing.");
            const QByteArrayView required = reader.ReadUpTo(';', "END-MARK missing.");
            const auto type = RmtFieldTypes::FromLetters(letters);
            if (!type) {
                throw ERmtInfo(QStringLiteral("Unknown Field Type specifier \"%1\".")
                                   .arg(QString::fromLatin1(letters.first(std::min<qsizetype>(letters.size(), 100)))));
            }
            FFields.Append(name);
            FTypes.push_back(*type);
            FSizes.push_back(RmtText::ParseInt32(size));
            // Only a text that folds to T makes the field required; anything else reads as false
            // without an error.
            FRequired.push_back(RmtText::FoldAscii(required) == "T");
        }
        const qsizetype rows = reader.ReadCount("ROWS", "TRmtDataSet.from_Code: Row Count missing.");
        FHasRows = true;
        // The row count comes from the input, so the space reserved is the reader's figure for it
        // rather than the bare count.
        FRows.reserve(std::size_t(reader.ReserveFor(rows)));
        for (qsizetype i = 0; i < rows; ++i) {
            // X marks a null row. It still takes a place in FRows, so later rows keep their index.
            if (reader.PeekSpecifier() == "X") {
                reader.ReadPlain("X");
                FRows.emplace_back();
                continue;
            }
            auto row = std::make_unique<TRmtArray>();
            row->from_Code(reader);
            FRows.push_back(std::move(row));
        }
    } catch (...) {
        // Drops whatever was read before the error, so no half-filled set remains and the object
        // can be read into again.
        Clear();
        throw;
    }
}

// Null means either an index out of range or a row without an array; compare with GetRowCount to
// tell them apart.
const TRmtArray *TRmtDataRow::RowArray(qsizetype index) const
{
    return index >= 0 && index < GetRowCount() ? FRows[std::size_t(index)].get() : nullptr;
}

// Appends to all four lists without looking the name up. The new entries line up only if the three
// arrays are already as long as the field list, so it should not follow setters that lengthened
// just one of them.
void TRmtDataRow::AddFieldDefinition(const QString &name, TRmtFieldTypes type, std::int32_t size, bool required)
{
    FFields.Append(name);
    FTypes.push_back(type);
    FSizes.push_back(size);
    FRequired.push_back(required);
}

// Takes ownership; a null pointer is kept as a null row. The cursor does not move.
void TRmtDataRow::AppendRowArray(std::unique_ptr<TRmtArray> row)
{
    FHasRows = true;
    FRows.push_back(std::move(row));
}

void TRmtDataSet::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePlain(buffer, "DS", RmtText::FormatInteger(FFields.Count()));
    for (qsizetype i = 0; i < FFields.Count(); ++i) {
        RmtCode::WriteGuarded("fld#", i, " : ", [&] {
            const TRmtFieldTypes type = parallel(FTypes, i, TRmtFieldTypes::ft_Unknown);
            const QByteArrayView letters = RmtFieldTypes::Letters(type);
            // A type without letters has no written form, so the write ends with an exception
            // instead of output that from_Code could not read.
            if (letters.isEmpty())
                throw ERmtInfo(QStringLiteral("Unknown Field Type %1.").arg(int(type)));
            RmtCode::WriteName(buffer, RmtText::Utf8EncodeText(FFields.Name(i)));
            buffer.append(letters);
            buffer.append(',');
            buffer.append(RmtText::FormatInteger(parallel(FSizes, i, 0)));
            // A required field of size 20 ends in "20,T;", an optional one without a size in
            // "0,F;".
            buffer.append(parallel(FRequired, i, false) ? ",T;" : ",F;");
        });
    }
    RmtCode::WritePlain(buffer, "ROWS", RmtText::FormatInteger(GetRowCount()));
    for (qsizetype i = 0; i < GetRowCount(); ++i)
        RmtCode::WriteGuarded("row#", i, ": ", [&] { RmtCode::WriteMember(buffer, FRows[std::size_t(i)].get()); });
}
