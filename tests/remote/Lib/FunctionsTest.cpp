#include "RmtTestSupport.h"
#include "remote/Lib/RmtFunctions.h"
#include "remote/Lib/RmtResult.h"

#include <gtest/gtest.h>

namespace {

// A function that knows one name and answers a fixed text, or the sum of its integer "a" and "b".
class NamedFunction : public TRmtAbsFunction
{
public:
    explicit NamedFunction(QString name)
        : name_(std::move(name))
    {}
    bool HasFunction(const QString &name) const override { return name == name_; }
    bool ExecuteCall(TRmtCommandInfo &, TRmtFunctionInfo &param, TRmtValue &result) override
    {
        ++runs;
        if (param.FunctionName != name_)
            return false;
        if (name_ == QLatin1String("add"))
            result.SetAsObject(std::make_unique<TRmtIntegerValue>(param.GetInteger(QStringLiteral("a")) +
                                                                   param.GetInteger(QStringLiteral("b"))));
        else
            result.SetText(name_ + QStringLiteral(" done"));
        return true;
    }
    int runs = 0;

private:
    QString name_;
};

} // namespace

TEST(ResultHandlers, LateDeliveryToAFreedHandlerIsANoOp)
{
    int returns = 0;
    auto handler = std::make_unique<TRmtResult>();
    handler->OnReturn = [&](TRmtConnection *, TRmtValue *, TRmtValue *) { ++returns; };
    TRmtResult *address = handler.get();
    TRmtValue data, result;
    TRmtResult::Deliver(address, &TRmtResult::ReturnResult, nullptr, &data, &result);
    EXPECT_EQ(returns, 1);
    handler.reset();
    EXPECT_FALSE(TRmtResult::Registered(address));
    TRmtResult::Deliver(address, &TRmtResult::ReturnResult, nullptr, &data, &result);
    EXPECT_EQ(returns, 1);
    // A handler without the event set does nothing either.
    TRmtResult quiet;
    quiet.AbortCall(nullptr, &data, nullptr);
}

TEST(FunctionGroups, LinksRefuseLoops)
{
    TRmtFunctionGroup top, middle, other;
    NamedFunction f(QStringLiteral("f"));
    middle.SetParentGroup(&top);
    f.SetParentGroup(&middle);
    EXPECT_EQ(middle.Members().Get(0), &f);
    EXPECT_EQ(messageOf([&] { f.SetHelperGroup(&middle); }),
              "Can not use same Group as ParentGroup and HelperGroup.");
    EXPECT_EQ(messageOf([&] { top.SetParentGroup(&middle); }), "Circular FunctionGroup reference!");
    EXPECT_EQ(messageOf([&] { top.SetHelperGroup(&middle); }), "Circular FunctionGroup reference!");
    // The failed move has already left the old parent.
    other.SetParentGroup(&top);
    EXPECT_EQ(messageOf([&] { other.SetParentGroup(&other); }), "Circular FunctionGroup reference!");
    EXPECT_EQ(other.ParentGroup(), nullptr);
    EXPECT_EQ(top.Members().Count(), 1);
    {
        TRmtFunctionGroup helper;
        f.SetHelperGroup(&helper);
        EXPECT_EQ(helper.Users().Get(0), &f);
    }
    EXPECT_EQ(f.HelperGroup(), nullptr);
}

TEST(FunctionGroups, ExecuteCallsInsideValues)
{
    TRmtFunctionGroup group, helper;
    NamedFunction add(QStringLiteral("add")), hello(QStringLiteral("hello")), late(QStringLiteral("late"));
    add.SetParentGroup(&group);
    hello.SetParentGroup(&group);
    late.SetParentGroup(&helper);
    group.SetHelperGroup(&helper);
    EXPECT_TRUE(group.HasFunction(QStringLiteral("late")));

    // A record holding a call whose parameter is itself a call, an array of calls and a data set.
    TRmtRecord record;
    TRmtFunctionInfo *outer = record.NewFunction(QStringLiteral("res"), QStringLiteral("add"));
    outer->SetInteger(QStringLiteral("a"), 2);
    TRmtFunctionInfo *inner = outer->NewFunction(QStringLiteral("b"), QStringLiteral("add"));
    inner->SetInteger(QStringLiteral("a"), 3);
    inner->SetInteger(QStringLiteral("b"), 4);
    TRmtArray *list = record.NewArray(QStringLiteral("list"));
    list->NewFunction(0, QStringLiteral("hello"));
    list->NewFunction(1, QStringLiteral("late"));
    list->SetInteger(2, 9);
    EXPECT_EQ(group.ExecuteResult(nullptr, &record, false), nullptr);
    EXPECT_EQ(record.ToCodeString(), "RE=2;res:I=9;list:AR=3;T=10\"hello done\";T=9\"late done\";I=9;");

    TRmtValue call(std::make_unique<TRmtFunctionInfo>(QStringLiteral("nobody")));
    EXPECT_EQ(messageOf([&] { group.ExecuteResult(nullptr, &call, false); }), "Function \"nobody\" not found.");
    int wrongCalls = 0;
    group.OnWrongCall = [&](TRmtConnection *, TRmtFunctionInfo &, TRmtValue &) { ++wrongCalls; };
    messageOf([&] { group.ExecuteResult(nullptr, &call, false); });
    EXPECT_EQ(wrongCalls, 1);
}

TEST(FunctionGroups, BeforeExecuteAsksOnlyMembersThatKnowTheName)
{
    TRmtFunctionGroup group;
    NamedFunction first(QStringLiteral("first")), second(QStringLiteral("second"));
    first.SetParentGroup(&group);
    second.SetParentGroup(&group);
    TRmtFunctionInfo call(QStringLiteral("second"));
    TRmtCommandInfo context{nullptr, nullptr, &group};
    TRmtValue result;
    EXPECT_TRUE(group.ExecuteCall(context, call, result));
    EXPECT_EQ(first.runs, 1);
    QStringList seen;
    group.BeforeExecute = [&](TRmtConnection *, TRmtFunctionInfo &p, TRmtValue &) { seen << p.FunctionName; };
    group.AfterExecute = [&](TRmtConnection *, TRmtFunctionInfo &, TRmtValue &r) { seen << r.GetText(); };
    EXPECT_TRUE(group.ExecuteCall(context, call, result));
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(seen, QStringList({"second", "second done"}));
}
