#pragma once
// The remote host program as the tests need it: one login to the gateway offering file transfer and
// chat with BeTheHost, an inbox, rights and access as the test sets them, and on request a file
// sent, a folder listed or a line typed into its chat room.

#include "remote/Lib/RmtCryptClient.h"
#include "remote/Lib/RmtHttpClient.h"
#include "remote/Lib/RmtPortalCli.h"
#include "remote/Modules/RmtPChat.h"
#include "remote/Modules/RmtPFileTransfer.h"

#include <QString>

namespace testserver {

class RemoteTestHost
{
public:
    struct Options
    {
        QString Address;
        quint16 Port = 7004;
        QString User, Password;
        GateCipherSettings Cipher;
        QString Inbox;
        // Every user is let in unless the test says otherwise.
        bool AllowAll = true;
    };

    explicit RemoteTestHost(const Options &options);
    RemoteTestHost(const RemoteTestHost &) = delete;
    RemoteTestHost &operator=(const RemoteTestHost &) = delete;

    TRmtPortalCli &Client() { return FClient; }
    TRmtPFileTransfer &Files() { return FFiles; }
    TRmtPChat &Chat() { return FChat; }

    void LogIn() { FClient.SetActive(true); }
    void LogOut() { FClient.SetActive(false); }
    void SendFile(const QString &user, const QString &path) { FFiles.Send(user, path, QString(), nullptr); }
    void ListFolder(const QString &user, const QString &folder) { FFiles.GetFileList(user, folder, QString(), nullptr); }
    // Types text into its own room piece by piece, then ends the line.
    void TypeLine(const QString &text);

private:
    TRmtConnection FGet, FPut;
    TRmtPortalCli FClient;
    TRmtPFileTransfer FFiles;
    TRmtPChat FChat;
};

} // namespace testserver
