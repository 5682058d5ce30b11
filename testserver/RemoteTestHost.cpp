#include "testserver/RemoteTestHost.h"

namespace testserver {

namespace {

TRmtConnection::Options ConnectionOptions(const RemoteTestHost::Options &options)
{
    TRmtConnection::Options connection;
    connection.ServerAddr = options.Address;
    connection.ServerPort = options.Port;
    connection.ConnectTimeoutMs = 2000;
    return connection;
}

} // namespace

RemoteTestHost::RemoteTestHost(const Options &options)
    : FGet(ConnectionOptions(options))
    , FPut(ConnectionOptions(options))
{
    FClient.SetGetClient(&FGet);
    FClient.SetPutClient(&FPut);
    FClient.SetModuleFileName("$rmtgate");
    FClient.SetDataEncrypt(16);
    FClient.SetDataForceEncrypt(true);
    FClient.SetDataSecureKey(QString::fromLatin1(options.Cipher.SecureKey));
    FClient.GetModule().ControlAddends = options.Cipher.Addends;
    FClient.PutModule().ControlAddends = options.Cipher.Addends;
    FClient.SetLoginUserName(options.User);
    FClient.SetLoginPassword(options.Password);
    FClient.SetUserVisible(true);
    FFiles.BeTheHost = true;
    FFiles.FileInboxPath = options.Inbox;
    FChat.BeTheHost = true;
    if (options.AllowAll) {
        const auto allow = [](TRmtPModule *, const QString &, bool &allowed) { allowed = true; };
        FFiles.OnQueryAccess = allow;
        FChat.OnQueryAccess = allow;
    }
    FFiles.SetClient(&FClient);
    FChat.SetClient(&FClient);
}

void RemoteTestHost::TypeLine(const QString &text)
{
    const QString room = FClient.GetLoginUserName();
    for (const QChar c : text)
        FChat.Send(room, QString(c), nullptr);
    FChat.Send(room, QStringLiteral("\r"), nullptr);
}

} // namespace testserver
