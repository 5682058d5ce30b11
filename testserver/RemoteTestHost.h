#pragma once
// The remote host program as the tests need it: one login to the gateway under a real name,
// offering its desktop, file transfer and chat, with an inbox and rights and access as the test
// sets them. On request it sends a file, lists a folder or types a line into its chat room.
//
// In a test: construct it on the test's own loopback address (the gateway's portal must know
// Options::User, or accept new users), call LogIn() and wait for LoggedIn(). Viewers find it by
// its real name ("info_realname" of its login record) and open its desktop, which shows
// TestPicture() and records their input in RecordedInput(). The program orlin-testhost and
// `orlin-testserver --remote-host` wrap the same class (TestHostProgram.h).

#include "platform/InputSink.h"
#include "remote/Lib/RmtCryptClient.h"
#include "remote/Lib/RmtHttpClient.h"
#include "remote/Lib/RmtPortalCli.h"
#include "remote/Modules/RmtPChat.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/rmtpDesktopHost.h"
#include "remote/Modules/rmtpDesktopHostPrompts.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

namespace testserver {

class RemoteTestHost
{
public:
    // Where the offered desktop comes from.
    enum class Screen {
        Scripted, // TestPicture(); input is recorded
        X11,      // the display of DISPLAY through XTest; scripted when there is none
    };

    struct Options
    {
        QString Address;
        quint16 Port = 7004;
        QString User, Password;
        GateCipherSettings Cipher;
        QString Inbox;
        // Every user is let in unless the test says otherwise.
        bool AllowAll = true;
        // Login data: the real name viewers search for and the organisation they group it under.
        QString RealName;
        QString Organization = QStringLiteral("Tormavix");
        Screen DesktopScreen = Screen::Scripted;
        // Only these users may use the modules (all when empty and AllowAll).
        QStringList Users;
        // Viewers may also control (mouse, keys, clipboard, parameters).
        bool Control = true;
        // The person at the host is asked for every viewer (the question refuses after 10 s).
        bool ConfirmLogins = false;
        // Window messages of the host module (2027 blank screen, 1044 lock input) go here.
        QObject *MainWindow = nullptr;
    };

    explicit RemoteTestHost(const Options &options);
    ~RemoteTestHost();
    RemoteTestHost(const RemoteTestHost &) = delete;
    RemoteTestHost &operator=(const RemoteTestHost &) = delete;

    TRmtPortalCli &Client() { return FClient; }
    TRmtPFileTransfer &Files() { return FFiles; }
    TRmtPChat &Chat() { return FChat; }
    TRmtPDesktopHost &Desktop() { return *FDesktop; }
    TRmtPDesktopHostPrompts &Prompts() { return FPrompts; }
    // The input viewers sent, with a scripted screen; null when XTest replays it.
    platform::RecordingInputSink *RecordedInput() const { return FRecordedInput.get(); }
    bool ScreenIsScripted() const { return FScripted; }
    // The fixed picture of a scripted screen.
    static QImage TestPicture();

    void LogIn() { FClient.SetActive(true); }
    void LogOut() { FClient.SetActive(false); }
    bool LoggedIn() const { return FClient.IsLoggedIn(); }
    void SendFile(const QString &user, const QString &path) { FFiles.Send(user, path, QString(), nullptr); }
    void ListFolder(const QString &user, const QString &folder) { FFiles.GetFileList(user, folder, QString(), nullptr); }
    // Types text into its own room piece by piece, then ends the line.
    void TypeLine(const QString &text);

private:
    TRmtPDesktopHostServices DesktopServices(const Options &options);

    TRmtConnection FGet, FPut;
    TRmtPortalCli FClient;
    TRmtPFileTransfer FFiles;
    TRmtPChat FChat;
    TRmtPDesktopHostPrompts FPrompts;
    std::shared_ptr<platform::RecordingInputSink> FRecordedInput;
    bool FScripted = true;
    std::unique_ptr<TRmtPDesktopHost> FDesktop;
};

} // namespace testserver
