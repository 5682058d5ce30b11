#include "notes/NoteFiles.h"
#include "core/AppInfo.h"
#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "notes/CommonClassLite.h"
#include "notes/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

QByteArray DecodeNoteFile(const QByteArray &file, const QString &key)
{
    QByteArray joined = file;
    joined.replace("\r", "").replace("\n", "");
    const QByteArray rtf = TrimRichText(TEncryptClass::TwofishSHA256(joined, keyOf(key), false));
    // The cipher carries no check of its own: another key yields noise, which is no RTF.
    return rtf.startsWith("{\\rtf") ? rtf : QByteArray();
}

bool WriteNoteFile(const QString &path, const QByteArray &rtf, const QString &key)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logError("TFrm_NewNote.SaveNote", QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(EncodeNoteFile(rtf, key));
    if (!file.commit()) {
        logError("TFrm_NewNote.SaveNote", QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

QByteArray ReadNoteFile(const QString &path, const QString &key)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return DecodeNoteFile(file.readAll(), key);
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
    if (QFileInfo(oldFolder + QStringLiteral("_BACKUP")).isDir())
        renamePath(oldFolder + QStringLiteral("_BACKUP"), oldFolder);
    if (QFileInfo(oldFolder).isDir() && QFileInfo(paths.UserFolder).isDir()) {
        const QFileInfoList files = QDir(oldFolder).entryInfoList({QStringLiteral("*.npd")}, QDir::Files);
        for (const QFileInfo &file : files) {
            if (file.isSymLink())
                continue;
            const QString target = paths.UserFolder + QLatin1Char('/') + file.fileName();
            if (!moveNoteFile(file.filePath(), target, shortId, paths.UserId))
                logError("TFrm_NewNote.MoveOlderStore", QStringLiteral("note file %1 not moved").arg(file.fileName()));
        }
        renamePath(oldFolder, oldFolder + QStringLiteral("_BACKUP2"));
    }
    const QString oldDatabase = paths.NoteRoot + QLatin1Char('/') + shortId.toUpper() + QStringLiteral(".db");
    if (QFileInfo(oldDatabase + QStringLiteral("_BACKUP")).isFile())
        renamePath(oldDatabase + QStringLiteral("_BACKUP"), oldDatabase);
    if (QFileInfo(oldDatabase).isFile()) {
        store.ImportOldNotes(paths.UserId, oldDatabase);
        renamePath(oldDatabase, oldDatabase + QStringLiteral("_BACKUP2"));
    }
}

} // namespace memvo
