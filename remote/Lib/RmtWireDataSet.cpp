// A data set read from a text form: the forms carry it as a record of a field list and a row list.

#include "remote/Lib/RmtWireText.h"
#include "remote/Lib/RmtXmlRpcReading.h"

namespace XmlRpcReading {

namespace {

const TRmtSimpleValue *member(const TRmtRecord &definition, const char *key)
{
    // The cast gives null for a missing member and for one that is not a scalar, so FillDataSet
    // treats both as not given.
    return dynamic_cast<const TRmtSimpleValue *>(definition.GetObject(QLatin1StringView(key)));
}

} // namespace

void FillDataSet(TRmtDataSet &dataSet, const TRmtValueObject *fields, TRmtValueObject *rows, const FieldKeys &keys)
{
    const QString prefix = QLatin1StringView(keys.errorPrefix);
    // Without a field list the data set keeps the definitions it has, and the rows are added to
    // those.
    if (fields) {
        const auto *list = dynamic_cast<const TRmtArray *>(fields);
        if (!list)
            throw ERmtInfo(
                prefix +
                QStringLiteral("DataSet Fields definitions inside <array> expected, different data type found."));
        for (const TRmtValuePtr &item : list->Items()) {
            const auto *definition = dynamic_cast<const TRmtRecord *>(item.get());
            // The cast also admits classes derived from TRmtRecord, so the kind is compared as
            // well to accept plain records only.
            if (!definition || definition->GetType() != TRmtValueKind::Record)
                throw ERmtInfo(prefix +
                               QStringLiteral("Field definition inside <struc> expected, different data type found."));
            const TRmtSimpleValue *name = member(*definition, keys.name);
            const TRmtSimpleValue *type = member(*definition, keys.type);
            const TRmtSimpleValue *size = member(*definition, keys.size);
            const TRmtSimpleValue *required = member(*definition, keys.required);
            // A missing type becomes empty letters and is left to FromLetters to accept or refuse,
            // unlike the other members, which have defaults.
            const QByteArray letters = type ? type->GetText().trimmed().toLatin1() : QByteArray();
            const std::optional<TRmtFieldTypes> fieldType = RmtFieldTypes::FromLetters(letters);
            if (!fieldType)
                throw ERmtInfo(
                    QStringLiteral("Unknown Field Type specifier \"%1\".").arg(RmtWireText::Quoted(letters)));
            // Members not given default to an empty name, size 0 and not required.
            dataSet.AddFieldDefinition(name ? name->GetText() : QString(), *fieldType, size ? size->GetInteger() : 0,
                                       required && required->GetBoolean());
        }
    }
    if (!rows)
        return;
    auto *list = dynamic_cast<TRmtArray *>(rows);
    if (!list)
        throw ERmtInfo(prefix + QStringLiteral("DataSet Rows inside <array> expected, different data type found."));
    for (qsizetype i = 0; i < list->GetCount(); ++i) {
        // Rows are moved out of the source list, not copied, which is why rows is not const. The
        // rising index relies on Detach leaving the slot in place; if the list shrank, rows would
        // be skipped.
        TRmtValuePtr row = list->Detach(i);
        // A null row passes and reaches AppendRowArray as null. The class test must stay ahead of
        // the static_cast below.
        if (row && !dynamic_cast<TRmtArray *>(row.get()))
            throw ERmtInfo(prefix + QStringLiteral("Row inside <array> expected, different data type found."));
        // Ownership moves from the released pointer to the new one. Rows added before a refused
        // one remain in the data set.
        dataSet.AppendRowArray(std::unique_ptr<TRmtArray>(static_cast<TRmtArray *>(row.release())));
    }
}

} // namespace XmlRpcReading
