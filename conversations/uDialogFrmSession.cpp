// The chat window's session on its message server and its participants: making or joining the
// session, members entering and leaving, the participant tree, caption and whisper choice.
#include "conversations/uDialogFrm.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Stored with MSAddress on both ways into a session, making and joining, so that ChangeSession can
// name the same connection again when it leaves.
constexpr quint16 MessageServerPort = 6932;

// Ids and names of buddies are held as CP949 bytes, while session codes and id lists for the
// server are UTF-8. Text run through the wrong conversion comes out garbled as soon as it is not
// plain ASCII.
QString Local(const QByteArray &text)
{
    return Cp949::toUnicode(text);
}

} // namespace

// The result is CP949 like the UIDs in the member records, so the two can be compared byte for
// byte. It is empty while there is no UserInfo.
QByteArray TFrm_Dialog::OwnId()
{
    return UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
}

// Builds the id list for a server message: the CP949 ids "a1" and "b2" become the UTF-8 text
// "a1,b2". Ids that arrive from the server take the opposite way, from UTF-8 to CP949, before they
// are compared.
QByteArray TFrm_Dialog::FieldIds(const QByteArrayList &localIds)
{
    QStringList ids;
    for (const QByteArray &id : localIds)
        ids << Local(id);
    return ids.join(QLatin1Char(',')).toUtf8();
}

QString TFrm_Dialog::TreeCaption(const TBuddyInfo &Buddy) const
{
    QString caption;
    TBuddyInfoList::GetTreeCaption(&Buddy, true, caption);
    return caption;
}

// SessionMembers.size() is no substitute for this count, because a member who left a group leaves
// an empty record behind in the vector.
int TFrm_Dialog::ParticipantCount() const
{
    return TBuddyInfoList::CountArrBuddyInfo(SessionMembers);
}

int TFrm_Dialog::OnlineParticipantCount() const
{
    return TBuddyInfoList::CountOnlineArrBuddyInfo(SessionMembers);
}

// Searches from the back, so of two records with the same id the one added later is found. An
// empty id finds nothing, which keeps the emptied slots out. The pointer leads into SessionMembers
// and is void once that vector grows or is cleared.
TBuddyInfo *TFrm_Dialog::FindMember(const QByteArray &Id)
{
    for (auto it = SessionMembers.rbegin(); it != SessionMembers.rend(); ++it)
        if (!Id.isEmpty() && it->UID() == Id)
            return &*it;
    return nullptr;
}

// An equal UID is not enough, since the same user id can appear with another login. The record
// counts as the user's own if its RealID is empty, equals the login id, or equals the UID without
// its prefix; otherwise the callers treat it as another participant.
bool TFrm_Dialog::IsOwnMember(const TBuddyInfo &Member) const
{
    if (!UserInfo || Member.UID() != OwnId())
        return false;
    return Member.RealID().isEmpty() || Local(Member.RealID()) == UserInfo->LoginID ||
           Member.RealID() == StripIDPrefix(Member.UID());
}

namespace {

void LogLine(const char *prefix, const TFrm_Dialog &d, const TBuddyInfo &b)
{
    TLogThread::Log(QStringLiteral("EVENT"), QLatin1String(prefix) + QString::fromUtf8(d.SessionCode) +
                                                 QStringLiteral(" | ") + d.Key + QStringLiteral(" | ") +
                                                 Local(d.PartnerId) + QStringLiteral(" - ") + Local(b.UID()) +
                                                 QStringLiteral(" (") + Local(b.Name()) + QLatin1Char(')'));
}

} // namespace

bool TFrm_Dialog::CanInvite(const TBuddyInfo &Buddy, int Count)
{
    if (!UserInfo)
        return true;
    // Count is the number of people already requested. With none requested and no member slot the
    // one-to-one level applies; with one requested, the second person is already judged by
    // DlgLevel1vsN.
    const bool first = Count + int(SessionMembers.size()) == 0;
    const qint32 level = first ? UserInfo->DlgLevel1vs1 : UserInfo->DlgLevel1vsN;
    // Level 2 is the one value that restricts; with it the buddy must belong to the user's own
    // department or to one the group list accepts as its sub group.
    if (level != 2)
        return true;
    const QByteArray unit = Buddy.DeptCode();
    const QByteArray own = Cp949::fromUnicode(UserInfo->DeptCode);
    if (unit == own || UserInfo->GroupList().IsSubGroup(unit, own, 3))
        return true;
    ShowSuppressed = true;
    FContext.Inform(this, QStringLiteral("권한이 없습니다."));
    // A window that is not on screen is closed along with the refusal, so a caller that gets false
    // must not count on it staying open.
    if (!isVisible())
        CloseByProgram();
    return false;
}

// Returns the number of requested people after the call, or -1 if this one was refused. An empty
// id or a person already listed leaves the number as it was.
int TFrm_Dialog::AddRequestBuddy(const TBuddyInfo &Buddy, bool ShowMessage)
{
    const int n = int(RequestedBuddies.size());
    if (Buddy.UID().isEmpty())
        return n;
    if (!CanInvite(Buddy, n))
        return -1;
    for (const TBuddyInfo &b : RequestedBuddies)
        if (b.UID() == Buddy.UID())
            return n;
    // Duplicates were sorted out above, so naming a listed person again in a full window returns
    // the count and not -1.
    if (n == MaxParticipants) {
        if (ShowMessage)
            FContext.Inform(this, QString::number(MaxParticipants) + QStringLiteral("명까지 동시 대화가 가능합니다."));
        return -1;
    }
    RequestedBuddies.push_back(Buddy);
    RequestedCount = n + 1;
    LogLine("Dialog - AddRequestBuddy : ", *this, Buddy);
    return n + 1;
}

// Unlike AddRequestBuddy this checks neither permission nor a limit. The result counts slots,
// emptied ones included: with one member and one empty slot, adding someone returns 3.
int TFrm_Dialog::AddRecvBuddy(const TBuddyInfo &Buddy)
{
    const int n = int(SessionMembers.size());
    if (Buddy.UID().isEmpty())
        return n;
    for (const TBuddyInfo &b : SessionMembers)
        if (b.UID() == Buddy.UID())
            return n;
    SessionMembers.push_back(Buddy);
    LogLine("Dialog - AddRecvBuddy : ", *this, Buddy);
    return n + 1;
}

// Rebuilds the tree, PartnerId, the caption and the whisper choice from the lists, so it has to
// run after a change to them. The pointers collected here lead into those vectors, which must not
// change before the end.
void TFrm_Dialog::RefreshParticipants()
{
    TV_Buddy->clear();
    std::vector<const TBuddyInfo *> shown;
    for (const TBuddyInfo &b : SessionMembers)
        if (!b.UID().isEmpty())
            shown.push_back(&b);
    // Until someone entered, the window names whom it invited, marked as waited for (or as not
    // answering once the wait ran out); they are not participants, so PartnerId stays as it is.
    std::vector<const TBuddyInfo *> invited;
    if (shown.empty())
        for (const TBuddyInfo &b : InvitedBuddies)
            if (!b.UID().isEmpty())
                invited.push_back(&b);
    // Sorts the pointers and leaves SessionMembers in order of arrival, which the caption further
    // down depends on.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TBuddyInfo *a, const TBuddyInfo *b) { return TBuddyInfoList::CompareBuddy(*a, *b) < 0; });
    for (const TBuddyInfo *b : shown) {
        QString caption;
        TBuddyInfoList::GetTreeCaption(b, false, caption);
        auto *item = new QTreeWidgetItem(TV_Buddy, {caption.isEmpty() ? Local(b->Name()) : caption});
        item->setData(0, Qt::UserRole, b->UID());
        if (FContext.Main)
            item->setIcon(0, FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(*b)));
    }
    for (const TBuddyInfo *b : invited) {
        QString caption;
        TBuddyInfoList::GetTreeCaption(b, false, caption);
        auto *item = new QTreeWidgetItem(
            TV_Buddy, {(caption.isEmpty() ? Local(b->Name()) : caption) +
                       (FPartnerInvited ? QStringLiteral(" (응답 대기 중)") : QStringLiteral(" (응답 없음)"))});
        // Invited people get no id in UserRole, so their entries must not be selectable like those
        // of real participants.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        if (FContext.Main)
            item->setIcon(0, FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(*b)));
    }
    if (!shown.empty())
        TV_Buddy->setCurrentItem(TV_Buddy->topLevelItem(0));
    // A filled PartnerId marks a one-to-one window. MemberEntered, ReceiveEXS and ReceiveCFS
    // decide by it, so it has to follow the number of participants.
    if (shown.size() == 1)
        PartnerId = shown.front()->UID();
    else if (shown.size() >= 2)
        PartnerId.clear();

    const TArrBuddyInfo &named = shown.empty() ? InvitedBuddies : SessionMembers;
    const size_t count = shown.empty() ? invited.size() : shown.size();
    if (count == 0) {
        SetCaptionText(QStringLiteral("대화하기"));
    } else {
        const TBuddyInfo *last = nullptr;
        // A count above zero means the list holds at least one record with an id, so last is set
        // when the loop ends.
        for (const TBuddyInfo &b : named)
            if (!b.UID().isEmpty())
                last = &b;
        // The caption names the latest arrival, not the first in the sorted tree: members A, B and
        // C give C's caption followed by " 외 2명".
        QString caption = TreeCaption(*last);
        if (count > 1)
            caption += QStringLiteral(" 외 ") + QString::number(count - 1) + QStringLiteral("명");
        SetCaptionText(caption);
    }

    // Read before the box is emptied, so that a refresh does not lose the whisper partner the user
    // chose.
    const QByteArray chosen = Cb_Man2Man->currentData().toByteArray();
    Cb_Man2Man->clear();
    Cb_Man2Man->addItem(QStringLiteral("::: 모든 참여자 :::"));
    for (const TBuddyInfo &b : SessionMembers) {
        if (b.UID().isEmpty())
            continue;
        QString caption;
        TBuddyInfoList::GetTreeCaption(&b, false, caption);
        Cb_Man2Man->addItem(caption.isEmpty() ? Local(b.Name()) : caption, b.UID());
    }
    // The search gives -1 if the chosen member is gone, and entry 0 stands for all participants.
    // Both end at index 0.
    const int again = chosen.isEmpty() ? 0 : Cb_Man2Man->findData(chosen);
    Cb_Man2Man->setCurrentIndex(again > 0 ? again : 0);
    ArrangeParticipantPanel();
    // Voice chat asked for at creation runs nothing here.
    MakeSessionText.clear();
}

// --- Making a session ---

void TFrm_Dialog::MakeSession(const QByteArray &Text)
{
    // HoldForNewSession sets this flag before it calls; without it the request is dropped here,
    // and RequestMKS and ReceiveMKS would stop at the same test.
    if (!MakeSessionFlag)
        return;
    MakeSessionText = Text;
    QString address;
    FContext.Main->SendRMS(5, Key.toUtf8(), address);
    // An address that is known at once is handled as if the answer "10" had arrived. With an empty
    // one nothing is connected here, and SessionRequested stays as it is.
    if (!address.isEmpty())
        RequestMKS(5, "10", address);
}

void TFrm_Dialog::RequestMKS(quint8, const QByteArray &ResultCode, const QString &Address)
{
    if (ResultCode != "10") {
        Lbl_Info->setText(QStringLiteral("유효한 MS 정보가 존재하지 않습니다."));
        CloseByProgram();
        return;
    }
    if (!MakeSessionFlag)
        return;
    if (!FContext.Main->GetMSConnection(Address, chatlines::MKSLine(Key.toUtf8()))) {
        FContext.Main->PostShowMessage(TConversationContext::Caption,
                                       QStringLiteral("MS 접속 주소가 정확하지 않습니다. 다시 시도해 주세요."));
        return;
    }
    MSAddress = Address.trimmed();
    MSPort = MessageServerPort;
    // From here on HoldForNewSession just queues its lines and does not ask for a second session.
    SessionRequested = true;
    Lbl_Info->setText(QStringLiteral("대화를 시작합니다."));
}

// Turns the requested people into invited ones. Those online are sent the invitation and move to
// InvitedBuddies; the others drop out when RequestedBuddies is cleared. With A online and B
// offline, A alone is waited for.
void TFrm_Dialog::ReceiveMKS(const QByteArray &Echo, const QByteArray &SessionCode)
{
    if (!MakeSessionFlag)
        return;
    // The parameter hides the member of the same name, hence this-> on the left.
    this->SessionCode = SessionCode;
    QByteArrayList ids;
    InvitedBuddies.clear();
    for (const TBuddyInfo &b : RequestedBuddies)
        if (!b.UID().isEmpty() && IsOnlineStatus(b.StatusCode())) {
            ids << b.UID();
            InvitedBuddies.push_back(b);
        }
    if (!ids.isEmpty()) {
        const QByteArray list = FieldIds(ids);
        FContext.Main->SendLAU("2", list, "2", QByteArray(), SessionCode, QByteArray(), QByteArray());
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Dialog - ReceiveMKS : ") +
                                                     QString::fromUtf8(SessionCode) + QStringLiteral(" | ") + Key +
                                                     QStringLiteral(" | ") + Local(PartnerId) + QStringLiteral(" - ") +
                                                     QString::fromUtf8(Echo) + QStringLiteral(" : ") +
                                                     QString::fromUtf8(list));
    }
    RequestedBuddies.clear();
    // With the mark gone, ReceiveEXS listens again and ChangeLoginState can report the loss of
    // this new session too.
    FSessionLost = false;
    if (!ids.isEmpty()) {
        // A messenger that does not answer (hung, stopped) is waited for only so long.
        FPartnerInvited = true;
        WaitForAnswer();
        // FPartnerInvited has to be true before this call, or the tree would show the people as
        // not answering.
        RefreshParticipants();
    }
    Lbl_Info->clear();
    EnableInput(true);
    // Lines held for a session made again after a lost connection, with nobody online to take them.
    if (ids.isEmpty() && !FHeldLines.empty())
        ReturnHeldLines();
}

void TFrm_Dialog::ReceiveMKSFailed()
{
    // The connection's use for this session was released where the refusal arrived.
    Lbl_Info->setText(QStringLiteral("대화 세션 생성이 실패했습니다."));
    // Left true, this would make HoldForNewSession return early, and no later line could ask for a
    // session again.
    SessionRequested = false;
    MSAddress.clear();
}

// --- Joining a session ---

int TFrm_Dialog::ChangeSession(const TBuddyInfo &Buddy, const QByteArray &SessionCode)
{
    // An invitation into the very session that was lost is turned down with 0; every other one is
    // taken and gives 1.
    if (!FLostSession.isEmpty() && SessionCode == FLostSession)
        return 0;
    // Kept because the next line overwrites the code, while the leave message must name the
    // session being left.
    const QByteArray old = this->SessionCode;
    this->SessionCode = SessionCode;
    // Invited into a new session after a lost connection: the window carries on there.
    FSessionLost = false;
    // A window without a session has nothing to leave, and a repeated invitation into the current
    // one must not throw its members away.
    if (!old.isEmpty() && old != SessionCode) {
        if (!MSAddress.isEmpty()) {
            // The leave message needs the connection, so it goes out before the connection is
            // given up, and MSAddress is cleared after both.
            FContext.Main->SendTextByBasToMS(MSAddress, MSPort, chatlines::SessionLine("EXS", old));
            FContext.Main->DeleteMSByAddress(MSAddress, MSPort);
        }
        MSAddress.clear();
        SessionRequested = false;
        SessionMembers.clear();
        InvitedBuddies.clear();
        // The inviter is in the new session; lines held for him go there once he is listed.
        PartnerLeft = false;
        FPartnerInvited = false;
    }
    if (old != SessionCode) {
        // The inviter may have left before our answer reached him: the join is waited for only so long.
        FJoining = true;
        WaitForAnswer();
    }
    // The inviter is listed before the server confirms anything. If he is the one member, the
    // refresh makes him PartnerId, which InvitationGone compares with.
    AddRecvBuddy(Buddy);
    RefreshParticipants();
    return 1;
}

// Ends a join that ChangeSession began and RequestERS has not yet sent on. A group window has an
// empty PartnerId and so does not match the inviter's id.
void TFrm_Dialog::InvitationGone(const QByteArray &BuddyId)
{
    // Once the entry is asked for, the server's answer decides.
    if (!FJoining || SessionRequested || PartnerId != BuddyId)
        return;
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Dialog - InvitationGone : ") +
                                                 QString::fromUtf8(SessionCode) + QStringLiteral(" | ") +
                                                 Local(PartnerId));
    JoinFailed();
}

void TFrm_Dialog::JoinFailed()
{
    // Cleared first, so that AnswerWaitEnded cannot fail the same join again.
    FJoining = false;
    Lbl_Info->setText(QStringLiteral("대화 입장에 실패했습니다."));
    CloseByProgram();
}

// One timer serves joins, invitations and held lines, and starting it again restarts the full
// wait. Code that stops it must therefore first check that no other wait still needs it. A
// negative setting counts as 0.
void TFrm_Dialog::WaitForAnswer()
{
    Tm_Answer->start(qMax(0, FContext.AnswerWaitMs));
}

void TFrm_Dialog::AnswerWaitEnded()
{
    // The order decides what the timeout means: a pending join comes first, then held lines, then
    // an unanswered invitation. One of them is handled per timeout.
    if (FJoining) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Dialog - no entry in time : ") +
                                                     QString::fromUtf8(SessionCode) + QStringLiteral(" | ") +
                                                     Local(PartnerId));
        JoinFailed();
        return;
    }
    if (!FHeldLines.empty()) {
        ReturnHeldLines();
        return;
    }
    if (ParticipantCount() == 0 && !InvitedBuddies.empty() && FPartnerInvited) {
        // Nobody took the invitation: said as for a partner who left; the next line invites again.
        FPartnerInvited = false;
        WriteSystemLine(AwaitedCaption() + QStringLiteral(" 님이 응답하지 않습니다."), true);
        // FPartnerInvited is false by now, so the entries change from waiting to not answering.
        RefreshParticipants();
    }
}

bool TFrm_Dialog::AwaitingSomeone() const
{
    return PartnerLeft || (ParticipantCount() == 0 && !InvitedBuddies.empty());
}

// A partner who left is returned whatever his status, while invited people must be online. The
// list can thus be empty although AwaitingSomeone says true, if all of the invited are offline.
QByteArrayList TFrm_Dialog::AwaitedIds() const
{
    if (PartnerLeft)
        return {PartnerId};
    QByteArrayList ids;
    if (ParticipantCount() == 0)
        for (const TBuddyInfo &b : InvitedBuddies)
            if (!b.UID().isEmpty() && IsOnlineStatus(b.StatusCode()))
                ids << b.UID();
    return ids;
}

QString TFrm_Dialog::AwaitedCaption() const
{
    // A partner who left a one-to-one window keeps his record, so his full caption can still be
    // found; the bare id is the fallback.
    if (!PartnerId.isEmpty()) {
        for (const TBuddyInfo &b : SessionMembers)
            if (b.UID() == PartnerId)
                return TreeCaption(b);
        return Local(PartnerId);
    }
    QStringList names;
    for (const TBuddyInfo &b : InvitedBuddies)
        if (!b.UID().isEmpty())
            names << TreeCaption(b);
    return names.join(QStringLiteral(", "));
}

void TFrm_Dialog::RequestERS(const QString &Address)
{
    if (FContext.Main->GetMSConnection(Address, chatlines::SessionLine("ERS", SessionCode))) {
        // Set once the connection is accepted: from now on InvitationGone no longer ends the join.
        SessionRequested = true;
        MSAddress = Address.trimmed();
        MSPort = MessageServerPort;
        Lbl_Info->setText(QStringLiteral("대화에 참여합니다."));
        return;
    }
    // Without a connection a one-to-one window notifies its partner and closes. A group window has
    // no PartnerId and stays as it is.
    if (!PartnerId.isEmpty()) {
        FContext.Main->SendLAU("30", FieldIds({PartnerId}), "2", QByteArray(), SessionCode, QByteArray(), QByteArray());
        CloseByProgram();
    }
}

void TFrm_Dialog::MemberEntered(const TBuddyInfo &Member, bool FromERS)
{
    LogLine(FromERS ? "Dialog - ReceiveERS1 : " : "Dialog - ReceiveSMB1 : ", *this, Member);
    // The record from the user's own buddy list is preferred to the one the server sent. If there
    // is none, fromList stays false and SendBSN is called for this person below.
    TBuddyInfo record = Member;
    bool fromList = false;
    if (UserInfo) {
        if (const TBuddyInfo *own = UserInfo->BuddyList().FindBuddy(Member.UID(), "-1", KindSet({1, 2, 3}))) {
            record = *own;
            fromList = true;
        }
    }
    // Someone already listed gets no second record. That is the case for an inviter added by
    // ChangeSession and for a one-to-one partner who comes back.
    if (const TBuddyInfo *listed = FindMember(Member.UID())) {
        MemberBack(*listed);
        return;
    }
    LogLine(FromERS ? "Dialog - ReceiveERS2 : " : "Dialog - ReceiveSMB2 : ", *this, record);
    // Has to be worked out before the lists change: if the only invited person enters, erasing him
    // empties InvitedBuddies and the test would fail.
    const bool awaited = ParticipantCount() == 0 && !InvitedBuddies.empty();
    InvitedBuddies.erase(std::remove_if(InvitedBuddies.begin(), InvitedBuddies.end(),
                                        [&](const TBuddyInfo &b) { return b.UID() == record.UID(); }),
                         InvitedBuddies.end());
    SessionMembers.push_back(record);
    if (awaited) {
        // Someone took the invitation: nobody is waited for any more.
        FPartnerInvited = false;
        // A join still pending uses the same timer and must keep its time limit.
        if (!FJoining)
            Tm_Answer->stop();
        Lbl_Info->clear();
    }
    // Sets or clears PartnerId for the new number of members, which the choice of messages below
    // relies on.
    RefreshParticipants();
    if (!fromList)
        FContext.Main->SendBSN(FieldIds({record.UID()}), "1", QByteArray());
    FContext.Main->SendAWY("0", FieldIds({record.UID()}), "2", QByteArray(), SessionCode, QByteArray());
    Notify(true);
    if (FromERS) {
        // The line is left out for a one-to-one window that asked for fewer than two people. With
        // three invited, the first entry finds RequestedCount 3, is announced and sets it to 1;
        // the second clears PartnerId and is announced for that reason.
        if (!(!PartnerId.isEmpty() && RequestedCount < 2)) {
            RequestedCount = 1;
            WriteSystemLine(TreeCaption(record) + QStringLiteral(" 님이 대화에 참여했습니다."), true);
        }
    } else if (PartnerId.isEmpty()) {
        // PartnerId is empty once two or more are listed, so the first partner's entry is not
        // announced on this path.
        WriteSystemLine(TreeCaption(record) + QStringLiteral(" 님이 대화에 참여했습니다."), false);
    }
    // Lines written while he was waited for go out now, after the line that he entered.
    if (awaited)
        SendHeldLines();
}

void TFrm_Dialog::MemberBack(const TBuddyInfo &Member)
{
    // In a group PartnerId is empty, so a repeated entry there ends here.
    if (Member.UID() != PartnerId)
        return;
    if (!FJoining)
        Tm_Answer->stop();
    // The line appears if he was marked as gone. An inviter listed beforehand enters silently, but
    // held lines go out in both cases.
    if (PartnerLeft) {
        PartnerLeft = false;
        FPartnerInvited = false;
        Notify(true);
        WriteSystemLine(TreeCaption(Member) + QStringLiteral(" 님이 대화에 참여했습니다."), true);
    }
    SendHeldLines();
}

void TFrm_Dialog::SendHeldLines()
{
    if (FHeldLines.empty())
        return;
    Lbl_Info->clear();
    std::vector<chatlines::TChatLine> held;
    // The list is moved out first because lines that fail are put back into FHeldLines during the
    // loop; adding to the vector being walked would break the iteration.
    held.swap(FHeldLines);
    for (chatlines::TChatLine &line : held) {
        // A held line may stem from an earlier session and has to carry the code of the one it is
        // sent in.
        line.SessionCode = SessionCode;
        // What reached no connection stays held, to be kept as not delivered at the close.
        if (!SendChatLine(line))
            FHeldLines.push_back(line);
    }
}

void TFrm_Dialog::ReceiveERS(const QByteArray &Code, const QByteArray &SessionCode, const TBuddyInfo &Member)
{
    if (SessionCode != this->SessionCode)
        return;
    // The user's own entry is the answer to the join; any other entry is a participant and goes to
    // MemberEntered.
    if (IsOwnMember(Member)) {
        if (Code != "10") {
            JoinFailed();
            return;
        }
        FJoining = false;
        // With lines still held the timer runs on, so that AnswerWaitEnded can return them if the
        // inviter does not turn up.
        if (FHeldLines.empty())
            Tm_Answer->stop();
        Lbl_Info->clear();
        EnableInput(true);
        return;
    }
    MemberEntered(Member, true);
}

void TFrm_Dialog::ReceiveSMB(const QByteArray &SessionCode, const TBuddyInfo &Member)
{
    // The user's own entry is settled by ReceiveERS and must not list him as a participant here.
    if (SessionCode != this->SessionCode || IsOwnMember(Member))
        return;
    MemberEntered(Member, false);
}

// --- Leaving ---

void TFrm_Dialog::ReceiveEXS(const QByteArray &SessionCode, const QByteArray &UserId)
{
    // The window already left a session lost with the connection, and stays open.
    if (SessionCode != this->SessionCode || FSessionLost)
        return;
    const QByteArray leaver = Cp949::fromUnicode(QString::fromUtf8(UserId));
    // The user's own departure closes the window, and so does any departure from a one-to-one
    // window that is not on screen.
    if (leaver == OwnId() || (!PartnerId.isEmpty() && !isVisible())) {
        CloseByProgram();
        return;
    }
    Notify(true);
    TBuddyInfo *member = FindMember(leaver);
    // An unknown leaver, or a partner already reported as gone, brings no second message.
    if (!member || (PartnerLeft && leaver == PartnerId))
        return;
    // Written before the slot is emptied, since the caption comes from the record.
    WriteSystemLine(TreeCaption(*member) + QStringLiteral(" 님이 대화방을 나갔습니다."), true);
    // The leaver is still counted here. If A leaves A and B, the count is 2 and A's slot is
    // emptied; if B leaves later, it is 1 and his record is kept.
    if (ParticipantCount() == 1) {
        // A one-to-one window keeps its partner, to invite him back; until he is back a line
        // written here would reach nobody but the user.
        PartnerLeft = true;
        FPartnerInvited = false;
        return;
    }
    *member = TBuddyInfo(); // the slot stays, empty
    // If one member remains, this makes him PartnerId and the window one-to-one.
    RefreshParticipants();
}

void TFrm_Dialog::ReceiveCFS(const QByteArray &UserId, const QByteArray &Mode)
{
    const QByteArray id = Cp949::fromUnicode(QString::fromUtf8(UserId));
    // Done before the window's state is tested, so visible windows and groups forget the answered
    // user too.
    AwayAnsweredUsers.removeAll(Local(id));
    if (PartnerId.isEmpty() || isVisible())
        return;
    const bool own = id == OwnId();
    const bool otherLogin = own && UserInfo && Local(StripIDPrefix(id)) != UserInfo->LoginID;
    // Another person's message closes the hidden window. The user's own does so if it names
    // another login or Mode is "1"; the same login with Mode "0" leaves it open.
    if (!own || otherLogin || Mode == "1")
        CloseByProgram();
}

void TFrm_Dialog::CloseByBuddySession(const QByteArray &BuddyId, const QByteArray &SessionCode)
{
    if (PartnerId == Cp949::fromUnicode(QString::fromUtf8(BuddyId)) && this->SessionCode == SessionCode)
        CloseByProgram();
}

// --- A lost connection ---

void TFrm_Dialog::ChangeLoginState()
{
    // FSessionLost makes a repeated call harmless: the message and the leaving happen once per
    // session.
    if (!UserInfo || UserInfo->LoginState == 2 || FSessionLost || FClosing || SessionCode.isEmpty())
        return;
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Dialog - session lost : ") +
                                                 QString::fromUtf8(SessionCode) + QStringLiteral(" | ") +
                                                 Local(PartnerId));
    FSessionLost = true;
    // Remembered so that ChangeSession can refuse a late invitation into this session.
    FLostSession = SessionCode;
    FJoining = false;
    FPartnerInvited = false;
    // Held lines stay held for the next session; nobody can answer in this one.
    Tm_Answer->stop();
    if (VideoChatActive)
        TerminateAudioChat();
    LeaveSession();
    // Nobody types in a session that is gone: the typing notice's wait must not bring its info back.
    Tm_LastRecvTime->stop();
    Img_Typing->hide();
    Lbl_Info->clear();
    // SigningOut may be unset; the message then speaks of a lost connection.
    if (FContext.SigningOut && FContext.SigningOut())
        WriteSystemLine(QStringLiteral("로그아웃되어 상대방에게 대화를 보낼 수 없습니다."), false);
    else
        WriteSystemLine(QStringLiteral("서버와의 연결이 끊어져 상대방에게 대화를 보낼 수 없습니다. "
                                       "다시 로그인하면 대화를 이어갈 수 있습니다."),
                        false);
}

void TFrm_Dialog::HoldForNewSession(const chatlines::TChatLine &Line)
{
    // Stored before anything can return, so the line is kept even if no session comes about.
    FHeldLines.push_back(Line);
    MREdt_Contents->clear();
    FInputUndelivered = false;
    Lbl_Info->setText(QStringLiteral("연결 중입니다."));
    // A new session is already asked for: the line goes with the others once someone enters.
    if (SessionRequested)
        return;
    // The same people as before, or the ones the window was still waiting for.
    TArrBuddyInfo people;
    // Emptied slots of people who left are skipped, so they are not invited again.
    for (const TBuddyInfo &b : SessionMembers)
        if (!b.UID().isEmpty())
            people.push_back(b);
    if (people.empty())
        people = InvitedBuddies;
    if (people.empty())
        people = RequestedBuddies;
    RequestedBuddies = people;
    RequestedCount = int(people.size());
    // With no members left, the first person to enter counts as awaited in MemberEntered, and that
    // is what sends the held lines.
    SessionMembers.clear();
    InvitedBuddies.clear();
    PartnerLeft = false;
    MakeSessionFlag = true;
    // The text is empty because the line already waits in FHeldLines.
    MakeSession(QByteArray());
}
