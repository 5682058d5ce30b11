#pragma once
// What every conversation window is given: the main window's services, the history store, the
// local clock and the message boxes. The conversations services object owns one and hands it to
// each window it creates; tests give their own clock and answers.

#include <QDateTime>
#include <QMessageBox>
#include <functional>
#include <memory>

class MainWindowServices;
class HistoryServices;
class ContactsServices;
class RecvMsgServices;
class QWidget;
class TfrmVChatMain;
namespace platform {
class AudioRecorder;
class ClipPlayer;
class ScreenSource;
} // namespace platform

struct TConversationContext
{
    MainWindowServices *Main = nullptr;
    HistoryServices *History = nullptr;   // null while no history store is open
    ContactsServices *Contacts = nullptr; // the recipient picker; null: the add buttons do nothing
    // The per-user data folder (temp files of attachments, voice clips, captures); empty: the
    // program's.
    QString DataDir;
    // The sound card and the screens of voice clips and captures; empty: the platform's.
    std::function<std::unique_ptr<platform::AudioRecorder>()> MakeRecorder;
    std::function<std::unique_ptr<platform::ClipPlayer>()> MakePlayer;
    std::function<std::unique_ptr<platform::ScreenSource>()> MakeScreens;
    RecvMsgServices *Notes = nullptr; // what the received-note window's commands ask; may be null
    // A shown call window of a video call with its video view on, owned by owner; empty or null:
    // the call runs without a window.
    std::function<TfrmVChatMain *(QWidget *owner, const QByteArray &sessionCode, const QString &displayName)> OpenCall;
    // How long a chat window waits for the other side: its partner invited back to take a held
    // line, or the inviter's session it is joining. Tests shorten it.
    int AnswerWaitMs = 30000;
    // Whether the logout under way is a sign-out (the person's or the server's), not a lost
    // connection that a sign-in again follows; empty: a lost connection.
    std::function<bool()> SigningOut;
    // The local clock (name headers, position saves).
    std::function<QDateTime()> Now = [] {
        return QDateTime::currentDateTime();
    };
    // The information box "Tavin군 메신저" over window (brought to the front first).
    std::function<void(QWidget *window, const QString &text)> Inform;
    // A question with the given buttons; the button pressed.
    std::function<QMessageBox::StandardButton(QWidget *window, const QString &text,
                                              QMessageBox::StandardButtons buttons)>
        Ask;

    // Defaults: real message boxes.
    static TConversationContext WithBoxes(MainWindowServices *main, HistoryServices *history);
    static const QString Caption; // "Tavin군 메신저"
};
