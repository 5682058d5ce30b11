#include "client/ProgramEntry.h"
#include "client/MainWindow.h"
#include "core/AppInfo.h"
#include "core/UserInfo.h"
#include "history/DmHistory.h"
#include "platform/Programs.h"
#include "transfer/DmFileEncrypt.h"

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

Program::Program()
{
    Contacts.SetUnbuilt(&UnbuiltContacts);
}

void Program::Provide(TMainWindowEnvironment &environment)
{
    if (!environment.Conversations)
        environment.Conversations = &Conversations;
    if (!environment.Contacts)
        environment.Contacts = &Contacts;
    if (!environment.Transfer)
        environment.Transfer = &UnbuiltTransfer;
    if (!environment.MakeHistory)
        environment.MakeHistory = [] {
            auto history = std::make_unique<TDmHistory>([] { return UserInfo ? UserInfo->UserID : QString(); },
                                                        TDmHistory::Folders{DataRoot(AppInfo), AppInfo.AppDir});
            history->SetNoteAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryMsg3) : 1; });
            history->SetDialogAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryDialog3) : 1; });
            DmHistory = history.get();
            return history;
        };
    if (!environment.MakeFileEncrypt)
        environment.MakeFileEncrypt = [] {
            auto module = std::make_unique<TDmFileEncrypt>();
            ::DmFileEncrypt = module.get();
            return module;
        };
}

void Program::Attach(TFrm_Main_Orlin &window)
{
    Contacts.SetMainWindow(&window);
    Conversations.SetMainWindow(&window, &window);
    Conversations.SetHistorySource([&window] { return window.DmHistory(); });
    Conversations.SetContacts(&window.Contacts());
    NoteHost = std::make_unique<TMainRecvMsgHost>(window);
    Conversations.SetRecvMsgServices(NoteHost.get());
    Conversations.SetNoticePopups(window.NoticePopups());
    TFileDownloadHooks downloadHooks;
    downloadHooks.PostShowMessage = [&window](const QString &caption, const QString &text) {
        window.PostShowMessage(caption, text);
    };
    Conversations.SetDownloadHooks(std::move(downloadHooks));
}

} // namespace ProgramEntry
