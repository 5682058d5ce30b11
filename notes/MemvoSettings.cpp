/*
 * Keeps one user's settings, the autorun entry and texts left unsaved at the program's end in the
 * registry. Code that writes or deletes goes through onKey, which opens the key, creates it if
 * needed, and logs errors; KeptNotes and IsAutorun open read-only and catch their own. KeyOf
 * supplies the key, and an empty key makes each operation do nothing and report nothing found or
 * done. Kept note texts lie in subkeys of the same key, and KeptNotes returns the readable ones
 * and drops the rest.
 */
#include "notes/MemvoSettings.h"
#include "core/LogThread.h"
#include "notes/CommonClassLite.h"
#include "notes/NoteFiles.h"
#include "platform/Registry.h"

namespace memvo {

namespace {

void logError(const char *operation, const char *what)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TMemvoSettings.") + QLatin1String(operation) +
                                                 QStringLiteral(" > ") + QString::fromUtf8(what));
}

// Each value on its own: one of another type does not stop the others.
template<class Read> void readIfPresent(const platform::Registry &reg, const char *name, Read read)
{
    const QString value = QLatin1String(name);
    // A missing value leaves its target untouched, so whatever the caller put there before stands
    // as the default.
    if (!reg.valueExists(value))
        return;
    // Caught here because the handler in onKey lies outside the whole operation: an exception
    // reaching it would skip all the values still to be read.
    try {
        read(value);
    } catch (const std::exception &e) {
        logError("Read", e.what());
    }
}

// Runs operation on the key, opened (created); errors are logged and go no further.
template<class Operation> void onKey(const QString &key, const char *name, Operation operation)
{
    if (key.isEmpty())
        return;
    try {
        platform::Registry reg;
        // When the key cannot be opened without an exception, the operation is skipped and nothing
        // is logged. Callers therefore start their result as false or empty and set it inside the
        // operation.
        if (reg.openKey(key, true))
            operation(reg);
    } catch (const std::exception &e) {
        logError(name, e.what());
    }
}

} // namespace

QString TMemvoSettings::KeyOf(const QString &userId, int plugInId)
{
    // The id becomes part of the registry path, so one that fails the check gives no path at all.
    if (!IsValidUserId(userId))
        return {};
    return QStringLiteral("\\Software\\Tavin Messenger\\User\\%1\\plugin\\%2").arg(userId).arg(plugInId);
}

void TMemvoSettings::Read(const QString &key, TMemvoContext &context)
{
    onKey(key, "Read", [&](platform::Registry &reg) {
        readIfPresent(reg, "TrayiconDblClick", [&](const QString &n) { TrayDblClickNewNote = reg.readInteger(n); });
        readIfPresent(reg, "SizeW", [&](const QString &n) { context.SizeW = reg.readInteger(n); });
        readIfPresent(reg, "SizeH", [&](const QString &n) { context.SizeH = reg.readInteger(n); });
        readIfPresent(reg, "FontName", [&](const QString &n) { context.DefaultFont.setFamily(reg.readString(n)); });
        readIfPresent(reg, "FontSize", [&](const QString &n) {
            const int size = reg.readInteger(n);
            // QFont::pointSize() is -1 for a font sized in pixels, and Write stores that number as
            // it is. The check keeps the present size in that case, since QFont wants a point size
            // above zero.
            if (size > 0)
                context.DefaultFont.setPointSize(size);
        });
        // The registry holds a signed integer, and the casts here and in Write carry the same 32
        // bits across: 0xFFFFFFFF is written as -1 and comes back as 0xFFFFFFFF.
        readIfPresent(reg, "FontColor",
                      [&](const QString &n) { context.DefaultFontColor = quint32(reg.readInteger(n)); });
        // The index selects one of the ten rows of NoteColors, so a stored 12 becomes 9 and a
        // stored -3 becomes 0.
        readIfPresent(reg, "ColorIndex",
                      [&](const QString &n) { context.DefaultColorIndex = qBound(0, reg.readInteger(n), 9); });
        readIfPresent(reg, "IsAllUseColor", [&](const QString &n) { context.Options.IsAllUseColor = reg.readBool(n); });
        readIfPresent(reg, "TypeSound", [&](const QString &n) { context.Options.TypeSound = reg.readBool(n); });
        readIfPresent(reg, "TypeNudge", [&](const QString &n) { context.Options.TypeNudge = reg.readBool(n); });
        readIfPresent(reg, "TypeMsg", [&](const QString &n) { context.Options.TypeMsg = reg.readBool(n); });
    });
}

void TMemvoSettings::Write(const QString &key, const TMemvoContext &context) const
{
    // The values share one operation without a guard for each. An exception from one write ends
    // it, and the values after that one keep what the registry held.
    onKey(key, "Write", [&](platform::Registry &reg) {
        reg.writeInteger(QStringLiteral("TrayiconDblClick"), TrayDblClickNewNote);
        reg.writeInteger(QStringLiteral("SizeW"), context.SizeW);
        reg.writeInteger(QStringLiteral("SizeH"), context.SizeH);
        reg.writeString(QStringLiteral("FontName"), context.DefaultFont.family());
        reg.writeInteger(QStringLiteral("FontSize"), context.DefaultFont.pointSize());
        reg.writeInteger(QStringLiteral("FontColor"), int(context.DefaultFontColor));
        reg.writeInteger(QStringLiteral("ColorIndex"), context.DefaultColorIndex);
        reg.writeBool(QStringLiteral("IsAllUseColor"), context.Options.IsAllUseColor);
        reg.writeBool(QStringLiteral("TypeSound"), context.Options.TypeSound);
        reg.writeBool(QStringLiteral("TypeNudge"), context.Options.TypeNudge);
        reg.writeBool(QStringLiteral("TypeMsg"), context.Options.TypeMsg);
    });
}

void TMemvoSettings::WriteTransparency(const QString &key, int level)
{
    // This value is written by itself; neither Read nor Write touches it.
    onKey(key, "WriteTransparency",
          [&](platform::Registry &reg) { reg.writeInteger(QStringLiteral("TransparentValue2"), level); });
}

bool TMemvoSettings::AddUnsavedAtEnd(const QString &key, const QString &text)
{
    bool added = false;
    onKey(key, "AddUnsavedAtEnd", [&](platform::Registry &reg) {
        const QString name = QStringLiteral("UnsavedAtEnd");
        // Ends without a start between them (the messenger locked twice) each keep theirs.
        const QString before = reg.valueType(name) == platform::RegValueType::String ? reg.readString(name) : QString();
        // With "A" stored and "B" added the value becomes "A", an empty line, then "B". A value of
        // another type counts as empty and is replaced.
        const QString all = before.isEmpty() ? text : before + QStringLiteral("\r\n\r\n") + text;
        reg.writeString(name, all);
        // Reading the value back decides the result. An exception on the way leaves added false,
        // so the caller learns that the text was not kept.
        added = reg.readString(name) == all;
    });
    return added;
}

QString TMemvoSettings::TakeUnsavedAtEnd(const QString &key)
{
    QString text;
    onKey(key, "TakeUnsavedAtEnd", [&](platform::Registry &reg) {
        const QString name = QStringLiteral("UnsavedAtEnd");
        // Leaves the lambda only; the method then returns the empty text.
        if (!reg.valueExists(name))
            return;
        // The text is taken before the value is deleted, so an exception from the deletion still
        // hands it to the caller. A value of another type is removed without being returned.
        if (reg.valueType(name) == platform::RegValueType::String)
            text = reg.readString(name);
        reg.deleteValue(name);
    });
    return text;
}

namespace {

const QString KeptFolder = QStringLiteral("\\UnsavedNotes");

QString keptKey(const QString &key, const QString &code)
{
    return key + KeptFolder + QLatin1Char('\\') + code;
}

} // namespace

bool TMemvoSettings::KeepNote(const QString &key, const QString &userId, const TKeptNote &note)
{
    // The code names a subkey, so it must have the form of a note code. An empty rich text is
    // refused because KeptNotes takes emptiness as the sign of an unreadable entry.
    if (key.isEmpty() || !TCommonClassLite::IsNoteCode(note.Code) || note.RichText.isEmpty())
        return false;
    bool kept = false;
    // Opening creates the subkey; keeping the same code again overwrites the earlier entry.
    onKey(keptKey(key, note.Code), "KeepNote", [&](platform::Registry &reg) {
        reg.writeString(QStringLiteral("Title"), note.Title);
        reg.writeString(QStringLiteral("LastModifyDate"), TCommonClassLite::FormatDateTimeLong(note.LastModifyDate));
        // Last: an entry without its text is no entry.
        const QByteArray text = EncodeNoteFile(note.RichText, userId);
        reg.writeBinary(QStringLiteral("RichText"), text);
        // Compares the enciphered bytes, so true means that the registry gave back exactly what
        // was written.
        kept = reg.readBinary(QStringLiteral("RichText")) == text;
    });
    return kept;
}

QList<TKeptNote> TMemvoSettings::KeptNotes(const QString &key, const QString &userId)
{
    QList<TKeptNote> notes;
    QStringList codes, unreadable;
    try {
        platform::Registry reg;
        // The folder is opened read-only and only if it exists, so looking for kept notes does not
        // create it.
        if (key.isEmpty() || !reg.keyExists(key + KeptFolder) || !reg.openKeyReadOnly(key + KeptFolder))
            return notes;
        codes = reg.subKeyNames();
    } catch (const std::exception &e) {
        logError("KeptNotes", e.what());
    }
    for (const QString &code : codes) {
        TKeptNote note;
        note.Code = code;
        // One try for each entry: an error in one is logged and the loop goes on with the next.
        try {
            platform::Registry entry;
            // If a condition fails, RichText stays empty, which marks the entry as unreadable
            // below.
            if (TCommonClassLite::IsNoteCode(code) && entry.openKeyReadOnly(keptKey(key, code)) &&
                entry.valueType(QStringLiteral("RichText")) == platform::RegValueType::Binary) {
                // The text is read before the title and date. If one of those throws, RichText is
                // already filled and the note is still returned, with the fields read so far.
                note.RichText = DecodeNoteFile(entry.readBinary(QStringLiteral("RichText")), userId);
                note.Title = entry.readString(QStringLiteral("Title"));
                note.LastModifyDate =
                    TCommonClassLite::ReadDateTime(entry.readString(QStringLiteral("LastModifyDate")));
            }
        } catch (const std::exception &e) {
            logError("KeptNotes", e.what());
        }
        if (note.RichText.isEmpty())
            unreadable << code;
        else
            notes << note;
    }
    // Dropped after the loop, when the entries have been read and the list of subkeys is no longer
    // in use. Subkeys whose name is not a note code go the same way.
    for (const QString &code : unreadable) {
        TLogThread::Log(
            QStringLiteral("ERROR"),
            QStringLiteral("TMemvoSettings.KeptNotes > the kept text of note %1 cannot be read; dropped").arg(code));
        DropKeptNote(key, code);
    }
    return notes;
}

void TMemvoSettings::DropKeptNote(const QString &key, const QString &code)
{
    // With an empty code, keptKey would give a path that names no single entry.
    if (code.isEmpty())
        return;
    // The user's settings key is opened rather than the entry, because onKey would create the
    // entry just to delete it.
    onKey(key, "DropKeptNote", [&](platform::Registry &reg) {
        if (reg.keyExists(keptKey(key, code)))
            reg.deleteKey(keptKey(key, code));
    });
}

void TMemvoSettings::DropKeptNotes(const QString &key)
{
    onKey(key, "DropKeptNotes", [&](platform::Registry &reg) {
        if (reg.keyExists(key + KeptFolder))
            reg.deleteKey(key + KeptFolder);
    });
}

bool TMemvoSettings::IsAutorun(const QString &key)
{
    if (key.isEmpty())
        return false;
    try {
        platform::Registry reg;
        // Only the presence of the two values counts, not their content, so the empty text that
        // SetAutorun writes is enough. The key is not created by asking.
        return reg.keyExists(key) && reg.openKeyReadOnly(key) && reg.valueExists(QStringLiteral("Autorun")) &&
               reg.valueExists(QStringLiteral("Name"));
    } catch (const std::exception &e) {
        logError("IsAutorun", e.what());
        return false;
    }
}

void TMemvoSettings::SetAutorun(const QString &key, bool on, const QString &plugInName)
{
    onKey(key, "SetAutorun", [&](platform::Registry &reg) {
        if (on) {
            reg.writeString(QStringLiteral("Autorun"), QString());
            reg.writeString(QStringLiteral("Name"), plugInName);
        } else {
            // Removing this one value is enough, since IsAutorun needs both; Name may stay behind.
            reg.deleteValue(QStringLiteral("Autorun"));
        }
    });
}

} // namespace memvo
