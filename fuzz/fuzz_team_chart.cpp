// Reads arbitrary bytes as an organisation chart file: the first byte picks a zip (its one
// expected entry then parsed), a unit file or a member file, and the scope. Nothing may crash,
// every kept record must carry the fields its skip rules ask for, and nothing is written.

#include "FuzzSupport.h"
#include "core/LogThread.h"
#include "transfer/TeamChartFiles.h"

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
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    static const int scopes[] = {10, 14, 15, 0};
    TeamChartFiles::TScopeUser user;
    user.Scope = scopes[(data[0] >> 2) % 4];
    user.DeptCodes = QStringLiteral("U1");
    QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (mode == 0) {
        QByteArray xml;
        QString error;
        if (!TeamChartFiles::ExtractEntryFromBytes(input, QStringLiteral("TeamClass_O_k.xml"), xml, error))
            return 0;
        FUZZ_CHECK(xml.size() <= TeamChartFiles::MaxXmlBytes);
        input = xml;
    }
    if (mode == 2) {
        const TeamChartFiles::TMembers members = TeamChartFiles::ParseMembers(input, user);
        FUZZ_CHECK(members.Error.isEmpty() || members.Members.empty());
        for (const auto &m : members.Members)
            FUZZ_CHECK(!m->UID().isEmpty() && !m->GroupID().isEmpty() && !m->Name().isEmpty() && m->Kind() == 3);
        return 0;
    }
    const TeamChartFiles::TUnits units = TeamChartFiles::ParseUnits(input, user);
    FUZZ_CHECK(units.Error.isEmpty() || units.Units.empty());
    for (const auto &u : units.Units) {
        FUZZ_CHECK(!u->GroupID().isEmpty() && !u->Name().isEmpty() && u->Kind() == 3);
        FUZZ_CHECK(u->MsgLevel1vs1() == 1 || u->MsgLevel1vs1() == 2);
    }
    return 0;
}
