#pragma once
// The memo of the send windows: a grey placeholder until the first key press or click, plain
// text only (a paste inserts the clipboard's text), at most 300 characters, and the main
// window's edit menu on a right click. The banned-word test marks the words it finds.

#include <QTextEdit>

class MainWindowServices;

class TSendFileMemo final : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int MaxMemo = 300;

    TSendFileMemo(QWidget *parent, MainWindowServices *main);

    bool Placeholder() const { return FPlaceholder; }
    void ClearPlaceholder();
    // The memo as it goes: empty while the placeholder shows.
    QString MemoText() const;
    // Replaces the memo (cut to the limit); nothing for an empty text.
    void SetMemo(const QString &text);
    // True when the memo holds none of the comma-separated banned words; those found are marked.
    bool CheckBannedWords(const QString &bannedWords);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool FPlaceholder = true;
};
