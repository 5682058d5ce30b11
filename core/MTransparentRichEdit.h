#pragma once
// A rich-text pane through which its parent's background shows: the chat, note and history
// text panes sit on skinned pictures.

#include "core/RichEdit.h"

class TMTransparentRichEdit : public TRichEdit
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
