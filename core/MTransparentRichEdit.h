#pragma once
// A rich-text pane through which its parent's background shows: the chat, note and history
// text panes sit on skinned pictures.

#include <QTextEdit>

class TMTransparentRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TMTransparentRichEdit(QWidget *parent = nullptr);

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

private:
    void Apply();

    bool FTransparent = true;
};
