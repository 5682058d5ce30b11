#pragma once
// Helpers of the wire-library tests: readable failure output for Qt strings, and the message of
// the error an action raises.

#include "fakes/QStringPrinter.h"
#include "remote/Lib/RmtErrors.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <ostream>

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"';
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7F)
            *out << c;
        else
            *out << "\\x"
                 << "0123456789ABCDEF"[(c >> 4) & 0xF] << "0123456789ABCDEF"[c & 0xF];
    }
    *out << '"';
}

// The message of the E that run raises, "<no error>" when it raises none.
template<class E = ERmtError> QString messageOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const E &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
