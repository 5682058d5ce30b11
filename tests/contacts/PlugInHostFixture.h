/*
 * Builds a plug-in host whose surroundings are replaced by recorders and settable answers, so
 * plug-in tests run without a network, dialogs or outside programs. SetUp makes the user first and
 * then the host, because the host's work reads the global user record. A test usually installs a
 * library, sets the catalogue text and calls Run; it then reads what the library recorded through
 * Hook and what the host did through the recording members. Unloading takes a turn of the event
 * loop: the host posts a message, and the window here hands it back to the host. The window and
 * the environment hold plain pointers, so the window is detached before a host is destroyed.
 */
#pragma once
// A plug-in host over the test plug-in libraries (tests/plugins), a recording main window, a
// user record with a skin, and a catalogue, confirmations and downloads the tests set.

#include "contacts/PlugInInfo.h"
#include "core/Cp949.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Messages.h"
#include "tests/plugins/TestPlugIn.h"
#include "tests/skins/TestSkinIdentification.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

// Stands for the main window's message loop: unloads on the plug-in's close message.
class UnloadWindow : public QWidget
{
public:
    // Not owned. It is null while no host exists, and a close message that arrives then is
    // swallowed without effect.
    PlugInHostServices *Host = nullptr;
    // Window messages end here whether or not they ask for an unload; other events go on to
    // QWidget.
    bool event(QEvent *e) override
    {
        if (e->type() == platform::WindowMessageEvent::type()) {
            auto *m = static_cast<platform::WindowMessageEvent *>(e);
            if (m->Msg == platform::WM_USER + 5950 && Host)
                Host->UnloadPlugIn(quintptr(m->WParam));
            return true;
        }
        return QWidget::event(e);
    }
};

class PlugInHostFixture : public ::testing::Test
{
protected:
    static QString BuiltPlugIn(const char *name)
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/testplugins/") + QLatin1String(name) +
               QStringLiteral(".so");
    }

    // The order matters: the user, the global pointer and the skin have to be in place before a
    // host is built and a plug-in started, since a start hands over the user's id and the skin's
    // colours.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // An environment variable lasts as long as the process, so one set by an earlier test
        // would carry over into this one.
        qunsetenv("ORLIN_TEST_PLUGIN_INFO_CALLS");
        user = std::make_unique<TUserInfo>(QFont(), QString());
        UserInfo = user.get();
        user->UserID = QStringLiteral("me");
        user->UserName = QString::fromUtf8("나");
        user->StatusCode = "ONL";
        user->UserLevel = QStringLiteral("3");
        user->RootPathInfo.Plugin = QStringLiteral("http://web/plugin/");
        user->SetSkinInfo(std::make_unique<TSkinInfo>(QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/testskins/app/"),
                                                      QByteArray(ORLIN_TEST_SKIN_IDENTIFICATION)));
        user->SkinInfo()->LoadSkin(7);
        MakeHost();
    }

    // Tests also call this to begin again with a host that has no catalogue entries or plug-in
    // records. The temporary folder is kept, so libraries installed earlier are still there.
    void MakeHost()
    {
        window.Host = nullptr;
        host.reset();
        TPlugInHostEnv env;
        env.Main = &main;
        env.MainForm = &window;
        env.DataDir = temp.path() + QStringLiteral("/data/");
        env.PlugInDir = temp.path() + QStringLiteral("/data/plugin/");
        env.IdentificationText = ORLIN_TEST_PLUGIN_IDENTIFICATION;
        env.RemoteServerProgram = temp.path() + QStringLiteral("/remote/runRemoteServer");
        env.RemoteViewerProgram = temp.path() + QStringLiteral("/remote/runRemoteViewer");
        env.Confirm = [this](const QString &caption, const QString &title, const QString &question) {
            confirms << caption + QLatin1Char('|') + title + QLatin1Char('|') + question;
            return answer;
        };
        env.ShiftAndControlHeld = [this] { return shiftAndControl; };
        // Whatever address is asked for, the answer is the catalogue text at that moment. An empty
        // text plays the part of a failed read, as the error argument is left alone.
        env.Fetch = [this](const QString &url, QString &) {
            fetched << url;
            return catalogue;
        };
        // Addresses and files are paired by position. The first address that isn't in served ends
        // the download with false, and files written before it stay on disk.
        env.Download = [this](const QStringList &urls, const QStringList &files) {
            for (qsizetype i = 0; i < urls.size(); ++i) {
                if (!served.contains(urls[i]))
                    return false;
                QFile file(files[i]);
                if (!file.open(QIODevice::WriteOnly))
                    return false;
                file.write(served.value(urls[i]));
            }
            return true;
        };
        env.StartProgram = [this](const QString &program, const QStringList &arguments) {
            programs << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return true;
        };
        env.RemoveAutorun = [this](int serviceNo, const QString &) { autorunRemoved << serviceNo; };
        // Runs after the defaults, so it can replace any of them, and before the environment moves
        // into the host. A later change to tune takes effect at the next MakeHost.
        tune(env);
        host = std::make_unique<TPlugInInfo>(std::move(env));
        window.Host = host.get();
    }

    // Detaching the window first means close messages still in the queue no longer reach the host.
    // The plug-ins are closed while the user still exists, the queue is emptied, and the global
    // pointer is cleared before the user it points to goes away.
    void TearDown() override
    {
        window.Host = nullptr;
        // The host is missing when SetUp stopped early, and TearDown runs even then.
        if (host)
            host->CloseAllPlugIns();
        QCoreApplication::sendPostedEvents();
        host.reset();
        UserInfo = nullptr;
    }

    // Puts a test plug-in where the catalogue entry "[service]" with UnzipPath "p<service>" and
    // UnzipName "lib.so" finds it, with a version file when version is given.
    QString Install(const char *plugIn, int service, const QString &version = QString())
    {
        const QString library = host->LibraryPath(QStringLiteral("p") + QString::number(service), QStringLiteral("lib.so"));
        QDir().mkpath(QFileInfo(library).absolutePath());
        // QFile::copy doesn't overwrite, so a library left by an earlier pass has to go first.
        QFile::remove(library);
        EXPECT_TRUE(QFile::copy(BuiltPlugIn(plugIn), library));
        // Removed even when no version is given, so that an empty version really means a library
        // without a version file.
        QFile::remove(TPlugInInfo::VersionFileOf(library));
        if (!version.isEmpty()) {
            QFile file(TPlugInInfo::VersionFileOf(library));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(version.toUtf8());
        }
        return library;
    }

    // Writes an entry that fits what Install puts on disk and that a user of level 3 may start.
    // Tests change single values by replacing their text, such as "Use=1", so the spelling here
    // matters to them; extra lines go at the end.
    static QByteArray Section(int service, const QByteArray &extra = QByteArray())
    {
        return "[" + QByteArray::number(service) + "]\r\nUse=1\r\nLevel=1\r\nType=0\r\nName=Test\r\nUnzipPath=p" +
               QByteArray::number(service) + "\r\nUnzipName=lib.so\r\nZipName=p" + QByteArray::number(service) +
               ".zip\r\nVersion=1.1.0\r\nMinVersion=1.0.0\r\n" + extra;
    }

    // Mode 0 is the user's own start and mode 2 a peer's request. The peer list has six fields,
    // which stay empty for an own start.
    int Run(int service, int mode = 0, const QByteArrayList &peer = QByteArrayList(6),
            const TArrBuddyInfo &buddies = {})
    {
        return host->RunPlugIn(&window, service, buddies, peer, QStringLiteral("Test"), mode);
    }

    // The test library loaded from path (by the host), to look at and steer.
    template<class Fn> Fn Hook(const QString &library, const char *name)
    {
        // RTLD_NOLOAD gives a handle only for a library that is already loaded, so looking at a
        // plug-in never loads it.
        void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << "not loaded: " << library.toStdString();
        if (!handle)
            return nullptr;
        auto fn = reinterpret_cast<Fn>(dlsym(handle, name));
        // Gives back just the reference taken above. The host's own reference keeps the library in
        // memory, so the function stays valid until the host unloads it.
        dlclose(handle);
        return fn;
    }
    QStringList Calls(const QString &library)
    {
        auto calls = Hook<TestPlugInCallsProc>(library, "TestPlugInCalls");
        return calls ? QString::fromUtf8(calls()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }
    QByteArray Record(const QString &library, std::uint32_t type)
    {
        auto record = Hook<TestPlugInRecordProc>(library, "TestPlugInRecord");
        int size = 0;
        const std::uint8_t *bytes = record ? record(type, &size) : nullptr;
        // Copies the bytes, so a record remains readable after the plug-in receives another one or
        // is unloaded. Without the hook the result is empty.
        return QByteArray(reinterpret_cast<const char *>(bytes), size);
    }
    // Sends the callback through the loaded test library, which is how the host can match it to a
    // plug-in. The answer -99 means the hook wasn't found and can't be mistaken for the host's own
    // 0 or -1.
    std::int32_t CallBack(const QString &library, std::uint32_t code, std::intptr_t param, std::intptr_t str,
                          const char *text = "S1")
    {
        auto call = Hook<TestPlugInCallProc>(library, "TestPlugInCall");
        return call ? call(text, code, param, str) : -99;
    }

    QStringList Shown() const { return main.Calls.filter(QStringLiteral("PostShowMessage")); }

    QTemporaryDir temp;
    std::unique_ptr<TUserInfo> user;
    RecordingMainWindow main;
    UnloadWindow window;
    // Declared after the user, the main window and the window, so it is destroyed before them even
    // if TearDown has not done so.
    std::unique_ptr<TPlugInInfo> host;
    std::function<void(TPlugInHostEnv &)> tune = [](TPlugInHostEnv &) {};
    QByteArray catalogue;
    // File contents by address; an address that isn't in here is a failed download.
    QHash<QString, QByteArray> served;
    bool answer = true;
    bool shiftAndControl = false;
    QStringList confirms, fetched, programs;
    QList<int> autorunRemoved;
};
