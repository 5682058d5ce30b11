#include "remote/Modules/ViewerProgram.h"

#include "core/SiteSettings.h"
#include "remote/Modules/ControlDesktopWindows.h"
#include "remote/Modules/ControlMainFormSharing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString OwnerOnlyFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw ViewerStart::HomeFolderError{QStringLiteral("Could not create App Home Directory: ") + path};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TControlMainFormEnvironment ViewerFolders(const QStringList &commandLine, const QString &dataFolder)
{
    const QFileInfo program(commandLine.value(0));
    const QString programFolder = program.absolutePath();
    // The viewer's own home folder is made too, as the host engine of the same program keeps one.
    ViewerStart::AppHomeFolder(QStringLiteral("OrlinRemoteControl/Viewer"), commandLine, programFolder, dataFolder);
    const QString home =
        ViewerStart::AppHomeFolder(QStringLiteral("OrlinRemoteControl/Control"), commandLine, programFolder, dataFolder);
    TControlMainFormEnvironment environment;
    environment.HomeFolder = home;
    environment.InboxFolder = OwnerOnlyFolder(home + QStringLiteral("INBOX/"));
    environment.SettingsFile = home + program.completeBaseName() + QStringLiteral(".inf");
    environment.ProgramFile = program.absoluteFilePath();
    TnxPortalFileLog::SetTransportLogFolder(OwnerOnlyFolder(home + QStringLiteral("Log/")));
    return environment;
}

TControlDesktopWindows &AttachViewerPanels(TControlMainForm &form)
{
    // Both are children of the form; the desktop windows share the file transfer module that
    // the files, chat and sharing panel joins to the client.
    auto *sharing = new TControlMainFormSharing(form);
    auto *windows = new TControlDesktopWindows(form, sharing->PFileTrans, sharing->FileAccessAllowed);
    // The program's main window stays hidden: a desktop window is where the person opens a chat.
    windows->OpenChat = [sharing](const QString &host) { sharing->OpenChatWith(host); };
    // A form deletes its children in the order they joined it: the desktop windows, which use the
    // module, must go before the panel that owns it.
    sharing->setParent(nullptr);
    sharing->setParent(&form);
    return *windows;
}

std::unique_ptr<TControlMainForm> MakeViewer(TViewerEnvironment environment)
{
    const std::optional<TViewerStart> start = ViewerStart::Parse(environment.CommandLine);
    if (!start)
        return nullptr;
    const SiteSettings &site = environment.Site ? *environment.Site : SiteSettings::process();
    TControlMainFormEnvironment window = ViewerFolders(environment.CommandLine, environment.DataFolder);
    window.Cipher = GateCipherSettings::FromSite(site);
    site.require({"RemoteSettingsKey"});
    window.SettingsKey = site.value(QStringLiteral("RemoteSettingsKey")).toUtf8();
    window.HomePage = site.value(QStringLiteral("HomePage"));
    window.Secrets = environment.Secrets;
    window.MessageBox = std::move(environment.Window.MessageBox);
    window.RunDialog = std::move(environment.Window.RunDialog);
    window.ViewerWindowCount = std::move(environment.Window.ViewerWindowCount);
    window.StartTimeoutMs = environment.Window.StartTimeoutMs;
    window.HostWaitMs = environment.Window.HostWaitMs;
    window.ReplyTimeoutMs = environment.Window.ReplyTimeoutMs;
    auto form = std::make_unique<TControlMainForm>(std::move(window));
    AttachViewerPanels(*form);
    form->RunFromCommandLine(start->RealName, start->Addr, start->Port, start->User);
    return form;
}
