// Feeds records to the receiving side of a transfer between two messengers. The input is a list
// of compact records (a kind byte, three command letters, a 32-bit index, a length byte and
// that many data bytes), each expanded to a whole record of its kind. Nothing may crash, and no
// file may appear outside the receiving folder.

#include "FuzzSupport.h"
#include "core/LogThread.h"
#include "transfer/FileTransferThread.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

namespace {

// A connection that takes every write and has nothing to read.
class SinkStream final : public TPeerStream
{
public:
    Result ReadSome(char *, qint64, int, qint64 &got) override
    {
        got = 0;
        return Result::Closed;
    }
    Result WriteAll(const char *, qint64, int) override { return Result::Ok; }
    void Shutdown() override {}
};

QTemporaryDir *Root = nullptr;

QList<TFileTransferInfo> Entries(const QString &folder)
{
    QList<TFileTransferInfo> list;
    const char *names[] = {"dir", "dir/a.bin", "b.bin", "c.bin"};
    for (int i = 0; i < 4; ++i) {
        TFileTransferInfo e;
        e.Index = i;
        e.ParentIndex = i == 1 ? 0 : -1;
        e.Type = i == 0 ? QByteArray("D") : QByteArray();
        e.Size = e.TransferSize = i * 1000;
        e.Path = folder + QLatin1Char('/') + QLatin1String(names[i]);
        list.append(e);
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int appArgc = 1;
    static QCoreApplication app(appArgc, *argv);
    TLogThread::Shutdown();
    Root = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = Root->filePath(QStringLiteral("recv"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const bool relay = size > 0 && (data[0] & 1);
    TFileRecvTransferThread thread(nullptr, Entries(folder), relay, false, std::make_unique<SinkStream>());
    thread.SetResume(size > 0 && (data[0] & 2), folder);
    size_t at = 1;
    while (at + 9 <= size) {
        TPeerRecord record(relay);
        char command[4] = {char(data[at]), char(data[at + 1]), char(data[at + 2]), 0};
        const qint32 index = qFromLittleEndian<qint32>(data + at + 3);
        const int length = data[at + 7];
        at += 8;
        const int take = int(std::min<size_t>(size_t(length), size - at));
        record.SetHeader(2, command, index);
        record.SetText(QByteArray(reinterpret_cast<const char *>(data + at), take));
        at += size_t(take);
        thread.HandleRecord(record);
    }
    // Nothing outside the folder.
    QDirIterator it(Root->path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        FUZZ_CHECK(it.next().startsWith(folder + QLatin1Char('/')));
    return 0;
}
