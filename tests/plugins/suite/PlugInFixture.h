#pragma once
// The plug-in libraries as the messenger loads them (dlopen, the three exports, one callback), in
// a process whose programs folder, registry and home are temporary, with the stand-in program
// (plugin_stub_program) copied into a plug-in's program folder under the name it plays.

#include "core/BuddyInfoRecord.h"
#include "core/PlugInInterface.h"
#include "platform/Programs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

namespace plugintest {

// Set once for the process: a library keeps the folders it found at its first use.
inline const QString &ScratchRoot()
{
    static QTemporaryDir *root = [] {
        auto *dir = new QTemporaryDir;
        const QString run = dir->filePath(QStringLiteral("run"));
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", run.toUtf8());
        qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir->filePath(QStringLiteral("data")).toUtf8());
        qputenv("HOME", dir->filePath(QStringLiteral("home")).toUtf8());
        platform::setProgramsFolder(run + QStringLiteral("/orlin"));
        return dir;
    }();
    static const QString path = root->path();
    return path;
}

// Serves the event loop (deferred deletes included) until pred holds or timeoutMs pass.
inline bool Spin(const std::function<bool()> &pred, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void Serve(int ms)
{
    Spin([] { return false; }, ms);
}

struct HostCall
{
    std::uintptr_t Module;
    QByteArray Text;
    std::uint32_t Code;
    std::intptr_t Param;
    std::intptr_t Str;
    QByteArray Partner; // the uid of the first partner when Param is a list
};

// Every callback, and what a test wants done on each.
inline QList<HostCall> &HostCalls()
{
    static QList<HostCall> calls;
    return calls;
}
inline std::function<void(const HostCall &)> &OnHostCall()
{
    static std::function<void(const HostCall &)> handler;
    return handler;
}

inline std::int32_t RecordingCallback(std::uintptr_t module, const char *text, std::uint32_t code, std::intptr_t param,
                                      std::intptr_t str)
{
    HostCall call{module, QByteArray(text ? text : ""), code, param, str, {}};
    if (param && code != PlugIn::PCB_CLOSED) {
        const auto *list = reinterpret_cast<const TPlugInRecordList *>(param);
        if (list->Count > 0) {
            TBuddyInfo buddy;
            buddy.LoadBytes(QByteArray(reinterpret_cast<const char *>(list->Records), PlugIn::BuddyRecordSize));
            call.Partner = buddy.UID();
        }
    }
    HostCalls().append(call);
    if (OnHostCall())
        OnHostCall()(call);
    return 0;
}

inline int CountCalls(std::uint32_t code, std::uintptr_t module = 0)
{
    int count = 0;
    for (const HostCall &call : HostCalls())
        count += call.Code == code && (!module || call.Module == module);
    return count;
}

// One loaded plug-in library.
struct Library
{
    void *Handle = nullptr;
    std::uintptr_t Module = 0;
    TGetPlugInDllInfoProc Info = nullptr;
    TStartPlugInProc Start = nullptr;
    TSendToPlugInMessageProc Send = nullptr;

    bool Load(const QString &path)
    {
        Handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            return false;
        Info = reinterpret_cast<TGetPlugInDllInfoProc>(dlsym(Handle, PlugIn::GetInfoExport));
        Start = reinterpret_cast<TStartPlugInProc>(dlsym(Handle, PlugIn::StartExport));
        Send = reinterpret_cast<TSendToPlugInMessageProc>(dlsym(Handle, PlugIn::MessageExport));
        Dl_info info{};
        if (Info && dladdr(reinterpret_cast<const void *>(Info), &info))
            Module = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        return Info && Start && Send;
    }
    void Unload()
    {
        if (Handle)
            dlclose(Handle);
        Handle = nullptr;
    }
    std::intptr_t StartAs(std::uint32_t mode, const char *session, const char *id = "kim", const char *name = "Kim")
    {
        return Start(&RecordingCallback, mode, session, id, name);
    }
    void Message(const char *session, std::uint32_t type, std::intptr_t param = 0, std::intptr_t buffer = 0)
    {
        Send(session, type, param, buffer);
    }
};

// A person as the host hands one over.
inline QByteArray PersonRecord(const QByteArray &uid, const QByteArray &name, const QByteArray &status = "ONL")
{
    TBuddyInfo buddy;
    buddy.SetUID(uid);
    buddy.SetName(name);
    buddy.SetStatusCode(status);
    return buddy.Bytes();
}

// Where the build put the plug-ins: bin/plugin/<number>/<name>.so beside the tests.
inline QString BuiltPlugIn(const char *number, const char *name)
{
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/plugin/%1/%2.so").arg(QLatin1String(number), QLatin1String(name));
}

// A copy of a plug-in in a folder of its own (so that each copy is a library of its own), with
// the stand-in program under the names given, in "<folder>/<programFolder>/".
class PlugInCopy
{
public:
    PlugInCopy(const QString &builtLibrary, const QString &programFolder)
    {
        ScratchRoot();
        Folder = Dir.filePath(programFolder) + QLatin1Char('/');
        QDir().mkpath(Folder);
        LibraryPath = Dir.filePath(QFileInfo(builtLibrary).fileName());
        QFile::copy(builtLibrary, LibraryPath);
    }
    void AddStub(const QString &name, const QByteArray &conf = QByteArray())
    {
        const QString stub = QCoreApplication::applicationDirPath() + QStringLiteral("/plugin_stub_program");
        QFile::copy(stub, Folder + name);
        if (!conf.isEmpty()) {
            QFile file(Folder + name + QStringLiteral(".conf"));
            file.open(QIODevice::WriteOnly);
            file.write(conf);
        }
    }
    // A built program of the suite playing the program name (a link: it still finds the site
    // settings beside its own file).
    bool AddProgram(const QString &name, const QString &builtProgram)
    {
        return QFile::link(builtProgram, Folder + name);
    }
    QByteArray Read(const QString &file) const
    {
        QFile f(Folder + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
    QString Folder;
    QString LibraryPath;
};

// Threads of this process now.
inline int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

template<class T> T *FindTimer(QWidget *form, const char *name)
{
    return form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
}

inline QList<QWidget *> TopLevels(const char *objectName)
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName))
            found << widget;
    return found;
}

} // namespace plugintest
