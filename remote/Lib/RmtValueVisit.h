#pragma once
// One dispatch by class for the text encodings that write a value tree: a holder is looked
// through, a bare data row refused, and every other object goes to the visitor's member for its
// class (Null, DataSet, FunctionCall, Record, Array, Scalar).

#include "remote/Lib/RmtContainers.h"

template<class Visitor> void VisitValueForWriting(const TRmtValueObject *obj, const char *operation, Visitor &&visitor)
{
    if (const auto *holder = dynamic_cast<const TRmtAbsValue *>(obj))
        obj = holder->GetObject();
    if (!obj)
        return visitor.Null();
    if (const auto *dataSet = dynamic_cast<const TRmtDataSet *>(obj))
        return visitor.DataSet(*dataSet);
    if (dynamic_cast<const TRmtDataRow *>(obj))
        throw ERmtInfo(QStringLiteral("%1 method not available for TRmtDataRow").arg(QLatin1StringView(operation)));
    if (const auto *call = dynamic_cast<const TRmtFunctionInfo *>(obj))
        return visitor.FunctionCall(*call);
    if (const auto *record = dynamic_cast<const TRmtRecord *>(obj))
        return visitor.Record(*record);
    if (const auto *array = dynamic_cast<const TRmtArray *>(obj))
        return visitor.Array(*array);
    visitor.Scalar(dynamic_cast<const TRmtSimpleValue &>(*obj));
}
