/*
 * Switches file rights on the host's file module, setting the normal and the super variant
 * together so that the two stay equal.
 */
#include "testserver/RemoteTestHostFiles.h"

namespace testserver {

void GrantFileCommands(RemoteTestHost &host)
{
    for (int right = 0; right < TRmtPFileTransfer::RightCount; ++right)
        for (const bool super : {false, true})
            host.Files().SetRight(TRmtFileRight(right), super, true);
}

void RefuseFileRight(RemoteTestHost &host, TRmtFileRight right)
{
    for (const bool super : {false, true})
        host.Files().SetRight(right, super, false);
}

} // namespace testserver
