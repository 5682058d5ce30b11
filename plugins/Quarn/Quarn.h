#pragma once
// The remote-control plug-in: the short handshake between two messenger users before a remote
// session. The requester (viewer side) invites one online buddy; the invited side accepts (or
// refuses, or accepts by itself after a countdown), starts the host program, waits for its window
// and reports it ready (code 20); the requester then starts the viewer. Each side's form stays
// while its program runs and ends the program when it closes.

#include "plugins/common/PlugInSkeleton.h"

#include <QDeadlineTimer>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace platform {
class StartedProcess;
}

namespace quarn {

inline constexpr const char *ViewerProgram = "OrlinViewer";
inline constexpr const char *HostProgram = "OrlinHost";
inline constexpr const char *ViewerClass = "TControlMainForm";
inline constexpr const char *HostClass = "THostMainForm";
inline constexpr const char *RelayPort = "7004";
// A program window that has not appeared by then is given up.
inline constexpr int AppearLimitMs = 30000;

const plugin::TPlugInIdentity &Identity();
QString MessageTitle(); // "Tavin군 메신저"

class Tfrm_Quarn : public plugin::TSessionForm
{
    Q_OBJECT
public:
    Tfrm_Quarn(const QByteArray &sessionText, quint32 mode);
    ~Tfrm_Quarn() override;

    bool ViewerSide() const { return FViewerSide; }
    // The invited side's controls shown for a new request.
    void ShowRequestControls();

    // Messages of the host, for this form's session.
    void ReceiveBuddies(const TPlugInRecordList *list);     // 3
    void ReceivePeer(const std::uint8_t *record);           // 4
    void ReceiveCode(const std::uint8_t *sender, int code); // 5
    void ShowWindowCommand(int command);                    // 10

    void LaunchProgram();
    // 1 when this side's program shows its main window, else -1.
    int IsViewerRunning() const;
    int IsHostRunning() const;
    // The arguments of either program: the id both programs log in under, and the program's
    // one-time user name at the gateway.
    static QStringList ProgramArguments(const QString &id, const QString &oneTimeName);
    static QString OneTimeName();

    void Btn_AcceptClick();
    void Btn_DenyClick();
    void Chb_AutoAcceptClick();
    void Tm_AutoAcceptTimer();
    void Tm_IsReadyTimer();
    void Tm_Check_ExeTimer();

private:
    void BuildControls();
    void StyleButtons();
    void SetPartner(const QByteArray &record);
    QByteArray PartnerId() const;
    QString RegistryKey() const;
    bool ProgramWindowShown(const char *windowClass) const;
    void StopTimers();
    void CloseWithMessage(const char *text);
    void StartWatch(bool seen);
    void CloseViewerProgram();
    void CloseHostProgram();

    bool FViewerSide;
    bool FViewerStarted = false;
    // The partner as the host's record image, and the one-entry list the callbacks point to.
    QByteArray FPartner;
    TPlugInRecordList FBuddies{0, nullptr};
    std::unique_ptr<platform::StartedProcess> FProgram;
    bool FWindowSeen = false;
    QDeadlineTimer FAppearBy;
    int FCountdown = 5; // Tm_AutoAccept's tag

    QStackedWidget *PageControl1;
    QLabel *Lbl_State;
    QLabel *Lbl_State2;
    QPushButton *Btn_Close;
    QPushButton *Btn_Accept;
    QPushButton *Btn_Deny;
    QCheckBox *Chb_AutoAccept;
    QTimer *Tm_Check_Exe;
    QTimer *Tm_IsReady;
    QTimer *Tm_AutoAccept;
};

} // namespace quarn
