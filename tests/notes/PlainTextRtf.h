#pragma once
// The RTF the note editor writes for a plain text.

#include "core/RichEdit.h"

inline QByteArray RtfOf(const QString &text)
{
    TRichEdit editor;
    editor.setPlainText(text);
    return editor.Rtf();
}
