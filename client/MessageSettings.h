#pragma once
// The user's message settings as the session server keeps them ("UCR"): whether the profile is
// public and the head and tail texts added to notes. The answer carries name=value pairs split
// by blanks, escaped once as a whole and each value once more.

#include <QByteArray>
#include <QString>
#include <optional>

namespace MessageSettings {

struct TSettings
{
    bool ProfilePublic = true; // false only for "PRIVATE_INFO_OPEN_YN=N"
    QString NoteHead, NoteTail;
};

// The settings of an answer; nothing for a code other than "10".
std::optional<TSettings> ParseUCR(const QByteArray &code, const QByteArray &settings);

} // namespace MessageSettings
