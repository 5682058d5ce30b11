/*
 * Measures and shows the progress of a transfer: speed, run time, remaining time, a scrolling
 * graph, bars and a state picture. The speed timer turns the growth of BytesDone into a rate and
 * writes it to lbCps; the scope timer reads it back from that label, raises the graph's scale if
 * needed and adds a sample. A third timer steps the animation. Reset clears the byte counters and
 * belongs before Start, which zeroes only the tick count. SetProgress and Fill are driven by the
 * caller, not by the timers.
 */
#include "transfer/TransferMeter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace {

QLabel *Label(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QTimer *Timer(QObject *parent, const char *name, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

// The state pictures: 0..5 the animation, then the states, drawn as plain marks.
QPixmap StatePicture(int index)
{
    QPixmap picture(24, 24);
    // A new QPixmap has undefined content, so it is cleared before drawing.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (index >= 0 && index <= 5) {
        p.setBrush(QColor(0x4f, 0x8a, 0xd0));
        p.setPen(Qt::NoPen);
        // Frame 0 draws one dot and frame 5 draws six, so the row grows and then starts over.
        for (int i = 0; i <= index % 6; ++i)
            p.drawEllipse(QPointF(4 + i * 3.2, 12), 1.6, 1.6);
        return picture;
    }
    // An index without a colour of its own, including a negative one, falls through to red.
    const QColor colour = index == 6 || index == 10 || index == 13 || index == 15 ? QColor(0x3a, 0xa0, 0x4a)
                          : index == 9 || index == 12                             ? QColor(0xd0, 0x9a, 0x20)
                                                                                  : QColor(0xc8, 0x32, 0x32);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    return picture;
}

} // namespace

TTransferScope::TTransferScope(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("VrScope"));
    // The grid in paintEvent steps by height() / 4, so the height must stay at 4 or more for its
    // loop to advance.
    setMinimumSize(120, 40);
}

qint64 TTransferScope::ScaleFor(qint64 speed)
{
    if (speed <= 0)
        return 0;
    // Finds the highest power of ten in speed, then goes one leading digit up: 34567 has power
    // 10000 and gives 40000; 99 gives 100. The result is above speed even for round values, as
    // 20000 gives 30000.
    qint64 power = 1;
    while (speed / power >= 10)
        power *= 10;
    return (speed / power + 1) * power;
}

void TTransferScope::ScaleLabels(qint64 scale, QString &max, QString &mid)
{
    if (scale < 1000000) {
        max = QString::number(scale / 1000) + QLatin1Char('K');
        mid = QString::number(scale / 1000 / 2) + QLatin1Char('K');
        return;
    }
    const qint64 millions = scale / 1000000;
    max = QString::number(millions) + QLatin1Char('M');
    // An odd count of millions has its half written by hand, as integer division drops it: 3000000
    // gives 3M and 1.5M, 4000000 gives 4M and 2M.
    mid = millions % 2 ? QString::number(millions / 2) + QStringLiteral(".5M") : QString::number(millions / 2) + 'M';
}

void TTransferScope::Reset()
{
    FScale = InitialScale;
    FSamples.clear();
    update();
}

void TTransferScope::AddSample(int channel0, int channel1)
{
    FSamples.emplace_back(channel0, channel1);
    // The graph uses 3 pixels per sample, so a width of 120 keeps the newest 40. Two is the least
    // that makes a line.
    const size_t keep = size_t(qMax(2, width() / 3));
    if (FSamples.size() > keep)
        FSamples.erase(FSamples.begin(), FSamples.begin() + qsizetype(FSamples.size() - keep));
    update();
}

void TTransferScope::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(0, 60, 0));
    for (int y = height() / 4; y < height(); y += height() / 4)
        p.drawLine(0, y, width(), y);
    auto plot = [&](bool first, const QColor &colour) {
        p.setPen(colour);
        const int n = int(FSamples.size());
        for (int i = 1; i < n; ++i) {
            auto y = [&](int k) {
                const int v = first ? FSamples[k].first : FSamples[k].second;
                // Zero lies 2 pixels above the bottom edge and MaximumValue 2 pixels below the
                // top. The product is taken in qint64 so that it cannot overflow int.
                return height() - 2 - int(qint64(v) * (height() - 4) / MaximumValue);
            };
            // The newest sample ends 3 pixels from the right edge and older ones run left from it,
            // so the graph scrolls as samples arrive.
            p.drawLine(width() - (n - i + 1) * 3, y(i - 1), width() - (n - i) * 3, y(i));
        }
    };
    plot(true, Qt::green);
    plot(false, Qt::red);
}

TTransferMeter::TTransferMeter(QWidget *window)
    : QObject(window)
{
    // The widgets are children of window or of Pnl_Scope, so Qt deletes them along with the
    // window.
    Pnl_Scope = new QFrame(window);
    Pnl_Scope->setObjectName(QStringLiteral("Pnl_Scope"));
    VrScope = new TTransferScope(Pnl_Scope);
    lbl_Max = Label(Pnl_Scope, "lbl_Max", QStringLiteral("20K"));
    lbl_Mid = Label(Pnl_Scope, "lbl_Mid", QStringLiteral("10K"));
    lbCps = Label(Pnl_Scope, "lbCps", QStringLiteral("0"));
    lbRunTime = Label(Pnl_Scope, "lbRunTime", QStringLiteral("00:00:00"));
    lbExTime = Label(Pnl_Scope, "lbExTime", QStringLiteral("00:00:00"));
    gageTotal = new QProgressBar(Pnl_Scope);
    gageTotal->setObjectName(QStringLiteral("gageTotal"));
    gageTotal->setRange(0, 100);
    gageTotal->setTextVisible(false);
    Lbl_totalPercent = Label(Pnl_Scope, "Lbl_totalPercent", QStringLiteral("0%"));
    Lbl_totalPercent->setAlignment(Qt::AlignCenter);
    Img_animate = Label(window, "Img_animate", QString());
    Img_animate->setFixedSize(24, 24);
    Pb_FileProgress = new QProgressBar(window);
    Pb_FileProgress->setObjectName(QStringLiteral("Pb_FileProgress"));
    Pb_FileProgress->setTextVisible(false);
    Pb_FileProgress->setRange(0, 100);
    Lbl_Current = Label(window, "Lbl_Current", QString());
    Pnl_FileProgress_Info = Label(window, "Pnl_FileProgress_Info", QString());
    Pnl_FileProgress_Info->setAlignment(Qt::AlignCenter);
    Pnl_FileProgress_Info->hide();
    Tm_GetBPS = Timer(this, "Tm_GetBPS", SpeedIntervalMs);
    Tm_Animation = Timer(this, "Tm_Animation", AnimationIntervalMs);
    Tm_Scope = Timer(this, "Tm_Scope", ScopeIntervalMs);
    connect(Tm_GetBPS, &QTimer::timeout, this, &TTransferMeter::Tm_GetBPSTimer);
    connect(Tm_Scope, &QTimer::timeout, this, &TTransferMeter::Tm_ScopeTimer);
    connect(Tm_Animation, &QTimer::timeout, this, [this] {
        FFrame = (FFrame + 1) % 6;
        Img_animate->setPixmap(StatePicture(FFrame));
    });
}

void TTransferMeter::LayOut(QVBoxLayout *root)
{
    // The layout is installed on Pnl_Scope, which can hold one layout, so LayOut is meant to run
    // once per meter.
    auto *scope = new QGridLayout(Pnl_Scope);
    scope->setContentsMargins(0, 0, 0, 0);
    scope->addWidget(VrScope, 0, 0, 3, 1);
    scope->addWidget(lbl_Max, 0, 1);
    scope->addWidget(lbl_Mid, 1, 1);
    scope->addWidget(lbCps, 0, 2);
    scope->addWidget(lbRunTime, 1, 2);
    scope->addWidget(lbExTime, 2, 2);
    scope->addWidget(gageTotal, 3, 0, 1, 2);
    scope->addWidget(Lbl_totalPercent, 3, 2);
    Pnl_Scope->hide();
    root->addWidget(Pnl_Scope);
    auto *progress = new QHBoxLayout;
    progress->addWidget(Img_animate);
    progress->addWidget(Pb_FileProgress, 1);
    // Reserves room for the longest text so that the bar beside it keeps its width as the digits
    // grow.
    Lbl_Current->setMinimumWidth(Lbl_Current->fontMetrics().horizontalAdvance(QStringLiteral("진행률: 100% ")) + 4);
    progress->addWidget(Lbl_Current);
    root->addLayout(progress);
    root->addWidget(Pnl_FileProgress_Info);
}

QString TTransferMeter::TimeText(qint64 seconds)
{
    // Hours are not wrapped into days: 3725 gives 01:02:05 and 360000 gives 100:00:00.
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    auto two = [](qint64 v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

void TTransferMeter::Reset()
{
    Tm_GetBPS->stop();
    Tm_Animation->stop();
    Tm_Scope->stop();
    FScopeActive = false;
    Pb_FileProgress->setValue(0);
    gageTotal->setValue(0);
    Lbl_totalPercent->setText(QStringLiteral("0%"));
    Lbl_Current->clear();
    VrScope->Reset();
    // The scale labels go back together with the graph's scale, because Tm_ScopeTimer rewrites
    // them only when the scale grows.
    lbl_Max->setText(QStringLiteral("20K"));
    lbl_Mid->setText(QStringLiteral("10K"));
    lbCps->setText(QStringLiteral("0"));
    lbRunTime->setText(QStringLiteral("00:00:00"));
    lbExTime->setText(QStringLiteral("00:00:00"));
    BytesDone = 0;
    FLastBytes = 0;
    FTicks = 0;
    FRemaining = 0;
    FSpeed = 0;
}

void TTransferMeter::Start()
{
    FScopeActive = true;
    FTicks = 0;
    Tm_GetBPS->start();
    Tm_Scope->start();
}

void TTransferMeter::StopSpeed()
{
    // The scope timer keeps running and, seeing this one stopped, draws the idle trace. StopAll
    // freezes the graph as well.
    Tm_GetBPS->stop();
}

void TTransferMeter::StopAll()
{
    Tm_GetBPS->stop();
    Tm_Animation->stop();
    Tm_Scope->stop();
}

void TTransferMeter::SetProgress(qint64 position, qint64 range)
{
    if (range <= 0)
        return;
    position = qBound<qint64>(0, position, range);
    // The bar counts in hundredths of an entry; large lists are scaled into the bar's int range.
    const qint64 divisor = range > INT_MAX ? range / INT_MAX + 1 : 1;
    Pb_FileProgress->setRange(0, int(range / divisor));
    Pb_FileProgress->setValue(int(position / divisor));
    const int percent = int(qMin<qint64>(100, std::llround(double(position) / double(range) * 100)));
    Lbl_Current->setText(QStringLiteral("진행률: ") + QString::number(percent) + QStringLiteral("% "));
    gageTotal->setValue(percent);
    Lbl_totalPercent->setText(QString::number(percent) + QLatin1Char('%'));
}

void TTransferMeter::Fill()
{
    // The bar's maximum depends on the last SetProgress, so it is read back rather than taken as
    // 100.
    Pb_FileProgress->setValue(Pb_FileProgress->maximum());
    gageTotal->setValue(100);
    Lbl_Current->setText(QStringLiteral("진행률: 100% "));
    Lbl_totalPercent->setText(QStringLiteral("100%"));
}

void TTransferMeter::SetStateImage(int index)
{
    // Stopped first, or the next animation tick would replace the state picture.
    Tm_Animation->stop();
    FStateImage = index;
    Img_animate->setPixmap(StatePicture(index));
}

void TTransferMeter::StartAnimation()
{
    // Calling this again while the animation runs changes nothing. The old picture stays until the
    // first tick.
    if (!Tm_Animation->isActive()) {
        FStateImage = -1;
        Tm_Animation->start();
    }
}

void TTransferMeter::ShowFileInfo(const QString &text)
{
    Pnl_FileProgress_Info->setText(text);
    Pnl_FileProgress_Info->setVisible(!text.isEmpty());
}

void TTransferMeter::Tm_GetBPSTimer()
{
    ++FTicks;
    // Once measuring ends the timer stops itself, which also switches Tm_ScopeTimer to its idle
    // trace. The two time labels keep their last values.
    if (!Measuring()) {
        Tm_GetBPS->stop();
        FSpeed = 0;
        lbCps->setText(QStringLiteral("0"));
        return;
    }
    // Bytes since the last tick times ticks per second. The division is in integers, so
    // SpeedIntervalMs should divide 1000 evenly.
    FSpeed = int((1000 / SpeedIntervalMs) * (BytesDone - FLastBytes));
    lbCps->setText(QString::number(FSpeed));
    FLastBytes = BytesDone;
    // Counts two ticks as one second, so this divisor has to change along with SpeedIntervalMs.
    const qint64 elapsed = FTicks / 2;
    // At speed zero the last estimate stays, which also avoids dividing by zero. With 10000000
    // bytes left at 500000 per second it is 20, shown as 00:00:20.
    if (FSpeed > 0)
        FRemaining = std::llround(double(Total - BytesDone) / FSpeed);
    lbRunTime->setText(TimeText(elapsed));
    lbExTime->setText(TimeText(qMax<qint64>(0, FRemaining)));
    if (OnSpeed)
        OnSpeed(FSpeed, (lbRunTime->text() + QLatin1Char('/') + lbExTime->text()).trimmed());
}

void TTransferMeter::Tm_ScopeTimer()
{
    // The label is the source of the speed, so its text must stay a bare number: toLongLong
    // returns 0 for text it cannot parse.
    const qint64 speed = lbCps->text().toLongLong();
    // The scale only grows during a transfer; Reset brings it back. Samples are stored already
    // scaled, so earlier points keep their height when it changes.
    if (VrScope->FScale < speed) {
        VrScope->FScale = TTransferScope::ScaleFor(speed);
        QString max, mid;
        TTransferScope::ScaleLabels(VrScope->FScale, max, mid);
        lbl_Max->setText(max);
        lbl_Mid->setText(mid);
    }
    // The sample value worth about one pixel of graph height. It keeps the running trace just off
    // the base line when the speed is near zero.
    const int floor = TTransferScope::MaximumValue / qMax(1, VrScope->height() - 4);
    const bool running = Tm_GetBPS->isActive();
    const int channel0 =
        running ? int(qMax<qint64>(std::llround(double(speed) * TTransferScope::MaximumValue / VrScope->FScale), floor))
                : 0;
    // While the speed timer runs the first channel carries the speed and the second is 0; once it
    // stops, the first drops to 0 and the second rises to the floor.
    VrScope->AddSample(channel0, running ? 0 : floor);
}
