// The three functions the messenger calls.
#include "plugins/Memvo/MemvoPlugIn.h"

using namespace memvoplugin;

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
        // Only the low byte counts, so 0x103 is treated as 3.
        const quint8 startMode = quint8(mode);
        // A form that already runs is reused: mode 3 runs the program hidden, and other modes show
        // it. Without one, only modes 0 and 3 create a form.
        if (auto *running = static_cast<TForm1 *>(plugin::RunningForm())) {
            if (startMode == 3)
                running->RunMemvoProgramHidden();
            else
                running->RunMemvoProgram();
            return running->Handle();
        }
        if (startMode != 0 && startMode != 3)
            return 0;
        auto *form = new TForm1(QByteArray(text ? text : ""), startMode);
        if (startMode == 3)
            form->RunMemvoProgramHidden();
        else
            form->RunMemvoProgram();
        return form->Handle();
    } catch (...) {
        // Zero is also what a refused mode returns, so the caller cannot tell the two apart.
        return 0;
    }
}

ORLIN_PLUGIN_EXPORT void ORLIN_PLUGIN_CALL SendToPlugInMessage(const char *text, std::uint32_t msgType,
                                                               std::intptr_t param, std::intptr_t buffer)
{
    try {
        if (plugin::HandleCommonMessage(msgType, param))
            return;
        switch (msgType) {
        case PlugIn::PIM_LOCKSTATE:
            // A param of 1 locks, and other values unlock, on each open form.
            for (plugin::TSessionForm *form : plugin::AllForms())
                static_cast<TForm1 *>(form)->SetMemvoLock(param == 1);
            break;
        case PlugIn::PIM_MEMO:
            // param is the kind of request: 1 carries zero-terminated text in buffer, 2 ignores
            // it, and other kinds are dropped. The text is copied during the call, so buffer need
            // not stay valid afterwards.
            for (plugin::TSessionForm *form : plugin::AllForms())
                static_cast<TForm1 *>(form)->QueueMemvoCopyData(param, reinterpret_cast<const char *>(buffer));
            break;
        default:
            break;
        }
    } catch (...) {
    }
}
