#pragma once
// A signed-in main window whose session link runs to a scripted server on a loopback address of
// its own, with the chat and file windows recorded: what a relayed command does is read from the
// recorded window calls, and the answers from the lines that left on the session link.

#include "MainWindowFixture.h"
#include "protocol/CSocket.h"
#include "testserver/ScriptedServer.h"

#include <QTest>

class PeerRoutingFixture : public MainWindowFixture
{
protected:
    explicit PeerRoutingFixture(QString address)
        : address(std::move(address))
    {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames("vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5");
        ASSERT_TRUE(server.Listen(address, 6931)) << server.Error().toStdString();
        recordServices = true;
        Create();
        window->recordOpeners = false;
        LogIn();
        UserInfo->UserName = QStringLiteral("Kim Minsu");
        UserInfo->StatusCode = "ONL";
        UserInfo->StatusMessage = QStringLiteral("at lunch");
        window->Socket_SS()->ConnectByAddress(address, 6931);
        ASSERT_TRUE(spinUntil([&] { return HasLogin(); }));
    }

    bool HasLogin() const
    {
        const QByteArrayList lines = server.ReceivedLines();
        return std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("LGN "); });
    }

    // The command lines the window sent after the login request: relayed lines (taken out of
    // their envelopes) and its own requests, each with its CR LF.
    QByteArrayList SentLines() const
    {
        QByteArrayList lines;
        for (const QByteArray &frame : server.ReceivedFrames()) {
            const QByteArray body = QByteArray::fromBase64(frame.mid(frame.indexOf("\r\n\r\n") + 4));
            if (frame.startsWith("ICP "))
                lines << QByteArray::fromBase64(body.mid(body.indexOf("\r\n\r\n") + 4));
            else if (frame.startsWith("BAS ") && !body.startsWith("HLO ") && !body.startsWith("VRF ") &&
                     !body.startsWith("LGN ") && !body.startsWith("PNG"))
                lines << body;
        }
        return lines;
    }
    // Waits a moment for lines still on their way, then takes what arrived since the last call.
    QByteArrayList NewLines(int expected)
    {
        spinUntil([&] { return SentLines().size() >= taken + expected; }, expected ? 5000 : 0);
        if (!expected)
            QTest::qWait(30);
        const QByteArrayList lines = SentLines().mid(taken);
        taken += int(lines.size());
        return lines;
    }
    QStringList WindowCalls()
    {
        QStringList calls = conversations.Calls + transfer.Calls;
        conversations.Calls.clear();
        transfer.Calls.clear();
        return calls;
    }

    QString address;
    testserver::ScriptedServer server;
    int taken = 0;
};
