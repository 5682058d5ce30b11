// Reads arbitrary bytes as a plug-in package: the first byte picks a signature check (the rest as
// the signed bytes and a signature text) or an unpack into a fresh temporary folder. Nothing may
// crash, a refused archive writes nothing, and every written file lies inside the folder.

#include "FuzzSupport.h"
#include "core/LogThread.h"
#include "transfer/PlugInPackage.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>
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
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        static const QByteArray key = PlugInPackage::PublicKeyOf(QByteArray(32, '\x01'));
        const qsizetype cut = input.size() / 2;
        PlugInPackage::VerifySignature(input.left(cut), input.mid(cut), key);
        PlugInPackage::IsSafeRelativePath(QString::fromUtf8(input));
        return 0;
    }
    QTemporaryDir temp;
    FUZZ_CHECK(temp.isValid());
    const QString root = temp.path() + QStringLiteral("/out");
    QDir().mkpath(root);
    QStringList files;
    QString error;
    const int count = PlugInPackage::UnzipAll(input, root, files, error);
    QDirIterator it(temp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo found(it.next());
        FUZZ_CHECK(found.absoluteFilePath().startsWith(root));
        FUZZ_CHECK(!found.isSymLink());
    }
    if (count < 0)
        FUZZ_CHECK(files.isEmpty());
    for (const QString &name : files)
        FUZZ_CHECK(PlugInPackage::IsSafeRelativePath(name));
    return 0;
}
