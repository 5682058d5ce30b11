/*
 * Assembles a complete host from two gateway connections, one portal client and the modules for
 * files, chat and desktop. The constructor sets cipher, login data, rights and access checks
 * before it attaches the modules to the client, and it leaves the client inactive. The desktop is
 * either a fixed picture with recorded input or the real display, chosen while its services are
 * put together.
 */
#include "testserver/RemoteTestHost.h"

#include "core/Cp949.h"
#include "platform/FrameSource.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QPainter>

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

// Each call paints the same 320 by 200 picture, so a test can compare a received screen with a
// fresh copy.
QImage RemoteTestHost::TestPicture()
{
    // Blocks of colour on white, with edges inside the encoder's bands and blocks.
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(16, 12, 120, 70, QColor(200, 30, 90));
    painter.fillRect(150, 40, 150, 50, QColor(20, 160, 40));
    painter.fillRect(40, 110, 240, 60, QColor(30, 60, 200));
    painter.fillRect(0, 190, 320, 10, QColor(90, 90, 90));
    return picture;
}

// Starts from the module's defaults and replaces what a scripted desktop must not touch. It also
// sets FScripted and FRecordedInput, so RecordedInput() has nothing to return before it has run.
TRmtPDesktopHostServices RemoteTestHost::DesktopServices(const Options &options)
{
    TRmtPDesktopHostServices services = TRmtPDesktopHostServices::Defaults(options.MainWindow);
    // Asking for X11 is not enough: a frame source and an input sink must both be obtainable,
    // otherwise the desktop is scripted. With Scripted requested, the short circuit leaves the
    // display untried.
    FScripted = options.DesktopScreen == Screen::Scripted || !platform::createX11FrameSource() ||
                !platform::createXTestInputSink();
    if (FScripted) {
        FRecordedInput = std::make_shared<platform::RecordingInputSink>();
        // The lambda shares ownership of the sink, so each capture it makes records into the one
        // that RecordedInput() returns.
        auto input = FRecordedInput;
        services.CreateCapture = [input] {
            return std::make_unique<TRmtScreenCapture>(std::make_shared<platform::ScriptedFrameSource>(TestPicture()),
                                                       input);
        };
        // A scripted desktop leaves this computer's clipboard and wallpaper alone.
        auto clipboard = std::make_shared<QByteArray>();
        // Both functions share one byte array, so what is written can be read back.
        services.Clipboard.Read = [clipboard] { return *clipboard; };
        services.Clipboard.Write = [clipboard](const QByteArray &set) { *clipboard = set; };
        services.ClipboardFiles = [] { return std::optional<QStringList>(); };
        services.ShowWallpaper = [](bool) {};
        services.ToggleComposition = [] {};
    }
    FPrompts.Bind(services);
    return services;
}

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
    // What a viewer looks for: the real name it was started with, as the viewer sends its own.
    if (!options.RealName.isEmpty()) {
        // Converted here and captured by value, because the callback runs at login, when the
        // options passed by reference may be gone.
        const QByteArray realName = Cp949::fromUnicode(options.RealName);
        const QByteArray organization = Cp949::fromUnicode(options.Organization);
        FClient.OnCustomLoginData = [realName, organization](TRmtConnection *, TRmtValue *data) {
            if (TRmtFunctionInfo *call = data ? data->GetFunctionInfo() : nullptr) {
                call->SetString(QStringLiteral("RealName"), realName);
                call->SetString(QStringLiteral("Organization"), organization);
            }
        };
    }
    FFiles.BeTheHost = true;
    FFiles.FileInboxPath = options.Inbox;
    FChat.BeTheHost = true;
    // Made in the body because its services draw on members set up by then; being declared last,
    // it is also destroyed before the prompts bound to it.
    FDesktop = std::make_unique<TRmtPDesktopHost>(DesktopServices(options));
    FDesktop->GConfirmAllLogins = options.ConfirmLogins;
    FDesktop->SetGAllowControl(options.Control);
    FDesktop->SetGAllowControl_Super(options.Control);
    // The user list outranks AllowAll: with the list "ann", "ANN" is let in and "bob" refused even
    // when AllowAll is true. With AllowAll false and no list, no handler is installed and the
    // modules' own default decides.
    if (options.AllowAll || !options.Users.isEmpty()) {
        const QStringList users = options.Users;
        const auto allow = [users](TRmtPModule *, const QString &user, bool &allowed) {
            allowed = users.isEmpty() || users.contains(user, Qt::CaseInsensitive);
        };
        FFiles.OnQueryAccess = allow;
        FChat.OnQueryAccess = allow;
        FDesktop->OnQueryAccess = allow;
    }
    // Attached last, when rights and access checks are in place, so no request meets a
    // half-configured module.
    FFiles.SetClient(&FClient);
    FChat.SetClient(&FClient);
    FDesktop->SetFileTransfer(&FFiles);
    FDesktop->SetClient(&FClient);
}

RemoteTestHost::~RemoteTestHost()
{
    // The connections' workers hand what the gateway says to the modules: they end before the
    // first module goes (a viewer's leave could reach the desktop while it was being destroyed).
    FGet.Disconnect();
    FPut.Disconnect();
    FDesktop->SetClient(nullptr);
}

void RemoteTestHost::TypeLine(const QString &text)
{
    const QString room = FClient.GetLoginUserName();
    // One send for each character: "hi" makes three, the last being the carriage return.
    for (const QChar c : text)
        FChat.Send(room, QString(c), nullptr);
    FChat.Send(room, QStringLiteral("\r"), nullptr);
}

} // namespace testserver
