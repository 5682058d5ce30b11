#pragma once
// Text pieces shared by the XML-RPC and JSON forms of values: Base64, the XML escapes, the two
// date-time forms, and the bounded quoting of input in error texts.

#include "remote/Lib/RmtTextForms.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace RmtWireText {

// RFC 2045 Base64; lineLength > 0 breaks the text into lines of that many characters joined by
// CR LF, with no line end after the last one.
QByteArray Base64Encode(QByteArrayView bytes, int lineLength);
// Every character outside the alphabet is skipped; the output never outgrows the input.
QByteArray Base64Decode(QByteArrayView text);

// "&" and "<" replaced by their entities, nothing else.
QByteArray XmlEscape(QByteArrayView text);
// The five named entities, "&nbsp;" and "&#n;" (decimal, or "x" and hex) for 0 to 255; every other
// "&" sequence is kept as it stands.
QByteArray XmlUnescape(QByteArrayView text);

// yyyymmddThh:nn:ss; a time alone has the date 00000000, a date alone the time 00:00:00.
QByteArray FormatXmlRpcDateTime(TDateTime value);
// yyyy-mm-ddThh:nn:ss[.zzz], a date alone yyyy-mm-dd, a time alone hh:nn:ss[.zzz], 0 as empty.
QByteArray FormatJsonDateTime(TDateTime value);
// yyyymmdd or yyyy-mm-dd up to "T", then hh:nn:ss[.zzz] with any "+" suffix ignored; a text
// without "T" that has ":" is a time alone. EConvertError ending in "Invalid DateTime format.".
TDateTime ParseIsoDateTime(QByteArrayView text);

// At most the first 100 bytes of text taken from the input, as error texts quote it.
QString Quoted(QByteArrayView text);
QString Quoted(QStringView text);

} // namespace RmtWireText
