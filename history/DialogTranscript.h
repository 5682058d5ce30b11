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

    // Writes one page of lines in order and marks the web addresses in it; the header dates of its
    // first and last chat lines (empty when it held none).
    struct Page
    {
        QString FirstDate, LastDate;
    };
    Page WritePage(const QStringList &speakerTexts, const QList<THistoryPacketData> &lines, bool legacy);

    const QString &LastSpeaker() const { return FLastSpeaker; }

private:
    void NewParagraph(int indentPoints);
    QTextEdit *FEdit;
    QString FLastSpeaker;
};
