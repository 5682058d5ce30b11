#pragma once
// The JSON form of values: written as 7-bit text (every other character as a \u escape) and read
// back from wide text by a reader of our own. Every string-valued kind reads back as Text. The
// member functions to_JSON and from_JSON of TRmtValueObject land here.

#include "remote/Lib/RmtContainers.h"

#include <QByteArray>
#include <QStringView>

// Appends the object's JSON text ("null" for none).
void WriteJSON(QByteArray &buffer, const TRmtValueObject *obj);
QByteArray ToJSONString(const TRmtValueObject *obj);

// A new object of the kind found at at (white space before and after skipped), filled; none for
// null. Errors raise ERmtInfo (conversions EConvertError).
TRmtValuePtr ObjectFromJSON(QStringView data, qsizetype &at);
