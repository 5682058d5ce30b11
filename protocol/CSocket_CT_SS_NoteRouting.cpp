// Note routing on the session server: which message server holds the user's notes, saved notes
// waiting there, read receipts, cancellations, and the server's text notices.
#include "protocol/CSocket_CT_SS_Commands.h"

#include "core/uType.h"
#include "protocol/CSocket.h"
#include "protocol/MainWindowServices.h"

using namespace SessionSegments;

namespace {

QByteArrayList Column(const TLineSegments &s, int at)
{
    QByteArrayList values;
    SplitToList(s.Decoded(at), QByteArray(1, '\x14'), values);
    return values;
}

// Request type of the saved-note kind: "1" server-stored notes, "4" the second store; 0 for others.
quint8 SavedNoteType(const QByteArray &kind)
{
    if (kind == "1")
        return 1;
    if (kind == "4")
        return 9;
    return 0;
}

} // namespace

void TCSocket_CT_SS_Commands::TrustNamedServer(const QByteArray &address)
{
    // These answers never arrive inside another user's envelope (the receive thread drops them
    // there), so the address is the session server's own word.
    if (!address.trimmed().isEmpty())
        main_.TrustMessageServer(QString::fromUtf8(address));
}

void TCSocket_CT_SS_Commands::ReceiveNTF(const TLineSegments &s)
{
    main_.ReceiveNTF(Raw(s, 1), Raw(s, 2));
}

void TCSocket_CT_SS_Commands::ReceiveRMS(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    const quint8 type = quint8(Number(s, 2, 0));
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Request MS OK"));
        TrustNamedServer(Raw(s, 4));
        main_.ReceiveRMS(type, code.toUtf8(), Raw(s, 3), Raw(s, 4));
        return;
    }
    LogEvent(QStringLiteral(" Request MS NO - ") + code);
    // The waiting window learns of the failure as well.
    main_.ReceiveRMS(type, code.toUtf8(), Raw(s, 3), Raw(s, 4));
    Info(QStringLiteral("서버 정보"), FailText(QStringLiteral("유효한 MS 정보가 존재하지 않습니다."), code));
}

void TCSocket_CT_SS_Commands::ReceiveSMC(const TLineSegments &s)
{
    const QByteArray kind = Raw(s, 2);
    const QString code = Text(s, 1);
    if (code == QLatin1String("10")) {
        LogEvent(QStringLiteral(" Saved Msg Check OK"));
        const quint8 type = SavedNoteType(kind);
        if (Number(s, 3, 0) <= 0 || type == 0)
            return;
        // A pooled message-server connection answers at once; otherwise the RMS answer follows.
        QString address;
        main_.SendRMS(type, QByteArray(), address);
        if (!address.isEmpty())
            main_.ReceiveRMS(type, QByteArray("10"), QByteArray(), address.toUtf8());
        return;
    }
    if (code == QLatin1String("20"))
        return;
    if (kind == "1")
        main_.SendNRM(QByteArray());
    LogEvent(QStringLiteral(" Saved Msg Check Refresh NO - ") + code);
}

void TCSocket_CT_SS_Commands::ReceiveSMO(const TLineSegments &s)
{
    LogEvent(QStringLiteral(" Saved Msg Check OK"));
    const quint8 type = SavedNoteType(Raw(s, 1));
    // The address is used as it stands.
    const QByteArray address = s.value(2).toByteArray();
    if (type == 0 || Number(s, 3, 0) <= 0 || address.isEmpty())
        return;
    TrustNamedServer(address);
    main_.ReceiveRMS(type, QByteArray("10"), QByteArray(), address);
}

void TCSocket_CT_SS_Commands::ReceiveMCL(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("20"))
        return;
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Msg Confirm List NO - ") + code);
        return;
    }
    LogEvent(QStringLiteral(" Msg Confirm List OK"));
    const int a = Number(s, 2, -1), b = Number(s, 3, -1), c = Number(s, 4, -1);
    if (a == -1 || b == -1 || c == -1)
        return;
    QList<QByteArrayList> lists;
    for (int at = 5; at <= 10; ++at) {
        lists << Column(s, at);
        if (lists.last().size() != lists.first().size())
            return;
    }
    for (int i = 0; i < lists.first().size(); ++i) {
        if (lists[0][i].isEmpty())
            continue;
        main_.ReceiveMCL(a, b, lists[0][i], lists[1][i], lists[2][i], lists[3][i], lists[4][i], lists[5][i], c);
    }
    if (b == a + 1 && b > 99)
        main_.SendMCL(c + 100);
}

void TCSocket_CT_SS_Commands::ReceiveMCF(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code != QLatin1String("10")) {
        LogEvent(QStringLiteral(" Msg Confirm NO - ") + code);
        return;
    }
    LogEvent(QStringLiteral(" Msg Confirm OK"));
    main_.ReceiveMCF(Raw(s, 2), Raw(s, 3), Raw(s, 4), Raw(s, 5), Raw(s, 6), Raw(s, 7), Raw(s, 8));
}

void TCSocket_CT_SS_Commands::ReceiveNRM(const TLineSegments &s)
{
    const QString code = Text(s, 1);
    if (code == QLatin1String("10"))
        LogEvent(QStringLiteral(" Notify Reserved Msg OK"));
    else
        LogEvent(QStringLiteral(" Notify Reserved Msg NO - ") + code);
}

void TCSocket_CT_SS_Commands::ReceiveMAL(const TLineSegments &s, bool Sent)
{
    if (Sent)
        main_.ReceiveMCC(Raw(s, 1), Raw(s, 2));
    else
        main_.ReceiveMAL(Raw(s, 1), Raw(s, 2));
}

void TCSocket_CT_SS_Commands::ReceiveMCN(const TLineSegments &s)
{
    main_.ReceiveMCN(Raw(s, 1));
}
