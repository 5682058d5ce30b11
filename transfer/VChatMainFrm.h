#pragma once
// The call window: the partner's picture, the own camera's preview, the status line and the
// speaker, microphone and camera switches of one call. Borderless and shaped by its background;
// the call itself runs in TVChatCall, which the window owns. The chat window of the session
// opens it, passes it the partner's commands and is asked to end the call from its close button.

#include "transfer/VChatCall.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

class TfrmVChatMain : public QWidget
{
    Q_OBJECT
public:
    // Pictures of ImageList1, 40 x 29 each.
    enum ButtonPicture { MicOff = 0, SpeakerOff = 1, CameraOff = 2, MicOn = 3, SpeakerOn = 4, CameraOn = 5 };

    TfrmVChatMain(QWidget *owner, const QByteArray &sessionCode, const QString &displayName,
                  const TVChatCallSetup &setup, TVChatDevices devices);
    ~TfrmVChatMain() override;

    // The first open call window of that session, or null.
    static TfrmVChatMain *FindBySessionCode(const QByteArray &code);

    TVChatCall &Call() { return *call_; }
    QByteArray SessionCode() const { return call_->SessionCode(); }

    // What the chat window calls.
    void ConnectPeer() { call_->ConnectPeer(); }
    void ReceiveCommand(const QByteArray &packed) { call_->ReceiveCommand(packed); }

    // The background the window is cut from; its top-left pixel's colour is transparent.
    static QImage BackgroundPicture();

public slots:
    void ibtn_ScreenClick();
    void ibtnScreenSpkClick();
    void ibtnScreenMicClick();
    void Btn_VodOnOffClick();
    void btn_CloseClick();
    void spkTrackChange(int position);
    void MicTrackChange(int position);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void Refresh();

    TVChatCall *call_;
    QPoint dragOffset_;

    QLabel *img_BackMain;
    QLabel *ImageYourPic;
    QLabel *Img_YourScreen;
    QLabel *ImageMyPic;
    QLabel *VideoWindow;
    QLabel *lbStatus;
    QLabel *Label_My;
    QLabel *Label_Your;
    QToolButton *ibtnScreenSpk;
    QToolButton *ibtnScreenMic;
    QToolButton *Btn_VodOnOff;
    QToolButton *btn_Close;
    QSlider *spkTrack;
    QSlider *MicTrack;
    QPushButton *ibtn_Screen;
    QCheckBox *CallBack;
    QList<QPixmap> ImageList1;

    static QList<TfrmVChatMain *> &OpenWindows();
};
