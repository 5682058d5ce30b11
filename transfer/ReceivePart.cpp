#include "transfer/ReceivePart.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

bool IsPartName(const QString &fileName)
{
    static const QRegularExpression form(QStringLiteral("^\\.[0-9a-f]{16}\\.orlin-part$"));
    return form.match(fileName).hasMatch();
}

QString ListedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!IsPartName(info.fileName()))
        return path;
    return path.left(path.size() - Suffix.size()) + QLatin1String("(1)") + Suffix;
}

void RemoveLeft(const QString &target, const QByteArray &key)
{
    for (int n = 0; n < MaxHolders; ++n) {
        const QString path = PathFor(target, key, n);
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        QFile file(path);
        // Unlinked while held, so no receive takes it up in between.
        if (file.open(QIODevice::ReadOnly) && ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path);
    }
}

} // namespace ReceivePart
