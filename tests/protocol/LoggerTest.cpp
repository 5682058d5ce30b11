/*
 * Checks how a traffic line becomes a binary record, how secrets are masked in it, and when it is
 * sent to a viewer window. The record tests call the static builder with fixed times and compare
 * bytes. The masking tests build real frames with the packet writers and look at the masked copy.
 * The last test drives a logger through a fake window link that counts lookups and keeps what was
 * sent, so no window is needed.
 */
#include "protocol/Logger.h"
#include "protocol/BasPacket.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(TrafficRecord, LayoutMatchesTheViewersRecordByteForByte)
{
    // 1899-12-31 12:00 local time is day 1.5; 1.5 as an IEEE double is 0x3FF8000000000000.
    const QDateTime noon(QDate(1899, 12, 31), QTime(12, 0));
    const QByteArray record = TLogger::BuildRecord(noon, 0x01020304, 1, "DS(W)", "0123456789");
    const QByteArray expected = QByteArray::fromHex("000000000000F83F" // time stamp
                                                    "04030201"         // process id
                                                    "01000000"         // level
                                                    "05000000"         // kind length
                                                    "0A000000")        // text length
                                + "DS(W)" + "0123456789" + QByteArray(1, '\0');
    // The fixed part is 25 bytes: 8 for the time, four 4-byte integers, and the closing zero byte.
    EXPECT_EQ(record.size(), 5 + 10 + 25);
    EXPECT_EQ(record.toHex(), expected.toHex());
}

TEST(TrafficRecord, KindAndTextTravelAsUtf8)
{
    const QDateTime time(QDate(2024, 3, 1), QTime(0, 0));
    const QByteArray text = QStringLiteral("서버").toUtf8();
    const QByteArray record = TLogger::BuildRecord(time, 7, 1, "Main", text);
    // Offset 16 skips time, process id and level. Lengths count UTF-8 bytes, not characters: 4 for
    // the kind, and 6 for two Korean letters of 3 bytes.
    EXPECT_EQ(record.mid(16, 8).toHex(), QByteArray("0400000006000000"));
    EXPECT_EQ(record.mid(24), QByteArray("Main") + text + QByteArray(1, '\0'));
}

TEST(TrafficRecord, PasswordLinesAreMaskedInTheCopy)
{
    const QByteArray login = TBasPacketSend("LGN kim s3cret%20pw 1\r\nPNG\r\n", 0).Frame;
    const QByteArray masked = TLogger::MaskSecrets("garbage" + login + "tail");
    EXPECT_FALSE(masked.contains("s3cret"));
    EXPECT_FALSE(masked.contains(login.mid(login.indexOf("\r\n\r\n") + 4))) << "the Base64 body is gone";
    EXPECT_TRUE(masked.startsWith("garbageBAS "));
    // The body is replaced by its readable text, where each argument of the secret command becomes
    // a star while the harmless second command stays whole.
    EXPECT_TRUE(masked.endsWith("\r\n\r\nLGN * * *\r\nPNG\r\ntail"));

    // Inside an envelope, and for each secret command word.
    for (const QByteArray word : {"CON", "CPW", "MKF", "ERF"}) {
        const QByteArray inner = TBasPacketSend(word + " old new\r\n", 0).Frame;
        const QByteArray envelope = TIcpPacketSend("kim", "lee", inner, 0).Frame;
        // The secret sits two Base64 layers deep here, so masking has to open the envelope and
        // then the frame inside it.
        const QByteArray copy = TLogger::MaskSecrets(envelope);
        EXPECT_TRUE(copy.contains(word + " * *\r\n")) << copy.toStdString();
        EXPECT_FALSE(copy.contains("old")) << copy.toStdString();
    }

    // Other frames stay as they are.
    const QByteArray plain = TBasPacketSend("BIF kim\r\n", 0).Frame;
    EXPECT_EQ(TLogger::MaskSecrets(plain), plain);
}

class FakeViewer : public TrafficViewerLink
{
public:
    QString FindWindowByClass(const QString &windowClass) override
    {
        ++lookups;
        return windowClass == TLogger::WindowClass && running ? QStringLiteral("w1") : QString();
    }
    QString WindowClassOf(const QString &window) override { return window == "w1" ? classOfW1 : QString(); }
    void SendCopyData(const QString &window, quint32 dwData, const QByteArray &record) override
    {
        sent.append({window, dwData, record});
    }

    struct Sent
    {
        QString window;
        quint32 dwData;
        QByteArray record;
    };
    bool running = true;
    // Kept apart from the running flag so that a test can let the handle "w1" live on under
    // another window's class.
    QString classOfW1 = TLogger::WindowClass;
    int lookups = 0;
    QList<Sent> sent;
};

TEST(TrafficCopy, GoesToTheViewerOnlyWhenSwitchedOnAndFindsItAgainAfterAHandleIsReused)
{
    TLogger logger;
    auto viewer = std::make_shared<FakeViewer>();
    logger.SetLink(viewer);

    logger.Write("SS(W)", "0123456789", 1);
    EXPECT_TRUE(viewer->sent.isEmpty()) << "off unless the settings turn it on";

    logger.SetEnabled(true);
    logger.Write("SS(W)", "0123456789", 1);
    logger.Write("SS(R)", "abc", 1);
    ASSERT_EQ(viewer->sent.size(), 2);
    EXPECT_EQ(viewer->sent[0].dwData, 100u);
    // 25 fixed bytes plus 5 for the kind and 10 for the text.
    EXPECT_EQ(viewer->sent[0].record.size(), 40);
    EXPECT_EQ(viewer->lookups, 1) << "the window found stays in use while its class matches";

    viewer->classOfW1 = QStringLiteral("SomeOtherWindow"); // the viewer closed, the handle was reused
    viewer->running = false;
    logger.Write("SS(W)", "x", 1);
    EXPECT_EQ(viewer->sent.size(), 2);
    // The class mismatch forces a second lookup; it finds nothing while running is false, so the
    // line is dropped.
    EXPECT_EQ(viewer->lookups, 2);
}

} // namespace
