#pragma once
// How the viewer starts: its command line ("ORLINREMOTE" and the host's real name, the gateway's
// address and port and the user name at the gateway) and its home folder, which the switch
// "-CONFIG:<path>" moves and which otherwise lives in the user's own data folder.

#include <QString>
#include <QStringList>
#include <optional>

struct TViewerStart
{
    QString RealName, Addr, Port, User;
};

namespace ViewerStart {

// commandLine as the program got it, program path first. None unless the first parameter is
// exactly "ORLINREMOTE" and the four after it are there and not empty.
std::optional<TViewerStart> Parse(const QStringList &commandLine);

// The path of the first "-CONFIG"/"/CONFIG" parameter (any case) when it goes on with ":" and at
// least one character; none for every other form of it and without one.
std::optional<QString> ConfigSwitch(const QStringList &commandLine);

// A folder path as one folder name: space, "#", "%", "*", "+", ":", "<", ">", "[", "\", "]", "/"
// and every byte of its UTF-8 form below 32 or above 127 become "%" and two upper-case hex digits.
QString EscapedFolder(const QString &folder);

// Raised when the home folder cannot be made; ends the start with its message.
struct HomeFolderError
{
    QString Message;
};

// The folder a sub-folder ("OrlinRemoteControl/Control") of the viewer lives in, with a
// trailing "/", made owner-only when missing. With the switch: its path, taken below the program's
// folder when it is relative. Without: dataFolder + subFolder + "/" + the escaped program folder.
QString AppHomeFolder(const QString &subFolder, const QStringList &commandLine, const QString &programFolder,
                      const QString &dataFolder);

} // namespace ViewerStart

namespace ViewerStart {

// Appends a time-stamped line to the transport log ("<program>.log" in the transport log folder).
void WriteTransportLog(const QString &line);

} // namespace ViewerStart
