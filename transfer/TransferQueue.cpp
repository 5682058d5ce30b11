/*
 * Packs a name and a value into one string and splits it again, escaping both so the first "=" is
 * the separator.
 */
#include "transfer/TransferQueue.h"

namespace TransferQueue {
namespace {

QString escaped(QString text)
{
    return text.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('='), QLatin1String("%61"));
}

QString unescaped(QString text)
{
    // Undoing "%25" first would turn an escaped literal "%61" ("%2561") into "=".
    return text.replace(QLatin1String("%61"), QLatin1String("=")).replace(QLatin1String("%25"), QLatin1String("%"));
}

} // namespace

QString MakeEntry(const QString &name, const QString &value)
{
    return escaped(name) + QLatin1Char('=') + escaped(value);
}

void SplitEntry(const QString &entry, QString &name, QString &value)
{
    // Without "=", eq is -1 and left(-1) yields the whole entry as name.
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    name = unescaped(entry.left(eq));
    value = eq < 0 ? QString() : unescaped(entry.mid(eq + 1));
}

} // namespace TransferQueue
