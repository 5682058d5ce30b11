#pragma once
// The attachment pieces of the message box that need no window: the status page's address for
// a server reference, reading the page's answer into a validity text, and the local name of a
// downloaded attachment (names come from other people).

#include <QString>

namespace AttachStatus {

// The reference's UTF-8 bytes for a query: letters, digits and ! $ ' ( ) * - . @ _ stay, a
// blank becomes "+", every other byte "%" and two lower-case hexadecimal digits.
QByteArray EncodeReference(const QString &reference);

// What an answer does to the row it was asked for.
enum class Outcome {
    Skip, // empty: the row keeps its text and the next row is checked
    Text, // the row gets the text and the next row is checked
    Stop  // the answer does not fit: the check ends here
};

struct Reading
{
    Outcome What = Outcome::Stop;
    QString Text;
};

// The answer (trimmed here) must be three lines split at CR LF: the reference, then "ERROR" and
// a third line ("<삭제됨>"), or two date-times: maxAttachDay minus the whole days between their
// dates in "<%d일 남음>", "<알 수 없음>" when either does not parse.
Reading Read(const QString &answer, const QString &reference, qint64 maxAttachDay);

// The name a file is stored under: the part after the last "/" or "\", control characters
// removed; empty (refused) when that leaves "", "." or "..".
QString LocalName(const QString &name);
// folder + "/" + LocalName(name) when that lies inside folder; empty otherwise.
QString LocalPath(const QString &folder, const QString &name);

} // namespace AttachStatus
