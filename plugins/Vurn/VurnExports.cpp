// The three functions the messenger calls.
#include "plugins/Vurn/VurnPlugIn.h"

using namespace vurnplugin;

// Reads only the settings and the identity, so it doesn't depend on a started session.
ORLIN_PLUGIN_EXPORT void ORLIN_PLUGIN_CALL GetPlugInDllInfo(TPlugInDllInfo *info)
{
    plugin::FillDllInfo(info, plugin::IdentificationText(), Identity());
}

ORLIN_PLUGIN_EXPORT std::intptr_t ORLIN_PLUGIN_CALL StartPlugIn(TPlugInHostCallback callback, std::uint32_t mode,
                                                                const char *text, const char *userId,
                                                                const char *userName)
{
    // Nothing may escape into the messenger: an error starts nothing.
    try {
        plugin::BeginStart(callback, userId, userName);
        // A second start launches no second recorder. The form isn't brought forward, since it is
        // never meant to be seen.
        if (plugin::TSessionForm *running = plugin::RunningForm()) {
            plugin::ShowInfo(QString::fromUtf8("Orlin 메신저"), QString::fromUtf8("화면녹화가 이미 실행 중입니다."));
            return running->Handle();
        }
        // Only the low byte is compared: 3 and 0x103 both start the recorder, while 0 returns 0
        // without making a form.
        if (quint8(mode) != 3)
            return 0;
        auto *form = new TForm1(QByteArray(text ? text : ""), quint8(mode));
        form->RunVurnProgram();
        return form->Handle();
    } catch (...) {
        return 0;
    }
}

// Only the common messages matter here, so text and buffer go unused and no form is looked up by
// session.
ORLIN_PLUGIN_EXPORT void ORLIN_PLUGIN_CALL SendToPlugInMessage(const char *text, std::uint32_t msgType,
                                                               std::intptr_t param, std::intptr_t buffer)
{
    try {
        plugin::HandleCommonMessage(msgType, param);
    } catch (...) {
    }
}
