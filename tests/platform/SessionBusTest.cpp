// The greeting of the session bus: an answer, silence, no bus and addresses it does not speak; and
// a bus that stays silent is forgotten by the process before anything else asks it.
#include "platform/SessionBus.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A bus that answers every greeting with the mechanisms it takes, on a thread of its own (the
// greeting waits on the test's thread).
class AnsweringBus
{
public:
    explicit AnsweringBus(const QByteArray &path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(fd, 4);
        thread = std::thread([this] {
            const int client = ::accept(fd, nullptr, nullptr);
            char greeting[16];
            if (client >= 0 && ::read(client, greeting, sizeof greeting) > 0)
                ::write(client, "REJECTED EXTERNAL\r\n", 19);
            if (client >= 0)
                ::close(client);
        });
    }
    ~AnsweringBus()
    {
        ::shutdown(fd, SHUT_RDWR);
        thread.join();
        ::close(fd);
    }

private:
    int fd;
    std::thread thread;
};

TEST(SessionBus, TheGreetingTellsAnAnswerFromSilenceAndFromNoBus)
{
    QTemporaryDir dir;
    const QByteArray answering = dir.filePath("answering").toLocal8Bit();
    AnsweringBus bus(answering);
    QLocalServer silent; // takes connections and never reads or writes
    ASSERT_TRUE(silent.listen(dir.filePath("silent")));
    const QByteArray silentPath = silent.fullServerName().toLocal8Bit();

    using platform::SessionBusAnswer;
    const struct
    {
        QByteArray address;
        SessionBusAnswer expected;
    } cases[] = {
        {"unix:path=" + answering + ",guid=0123456789abcdef", SessionBusAnswer::Answered},
        // The first unix entry counts; escaped bytes of the value are read.
        {"unix:path=" + QByteArray(silentPath).replace("/", "%2f") + ";unix:path=" + answering, SessionBusAnswer::Silent},
        {"unix:path=" + dir.filePath("none").toLocal8Bit(), SessionBusAnswer::Unreachable},
        {"", SessionBusAnswer::Unchecked},
        {"tcp:host=127.0.0.1,port=1", SessionBusAnswer::Unchecked},
        {platform::ForgottenSessionBus, SessionBusAnswer::Unchecked},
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
