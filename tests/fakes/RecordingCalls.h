/*
 * Turns each recorded call into one line of text in Calls and supplies scripted return values from
 * Results. A deriving fake passes its operation and arguments to Record() and can answer with
 * NextResult(), so a test fills Results beforehand and compares Calls afterwards.
 */
#pragma once
// The call log shared by the recording fakes of the services interfaces.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <type_traits>

class RecordingCalls
{
public:
    QStringList Calls;
    std::deque<int> Results;

    // The ids of records, comma-separated, for calls that hand over people.
    template<class Records> static QByteArray IdsOf(const Records &records)
    {
        QByteArrayList ids;
        for (const auto &r : records)
            ids << r.UID();
        return ids.join(',');
    }

protected:
    template<class... Args> void Record(const char *operation, const Args &...args)
    {
        QStringList line{QString::fromLatin1(operation)};
        (AppendText(line, args), ...);
        Calls << line.join(QLatin1Char(' '));
    }
    // Results are used up from the front, then 1 is the answer: with 0 and 5 queued, successive
    // calls give 0, 5, 1, 1.
    int NextResult()
    {
        if (Results.empty())
            return 1;
        const int result = Results.front();
        Results.pop_front();
        return result;
    }

private:
    template<class T> static void AppendText(QStringList &line, const T &value)
    {
        // bool is tested before the integral case, which would also match it and log 1 instead of
        // true. Types match exactly, so a pointer to a QWidget subclass is logged as <>.
        if constexpr (std::is_same_v<T, QByteArray>)
            line << QString::fromUtf8(value);
        else if constexpr (std::is_same_v<T, QString>)
            line << value;
        else if constexpr (std::is_same_v<T, bool>)
            line << QString::fromLatin1(value ? "true" : "false");
        else if constexpr (std::is_integral_v<T>)
            line << QString::number(value);
        else if constexpr (std::is_enum_v<T>)
            line << QString::number(int(value));
        else if constexpr (std::is_same_v<T, QWidget *>)
            line << (value ? value->objectName() : QStringLiteral("null"));
        else
            line << QStringLiteral("<>");
    }
};
