/*
 * Keeps a small draggable desktop label per buddy, which OpenFloating opens and closes in turn. A
 * label stores the buddy's id, not a pointer to its record, and looks the record up in UserInfo's
 * buddy list when a menu entry or a double click needs it, so a buddy removed meanwhile leads to a
 * message. The static methods share one list of open labels, which the constructor adds to and the
 * destructor removes from. Status notices arrive through ChangeBuddyStatus and refresh the icon
 * and tooltip.
 */
#include "contacts/uBuddyFloating.h"

#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace {

// The pointers do not own the labels. An entry is valid because the destructor takes it out,
// however the label goes away.
std::vector<TFrm_BuddyFloating *> &Labels()
{
    static std::vector<TFrm_BuddyFloating *> labels;
    return labels;
}

constexpr int IconSize = 18;

} // namespace

const std::vector<TFrm_BuddyFloating *> &TFrm_BuddyFloating::OpenLabels()
{
    return Labels();
}

void TFrm_BuddyFloating::MarkFloating(const QByteArray &id, bool floating)
{
    if (UserInfo)
        UserInfo->BuddyList().SetBuddyExtraState(id, floating ? 1 : 0);
}

// Toggles on the record's floating flag, not on whether a label was found. With the flag set, any
// label for the id is deleted, the flag is cleared and nothing opens, even if no label existed;
// the next call with the cleared flag opens one.
void TFrm_BuddyFloating::OpenFloating(const TContactsContext &context, const TBuddyInfo &buddy, const QPoint &position,
                                      bool atPosition)
{
    const QByteArray id = buddy.UID();
    if (id.isEmpty())
        return;
    // Read before MarkFloating clears the flag, since buddy may be the very record in the user's
    // list that it changes.
    const bool wasFloating = buddy.Floating() != 0;
    // Works on a copy, because each deleted label erases itself from Labels() and would invalidate
    // iterators into that list.
    const std::vector<TFrm_BuddyFloating *> open = Labels();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->FId == id)
            delete *it;
    MarkFloating(id, false);
    if (wasFloating)
        return;
    auto *label = new TFrm_BuddyFloating(context, buddy);
    // The shift is 18 - 3 = 15 pixels both ways: position (200, 100) gives the top left (185, 85).
    // The icon begins at about (2, 1) inside the label, so the given point falls on its lower
    // right part.
    const QPoint topLeft = atPosition ? position : position - QPoint(IconSize - 3, IconSize - 3);
    label->move(topLeft);
    label->show();
    MarkFloating(id, true);
}

void TFrm_BuddyFloating::SaveAllPositions()
{
    if (!UserInfo)
        return;
    // pos() is the top left corner, so a stored value goes back through OpenFloating with
    // atPosition true; with false the label would shift by 15 pixels on each restore.
    for (TFrm_BuddyFloating *label : Labels())
        TRegInfo::SetUserFloating(TRegInfoContext{*UserInfo}, Cp949::toUnicode(label->FId), label->pos());
}

// The label becomes a child of the main window when context.Main is also a QWidget; otherwise the
// cast gives null and the label has no parent.
TFrm_BuddyFloating::TFrm_BuddyFloating(const TContactsContext &context, const TBuddyInfo &buddy)
    : TTopmostFormBase(dynamic_cast<QWidget *>(context.Main))
    , FContext(context)
    , FId(buddy.UID())
{
    setObjectName(QStringLiteral("Frm_BuddyFloating"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("대화 상대 플로팅"));
    Labels().push_back(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 3, 1);
    layout->setSpacing(3);
    Img_Status = new QLabel(this);
    Img_Status->setObjectName(QStringLiteral("Img_Status"));
    Img_Status->setFixedSize(IconSize, IconSize);
    Lbl_Name = new QLabel(this);
    Lbl_Name->setObjectName(QStringLiteral("Lbl_Name"));
    layout->addWidget(Img_Status);
    layout->addWidget(Lbl_Name);
    setStyleSheet(QStringLiteral("TFrm_BuddyFloating { background: #F4F8FC; border: 1px solid #8CA0B4; }"));
    // A QWidget subclass does not paint its style sheet's background and border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    for (QWidget *part : {static_cast<QWidget *>(Img_Status), static_cast<QWidget *>(Lbl_Name)})
        part->installEventFilter(this);

    QString caption;
    TBuddyInfoList::GetTreeCaption(&buddy, true, caption);
    Lbl_Name->setText(caption);
    if (FContext.Main)
        Img_Status->setPixmap(
            FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(buddy)).pixmap(IconSize, IconSize));
    // Has to follow setText, as Hint builds the tooltip from the name label's text.
    Hint(buddy.StatusCode());
    // Before placement: 100 x 20 in the middle of the work area.
    resize(100, 20);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Fits the width to the caption: a name 60 pixels wide gives 60 + 18 + 3 + 5 + 5 = 91. The top
    // left set above stays, and OpenFloating then moves the label to its real place.
    resize(Lbl_Name->sizeHint().width() + IconSize + 3 + 5 + 5, 20);

    Pum_Floating = new QMenu(this);
    Pum_Floating->setObjectName(QStringLiteral("Pum_Floating"));
    // The object names matter: PrepareMenu finds the actions again by them.
    auto item = [this](const char *name, const QString &text, void (TFrm_BuddyFloating::*run)()) {
        QAction *action = Pum_Floating->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, run);
    };
    item("MI_Dialog", QStringLiteral("대화 하기(&D)"), &TFrm_BuddyFloating::RunChat);
    item("MI_SendMsg", QStringLiteral("쪽지 보내기(&M)"), &TFrm_BuddyFloating::RunNote);
    item("MI_SendFile", QStringLiteral("파일 보내기(&F)"), &TFrm_BuddyFloating::RunFile);
    Pum_Floating->addSeparator();
    QAction *close = Pum_Floating->addAction(QStringLiteral("플로팅 닫기"));
    close->setObjectName(QStringLiteral("MI_CloseFloating"));
    // Closes through the toggle: a temporary record with this id and the floating flag set makes
    // OpenFloating delete the label, clear the flag and return. The label is gone by then, so
    // nothing may use its members after the call.
    connect(close, &QAction::triggered, this, [this] {
        TBuddyInfo buddy;
        buddy.SetUID(FId);
        buddy.SetFloating(1);
        OpenFloating(FContext, buddy, {}, true);
    });
}

TFrm_BuddyFloating::~TFrm_BuddyFloating()
{
    auto &labels = Labels();
    labels.erase(std::remove(labels.begin(), labels.end(), this), labels.end());
}

// A code without a matching entry in StatusNames leaves the presence empty, so the tooltip reads
// as the name followed by " - ".
void TFrm_BuddyFloating::Hint(const QByteArray &statusCode)
{
    const int index = StatusIndexOf(statusCode);
    const QString presence = index >= 0 && index < int(StatusNames.size()) ? StatusNames[size_t(index)] : QString();
    const QString hint = Lbl_Name->text() + QStringLiteral(" - ") + presence;
    Lbl_Name->setToolTip(hint);
    Img_Status->setToolTip(hint);
}

// The list owns the result, so it is fetched anew for each use and not kept. A buddy in several
// groups yields the first match in list order.
const TBuddyInfo *TFrm_BuddyFloating::OwnRecord() const
{
    if (!UserInfo)
        return nullptr;
    const TBuddyInfoList &list = UserInfo->BuddyList();
    for (int i = 0; i < list.Count(); ++i) {
        const TBuddyInfo *buddy = list.Item(i);
        if (buddy->UIDView() == FId && buddy->Kind() >= 1 && buddy->Kind() <= 3)
            return buddy;
    }
    return nullptr;
}

void TFrm_BuddyFloating::PrepareMenu()
{
    const TBuddyInfo *buddy = OwnRecord();
    const bool online = buddy && IsOnlineStatus(buddy->StatusCode());
    QAction *chat = Pum_Floating->findChild<QAction *>(QStringLiteral("MI_Dialog"));
    QAction *note = Pum_Floating->findChild<QAction *>(QStringLiteral("MI_SendMsg"));
    QAction *file = Pum_Floating->findChild<QAction *>(QStringLiteral("MI_SendFile"));
    note->setEnabled(buddy != nullptr);
    chat->setEnabled(online);
    file->setEnabled(online);
    // Chat is the default entry only for an online buddy and the setting 2; with 2 and an offline
    // buddy the default falls back to the note, as chat is disabled then.
    const bool chatFirst = online && UserInfo && UserInfo->DefaultService5 == 2;
    Pum_Floating->setDefaultAction(chatFirst ? chat : note);
}

void TFrm_BuddyFloating::RunChat()
{
    const TBuddyInfo *buddy = OwnRecord();
    if (!buddy)
        return FContext.Message(this,
                                QStringLiteral("해당 사용자가 대화 상대에 존재하지 않아 대화 하기를 할 수 없습니다."));
    if (FContext.Main)
        FContext.Main->OpenDialogWindow({*buddy});
}

void TFrm_BuddyFloating::RunNote()
{
    const TBuddyInfo *buddy = OwnRecord();
    if (!buddy)
        return FContext.Message(this,
                                QStringLiteral("해당 사용자가 대화 상대에 존재하지 않아 쪽지를 보낼 수 없습니다."));
    if (FContext.Main)
        FContext.Main->OpenSendMsgWindow({*buddy}, false);
}

void TFrm_BuddyFloating::RunFile()
{
    const TBuddyInfo *buddy = OwnRecord();
    if (!buddy)
        return FContext.Message(
            this, QStringLiteral("해당 사용자가 대화 상대에 존재하지 않아 파일 보내기를 할 수 없습니다."));
    if (FContext.Main)
        FContext.Main->OpenSendFileWindow({*buddy});
}

void TFrm_BuddyFloating::ChangeBuddyStatus(TBuddyStatus &Status)
{
    TTopmostFormBase::ChangeBuddyStatus(Status);
    if (Status.IdView() != FId)
        return;
    Hint(Status.StatusCode());
    if (FContext.Main) {
        // Draws from a copy with the notice's values laid over it, so the icon shows the new state
        // whether or not the list's record has been updated yet. Without a record, the id and the
        // notice's fields have to do.
        TBuddyInfo shown;
        if (const TBuddyInfo *own = OwnRecord())
            shown = *own;
        shown.SetUID(FId);
        shown.SetStatusCode(Status.StatusCode());
        shown.SetBlockFlag(Status.BlockFlag());
        shown.SetRelationState(Status.RelationState());
        Img_Status->setPixmap(
            FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(shown)).pixmap(IconSize, IconSize));
    }
}

void TFrm_BuddyFloating::mousePressEvent(QMouseEvent *event)
{
    FDragFrom = event->globalPosition().toPoint();
}

void TFrm_BuddyFloating::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->globalPosition().toPoint();
    // Moves by the distance since the last event: from (500, 300) to (510, 295) shifts the label
    // by (10, -5). FDragFrom must then advance, or the next event would add the same distance
    // again.
    move(pos() + now - FDragFrom);
    FDragFrom = now;
}

void TFrm_BuddyFloating::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return;
    activateWindow();
    PrepareMenu();
    Pum_Floating->popup(event->globalPosition().toPoint());
}

// The setting 1 opens a note; any other value, or no user, goes to RunChat.
void TFrm_BuddyFloating::mouseDoubleClickEvent(QMouseEvent *)
{
    if (UserInfo && UserInfo->DefaultService5 == 1)
        RunNote();
    else
        RunChat();
}

// The handlers use global positions, so events from the child widgets need no mapping to the
// label's coordinates.
bool TFrm_BuddyFloating::eventFilter(QObject *watched, QEvent *event)
{
    // The icon and the name move and open the label like its own background.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
        return true;
    default:
        return TTopmostFormBase::eventFilter(watched, event);
    }
}
