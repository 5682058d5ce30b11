#include "transfer/ReceivePart.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>

namespace ReceivePart {

namespace {

constexpr QLatin1StringView Suffix{".orlin-part"};
// More receives of one file at a time than anyone starts.
constexpr int MaxHolders = 16;

} // namespace

QString PathFor(const QString &target, const QByteArray &key, int n)
{
    const QFileInfo info(target);
    QByteArray identity = QFile::encodeName(info.fileName()) + '\0' + key;
    if (n > 0)
        identity += '\0' + QByteArray::number(n);
    // 16 hex digits: far below any limit on a name, and no two files meet by chance.
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).left(8).toHex();
    return info.path() + QLatin1String("/.") + QLatin1String(digest) + Suffix;
}

std::unique_ptr<QFile> Claim(const QString &target, const QByteArray &key, QString &error)
{
    error = QStringLiteral("every part name is held");
    for (int n = 0; n < MaxHolders; ++n) {
        const QString path = PathFor(target, key, n);
        const QFileInfo info(path);
        // Whatever else lies there is not a part this program wrote: it is passed by.
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            continue;
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadWrite)) {
            error = file->errorString();
            return nullptr;
        }
        if (::flock(file->handle(), LOCK_EX | LOCK_NB) == 0)
            return file;
    }
    return nullptr;
}

bool CopyPrefix(const QString &source, QFile &part, qint64 bytes, const std::function<bool()> &stop, QString &error)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly)) {
        error = from.errorString();
        return false;
    }
    if (!part.resize(0) || !part.seek(0)) {
        error = part.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0;) {
        if (stop && stop()) {
            error = QStringLiteral("stopped");
            return false;
        }
        const qint64 n = from.read(buffer.data(), qMin<qint64>(left, buffer.size()));
        if (n <= 0) {
            error = n < 0 ? from.errorString() : QStringLiteral("%1 ended early").arg(source);
            return false;
        }
        if (part.write(buffer.constData(), n) != n) {
            error = part.errorString();
            return false;
        }
        left -= n;
    }
    if (!part.flush()) {
        error = part.errorString();
        return false;
    }
    return true;
}

} // namespace ReceivePart
