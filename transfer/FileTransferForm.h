#pragma once
// What the send-file and receive-file windows share: the status line with its sticky errors,
// the waiting panel, the progress part, the cascade on creation, and the events of a transfer
// thread.

#include "core/uListFormBase.h"
#include "transfer/TransferWindowContext.h"

#include <optional>

class QLabel;
class TFileTransferThread;
class TTransferFileTree;
class TTransferMeter;
struct TTransferProgress;

class TFileTransferForm : public TListFormBase
{
    Q_OBJECT
public:
    // A push button named name.
    static class QPushButton *Button(QWidget *Parent, const char *Name, const QString &Text);
    QString StatusText() const;
    bool StickyError() const { return FStickyError; }
    TTransferMeter *Meter() const { return FMeter; }
    // Shows the progress area, the window growing by its height (once per transfer).
    void ShowScope();
    // The skinned frame draws its caption row inside the window: Window's laid-out controls
    // start below it.
    static void FitBelowCaption(QWidget &Window);

    QLabel *Lbl_ContentsInfo, *Pnl_Waiting;

protected:
    // statusColour: the colour of plain status texts.
    TFileTransferForm(QWidget *AOwner, TTransferWindowContext Context, const QString &StatusColour);

    // The stored position at that client size; then below and right of previous (the window
    // opened before this one), or at 10, 10 when that leaves the work area.
    void PlaceCascaded(int Width, int Height, QWidget *Previous);
    // A plain status text; none while a sticky error shows.
    void ShowStatus(const QString &Text);
    // An error in red (sticky: it stays until the next send); the speed stops, no waiting.
    void NotifyMessage(const QString &Text, bool Sticky);
    void ClearStickyError() { FStickyError = false; }
    // The thread's events reach the window's handlers on the main thread.
    void WatchThread(TFileTransferThread *Thread);
    virtual void OnTransferProgress(const TTransferProgress &Progress) = 0;
    virtual void OnTransferFileState(int State, int Index) = 0;
    virtual void OnTransferDisconnected() = 0;
    void resizeEvent(QResizeEvent *e) override;
    // Before the position is stored: the window goes back to the height it had before the
    // progress area grew it, so the next window opens at the size this one opened at.
    void ShrinkFromScope();
    // What the thread's file states 1, 2 and 3 (working, failed, done: encryption on the sending
    // side, decryption on the receiving one) show in the info panel, and the picture of each.
    struct TCryptLook
    {
        QString Working, Failed, Done;
        int WorkingImage, FailedImage, DoneImage;
    };
    // Any other state clears the info panel.
    void ShowCryptState(int State, const TCryptLook &Look);
    // The first event of a transfer shows the progress column, the status for its path, the
    // progress area and starts the meter over Total. Empty when the transfer had begun already;
    // else whether a relay carries it.
    std::optional<bool> BeginTransferView(TTransferFileTree *Tree, const TFileTransferThread *Thread,
                                          const QString &Direct, const QString &Relayed, qint64 Total);
    // A thread's end state: false for the stop that only changes over to the relay; else the
    // thread, when there is one, is let finish first.
    static bool TransferEnded(int State, TFileTransferThread *Thread);
    // WM_FILETRANSFER_LOG: the thread's line under this window's name.
    void LogThreadLine(const QVariant &Payload);
    // The server's time as the history stores it.
    QString ServerTimeText() const;

    TTransferWindowContext FContext;
    TTransferMeter *FMeter;

private:
    QString FStatusColour;
    bool FStickyError = false;
    int FHeightBeforeScope = -1;
};
