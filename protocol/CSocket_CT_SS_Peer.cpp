// Commands that other users send through the session server (and the server's relay answer):
// each is decoded and handed to the main window, which finds the window it is meant for.
#include "protocol/CSocket_CT_SS.h"

#include "protocol/CSocket_CT_SS_Commands.h"
#include "protocol/MainWindowServices.h"

namespace {

// Empty, malformed or overflowing text gives the fallback, so the caller picks the value that
// stands for unusable input.
int NumberOr(const QByteArray &utf8, int fallback)
{
    bool ok = false;
    const int value = QString::fromUtf8(utf8).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// Filters the command first, then decodes its segments and calls the matching main window method.
// The case labels are command indexes, and an accepted index without a case does nothing.
void TCSocket_CT_SS::ReceivePeerCommand(int Index, const TLineSegments &s)
{
    QString why;
    // Runs before anything is decoded for a handler, so a refused command leaves only a log entry
    // with the reason.
    if (!TCSocket_CT_SS_Commands::AcceptPeerCommand(Index, s, user_, &why)) {
        LogEvent(QStringLiteral(" dropped ") + QString::fromLatin1(s.value(0)) + QStringLiteral(" - ") + why);
        return;
    }
    // Takes segment numbers as they stand in the line: 0 is the command word, and the arguments
    // start at 1.
    auto d = [&s](int at) {
        return s.Decoded(at);
    };
    auto text = [&d](int at) {
        return QString::fromUtf8(d(at));
    };
    switch (Index) {
    case LAU:
        LogEvent(QStringLiteral(" Launch OK - ") + text(1) + QStringLiteral(" - ") + text(7));
        main_.ReceiveLAU(d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8), d(9), d(10), d(11));
        break;
    case MEM: {
        LogEvent(QStringLiteral(" Member OK"));
        const int first = NumberOr(d(1), -1), parameter = NumberOr(d(2), -1);
        // Both numbers are required. If either is unreadable, or is literally -1, the main window
        // is not called.
        if (first == -1 || parameter == -1)
            break;
        main_.ReceiveMEM(first, parameter, d(3), d(4), d(5), d(6), d(7), d(8), d(9), d(10), d(11));
        break;
    }
    case MSI:
        LogEvent(QStringLiteral(" MS Info OK"));
        main_.ReceiveMSI(d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        break;
    case IPI:
        LogEvent(QStringLiteral(" IP Info OK"));
        main_.ReceiveIPI(d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8), d(9), d(10));
        break;
    case AWY:
        LogEvent(QStringLiteral(" Away Message OK"));
        main_.ReceiveAWY(d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        break;
    case PFC:
        main_.ReceivePFC(d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        break;
    case CSP:
        main_.ReceiveCSP(d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8), d(9));
        break;
    case RGS: {
        const QByteArray code = d(1);
        // An unreadable type becomes 0, and the cast keeps only the low eight bits.
        const quint8 type = quint8(NumberOr(d(2), 0));
        if (code == "10") {
            LogEvent(QStringLiteral(" Request GS OK"));
            main_.ReceiveRGS(type, code, d(3), d(4));
            break;
        }
        LogEvent(QStringLiteral(" Request GS NO - ") + text(1));
        // The waiting window learns of the failure too.
        main_.ReceiveRGS(type, code, d(3), d(4));
        // Posted in addition to the call above: the window receives the code, the user receives
        // the text.
        PostInfoMessage(QStringLiteral("서버 정보"),
                        QStringLiteral("유효한 GS 정보가 존재하지 않습니다. 관리자에게 연락바랍니다. (") + text(1) +
                            QLatin1Char(')'));
        break;
    }
    case CGS:
        LogEvent(QStringLiteral(" Connect GS OK"));
        main_.ReceiveCGS(d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8), d(9));
        break;
    case SHK:
        main_.ReceiveSHK(d(1), d(2), d(3), d(4), d(5), d(6));
        break;
    case INK:
        main_.ReceiveINK(d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        break;
    case AUC:
        main_.ReceiveAUC(d(1), d(2), d(3), d(4), d(5), d(6), d(7));
        break;
    case ACI:
        main_.ReceiveACI(d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8));
        break;
    case NMS:
        LogEvent(QStringLiteral(" New Msg OK - ") + text(2));
        // The only case that calls a Send method instead of handing the command over: segment 1
        // goes in as text, segment 2 as undecorated bytes.
        main_.SendRDR(text(1), d(2));
        break;
    default:
        break;
    }
}
