#pragma once
// Texts as every window shows them, whatever system the data came from or the program runs on:
// a file name from another computer's path, a date and time in the Korean form, a group caption
// with its counts.

#include <QDateTime>
#include <QString>
#include <vector>

class TBuddyInfo;

namespace DisplayText {

// The file-name part of a path written with "/" or "\" separators, whichever system wrote it.
QString FileNamePart(const QString &path);

// "2024-03-03 오후 1:05:07" whatever the system's language; a stored text that is no date is
// shown as it is. ParseDateTime reads the form back (invalid when text is not in it).
QString DateTime(const QDateTime &value);
QString DateTime(const QString &stored);
QDateTime ParseDateTime(const QString &text);

// A group's caption: the name, and "(online/members)" counted from the member records as they
// are now: online presence, and a person the user blocks counts offline as he is drawn (null
// entries skipped; no members, no count).
QString GroupCaption(const QString &name, const std::vector<const TBuddyInfo *> &members);

} // namespace DisplayText
