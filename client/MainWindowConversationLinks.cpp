// What the chat, composer and received-note windows ask of the main window: relayed peer lines,
// note receipts and notices, the message-server pool and the chat-line marker.
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "conversations/ConversationServices.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "protocol/CSocket.h"
#include "protocol/MSList.h"

#include <QPainter>

// Passes what other windows ask for to the main window's connections and pool, so they need not
// hold these themselves. Command lines are built by SessionCommandLine and go out through
// SendSessionLine, while relayed text goes through the session socket or the message-server list.
// The socket and the list may be null, so the methods that use them directly test them first. A
// refusal from the server travels the other way, to the conversation window it concerns.
void TFrm_Main_Orlin::SendMCF(const QByteArray &mode, const QByteArray &readerId, const QByteArray &senderId,
                              const QByteArray &sessionCode, const QByteArray &noteDate, const QByteArray &confirm)
{
    SendSessionLine(SessionCommandLine("MCF", {mode, readerId, senderId, sessionCode, noteDate, confirm}));
}

void TFrm_Main_Orlin::SendNRM(const QByteArray &recipients)
{
    SendSessionLine(SessionCommandLine("NRM", {recipients}));
}

bool TFrm_Main_Orlin::SendToUsers(const QByteArray &toIds, const QByteArray &text)
{
    if (!UserInfo || !FSocket_SS || toIds.isEmpty())
        return false;
    // The socket reports success as 0, which becomes true here.
    return FSocket_SS->SendTextByBASByICP(Cp949::fromUnicode(UserInfo->UserID), RecordText(toIds), text, 0, false) == 0;
}

bool TFrm_Main_Orlin::SendSessionText(const QByteArray &frame)
{
    return FSocket_SS && FSocket_SS->SendText(frame) == 0;
}

int TFrm_Main_Orlin::SendTextToMS(const QString &address, quint16 port, const QByteArray &text)
{
    // Without the pool nothing is sent and the caller gets 0.
    return FMSList ? FMSList->SendText(address, port, text) : 0;
}

int TFrm_Main_Orlin::SendTextByBasToMS(const QString &address, quint16 port, const QByteArray &text)
{
    return FMSList ? FMSList->SendTextByBas(address, port, text) : 0;
}

void TFrm_Main_Orlin::DeleteMSByAddress(const QString &address, quint16 port)
{
    if (FMSList && !address.isEmpty())
        FMSList->DeleteMSByAddress(address, port);
}

QPixmap TFrm_Main_Orlin::IL_Dot()
{
    // Drawn once, on the first call, and then shared by later calls.
    static const QPixmap dot = [] {
        QPixmap picture(9, 9);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x59, 0xBC, 0xE1));
        // The 6 pixel circle starts at 1.5 and ends at 7.5, leaving 1.5 pixels free on each side
        // of the 9 pixel picture.
        painter.drawEllipse(QRectF(1.5, 1.5, 6, 6));
        return picture;
    }();
    return dot;
}

void TFrm_Main_Orlin::ReceiveMKSRefused(const QByteArray &windowKey)
{
    // The window may have closed before the refusal arrives; it is then dropped.
    if (QWidget *dialog = Conversations().FindDialogByKey(windowKey))
        Conversations().ReceiveMKSRefused(dialog);
}
