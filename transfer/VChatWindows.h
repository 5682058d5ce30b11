#pragma once
// Opens call windows with the program's devices and the deployment's relay. The program keeps one;
// the chat window of a session opens its call window through it when a video call starts.

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;
class TfrmVChatMain;
namespace platform {
class AudioStreams;
class Cameras;
} // namespace platform

class TVChatWindows
{
public:
    struct Sources
    {
        platform::AudioStreams *Audio = nullptr;
        platform::Cameras *Cameras = nullptr;
        QString RouterAddress; // the site's "CallRouter"
        QString BindAddress;   // empty: the paths bind any address
    };

    void SetSources(const Sources &sources) { sources_ = sources; }
    // The machine's local addresses, one a line (the main window's list).
    void SetLocalAddresses(std::function<QString()> localIPText) { localIPText_ = std::move(localIPText); }

    // A new call window of that session, shown with its video view switched on, as the chat
    // window opens it; the caller wires its commands and holds it in a QPointer.
    TfrmVChatMain *Open(QWidget *owner, const QByteArray &sessionCode, const QString &displayName) const;

    // The own address the paths announce: the first line of the local address list.
    static QString OwnAddress(const QString &localIPText);

private:
    Sources sources_;
    std::function<QString()> localIPText_;
};
