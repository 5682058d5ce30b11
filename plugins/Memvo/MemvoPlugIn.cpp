#include "plugins/Memvo/MemvoPlugIn.h"

#include "core/Cp949.h"
#include "platform/Programs.h"
#include "plugins/common/ProgramEnd.h"

#include <QTimer>
#include <QtDebug>
#include <cstring>

namespace memvoplugin {

namespace {

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString ProgramPath()
{
    return plugin::ProgramFolder(Identity().FolderName) + QLatin1String(ProgramName);
}

platform::ProgramWindowRef ProgramWindow()
{
    return platform::FindWindow(QLatin1String(WindowClass), WindowCaption());
}

} // namespace

const plugin::TPlugInIdentity &Identity()
{
    static const plugin::TPlugInIdentity identity{4, 0, 0, QString::fromUtf8("메모장"), QStringLiteral("Memvo")};
    return identity;
}

QString WindowCaption()
{
    return QString::fromUtf8("Tavin군 메신저 - 메모장");
}

TForm1::TForm1(const QByteArray &sessionText, quint32 mode)
    : plugin::TSessionForm(sessionText, mode)
    , Tm_Check_Exe(new QTimer(this))
    , Timer_ShowNewMemo(new QTimer(this))
{
    setObjectName(QStringLiteral("Form1"));
    setGeometry(-1000, -1000, 0, 0);
    Tm_Check_Exe->setObjectName(QStringLiteral("Tm_Check_Exe"));
    Tm_Check_Exe->setInterval(1000);
    Timer_ShowNewMemo->setObjectName(QStringLiteral("Timer_ShowNewMemo"));
    Timer_ShowNewMemo->setInterval(1000);
    connect(Tm_Check_Exe, &QTimer::timeout, this, &TForm1::Tm_Check_ExeTimer);
    connect(Timer_ShowNewMemo, &QTimer::timeout, this, &TForm1::Timer_ShowNewMemoTimer);
}

TForm1::~TForm1()
{
    // The program keeps running: it ends with the messenger's sign-out by itself.
    plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCHCLOSED, 0);
}

QStringList TForm1::CommandArguments(const QString &word, const QString &show)
{
    const plugin::TPlugInGlobals &g = plugin::Globals();
    // One argument each: the quotes are part of the item, as the program reads its command line,
    // so a name with a quote of its own arrives whole.
    QStringList arguments = {word,
                             Quoted(QString::fromLatin1(plugin::IdentificationText())),
                             QString::number(Identity().PlugInId),
                             Quoted(Identity().PlugInName),
                             Quoted(Cp949::toUnicode(g.UserID)),
                             Quoted(Cp949::toUnicode(g.UserName))};
    if (!show.isEmpty())
        arguments << Quoted(show);
    return arguments;
}

QByteArray TForm1::RunCheckText()
{
    QStringList lines = CommandArguments(QStringLiteral("/isrun"));
    lines.prepend(QLatin1String(MutexName));
    QByteArray text = lines.join(QStringLiteral("\r\n")).toUtf8();
    text.append('\0');
    return text;
}

bool TForm1::ProgramRuns()
{
    return platform::NamedMutex::exists(QLatin1String(MutexName));
}

void TForm1::Launch(const QStringList &arguments)
{
    // A running program hands the command to itself; this process is not kept.
    plugin::StartProgram(ProgramPath(), arguments);
}

void TForm1::StartWatch()
{
    FSeenRunning = false;
    FAppearBy = QDeadlineTimer(AppearLimitMs);
    Tm_Check_Exe->start();
}

void TForm1::RunMemvoProgram()
{
    FShowMode = QStringLiteral("Show");
    Launch(CommandArguments(QStringLiteral("/run"), FShowMode));
    StartWatch();
}

void TForm1::RunMemvoProgramHidden()
{
    FShowMode = QStringLiteral("Hide");
    Launch(CommandArguments(QStringLiteral("/run"), FShowMode));
    StartWatch();
}

void TForm1::SetMemvoLock(bool locked)
{
    FLocked = locked;
    if (locked) {
        // The program ends on /lock; the form stays, so the unlock can bring it back.
        Tm_Check_Exe->stop();
        if (ProgramRuns())
            Launch(CommandArguments(QStringLiteral("/lock")));
        return;
    }
    if (!ProgramRuns())
        Launch(CommandArguments(QStringLiteral("/run"), FShowMode));
    StartWatch();
}

void TForm1::QueueMemvoCopyData(std::intptr_t kind, const char *text)
{
    if (kind != 1 && kind != 2)
        return;
    const QByteArray content = kind == 1 && text ? QByteArray(text) : QByteArray();
    // Room for the text and its zero four times over, as the program has always been handed it.
    FPendingBlock = QByteArray(4 * (content.size() + 1), '\0');
    std::memcpy(FPendingBlock.data(), content.constData(), size_t(content.size()));
    FPendingData = kind == 1 ? CopyDataNewNote : CopyDataManager;
    FPending = true;
    ++FRequestNumber;
    FHandOverBy = QDeadlineTimer(AppearLimitMs);
    Timer_ShowNewMemo->start();
}

// The program is asked without holding the messenger: the program may be asking the messenger
// meanwhile, and no click in the messenger waits on it.
void TForm1::Tm_Check_ExeTimer()
{
    if (FLocked || FAsking)
        return;
    const bool runs = ProgramRuns();
    const platform::ProgramWindowRef window = runs ? ProgramWindow() : platform::ProgramWindowRef();
    if (!FSeenRunning && window.isNull()) {
        // Still starting: the watch begins once the program's window is there.
        if (!FAppearBy.hasExpired())
            return;
    }
    if (window.isNull()) {
        RunCheckAnswered(std::nullopt);
        return;
    }
    FAsking = true;
    platform::SendCopyDataLater(window, CopyDataCommand, RunCheckText(), CopyDataWaitMs, this,
                                [this](std::optional<qintptr> answer) {
                                    FAsking = false;
                                    // Locked meanwhile: the program is ending on the lock.
                                    if (!FLocked && Tm_Check_Exe->isActive())
                                        RunCheckAnswered(answer);
                                });
}

void TForm1::RunCheckAnswered(std::optional<qintptr> answer)
{
    // No answer in time from a program that still runs: asked again at the next tick.
    if (!answer && ProgramRuns())
        return;
    if (answer == 10) {
        FSeenRunning = true;
        return;
    }
    Tm_Check_Exe->stop();
    close();
}

void TForm1::Timer_ShowNewMemoTimer()
{
    if (FHandingOver)
        return;
    const platform::ProgramWindowRef window = ProgramWindow();
    if (!window.isNull() && !FPending) {
        HandedOver();
        return;
    }
    if (!window.isNull()) {
        FHandingOver = true;
        platform::SendCopyDataLater(window, FPendingData, FPendingBlock, CopyDataWaitMs, this,
                                    [this, request = FRequestNumber](std::optional<qintptr> answer) {
                                        FHandingOver = false;
                                        // A window that could not take it (a program just ending)
                                        // leaves the request for the next tick, as does a newer
                                        // request queued meanwhile.
                                        if (answer && request == FRequestNumber)
                                            HandedOver();
                                        else if (!answer)
                                            GiveUpWhenLate();
                                    });
        return;
    }
    GiveUpWhenLate();
}

void TForm1::HandedOver()
{
    Timer_ShowNewMemo->stop();
    FPending = false;
    FPendingBlock.clear();
}

void TForm1::GiveUpWhenLate()
{
    if (!FHandOverBy.hasExpired())
        return;
    HandedOver();
    qWarning("Memvo plug-in: the note program did not take the request in time; it was dropped");
}

} // namespace memvoplugin
