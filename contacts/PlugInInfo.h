#pragma once
// The plug-in host: the catalogue of optional services the web server publishes ("plugin.ini"),
// their installation from signed packages, and the plug-in libraries it loads, starts, hands
// messages to and unloads. One host per program, owned by the user record; main thread only.
// Plug-ins call back through PlugInHostCallback (PlugInHostCallback.cpp), which may re-enter the
// host during any call into a plug-in.

#include "contacts/ContactsContext.h"
#include "contacts/PlugInHostServices.h"
#include "core/PlugInInterface.h"
#include "core/SiteSettings.h"
#include "platform/PlugInLibrary.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class ConversationServices;
class IniFile;
class MainWindowServices;


// One plug-in library as far as it was read.
struct TPlugInDllInfoEx
{
    TPlugInDllInfo Info{};
    QString Name;
    std::uintptr_t Module = 0; // 0 while not loaded
    QString FileName;
    QString FileVersion;
    qint32 StartCount = 0; // sessions running; messages go only while it is not 0
    qint32 SmallIconIndex = 0, BigIconIndex = 0;
    platform::PlugInLibrary Library; // holds the load while Module is set
};

// What the host needs of the program around it.
struct TPlugInHostEnv
{
    MainWindowServices *Main = nullptr;
    ConversationServices *Conversations = nullptr;
    // The main window: receives the unload message and owns the partner picker.
    QPointer<QWidget> MainForm;
    TContactsContext Contacts;
    // The per-user folder the plug-ins are installed in, and the data folder (its "temp" holds
    // downloads while they are checked).
    QString PlugInDir;
    QString DataDir;
    // The outside remote-control programs and their set-up programs.
    QString RemoteServerProgram, RemoteViewerProgram, RemoteServerSetup, RemoteViewerSetup;
    QByteArray IdentificationText;
    SiteAccount WebAccount;
    QByteArray PackageKey; // Ed25519 public key of the package publisher (32 bytes)
    // A yes/no confirmation: caption, title line, question.
    std::function<bool(const QString &caption, const QString &title, const QString &question)> Confirm;
    std::function<bool()> ShiftAndControlHeld;
    // One GET with the web account; empty body with error on failure.
    std::function<QByteArray(const QString &url, QString &error)> Fetch;
    // Downloads each url to the file beside it through the download window; true when all arrived.
    std::function<bool(const QStringList &urls, const QStringList &files)> Download;
    std::function<bool(const QString &program, const QStringList &arguments)> StartProgram;
    // Removes the service's automatic start after login.
    std::function<void(int serviceNo, const QString &name)> RemoveAutorun;
};

class TPlugInInfo : public PlugInHostServices
{
public:
    // The version file an installation writes beside each library.
    static QString VersionFileOf(const QString &library);
    // The icon a plug-in may ship beside its library.
    static QString IconFileOf(const QString &library);
    // The version installed, or waiting to go in while the plug-in runs; empty when unknown.
    static QString InstalledVersion(const QString &library);

    explicit TPlugInInfo(TPlugInHostEnv env);
    ~TPlugInInfo() override;
    TPlugInInfo(const TPlugInInfo &) = delete;
    TPlugInInfo &operator=(const TPlugInInfo &) = delete;

    // The host plug-ins call back into; null when there is none.
    static TPlugInInfo *Registered();

    // PlugInHostServices
    void CloseAllPlugIns() override;
    void CloseAllPlugInsBut(int plugInId) override;
    int RunPlugIn(QObject *mainForm, int serviceNo, const TArrBuddyInfo &buddies, const QByteArrayList &peerTexts,
                  const QString &serviceName, int mode) override;
    void SendBuddyStatusToAll(const TBuddyStatus &status) override;
    void SendSkinInfo(int plugInId, const QString &text) override;
    bool IsPlugInLoaded(int plugInId) override;
    bool SendToPlugInMessage(int plugInId, const TPlugInMessage &message) override;
    void SendLockStateToAll(bool locked) override;
    void CancelPlugIn(int plugInId) override;
    int RunningPlugInCount() override;

    // Catalogue.
    int LoadWebInfo(quint8 type, const QByteArray *contents) override;
    void ClearWebInfo(quint8 type) override;
    std::vector<const TPlugInWebInfo *> WebInfosOfType(quint8 type) const override;
    const TPlugInWebInfo *FindWebInfo(int serviceNo) const override;
    const std::vector<std::unique_ptr<TPlugInWebInfo>> &WebInfos() const { return FWebInfos; }

    // Libraries.
    TPlugInDllInfoEx *ReadPlugInDllInfo(const QString &fileName, const QString &name);
    TPlugInDllInfoEx *FindDllInfo(int plugInId) const;
    TPlugInDllInfoEx *FindDllInfoByModule(std::uintptr_t module) const;
    const std::vector<std::unique_ptr<TPlugInDllInfoEx>> &DllInfos() const { return FDllInfos; }
    // The icons of the plug-in trees; index 0 is the empty picture of libraries without one.
    const QList<QPixmap> &SmallIcons() const { return FSmallIcons; }
    const QList<QPixmap> &BigIcons() const { return FBigIcons; }

    // The partner picker's choice for a library that needs partners.
    intptr_t StartPlugInWithBuddies(const TArrBuddyInfo &buddies, TPlugInDllInfoEx *info);

    // Closing.
    void ClosePlugIn(int plugInId);
    void UnloadPlugIn(quintptr module) override;
    void SendDisplayChangeToAll() override;
    void SendListsToPlugIn(int plugInId, const QByteArray &text, intptr_t param);

    // A plug-in's request; see PlugInHostCallback.cpp.
    std::int32_t Callback(std::uintptr_t module, const char *text, std::uint32_t code, intptr_t param, intptr_t str);

    // The library of a catalogue entry: "<plug-in folder><UnzipPath>/<UnzipName>".
    QString LibraryPath(const QString &unzipPath, const QString &unzipName) const;

private:
    struct RunContext;
    // RunPlugIn's steps (PlugInRun.cpp).
    bool PeerMayAsk(const RunContext &run) const;
    bool ReadSection(RunContext &run);
    bool OfferInstall(RunContext &run);
    bool InstallPackage(RunContext &run, const QString &failureText);
    // Puts an update that waited for the library to stop in place (PlugInInstall.cpp).
    void ApplyPendingUpdate(const QString &library);
    int RunRemoteControl(RunContext &run);
    intptr_t RunLibrary(RunContext &run);
    intptr_t StartLibrary(TPlugInDllInfoEx &info, int mode, const QByteArray &sessionCode);
    void AfterStart(TPlugInDllInfoEx &info, const QByteArray &sessionCode);
    // Loads the library and checks its identity; the library on success, else why not.
    enum class Identity { Good, NoFile, NotLoaded, NoExport, WrongText, WrongId };
    Identity LoadChecked(const QString &fileName, int serviceNo, platform::PlugInLibrary &library,
                         TPlugInDllInfo &info) const;
    void AddIcons(TPlugInDllInfoEx &info);
    bool IsLoadedFile(const QString &fileName) const;

    bool Deliver(TPlugInDllInfoEx &info, const char *text, std::uint32_t type, intptr_t param, intptr_t buffer);
    bool DeliverTo(int plugInId, const QByteArray &text, bool nullText, std::uint32_t type, intptr_t param,
                   intptr_t buffer);
    void Show(const QString &text) const;

    // The callback's requests (PlugInHostCallback.cpp).
    std::int32_t SendDat(TPlugInDllInfoEx &info, const char *text, intptr_t param, intptr_t str);
    std::int32_t SendLaunch(TPlugInDllInfoEx &info, const char *text, const QByteArray &code, intptr_t param,
                            bool withAddress);
    std::int32_t SendMem(TPlugInDllInfoEx &info, const char *text, intptr_t param, intptr_t str);
    std::int32_t SendStatus(intptr_t param);
    std::int32_t SendNote(intptr_t param, intptr_t str);
    std::int32_t SendBot(TPlugInDllInfoEx &info, const char *text, intptr_t param, intptr_t str);

    TPlugInHostEnv FEnv;
    std::vector<std::unique_ptr<TPlugInWebInfo>> FWebInfos;
    std::vector<std::unique_ptr<TPlugInDllInfoEx>> FDllInfos;
    QList<QPixmap> FSmallIcons, FBigIcons;
};

// The messenger's callback as the plug-ins receive it.
std::int32_t ORLIN_PLUGIN_CALL PlugInHostCallback(std::uintptr_t module, const char *text, std::uint32_t code,
                                                  std::intptr_t param, std::intptr_t str);

// The people of a partner list a plug-in handed over (entries with a messenger id, in order);
// nullopt when the pointer is null.
std::optional<TArrBuddyInfo> PlugInPartners(std::intptr_t param);
// A list of people as it crosses to a plug-in: the records laid end to end, and the list over them.
struct TPlugInRecordImage
{
    QByteArray Bytes;
    TPlugInRecordList List{};
    static std::unique_ptr<TPlugInRecordImage> OfBuddies(const TArrBuddyInfo &buddies);
};
