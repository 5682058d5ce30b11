#include "core/CommonClass.h"

#include "core/AppInfo.h"

#include <QDir>
#include <QFile>
#include <mutex>
#include <stdexcept>

namespace {

// One lock for every write to a log file, so queued writes and the logger's own error writes
// (which bypass the queue) never interleave inside one file.
std::mutex &fileMutex()
{
    static std::mutex m;
    return m;
}

QDateTime orNow(const QDateTime &when)
{
    return when.isValid() ? when : QDateTime::currentDateTime();
}

// Kinds become file names: only plain words are accepted.
bool isPlainWord(const QString &kind)
{
    if (kind.isEmpty() || kind.size() > 32)
        return false;
    for (QChar c : kind) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

QByteArray entryBytes(const QDateTime &when, const QString &text)
{
    return (TCommonClass::LogStamp(when) + QLatin1Char(' ') + text).toUtf8() + "\r\n";
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// The log's stamps and file names are written from their date's numbers, not through the
// locale's date formatting, which the log's thread would otherwise share with every thread that
// formats a date at the same time.
QString TCommonClass::LogStamp(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf("[%04d-%02d-%02d %02d:%02d:%02d:%03d]", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), t.msec());
}

QString TCommonClass::DatedFileName(const QString &suffix, const QDateTime &when)
{
    const QDate d = orNow(when).date();
    return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day()) + suffix;
}

bool TCommonClass::WriteLog(const QString &subDir, const QString &kind, const QString &text, const QDateTime &when)
{
    if (!isPlainWord(kind))
        return true; // not a log kind: nothing to write
    const QDateTime now = orNow(when);
    const QString root = DataRoot(PublishedAppInfo());
    QString folder;
    if (root.isEmpty()) {
        const QString local = LocalAppDataFolder();
        if (local.isEmpty())
            return false;
        folder = local + AppDataName();
    } else {
        folder = root + subDir;
    }
    std::lock_guard lock(fileMutex());
    if (!QDir().mkpath(folder))
        return false;
    QFile file(folder + QLatin1Char('/') + kind + DatedFileName(QStringLiteral(".log"), now));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return false;
    const QByteArray entry = entryBytes(now, text);
    // A full disk shows only when the buffered bytes reach the file.
    return file.write(entry) == entry.size() && file.flush();
}

bool TCommonClass::WriteErrorLog(const QString &subDir, const QString &text, const QString &errorCode,
                                 const QDateTime &when)
{
    if (errorCode.isEmpty())
        return WriteLog(subDir, QStringLiteral("ERROR"), text, when);
    return WriteLog(subDir, QStringLiteral("ERROR"),
                    text + QStringLiteral(" - Error Code(") + errorCode + QLatin1Char(')'), when);
}

bool TCommonClass::WriteEventLog(const QString &subDir, const QString &text, const QDateTime &when)
{
    return WriteLog(subDir, QStringLiteral("EVENT"), text, when);
}

bool TCommonClass::WriteInfoLog(const QString &subDir, const QString &text, const QDateTime &when)
{
    return WriteLog(subDir, QStringLiteral("INFO"), text, when);
}

void TCommonClass::WriteOnceLog(const QString &subDir, const QString &text, const QDateTime &when)
{
    const QString dataDir = PublishedAppInfo().DataDir;
    // Never fall back to a folder relative to the working directory.
    if (dataDir.isEmpty() || QDir::isRelativePath(dataDir))
        throw std::runtime_error("the data folder is not set");
    const QDateTime now = orNow(when);
    const QString folder = dataDir + subDir;
    std::lock_guard lock(fileMutex());
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the log folder");
    QFile file(folder + QStringLiteral("/ONCE") + DatedFileName(QStringLiteral(".log"), now));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.write(entryBytes(now, text)) < 0)
        throw std::runtime_error(file.errorString().toStdString());
}
