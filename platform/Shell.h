#pragma once
// The desktop shell: opening links and folders, starting programs with argument lists, the
// page that posts a form in the browser, and starting with the session (XDG autostart).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform {

// Hands a URL to the desktop (default: QDesktopServices::openUrl). Tests install a recorder.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);

// Links from outside are opened without asking only for these schemes.
bool isSafeToOpen(const QUrl &url);
// Opens an http, https or mailto link in the default program; refuses every other scheme.
bool openUrl(const QUrl &url);
// Opens the folder that holds path (or path itself when it is a folder) in the file manager.
bool showInFileManager(const QString &path);
// Starts a program detached, with an argument list (never through a shell).
bool startProgram(const QString &program, const QStringList &arguments);
// The same, run in workingFolder.
bool startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder);
// The same, handing back the id of the process it started (0 when it did not start), so the
// caller can later end exactly that process.
qint64 startProgramProcess(const QString &program, const QStringList &arguments,
                           const QString &workingFolder = QString());

// Opens a page in the browser that posts fields to action (http or https) as a form.
// The page is written owner-only to a private folder and removed after lifetimeMs.
bool openPostPage(const QUrl &action, const QList<QPair<QString, QString>> &fields, int lifetimeMs = 60000);
// Where such pages are written.
QString postPageFolder();

// Start with the session: "<config>/autostart/<name>.desktop" running "exePath".
QString autostartFile(const QString &name);
bool setAutostart(const QString &name, const QString &exePath, bool enable);
bool isAutostartEnabled(const QString &name);

// Files of kinds that run a program: the execute bit, a "#!" script, desktop entries and the
// usual script and program suffixes.
bool isExecutableKind(const QString &path);
// Opens a local file in its default program (through the URL opener); a file of an executable
// kind only when confirm answers yes. False when it was not opened.
bool openLocalFile(const QString &path, const std::function<bool(const QString &path)> &confirm);

} // namespace platform
