/*
 * Fills the login record by asking TCommonClass for each system value; only the program version
 * comes from the caller.
 */
#include "protocol/LoginClientInfo.h"

#include "core/CommonClass.h"

TLoginClientInfo TLoginClientInfo::FromSystem(const QString &programVersion)
{
    TLoginClientInfo info;
    info.LanguageName = TCommonClass::GetSystemLanguageName();
    info.LanguageAbbr = TCommonClass::GetSystemLanguageAbbr();
    info.SystemVersion = TCommonClass::GetOSDescription();
    info.ProgramVersion = programVersion;
    info.BrowserVersion = TCommonClass::GetIEVersion();
    TCommonClass::TMemoryStatus memory;
    TCommonClass::GetMemoryStatus(memory);
    info.TotalMemory = memory.TotalPhys;
    QString identifier, vendor;
    // Only processor 0 is asked; identifier and vendor are there because the call fills them, and
    // are dropped.
    TCommonClass::GetCPUInfo(0, info.ProcessorName, identifier, vendor);
    info.ProcessorName = info.ProcessorName.trimmed();
    return info;
}
