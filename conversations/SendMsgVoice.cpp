/*
 * Records sound into a WAVE file on disk, plays it back and passes its path on through a signal.
 * The buttons call the click handlers, which drive the recorder or player, keep the Recording and
 * Playing flags and choose the enabled buttons from a table, while a one-second timer counts and
 * enforces the limit. A recording starts with a header for zero bytes, grows piece by piece from
 * the recorder's callback, and gets its real sizes once the recorder has stopped. The first failed
 * write is kept in FWriteError, which blocks further writing until the clip is dropped.
 */
#include "conversations/SendMsgVoice.h"

#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "platform/VoiceClip.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>
#include <utility>

namespace {

// WAVE numbers are little-endian whatever the machine's own order: 16 becomes the bytes 10 00 00
// 00 in hex.
void Put32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

void Put16(QByteArray &bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

// A user name as one harmless file-name part: no separators, control characters or dots that
// could walk out of the folder.
QString SafeBaseName(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() == 0x7F)
            safe += QLatin1Char('_');
        else
            safe += c;
    }
    // Runs after the separators were replaced, so "../x" is first ".._x" and ends as "_x".
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    safe = safe.trimmed().left(64);
    // A name with nothing left, such as "..." or the empty one used when there is no UserInfo,
    // still gives a usable file name.
    return safe.isEmpty() ? QStringLiteral("voice") : safe;
}

QPushButton *PanelButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setFixedSize(30, 22);
    return b;
}

} // namespace

TNoteVoicePanel::TNoteVoicePanel(QWidget *textArea, TConversationContext &context)
    : QFrame(textArea)
    , FContext(context)
{
    // The style sheet below selects the frame by this object name, so the two must change
    // together.
    setObjectName(QStringLiteral("Pnl_Voice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#Pnl_Voice { background: #F4F7FC; border: 1px solid #8FA6C8; }"
                                 "QLabel { border: none; background: transparent; }"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(3);
    auto *caption = new QLabel(QStringLiteral("음성 녹음"), this);
    caption->setStyleSheet(QStringLiteral("font-weight: bold; color: #34495E;"));
    Btn_VoiceClose = PanelButton(this, "Btn_VoiceClose", QStringLiteral("✕"), QStringLiteral("닫기"));
    Btn_VoiceClose->setFixedSize(18, 18);
    Btn_VoiceClose->setFlat(true);
    auto *head = new QHBoxLayout;
    head->addWidget(caption);
    head->addStretch();
    head->addWidget(Btn_VoiceClose);
    grid->addLayout(head, 0, 0, 1, 6);

    Btn_Record = PanelButton(this, "Btn_Record", QStringLiteral("●"), QStringLiteral("녹음"));
    Btn_Record->setStyleSheet(QStringLiteral("color: #C0392B;"));
    Btn_Pause = PanelButton(this, "Btn_Pause", QStringLiteral("❚❚"), QStringLiteral("일시정지"));
    Btn_Continue = PanelButton(this, "Btn_Continue", QStringLiteral("▶❚"), QStringLiteral("계속"));
    Btn_Stop = PanelButton(this, "Btn_Stop", QStringLiteral("■"), QStringLiteral("정지"));
    Btn_Play = PanelButton(this, "Btn_Play", QStringLiteral("▶"), QStringLiteral("재생"));
    Btn_Add = PanelButton(this, "Btn_Add", QStringLiteral("첨부"), QStringLiteral("녹음 후 첨부확인"));
    Btn_Add->setFixedWidth(40);
    int column = 0;
    for (QPushButton *b : {Btn_Record, Btn_Pause, Btn_Continue, Btn_Stop, Btn_Play, Btn_Add})
        grid->addWidget(b, 1, column++);
    auto *timeCaption = new QLabel(QStringLiteral("녹음시간 :"), this);
    Lbl_Seconds = new QLabel(this);
    Lbl_Seconds->setObjectName(QStringLiteral("Lbl_Seconds"));
    auto *time = new QHBoxLayout;
    time->addWidget(timeCaption);
    time->addWidget(Lbl_Seconds);
    time->addStretch();
    grid->addLayout(time, 2, 0, 1, 6);

    connect(Btn_Record, &QPushButton::clicked, this, &TNoteVoicePanel::RecordClick);
    connect(Btn_Stop, &QPushButton::clicked, this, &TNoteVoicePanel::StopClick);
    connect(Btn_Pause, &QPushButton::clicked, this, &TNoteVoicePanel::PauseClick);
    connect(Btn_Continue, &QPushButton::clicked, this, &TNoteVoicePanel::ContinueClick);
    connect(Btn_Play, &QPushButton::clicked, this, &TNoteVoicePanel::PlayClick);
    connect(Btn_Add, &QPushButton::clicked, this, &TNoteVoicePanel::AddClick);
    connect(Btn_VoiceClose, &QPushButton::clicked, this, &TNoteVoicePanel::ClosePanel);

    // The timer only ticks while recording or playing; the seconds shown are a count of its ticks,
    // not a measured time.
    TM_Capture = new QTimer(this);
    TM_Capture->setObjectName(QStringLiteral("TM_Capture"));
    TM_Capture->setInterval(1000);
    connect(TM_Capture, &QTimer::timeout, this, &TNoteVoicePanel::TM_CaptureTimer);

    // Both calls write to the label and the buttons, so they must come after all of those are
    // created.
    SetSeconds(0);
    SetButtonState(bsIdle);
    adjustSize();
}

// The recorder's callback writes to FFile, which is declared after FRecorder and therefore
// destroyed before it, so recording has to end here, while all members still exist.
TNoteVoicePanel::~TNoteVoicePanel()
{
    StopAll();
}

QByteArray TNoteVoicePanel::WaveHeader(quint32 dataBytes)
{
    QByteArray h;
    h.reserve(WaveHeaderBytes);
    h += "RIFF";
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, hence 36. Ten
    // seconds of sound are 110250 bytes, so this field holds 110286 and the last one 110250.
    Put32(h, 36 + dataBytes);
    h += "WAVE";
    h += "fmt ";
    Put32(h, 16);
    Put16(h, 1); // PCM
    Put16(h, 1); // mono
    Put32(h, platform::VoiceSampleRate);
    Put32(h, platform::VoiceSampleRate); // bytes per second at one byte a sample
    Put16(h, 1);                         // block align
    Put16(h, 8);                         // bits per sample
    h += "data";
    Put32(h, dataBytes);
    return h;
}

// The folder must already end in a separator, since the parts are simply joined. A clip begun on 5
// March 2024 at 14:07:09.042 gets a name starting with "240305140709042_"; the milliseconds keep
// clips begun within one second apart.
QString TNoteVoicePanel::VoiceFileName(const QString &folder, const QDateTime &now, const QString &userName)
{
    return folder + now.toString(QStringLiteral("yyMMddHHmmsszzz")) + QLatin1Char('_') + SafeBaseName(userName) +
           QStringLiteral(".wav");
}

void TNoteVoicePanel::SetSeconds(int seconds)
{
    FSeconds = seconds;
    Lbl_Seconds->setText(QString::number(seconds) + QStringLiteral("초"));
}

// The state is the row index, so the rows must stay in the order of TButtonState and a new state
// needs its own row. Stop and pause share the second column: bsRecording, the third row, enables
// stop, pause and add only.
void TNoteVoicePanel::SetButtonState(TButtonState state)
{
    // record, stop and pause, add, continue, play
    static const bool table[7][5] = {
        {1, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {0, 1, 1, 0, 0}, {1, 1, 1, 1, 0},
        {0, 1, 1, 0, 0}, {0, 1, 1, 1, 1}, {0, 0, 0, 0, 1},
    };
    FState = state;
    const bool *row = table[state];
    Btn_Record->setEnabled(row[0]);
    Btn_Stop->setEnabled(row[1]);
    Btn_Pause->setEnabled(row[1]);
    Btn_Add->setEnabled(row[2]);
    Btn_Continue->setEnabled(row[3]);
    Btn_Play->setEnabled(row[4]);
}

void TNoteVoicePanel::ShowPanel()
{
    SetSeconds(0);
    SetButtonState(bsIdle);
    move(2, 2);
    show();
    raise();
}

void TNoteVoicePanel::ClosePanel()
{
    // The recording goes on; only the panel is put away.
    hide();
    SetSeconds(0);
}

void TNoteVoicePanel::RecordClick()
{
    // Record is also enabled while a recording is paused; that clip is finished first, because
    // FFile and FDataBytes serve one clip at a time.
    if (Recording)
        StopClick();
    const QString dataDir = FContext.DataDir.isEmpty() ? AppInfo.DataDir : FContext.DataDir;
    // The time is read once, so the month folder and the file name cannot disagree around midnight
    // at a month's end.
    const QDateTime now = FContext.Now();
    const QString folder =
        QDir(dataDir).filePath(QStringLiteral("temp/Voice/") + now.toString(QStringLiteral("yyMM"))) + QLatin1Char('/');
    QDir().mkpath(folder);
    VoiceFile = VoiceFileName(folder, now, UserInfo ? UserInfo->UserName : QString());
    // QFile takes a new name only while it is closed.
    FFile.close();
    FFile.setFileName(VoiceFile);
    FDataBytes = 0;
    FWriteError.clear();
    // Unbuffered: every count is the system's own, so a disk that fills is seen at the piece
    // that did not fit, not lost in a flush at the end.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        FWriteError = FFile.errorString();
        DropClip(true);
        return;
    }
    // Reserves the first 44 bytes; the samples follow them, and FinishFile later overwrites the
    // header in place at the same length.
    if (!WriteWhole(WaveHeader(0))) {
        DropClip(true);
        return;
    }
    // The sound devices are opened when first used, not with every composer.
    if (!FRecorder)
        FRecorder = FContext.MakeRecorder ? FContext.MakeRecorder() : platform::createAudioRecorder();
    // Only pieces written in full are added to FDataBytes. After the first failure later pieces
    // are ignored, so the queued stop is requested once.
    const bool started = FRecorder->start([this](const QByteArray &pcm) {
        if (!FFile.isOpen() || !FWriteError.isEmpty())
            return;
        if (WriteWhole(pcm)) {
            FDataBytes += quint32(pcm.size());
            return;
        }
        // Stopped from the event loop, not inside the recorder's own call.
        QTimer::singleShot(0, this, [this] {
            if (Recording)
                StopClick();
        });
    });
    // Without a device the file holds no recording, so it is removed and its path cleared, which
    // leaves nothing to play or add.
    if (!started) {
        FFile.close();
        QFile::remove(VoiceFile);
        VoiceFile.clear();
        FContext.Inform(window(), QStringLiteral("녹음 장치를 사용할 수 없습니다."));
        return;
    }
    Recording = true;
    Playing = false;
    SetButtonState(bsRecording);
    SetSeconds(0);
    TM_Capture->start();
}

void TNoteVoicePanel::TM_CaptureTimer()
{
    // Must be tested before the count goes up, so that the last, partly used second of a clip is
    // shown too.
    if (Playing && FPlayer->stopped())
        TM_Capture->stop(); // the clip ended; this tick still counts
    SetSeconds(FSeconds + 1);
    // The tick that raises the count from 59 to 60 ends the run, through the same path as the stop
    // button.
    if (FSeconds > MaxSeconds - 1) {
        TM_Capture->stop();
        StopClick();
    }
}

// A write may take fewer bytes than offered, so the loop goes on from where it ended. Zero counts
// as failure as well, or the loop would never finish.
bool TNoteVoicePanel::WriteWhole(const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = FFile.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            FWriteError = n == 0 ? QStringLiteral("nothing written") : FFile.errorString();
            return false;
        }
        done += n;
    }
    return true;
}

// Safe to repeat: once the file is closed it returns true at once, so AddClick and StopAll can
// call it after StopClick. After a write error the header is left alone, but the file is still
// closed.
bool TNoteVoicePanel::FinishFile()
{
    if (!FFile.isOpen())
        return true; // finished before, or dropped
    // The sizes of the header follow the data now written.
    if (FWriteError.isEmpty() && !FFile.seek(0))
        FWriteError = FFile.errorString();
    if (FWriteError.isEmpty())
        WriteWhole(WaveHeader(FDataBytes));
    FFile.close();
    // An error that shows up only in closing also makes the clip count as not whole.
    if (FWriteError.isEmpty() && FFile.error() != QFileDevice::NoError)
        FWriteError = FFile.errorString();
    return FWriteError.isEmpty();
}

void TNoteVoicePanel::DropClip(bool tell)
{
    FFile.close();
    // Logged before the path and the error text are cleared, as the entry needs both.
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TFrm_SendMsg.Record > ") + VoiceFile + QStringLiteral(": ") + FWriteError);
    if (!VoiceFile.isEmpty())
        QFile::remove(VoiceFile);
    VoiceFile.clear();
    FDataBytes = 0;
    SetButtonState(bsIdle);
    // Takes the reason out and clears the member before the message is shown, so the old failure
    // is not held against the next clip.
    const QString reason = std::exchange(FWriteError, QString());
    if (tell && FContext.Inform)
        FContext.Inform(window(), QStringLiteral("음성 파일을 저장하지 못했습니다.\r\n") + reason);
}

void TNoteVoicePanel::StopClick()
{
    TM_Capture->stop();
    if (Recording) {
        // Pieces still buffered arrive in this call; a clip not whole on the disk goes.
        FRecorder->stop();
        Recording = false;
        if (FinishFile())
            SetButtonState(bsIdleRecorded);
        else
            DropClip(true);
    } else if (Playing) {
        FPlayer->stop();
        SetButtonState(bsIdleAfterPlaying);
    }
    Recording = false;
    Playing = false;
}

// The flags tell which device is in use. Both remain set during a pause, which is how
// ContinueClick knows what to resume.
void TNoteVoicePanel::PauseClick()
{
    if (!Recording && !Playing)
        return;
    TM_Capture->stop();
    if (Playing) {
        FPlayer->pause();
        SetButtonState(bsPlayingPaused);
    } else {
        FRecorder->pause();
        SetButtonState(bsRecordingPaused);
    }
}

void TNoteVoicePanel::ContinueClick()
{
    if (Playing) {
        FPlayer->resume();
        SetButtonState(bsPlaying);
    } else if (Recording) {
        FRecorder->resume();
        SetButtonState(bsRecording);
    } else {
        return;
    }
    // FSeconds was not touched by the pause, so the count carries on: paused at 20, the next tick
    // shows 21.
    TM_Capture->start();
}

// Play is also enabled while playback is paused; the clip then starts again with the count at
// zero.
void TNoteVoicePanel::PlayClick()
{
    if (VoiceFile.isEmpty() || Recording)
        return;
    SetSeconds(0);
    Btn_Play->setEnabled(false);
    Playing = true;
    if (!FPlayer)
        FPlayer = FContext.MakePlayer ? FContext.MakePlayer() : platform::createClipPlayer();
    FPlayer->play(VoiceFile);
    SetButtonState(bsPlaying);
    TM_Capture->start();
}

void TNoteVoicePanel::AddClick()
{
    if (Recording)
        StopClick();
    if (Playing)
        StopClick();
    if (!FinishFile())
        DropClip(true);
    SetButtonState(bsIdle);
    // The path is taken over and cleared before the signal, so a later DropClip cannot delete a
    // file that now belongs to the attachment list. If the clip was dropped above, the path is
    // already empty and no signal is sent.
    const QString clip = VoiceFile;
    VoiceFile.clear();
    hide();
    SetSeconds(0);
    if (!clip.isEmpty())
        emit ClipReady(clip);
}

void TNoteVoicePanel::StopAll()
{
    // The composer closes: a clip that did not make it goes without a word.
    if (Recording) {
        // Repeats the recording part of StopClick instead of calling it, because StopClick reports
        // a failed clip to the person.
        TM_Capture->stop();
        FRecorder->stop();
        Recording = false;
        SetButtonState(bsIdleRecorded);
    } else if (Playing) {
        StopClick();
    }
    if (!FinishFile())
        DropClip(false);
}

void TNoteVoicePanel::mousePressEvent(QMouseEvent *event)
{
    // The grab point is kept in panel coordinates. Pressed at (10, 5) and moved to (13, 9), a
    // panel at (2, 2) goes to (5, 6), which keeps the same spot under the pointer.
    FDragFrom = event->position().toPoint();
    QFrame::mousePressEvent(event);
}

void TNoteVoicePanel::mouseMoveEvent(QMouseEvent *event)
{
    // The panel is dragged by its caption area.
    if (event->buttons() & Qt::LeftButton)
        move(mapToParent(event->position().toPoint() - FDragFrom));
    QFrame::mouseMoveEvent(event);
}
