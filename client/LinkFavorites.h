#pragma once
// Internet-shortcut files (".url": an INI text with the section "InternetShortcut" and its key
// "URL") as the links tab imports and exports them.

#include <QString>

namespace LinkFavorites {

// Shortcut files larger than this are not read.
constexpr qint64 MaxShortcutSize = 64 * 1024;

// A link's name from a file name: every occurrence of the file's extension text (as written,
// case-sensitive) removed from the file name; the whole file name when nothing is left.
QString LinkNameOfFile(const QString &fileName);
// The URL of a shortcut file; empty when the file, the section or the key is missing.
QString ReadShortcutUrl(const QString &path);
// The file name an exported link gets: its base name (after the last separator) plus ".url";
// empty when no safe name is left (empty, "." or "..", "..", control characters).
QString ShortcutFileName(const QString &linkName);
// Writes (replacing) folder/fileName as a shortcut to url, whole or not at all; false, with the
// reason in *error, on failure.
bool WriteShortcut(const QString &folder, const QString &fileName, const QString &url, QString *error = nullptr);

} // namespace LinkFavorites
