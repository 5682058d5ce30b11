#pragma once
// A choice between two texts.

#include <QString>

inline QString IfThenStr(bool Flag, const QString &TrueText, const QString &FalseText)
{
    return Flag ? TrueText : FalseText;
}
