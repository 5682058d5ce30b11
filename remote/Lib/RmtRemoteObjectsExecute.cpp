// Executing linked-object records that arrived from the other end. Nothing here raises: each
// failure becomes a text of the errors array, and execution goes on with the next entry.

#include "remote/Lib/RmtRemoteObjects.h"

namespace {

// The letter, the ID and the name of an entry key; false when the key has no digits after the
// letter (an optional "-" may precede them).
bool parseKey(const QString &key, QChar &letter, std::int64_t &id, QString &name)
{
    // A key of one character, such as "D" alone, stops here, so reading key[1] below stays in
    // range.
    if (key.size() <= 1)
        return false;
    letter = key[0];
    qsizetype at = 1;
    if (key[at] == u'-')
        ++at;
    const qsizetype digits = at;
    while (at < key.size() && key[at] >= u'0' && key[at] <= u'9')
        ++at;
    // "P-" passes the length test but has no digits: both positions are 2, so the key is refused.
    if (at == digits)
        return false;
    bool ok = false;
    // The ID text starts right after the letter and keeps the minus sign: "P-12Caption" gives the
    // letter P, the ID -12 and the name "Caption". A number too big for 64 bits clears ok, and the
    // key is refused.
    id = key.sliced(1, at - 1).toLongLong(&ok);
    name = key.sliced(at);
    return ok;
}

QString failure(const QString &context, const std::exception &e)
{
    // Both texts go in through one arg call, so a "%1" inside the message stays as it is. The
    // context is joined on outside the pattern for the same reason.
    if (const auto *error = dynamic_cast<const ERmtError *>(&e))
        return context + QStringLiteral(" - %1: %2").arg(QLatin1StringView(error->ClassName()), error->Message());
    return context + QStringLiteral(" - Exception: ") + QString::fromUtf8(e.what());
}

} // namespace

void TRmtRemoteObjectManager::AddError(const QString &text)
{
    // The array is made at the first error, so a null FErrors means that nothing failed.
    if (!FErrors)
        FErrors = std::make_unique<TRmtArray>();
    FErrors->AppendItem(std::make_unique<TRmtTextValue>(text));
}

std::unique_ptr<TRmtArray> TRmtRemoteObjectManager::Execute(TRmtObject *sender, const TRmtValueObject *data)
{
    ExecuteData(sender, data);
    // Moving the array out leaves FErrors null, so the next run starts with no errors. Texts kept
    // by an earlier ExecuteKeepErrors leave with this call too.
    return std::move(FErrors);
}

std::unique_ptr<TRmtArray> TRmtRemoteObjectManager::ExecuteAll(TRmtObject *sender, const TRmtValueObject *data)
{
    // Errors of the broadcast data gather in FErrors and come out of Execute ahead of those of
    // data.
    if (const TRmtValuePtr broadcast = TakeBroadcast())
        ExecuteData(sender, broadcast.get());
    return Execute(sender, data);
}

void TRmtRemoteObjectManager::ExecuteKeepErrors(TRmtObject *sender, const TRmtValueObject *data)
{
    // When data is given, the broadcast data stays where it is for a later call.
    if (data) {
        ExecuteData(sender, data);
    } else if (const TRmtValuePtr broadcast = TakeBroadcast()) {
        ExecuteData(sender, broadcast.get());
    }
}

void TRmtRemoteObjectManager::ExecuteData(TRmtObject *sender, const TRmtValueObject *data)
{
    if (!Active)
        return;
    // A value that wraps an object is replaced by that object. A wrapper whose GetObject gives
    // null ends the run without an error text.
    if (const auto *holder = dynamic_cast<const TRmtAbsValue *>(data))
        data = holder->GetObject();
    if (!data)
        return;
    // The cast also accepts classes derived from TRmtRecord, so the kind is checked as well. A
    // derived record of another kind goes on to the array test.
    if (const auto *record = dynamic_cast<const TRmtRecord *>(data);
        record && record->GetType() == TRmtValueKind::Record)
        return ExecuteRecord(sender, *record, QStringLiteral("ExecuteNow"));
    const auto *array = dynamic_cast<const TRmtArray *>(data);
    if (!array)
        return AddError(QStringLiteral("ExecuteNow: Bad format"));
    // A bad item costs only itself. If the third item is no record, the text is "ExecuteNow[2]:
    // Bad format" and the fourth still runs.
    for (qsizetype i = 0; i < array->GetCount(); ++i) {
        const auto *record = dynamic_cast<const TRmtRecord *>(array->GetObject(i));
        if (record && record->GetType() == TRmtValueKind::Record)
            ExecuteRecord(sender, *record, QStringLiteral("ExecuteNow"));
        else
            AddError(QStringLiteral("ExecuteNow[%1]: Bad format").arg(i));
    }
}

void TRmtRemoteObjectManager::ExecuteRecord(TRmtObject *sender, const TRmtRecord &record, const QString &where)
{
    // Entries run in field order, so a "C" entry must stand before the "P" or "M" entries that use
    // the object it creates.
    for (qsizetype i = 0; i < record.GetFieldCount(); ++i) {
        const QString key = record.GetFieldName(i);
        // The key goes in last, so a percent sign in it is not taken for a placeholder. The key
        // "X5" as the first field gives "ExecuteNow[0].X5: Bad format".
        const QString badFormat = QStringLiteral("%1[%2].%3: Bad format").arg(where).arg(i).arg(key);
        QChar letter;
        std::int64_t id = 0;
        QString name;
        if (!parseKey(key, letter, id, name)) {
            AddError(badFormat);
            continue;
        }
        // Destroying needs only the ID, so this comes before the name test, and a name after the
        // digits is ignored.
        if (letter == u'D') {
            DoDestroy(sender, id);
            continue;
        }
        static const QString named = QStringLiteral("BCEMPS");
        // The remaining letters need a name as well. Unknown letters end here, which leaves "S" as
        // the only one to reach the default case below.
        if (!named.contains(letter) || name.isEmpty()) {
            AddError(badFormat);
            continue;
        }
        TRmtObjectCall call(this);
        call.Name = name;
        const TRmtValueObject *value = record.FieldObject(i);
        // The call gets its own copy because the record is const and belongs to the caller.
        call.SetObject(value ? value->copyOf() : nullptr);
        switch (letter.unicode()) {
        case u'C':
            DoCreate(sender, call, id);
            break;
        case u'B':
            DoHandler("DoBroadcast", sender, call, id, &TRmtLinkedObject::ObjectBroadcast);
            break;
        case u'E':
            DoHandler("DoEventCall", sender, call, id, &TRmtLinkedObject::ObjectEventCall);
            break;
        case u'M':
            DoHandler("DoMethodCall", sender, call, id, &TRmtLinkedObject::ObjectMethodCall);
            break;
        case u'P':
            DoHandler("DoPropSet", sender, call, id, &TRmtLinkedObject::ObjectPropSet);
            break;
        default:
            DoHandler("DoEventSet", sender, call, id, &TRmtLinkedObject::ObjectEventSet);
            break;
        }
    }
}

void TRmtRemoteObjectManager::DoDestroy(TRmtObject *, std::int64_t id)
{
    // Checked first so that ReleaseObject is called only for an ID that has a link.
    if (!FindLink(id)) {
        AddError(QStringLiteral("DoDestroy(%1): Object #%1 not found").arg(id));
        return;
    }
    ReleaseObject(id);
}

bool TRmtRemoteObjectManager::CreateByOwner(TRmtObject *, TRmtObjectCall &)
{
    return false;
}

void TRmtRemoteObjectManager::DoCreate(TRmtObject *sender, TRmtObjectCall &call, std::int64_t id)
{
    try {
        // AddObject takes the ID from this field while a creation runs, so the new object gets the
        // ID that the other end knows. Zero means that no ID is waiting.
        FCreatingID = id;
        // The answer alone is not enough: an owner may say true without having created anything.
        // Only an ID that went back to zero shows that an object took it; otherwise the registered
        // constructor gets its turn.
        if (CreateByOwner(sender, call) && FCreatingID == 0)
            return;
        // Only registered constructors run: a class name from the other end picks nothing else.
        const TRmtObjectConstructor constructor = FindObjectConstructor(call.Name);
        if (!constructor) {
            FCreatingID = 0;
            AddError(QStringLiteral("DoCreate(%1): Missing Constructor for Class \"%2\"").arg(id).arg(call.Name));
            return;
        }
        // Set again because CreateByOwner may have used up the ID and still answered false.
        FCreatingID = id;
        constructor(sender, call);
        // Cleared even if the constructor added no object, or the next object added locally would
        // get this ID.
        FCreatingID = 0;
    } catch (const std::exception &e) {
        FCreatingID = 0;
        AddError(failure(QStringLiteral("DoCreate(%1,%2)").arg(id).arg(call.Name), e));
    }
}

void TRmtRemoteObjectManager::DoHandler(const char *executor, TRmtObject *sender, TRmtObjectCall &call, std::int64_t id,
                                        void (TRmtLinkedObject::*handler)(TRmtObject *, TRmtObjectCall &))
{
    const QString context = QStringLiteral("%1(%2,%3)").arg(QLatin1StringView(executor)).arg(id).arg(call.Name);
    const TRmtObjectLink *link = FindLink(id);
    // A link whose owner is not a TRmtLinkedObject counts as missing and gives the same text as an
    // unknown ID.
    auto *object = link ? dynamic_cast<TRmtLinkedObject *>(link->Owner()) : nullptr;
    if (!object) {
        AddError(context + QStringLiteral(": Object #%1 not found").arg(id));
        return;
    }
    try {
        (object->*handler)(sender, call);
    } catch (const std::exception &e) {
        AddError(failure(context, e));
    }
}

bool TRmtBasicRemoteObjectManager::CreateByOwner(TRmtObject *sender, TRmtObjectCall &call)
{
    if (!OnObjectCreate)
        return false;
    OnObjectCreate(sender, call);
    // True means only that the callback ran. DoCreate finds out from FCreatingID whether an object
    // was created.
    return true;
}
