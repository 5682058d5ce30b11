#pragma once
// Catches the voice engine's trace datagrams on a loopback port of the test's own.

#include "transfer/VDTrace.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QStringList>
#include <QUdpSocket>
#include <gtest/gtest.h>

class VDTraceCatcher
{
public:
    VDTraceCatcher()
    {
        EXPECT_TRUE(FSocket.bind(QHostAddress::LocalHost, 0));
        TVDTrace::Instance().SetDestination(QStringLiteral("127.0.0.1"), FSocket.localPort());
    }
    ~VDTraceCatcher() { TVDTrace::Instance().SetDestination(QStringLiteral("127.0.0.1"), TVDTrace::DefaultPort); }

    // Every line so far, as sent: "XXXXXXXX text".
    QStringList Raw()
    {
        Drain(50);
        return FLines;
    }
    // The texts without their thread ids; fails the test when a line lacks the id.
    QStringList Texts()
    {
        QStringList texts;
        static const QRegularExpression id(QStringLiteral("^[0-9A-F]{8} "));
        for (const QString &line : Raw()) {
            EXPECT_TRUE(id.match(line).hasMatch()) << line.toStdString();
            texts << line.mid(9);
        }
        return texts;
    }
    // Waits until a line holding text has arrived.
    bool Has(const QString &text, int waitMs = 2000)
    {
        QDeadlineTimer deadline(waitMs);
        for (;;) {
            for (const QString &line : FLines)
                if (line.contains(text))
                    return true;
            if (deadline.hasExpired())
                return false;
            Drain(20);
        }
    }
    void Clear()
    {
        Drain(20);
        FLines.clear();
    }

private:
    void Drain(int waitMs)
    {
        FSocket.waitForReadyRead(waitMs);
        while (FSocket.hasPendingDatagrams())
            FLines << QString::fromUtf8(FSocket.receiveDatagram().data());
    }
    QUdpSocket FSocket;
    QStringList FLines;
};
