/*
 * Creates the four stores and hands their ownership to the user record; reordering these calls
 * changes the order of its resets.
 */
#include "protocol/UserStores.h"

#include "core/UserInfo.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/LinkInfo.h"
#include "protocol/SavedMsgInfo.h"
#include "protocol/uMsgPacketInfo.h"

void InstallUserStores(TUserInfo &user)
{
    user.InstallStore(std::make_unique<TLinkInfo>());
    user.InstallStore(std::make_unique<TSavedMsgInfo>());
    user.InstallStore(std::make_unique<TMsgPacketInfo>());
    user.InstallStore(std::make_unique<TDatPacketInfo>());
}
