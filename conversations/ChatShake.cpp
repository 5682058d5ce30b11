/*
 * Shakes a window on a timer: Start records its position and the step count, Tick applies one
 * offset per timeout, and the last step stops the timer and restores that position.
 */
#include "conversations/ChatShake.h"

#include <QTimer>
#include <QWidget>

QPoint TWindowShake::Offset(int step)
{
    switch (step % 4) {
    case 0:
        return {-Amplitude, Amplitude};
    case 1:
        return {Amplitude, -Amplitude};
    case 2:
        return {Amplitude, Amplitude};
    default:
        return {-Amplitude, -Amplitude};
    }
}

TWindowShake::TWindowShake(QWidget *window)
    : QObject(window)
    , FWindow(window)
{
    Tm_Shake = new QTimer(this);
    Tm_Shake->setObjectName(QStringLiteral("Tm_Shake"));
    Tm_Shake->setInterval(IntervalMs);
    connect(Tm_Shake, &QTimer::timeout, this, &TWindowShake::Tick);
}

bool TWindowShake::Running() const
{
    return Tm_Shake->isActive();
}

bool TWindowShake::Start()
{
    // A second start mid-shake would record a displaced position as the place to return to.
    if (Running() || !FWindow)
        return false;
    FOrigin = FWindow->pos();
    FSteps = Steps;
    FStep = 0;
    Tm_Shake->start();
    return true;
}

void TWindowShake::Tick()
{
    if (!FWindow || FSteps == 0)
        return;
    if (FStep == 0 && OnFirstStep)
        OnFirstStep();
    // Measured from the stored origin, so offsets never add up.
    FWindow->move(FOrigin + Offset(FStep));
    if (++FStep >= FSteps) {
        Tm_Shake->stop();
        FStep = 0;
        FSteps = 0;
        FWindow->move(FOrigin);
    }
}
