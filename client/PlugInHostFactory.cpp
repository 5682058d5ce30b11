/*
 * Fills a TPlugInHostEnv with paths, site settings and callbacks, so the plug-in host can work
 * without knowing the main window's classes. Several callbacks hold the window by reference, so
 * the window must outlive the environment and its copies.
 */
#include "client/PlugInHostFactory.h"

#include "client/MainWindow.h"
#include "client/RemoteControlPrograms.h"
#include "conversations/ConversationServices.h"
#include "conversations/FileDownloadServices.h"
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uConfirmFrm.h"
#include "transfer/PlugInPackage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <memory>

TPlugInHostEnv PlugInHostEnvFor(TFrm_Main_Orlin &window, const TContactsContext &contacts,
                                const QByteArray &identificationText)
{
    TPlugInHostEnv env;
    env.Main = &window;
    env.Conversations = &window.Conversations();
    env.MainForm = &window;
    env.Contacts = contacts;
    // Set after the copy, so the contacts context refers to this window whatever the caller's own
    // context held.
    env.Contacts.Main = &window;
    env.DataDir = AppInfo.DataDir;
    env.PlugInDir = AppInfo.DataDir + QStringLiteral("plugin/");
    env.RemoteServerProgram = AppInfo.RemoteServerDir + QStringLiteral("runRemoteServer");
    env.RemoteViewerProgram = AppInfo.RemoteViewerDir + QStringLiteral("runRemoteViewer");
    env.RemoteServerSetup = AppInfo.AppDir + QStringLiteral("plugin/RunRemoteServerSetup");
    env.RemoteViewerSetup = AppInfo.AppDir + QStringLiteral("plugin/RemoteViewerSetup");
    env.IdentificationText = identificationText;
    // If settings or key cannot be read, the error is logged and the environment is still
    // returned. A bad key leaves the account, which was assigned before it, in place.
    try {
        const SiteSettings &site = SiteSettings::process();
        env.WebAccount = site.webServerAccount();
        env.PackageKey = PlugInPackage::PublicKeyFromHex(site.value(QStringLiteral("PlugInPublicKey")));
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("PlugInHostEnvFor > ") + QString::fromUtf8(e.what()));
    }
    env.Confirm = [&window](const QString &caption, const QString &title, const QString &question) {
        TFrm_Confirm dialog(nullptr, caption, title, question);
        return dialog.ShowModal() == TModalFormBase::mrOk;
    };
    env.ShiftAndControlHeld = [] {
        // Asks for the keys held at this moment, where keyboardModifiers() would give the state as
        // of the last event received.
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        return held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier);
    };
    // Fetch and Download hold this copy, so changing env.WebAccount afterwards does not reach
    // them.
    const SiteAccount account = env.WebAccount;
    env.Fetch = [account](const QString &url, QString &error) {
        return TCommonClass::GetURL(url, account.User, account.Password, QString(), QString(), error);
    };
    env.Download = [&window, account](const QStringList &urls, const QStringList &files) {
        // The window belongs to this call and is destroyed when it returns. Each URL is paired
        // with the file at the same position, so files must be at least as long as urls.
        // Downloading starts before the modal loop, and only the result 1 counts as success.
        std::unique_ptr<FileDownloadWindow> download(
            window.Conversations().CreateFileDownload(nullptr, -1, -1, false, false, false));
        if (!download)
            return false;
        for (qsizetype i = 0; i < urls.size(); ++i)
            download->AddFile(urls[i], files[i], account.User, account.Password, QString(), QString());
        download->Download();
        return download->ShowModal() == 1;
    };
    // The host starts only remote-control programs: the main window's share keeps the viewers it
    // started, so that a refused request ends its viewer.
    env.StartProgram = [&window](const QString &program, const QStringList &arguments) {
        return window.RemoteControl().StartProgram(program, arguments, QFileInfo(program).absolutePath());
    };
    env.RemoveAutorun = [&window](int serviceNo, const QString &name) {
        // The global user record may be null, and then no autorun entry is changed.
        if (UserInfo)
            TRegInfo::SetUserAutorunPlugin(window.RegContext(), QString::number(serviceNo), name, false);
    };
    return env;
}
