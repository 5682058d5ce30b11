/*
 * Enciphers the queued files one after another on a worker thread, stops at the first failure and
 * posts one verdict to the owner's event loop. Init must come before start(), because run() reads
 * the same fields without a lock. An interrupted run reports nothing.
 */
#include "transfer/EncryptThread.h"

#include "transfer/DmFileEncrypt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

QString EncryptedCopyPath(const QString &tempFolder, const QString &sourcePath)
{
    const QFileInfo source(sourcePath);
    // The path is made absolute and cleaned first, so "/a/./x.txt" and "/a/x.txt" give one name:
    // 16 hex digits, "_", then "x.txt".
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(source.absoluteFilePath()).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(tempFolder).filePath(QString::fromLatin1(digest) + QLatin1Char('_') + source.fileName());
}

TEncryptThread::TEncryptThread(QObject *owner, std::function<void(bool, const QString &)> done)
    : FOwner(owner)
    , FDone(std::move(done))
{}

TEncryptThread::~TEncryptThread()
{
    // run() uses this object's members, so it must have ended before they are destroyed; the wait
    // can last as long as the current file takes.
    requestInterruption();
    wait();
}

void TEncryptThread::Init(const QStringList &paths, const QString &password, const QString &tempFolder)
{
    FPaths = paths;
    FPassword = password;
    FTempFolder = tempFolder;
}

void TEncryptThread::run()
{
    const TDmFileEncrypt *module = FModule ? FModule : DmFileEncrypt;
    bool ok = module != nullptr && QDir().mkpath(FTempFolder);
    QString failure = module ? QString() : QStringLiteral("no encryption module");
    for (const QString &path : std::as_const(FPaths)) {
        if (!ok || isInterruptionRequested())
            break;
        if (QFileInfo(path).isDir())
            continue;
        bool failed = false;
        QString result;
        module->EncryptFile(TDmFileEncrypt::etRijndael, FPassword, path, EncryptedCopyPath(FTempFolder, path), failed,
                            result);
        if (failed) {
            ok = false;
            failure = result;
        }
    }
    if (isInterruptionRequested())
        return;
    QPointer<QObject> owner = FOwner;
    if (!owner)
        return;
    // The queued call carries copies and not this, so it still works when the thread object is
    // deleted before the owner's loop gets to it.
    QMetaObject::invokeMethod(
        owner.data(),
        [owner, done = FDone, ok, failure] {
            if (owner && done)
                done(ok, failure);
        },
        Qt::QueuedConnection);
}
