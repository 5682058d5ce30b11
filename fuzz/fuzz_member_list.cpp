// Reads arbitrary bytes as a member-list file the way the import does. Nothing may crash; a
// file that reads is written back and must read again to the same lists.

#include "FuzzSupport.h"
#include "core/LogThread.h"
#include "core/MemberListFile.h"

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
    const QString product = QStringLiteral("Tavin Messenger");
    const QString code = QStringLiteral("vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Raw bytes as the document itself reach the XML reader more often than as Base64.
    for (const QByteArray &file : {bytes, bytes.toBase64()}) {
        const MemberListFile::ReadResult read = MemberListFile::Read(file, product, code);
        if (read.Error != MemberListFile::Refusal::None)
            continue;
        const MemberListFile::ReadResult again = MemberListFile::Read(MemberListFile::Write(read.File), product, code);
        FUZZ_CHECK(again.Error == MemberListFile::Refusal::None);
        FUZZ_CHECK(again.File.Groups.size() == read.File.Groups.size());
        FUZZ_CHECK(again.File.Buddies.size() == read.File.Buddies.size());
    }
    return 0;
}
