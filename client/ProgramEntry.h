#pragma once
// The program's single-instance rule: the first start holds the named mutex and runs the main
// window; a later start hands its command line to the running window and ends.

#include "client/MainWindowRecvMsgHost.h"
#include "client/UnavailableServices.h"
#include "conversations/Conversations.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

class TFrm_Main_Orlin;

namespace ProgramEntry {

// Name of the mutex every start of the messenger takes.
extern const char *const MutexName;

// The program path and then each argument, each line ended by CR LF, with a terminating zero.
QByteArray CommandText(const QStringList &commandLine);

// Sends the command text to the running main window. False when no window was found (the
// first start may not have made it yet) or it did not take the text; the reply is not used.
bool HandOver(const QStringList &commandLine);

// The conversation windows of the program. They are made before the main window, which gets
// them in its environment, and learn of the main window and its history store once it exists;
// they outlive it. The notice pop-ups are not among them yet.
struct Conversations
{
    UnavailableConversations Popups;
    TConversations Windows{Popups};
    std::unique_ptr<TMainRecvMsgHost> NoteHost; // made with the main window
};
std::unique_ptr<Conversations> MakeConversations();
void AttachConversations(Conversations &conversations, TFrm_Main_Orlin &window);

} // namespace ProgramEntry
