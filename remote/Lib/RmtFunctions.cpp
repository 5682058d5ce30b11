/*
 * Runs function calls found inside value trees and puts each outcome where the call stood.
 * ExecuteValue walks records, arrays and data sets and hands a call to ExecuteFunction, which
 * evaluates the parameters and then offers the call to the group's members in order and last to
 * its helper group. A null from ExecuteValue means nothing is left for the caller to replace; a
 * value means the caller must store it in place of the call. Groups and functions only point at
 * each other, and Relink keeps both sides of each link in step.
 */
#include "remote/Lib/RmtFunctions.h"

#include "remote/Lib/RmtErrors.h"

#include <algorithm>

// --- links between functions and groups ---

TRmtAbsFunction::~TRmtAbsFunction()
{
    // Leaves both lists, so that no group keeps a pointer to a destroyed function.
    SetParentGroup(nullptr);
    SetHelperGroup(nullptr);
}

// Climbs from the new group through its parents and throws on meeting this function. If A is the
// parent of B, making B the parent of A fails at once, because B's parent is A.
void TRmtAbsFunction::CheckNoCircle(TRmtFunctionGroup *group) const
{
    for (const TRmtFunctionGroup *on = group; on; on = on->FParentGroup) {
        if (static_cast<const TRmtAbsFunction *>(on) == this || on->FParentGroup == this || on->FHelperGroup == this)
            throw ERmtInfo(QStringLiteral("Circular FunctionGroup reference!"));
    }
}

void TRmtAbsFunction::Relink(TRmtFunctionGroup *TRmtAbsFunction::*link, TRmtFunctionList TRmtFunctionGroup::*list,
                             TRmtFunctionGroup *group)
{
    TRmtFunctionGroup *&current = this->*link;
    if (group == current)
        return;
    // The old link is undone before the new group is checked, so after a refusal the function is
    // linked to no group on this side.
    if (current) {
        (current->*list).Remove(this);
        current = nullptr;
    }
    if (!group)
        return;
    // The link being changed is null by now, so a match can only come from the other one.
    if (group == FParentGroup || group == FHelperGroup)
        throw ERmtInfo(QStringLiteral("Can not use same Group as ParentGroup and HelperGroup."));
    CheckNoCircle(group);
    current = group;
    (group->*list).Add(this);
}

void TRmtAbsFunction::SetParentGroup(TRmtFunctionGroup *group)
{
    Relink(&TRmtAbsFunction::FParentGroup, &TRmtFunctionGroup::FMembers, group);
}

void TRmtAbsFunction::SetHelperGroup(TRmtFunctionGroup *group)
{
    Relink(&TRmtAbsFunction::FHelperGroup, &TRmtFunctionGroup::FUsers, group);
}

void TRmtFunctionList::Add(TRmtAbsFunction *f)
{
    // Keeps each function in the list once; adding it again moves it to the end, and with it its
    // turn in ExecuteCall.
    Remove(f);
    FItems.push_back(f);
}

void TRmtFunctionList::Remove(TRmtAbsFunction *f)
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), f), FItems.end());
}

TRmtAbsFunction *TRmtFunctionList::Get(qsizetype index) const
{
    return index >= 0 && index < Count() ? FItems[std::size_t(index)] : nullptr;
}

TRmtFunctionGroup::~TRmtFunctionGroup()
{
    // Unlinking takes the member out of FMembers, so Get(0) gives the next one and finally null,
    // which ends the loop. The members themselves are not deleted.
    while (TRmtAbsFunction *member = FMembers.Get(0))
        member->SetParentGroup(nullptr);
    while (TRmtAbsFunction *user = FUsers.Get(0))
        user->SetHelperGroup(nullptr);
}

// --- execution ---

bool TRmtFunctionGroup::HasFunction(const QString &name) const
{
    for (qsizetype i = 0; i < FMembers.Count(); ++i) {
        if (const TRmtAbsFunction *member = FMembers.Get(i); member && member->HasFunction(name))
            return true;
    }
    return HelperGroup() && HelperGroup()->HasFunction(name);
}

bool TRmtFunctionGroup::ExecuteCall(TRmtCommandInfo &context, TRmtFunctionInfo &param, TRmtValue &result)
{
    for (qsizetype i = 0; i < FMembers.Count(); ++i) {
        TRmtAbsFunction *member = FMembers.Get(i);
        if (!member)
            continue;
        if (BeforeExecute) {
            // With a hook set, members are asked first, so BeforeExecute does not run for one that
            // lacks the function. Without it, ExecuteCall alone decides.
            if (!member->HasFunction(param.FunctionName))
                continue;
            BeforeExecute(context.Sender, param, result);
        }
        if (member->ExecuteCall(context, param, result)) {
            if (AfterExecute)
                AfterExecute(context.Sender, param, result);
            return true;
        }
    }
    return HelperGroup() ? HelperGroup()->ExecuteCall(context, param, result) : false;
}

void TRmtFunctionGroup::ReplaceInRecord(TRmtCommandInfo &context, TRmtRecord &record, bool nested)
{
    TRmtFunctionGroup *group = context.Group ? context.Group : this;
    // Going backwards keeps the indexes still to be visited valid even if replacing a field alters
    // the list behind them.
    for (qsizetype i = record.GetFieldCount() - 1; i >= 0; --i) {
        const QString name = record.GetFieldName(i);
        TRmtValueObject *field = record.GetObject(name);
        if (IsSimpleValue(field))
            continue;
        if (TRmtValuePtr outcome = group->ExecuteValue(context, field, nested)) {
            record.SetObject(name, nullptr);
            record.SetObject(name, std::move(outcome));
        }
    }
}

bool TRmtFunctionGroup::EvaluateCall(TRmtCommandInfo &context, TRmtFunctionInfo &param, bool nested,
                                     TRmtValue &result)
{
    // Parameters come first: in f(g(1)) the outcome of g has replaced the inner call before f
    // runs.
    ReplaceInRecord(context, param, nested);
    const bool done = ExecuteCall(context, param, result);
    // The handler may fill in result, but the call still counts as not done and ExecuteFunction
    // throws.
    if (!done && OnWrongCall)
        OnWrongCall(context.Sender, param, result);
    return done;
}

TRmtValuePtr TRmtFunctionGroup::ExecuteFunction(TRmtCommandInfo &context, TRmtFunctionInfo &call, bool nested)
{
    auto result = std::make_unique<TRmtValue>();
    if (context.Command) {
        // A function the command knows runs with its parameters as they came; only EvaluateCall
        // replaces calls inside them.
        if (context.Command->HasFunction(call.FunctionName))
            context.Command->ExecuteCall(context, call, *result);
        else if (!EvaluateCall(context, call, nested, *result))
            throw ERmtInfo(QStringLiteral("Function or Command \"%1\" not found.").arg(call.FunctionName));
    } else if (!EvaluateCall(context, call, nested, *result)) {
        throw ERmtInfo(QStringLiteral("Function \"%1\" not found.").arg(call.FunctionName));
    }
    // Calls contained in the result are run too. They are replaced inside it and ExecuteValue
    // gives null, so result itself is returned below.
    if (nested && !IsSimpleValue(result.get()) && context.Group) {
        if (TRmtValuePtr again = context.Group->ExecuteValue(context, result.get(), nested))
            return again;
    }
    return result;
}

TRmtValuePtr TRmtFunctionGroup::ExecuteValue(TRmtCommandInfo &context, TRmtValueObject *data, bool nested)
{
    if (!data)
        return nullptr;
    TRmtFunctionGroup *group = context.Group ? context.Group : this;
    if (auto *value = dynamic_cast<TRmtValue *>(data)) {
        // A wrapper keeps its identity and only its content is exchanged, so the caller has
        // nothing to replace.
        if (TRmtValuePtr outcome = group->ExecuteValue(context, value->GetObject(), nested)) {
            value->Clear();
            value->SetObject(std::move(outcome));
        }
        return nullptr;
    }
    // Has to come before the record test: a function info is also a record, and there only its
    // parameters would be evaluated.
    if (auto *call = dynamic_cast<TRmtFunctionInfo *>(data))
        return ExecuteFunction(context, *call, nested);
    if (auto *set = dynamic_cast<TRmtDataSet *>(data)) {
        for (qsizetype row = 0; row < set->GetRowCount(); ++row) {
            // GetObject and SetObject work on the cursor row, so the set's own cursor is moved and
            // ends on the last row.
            set->SetRow(row);
            for (qsizetype i = set->GetFieldCount() - 1; i >= 0; --i) {
                const QString name = set->GetFieldName(i);
                TRmtValueObject *field = set->GetObject(name);
                if (IsSimpleValue(field))
                    continue;
                if (TRmtValuePtr outcome = group->ExecuteValue(context, field, nested)) {
                    set->SetObject(name, nullptr);
                    set->SetObject(name, std::move(outcome));
                }
            }
        }
        return nullptr;
    }
    if (auto *record = dynamic_cast<TRmtRecord *>(data)) {
        ReplaceInRecord(context, *record, nested);
        return nullptr;
    }
    if (auto *array = dynamic_cast<TRmtArray *>(data)) {
        for (qsizetype i = 0; i < array->GetCount(); ++i) {
            TRmtValueObject *item = array->GetObject(i);
            if (IsSimpleValue(item))
                continue;
            if (TRmtValuePtr outcome = group->ExecuteValue(context, item, nested)) {
                array->SetObject(i, nullptr);
                array->SetObject(i, std::move(outcome));
            }
        }
        return nullptr;
    }
    if (dynamic_cast<TRmtSimpleValue *>(data) || IsSimpleValue(data))
        return nullptr;
    throw ERmtInfo(QStringLiteral("Unsupported Data Type."));
}

TRmtValuePtr TRmtFunctionGroup::ExecuteResult(TRmtConnection *sender, TRmtValueObject *data, bool nested)
{
    // Without a command only this group and its helpers can answer, and an unknown name throws.
    TRmtCommandInfo context{sender, nullptr, this};
    return ExecuteValue(context, data, nested);
}
