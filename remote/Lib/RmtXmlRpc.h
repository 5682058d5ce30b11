#pragma once
// The XML-RPC form of values: every value class written as an XML-RPC value, function calls as
// method calls, and a reader of our own over the bytes with the tolerance peers rely on (comments,
// declarations and processing instructions skipped, tag names compared in upper case, no
// attributes). The member functions to_XMLRPC and from_XMLrpc of TRmtValueObject land here.

#include "remote/Lib/RmtContainers.h"

#include <QByteArray>
#include <QByteArrayView>

// The XML declaration, CR LF and the object's XML-RPC text (the null text for none).
QByteArray ToXMLrpcString(const TRmtValueObject *obj);
// Appends the object's XML-RPC text (the null text for none).
void WriteXMLrpc(QByteArray &buffer, const TRmtValueObject *obj);

// A new object of the kind found at at, filled; none for a null value. at moves past the value and
// the white space after it. Errors raise ERmtInfo (conversions EConvertError); at is then left
// where the error was found.
TRmtValuePtr ObjectFromXMLrpc(QByteArrayView data, qsizetype &at);
