#pragma once
// The program's settings of one user: "\Software\Tavin Messenger\User\<id>\plugin\<plug-in id>"
// in the user's registry. Read once at start, written by the options dialog; a value that is
// missing or of another type keeps the default, and no registry error reaches the caller.

#include "notes/NoteContext.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace memvo {

// The text of a note that the program's end could not store, kept with the settings until the
// next start offers it back: the title, when it was typed and the rich text.
struct TKeptNote
{
    QString Code;
    QString Title;
    QDateTime LastModifyDate;
    QByteArray RichText;
};

struct TMemvoSettings
{
    int TrayDblClickNewNote = 1; // 1: a double click on the tray icon opens a new note, 0 the manager

    // The key of the user and plug-in; empty when the id cannot name a key.
    static QString KeyOf(const QString &userId, int plugInId);
    // The values present under key into the context and the tray choice (the key is created).
    void Read(const QString &key, TMemvoContext &context);
    // Every value the options dialog sets.
    void Write(const QString &key, const TMemvoContext &context) const;
    static void WriteTransparency(const QString &key, int level);
    // What the last end could not save, told at the next start: "UnsavedAtEnd" gets text added;
    // Take hands back what is there and removes it (empty when nothing is). Add is false when
    // the store did not take it.
    static bool AddUnsavedAtEnd(const QString &key, const QString &text);
    static QString TakeUnsavedAtEnd(const QString &key);
    // Unsaved texts, one subkey "UnsavedNotes\<Code>" each. The rich text is enciphered as a note
    // file is, keyed with the user id, and the settings store is the user's alone as the note
    // folder is: kept here, a text is no more open than in its note file. Keep is false when the
    // text could not be written whole; Kept skips (and removes) one that cannot be read back.
    static bool KeepNote(const QString &key, const QString &userId, const TKeptNote &note);
    static QList<TKeptNote> KeptNotes(const QString &key, const QString &userId);
    static void DropKeptNote(const QString &key, const QString &code);
    static void DropKeptNotes(const QString &key);
    // The messenger starts the plug-in at logon while both "Autorun" and "Name" exist.
    static bool IsAutorun(const QString &key);
    // On: "Autorun" as an empty text and "Name"; off: "Autorun" alone is removed.
    static void SetAutorun(const QString &key, bool on, const QString &plugInName);
};

} // namespace memvo
