// A video call with the partner of a one-to-one chat, signalled through the session server: the
// request and its answer, the end, the busy answer (AUC of kind "2"), the call server's port and
// addresses (IPI of kind "4") and the call window's own commands (AUC of kind "10"). The call
// itself runs in the call window, which this window opens, owns and closes.
#include "conversations/uDialogFrm.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"
#include "transfer/VChatMainFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Call control travels with empty data in kind "2", the call window's commands in kind "10".
const QByteArray ControlKind = "2";
const QByteArray CommandKind = "10";
const QByteArray AddressKind = "4";

QByteArray LocalId(const QByteArray &utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

} // namespace

bool TFrm_Dialog::VideoCallBusy = false;

void TFrm_Dialog::BuildVideo()
{
    // The form has the video button but no layout shows it.
    MImg_VideoChat = new QPushButton(QStringLiteral("화상대화"), this);
    MImg_VideoChat->setObjectName(QStringLiteral("MImg_VideoChat"));
    MImg_VideoChat->setCheckable(true);
    MImg_VideoChat->setFlat(true);
    MImg_VideoChat->setFocusPolicy(Qt::NoFocus);
    MImg_VideoChat->hide();
    connect(MImg_VideoChat, &QPushButton::clicked, this, [this] {
        MImg_VideoChatClick();
        MImg_VideoChat->setChecked(VideoChatActive);
    });

    Pnl_AudioChat_MessageInfo = new QWidget(this);
    Pnl_AudioChat_MessageInfo->setObjectName(QStringLiteral("Pnl_AudioChat_MessageInfo"));
    auto *row = new QHBoxLayout(Pnl_AudioChat_MessageInfo);
    row->setContentsMargins(0, 0, 0, 0);
    Lbl_AudioChat_MessageInfo = new QLabel(Pnl_AudioChat_MessageInfo);
    Lbl_AudioChat_MessageInfo->setObjectName(QStringLiteral("Lbl_AudioChat_MessageInfo"));
    row->addWidget(Lbl_AudioChat_MessageInfo);
    Pnl_AudioChat_MessageInfo->hide();
}

const TBuddyInfo *TFrm_Dialog::OnlineVideoPartner()
{
    const TBuddyInfo *partner = FindMember(VideoPartnerId);
    return partner && IsOnlineStatus(partner->StatusCode()) ? partner : nullptr;
}

TfrmVChatMain *TFrm_Dialog::CallWindow() const
{
    return FCallWindow;
}

void TFrm_Dialog::WriteVideoLine(const TBuddyInfo &Sender, const QString &Text)
{
    KeepHidden = false;
    if (!isVisible())
        ShowMinimizedNoActivate();
    Notify(true);
    WriteSystemLine(TreeCaption(Sender) + Text, true);
}

// --- The request ---

void TFrm_Dialog::MImg_VideoChatClick()
{
    if (VideoChatActive) {
        CancelVideoChat();
        return;
    }
    if (VideoCallBusy) {
        WriteSystemLine(QStringLiteral("다른 사용자와 화상대화 중입니다."), true);
        return;
    }
    const int online = OnlineParticipantCount();
    if (online == 1) {
        for (auto it = SessionMembers.rbegin(); it != SessionMembers.rend(); ++it) {
            if (it->UID().isEmpty() || !IsOnlineStatus(it->StatusCode()))
                continue;
            VideoPartnerId = it->UID();
            WriteSystemLine(TreeCaption(*it) + QStringLiteral(" 님에게 화상대화를 요청했습니다. "), true);
            FContext.Main->SendAUC("0", FieldIds({VideoPartnerId}), ControlKind, QByteArray(), SessionCode, "0");
            FVideoRequestPending = true;
            return;
        }
    }
    if (online > 1) {
        WriteSystemLine(QStringLiteral("화상대화는 1:1 대화에서만 가능합니다."), true);
        return;
    }
    // Nobody online: a group window with participants says nothing.
    ReachableOrSay();
}

void TFrm_Dialog::ReceiveAUC(const QByteArray &Code, const QByteArray &SenderId, const QByteArray &SubCode,
                             const QByteArray &SessionCode, const QByteArray &)
{
    if (SessionCode != this->SessionCode)
        return;
    // Only the participants of this session steer its call.
    const QByteArray sender = LocalId(SenderId);
    const TBuddyInfo *found = FindMember(sender);
    if (!found)
        return;
    const TBuddyInfo member = *found;
    QPointer<TFrm_Dialog> self = this;

    if (Code == "0") {
        if (SubCode.isEmpty())
            return;
        // While a call stands or is asked for, its partner stays who it is: another member's
        // request is answered busy and anyone else's cancel ends nothing.
        const bool engaged = VideoChatActive || FVideoRequestPending || FVideoQuestionOpen;
        if (engaged && sender != VideoPartnerId) {
            if (SubCode == "0")
                SendBusyAnswer(sender);
            return;
        }
        VideoPartnerId = sender;
        if (SubCode == "0") {
            if (VideoCallBusy) {
                SendBusyAnswer(sender);
                return;
            }
            if (FVideoQuestionOpen)
                return;
            const bool wasVisible = isVisible();
            WriteVideoLine(member, QStringLiteral(" 님이 화상대화를 요청했습니다. "));
            if (!wasVisible) {
                QString caption;
                TBuddyInfoList::GetMemberCaption(&member, caption);
                FContext.Main->ShowNotifyPopup(true, false, 3,
                                               caption + QStringLiteral("님의 대화:\r\n화상대화를 요청했습니다."),
                                               std::make_shared<QString>(Key), false);
            }
            // Camera and microphone open only once the person agrees.
            FVideoQuestionOpen = true;
            const QMessageBox::StandardButton answer = FContext.Ask(
                this, TreeCaption(member) + QStringLiteral(" 님이 화상대화를 요청했습니다. 수락하시겠습니까?"),
                QMessageBox::Yes | QMessageBox::No);
            if (!self)
                return;
            FVideoQuestionOpen = false;
            if (VideoChatActive)
                return;
            if (answer != QMessageBox::Yes)
                FContext.Main->SendAUC("1", FieldIds({sender}), ControlKind, QByteArray(), SessionCode, "1");
            else if (VideoCallBusy)
                SendBusyAnswer(sender);
            else
                AcceptVideoChat();
        } else if (SubCode == "1" && VideoChatActive) {
            SetVideoChatActive(false);
            WriteVideoLine(member, QStringLiteral(" 님이 화상대화를 취소했습니다."));
        }
        return;
    }
    // Answers count only from the person asked, and an acceptance only while the request stands:
    // nobody else can open this side's camera.
    if (sender != VideoPartnerId)
        return;
    if (SubCode == "0") {
        if (!FVideoRequestPending)
            return;
        FVideoRequestPending = false;
        WriteVideoLine(member, QStringLiteral(" 님이 화상대화를 수락했습니다."));
        WriteSystemLine(QStringLiteral("화상대화가 시작됩니다. 잠시만 기다려주세요."), true);
        SetVideoChatActive(true);
        WaitAudioChatConnection(true);
    } else if (SubCode == "1") {
        // A requester has no call until the answer, so a refusal counts without one too.
        FVideoRequestPending = false;
        SetVideoChatActive(false);
        WriteVideoLine(member, QStringLiteral(" 님이 화상대화를 거부했습니다."));
    } else if (SubCode == "2") {
        FVideoRequestPending = false;
        WriteVideoLine(member, QStringLiteral(" 님은 다른 사용자와 화상대화 중입니다."));
        TerminateAudioChat();
        SetVideoChatActive(false);
    }
}

void TFrm_Dialog::SendBusyAnswer(const QByteArray &RequesterId)
{
    FContext.Main->SendAUC("1", FieldIds({RequesterId}), ControlKind, QByteArray(), SessionCode, "2");
}

void TFrm_Dialog::AcceptVideoChat()
{
    if (const TBuddyInfo *partner = OnlineVideoPartner()) {
        WriteSystemLine(TreeCaption(*partner) + QStringLiteral(" 님과의 화상대화를 수락했습니다."), true);
        WriteSystemLine(QStringLiteral("화상대화가 시작됩니다. 잠시만 기다려주세요."), true);
        FContext.Main->SendAUC("1", FieldIds({partner->UID()}), ControlKind, QByteArray(), SessionCode, "0");
    }
    SetVideoChatActive(true);
}

void TFrm_Dialog::SetVideoChatActive(bool Active)
{
    // Only the window that runs the call clears the program's busy mark.
    if (Active || VideoChatActive)
        VideoCallBusy = Active;
    VideoChatActive = Active;
    if (QPushButton *invite = InputButtons.value(0))
        invite->setEnabled(!Active && Pnl_ContentsSend->isEnabled());
    MImg_VideoChat->setChecked(Active);
    if (Active) {
        if (CallWindow() || !FContext.OpenCall)
            return;
        const TBuddyInfo *partner = OnlineVideoPartner();
        TfrmVChatMain *call = FContext.OpenCall(this, SessionCode, partner ? TreeCaption(*partner) : QString());
        if (!call)
            return;
        FCallWindow = call;
        QPointer<TFrm_Dialog> self = this;
        call->Call().OnSendCommand = [self](const QByteArray &packed) {
            if (self)
                self->SendP2PCommand(packed);
        };
        call->Call().OnCloseCall = [self] {
            if (self)
                self->CloseVideoChat();
        };
        return;
    }
    if (TfrmVChatMain *call = CallWindow()) {
        call->close();
        call->deleteLater();
        PeerAddresses.clear();
        PeerPublicAddress.clear();
        FPeerAddressesTaken = false;
    }
}

// --- The end ---

void TFrm_Dialog::CancelVideoChat()
{
    EndVideoChat(QStringLiteral(" 님과의 화상대화를 취소했습니다."));
}

void TFrm_Dialog::CloseVideoChat()
{
    EndVideoChat(QStringLiteral(" 님과의 화상대화를 종료했습니다."));
}

void TFrm_Dialog::TerminateAudioChat()
{
    EndVideoChat(QStringLiteral(" 님과의 화상대화가 종료되었습니다."));
}

void TFrm_Dialog::EndVideoChat(const QString &Text)
{
    if (!VideoChatActive)
        return;
    SetVideoChatActive(false);
    // An offline partner learns nothing and the window says nothing.
    if (const TBuddyInfo *partner = OnlineVideoPartner()) {
        WriteSystemLine(TreeCaption(*partner) + Text, true);
        FContext.Main->SendAUC("0", FieldIds({partner->UID()}), ControlKind, QByteArray(), SessionCode, "1");
    }
}

// --- Addresses ---

void TFrm_Dialog::WaitAudioChatConnection(bool Mode)
{
    if (!VideoChatActive)
        return;
    SetStatusText(QStringLiteral("연결을 기다립니다."));
    const quint16 port = FContext.Main->ActiveInIdTCPServer_TransferAudioChat();
    // The addresses go to the call's partner alone.
    const TBuddyInfo *partner = OnlineVideoPartner();
    if (!partner)
        return;
    FContext.Main->SendIPI(port ? "2" : "4", FieldIds({partner->UID()}), AddressKind, QByteArray(), SessionCode,
                           FContext.Main->LocalIPText().toUtf8(), UserInfo ? UserInfo->PublicIP.toUtf8() : QByteArray(),
                           QByteArray::number(port), Mode);
}

bool TFrm_Dialog::ReceiveIPI(bool, const QString &AddressList, int, const QString &ExtraAddress)
{
    TfrmVChatMain *call = CallWindow();
    // Taken once a call, also when the partner's list is empty (no address but loopback).
    if (!VideoChatActive || !call || FPeerAddressesTaken)
        return false;
    FPeerAddressesTaken = true;
    PeerAddresses = AddressList;
    PeerPublicAddress = ExtraAddress;
    call->ConnectPeer();
    return true;
}

void TFrm_Dialog::SetStatusText(const QString &Text)
{
    if (!VideoChatActive)
        return;
    Lbl_AudioChat_MessageInfo->setStyleSheet(QStringLiteral("color: #4242FF;"));
    Lbl_AudioChat_MessageInfo->setText(QStringLiteral("[화상대화] ") + Text);
}

// --- The call window's commands ---

// A call's commands carry its channels' addresses and ports: they go to, and are taken from, the
// call's partner alone.
void TFrm_Dialog::SendP2PCommand(const QByteArray &Packed)
{
    if (const TBuddyInfo *partner = OnlineVideoPartner())
        FContext.Main->SendAUC("1", FieldIds({partner->UID()}), CommandKind, Packed, SessionCode, "0");
}

void TFrm_Dialog::ReceiveP2PCommand(const QByteArray &SenderId, const QByteArray &Data)
{
    TfrmVChatMain *call = CallWindow();
    if (!call || VideoPartnerId.isEmpty() || LocalId(SenderId) != VideoPartnerId) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("TFrm_Dialog.ReceiveP2PCommand > dropped: not from the "
                                                                "partner of a call: ") +
                                                     QString::fromUtf8(SenderId));
        return;
    }
    call->ReceiveCommand(Data);
}
