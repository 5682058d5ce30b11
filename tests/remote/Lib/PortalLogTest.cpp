/*
 * Feeds portal events to the log and compares the written lines field by field. A subclass joins
 * the fields of each line in memory, so the first two tests need no file and no time stamp, while
 * the last test writes through the real file log and reads the result back. Event data starts as
 * code text, is parsed into a value and then handed to the log by raw pointer, so the parsed value
 * has to stay alive until the calls return. The login test takes the longer way through a client,
 * which reaches the log by its PortalLog pointer.
 */
#include "remote/Lib/PortalLog.h"
#include "PortalTestSupport.h"
#include "core/CommonClass.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Keeps the lines as the file log joins them, without the time stamp.
class LinesLog : public TnxPortalBaseLog
{
public:
    QStringList Lines;

protected:
    void WriteLine(bool before, const QString &localAddr, const QString &remoteIP, const QString &localUser,
                   const QString &remoteUser, const QString &localComputer, const QString &remoteComputer,
                   const QString &event, const QString &details) override
    {
        Lines << QStringList({before ? "before" : "after", event, localAddr, remoteIP, localUser, remoteUser,
                              localComputer, remoteComputer, details})
                     .join(';');
    }
};

std::unique_ptr<TRmtValue> Record(const QByteArray &code)
{
    return TRmtValue::FromCode(code);
}

} // namespace

TEST(PortalLog, LoginIsWrittenOnceAfterItsHandlerWithValuesEscaped)
{
    LinesLog log;
    TRmtPortalCli client;
    // The semicolon separates both the columns and the details, so a name holding one shows
    // whether escaping works: an;na has to come out as an\;na.
    client.SetLoginUserName(QStringLiteral("an;na"));
    client.PortalLog = &log;
    TRmtConnection::Options options;
    options.ServerAddr = QStringLiteral("127.0.64.9");
    options.ServerPort = 7004;
    TRmtConnection connection(options);
    client.DoLogIn(&connection);
    // These two differ from machine to machine and may need escaping themselves, so the expected
    // text is built from the same calls.
    const QString local = TnxPortalBaseLog::Escaped(TCommonClass::GetLoginUserName());
    const QString computer = TnxPortalBaseLog::Escaped(TCommonClass::GetLocalComputerName());
    EXPECT_EQ(log.Lines, QStringList{QStringLiteral("after;LogIn;;;%1;;%2;;\"Gateway = 127.0.64.9;GatewayPort = "
                                                    "7004;UserName = an\\;na;\"")
                                         .arg(local, computer)});
    // Without a connection there is nothing to say about the gateway.
    client.DoLogIn(nullptr);
    EXPECT_EQ(log.Lines.size(), 1);
}

TEST(PortalLog, EventsAndTheirLines)
{
    struct Case
    {
        const char *event;
        QByteArray data;
        QString line; // empty: nothing written
    };
    const std::vector<Case> table = {
        {"UserLeftMyGroup", "T=3\"kim\";", "after;UserLeftMyGroup;;;;;;;\"\""},
        {"UserJoinedMyGroup",
         "RE=3;user:T=3\"kim\";group:T=4\"chat\";UserInfo:RE=1;userinfo:RE=3;info_username:T=3\"kgd\";"
         "info_computername:T=2\"pc\";info_ip:T=8\"10.0.0.1\";",
         "after;UserJoinedMyGroup;;10.0.0.1;;kgd;;pc;\"RemoteUserName = kim;Group = chat;\""},
        {"ChatMessage", "RE=3;room:T=1\"r\";user:T=3\"kim\";msg:T=5\"\x01open\";", ""},
        {"ChatMessage", "RE=3;room:T=1\"r\";user:T=3\"kim\";msg:T=2\"  \";", ""},
        {"ChatMessage", "RE=3;room:T=1\"r\";user:T=3\"kim\";msg:T=7\"a\"b\r\n;c\";",
         "after;ChatMessage;;;;;;;\"Room = r;User = kim;Msg = a\\\"b\\r\\n\\;c;\""},
        {"FileReadStart", "RE=4;user:S=3\"kim\";path:S=4\"/a/b\";folder:S=1\"/\";size:S=2\"10\";",
         "after;FileReadStart;;;;;;;\"User = kim;Path = /a/b;Folder = /;Size = 10;\""},
        {"FileReadStop", "T=1\"x\";", ""},
        {"control", "RE=0;", ""},
        {"LogOut", "RE=0;", ""},
    };
    for (const Case &c : table) {
        LinesLog log;
        auto data = Record(c.data);
        log.WriteEvent(true, QString::fromLatin1(c.event), data.get(), nullptr, nullptr);
        // Both phases are sent for each case, yet one line at most is expected, so a log that also
        // wrote the "before" phase would fail with two.
        log.WriteEvent(false, QString::fromLatin1(c.event), data.get(), nullptr, nullptr);
        EXPECT_EQ(log.Lines, c.line.isEmpty() ? QStringList() : QStringList{c.line}) << c.event << " " << c.data.data();
    }
}

TEST(PortalLog, FileLinesGoToTheProgramsFileOwnerOnly)
{
    QTemporaryDir dir;
    TnxPortalFileLog log;
    log.LogFolder = dir.path();
    log.LogName = QStringLiteral("portal");
    auto data = Record("T=1\"x\";");
    log.WriteEvent(false, QStringLiteral("UserLeftMyGroup"), data.get(), nullptr, nullptr);
    log.WriteEvent(false, QStringLiteral("UserLeftMyGroup"), data.get(), nullptr, nullptr);
    const QString path =
        dir.path() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".portal.log";
    EXPECT_EQ(log.FilePath(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines, each ended by CR LF, split at LF into three pieces, the last one empty. This
    // proves that the second write appended, and it is why the first piece still ends in CR.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" after;UserLeftMyGroup;;;;;;;\"\"\r")) << lines[0].data();
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // Without a LogName its part and its dot both drop out of the file name.
    log.LogName.clear();
    EXPECT_TRUE(log.FilePath().endsWith(QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".log"));
}
