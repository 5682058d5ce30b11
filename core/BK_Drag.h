#pragma once
// File drag and drop between the program's windows and the desktop. As a drop target it lets
// registered windows accept files of chosen extensions and web links, reporting the accepted
// names through its events; as a drop source it drags files out of the program (a received
// attachment, stored files) and tells how the drag ended.
//
// Effects use the desktop's drop-effect bits: copy 1, move 2, link 4. Key states use the mouse
// and key bits of a drag: left button 1, right 2, Shift 4, Ctrl 8, middle 16, Alt 32.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QDropEvent;
class QMimeData;
class QWidget;

class TBK_Drag : public QObject
{
    Q_OBJECT
public:
    enum TDragType { dtCopy = 1, dtMove = 2, dtLink = 4 }; // SourceDragTypes is a set of these
    enum TDragResult { drCopied = 0, drMoved = 1, drLinked = 2, drCancelled = 3, drOutOfMemory = 4, drFailed = 5 };
    static constexpr int DropEffectNone = 0, DropEffectCopy = 1, DropEffectMove = 2, DropEffectLink = 4;
    static constexpr int DropEffectAll = DropEffectCopy | DropEffectMove | DropEffectLink;

    explicit TBK_Drag(QObject *parent = nullptr);
    // Revokes every registration.
    ~TBK_Drag() override;

    bool AllExt = false;
    // When false, drags over the registered windows are refused.
    bool Enabled = true;
    int SourceDragTypes = dtCopy;

    // Accepted extensions without the dot, kept in upper case without empty entries; with
    // AllExt false and no entry no file is accepted.
    QStringList Filter() const { return FFilter; }
    void SetFilter(const QStringList &filter);
    QStringList SourceFiles() const { return FSourceFiles; }
    void SetSourceFiles(const QStringList &files) { FSourceFiles = files; }

    using TFileEvent =
        std::function<void(TBK_Drag *Sender, const QStringList &Files, int KeyState, QPoint pt, int &dwEffect)>;
    TFileEvent OnDragEnterFile;
    TFileEvent OnDragOverFile;
    TFileEvent OnDragDropFile;
    std::function<void(TBK_Drag *Sender)> OnDragLeaveFile;
    // A drag started here ends with DragType; setting ContinueDrop to false reports it cancelled.
    std::function<void(TBK_Drag *Sender, int DragType, bool &ContinueDrop)> OnSourceDrop;
    // The effect the target offers changed during a drag started here.
    std::function<void(TBK_Drag *Sender, int Effect, bool &UseDefaultCursors)> OnSourceFeedback;

    // Lets the window accept drags through this component (once per window).
    void RegisterTarget(QWidget *Window);
    // Drags SourceFiles out of the program, from source (the widget under the mouse), and waits
    // until the drag ends; returns a TDragResult.
    int StartDrag(QWidget *source = nullptr);

    // What a drag carries that this component accepts: files that pass the filter, then the
    // web link, if any.
    QStringList AcceptedNames(const QMimeData *data) const;
    // How a drag started here is reported once the target answered with effect.
    int DragResult(int effect);
    // The data a drag started here offers.
    QMimeData *MakeSourceData() const;

    static int KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    static int EffectOf(Qt::DropActions actions);
    static Qt::DropActions ActionsOf(int effect);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TTarget
    {
        QPointer<QWidget> Window;
        bool Accepted = false; // the current drag carries something acceptable
        QStringList Names;
    };
    TTarget *TargetOf(QObject *window);
    // Calls handler and answers the event with the effect the handler left.
    void Answer(QDropEvent *event, const TFileEvent &handler, const QStringList &names);

    QStringList FFilter;
    QStringList FSourceFiles;
    std::vector<TTarget> FTargets;
};
