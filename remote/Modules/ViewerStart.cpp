/*
 * Works out what the viewer was asked to show and where it keeps its files. AppHomeFolder asks
 * ConfigSwitch for a configured path and otherwise builds a folder name from the program's own
 * location with EscapedFolder; both ways end in Made, which creates the folder. A home folder that
 * cannot be made is thrown as an error, while a transport log that cannot be opened just loses the
 * line.
 */
#include "remote/Modules/ViewerStart.h"

#include "remote/Lib/PortalLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ViewerStart {

std::optional<TViewerStart> Parse(const QStringList &commandLine)
{
    if (commandLine.size() < 6 || commandLine.at(1) != QLatin1String("ORLINREMOTE"))
        return std::nullopt;
    for (int i = 2; i <= 5; ++i)
        if (commandLine.at(i).isEmpty())
            return std::nullopt;
    return TViewerStart{commandLine.at(2), commandLine.at(3), commandLine.at(4), commandLine.at(5)};
}

std::optional<QString> ConfigSwitch(const QStringList &commandLine)
{
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        const QString &parameter = commandLine.at(i);
        // Seven characters are the sign and "CONFIG", so the reads at 0 and mid(1, 6) stay inside
        // the parameter.
        if (parameter.size() < 7 || (parameter.at(0) != u'-' && parameter.at(0) != u'/')
            || parameter.mid(1, 6).compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) != 0)
            continue;
        // The first such parameter decides, whether or not it names a path.
        if (parameter.size() > 8 && parameter.at(7) == u':')
            return parameter.mid(8);
        return std::nullopt;
    }
    return std::nullopt;
}

// Since "%" is escaped as well, two different folders cannot end up with the same name. For
// example "/opt/a b/" becomes "%2Fopt%2Fa%20b%2F".
QString EscapedFolder(const QString &folder)
{
    static const QByteArray marked(" #%*+:<>[\\]/");
    QString escaped;
    for (const char c : folder.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 127 || marked.contains(c))
            escaped += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += QLatin1Char(c);
    }
    return escaped;
}

namespace {

// Leaves exactly one slash at the end: "/a//" and "/a" both become "/a/", and "/" stays as it is.
QString WithSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.endsWith(u'/') ? path : path + u'/';
}

// Makes path with its missing parents.
QString Made(const QString &path)
{
    const QString folder = WithSlash(QDir::cleanPath(path));
    // Climbs to the nearest folder that already exists. This has to happen before mkpath, after
    // which nothing would be missing. With only "/home/u/" present, a wish for "/home/u/a/b/"
    // stops at "/home/u/", and the loop below then restricts "b" and "a" but not "u".
    QString missing = folder;
    while (missing.size() > 1 && !QFileInfo::exists(missing))
        missing = WithSlash(QFileInfo(missing.chopped(1)).path());
    if (!QDir().mkpath(folder))
        throw HomeFolderError{QStringLiteral("Could not create App Home Directory: ") + folder};
    // The folders made here are the user's alone; one that was there keeps its rights.
    for (QString made = folder; made.size() > missing.size(); made = WithSlash(QFileInfo(made.chopped(1)).path()))
        QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

// With the switch, subFolder plays no part, so calls for different sub-folders answer the same
// folder. Without it, the program's location is part of the path, so copies of the program in
// different places keep separate homes.
QString AppHomeFolder(const QString &subFolder, const QStringList &commandLine, const QString &programFolder,
                      const QString &dataFolder)
{
    if (const std::optional<QString> configured = ConfigSwitch(commandLine)) {
        if (QDir::isAbsolutePath(*configured))
            return Made(*configured);
        return Made(WithSlash(programFolder) + *configured);
    }
    return Made(WithSlash(dataFolder) + subFolder + u'/' + EscapedFolder(WithSlash(programFolder)));
}

void WriteTransportLog(const QString &line)
{
    const QString folder = TnxPortalFileLog::TransportLogFolder();
    QDir().mkpath(folder);
    QFile file(folder + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".log"));
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    // Set on each call, so a log that already existed with wider rights is narrowed too.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    file.write((stamp + u' ' + line + QStringLiteral("\r\n")).toUtf8());
}

} // namespace ViewerStart
