/*
 * Saves a note's unsaved text as one small binary record per file and later feeds those records to
 * the settings. Write builds the record in memory and stores it through the room it is given;
 * MoveIntoSettings reads the same fields back and deletes a file only once the settings have
 * accepted its note. Both share the signature, the suffix, the stream version and the field order,
 * so these must change together.
 */
#include "notes/KeptNoteFiles.h"

#include "core/LogThread.h"
#include "notes/CommonClassLite.h"
#include "notes/NoteFiles.h"
#include "platform/WholeFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace memvo::KeptNoteFiles {

namespace {

const QByteArray Signature = "MEMVO KEPT NOTE 1";
const QString Suffix = QStringLiteral(".kept");

void logError(const QString &text)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("KeptNoteFiles > ") + text);
}

} // namespace

bool Write(const QString &folder, const QString &name, const QString &token, const QString &userId,
           const TKeptNote &note, platform::KeptRoom &room)
{
    // An empty text is refused because MoveIntoSettings treats an empty decoded text as
    // unreadable. These refusals return false without a log entry.
    if (folder.isEmpty() || name.isEmpty() || !TCommonClassLite::IsNoteCode(note.Code) || note.RichText.isEmpty() ||
        !QDir().mkpath(folder))
        return false;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The fixed version keeps the layout the same across Qt releases; the reader sets the same
    // one.
    out.setVersion(QDataStream::Qt_6_0);
    out << Signature << note.Code << note.Title << TCommonClassLite::FormatDateTimeLong(note.LastModifyDate)
        << EncodeNoteFile(note.RichText, userId);
    const QString path = QDir(folder).filePath(name + QLatin1Char('~') + token + QLatin1Char('~') + note.Code + Suffix);
    QString error;
    // Permissions are narrowed before the first byte is written. The error number goes back to the
    // room, the error text to the log entry below.
    const bool written = room.writeInRoom(bytes.size(), [&](int &errorNumber) {
        platform::WholeFileWriter file(path);
        if (file.open() && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(bytes) &&
            file.commitUnsynced()) {
            if (file.syncFailed())
                logError(QStringLiteral("the text of note %1 is kept, but the disk did not sync it").arg(note.Code));
            return true;
        }
        error = file.errorString();
        errorNumber = file.errorNumber();
        return false;
    });
    if (!written)
        logError(QStringLiteral("cannot keep the text of note %1: %2").arg(note.Code, error));
    return written;
}

void MoveIntoSettings(const QString &folder, const QString &name, const QString &key, const QString &userId)
{
    if (folder.isEmpty() || name.isEmpty())
        return;
    const QDir dir(folder);
    // The tilde in the pattern keeps the name memo from also taking the files of memo2.
    for (const QString &file :
         dir.entryList({name + QStringLiteral("~*") + Suffix}, QDir::Files | QDir::CaseSensitive, QDir::Name)) {
        const QString path = dir.filePath(file);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        QDataStream stream(in.readAll());
        in.close();
        stream.setVersion(QDataStream::Qt_6_0);
        QByteArray signature, enciphered;
        QString date;
        TKeptNote note;
        // The order must match Write. A QDataStream keeps its first error, so one status test
        // after all the reads also catches a file cut short.
        stream >> signature >> note.Code >> note.Title >> date >> enciphered;
        note.RichText = DecodeNoteFile(enciphered, userId);
        note.LastModifyDate = TCommonClassLite::ReadDateTime(date);
        if (stream.status() != QDataStream::Ok || signature != Signature || note.RichText.isEmpty()) {
            logError(QStringLiteral("cannot read ") + path);
            // QFile::rename does not replace an existing file, so an earlier one set aside must go
            // first. The new ending no longer matches the pattern, so later starts pass it over.
            QFile::remove(path + QStringLiteral(".unreadable"));
            QFile::rename(path, path + QStringLiteral(".unreadable"));
            continue;
        }
        if (!TMemvoSettings::KeepNote(key, userId, note)) {
            logError(QStringLiteral("the settings do not take ") + path + QStringLiteral(" now"));
            continue;
        }
        // Removal comes last: if the program ends before it, the file is still there and is
        // offered to the settings again.
        QFile::remove(path);
    }
}

} // namespace memvo::KeptNoteFiles
