#pragma once
// Shaking a chat window: 28 steps of 32 ms, the window 3 pixels off its place in turn to the
// lower left, upper right, lower right and upper left, then back where it was. The size never
// changes. A shake asked for while one runs is ignored.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;

class TWindowShake : public QObject
{
    Q_OBJECT
public:
    static constexpr int Steps = 28;
    static constexpr int IntervalMs = 32;
    static constexpr int Amplitude = 3;

    // The offset of step k from the window's place.
    static QPoint Offset(int step);

    explicit TWindowShake(QWidget *window);

    bool Running() const;
    // Stores the window's place and starts the steps; false while a shake runs.
    bool Start();
    // One step of Tm_Shake (public for tests: a fake timer calls it).
    void Tick();

    // Played at step 0: the shake sound.
    std::function<void()> OnFirstStep;
    QTimer *Tm_Shake = nullptr;

private:
    QPointer<QWidget> FWindow;
    QPoint FOrigin;
    int FStep = 0;
    int FSteps = 0;
};
