#pragma once
// The host's side of a desktop session: the portal module that decides who may view and control
// this desktop, admits viewers ("desk" request -> group "idesk" -> first picture -> group "desk"),
// sends them screen and pointer changes on every send cycle, answers parameter requests and has
// their clipboard, mouse and keys replayed here.

#include "remote/Lib/PortalModules.h"
#include "remote/Modules/rmtpDesktopControl.h"

#include <QObject>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TRmtScreenCapture;
class TRmtPFileTransfer;

enum TrdColorLimit : std::uint8_t {
    rdColor8bit, rdColor16bit, rdColor4bit, rdColor6bit, rdColor9bit, rdColor12bit, rdColor15bit,
    rdColor18bit, rdColor21bit, rdColor32bit
};
enum TrdLowColorLimit : std::uint8_t {
    rd_ColorHigh, rd_Color6bit, rd_Color9bit, rd_Color12bit, rd_Color15bit, rd_Color18bit, rd_Color21bit,
    rd_ColorHigh6bit, rd_ColorHigh9bit, rd_ColorHigh12bit, rd_ColorHigh15bit, rd_ColorHigh18bit, rd_ColorHigh21bit
};
enum TrdScreenBlocks : std::uint8_t {
    rdBlocks1, rdBlocks2, rdBlocks3, rdBlocks4, rdBlocks5, rdBlocks6, rdBlocks7, rdBlocks8, rdBlocks9,
    rdBlocks10, rdBlocks11, rdBlocks12
};
enum TrdScreenLimit : std::uint8_t {
    rdBlockAnySize, rdBlock1KB, rdBlock2KB, rdBlock4KB, rdBlock8KB, rdBlock12KB, rdBlock16KB, rdBlock24KB,
    rdBlock32KB, rdBlock48KB, rdBlock64KB, rdBlock96KB, rdBlock128KB, rdBlock192KB, rdBlock256KB, rdBlock384KB,
    rdBlock512KB
};
enum TrdFrameRate : std::uint8_t {
    rdFramesMax, rdFrames50, rdFrames40, rdFrames25, rdFrames20, rdFrames10, rdFrames8, rdFrames5, rdFrames4,
    rdFrames2, rdFrames1, rdFrameSleep10, rdFrameSleep20, rdFrameSleep40, rdFrameSleep50, rdFrameSleep80,
    rdFrameSleep100, rdFrameSleep200, rdFrameSleep250, rdFrameSleep400, rdFrameSleep500
};

// What the host needs of its surroundings; each has a working default and tests replace them.
struct TRmtPDesktopHostServices
{
    // A new capture of this desktop (X11 frames, XTest input).
    std::function<std::unique_ptr<TRmtScreenCapture>()> CreateCapture;
    std::function<std::int64_t()> Now;        // milliseconds of a steady clock
    std::function<void(int ms)> Sleep;        // called on the send path
    TRmtPDesktopClipboard Clipboard;
    std::function<std::optional<QStringList>()> ClipboardFiles;
    // A notice to the local user (plain text) and the access question. The question answers
    // through its callback (true = allowed), at once or later on the main thread; never called
    // means refused.
    std::function<void(const QString &text)> ShowNotice;
    using AccessAnswer = std::function<void(bool allowed)>;
    std::function<void(const QString &user, AccessAnswer answer)> AskAccess;
    std::function<void(bool show)> ShowWallpaper;
    std::function<void()> ToggleComposition;
    // Window messages 2027 and 1044 go here.
    std::function<void(quint32 msg, qintptr wParam)> PostToMainWindow;
    static TRmtPDesktopHostServices Defaults(QObject *mainWindow);
};

class TRmtPDesktopHost : public TRmtPModule
{
public:
    static constexpr quint32 WmBlankScreen = 2027; // WM_USER + 1003
    static constexpr quint32 WmLockInputs = 1044;  // WM_USER + 20
    static constexpr int DialogTextLimit = 1000;

    explicit TRmtPDesktopHost(TRmtPDesktopHostServices services = TRmtPDesktopHostServices::Defaults(nullptr));
    ~TRmtPDesktopHost() override;

    TRmtPDesktopHostServices Services;
    std::function<void(TRmtPDesktopHost *)> OnDeskTopActiveChanged;

    bool CanView(const QString &user) const;
    bool CanControl(const QString &user) const;
    void OpenDesktopFor(const QString &user, QObject *sender = nullptr);
    void CloseDesktopFor(const QString &user, QObject *sender = nullptr);
    void CaptureRestart();
    bool DesktopActive() const { return FDesktopActive; }
    // Used when GFullScreen is False: left, top, right, bottom.
    QRect CaptureRegion;
    // The capture while one exists (tests read its settings).
    TRmtScreenCapture *Capture() const { return FCapture.get(); }

    // --- properties ---
    bool AccessControl = true;
    bool GwStoreParams = false;
    bool GConfirmAllLogins = false;
    bool GAllowView() const { return FAllowView; }
    void SetGAllowView(bool v);
    bool GAllowView_Super() const { return FAllowViewSuper; }
    void SetGAllowView_Super(bool v);
    bool GAllowControl() const { return FAllowControl; }
    void SetGAllowControl(bool v);
    bool GAllowControl_Super() const { return FAllowControlSuper; }
    void SetGAllowControl_Super(bool v);
    TrdScreenBlocks GSendScreenInBlocks() const { return FBlocks; }
    void SetGSendScreenInBlocks(TrdScreenBlocks v);
    TrdScreenBlocks GSendScreenRefineBlocks() const { return FRefineBlocks; }
    void SetGSendScreenRefineBlocks(TrdScreenBlocks v);
    int GSendScreenRefineDelay() const { return FRefineDelay; }
    void SetGSendScreenRefineDelay(int v);
    TrdScreenLimit GSendScreenSizeLimit() const { return FSizeLimit; }
    void SetGSendScreenSizeLimit(TrdScreenLimit v);
    bool GUseMirrorDriver() const { return FMirror; }
    void SetGUseMirrorDriver(bool v);
    bool GUseMouseDriver() const { return FMouseDriver; }
    void SetGUseMouseDriver(bool v);
    bool GCaptureLayeredWindows() const { return FLayered; }
    void SetGCaptureLayeredWindows(bool v);
    bool GCaptureAllMonitors() const { return FAllMonitors; }
    void SetGCaptureAllMonitors(bool v);
    TrdColorLimit GColorLimit() const { return FColorLimit; }
    void SetGColorLimit(TrdColorLimit v);
    TrdLowColorLimit GColorLowLimit() const { return FColorLowLimit; }
    void SetGColorLowLimit(TrdLowColorLimit v);
    int GColorReducePercent() const { return FColorReducePercent; }
    void SetGColorReducePercent(int v);
    TrdFrameRate GFrameRate() const { return FFrameRate; }
    void SetGFrameRate(TrdFrameRate v);
    bool GFullScreen() const { return FFullScreen; }
    void SetGFullScreen(bool v);
    QString GEncoderClassName() const { return FEncoderClassName; }
    void SetGEncoderClassName(const QString &v);
    TRmtPFileTransfer *FileTransfer() const { return FFileTransfer; }
    void SetFileTransfer(TRmtPFileTransfer *module);

    // --- what the client calls ---
    void ClearActiveUsers() override;
    void UnlinkModule(TRmtPModule *module) override;
    bool SendCheck(QObject *sender) override;
    void SendPrepare(QObject *sender) override;
    void SendExecute(QObject *sender) override;
    void HandleStart(QObject *sender, TRmtValue *data) override;
    void HandleParams(QObject *sender, TRmtValue *data) override;
    void HandleReceiveStart(QObject *sender) override;
    void HandleUserJoinedMyGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleUserLeftMyGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleDataReceived(QObject *sender, const QString &user, TRmtFunctionInfo *data) override;
    void HandleReceiveDone(QObject *sender) override;

private:
    // rmtpDesktopHost.cpp: capture, admission and the send cycle.
    void CaptureStart();
    void CaptureStop();
    void ConfigureCapture(TRmtScreenCapture &capture);
    void SendScreenToGroup(QObject *sender, bool initial);
    bool SetViewerActive(const QString &user, bool active);
    // Viewing rights and a place in one of the two groups.
    bool IsAdmitted(const QString &user) const;
    void RequestDesk(const QString &user);
    // The local user's answer: inside the batch the user joins the batch's requesters, later the
    // user is put into "idesk" at once.
    void AccessAnswered(const QString &user, bool allowed, bool inBatch);
    // rmtpDesktopHostMessages.cpp: parameters, clipboard and input.
    void SendHostParams(QObject *sender, const QString &user);
    void ChangeDesk(const TRmtFunctionInfo &data);
    void ReceiveKey(QObject *sender, const QString &user, const TRmtFunctionInfo &data, bool active);
    void ReceiveMouse(const QString &user, const TRmtFunctionInfo &data);
    void ReceiveKeyRaw(const TRmtFunctionInfo &data);
    void ReceiveClipboard(const QString &user, const TRmtFunctionInfo &data);
    void AnswerClipboard(QObject *sender, const QString &user);
    void ShowDialog(const TRmtFunctionInfo &data);
    void PressHangul();
    void CopyFilesTo(QObject *sender, const QString &user);
    template<class T> void Store(T &field, T value, const QString &storedName, bool inverted = false);

    mutable std::recursive_mutex FCaptureLock;
    std::mutex FClipboardLock;
    std::unique_ptr<TRmtScreenCapture> FCapture;
    std::int64_t FLastFrame = 0;
    int FMinInterval = 0;
    int FFixedSleep = 0;
    bool FRestartPending = false;
    bool FRestartAfterSend = false;
    bool FPrepared = false;
    QByteArray FPreparedNext, FPreparedCursor;
    QHash<QString, QByteArray> FLastClipboard;
    QStringList FNewViewers;
    QStringList FAdmitted;
    QSet<QString> FInitialViewers; // in "idesk", touched by the receive path only
    bool FDesktopActive = false;
    // Answers that arrive after the module is gone are dropped.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);

    bool FAllowView = true, FAllowViewSuper = true, FAllowControl = true, FAllowControlSuper = true;
    TrdScreenBlocks FBlocks = rdBlocks1, FRefineBlocks = rdBlocks1;
    int FRefineDelay = 0;
    TrdScreenLimit FSizeLimit = rdBlockAnySize;
    bool FMirror = false, FMouseDriver = false, FLayered = false, FAllMonitors = false;
    TrdColorLimit FColorLimit = rdColor8bit;
    TrdLowColorLimit FColorLowLimit = rd_ColorHigh;
    int FColorReducePercent = 0;
    TrdFrameRate FFrameRate = rdFramesMax;
    bool FFullScreen = true;
    QString FEncoderClassName;
    TRmtPFileTransfer *FFileTransfer = nullptr;
};
