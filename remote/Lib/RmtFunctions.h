#pragma once
// Executors of function calls that arrive inside values: a group finds a member function for each
// named call, evaluates nested calls in its parameters first and puts the result in the call's
// place. Groups form a forest along ParentGroup; HelperGroup adds a fall-back that is asked when no
// member knows a name.

#include "remote/Lib/RmtContainers.h"

#include <QString>
#include <functional>
#include <vector>

class TRmtConnection;
class TRmtFunctionGroup;
class TRmtAbsCommand;
class TRmtFunctionList;

// The context of one execution.
struct TRmtCommandInfo
{
    TRmtConnection *Sender = nullptr;
    TRmtAbsCommand *Command = nullptr; // tried first when set
    TRmtFunctionGroup *Group = nullptr; // resolves nested calls
};

class TRmtAbsCommand
{
public:
    virtual ~TRmtAbsCommand() = default;
    // True when this command handled the call and filled result.
    virtual bool ExecuteCall(TRmtCommandInfo &context, TRmtFunctionInfo &param, TRmtValue &result) = 0;
    virtual bool HasFunction(const QString &name) const = 0;
};

class TRmtAbsFunction : public TRmtAbsCommand
{
public:
    ~TRmtAbsFunction() override;

    TRmtFunctionGroup *ParentGroup() const { return FParentGroup; }
    TRmtFunctionGroup *HelperGroup() const { return FHelperGroup; }
    // Leaves the old group first; a link that would close a loop raises ERmtInfo and leaves this
    // function without that link.
    void SetParentGroup(TRmtFunctionGroup *group);
    void SetHelperGroup(TRmtFunctionGroup *group);

private:
    friend class TRmtFunctionGroup;
    void CheckNoCircle(TRmtFunctionGroup *group) const;
    // Leaves the group held in link (and its list), then joins group through the same link.
    void Relink(TRmtFunctionGroup *TRmtAbsFunction::*link, TRmtFunctionList TRmtFunctionGroup::*list,
                TRmtFunctionGroup *group);

    TRmtFunctionGroup *FParentGroup = nullptr;
    TRmtFunctionGroup *FHelperGroup = nullptr;
};

// An ordered list of functions it does not own.
class TRmtFunctionList
{
public:
    // Moves f to the end when already listed.
    void Add(TRmtAbsFunction *f);
    void Remove(TRmtAbsFunction *f);
    qsizetype Count() const { return qsizetype(FItems.size()); }
    // None for an index out of range.
    TRmtAbsFunction *Get(qsizetype index) const;

private:
    std::vector<TRmtAbsFunction *> FItems;
};

using TRmtFunctionCallEvent = std::function<void(TRmtConnection *sender, TRmtFunctionInfo &param, TRmtValue &result)>;

class TRmtFunctionGroup : public TRmtAbsFunction
{
public:
    TRmtFunctionGroup() = default;
    TRmtFunctionGroup(const TRmtFunctionGroup &) = delete;
    TRmtFunctionGroup &operator=(const TRmtFunctionGroup &) = delete;
    // Every member and user leaves this group first.
    ~TRmtFunctionGroup() override;

    TRmtFunctionCallEvent BeforeExecute;
    TRmtFunctionCallEvent AfterExecute;
    TRmtFunctionCallEvent OnWrongCall;

    const TRmtFunctionList &Members() const { return FMembers; }
    const TRmtFunctionList &Users() const { return FUsers; }

    bool ExecuteCall(TRmtCommandInfo &context, TRmtFunctionInfo &param, TRmtValue &result) override;
    bool HasFunction(const QString &name) const override;

    // Evaluates the non-simple parameters through the context's group, then runs the call.
    bool EvaluateCall(TRmtCommandInfo &context, TRmtFunctionInfo &param, bool nested, TRmtValue &result);
    // The object that takes data's place: a new one for a call (the caller frees the call), none
    // when data stays (its calls inside already replaced).
    TRmtValuePtr ExecuteValue(TRmtCommandInfo &context, TRmtValueObject *data, bool nested);
    // ExecuteValue with a fresh context of sender and this group.
    TRmtValuePtr ExecuteResult(TRmtConnection *sender, TRmtValueObject *data, bool nested);

private:
    friend class TRmtAbsFunction;
    TRmtValuePtr ExecuteFunction(TRmtCommandInfo &context, TRmtFunctionInfo &call, bool nested);
    void ReplaceInRecord(TRmtCommandInfo &context, TRmtRecord &record, bool nested);

    TRmtFunctionList FMembers;
    TRmtFunctionList FUsers;
};
