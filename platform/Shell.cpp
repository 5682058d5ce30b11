/*
 * Checks what is to be opened, then passes it to the desktop; programs go to QProcess instead.
 * Links, folders, local files and the generated form pages all end in handOver(), which calls the
 * one process-wide opener; the checks sit in the functions before it, since handOver() itself
 * takes any URL. Autostart keeps no state in memory: the existence of the entry file is the
 * setting, which setAutostart() writes or removes and isAutostartEnabled() looks for.
 */
#include "platform/Shell.h"

#include "platform/Programs.h"
#include "platform/WholeFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <mutex>

namespace platform {
namespace {

std::mutex &openerMutex()
{
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared opener, so callers must hold openerMutex() for as long as
// they use it.
UrlOpener &currentOpener()
{
    static UrlOpener opener = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

// Copies the opener under the lock and calls it after the lock is released: an opener that itself
// calls setUrlOpener() would otherwise block on the non-recursive mutex. An empty opener counts as
// a refusal.
bool handOver(const QUrl &url)
{
    UrlOpener opener;
    {
        std::lock_guard lock(openerMutex());
        opener = currentOpener();
    }
    return opener && opener(url);
}

QString htmlEscaped(const QString &text)
{
    // toHtmlEscaped() leaves the single quote alone. It is replaced afterwards, because the other
    // order would escape the ampersand of the new entity as well.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// An Exec value of a desktop entry: the path quoted, with the characters the quoting rules name
// escaped, then the backslashes doubled for the string rules of the entry file.
QString execValue(const QString &exePath)
{
    QString quoted;
    for (QChar c : exePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // This must follow the quoting, so that the backslashes added there are doubled too: a dollar
    // sign in the path ends up behind two backslashes, and a backslash in the path becomes four. A
    // percent sign is doubled because a single one starts a field code in Exec.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

// Keeps a name to a single path component, so that autostartFile() stays inside the autostart
// folder, and to a single line, because setAutostart() also writes it as the Name value. Codes
// below 32 include the line breaks.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c.unicode() < 32)
            return false;
    }
    return true;
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    std::lock_guard lock(openerMutex());
    currentOpener() = std::move(opener);
}

bool isSafeToOpen(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return false;
    if (scheme == QLatin1String("mailto"))
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openUrl(const QUrl &url)
{
    return isSafeToOpen(url) && handOver(url);
}

bool showInFileManager(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Goes straight to handOver(), because openUrl() would refuse the file scheme.
    return handOver(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

bool startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

qint64 startProgramProcess(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingFolder, &pid))
        return 0;
    return pid;
}

QString postPageFolder()
{
    const QString base = programsFolder();
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/pages");
    QDir().mkpath(folder);
    // Set on every call, so that a folder which was already there is narrowed to its owner too.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Writes a page that submits itself on load, since the opener can only be given a URL and not a
// request body. The removal timer runs in the calling thread's event loop, so call this from a
// thread that has one.
bool openPostPage(const QUrl &action, const QList<QPair<QString, QString>> &fields, int lifetimeMs)
{
    // Narrower than isSafeToOpen(): a mailto address cannot be the target of this form.
    const QString scheme = action.scheme().toLower();
    if (!action.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const QString folder = postPageFolder();
    if (folder.isEmpty())
        return false;

    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title></head>\n"
                                  "<body onload=\"document.forms[0].submit()\">\n"
                                  "<form method=\"post\" enctype=\"application/x-www-form-urlencoded\" "
                                  "accept-charset=\"utf-8\" action=\"") +
                   htmlEscaped(action.toString(QUrl::FullyEncoded)) + QStringLiteral("\">\n");
    // Names and values both stand inside double-quoted attributes, so an unescaped quote would end
    // the attribute and change the form. The order of the list, duplicates included, is the order
    // in the page.
    for (const auto &field : fields) {
        page += QStringLiteral("<input type=\"hidden\" name=\"") + htmlEscaped(field.first) +
                QStringLiteral("\" value=\"") + htmlEscaped(field.second) + QStringLiteral("\">\n");
    }
    page += QStringLiteral("<noscript><input type=\"submit\"></noscript>\n</form></body></html>\n");

    const QString path =
        folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".html");
    // Owner-only before the first byte; a short page would post a part of the form.
    WholeFileWriter file(path);
    const bool written = file.open() && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(page.toUtf8()) && file.commit();
    // No timer has been started at this point, so a page that nobody opened is removed here.
    if (!written || !handOver(QUrl::fromLocalFile(path))) {
        QFile::remove(path);
        return false;
    }
    // The browser reads the page right away; the posted data must not stay on disk.
    QTimer::singleShot(lifetimeMs, [path] { QFile::remove(path); });
    return true;
}

QString autostartFile(const QString &name)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty() || !isPlainName(name))
        return {};
    return config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool setAutostart(const QString &name, const QString &exePath, bool enable)
{
    const QString path = autostartFile(name);
    if (path.isEmpty())
        return false;
    // Switching off what is not on succeeds, so the call can be repeated.
    if (!enable)
        return !QFileInfo::exists(path) || QFile::remove(path);
    // A line break would end the Exec value and start a new line of the entry.
    if (exePath.isEmpty() || exePath.contains(QLatin1Char('\n')) || exePath.contains(QLatin1Char('\r')))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name +
                          QStringLiteral("\nExec=") + execValue(exePath) +
                          QStringLiteral("\nX-GNOME-Autostart-enabled=true\nTerminal=false\n");
    return writeWholeFile(path, entry.toUtf8());
}

bool isAutostartEnabled(const QString &name)
{
    const QString path = autostartFile(name);
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Goes from the cheap tests to the one that opens the file. Folders are ruled out first, because
// their execute bit means permission to enter. The suffix is the part after the last dot in lower
// case, so "setup.tar.SH" is matched as "sh".
bool isExecutableKind(const QString &path)
{
    static const QStringList suffixes{QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("bash"),
                                      QStringLiteral("py"),      QStringLiteral("pl"),  QStringLiteral("rb"),
                                      QStringLiteral("run"),     QStringLiteral("bin"), QStringLiteral("appimage"),
                                      QStringLiteral("jar"),     QStringLiteral("exe"), QStringLiteral("bat"),
                                      QStringLiteral("cmd"),     QStringLiteral("com"), QStringLiteral("msi"),
                                      QStringLiteral("vbs"),     QStringLiteral("ps1"), QStringLiteral("scr")};
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    if (info.isExecutable() || suffixes.contains(info.suffix().toLower()))
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

bool openLocalFile(const QString &path, const std::function<bool(const QString &path)> &confirm)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Without a confirm callback the answer counts as no.
    if (isExecutableKind(path) && !(confirm && confirm(path)))
        return false;
    return handOver(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace platform
