#pragma once
// The pictures of rich text: what a \pict group declared, and its checked decoding. Used by the
// RTF reader; the writer's bitmap form is Rtf::Dib.

#include "core/Rtf.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace RtfPicture {

enum class Kind {
    None,        // no picture kind named (yet)
    Dib,         // \dibitmap: information header, colour table, bits
    Wbitmap,     // \wbitmap: device-dependent bits described by the \wbm words
    Png,         // \pngblip
    Jpeg,        // \jpegblip
    Unsupported, // metafiles and the like: skipped
};

struct Data
{
    Kind Type = Kind::None;
    int PicW = 0, PicH = 0;                        // pixels (\picw, \pich)
    int GoalW = 0, GoalH = 0;                      // display size in twips (\picwgoal, \pichgoal)
    int ScaleX = 100, ScaleY = 100;                // percent
    int BitsPixel = 1, Planes = 1, WidthBytes = 0; // \wbitmap rows
    int Tag = -1;                                  // our picture tag, when the writer put one
    QByteArray Bytes;
};

enum class Result {
    Picture, // image holds the picture
    Skipped, // a kind that is not shown; not an error
    Refused, // a header or size check failed; error says which
};

// Decodes data within the limits; pixelsLeft is the pixel budget of the whole text and shrinks by
// what this picture takes.
Result Decode(const Data &data, const Rtf::Limits &limits, qint64 &pixelsLeft, QImage &image, QString &error);

} // namespace RtfPicture
