#include "notes/MemvoProgram.h"
#include "core/LogThread.h"
#include "platform/Programs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace memvo {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Whether the running program runs for the user of this /run (its run check answers 10).
bool runsForUser(const QStringList &items)
{
    const platform::ProgramWindowRef window =
        platform::FindWindow(QLatin1String(TFrm_Orlin_Memvo::ClassName), TFrm_Orlin_Memvo::MainCaption);
    if (window.isNull())
        return false;
    const QStringList check = {QLatin1String(TFrm_Orlin_Memvo::MutexName),
                               QStringLiteral("/isrun"),
                               quoted(items[2]),
                               items[3],
                               quoted(items[4]),
                               quoted(items[5]),
                               quoted(items[6])};
    QByteArray text = check.join(QStringLiteral("\r\n")).toUtf8();
    text.append('\0');
    qintptr answer = 0;
    return platform::SendCopyData(window, TFrm_Orlin_Memvo::CopyDataCommand, text, answer) && answer == 10;
}

} // namespace

std::unique_ptr<TFrm_Orlin_Memvo> MakeMemvo(TMemvoEnvironment environment)
{
    return std::make_unique<TFrm_Orlin_Memvo>(std::move(environment));
}

QByteArray CommandText(const QStringList &commandLine)
{
    QByteArray text;
    for (const QString &item : commandLine)
        text += item.toUtf8() + "\r\n";
    text += '\0';
    return text;
}

TMemvoStart StartMemvo(const QStringList &commandLine, int waitMs)
{
    TMemvoStart start;
    const QStringList items = TFrm_Orlin_Memvo::CommandItems(commandLine);
    const bool end = TFrm_Orlin_Memvo::EndCommand(items);
    start.Mutex = std::make_unique<platform::NamedMutex>(QLatin1String(TFrm_Orlin_Memvo::MutexName));
    // Without a usable mutex no other start can be seen: this one runs, unless all it was asked
    // is to end a program that does not run.
    if (!start.Mutex->alreadyExists()) {
        start.RunHere = !end;
        if (!start.RunHere) {
            start.Mutex.reset();
            start.Failure = QStringLiteral("no Memvo program runs for this user here: nothing was ended");
        }
        return start;
    }
    start.Mutex.reset();
    const bool run = items.size() == 8 && items[1].toLower() == QLatin1String("/run");
    if (!run || runsForUser(items)) {
        // An end reaches every window of the program (one that is just ending among them).
        QList<platform::ProgramWindowRef> windows;
        for (const platform::ProgramWindowRef &window :
             platform::FindWindows(QLatin1String(TFrm_Orlin_Memvo::ClassName)))
            if (window.Caption == TFrm_Orlin_Memvo::MainCaption && (end || windows.isEmpty()))
                windows << window;
        bool taken = false;
        for (const platform::ProgramWindowRef &window : windows) {
            qintptr answer = 0;
            taken = platform::SendCopyData(window, TFrm_Orlin_Memvo::CopyDataCommand, CommandText(commandLine),
                                           answer) ||
                    taken;
        }
        if (!taken)
            start.Failure = QStringLiteral("the running Memvo program took no command");
        return start;
    }
    // The running program belongs to another user and ends with the messenger's change of user.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        auto mutex = std::make_unique<platform::NamedMutex>(QLatin1String(TFrm_Orlin_Memvo::MutexName));
        if (!mutex->alreadyExists()) {
            start.Mutex = std::move(mutex);
            start.RunHere = true;
            return start;
        }
        if (deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    start.Failure = QStringLiteral("the Memvo program of another user did not end");
    return start;
}

} // namespace memvo
