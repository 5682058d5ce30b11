#pragma once
// The messenger program as one object graph: the single-instance rule (the first start holds the
// named mutex and runs the main window; a later start hands its command line to the running
// window and ends) and the composition of the main window with the windows of the other
// subsystems. The program's main and its integration tests make the window the same way.

#include "client/MainWindow.h"
#include "client/MainWindowRecvMsgHost.h"
#include "client/SoundThread.h"
#include "contacts/ContactsWindows.h"
#include "conversations/Conversations.h"
#include "transfer/TransferWindows.h"
#include "transfer/VChatWindows.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace ProgramEntry {

// Name of the mutex every start of the messenger takes.
extern const char *const MutexName;

// The program path and then each argument, each line ended by CR LF, with a terminating zero.
QByteArray CommandText(const QStringList &commandLine);

// Sends the command text to the running main window. False when no window was found (the
// first start may not have made it yet) or it did not take the text; the reply is not used.
bool HandOver(const QStringList &commandLine);

// The windows of the conversations, contacts and transfer subsystems. They are made before the
// main window, which reaches them through its environment, learn of it once it exists, and
// outlive it.
struct Program
{
private:
    // First made, last gone: the windows below may play a clip until they go.
    std::unique_ptr<TSoundThread> FSounds;

public:
    TConversations Conversations;
    ContactsWindows Contacts;
    TTransferWindows Transfer;
    std::unique_ptr<TMainRecvMsgHost> NoteHost; // made with the main window
    // Call windows: the caller gives the devices and the relay, the main window its addresses.
    TVChatWindows Calls;

    // The audio devices and the one clip player of the program (not owned; they must outlive
    // this object; null: none) and the folder of the options' speaker test clip. The clips play
    // on a thread of their own; the event sounds and the options' preview share that player.
    void SetAudio(platform::AudioStreams *devices, platform::SoundPlayer *player, const QString &programFolder);
    // The clip player the windows reach (null before SetAudio gave one).
    platform::SoundPlayer *Sounds() const { return FSounds.get(); }

    // Fills in the services the caller left empty: the conversation, contacts and file-transfer
    // windows and the event sounds. The caller gives the message history and the file encryption.
    void Provide(TMainWindowEnvironment &environment);
    // Hands the new main window to the windows made before it: its connections, its history,
    // its notice pop-ups and its message boxes.
    void Attach(TFrm_Main_Orlin &window);
};

// The main window of the program (or of a test's subclass of it) with its services from program.
template<class Window> std::unique_ptr<Window> MakeMainWindow(Program &program, TMainWindowEnvironment environment)
{
    program.Provide(environment);
    auto window = std::make_unique<Window>(std::move(environment));
    program.Attach(*window);
    return window;
}

} // namespace ProgramEntry
