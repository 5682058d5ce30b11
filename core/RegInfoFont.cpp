// The message font value "MsgFont" of the common settings.
#include "core/RegInfo.h"

#include "core/UserInfo.h"
#include "platform/Registry.h"

namespace {
const QString MsgFontValue = QStringLiteral("MsgFont");
constexpr int FontValueSize = 64;
} // namespace

// The 64-byte font layout belongs to the shared font helpers; until they are in place the
// value's size rule is applied here and the font itself is left as the user record made it.
void TRegInfo::ReadMsgFont(platform::Registry &reg, TUserInfo &user)
{
    if (!reg.valueExists(MsgFontValue))
        return;
    if (reg.dataSize(MsgFontValue) > FontValueSize)
        throw platform::RegistryError("Invalid registry data size for 'MsgFont'");
    (void)user;
}

void TRegInfo::WriteMsgFont(platform::Registry &reg, const TUserInfo &user)
{
    (void)reg;
    (void)user;
}
