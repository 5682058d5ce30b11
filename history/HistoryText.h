#pragma once
// Text routines shared by the history operations: search patterns over stored bytes, the
// cancel mark of a note's function options, and the ids that may name a database file.

#include <QByteArray>
#include <QString>

namespace HistoryText {

// Upper-case hexadecimal digits of every byte, two per byte ("A가" in code page 949 -> "41B0A1").
QByteArray TextToHex(const QByteArray &text);

// The LIKE pattern that finds a word inside hex(column).
QByteArray SearchPattern(const QByteArray &word);

// The condition that finds a search word inside a stored text, matching whole bytes:
// instr(CAST(column AS BLOB), :parameter) > 0, the word bound as a blob of its code page 949
// bytes without zero byte. "%" and "_" are plain characters and letter case counts.
QByteArray SearchCondition(const QByteArray &column, const QByteArray &parameter);
QByteArray SearchWordBytes(const QString &word);

// The enciphered columns (dialog summaries, transfer titles): method 3 under key index 0, the
// index kept fixed because it is not stored. Texts are stored bytes (code page 949).
QByteArray EncipherColumn(const QByteArray &text);
QByteArray DecipherColumn(const QByteArray &stored);

// CR LF pairs as blanks, for one-line list texts.
QString OneLine(const QByteArray &text);

// The value of the item "C" of a comma-separated name:value list, or an empty text.
QString GetCancelFuncOption(const QString &funcOption);

// The list with its item "C" set to "1" (appended when missing; an empty list becomes "C:1").
QString SetCancelFuncOption(const QString &funcOption);

// True when a login id may name a database file as it is: 1 to 64 characters of ASCII letters,
// digits, '_', '-', '.' and '@', not starting with '.'. A server can change the id, so anything
// else never reaches the file system.
bool IsSafeFileId(const QString &id);

// The key of a note its sender cancelled: the note's code, then '|' and the sender's id where the
// server names him. Codes may come again (a server's restart), so a named sender is what tells
// two senders' notes of one code apart.
struct NoteKey
{
    QByteArray Code;
    QByteArray Sender; // empty: the server did not say
};
NoteKey SplitNoteKey(const QByteArray &key);
// Whether the key names the note of sender with that code.
bool NoteKeyNames(const QByteArray &key, const QByteArray &sender, const QByteArray &code);

} // namespace HistoryText
