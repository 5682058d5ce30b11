#pragma once
// Queue entries of the download and upload threads: "<name>=<value>", each side escaped ("%" to
// "%25", then "=" to "%61") so that "=" and "%" in URLs, remote names and paths survive; the
// worker undoes it in the reverse order.

#include <QString>

namespace TransferQueue {

QString MakeEntry(const QString &name, const QString &value);
// The unescaped name and value of an entry made by MakeEntry.
void SplitEntry(const QString &entry, QString &name, QString &value);

} // namespace TransferQueue
