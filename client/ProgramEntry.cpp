/*
 * Passes a later start's command line to the running window, and ties the main window to the
 * windows around it in two steps. Provide fills the environment before the main window is built,
 * and Attach gives the finished window back to the subsystems. SetAudio belongs before both,
 * because Provide copies the clip player's pointer as it is at that moment.
 */
#include "client/ProgramEntry.h"
#include "client/MainWindow.h"
#include "client/PlugInHostFactory.h"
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

void Program::SetAudio(platform::AudioStreams *devices, platform::SoundPlayer *player, const QString &programFolder)
{
    // Without a player the windows get a null clip player, but the devices are still passed on.
    FSounds = player ? std::make_unique<TSoundThread>(*player) : nullptr;
    Contacts.SetAudio(devices, FSounds.get(), programFolder);
}

void Program::Provide(TMainWindowEnvironment &environment)
{
    // Only empty slots are filled, here and below, so a service the caller has set stays in place.
    if (!environment.Conversations)
        environment.Conversations = &Conversations;
    if (!environment.Contacts)
        environment.Contacts = &Contacts;
    if (!environment.Transfer)
        environment.Transfer = &Transfer;
    if (!environment.Sounds)
        environment.Sounds = FSounds.get();
    // The identification text is copied because the environment is moved into the window before
    // this runs. The contacts context is read only when the host is made.
    if (!environment.MakePlugInHost)
        environment.MakePlugInHost = [this, ident = environment.IdentificationText](TFrm_Main_Orlin &window) {
            return std::make_unique<TPlugInInfo>(PlugInHostEnvFor(window, Contacts.Context(), ident));
        };
}

void Program::Attach(TFrm_Main_Orlin &window)
{
    // The lambdas below hold the window by reference, so they may run only while it lives.
    Contacts.SetMainWindow(&window);
    Conversations.SetMainWindow(&window, &window);
    // The window is asked for its history on each use, so the answer is not fixed at attach time.
    Conversations.SetHistorySource([&window] { return window.DmHistory(); });
    Conversations.SetContacts(&window.Contacts());
    // NoteHost keeps ownership and Conversations gets the bare pointer, so the host has to exist
    // first.
    NoteHost = std::make_unique<TMainRecvMsgHost>(window);
    Conversations.SetRecvMsgServices(NoteHost.get());
    Conversations.SetNoticePopups(window.NoticePopups());
    TFileDownloadHooks downloadHooks;
    downloadHooks.PostShowMessage = [&window](const QString &caption, const QString &text) {
        window.PostShowMessage(caption, text);
    };
    Conversations.SetDownloadHooks(std::move(downloadHooks));
    Calls.SetLocalAddresses([&window] { return window.LocalIPText(); });
    Conversations.Context().SigningOut = [&window] {
        return window.SignedOut();
    };
    // Lets a conversation open a call window while Calls stays its owner.
    Conversations.Context().OpenCall = [this](QWidget *owner, const QByteArray &session, const QString &name) {
        return Calls.Open(owner, session, name);
    };
    Transfer.SetMainWindow(&window);
    Transfer.SetHistorySource([&window] { return window.DmHistory(); });
    Transfer.Context().PickReceivers = [&window](QWidget *owner, const QString &title, int maxCount, int width,
                                                 const TArrBuddyInfo &preset,
                                                 std::function<QWidget *(const TArrBuddyInfo &)> onSelect) {
        TNotePickerArgs args;
        args.Title = title;
        args.MaxCount = maxCount;
        args.Width = width;
        args.Recv = preset;
        args.OnSelect = std::move(onSelect);
        window.Contacts().ShowNotePicker(owner, args);
    };
}

} // namespace ProgramEntry
