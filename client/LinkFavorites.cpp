/*
 * Converts between links and shortcut files: names and addresses are read out of files for an
 * import, and checked names and addresses are written back for an export. ShortcutFileName is
 * meant to run before WriteShortcut, which checks the resulting path again before it writes.
 */
#include "client/LinkFavorites.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LinkFavorites {

QString LinkNameOfFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name;
    QString result = name;
    // Takes out every match, not just the tail: "a.url.url" becomes "a". A name such as ".url"
    // would end up empty, so the whole name is returned instead.
    result.remove(name.mid(dot), Qt::CaseSensitive);
    return result.isEmpty() ? name : result;
}

QString ReadShortcutUrl(const QString &path)
{
    QFile file(path);
    // A missing file has size 0 and gets past the size test, then fails to open.
    if (file.size() > MaxShortcutSize || !file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(file.read(MaxShortcutSize)).split(QLatin1Char('\n'));
    bool inSection = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1String("[InternetShortcut]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Splits at the first equals sign, so a value like "x?a=1" keeps its own.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inSection && equals > 0 &&
            line.left(equals).trimmed().compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

QString ShortcutFileName(const QString &linkName)
{
    // Without a separator cut is -1 and the whole name is kept; "a/b\c" gives "c.url".
    const qsizetype cut = std::max(linkName.lastIndexOf(QLatin1Char('/')), linkName.lastIndexOf(QLatin1Char('\\')));
    const QString base = linkName.mid(cut + 1).trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base.contains(QLatin1String("..")))
        return QString();
    for (QChar c : base)
        if (c.category() == QChar::Other_Control)
            return QString();
    return base + QStringLiteral(".url");
}

bool WriteShortcut(const QString &folder, const QString &fileName, const QString &url, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (url.contains(QLatin1Char('\r')) || url.contains(QLatin1Char('\n')))
        return refuse(QStringLiteral("the address holds a line break")); // nothing else may enter the file
    // filePath returns an absolute fileName unchanged, ignoring the folder; the comparison below
    // catches that case too.
    const QString path = QDir(folder).filePath(fileName);
    // The name was checked; this keeps a mistake there from writing outside the folder.
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return refuse(QStringLiteral("the name leaves the folder"));
    return platform::writeWholeFile(path, "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n", error);
}

} // namespace LinkFavorites
