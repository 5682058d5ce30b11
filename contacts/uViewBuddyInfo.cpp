/*
 * Shows one user's details in a small window whose labels also act as buttons. The constructor
 * builds the rows, fills them from its own copy of the record and, in the detailed form, starts a
 * delayed picture fetch that reports to ShowPicture. Clicks on the labels and the picture arrive
 * through eventFilter, which passes label clicks to LabelClick and opens a larger view of a loaded
 * picture. The stored picture path links the two halves: while it is empty, clicking the picture
 * opens nothing.
 */
#include "contacts/uViewBuddyInfo.h"

#include "contacts/UserPicture.h"
#include "contacts/uBuddyList.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "protocol/MainWindowServices.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Record fields are CP949 bytes, so each one passes through here before it reaches a label.
QString Text(const QByteArray &cp949)
{
    return Cp949::toUnicode(cp949);
}

const QString ValueStyle = QStringLiteral("color: #214184;");
const QString HoverStyle = QStringLiteral("color: #737373;");

} // namespace

// Strips every "null" from the full department name, even inside a longer word, and falls back
// when only blanks remain. With department " null ", organisation "HQ" and second department
// "Sales", the result is "(HQ) Sales".
QString DepartmentText(const QString &department, const QString &orgName, const QString &secondDepartment)
{
    QString text = department;
    text.remove(QStringLiteral("null"));
    text = text.trimmed();
    if (!text.isEmpty())
        return text;
    return QStringLiteral("(") + orgName + QStringLiteral(") ") + secondDepartment;
}

TFrm_ViewBuddyInfo::TFrm_ViewBuddyInfo(QWidget *AOwner, const TContactsContext &context, const TBuddyInfo &buddy,
                                       bool detail)
    : TModalFormBase(AOwner, true, false, 0)
    , FContext(context)
    , FBuddy(buddy)
{
    // Closing deletes the window, so it must be created with new and its pointer not used after
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_ViewBuddyInfo"));
    SetBorderIcons(biSystemMenu);
    SetCaptionText(QStringLiteral("사용자 정보"));
    resize(380, 250);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 32, 12, 8);
    auto *body = new QHBoxLayout;
    Img_Picture = new QLabel(this);
    Img_Picture->setObjectName(QStringLiteral("Img_Picture"));
    Img_Picture->setFixedSize(89, 89);
    Img_Picture->setFrameShape(QFrame::Box);
    Img_Picture->setAlignment(Qt::AlignCenter);
    // QLabel has no clicked signal, so mouse events are caught by the event filter, here and for
    // each value label below.
    Img_Picture->installEventFilter(this);
    body->addWidget(Img_Picture, 0, Qt::AlignTop);
    auto *grid = new QGridLayout;
    body->addLayout(grid, 1);
    layout->addLayout(body, 1);
    // Holds the address of the member pointer, so the loop can create each label and store it in
    // its own field. A new row needs only a new entry in the table.
    struct Row
    {
        QLabel **value;
        const char *name;
        const char *caption;
    };
    const Row rows[] = {{&Lbl_Name, "Lbl_Name", "이름"},           {&Lbl_Email, "Lbl_Email", "E-Mail"},
                        {&Lbl_GroupName, "Lbl_GroupName", "부서"}, {&Lbl_PosName, "Lbl_PosName", "직급"},
                        {&Lbl_GradeName, "Lbl_GradeName", "직위"}, {&Lbl_Mobile, "Lbl_Mobile", "휴대전화"},
                        {&Lbl_Tel, "Lbl_Tel", "전화번호"},         {&Lbl_Fax, "Lbl_Fax", "팩스번호"}};
    int r = 0;
    for (const Row &row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.caption), this), r, 0);
        *row.value = new QLabel(this);
        (*row.value)->setObjectName(QLatin1String(row.name));
        (*row.value)->setCursor(Qt::PointingHandCursor);
        (*row.value)->setStyleSheet(ValueStyle);
        (*row.value)->installEventFilter(this);
        grid->addWidget(*row.value, r++, 1);
    }
    Btn_OK = new QPushButton(QStringLiteral("확인"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    layout->addWidget(Btn_OK, 0, Qt::AlignRight);
    connect(Btn_OK, &QPushButton::clicked, this, &QWidget::close);

    Lbl_Name->setText(Text(buddy.Name()));
    // Without detail only the name is filled in; the other rows stay blank and no picture is
    // fetched.
    if (detail) {
        Lbl_Email->setText(Text(buddy.Email()));
        Lbl_GroupName->setText(
            DepartmentText(Text(buddy.DeptFullName()), Text(buddy.OrgName()), Text(buddy.DeptName())));
        Lbl_PosName->setText(Text(buddy.PosName()));
        Lbl_GradeName->setText(Text(buddy.GradeName()));
        Lbl_Mobile->setText(Text(buddy.Mobile()));
        QString tel = Text(buddy.Phone());
        // The inner number follows in brackets: "100" with inner number "25" shows as "100 (25)".
        // Without one, no empty brackets appear.
        if (!buddy.PhoneInnerView().isEmpty())
            tel += QStringLiteral(" (") + Text(buddy.PhoneInner()) + QLatin1Char(')');
        Lbl_Tel->setText(tel);
        Lbl_Fax->setText(Text(buddy.Fax()));
        FFetch = new TUserPictureFetch(Text(buddy.UID()), this, TUserPictureFetch::ResolverOf(FContext.Main));
        connect(FFetch, &TUserPictureFetch::Done, this, &TFrm_ViewBuddyInfo::ShowPicture);
        // Done is connected before the start, so no result can be missed. With the fetch as the
        // timer's receiver, Qt drops the call if that object is destroyed within the 100 ms.
        QTimer::singleShot(100, FFetch, &TUserPictureFetch::Start);
    }
    // Not in any of the user's groups: ask for his presence.
    if (buddy.GroupIDView().isEmpty() && FContext.Main)
        FContext.Main->SendBSN(Text(buddy.UID()).toUtf8(), "1", QByteArray());
}

// Handles three results: an empty path means no picture and is not an error, a file that can't be
// loaded is logged and deleted, and a good one is shown. The first two leave the path empty and
// the arrow cursor in place.
void TFrm_ViewBuddyInfo::ShowPicture(const QString &path)
{
    const QPixmap picture(path);
    if (!path.isEmpty() && picture.isNull()) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_ViewBuddyInfo.HTTPGet_UserPictureDoneString > cannot load the picture"));
        QFile::remove(path);
    }
    FPicturePath = picture.isNull() ? QString() : path;
    // scaled ignores the aspect ratio by default, so a picture of 178 by 89 is squeezed to 89 by
    // 89 and fills the frame.
    Img_Picture->setPixmap(picture.isNull() ? QPixmap() : picture.scaled(89, 89));
    Img_Picture->setCursor(picture.isNull() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Wraps the one user in a list, as the main window's calls take several recipients. Name,
// department and both rank labels open a note, the e-mail label a mail and the mobile label a text
// message.
void TFrm_ViewBuddyInfo::LabelClick(QLabel *label)
{
    if (!FContext.Main)
        return;
    const TArrBuddyInfo user{FBuddy};
    if (label == Lbl_Name || label == Lbl_GroupName || label == Lbl_PosName || label == Lbl_GradeName)
        FContext.Main->OpenSendMsgWindow(user, false);
    else if (label == Lbl_Email)
        FContext.Main->OpenWriteEmail(user);
    else if (label == Lbl_Mobile)
        FContext.Main->OpenSendSMSWindow(user);
    // The telephone and fax numbers do nothing.
}

bool TFrm_ViewBuddyInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Img_Picture && event->type() == QEvent::MouseButtonRelease) {
        // The file is checked again at the click, since it may have been removed after it was
        // loaded. The release is consumed whether or not a view opens.
        if (!FPicturePath.isEmpty() && QFile::exists(FPicturePath))
            (new TFrm_ViewPicture(this, FPicturePath))->ShowForeground();
        return true;
    }
    // Label events are acted on but not consumed, so they still reach the base class and the label
    // itself.
    if (auto *label = qobject_cast<QLabel *>(watched); label && label != Img_Picture) {
        if (event->type() == QEvent::Enter)
            label->setStyleSheet(HoverStyle);
        else if (event->type() == QEvent::Leave)
            label->setStyleSheet(ValueStyle);
        else if (event->type() == QEvent::MouseButtonRelease)
            LabelClick(label);
    }
    return TModalFormBase::eventFilter(watched, event);
}

void TFrm_ViewBuddyInfo::keyPressEvent(QKeyEvent *event)
{
    // Escape takes the same path as the OK button, through close(), so the window is deleted in
    // both cases.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}
