#pragma once
// Writes stored chat lines into a rich-text view as the message box's dialog preview and the
// dialog viewer show them: a speaker line whenever the speaker changes, each chat line as a
// bulleted paragraph in the line's own font, notices in the notice colour, and information
// lines as their plain text.

#include "history/HistoryRecords.h"

#include <QString>

class QTextEdit;

class DialogTranscript
{
public:
    explicit DialogTranscript(QTextEdit *edit);

    void Clear();
    // Writes one line with the speaker text stored with it; legacy: the dialog's members have no
    // organisation prefix. Answers the chat line's header date ("" for other lines and skips).
    QString Write(const THistoryPacketData &line, const QString &speakerText, bool legacy);

    const QString &LastSpeaker() const { return FLastSpeaker; }

private:
    void NewParagraph(int indentPoints);
    QTextEdit *FEdit;
    QString FLastSpeaker;
};
