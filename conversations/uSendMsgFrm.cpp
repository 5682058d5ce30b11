// The note composer's controls, placement, class list, recipient lists and closing.
#include "conversations/uSendMsgFrm.h"

#include "conversations/ChatLines.h"
#include "conversations/ComposerEditorTools.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::vector<TFrm_SendMsg *> &List()
{
    static std::vector<TFrm_SendMsg *> list;
    return list;
}

QTextEdit *RecipientBox(QWidget *parent, const char *name)
{
    auto *box = new QTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFixedHeight(22);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QTextEdit::NoWrap);
    box->setStyleSheet(QStringLiteral("border: 1px solid #BBBBBB; background: white;"));
    return box;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TFrm_SendMsg::TFrm_SendMsg(QWidget *AOwner, TConversationContext &context)
    : TListFormBase(AOwner, true, false, true, true, true, 0)
    , FContext(context)
{
    UniqueCode = Key.toUtf8();
    SenderId = UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
    ContentsFont = UserInfo ? UserInfo->MsgFont : QFont();
    if (ContentsFont.pointSize() <= 0)
        ContentsFont = QFont(QStringLiteral("굴림"), 9);
    ContentsColor = Qt::black;
    List().push_back(this);
    BuildControls();
    PlaceAtCreation();
    DisplayRecvBuddies();
}

TFrm_SendMsg::~TFrm_SendMsg()
{
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFrm_SendMsg::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 30, 6, 6);
    root->setSpacing(4);

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(3);
    EditRcvUser = RecipientBox(this, "EditRcvUser");
    EditRcvRefUser = RecipientBox(this, "EditRcvRefUser");
    EditRcvHRefUser = RecipientBox(this, "EditRcvHRefUser");
    // The picker that fills the lists is another window's work; its buttons are shown for later.
    const struct
    {
        const char *name;
        QString text;
        QTextEdit *box;
    } lists[] = {{"Btn_AddRecv", QStringLiteral("받는사람"), EditRcvUser},
                 {"Btn_AddRef", QStringLiteral("참     조"), EditRcvRefUser},
                 {"Btn_AddHRef", QStringLiteral("숨은참조"), EditRcvHRefUser}};
    int row = 0;
    for (const auto &l : lists) {
        QPushButton *add = Button(this, l.name, l.text);
        add->setFixedWidth(64);
        add->setEnabled(false);
        rows->addWidget(add, row, 0);
        rows->addWidget(l.box, row, 1);
        ++row;
    }
    Lbl_RecvID = new QLabel(this);
    Lbl_RecvID->setObjectName(QStringLiteral("Lbl_RecvID"));
    rows->addWidget(Lbl_RecvID, 0, 2);
    auto *refView = Button(this, "MImg_RefView", QStringLiteral("▲"));
    refView->setToolTip(QStringLiteral("참조/숨은참조 입력란 닫기"));
    refView->setFixedWidth(24);
    rows->addWidget(refView, 1, 2);
    connect(refView, &QPushButton::clicked, this, [this, refView] {
        const bool open = !EditRcvRefUser->isVisible();
        for (const char *name : {"Btn_AddRef", "Btn_AddHRef"})
            findChild<QPushButton *>(QLatin1String(name))->setVisible(open);
        EditRcvRefUser->setVisible(open);
        EditRcvHRefUser->setVisible(open);
        refView->setText(open ? QStringLiteral("▲") : QStringLiteral("▼"));
        refView->setToolTip(open ? QStringLiteral("참조/숨은참조 입력란 닫기")
                                 : QStringLiteral("참조/숨은참조 입력란 열기"));
        if (UserInfo)
            UserInfo->SendMsg_RefView = open;
    });
    auto *titleLabel = new QLabel(QStringLiteral("제     목"), this);
    titleLabel->setAlignment(Qt::AlignCenter);
    rows->addWidget(titleLabel, row, 0);
    EditTitle = new QLineEdit(this);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    EditTitle->setMaxLength(MaxTitle);
    rows->addWidget(EditTitle, row, 1, 1, 2);
    root->addLayout(rows);

    MREdt_Contents = new TMTransparentRichEdit(this);
    MREdt_Contents->setObjectName(QStringLiteral("MREdt_Contents"));
    MREdt_Contents->SetTransparent(false);
    MREdt_Contents->SetMaxLength(chatlines::MaxInputChars);
    MREdt_Contents->setStyleSheet(QStringLiteral("border: 1px solid #BBBBBB; background: white;"));
    MREdt_Contents->setFont(ContentsFont);
    EditorTools = new TComposerEditorTools(this, MREdt_Contents, ContentsFont, ContentsColor, FContext.Main);
    root->addWidget(EditorTools->ToolBar);
    root->addWidget(MREdt_Contents, 1);

    auto *bottom = new QHBoxLayout;
    Chk_Confirm = new QCheckBox(QStringLiteral("수신확인"), this);
    Chk_Confirm->setObjectName(QStringLiteral("Chk_Confirm"));
    Chk_Confirm->setChecked(UserInfo && UserInfo->UseConfirmMsg);
    connect(Chk_Confirm, &QCheckBox::clicked, this, [this](bool on) {
        if (UserInfo)
            UserInfo->UseConfirmMsg = on;
    });
    Chk_Instruction = new QCheckBox(QStringLiteral("지시사항"), this);
    Chk_Instruction->setObjectName(QStringLiteral("Chk_Instruction"));
    Chk_Instruction->hide();
    Lbl_Status = new QLabel(this);
    Lbl_Status->setObjectName(QStringLiteral("Lbl_Status"));
    Lbl_Status->hide();
    MImg_Send = Button(this, "MImg_Send", QStringLiteral("보내기"));
    MImg_Close = Button(this, "MImg_Close", QStringLiteral("닫기"));
    bottom->addWidget(Chk_Confirm);
    bottom->addWidget(Chk_Instruction);
    bottom->addWidget(Lbl_Status);
    bottom->addStretch();
    bottom->addWidget(MImg_Send);
    bottom->addWidget(MImg_Close);
    root->addLayout(bottom);

    // The keyboard accelerators live on two buttons kept off screen.
    auto *sendKey = Button(this, "Btn_Send", QStringLiteral("전송(&S)"));
    auto *closeKey = Button(this, "Btn_Close", QStringLiteral("닫기(&C)"));
    sendKey->setGeometry(-100, -100, 10, 10);
    closeKey->setGeometry(-100, -100, 10, 10);
    connect(MImg_Send, &QPushButton::clicked, this, &TFrm_SendMsg::Btn_SendClick);
    connect(sendKey, &QPushButton::clicked, this, &TFrm_SendMsg::Btn_SendClick);
    connect(MImg_Close, &QPushButton::clicked, this, &TFrm_SendMsg::CloseClick);
    connect(closeKey, &QPushButton::clicked, this, &TFrm_SendMsg::CloseClick);

    Tm_Delivery = new QTimer(this);
    Tm_Delivery->setObjectName(QStringLiteral("Tm_Delivery"));
    Tm_Delivery->setSingleShot(true);
    Tm_Delivery->setInterval(DeliveryWaitMs);
    connect(Tm_Delivery, &QTimer::timeout, this,
            [this] { GiveBack(QStringLiteral("쪽지 전송이 확인되지 않았습니다. 다시 전송해 주세요.")); });
}

void TFrm_SendMsg::PlaceAtCreation()
{
    TRegInfo::GetFormPosition(*this, 400, 500);
    const auto &list = List();
    if (list.size() >= 2)
        move(list[list.size() - 2]->pos() + QPoint(10, 10));
    QRect workArea;
    TCommonClass::GetWorkArea(workArea);
    const QRect frame = frameGeometry();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() > workArea.right() || frame.bottom() > workArea.bottom())
        move(10, 10);
}

// --- Class list ---

const std::vector<TFrm_SendMsg *> &TFrm_SendMsg::Forms()
{
    return List();
}

int TFrm_SendMsg::SendMsgFormCount()
{
    return int(List().size());
}

int TFrm_SendMsg::ConnectedFormCount()
{
    return int(std::count_if(List().begin(), List().end(), [](TFrm_SendMsg *f) { return f->MSRequested; }));
}

int TFrm_SendMsg::FormCountOfMS(const QString &Address, quint16 Port)
{
    QList<QPointer<TFrm_SendMsg>> closing;
    for (TFrm_SendMsg *f : List())
        if (f->MSRequested && !f->Closing && f->MSAddress == Address && f->MSPort == Port)
            closing << f;
    for (const QPointer<TFrm_SendMsg> &f : closing) {
        if (!f)
            continue;
        f->MSAddress.clear();
        f->close();
    }
    return int(closing.size());
}

TFrm_SendMsg *TFrm_SendMsg::FindFormBySession(const QByteArray &SessionCode)
{
    for (TFrm_SendMsg *f : List())
        if (!SessionCode.isEmpty() && f->NoteSessionCode == SessionCode)
            return f;
    return nullptr;
}

TFrm_SendMsg *TFrm_SendMsg::FindFormByKey(const QByteArray &Key)
{
    for (TFrm_SendMsg *f : List())
        if (f->UniqueCode == Key)
            return f;
    return nullptr;
}

TFrm_SendMsg *TFrm_SendMsg::LastUsable(const TFrm_SendMsg *Except)
{
    const auto &list = List();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it != Except && !(*it)->Sending && !(*it)->Closing)
            return *it;
    return nullptr;
}

// --- Recipients ---

int TFrm_SendMsg::PeopleInLists() const
{
    return TBuddyInfoList::CountArrBuddyInfo(RecvBuddies) + TBuddyInfoList::CountArrBuddyInfo(RefBuddies) +
           TBuddyInfoList::CountArrBuddyInfo(HRefBuddies);
}

bool TFrm_SendMsg::RightAllows(const TBuddyInfo &Buddy)
{
    if (!UserInfo)
        return true;
    const qint32 right = PeopleInLists() == 0 ? UserInfo->MsgLevel1vs1 : UserInfo->MsgLevel1vsN;
    const QByteArray own = Cp949::fromUnicode(UserInfo->DeptCode);
    if (right != 2 || Buddy.DeptCode() == own || UserInfo->GroupList().IsSubGroup(Buddy.DeptCode(), own, 3))
        return true;
    NoShow = true;
    FContext.Inform(this, QStringLiteral("권한이 없습니다."));
    if (!isVisible())
        close();
    return false;
}

int TFrm_SendMsg::AddTo(TArrBuddyInfo &List, const TBuddyInfo &Buddy, bool CheckLimit)
{
    const int count = TBuddyInfoList::CountArrBuddyInfo(List);
    if (Buddy.UID().isEmpty())
        return count;
    if (!RightAllows(Buddy))
        return -1;
    for (const TBuddyInfo &b : List)
        if (b.UID() == Buddy.UID())
            return count;
    if (CheckLimit && PeopleInLists() >= MaxRecipients) {
        Refuse(QString::number(MaxRecipients) + QStringLiteral("명만 전송 가능합니다."));
        return -1;
    }
    List.push_back(Buddy);
    return count + 1;
}

int TFrm_SendMsg::AddRecvBuddy(const TBuddyInfo &Buddy, bool CheckLimit)
{
    return AddTo(RecvBuddies, Buddy, CheckLimit);
}

int TFrm_SendMsg::AddRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit)
{
    return AddTo(RefBuddies, Buddy, CheckLimit);
}

int TFrm_SendMsg::AddHRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit)
{
    return AddTo(HRefBuddies, Buddy, CheckLimit);
}

int TFrm_SendMsg::RecvBuddyCount() const
{
    return TBuddyInfoList::CountArrBuddyInfo(RecvBuddies);
}

namespace {

QStringList Names(const TArrBuddyInfo &list)
{
    QStringList names;
    for (const TBuddyInfo &b : list) {
        if (b.UID().isEmpty())
            continue;
        QString name;
        TBuddyInfoList::GetUniqueCaption(&b, name);
        names << (name.isEmpty() ? Cp949::toUnicode(b.Name()) : name);
    }
    return names;
}

} // namespace

void TFrm_SendMsg::DisplayRecvBuddies()
{
    const QStringList names = Names(RecvBuddies);
    EditRcvUser->setPlainText(names.join(QStringLiteral(", ")));
    QString caption = QStringLiteral("쪽지 보내기");
    if (names.size() == 1)
        caption += QStringLiteral(" - ") + names.first();
    else if (names.size() > 1)
        caption += QStringLiteral(" - ") + names.first() + QStringLiteral(" 외 ") + QString::number(names.size() - 1) +
                   QStringLiteral("명");
    SetCaptionText(caption);
    Lbl_RecvID->setText(QStringLiteral("(%1/%2명)").arg(names.size()).arg(MaxRecipients));
}

void TFrm_SendMsg::DisplayRefBuddies()
{
    EditRcvRefUser->setPlainText(Names(RefBuddies).join(QStringLiteral(", ")));
}

void TFrm_SendMsg::DisplayHRefBuddies()
{
    EditRcvHRefUser->setPlainText(Names(HRefBuddies).join(QStringLiteral(", ")));
}

// --- Closing ---

void TFrm_SendMsg::CloseClick()
{
    if (Closing)
        return;
    if (!MREdt_Contents->PlainText().trimmed().isEmpty() &&
        FContext.Ask(this, QStringLiteral("작성하신 쪽지전송창을 닫으시겠습니까?"),
                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    close();
}

void TFrm_SendMsg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!Closing)
            close();
        return;
    }
    TListFormBase::keyPressEvent(event);
}

void TFrm_SendMsg::changeEvent(QEvent *event)
{
    TListFormBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Sending)
        FContext.Main->SetLastSendMsgForm(this);
}

void TFrm_SendMsg::ReleaseConnection()
{
    if (!MSAddress.isEmpty())
        FContext.Main->DeleteMSByAddress(MSAddress, MSPort);
    MSAddress.clear();
    MSRequested = false;
}

void TFrm_SendMsg::closeEvent(QCloseEvent *event)
{
    if (!Closing) {
        Closing = true;
        Tm_Delivery->stop();
        if (isVisible())
            TRegInfo::SetFormPosition(*this);
        ReleaseConnection();
        FContext.Main->SetLastSendMsgForm(LastUsable(this));
        deleteLater();
    }
    event->accept();
}
