// The three functions the messenger calls.
#include "plugins/Quarn/Quarn.h"

using namespace quarn;

// Needs no earlier StartPlugIn, as it reads only the site settings and the fixed identity.
ORLIN_PLUGIN_EXPORT void ORLIN_PLUGIN_CALL GetPlugInDllInfo(TPlugInDllInfo *info)
{
    plugin::FillDllInfo(info, plugin::IdentificationText(), Identity());
}

// Returns the handle of the new or already running form, or 0 after an error.
ORLIN_PLUGIN_EXPORT std::intptr_t ORLIN_PLUGIN_CALL StartPlugIn(TPlugInHostCallback callback, std::uint32_t mode,
                                                                const char *text, const char *userId,
                                                                const char *userName)
{
    // Nothing may escape into the messenger: an error starts nothing.
    try {
        // Comes first because the form's constructor reads the user id for its registry key, and
        // later reports go through this callback.
        plugin::BeginStart(callback, userId, userName);
        // Only one session runs at a time: a second start shows the existing form and returns its
        // handle.
        if (plugin::TSessionForm *running = plugin::RunningForm()) {
            plugin::ShowInfo(MessageTitle(), QString::fromUtf8("원격제어가 이미 실행 중입니다."));
            plugin::BringToFront(running);
            return running->Handle();
        }
        // Only the low byte of mode counts, so 0x100 becomes 0 and makes the requester's form. A
        // null text becomes an empty session text.
        auto *form = new Tfrm_Quarn(QByteArray(text ? text : ""), quint8(mode));
        plugin::BringToFront(form);
        if (!form->ViewerSide())
            form->ShowRequestControls();
        return form->Handle();
    } catch (...) {
        return 0;
    }
}

ORLIN_PLUGIN_EXPORT void ORLIN_PLUGIN_CALL SendToPlugInMessage(const char *text, std::uint32_t msgType,
                                                               std::intptr_t param, std::intptr_t buffer)
{
    try {
        // Common messages go first, as they concern all forms whatever their session and may
        // delete them.
        if (plugin::HandleCommonMessage(msgType, param))
            return;
        // This list is a copy, so a form that leaves the shared list doesn't disturb the loop. The
        // cast below relies on StartPlugIn creating no other form type.
        for (plugin::TSessionForm *session : plugin::FormsOfSession(text)) {
            auto *form = static_cast<Tfrm_Quarn *>(session);
            switch (msgType) {
            case PlugIn::PIM_BUDDIES:
                form->ReceiveBuddies(reinterpret_cast<const TPlugInRecordList *>(param));
                break;
            case PlugIn::PIM_PEERINFO:
                form->ReceivePeer(reinterpret_cast<const std::uint8_t *>(param));
                break;
            case PlugIn::PIM_LAUNCHREPLY:
                form->ReceiveCode(reinterpret_cast<const std::uint8_t *>(param), int(buffer));
                break;
            case 10:
                form->ShowWindowCommand(int(param));
                break;
            default:
                return;
            }
        }
    } catch (...) {
    }
}
