#pragma once
// Session buses in the forms a desktop's bus address can take, each made in a folder of the test's
// own: a bus daemon that answers, sockets that take a connection and never serve it, one whose
// queue of waiting connections is full, a port nobody listens at behind a nonce file that holds
// whoever opens it, and the launchers the bus library runs.

#include "fakes/LoopbackAddress.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// A value of a bus address as the library reads it: every byte outside its plain set escaped.
inline QByteArray BusAddressValue(const QByteArray &value)
{
    return value.toPercentEncoding("/", "~");
}

// The distribution's bus daemon on a socket of the folder: a bus that answers.
class BusDaemon
{
public:
    explicit BusDaemon(const QString &folder)
        : address("unix:path=" + BusAddressValue(QFile::encodeName(folder + QStringLiteral("/answering-bus"))))
    {
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                      QStringLiteral("--address=") + QString::fromLatin1(address),
                      QStringLiteral("--print-address=1")});
        // It prints its address once it listens.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(20000)) {
        }
        listening = daemon.canReadLine();
    }
    ~BusDaemon()
    {
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    const QByteArray address;
    bool listening = false;

private:
    QProcess daemon;
};

// A unix socket that takes connections into its queue and never serves them: a bus that hangs.
// On a path, or an abstract name when the name starts with a zero byte.
class SilentSocket
{
public:
    SilentSocket(const QByteArray &name, int backlog)
        : address(name.startsWith('\0') ? "unix:abstract=" + BusAddressValue(name.mid(1))
                                        : "unix:path=" + BusAddressValue(name))
        , fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
        , length(socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size())))
    {
        target.sun_family = AF_UNIX;
        std::memcpy(target.sun_path, name.constData(), qMin(size_t(name.size()), sizeof target.sun_path));
        listening = ::bind(fd, reinterpret_cast<const sockaddr *>(&target), length) == 0 && ::listen(fd, backlog) == 0;
    }
    ~SilentSocket()
    {
        for (const int client : queued)
            ::close(client);
        ::close(fd);
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    // Connects until the next connect would wait for the socket to take one off its queue: a hung
    // bus daemon with its queue of waiting connections full.
    bool FillQueue()
    {
        for (;;) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(client, reinterpret_cast<const sockaddr *>(&target), length) != 0) {
                const bool full = errno == EAGAIN;
                ::close(client);
                return full;
            }
            queued.push_back(client);
        }
    }

    const QByteArray address;
    bool listening = false;

private:
    const int fd;
    sockaddr_un target = {};
    const socklen_t length;
    std::vector<int> queued;
};

// The forms of a bus address that only the bus library itself reads rightly.
enum class BusForm {
    FullQueue,              // a unix bus whose queue of waiting connections is full
    NonceFileFifoRefused,   // nonce-tcp: on a port nobody listens at, its nonce file a FIFO
    AbstractCutAtZeroByte,  // an abstract name the library cuts at its escaped zero byte
    PathAndAbstract,        // an entry with both: the library refuses it and goes on
    UnixexecNeverAnswering, // a program started as the bus that never says a word
    AutolaunchBeforeSilent, // the launcher, then a bus that hangs
};

inline const BusForm AllBusForms[] = {
    BusForm::FullQueue,       BusForm::NonceFileFifoRefused,   BusForm::AbstractCutAtZeroByte,
    BusForm::PathAndAbstract, BusForm::UnixexecNeverAnswering, BusForm::AutolaunchBeforeSilent};

inline std::string BusFormName(BusForm form)
{
    static const char *const names[] = {"FullQueue",       "NonceFileFifoRefused",   "AbstractCutAtZeroByte",
                                        "PathAndAbstract", "UnixexecNeverAnswering", "AutolaunchBeforeSilent"};
    return names[int(form)];
}

// Whether the library, connecting to the form, gives up at once (a refused port) rather than
// waiting for ever.
inline bool BusFormRefusesAtOnce(BusForm form)
{
    return form == BusForm::NonceFileFifoRefused;
}

// The bus of a form, made in folder (a folder of the test's own: its path names the sockets).
class SessionBusOfForm
{
public:
    SessionBusOfForm(BusForm form, const QString &folder)
    {
        const QByteArray base = QFile::encodeName(folder);
        switch (form) {
        case BusForm::FullQueue:
            silent = std::make_unique<SilentSocket>(base + "/full-bus", 0);
            ready = silent->listening && silent->FillQueue();
            address = silent->address;
            break;
        case BusForm::NonceFileFifoRefused: {
            // A port bound and never listened at: every connection is refused.
            refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in port = {};
            port.sin_family = AF_INET;
            const QByteArray host = orlin::test::Loopback(173).toLatin1();
            ::inet_pton(AF_INET, host.constData(), &port.sin_addr);
            socklen_t length = sizeof port;
            const QByteArray fifo = base + "/nonce";
            ready = ::bind(refusing, reinterpret_cast<sockaddr *>(&port), length) == 0 &&
                    ::getsockname(refusing, reinterpret_cast<sockaddr *>(&port), &length) == 0 &&
                    ::mkfifo(fifo.constData(), 0600) == 0;
            address = "nonce-tcp:host=" + host + ",port=" + QByteArray::number(ntohs(port.sin_port)) +
                      ",noncefile=" + BusAddressValue(fifo);
            break;
        }
        case BusForm::AbstractCutAtZeroByte:
            silent = std::make_unique<SilentSocket>('\0' + base + "/abstract-bus", 16);
            ready = silent->listening;
            address = silent->address + "%00x";
            break;
        case BusForm::PathAndAbstract:
            daemon = std::make_unique<BusDaemon>(folder);
            silent = std::make_unique<SilentSocket>(base + "/silent-bus", 16);
            ready = daemon->listening && silent->listening;
            address = daemon->address + ",abstract=x;" + silent->address;
            break;
        case BusForm::UnixexecNeverAnswering:
            ready = true;
            address = "unixexec:path=/bin/sleep,argv1=60";
            break;
        case BusForm::AutolaunchBeforeSilent:
            silent = std::make_unique<SilentSocket>(base + "/silent-bus", 16);
            ready = silent->listening;
            address = "autolaunch:;" + silent->address;
            break;
        }
    }
    ~SessionBusOfForm()
    {
        if (refusing >= 0)
            ::close(refusing);
    }
    SessionBusOfForm(const SessionBusOfForm &) = delete;
    SessionBusOfForm &operator=(const SessionBusOfForm &) = delete;

    bool ready = false;
    QByteArray address;

private:
    std::unique_ptr<BusDaemon> daemon;
    std::unique_ptr<SilentSocket> silent;
    int refusing = -1;
};
