#pragma once
// What the client tells the session server about itself when it completes a login: language,
// system and program versions, memory and processor, read from this machine.

#include <QString>
#include <QtGlobal>

struct TLoginClientInfo
{
    QString LanguageName;    // the system's default language, by name
    QString LanguageAbbr;    // its three-letter abbreviation
    QString SystemVersion;   // the operating system's description
    QString ProgramVersion;  // this program's version
    QString BrowserVersion;  // the web engine's version; empty when there is none
    quint64 TotalMemory = 0; // physical memory in bytes
    QString ProcessorName;

    // Reads this machine (locale, /proc/meminfo, /proc/cpuinfo, kernel and distribution).
    static TLoginClientInfo FromSystem(const QString &programVersion);
};
