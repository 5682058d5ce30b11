/*
 * Starts an external recorder and ties the life of an unseen session form to it. RunVurnProgram
 * launches the process and a one-second timer, which probes the recorder's named mutex. Once the
 * mutex has gone, or has failed to appear in time, the form closes and its destructor tells the
 * host and ends the recorder.
 */
#include "plugins/Vurn/VurnPlugIn.h"

#include "platform/Programs.h"
#include "plugins/common/ProgramEnd.h"

#include <QTimer>

namespace vurnplugin {

const plugin::TPlugInIdentity &Identity()
{
    static const plugin::TPlugInIdentity identity{108, 0, 0, QStringLiteral("Vurn"), QStringLiteral("Vurn")};
    return identity;
}

TForm1::TForm1(const QByteArray &sessionText, quint32 mode)
    : plugin::TSessionForm(sessionText, mode)
    , Tm_Check_Exe(new QTimer(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vurn"));
    setGeometry(-10000, -10000, 0, 0);
    Tm_Check_Exe->setObjectName(QStringLiteral("Tm_Check_Exe"));
    Tm_Check_Exe->setInterval(1000);
    connect(Tm_Check_Exe, &QTimer::timeout, this, &TForm1::Tm_Check_ExeTimer);
}

TForm1::~TForm1()
{
    plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCHCLOSED, 0);
    CloseVurnProgram();
}

void TForm1::RunVurnProgram()
{
    FRecorder = plugin::StartProgram(plugin::ProgramFolder(Identity().FolderName) + QLatin1String(ProgramName),
                                     {QStringLiteral("ORLINCAM"), QStringLiteral("KestoPlugin")});
    FSeenRunning = false;
    FAppearBy = QDeadlineTimer(AppearLimitMs);
    Tm_Check_Exe->start();
}

// Hands the process over to EndProgram and leaves FRecorder null.
void TForm1::CloseVurnProgram()
{
    std::vector<std::unique_ptr<platform::StartedProcess>> processes;
    processes.push_back(std::move(FRecorder));
    plugin::EndProgram(QLatin1String(WindowClass), std::move(processes));
}

void TForm1::Tm_Check_ExeTimer()
{
    // Probed only: holding it even for a moment would make a starting recorder think it runs twice.
    if (platform::NamedMutex::exists(QLatin1String(MutexName))) {
        FSeenRunning = true;
        return;
    }
    // Until the mutex has been seen, its absence is tolerated for 30000 ms, about 30 ticks. After
    // that first sighting, one missed probe ends the session.
    if (!FSeenRunning && !FAppearBy.hasExpired())
        return;
    Tm_Check_Exe->stop();
    close();
}

} // namespace vurnplugin
