// Reads arbitrary bytes as the plug-in catalogue ("plugin.ini") the way the plug-in host does:
// every section name and the keys of each. Nothing may crash, and every listed section exists.

#include "FuzzSupport.h"
#include "core/IniFile.h"
#include "core/LogThread.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int appArgc = 1;
    static QCoreApplication app(appArgc, *argv);
    TLogThread::Shutdown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.SetContents(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &section : ini.Sections()) {
        FUZZ_CHECK(ini.SectionExists(section));
        IniFile::ToInt32(section);
        for (const char *key : {"Use", "Level", "Type", "Name", "Version", "MinVersion", "ZipName", "UnzipName",
                                "UnzipPath"})
            ini.ReadString(section, QLatin1String(key), QString());
        ini.ReadInteger(section, QStringLiteral("Level"), 0);
    }
    return 0;
}
