#pragma once
// The small pictures of a note's caption bar, slider and corner, drawn in the caption's ink.

#include <QColor>
#include <QPixmap>
#include <QString>

namespace memvo {

// name: "BMP_MENU", "BMP_BTN_DELETE", "BMP_BTN_ALARM", "BMP_BTN_STAYONTOP_ON", "BMP_BTN_STAYONTOP_OFF",
// "BMP_BTN_MINI", "BMP_BTN_CLOSE", "BMP_TRANSPARENT", "BMP_TRANSPARENT_GRIP", "BMP_CORNER".
QPixmap NotePicture(const QString &name, const QColor &ink);

} // namespace memvo
