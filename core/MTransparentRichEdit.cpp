#include "core/MTransparentRichEdit.h"

TMTransparentRichEdit::TMTransparentRichEdit(QWidget *parent)
    : TRichEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    Apply();
}

void TMTransparentRichEdit::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    Apply();
}

void TMTransparentRichEdit::Apply()
{
    // The pane and its viewport paint no background of their own while transparent, so what
    // the parent paints below shows through.
    setAutoFillBackground(!FTransparent);
    viewport()->setAutoFillBackground(!FTransparent);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, FTransparent ? QColor(Qt::transparent) : QColor(Qt::white));
    setPalette(colours);
    viewport()->update();
}
