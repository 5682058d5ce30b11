#pragma once
// Emoticons: short codes such as "(방긋)" in chat lines and notes, shown as 22 x 22 pictures in
// rich-text views. TEmoticon holds the code table and converts between codes and pictures in a
// Qt text document; a picture is an image format tagged with its slot, so converting back does
// not depend on the image's name. Class operations only, main thread.
//
// The pictures are copied from the program's resources into "<data folder>emoticon/" at start
// (InstallPictures) and read from there when shown.

#include "core/AppInfo.h"
#include "core/Rtf.h"

#include <QString>
#include <array>

class QPlainTextEdit;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QTextFormat;

class TEmoticon
{
public:
    TEmoticon() = delete;

    static constexpr int SlotCount = 100; // slots past the last code are empty and match nothing
    static constexpr int CodeCount = 56;
    static constexpr int PictureSize = 22;
    // Codes turned into pictures in one text at most; the codes past it stay as text.
    static constexpr int MaxPicturesPerText = 300;
    // The image-format property that carries the slot of an emoticon picture: the picture tag of
    // the rich edit and of its RTF.
    static constexpr int SlotProperty = Rtf::PictureTagProperty;

    // The code of a slot; empty for an empty slot or an index outside 0..99.
    static QString Code(int slot);
    // The lowest slot whose code equals text exactly, or -1.
    static int FindCode(const QString &text);

    // "<dataDir>emoticon/" and the picture file of a slot in it.
    static QString PictureFolder(const QString &dataDir = AppInfo.DataDir);
    static QString PictureFile(int slot, const QString &dataDir = AppInfo.DataDir);
    // Start-up: writes every slot's picture into the picture folder, overwriting; a picture that
    // cannot be written is skipped. Returns how many were written.
    static int InstallPictures(const QString &dataDir = AppInfo.DataDir);

    // Inserts text at Target's caret with the character format of Attributes' caret, every code
    // replaced by its picture (up to MaxPicturesPerText); the caret ends behind what was inserted. Text in RTF keeps its own
    // formatting (its paragraph marks break lines) and its codes become pictures too. A code whose
    // picture file is missing stays in the text as it was written.
    static void CodesToPictures(QTextEdit *Target, QTextEdit *Attributes, const QString &Text,
                                const QString &dataDir = AppInfo.DataDir);
    static void CodesToPictures(QTextCursor &cursor, const QTextCharFormat &attributes, const QString &text,
                                const QString &dataDir = AppInfo.DataDir);
    // Caret to the end; a line break there when the edit is not empty.
    static void BeginNewLine(QTextEdit *edit);
    // Inserts the picture of the code at the caret; false, and nothing inserted, for a text that
    // is no code or whose picture file is missing.
    static bool InsertEmoticonByCode(QTextEdit *edit, const QString &code, const QString &dataDir = AppInfo.DataDir);

    // The document's text with every emoticon picture replaced by its code; other pictures
    // vanish. Paragraphs are joined with CR LF. Reading leaves Source's caret and selection alone.
    static QString PicturesToCodes(const QTextDocument *source);
    static void PicturesToCodes(QTextEdit *Source, QPlainTextEdit *Target);

    // The slot an image format is tagged with, or -1 when it is no emoticon picture.
    static int PictureSlot(const QTextFormat &format);
};
