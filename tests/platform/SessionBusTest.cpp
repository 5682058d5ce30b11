// The greeting of the session bus: an answer, silence, no bus and addresses it does not speak, over
// every entry of the address in the bus library's order; and a bus that stays silent is forgotten
// by the process before anything else asks it.
#include "platform/SessionBus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {
void PrintTo(SessionBusAnswer answer, std::ostream *out)
{
    static const char *const names[] = {"Answered", "Silent", "Unreachable", "Unchecked"};
    *out << names[int(answer)];
}
} // namespace platform

namespace {

// A bus on a socket of its own. A refusing one is bound and does not listen; a silent one listens
// and never takes a connection off its queue; an answering one answers every greeting with the
// mechanisms it takes, on a thread of its own (the greeting waits on the test's thread).
class FakeBus
{
public:
    enum Kind { Refusing, Silent, Answering };

    // On a unix socket: a path, or an abstract name after a zero byte.
    FakeBus(Kind kind, const QByteArray &name)
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un target = {};
        target.sun_family = AF_UNIX;
        std::memcpy(target.sun_path, name.constData(), size_t(name.size()));
        ::bind(fd, reinterpret_cast<sockaddr *>(&target), socklen_t(offsetof(sockaddr_un, sun_path) + name.size()));
        address = name.startsWith('\0') ? "unix:abstract=" + name.mid(1) : "unix:path=" + name;
        start(kind);
    }
    // On a TCP port of the loopback address.
    explicit FakeBus(Kind kind)
        : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof target;
        ::bind(fd, reinterpret_cast<sockaddr *>(&target), length);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&target), &length);
        port = QByteArray::number(ntohs(target.sin_port));
        address = "tcp:host=127.0.0.1,port=" + port;
        start(kind);
    }
    ~FakeBus()
    {
        ::shutdown(fd, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        ::close(fd);
    }

    QByteArray address;
    QByteArray port; // of a TCP bus

private:
    void start(Kind kind)
    {
        if (kind != Refusing)
            ::listen(fd, 8);
        if (kind == Answering)
            thread = std::thread([this] {
                for (int client; (client = ::accept(fd, nullptr, nullptr)) >= 0; ::close(client)) {
                    char greeting[64];
                    if (::read(client, greeting, sizeof greeting) > 0)
                        ::write(client, "REJECTED EXTERNAL\r\n", 19);
                }
            });
    }

    const int fd;
    std::thread thread;
};

TEST(SessionBus, TheGreetingTellsAnAnswerFromSilenceAndFromNoBus)
{
    QTemporaryDir dir;
    const auto path = [&dir](const char *name) {
        return dir.filePath(QString::fromLatin1(name)).toLocal8Bit();
    };
    const FakeBus answering(FakeBus::Answering, path("answering"));
    const FakeBus silent(FakeBus::Silent, path("silent"));
    const FakeBus refusing(FakeBus::Refusing, path("refusing"));
    const FakeBus silentAbstract(FakeBus::Silent, '\0' + path("abstract"));
    // A path of 100 bytes: the bus library passes over it.
    const FakeBus silentLong(FakeBus::Silent, path("l").leftJustified(100, 'l'));
    const FakeBus answeringTcp(FakeBus::Answering);
    const FakeBus silentTcp(FakeBus::Silent);
    const FakeBus refusingTcp(FakeBus::Refusing);
    const QByteArray nonceFile = path("nonce");
    {
        QFile file(QString::fromLocal8Bit(nonceFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("0123456789abcdef") == 16);
    }

    using platform::SessionBusAnswer;
    const struct
    {
        QByteArray address;
        SessionBusAnswer expected;
    } cases[] = {
        {answering.address + ",guid=0123456789abcdef", SessionBusAnswer::Answered},
        // The first entry that takes the connection counts; escaped bytes of the value are read.
        {"unix:path=" + silent.address.mid(10).replace("/", "%2f") + ";" + answering.address, SessionBusAnswer::Silent},
        {answering.address + ";" + silent.address, SessionBusAnswer::Answered},
        {"unix:path=" + path("none"), SessionBusAnswer::Unreachable},
        {"", SessionBusAnswer::Unchecked},
        // Entries that do not connect are passed over, as the bus library passes them.
        {refusing.address + ";" + silent.address, SessionBusAnswer::Silent},
        {refusing.address + ";" + answering.address, SessionBusAnswer::Answered},
        {"unix:path=" + path("none") + ";disabled:;" + silentAbstract.address, SessionBusAnswer::Silent},
        {silentLong.address + ";" + answering.address, SessionBusAnswer::Answered},
        {refusingTcp.address + ";" + silent.address, SessionBusAnswer::Silent},
        {refusingTcp.address, SessionBusAnswer::Unreachable},
        {platform::ForgottenSessionBus, SessionBusAnswer::Unreachable},
        // TCP: the host's addresses, the local host when none is given, the family asked for.
        {silentTcp.address, SessionBusAnswer::Silent},
        {answeringTcp.address, SessionBusAnswer::Answered},
        {"tcp:port=" + silentTcp.port + ";" + answering.address, SessionBusAnswer::Silent},
        {silentTcp.address + ",family=ipv6;" + answering.address, SessionBusAnswer::Answered},
        {"nonce-tcp:host=127.0.0.1,port=" + silentTcp.port + ",noncefile=" + nonceFile, SessionBusAnswer::Silent},
        {"nonce-tcp:host=127.0.0.1,port=" + silentTcp.port + ",noncefile=" + path("none") + ";" + answering.address,
         SessionBusAnswer::Answered},
        // A launcher the library runs before a later entry: what it reaches is not known here.
        {refusing.address + ";autolaunch:;" + silent.address, SessionBusAnswer::Unchecked},
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(platform::greetSessionBus(c.address, 300), c.expected) << c.address.constData();
        EXPECT_LT(timer.elapsed(), 2000) << "the limit holds: " << c.address.constData();
    }
}

TEST(SessionBus, ASilentBusIsForgottenByTheProcess)
{
    QTemporaryDir dir;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath("silent")));
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray silentAddress = "unix:path=" + silent.fullServerName().toLocal8Bit();
    qputenv("DBUS_SESSION_BUS_ADDRESS", silentAddress);
    {
        platform::SessionBusCheck check(200);
        EXPECT_EQ(check.settle(), platform::SessionBusAnswer::Silent);
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(platform::ForgottenSessionBus));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", silentAddress);
    {
        // A bus that is not there is left as it is: every ask of it fails at once anyway.
        silent.close();
        platform::SessionBusCheck check(200);
        EXPECT_EQ(check.settle(), platform::SessionBusAnswer::Unreachable);
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), silentAddress);
    }
    if (before.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", before);
}

} // namespace
