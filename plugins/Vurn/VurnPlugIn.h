#pragma once
// The screen-recording plug-in: starts the outside recorder, keeps an invisible session form
// while the recorder runs (it holds its single-instance mutex) and ends it when the plug-in closes.

#include "plugins/common/PlugInSkeleton.h"

#include <QDeadlineTimer>
#include <memory>

class QTimer;

namespace platform {
class StartedProcess;
}

namespace vurnplugin {

inline constexpr const char *ProgramName = "Vurn";
inline constexpr const char *MutexName = "ORLIN-VURN";
inline constexpr const char *WindowClass = "TfrmVurnMain";
// A recorder whose mutex has not appeared by then counts as not started.
inline constexpr int AppearLimitMs = 30000;

const plugin::TPlugInIdentity &Identity();

class TForm1 : public plugin::TSessionForm
{
    Q_OBJECT
public:
    TForm1(const QByteArray &sessionText, quint32 mode);
    ~TForm1() override;

    void RunVurnProgram();
    void CloseVurnProgram();
    void Tm_Check_ExeTimer();

private:
    QTimer *Tm_Check_Exe;
    std::unique_ptr<platform::StartedProcess> FRecorder;
    QDeadlineTimer FAppearBy;
    bool FSeenRunning = false;
};

} // namespace vurnplugin
