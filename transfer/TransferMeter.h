#pragma once
// The progress part the send-file and receive-file windows share: the speed graph, speed and
// time labels, the overall gauge, the progress bar with its percent text, the file-state panel
// and the state picture, with the timers that drive them.

#include <QFrame>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QTimer;

// The speed graph: channel 0 the speed, channel 1 the idle line, scrolled every 200 ms.
class TTransferScope final : public QFrame
{
public:
    static constexpr int MaximumValue = 10000000;
    static constexpr int InitialScale = 20000;

    explicit TTransferScope(QWidget *parent);
    // The speed rounded up to its first digit: 12,345 gives 20,000, 9,500 gives 10,000.
    static qint64 ScaleFor(qint64 speed);
    // The labels of a full scale: "20K"/"10K", "2M"/"1M", "3M"/"1.5M".
    static void ScaleLabels(qint64 scale, QString &max, QString &mid);

    qint64 Scale() const { return FScale; }
    void Reset();
    void AddSample(int channel0, int channel1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 FScale = InitialScale;
    std::vector<std::pair<int, int>> FSamples;
    friend class TTransferMeter;
};

class TTransferMeter final : public QObject
{
public:
    static constexpr int SpeedIntervalMs = 500;
    static constexpr int AnimationIntervalMs = 250;
    static constexpr int ScopeIntervalMs = 200;

    // The widgets are made as children of window; the window places them.
    explicit TTransferMeter(QWidget *window);

    // Places the graph panel, the progress row and the file-state panel into root.
    void LayOut(class QVBoxLayout *root);

    // hh:mm:ss with two-digit parts.
    static QString TimeText(qint64 seconds);

    QFrame *Pnl_Scope;
    TTransferScope *VrScope;
    QLabel *lbl_Max, *lbl_Mid;
    QLabel *lbCps, *lbRunTime, *lbExTime;
    QProgressBar *gageTotal;
    QLabel *Lbl_totalPercent;
    QLabel *Img_animate;
    QProgressBar *Pb_FileProgress;
    QLabel *Lbl_Current;
    QLabel *Pnl_FileProgress_Info;
    QTimer *Tm_GetBPS, *Tm_Animation, *Tm_Scope;

    // The bytes of the whole transfer and those moved so far.
    qint64 Total = 0;
    qint64 BytesDone = 0;
    bool ScopeActive() const { return FScopeActive; }
    int Speed() const { return FSpeed; }
    int StateImage() const { return FStateImage; }

    // Every 500 ms with the speed and "elapsed/remaining"; the send window reports them on.
    std::function<void(int speed, const QString &times)> OnSpeed;
    // Whether the timers still have a transfer to measure.
    std::function<bool()> Measuring = [] {
        return true;
    };

    void Reset();
    // The first block of a transfer: the speed timer and the graph start.
    void Start();
    void StopSpeed();
    void StopAll();
    void SetProgress(qint64 position, qint64 range);
    void Fill();
    // One picture of the state list (6 done, 7 cancelled, 8 failure, 9..14 encryption, 15
    // online); the animation stops.
    void SetStateImage(int index);
    void StartAnimation();
    void ShowFileInfo(const QString &text);
    void Tm_GetBPSTimer();
    void Tm_ScopeTimer();

private:
    bool FScopeActive = false;
    int FSpeed = 0;
    qint64 FLastBytes = 0;
    int FTicks = 0;
    qint64 FRemaining = 0;
    int FStateImage = -1;
    int FFrame = 0;
};
