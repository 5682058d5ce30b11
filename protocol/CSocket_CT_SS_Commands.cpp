/*
 * Routes a session-server answer, already cut into segments, to the handler of its table index,
 * and holds the helpers with which the handlers read segments, log and post boxes. Handle only
 * chooses; the handler reads the result code and calls the main window. AcceptPeerCommand is a
 * separate static gate that judges a relayed command from its line and the user record alone.
 * Handle does not call it, and the commands that have a recipient list are not in its switch, so
 * it returns false for them.
 */
#include "protocol/CSocket_CT_SS_Commands.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/CSocket_CT_SS.h"

namespace SessionSegments {

QByteArray Raw(const TLineSegments &s, int at)
{
    return s.Decoded(at);
}

QString Text(const TLineSegments &s, int at)
{
    return QString::fromUtf8(Raw(s, at));
}

// Gives the fallback for an empty segment, for text with other characters in it and for a value
// too large for int: "12" gives 12, "12a" the fallback. With fallback -1 a real "-1" cannot be
// told from an unreadable segment, which is why callers use it only where negatives have no
// meaning.
int Number(const TLineSegments &s, int at, int fallback)
{
    bool ok = false;
    const int value = Text(s, at).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace SessionSegments

// The connection, user and main window are kept as references, so they must outlive this object.
TCSocket_CT_SS_Commands::TCSocket_CT_SS_Commands(TCSocket &Conn, TUserInfo &User, MainWindowServices &Main, LogFn Log)
    : conn_(Conn)
    , user_(User)
    , main_(Main)
    , log_(std::move(Log))
{}

// Adds the request to contact the administrator and the code: code "30" makes the text end in
// "관리자에게 연락바랍니다. (30)".
QString TCSocket_CT_SS_Commands::FailText(const QString &what, const QString &code)
{
    return what + QStringLiteral(" 관리자에게 연락바랍니다. (") + code + QLatin1Char(')');
}

// The text follows the class name directly, so callers begin it with a space. Without a log
// function the event is dropped.
void TCSocket_CT_SS_Commands::LogEvent(const QString &text) const
{
    if (log_)
        log_(QStringLiteral("EVENT"), conn_.ClassName() + text);
}

void TCSocket_CT_SS_Commands::Info(const QString &caption, const QString &text) const
{
    conn_.PostInfoMessage(caption, text);
}

void TCSocket_CT_SS_Commands::Fatal(const QString &text) const
{
    conn_.PostResultMessage(0, text);
}

bool TCSocket_CT_SS_Commands::Handle(int Index, const TLineSegments &s)
{
    using C = TCSocket_CT_SS;
    switch (Index) {
    case C::CSN:
        ReceiveCSN(s);
        break;
    case C::BSN:
        ReceiveBSN(s);
        break;
    case C::BBL:
        ReceiveBBL(s);
        break;
    case C::BNK:
        ReceiveBNK(s);
        break;
    case C::BIF:
        ReceiveBIF(s);
        break;
    case C::BAD:
        ReceiveBAD(s);
        break;
    case C::BSM:
        ReceiveBSM(s);
        break;
    case C::BDE:
        ReceiveBDE(s);
        break;
    case C::BMV:
        ReceiveBMV(s, false);
        break;
    case C::BCP:
        ReceiveBMV(s, true);
        break;
    case C::GAD:
        ReceiveGAD(s);
        break;
    case C::GRN:
        ReceiveGRN(s);
        break;
    case C::GDE:
        ReceiveGDE(s);
        break;
    // Taken without any action. The entry still ends in true, so the caller does not see it as
    // unknown; ROM below works the same way.
    case C::GMV:
        break;
    case C::SBY:
        ReceiveSBY(s);
        break;
    case C::RBD:
        ReceiveRefList(s, false);
        break;
    case C::RBB:
        ReceiveRefList(s, true);
        break;
    case C::NTF:
        ReceiveNTF(s);
        break;
    case C::RMS:
        ReceiveRMS(s);
        break;
    case C::ROM:
        break;
    case C::SMC:
        ReceiveSMC(s);
        break;
    case C::SMO:
        ReceiveSMO(s);
        break;
    case C::MCL:
        ReceiveMCL(s);
        break;
    case C::MCF:
        ReceiveMCF(s);
        break;
    case C::NRM:
        ReceiveNRM(s);
        break;
    case C::MAL:
        ReceiveMAL(s, false);
        break;
    case C::MCC:
        ReceiveMAL(s, true);
        break;
    case C::MCN:
        ReceiveMCN(s);
        break;
    case C::PIC:
        ReceivePIC(s);
        break;
    case C::GFO:
        ReceiveGFO(s);
        break;
    case C::SSS:
        ReceiveSSS(s);
        break;
    case C::CPW:
        ReceiveCPW(s);
        break;
    case C::UCR:
        ReceiveUCR(s);
        break;
    case C::SBN:
        ReceiveSBN(s);
        break;
    case C::BIN:
        ReceiveBIN(s);
        break;
    // False is kept for indexes this class does not serve, and does not report a failed request.
    default:
        return false;
    }
    return true;
}

int TCSocket_CT_SS_Commands::PeerRecipientSegment(int Index)
{
    using C = TCSocket_CT_SS;
    switch (Index) {
    case C::LAU:
        return 6;
    case C::MEM:
        return 4;
    case C::MSI:
    case C::IPI:
    case C::AWY:
    case C::PFC:
    case C::CSP:
    case C::CGS:
    case C::SHK:
    case C::INK:
    case C::AUC:
    case C::ACI:
        return 3;
    default:
        return 0;
    }
}

bool TCSocket_CT_SS_Commands::AcceptPeerCommand(int Index, const TLineSegments &s, const TUserInfo &User, QString *Why)
{
    using C = TCSocket_CT_SS;
    // Zero means the command has no recipient list, so there is nothing to check and the line
    // passes.
    const int recipientsAt = PeerRecipientSegment(Index);
    if (recipientsAt == 0)
        return true;
    auto refuse = [Why](const QString &why) {
        if (Why)
            *Why = why;
        return false;
    };
    const QByteArray ownId = User.UserID.toUtf8();
    // An empty own id is refused up front, so nothing is accepted before the user is known. The id
    // must match a whole entry: "kim" is not found in "kim2,lee".
    if (ownId.isEmpty() || !IsInCommaList(SessionSegments::Raw(s, recipientsAt), ownId))
        return refuse(QStringLiteral("not addressed to this user"));
    // The sender stands in segment 2, except in MEM, where it is segment 3. ACI gets 0, which
    // skips the block check below; its recipient check has already been made.
    const int senderAt = Index == C::MEM ? 3 : (Index == C::ACI ? 0 : 2);
    if (senderAt > 0) {
        const QByteArray sender = Cp949::fromUnicode(SessionSegments::Text(s, senderAt));
        // Only a buddy found with the block flag "Y" is refused. A sender who is not in the list
        // passes.
        const TBuddyInfo *buddy = User.BuddyList().FindBuddy(sender, "-1", KindSet({1, 2, 3}));
        if (buddy && buddy->BlockFlag() == "Y")
            return refuse(QStringLiteral("sender is blocked"));
    }
    return true;
}
