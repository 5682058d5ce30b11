#pragma once
// Readers of two session-server answers that carry lists inside one segment: the note keys of a
// cancellation list and the message settings. Both take server input, so every length and count
// is bounded.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// Note keys of a MAL or MCC answer: split at commas and blanks, a double-quoted entry may hold
// either; each trimmed, empty ones skipped. At most MaxNoteKeys keys of at most MaxNoteKeyLength
// bytes are taken; longer keys are skipped.
constexpr int MaxNoteKeys = 5000;
constexpr int MaxNoteKeyLength = 255;
QByteArrayList SplitNoteKeys(const QByteArray &keys);

// The message settings of a UCR answer (the segment as received); a segment longer than
// MaxSettingsLength, or pairs beyond MaxSettingsPairs, are not read.
struct TMessageSettings
{
    bool PrivateInfoOpen = true;
    QString MessageHead, MessageTail;
};
constexpr int MaxSettingsPairs = 64;
constexpr int MaxSettingsLength = 64 * 1024;
TMessageSettings ReadMessageSettings(const QByteArray &segment);
