#pragma once
// Helpers of the packet tests: local (code page 949) texts from UTF-8 literals, and the header
// tokens of a frame.

#include "core/Cp949.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

inline QByteArray local(const char *utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

inline QByteArrayList headerTokens(const QByteArray &frame)
{
    return frame.left(frame.indexOf("\r\n")).split(' ');
}

inline QByteArray bodyOf(const QByteArray &frame)
{
    return frame.mid(frame.indexOf("\r\n\r\n") + 4);
}
