#include "client/ProgramEntry.h"
#include "client/MainWindow.h"
#include "platform/Programs.h"

namespace ProgramEntry {

const char *const MutexName = "Tavin Messenger";

QByteArray CommandText(const QStringList &commandLine)
{
    return TFrm_Main_Orlin::JoinCommandText(commandLine);
}

bool HandOver(const QStringList &commandLine)
{
    const platform::ProgramWindowRef window =
        platform::FindWindow(TFrm_Main_Orlin::ClassName, TFrm_Main_Orlin::MainCaption);
    if (window.isNull())
        return false;
    qintptr reply = 0;
    return platform::SendCopyData(window, TFrm_Main_Orlin::CopyDataCommand, CommandText(commandLine), reply);
}

std::unique_ptr<Conversations> MakeConversations()
{
    return std::make_unique<Conversations>();
}

void AttachConversations(Conversations &conversations, TFrm_Main_Orlin &window)
{
    conversations.Windows.SetMainWindow(&window, &window);
    conversations.Windows.SetHistorySource([&window] { return window.DmHistory(); });
    conversations.Windows.SetContacts(&window.Contacts());
    conversations.NoteHost = std::make_unique<TMainRecvMsgHost>(window);
    conversations.Windows.SetRecvMsgServices(conversations.NoteHost.get());
}

} // namespace ProgramEntry
