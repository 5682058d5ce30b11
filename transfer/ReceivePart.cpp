#include "transfer/ReceivePart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReceivePart {

namespace {

constexpr QLatin1StringView Suffix{".orlin-part"};
// More receives of one file at a time than anyone starts.
constexpr int MaxHolders = 16;

} // namespace

namespace {

QByteArray Digest(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(4).toHex();
}

// The first 8 of a part name's 16 hex digits: those of every part of one target name.
QByteArray NameDigest(const QFileInfo &target)
{
    return Digest(QFile::encodeName(target.fileName()));
}

} // namespace

QString PathFor(const QString &target, const QByteArray &key, int n)
{
    const QFileInfo info(target);
    QByteArray identity = QFile::encodeName(info.fileName()) + '\0' + key;
    if (n > 0)
        identity += '\0' + QByteArray::number(n);
    // 16 hex digits: far below any limit on a name, and no two files meet by chance. The first
    // half names the target alone, so the parts of a file of any size are found by its name.
    return info.path() + QLatin1String("/.") + QLatin1String(NameDigest(info) + Digest(identity)) + Suffix;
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

namespace {

const QByteArray LengthKey = QByteArrayLiteral("length before a resume");

QString NotePath(const QString &target)
{
    return PathFor(target, LengthKey);
}

} // namespace

void RemoveLeft(const QString &target)
{
    const QFileInfo about(target);
    const QString note = NotePath(target);
    const QStringList names = QDir(about.path()).entryList(
        {QLatin1String(".") + QLatin1String(NameDigest(about)) + QLatin1String("????????") + Suffix},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = about.path() + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // A note of what a file under the name held is no part: it goes only with its cut-back.
        if (path == note || !IsPartName(name) || info.isSymLink() || !info.isFile())
            continue;
        QFile file(path);
        // Unlinked while held, so no receive takes it up in between.
        if (file.open(QIODevice::ReadOnly) && ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path);
    }
}

namespace {

// The file's identity: a note never cuts another file that took the name since.
QByteArray Identity(int handle)
{
    struct stat info = {};
    if (::fstat(handle, &info) != 0)
        return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

} // namespace

bool NoteLength(const QFile &file, QString &error)
{
    const QByteArray identity = Identity(file.handle());
    QFile note(NotePath(file.fileName()));
    if (identity.isEmpty() || QFileInfo(note.fileName()).isSymLink() ||
        !note.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = note.errorString();
        return false;
    }
    const QByteArray text = QByteArray::number(file.size()) + ' ' + identity + '\n';
    if (note.write(text) != text.size() || !note.flush() || ::fsync(note.handle()) != 0) {
        error = note.errorString();
        note.close();
        note.remove();
        return false;
    }
    return true;
}

void DropLengthNote(const QString &target)
{
    QFile::remove(NotePath(target));
}

bool RestoreNotedLength(const QString &target)
{
    const QString notePath = NotePath(target);
    const QFileInfo noteInfo(notePath);
    if (!noteInfo.isFile() || noteInfo.isSymLink())
        return true;
    QFile note(notePath);
    const QList<QByteArray> fields =
        note.open(QIODevice::ReadOnly) ? note.readAll().trimmed().split(' ') : QList<QByteArray>{};
    bool ok = fields.size() == 2;
    const qint64 length = ok ? fields[0].toLongLong(&ok) : -1;
    QFile file(target);
    if (QFileInfo(target).isSymLink() || !file.open(QIODevice::ReadWrite)) {
        // The file is gone (or is no longer one to write): nothing is left to cut back.
        if (!QFileInfo::exists(target))
            QFile::remove(notePath);
        return true;
    }
    // Held: a receive of this program is continuing it right now.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return true;
    if (ok && length >= 0 && fields[1] == Identity(file.handle()) && file.size() > length && !file.resize(length))
        return false;
    QFile::remove(notePath);
    return true;
}

} // namespace ReceivePart
