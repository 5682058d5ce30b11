#pragma once
// A client module on a connection to the test gateway, and a log of everything its events and
// result handlers report, in order, from whichever thread they run on.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtClientModule.h"
#include "testserver/RemoteGateway.h"
#include "fakes/LoopbackAddress.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

class EventLog
{
public:
    void Add(const QString &entry)
    {
        std::lock_guard guard(lock_);
        entries_ << entry;
    }
    void Clear()
    {
        std::lock_guard guard(lock_);
        entries_.clear();
    }
    QStringList Entries() const
    {
        std::lock_guard guard(lock_);
        return entries_;
    }
    // Waits, serving the main thread's events, until an entry starts with prefix.
    bool WaitFor(const QString &prefix, int ms = 3000) const
    {
        return QTest::qWaitFor(
            [&] {
                for (const QString &entry : Entries()) {
                    if (entry.startsWith(prefix))
                        return true;
                }
                return false;
            },
            ms);
    }

private:
    mutable std::mutex lock_;
    QStringList entries_;
};

// A result handler that logs "<name> return <result code>" and "<name> abort".
class LoggingHandler : public TRmtResult
{
public:
    LoggingHandler(EventLog &log, const QString &name)
    {
        OnReturn = [&log, name](TRmtConnection *, TRmtValue *, TRmtValue *result) {
            log.Add(name + QStringLiteral(" return ") + QString::fromUtf8(result ? result->ToCodeString() : "-"));
        };
        RequestAborted = [&log, name](TRmtConnection *, TRmtValue *, TRmtValue *) { log.Add(name + " abort"); };
    }
};

// Logs the module's notifications by short names.
inline void LogModuleEvents(TRmtClientModule &module, EventLog &log)
{
    const auto logged = [&log](const char *name) {
        return [&log, name](TRmtConnection *) { log.Add(QString::fromLatin1(name)); };
    };
    module.OnResponseError = logged("response error");
    module.OnResponseAbort = logged("response abort");
    module.OnSessionExpired = logged("session expired");
    module.OnEncryptWrongKey = logged("wrong key");
    module.OnEncryptRequired = logged("encryption required");
    module.OnEncryptNotSupported = logged("not supported");
    module.OnConnectLost = logged("connect lost");
    module.OnSessionClose = logged("session close");
    module.OnResultError = [&log](TRmtConnection *, TRmtValue *, TRmtValue *, const QString &error) {
        log.Add(QStringLiteral("result error ") + error);
    };
}

// Fills the module's Data with a call of Echo whose value is text.
inline void PrepareEcho(TRmtClientModule &module, const QString &text)
{
    module.Data()->NewFunction(QStringLiteral("Echo"))->SetText(QStringLiteral("Value"), text);
}

// A connection to the test gateway at address.
inline TRmtConnection::Options GatewayConnectionOptions(const QString &address)
{
    TRmtConnection::Options options;
    options.ServerAddr = address;
    options.ServerPort = testserver::RemoteGateway::DefaultPort;
    options.ConnectTimeoutMs = 2000;
    options.ReplyTimeoutMs = 2000;
    return options;
}

// A client module on a connection to the test gateway at address, its events logged; a test calls
// Start with the module's file name first.
class GatewayModuleTest : public ::testing::Test
{
protected:
    void Start(const QByteArray &fileName)
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        module.SetClient(&connection);
        module.SetModuleFileName(fileName);
        LogModuleEvents(module, log);
    }

    const QString Address = orlin::test::Loopback(1);
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, {}}};
    TRmtConnection connection{GatewayConnectionOptions(Address)};
    TRmtClientModule module;
    EventLog log;
};
