// The progress part of the file windows: the graph's scale and labels, the time texts, and the
// speed and remaining time of a tick.
#include "transfer/TransferMeter.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(TransferMeterTest, ScaleRoundsTheSpeedUpAtItsFirstDigitAndLabelsIt)
{
    const struct
    {
        qint64 speed, scale;
        const char *max, *mid;
    } cases[] = {
        {12345, 20000, "20K", "10K"},    {9500, 10000, "10K", "5K"},       {1, 2, "0K", "0K"},
        {999999, 1000000, "1M", "0.5M"}, {2500000, 3000000, "3M", "1.5M"}, {45000000, 50000000, "50M", "25M"},
        {100, 200, "0K", "0K"},          {730000, 800000, "800K", "400K"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TTransferScope::ScaleFor(c.speed), c.scale) << c.speed;
        QString max, mid;
        TTransferScope::ScaleLabels(c.scale, max, mid);
        EXPECT_EQ(max, QLatin1String(c.max)) << c.scale;
        EXPECT_EQ(mid, QLatin1String(c.mid)) << c.scale;
    }
    EXPECT_EQ(TTransferScope::ScaleFor(0), 0);
}

TEST(TransferMeterTest, TimesAreHoursMinutesAndSecondsOfTwoDigits)
{
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00:00"},    {59, "00:00:59"},    {61, "00:01:01"},
                 {3600, "01:00:00"}, {36061, "10:01:01"}, {360000, "100:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(TTransferMeter::TimeText(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(TransferMeterTest, ATickShowsTheSpeedOfHalfASecondAndTheRemainingTime)
{
    QWidget window;
    TTransferMeter meter(&window);
    QStringList reported;
    meter.OnSpeed = [&](int speed, const QString &times) {
        reported << QString::number(speed) + ' ' + times;
    };
    meter.Total = 10000000;
    meter.Start();
    meter.BytesDone = 500000; // 1,000,000 bytes a second
    meter.Tm_GetBPSTimer();
    meter.Tm_GetBPSTimer(); // nothing moved: the speed is 0, the remaining time stays
    meter.BytesDone = 1000000;
    meter.Tm_GetBPSTimer();
    EXPECT_EQ(reported, QStringList({"1000000 00:00:00/00:00:10", "0 00:00:01/00:00:10", "1000000 00:00:01/00:00:09"}));
    EXPECT_EQ(meter.lbCps->text(), QStringLiteral("1000000"));
    // The graph takes the new scale from the speed shown.
    meter.Tm_ScopeTimer();
    EXPECT_EQ(meter.VrScope->Scale(), 2000000);
    EXPECT_EQ(meter.lbl_Max->text(), QStringLiteral("2M"));
    EXPECT_EQ(meter.lbl_Mid->text(), QStringLiteral("1M"));
    // Once nothing is measured any more the timer stops at speed 0.
    meter.Measuring = [] {
        return false;
    };
    meter.Tm_GetBPSTimer();
    EXPECT_FALSE(meter.Tm_GetBPS->isActive());
    EXPECT_EQ(meter.lbCps->text(), QStringLiteral("0"));
}
