#include "notes/NoteFiles.h"
#include "core/AppInfo.h"
#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "notes/CommonClassLite.h"
#include "notes/NoteStore.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cctype>

namespace memvo {

namespace {

constexpr int MaxUserIdLength = 30;

void logError(const char *operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("%1 > %2").arg(QLatin1String(operation), message));
}

// The cipher keys with the id's bytes as older builds did (code page 949).
QByteArray keyOf(const QString &userId)
{
    return Cp949::fromUnicode(userId);
}

bool renamePath(const QString &from, const QString &to)
{
    if (QDir().rename(from, to))
        return true;
    logError("TFrm_NewNote.MoveOlderStore", QStringLiteral("cannot rename %1 to %2").arg(from, to));
    return false;
}

// Re-keys one note file from the short id to the user id through the rich text reader, so the
// stored RTF is what this program writes.
bool moveNoteFile(const QString &from, const QString &to, const QString &oldKey, const QString &newKey)
{
    const QByteArray rtf = ReadNoteFile(from, oldKey);
    if (rtf.isEmpty())
        return false;
    TRichEdit editor;
    editor.SetRtf(rtf);
    return WriteNoteFile(to, editor.Rtf(), newKey);
}

// Whether the old store's copy of a note goes over the user's current one. The rows' times
// decide, as the rows' import decides; a note the user has no row of is compared by the time of
// its file. What stays is logged by the note's code.
bool OlderCopyReplaces(const TNotePaths &paths, TDm_History &store, const QFileInfo &oldFile,
                       const QHash<QString, QDateTime> &oldDates, const QString &target)
{
    const QString code = oldFile.completeBaseName();
    TNoteInfo current;
    QDateTime currentTime, oldTime = oldDates.value(code);
    if (store.LoadNote(paths.UserId, code, current)) {
        currentTime = current.LastModifyDate;
    } else if (QFileInfo::exists(target)) {
        currentTime = QFileInfo(target).lastModified();
        if (!oldTime.isValid())
            oldTime = oldFile.lastModified();
    } else {
        return true;
    }
    if (TDm_History::IsNewerCopy(oldTime, currentTime))
        return true;
    TLogThread::Log(QStringLiteral("INFO"),
                    QStringLiteral("TFrm_NewNote.MoveOlderStore > note %1 kept as it is: its copy of %2 is not "
                                   "older than the moved one of %3")
                        .arg(code, TCommonClassLite::FormatDateTimeLong(currentTime),
                             TCommonClassLite::FormatDateTimeLong(oldTime)));
    return false;
}

} // namespace

bool IsValidUserId(const QString &userId)
{
    if (userId.isEmpty() || userId.size() > MaxUserIdLength || userId.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : userId)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c.unicode() == 0x7F)
            return false;
    return true;
}

std::optional<TNotePaths> TNotePaths::ForUser(const QString &dataDir, const QString &userId)
{
    if (dataDir.isEmpty() || !IsValidUserId(userId))
        return std::nullopt;
    TNotePaths paths;
    paths.DataDir = dataDir.endsWith(QLatin1Char('/')) ? dataDir : dataDir + QLatin1Char('/');
    paths.NoteRoot = paths.DataDir + QStringLiteral("4");
    paths.UserFolder = paths.NoteRoot + QLatin1Char('/') + userId.toUpper();
    paths.Database = paths.UserFolder + QStringLiteral(".db");
    paths.UserId = userId;
    return paths;
}

QString TNotePaths::DefaultDataDir()
{
    const QString local = LocalAppDataFolder();
    if (local.isEmpty())
        return {};
    return (local.endsWith(QLatin1Char('/')) ? local : local + QLatin1Char('/')) + AppDataName() + QLatin1Char('/');
}

QString TNotePaths::NoteFile(const QString &code) const
{
    if (!TCommonClassLite::IsNoteCode(code))
        return {};
    return UserFolder + QLatin1Char('/') + code + QStringLiteral(".npd");
}

void TNotePaths::ForceFolders() const
{
    TCommonClassLite::ForceFolder(NoteRoot);
    TCommonClassLite::ForceFolder(UserFolder);
}

QByteArray TrimRichText(const QByteArray &rtf)
{
    qsizetype end = rtf.size();
    while (end > 0 && (rtf.at(end - 1) == ' ' || rtf.at(end - 1) == '\r' || rtf.at(end - 1) == '\n'))
        --end;
    return rtf.left(end);
}

QByteArray EncodeNoteFile(const QByteArray &rtf, const QString &key)
{
    return TEncryptClass::TwofishSHA256(TrimRichText(rtf), keyOf(key), true) + "\r\n";
}

bool IsWholeRtf(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return false;
    qsizetype end = rtf.size();
    while (end > 0 &&
           (rtf.at(end - 1) == '\0' || rtf.at(end - 1) == ' ' || rtf.at(end - 1) == '\r' || rtf.at(end - 1) == '\n'))
        --end;
    int depth = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            // "\binN" and a blank are followed by N bytes of any value.
            if (rtf.mid(i + 1, 3) == "bin" && i + 4 < end && std::isdigit(uchar(rtf.at(i + 4)))) {
                qsizetype at = i + 4;
                qint64 count = 0;
                while (at < end && std::isdigit(uchar(rtf.at(at))) && count <= end)
                    count = count * 10 + (rtf.at(at++) - '0');
                if (at < end && rtf.at(at) == ' ')
                    ++at;
                if (count > end - at)
                    return false;
                i = at + count - 1;
            } else {
                ++i; // an escaped brace or backslash, or the first letter of a word
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i == end - 1;
        }
    }
    return false;
}

QByteArray DecodeNoteFile(const QByteArray &file, const QString &key)
{
    QByteArray joined = file;
    joined.replace("\r", "").replace("\n", "");
    const QByteArray rtf = TrimRichText(TEncryptClass::TwofishSHA256(joined, keyOf(key), false));
    // The cipher carries no check of its own: another key yields noise, which is no RTF, and a
    // cut file yields the beginning of one, whose outermost group never closes.
    return IsWholeRtf(rtf) ? rtf : QByteArray();
}

bool WriteNoteFile(const QString &path, const QByteArray &rtf, const QString &key, QString *error)
{
    QString reason = QStringLiteral("the note has no file name");
    if (!path.isEmpty()) {
        platform::WholeFileWriter file(path);
        if (file.open() && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            file.write(EncodeNoteFile(rtf, key)) && file.commit())
            return true;
        reason = file.errorString();
    }
    logError("TFrm_NewNote.SaveNote", QStringLiteral("cannot write %1: %2").arg(path, reason));
    if (error)
        *error = reason;
    return false;
}

QByteArray ReadNoteFile(const QString &path, const QString &key)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return DecodeNoteFile(file.readAll(), key);
}

QByteArray NoteFileDigest(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(&file);
    return digest.result().toHex();
}

TNoteFileState ReadNoteFileState(const QString &path, const QString &key, QByteArray &rtf)
{
    rtf.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return TNoteFileState::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return TNoteFileState::Damaged;
    rtf = DecodeNoteFile(file.readAll(), key);
    return rtf.isEmpty() ? TNoteFileState::Damaged : TNoteFileState::Readable;
}

QString KeepDamagedNoteFile(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    if (QFileInfo::exists(aside) || !QFile::rename(path, aside)) {
        logError("TFrm_NewNote.LoadNote", QStringLiteral("the damaged note file %1 cannot be put aside").arg(path));
        return {};
    }
    return aside;
}

bool HasDamagedCopy(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return false;
    // The name is a note code and ".npd": nothing in it is a wildcard.
    return !info.dir().entryList({info.fileName() + QStringLiteral(".damaged*")}, QDir::Files | QDir::Hidden).isEmpty();
}

QStringList RemoveCutSaves(const QString &noteFolder)
{
    // A save writes an unnamed file and links it in beside the note as "<name>.XXXXXX" before
    // renaming it over the note (or writes under that name where unnamed files are not offered);
    // a run ended between the two leaves it for good.
    static const QRegularExpression cutSave(QStringLiteral("^([0-9A-Z]{20})\\.npd\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    if (noteFolder.isEmpty())
        return removed;
    const QFileInfoList files = QDir(noteFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = cutSave.match(file.fileName());
        if (!match.hasMatch() || !TCommonClassLite::IsNoteCode(match.captured(1)) || file.isSymLink())
            continue;
        if (QFile::remove(file.filePath()))
            removed << file.fileName();
        else
            logError("TFrm_Orlin_Memvo.OpenStore", QStringLiteral("cannot remove %1").arg(file.filePath()));
    }
    if (!removed.isEmpty())
        TLogThread::Log(QStringLiteral("INFO"), QStringLiteral("TFrm_Orlin_Memvo.OpenStore > removed what cut saves "
                                                               "left: %1")
                                                    .arg(removed.join(QStringLiteral(", "))));
    return removed;
}

QString ShortIdOf(const QString &userId)
{
    const qsizetype dot = userId.indexOf(QLatin1Char('.'));
    return dot < 0 ? userId : userId.mid(dot + 1);
}

void MoveOlderStore(const TNotePaths &paths, TDm_History &store)
{
    const QString shortId = ShortIdOf(paths.UserId);
    // An empty short id would name the note root itself.
    if (shortId == paths.UserId || !IsValidUserId(shortId) || !QDir(paths.DataDir).exists() ||
        !QDir(paths.NoteRoot).exists())
        return;
    const QString oldFolder = paths.NoteRoot + QLatin1Char('/') + shortId.toUpper();
    const QString oldDatabase = oldFolder + QStringLiteral(".db");
    // Both left-overs get their names back first: the files' move reads the old rows' times.
    if (QFileInfo(oldFolder + QStringLiteral("_BACKUP")).isDir())
        renamePath(oldFolder + QStringLiteral("_BACKUP"), oldFolder);
    if (QFileInfo(oldDatabase + QStringLiteral("_BACKUP")).isFile())
        renamePath(oldDatabase + QStringLiteral("_BACKUP"), oldDatabase);
    const bool hasOldDatabase = QFileInfo(oldDatabase).isFile();
    if (QFileInfo(oldFolder).isDir() && QFileInfo(paths.UserFolder).isDir()) {
        const QHash<QString, QDateTime> oldDates =
            hasOldDatabase ? store.ReadModifyDates(oldDatabase) : QHash<QString, QDateTime>();
        const QFileInfoList files = QDir(oldFolder).entryInfoList({QStringLiteral("*.npd")}, QDir::Files);
        for (const QFileInfo &file : files) {
            if (file.isSymLink())
                continue;
            const QString target = paths.UserFolder + QLatin1Char('/') + file.fileName();
            if (!OlderCopyReplaces(paths, store, file, oldDates, target))
                continue;
            if (!moveNoteFile(file.filePath(), target, shortId, paths.UserId))
                logError("TFrm_NewNote.MoveOlderStore", QStringLiteral("note file %1 not moved").arg(file.fileName()));
        }
        renamePath(oldFolder, oldFolder + QStringLiteral("_BACKUP2"));
    }
    if (hasOldDatabase) {
        store.ImportOldNotes(paths.UserId, oldDatabase);
        renamePath(oldDatabase, oldDatabase + QStringLiteral("_BACKUP2"));
    }
}

} // namespace memvo
