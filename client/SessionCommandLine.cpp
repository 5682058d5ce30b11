/*
 * Builds escaped request lines for the session server and converts single fields between UTF-8,
 * code page 949 and numbers.
 */
#include "client/SessionCommandLine.h"

#include "core/Cp949.h"
#include "core/uType.h"

#include <QString>

QByteArray SessionCommandLine(const char *word, std::initializer_list<QByteArray> fields)
{
    QByteArray line(word);
    for (const QByteArray &field : fields)
        line += ' ' + EncodeDOP(field);
    return line + "\r\n";
}

QByteArray RecordText(const QByteArray &field)
{
    return Cp949::fromUnicode(QString::fromUtf8(field));
}

QByteArray FieldText(const QByteArray &recordText)
{
    return Cp949::toUnicode(recordText).toUtf8();
}

int NumberOr(const QByteArray &field, int fallback)
{
    // Blanks around the digits are ignored; an empty, non-numeric or overflowing field gives
    // fallback.
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    return ok ? value : fallback;
}
