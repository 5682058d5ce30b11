#pragma once
// The shared vocabulary of protocol texts: presence codes, the percent escaping of command
// arguments, the field splitter, qualified ids, flag and comma-list fields, and the command
// table type of the receive threads. Plain routines on byte strings; safe on any thread.

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <vector>

inline constexpr int StatusCount = 9;
// Index 0 is the only offline code; 3 and 4 are the away codes.
extern const std::array<QByteArray, StatusCount> StatusCodes;
extern const std::array<QString, StatusCount> StatusNames;

// One entry of a receive thread's command table: a line is handled only when its command word
// and its number of segments (the word included) match an entry.
struct TProtocol
{
    char Command[4]; // three ASCII letters and a NUL
    qint32 SegmentCount;
};
using TProtocols = std::vector<TProtocol>;

// Replaces every occurrence of find, left to right; inserted text is never scanned again.
void StrReplaceAll(QByteArray &s, const QByteArray &find, const QByteArray &replace);
QByteArray EncodeDOP(const QByteArray &text);
// One pass with the result of the seven replacements in their order; a text without "%" comes
// back shared, without a copy.
QByteArray DecodeDOP(const QByteArray &text);
QByteArray DecodeDOPFrom(QByteArrayView text);
// Unescapes the size bytes at in, whose first "%" is at percent, into out (room for size bytes:
// the result is never longer); returns the decoded length.
qsizetype DecodeDOPInto(const char *in, qsizetype size, const char *percent, char *out);
// Where the next CR LF at or after from starts; -1 when there is none.
qsizetype IndexOfLineEnd(QByteArrayView text, qsizetype from);
// Appends the segments of text to list; empty segments are kept, an empty text gives one empty
// item and an empty delimiter appends nothing.
void SplitToList(const QByteArray &text, const QByteArray &delimiter, QByteArrayList &list);
// The same segments as views into text, appended to views; valid while text lives unchanged.
void SplitToViews(QByteArrayView text, QByteArrayView delimiter, std::vector<QByteArrayView> &views);
// SplitToViews at a one-byte delimiter and DecodeDOP of every field in one pass: fields without
// an escape are views into line, the others views into scratch. Valid while both live unchanged.
void SplitDecodedViews(QByteArrayView line, char delimiter, std::vector<QByteArrayView> &fields, QByteArray &scratch);

QByteArray StatusCodeOf(int index);
int StatusIndexOf(const QByteArray &code);
QByteArray NormalizeStatus(const QByteArray &code);
bool IsOnlineStatus(const QByteArray &code);
bool IsAwayStatus(const QByteArray &code);

bool YNToBool(const QByteArray &text);
bool IsInCommaList(const QByteArray &list, const QByteArray &item);
bool HasComma(const QByteArray &text);
bool IsAdminID(const QByteArray &id);
bool SplitIDPrefix(const QByteArray &id, QByteArray &prefix, QByteArray &name);
QByteArray IDPrefixOf(const QByteArray &id);
QByteArray StripIDPrefix(const QByteArray &id);
