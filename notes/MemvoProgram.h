#pragma once
// The Memvo program as one object graph, and its start: the first start holds the mutex
// "ORLIN-MEMVO" and runs the main window; a later start hands its command line to the running
// window and ends. The program's main and its tests go through the same two functions.

#include "notes/OrlinMemvo.h"

#include <QStringList>
#include <memory>

namespace platform {
class NamedMutex;
}

namespace memvo {

// The program: its main window with the store, the notes' context and the windows it opens.
std::unique_ptr<TFrm_Orlin_Memvo> MakeMemvo(TMemvoEnvironment environment);

struct TMemvoStart
{
    // Held while the program runs; null when this start ends.
    std::unique_ptr<platform::NamedMutex> Mutex;
    bool RunHere = false;
    // Why a start that hands its command over reached no program; empty when one took it.
    QString Failure;
};

// Decides for a start with commandLine (program path first). Another running instance gets the
// command line (an end: every running window) and this start ends, except when a /run names another user than the running
// program's: then this start waits up to waitMs for that program to end and runs in its place.
TMemvoStart StartMemvo(const QStringList &commandLine, int waitMs = 3000);

// The command line as handed to a running instance: each item followed by CR LF, then a zero.
QByteArray CommandText(const QStringList &commandLine);

} // namespace memvo
