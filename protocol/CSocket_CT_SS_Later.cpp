// Session-server answers after the login road: buddy and group commands, searches, note routing,
// directory and profile answers, handed to their handlers.
#include "protocol/CSocket_CT_SS.h"

#include "protocol/CSocket_CT_SS_Commands.h"

void TCSocket_CT_SS::ReceiveLaterCommand(int Index, const TLineSegments &s)
{
    TCSocket_CT_SS_Commands(*this, user_, main_, [this](const QString &kind, const QString &text) {
        Log(kind, text);
    }).Handle(Index, s);
}
