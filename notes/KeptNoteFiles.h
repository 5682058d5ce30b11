#pragma once
// A note's unsaved text kept in a file of its own beside the room put aside for the end
// (<name>~<token>~<code>.kept), for an end whose settings store took nothing (it could not sync
// its journal, or found no room): written whole, enciphered as the note file is, and kept also
// when the disk refused to sync it, being as likely there as the mark beside it. On a full disk
// it takes from the room only the blocks it needs, the rest standing for the next run. The next
// start moves it into the settings, from where the kept texts are offered back.

#include "notes/MemvoSettings.h"
#include "platform/KeptRoom.h"

#include <QString>

namespace memvo::KeptNoteFiles {

bool Write(const QString &folder, const QString &name, const QString &token, const QString &userId,
           const TKeptNote &note, platform::KeptRoom &room);
// Moves the kept files of name into the settings under key, oldest first; a file the settings
// do not take now stays for the next start, one that cannot be read is set aside as
// <file>.unreadable.
void MoveIntoSettings(const QString &folder, const QString &name, const QString &key, const QString &userId);

} // namespace memvo::KeptNoteFiles
