#pragma once
// The voice panel of the note composer: records a clip of up to 60 seconds from the sound card
// into a WAVE file (8-bit mono, 11025 Hz), plays it back, and hands it to the composer as a
// voice attachment. It floats at the top left of the text area. A clip that cannot be written
// whole (a full disk) is dropped, never attached, and the person is told.

#include "conversations/ConversationContext.h"

#include <QFile>
#include <QFrame>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

class TNoteVoicePanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MaxSeconds = 60;
    static constexpr int WaveHeaderBytes = 44;

    enum TButtonState {
        bsIdle,         // nothing recorded
        bsIdleRecorded, // a recording stopped
        bsRecording,
        bsRecordingPaused,
        bsPlaying,
        bsPlayingPaused,
        bsIdleAfterPlaying,
    };

    TNoteVoicePanel(QWidget *textArea, TConversationContext &context);
    ~TNoteVoicePanel() override;

    // The 44-byte header of an 8-bit mono 11025 Hz PCM file with dataBytes of samples.
    static QByteArray WaveHeader(quint32 dataBytes);
    // "<folder><YYMMDDHHMMSSZZZ>_<user name>.wav"; the name made safe as a base name.
    static QString VoiceFileName(const QString &folder, const QDateTime &now, const QString &userName);

    void ShowPanel();
    void ClosePanel();
    void RecordClick();
    void StopClick();
    void PauseClick();
    void ContinueClick();
    void PlayClick();
    void AddClick();
    // The one-second tick.
    void TM_CaptureTimer();
    // Stops recording or playback (the composer closes).
    void StopAll();

    TButtonState ButtonState() const { return FState; }
    int Seconds() const { return FSeconds; }
    bool Recording = false;
    bool Playing = false;
    QString VoiceFile;

    QPushButton *Btn_Record = nullptr, *Btn_Stop = nullptr, *Btn_Pause = nullptr, *Btn_Continue = nullptr,
                *Btn_Play = nullptr, *Btn_Add = nullptr, *Btn_VoiceClose = nullptr;
    QLabel *Lbl_Seconds = nullptr;
    QTimer *TM_Capture = nullptr;

signals:
    // A saved clip for the attachment list.
    void ClipReady(const QString &path);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void SetButtonState(TButtonState state);
    void SetSeconds(int seconds);
    // Writes the data size into the header of the clip and closes it; false when the clip is
    // not whole on the disk (FWriteError says why).
    bool FinishFile();
    // Writes all of bytes to the clip; false (with FWriteError) on any shortfall.
    bool WriteWhole(const QByteArray &bytes);
    // The clip could not be written whole: it goes, and the person hears why when told.
    void DropClip(bool tell);

    TConversationContext &FContext;
    std::unique_ptr<platform::AudioRecorder> FRecorder;
    std::unique_ptr<platform::ClipPlayer> FPlayer;
    QFile FFile;
    quint32 FDataBytes = 0;
    QString FWriteError; // set by the first write that fell short; nothing more is written then
    TButtonState FState = bsIdle;
    int FSeconds = 0;
    QPoint FDragFrom;
};
