// Session-server answers whose handlers are still to come: buddy and group commands, searches,
// note routing, directory and profile answers. Their lines are matched by the table already, so
// a line of the right shape never ends the handling of its frame; until a handler is written
// here the line has no effect.
#include "protocol/CSocket_CT_SS.h"

#include "protocol/CSocket_CT_SS_Commands.h"

void TCSocket_CT_SS::ReceiveLaterCommand(int Index, const QByteArrayList &s)
{
    TCSocket_CT_SS_Commands(*this, user_, main_, [this](const QString &kind, const QString &text) {
        Log(kind, text);
    }).Handle(Index, s);
}
