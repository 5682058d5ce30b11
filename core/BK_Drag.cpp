/*
 * Carries file and link drags both ways between Qt and handler callbacks that speak in bit masks.
 * For incoming drags an event filter on each registered window collects the names on enter, reuses
 * them while the drag moves and collects them again on drop; Answer lets the handler narrow the
 * effects and turns the result into a Qt action. For outgoing drags StartDrag offers FSourceFiles,
 * waits for the drag to end and has DragResult turn the action done into a result code. Handlers
 * run synchronously inside these calls and may re-enter the object.
 */
#include "core/BK_Drag.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The desktop's name for a dragged web link on the platform that has one.
const QString UrlMimeWindows = QStringLiteral("application/x-qt-windows-mime;value=\"UniformResourceLocator\"");

} // namespace

TBK_Drag::TBK_Drag(QObject *parent)
    : QObject(parent)
{}

TBK_Drag::~TBK_Drag()
{
    // Qt forgets a destroyed event filter by itself but does not reset the accept-drops flag, so
    // without this the windows would go on taking drags.
    for (TTarget &target : FTargets) {
        if (target.Window) {
            target.Window->removeEventFilter(this);
            target.Window->setAcceptDrops(false);
        }
    }
}

void TBK_Drag::SetFilter(const QStringList &filter)
{
    FFilter.clear();
    for (const QString &entry : filter)
        if (!entry.isEmpty())
            FFilter << entry.toUpper();
}

void TBK_Drag::RegisterTarget(QWidget *Window)
{
    if (!Window || TargetOf(Window))
        return;
    TTarget target;
    target.Window = Window;
    FTargets.push_back(target);
    Window->setAcceptDrops(true);
    Window->installEventFilter(this);
}

TBK_Drag::TTarget *TBK_Drag::TargetOf(QObject *window)
{
    for (TTarget &target : FTargets)
        if (target.Window == window)
            return &target;
    return nullptr;
}

// Files come first in the order given, filtered by suffix; at most one link follows, and the
// filter does not apply to it.
QStringList TBK_Drag::AcceptedNames(const QMimeData *data) const
{
    QStringList names;
    if (!data)
        return names;
    QString link;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile()) {
            if (link.isEmpty())
                link = url.toString();
            continue;
        }
        const QString file = url.toLocalFile();
        // Suffixes are compared without the dot: "a.tar.gz" gives "GZ", so a filter entry "gz"
        // matches and ".gz" does not.
        const QString suffix = QFileInfo(file).suffix().toUpper();
        if (AllExt || (!suffix.isEmpty() && FFilter.contains(suffix)))
            names << file;
    }
    // This format replaces a link found among the URLs; its text ends at the first zero character.
    if (data->hasFormat(UrlMimeWindows))
        link = QString::fromLocal8Bit(data->data(UrlMimeWindows)).section(QChar(0), 0, 0);
    link = link.trimmed();
    if (!link.isEmpty())
        names << link;
    return names;
}

// Each button or key adds its own bit: left button with Ctrl gives 1 + 8 = 9.
int TBK_Drag::KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (buttons & Qt::LeftButton)
        state |= 1;
    if (buttons & Qt::RightButton)
        state |= 2;
    if (modifiers & Qt::ShiftModifier)
        state |= 4;
    if (modifiers & Qt::ControlModifier)
        state |= 8;
    if (buttons & Qt::MiddleButton)
        state |= 16;
    if (modifiers & Qt::AltModifier)
        state |= 32;
    return state;
}

int TBK_Drag::EffectOf(Qt::DropActions actions)
{
    int effect = DropEffectNone;
    if (actions & Qt::CopyAction)
        effect |= DropEffectCopy;
    if (actions & Qt::MoveAction)
        effect |= DropEffectMove;
    if (actions & Qt::LinkAction)
        effect |= DropEffectLink;
    return effect;
}

Qt::DropActions TBK_Drag::ActionsOf(int effect)
{
    Qt::DropActions actions;
    if (effect & DropEffectCopy)
        actions |= Qt::CopyAction;
    if (effect & DropEffectMove)
        actions |= Qt::MoveAction;
    if (effect & DropEffectLink)
        actions |= Qt::LinkAction;
    return actions;
}

void TBK_Drag::Answer(QDropEvent *event, const TFileEvent &handler, const QStringList &names)
{
    // Without a handler every effect stays on offer, so the event is accepted as long as the
    // source allows a copy, move or link.
    int effect = DropEffectAll;
    if (handler)
        handler(this, names, KeyStateOf(event->buttons(), event->modifiers()), event->position().toPoint(), effect);
    const Qt::DropActions allowed = ActionsOf(effect) & event->possibleActions();
    if (!allowed) {
        event->ignore();
        return;
    }
    // The proposed action wins if still allowed. If the handler leaves copy and move and the
    // source offers move and link, only move remains, so a proposed link becomes a move.
    Qt::DropAction action = event->proposedAction();
    if (!(allowed & action))
        action = (allowed & Qt::CopyAction)   ? Qt::CopyAction
                 : (allowed & Qt::MoveAction) ? Qt::MoveAction
                                              : Qt::LinkAction;
    event->setDropAction(action);
    event->accept();
}

bool TBK_Drag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    TTarget *target = TargetOf(watched);
    if (!target)
        return QObject::eventFilter(watched, event);

    // Leave is dealt with before the cast below, because QDragLeaveEvent is not a QDropEvent,
    // while the enter and move events derive from it.
    if (type == QEvent::DragLeave) {
        target->Accepted = false;
        if (Enabled && OnDragLeaveFile)
            OnDragLeaveFile(this);
        return true;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    if (!Enabled) {
        drop->ignore();
        return true;
    }
    if (type == QEvent::DragMove) {
        if (!target->Accepted)
            drop->ignore();
        else
            Answer(drop, OnDragOverFile, target->Names);
        return true;
    }
    // Enter and drop look at the data afresh.
    target->Names = AcceptedNames(drop->mimeData());
    target->Accepted = !target->Names.isEmpty();
    if (!target->Accepted) {
        drop->ignore();
        return true;
    }
    const QStringList names = target->Names; // a handler may start another drag
    Answer(drop, type == QEvent::DragEnter ? OnDragEnterFile : OnDragDropFile, names);
    // Looked up again because the handler may have called RegisterTarget, and growing FTargets can
    // move the entry that target points to.
    if (type == QEvent::Drop)
        if (TTarget *still = TargetOf(watched))
            still->Accepted = false;
    return true;
}

QMimeData *TBK_Drag::MakeSourceData() const
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : FSourceFiles)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}

int TBK_Drag::DragResult(int effect)
{
    // Copy before move before link, and only what this drag allows.
    int type = 0;
    if (effect & DropEffectCopy)
        type = dtCopy;
    else if (effect & DropEffectMove)
        type = dtMove;
    else if (effect & DropEffectLink)
        type = dtLink;
    // SourceDragTypes is also given to ActionsOf, so the dt values must keep the same bits as the
    // DropEffect ones.
    if (!type || !(SourceDragTypes & type))
        return drCancelled;
    bool continueDrop = true;
    // Runs after the drag has ended, so clearing continueDrop changes the result returned, not
    // what the target received.
    if (OnSourceDrop)
        OnSourceDrop(this, type, continueDrop);
    if (!continueDrop)
        return drCancelled;
    return type == dtCopy ? drCopied : type == dtMove ? drMoved : drLinked;
}

int TBK_Drag::StartDrag(QWidget *source)
{
    if (FSourceFiles.isEmpty())
        return drFailed;
    const Qt::DropActions allowed = ActionsOf(SourceDragTypes);
    if (!allowed)
        return drFailed;
    auto *drag = new QDrag(source ? static_cast<QObject *>(source) : this);
    drag->setMimeData(MakeSourceData());
    connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
        bool useDefaultCursors = true;
        if (OnSourceFeedback)
            OnSourceFeedback(this, EffectOf(action), useDefaultCursors);
    });
    const Qt::DropAction defaultAction = (allowed & Qt::CopyAction)   ? Qt::CopyAction
                                         : (allowed & Qt::MoveAction) ? Qt::MoveAction
                                                                      : Qt::LinkAction;
    // Returns only when the drag is over; a refused drop gives Qt::IgnoreAction, which EffectOf
    // turns into DropEffectNone and DragResult into drCancelled.
    const Qt::DropAction done = drag->exec(allowed, defaultAction);
    drag->deleteLater();
    return DragResult(EffectOf(done));
}
