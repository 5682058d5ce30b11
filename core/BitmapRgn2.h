#pragma once
// The outline of a shaped window from its picture: every pixel that is not the transparent
// colour belongs to the window. The picture's own coordinates are kept (0,0 top-left).

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

// Magenta marks what lies outside a skinned window.
inline constexpr QRgb TransparentSkinColor = 0xFF00FF;

// One rectangle per maximal run of opaque pixels in each row, rows top to bottom, runs left to
// right; runs are not merged across rows.
QList<QRect> RectsFromGraphic(const QImage &graphic, QRgb transparentColor);
// The region of those rectangles, built in one step; empty for an empty picture.
QRegion RegionFromGraphic(const QImage &graphic, QRgb transparentColor = TransparentSkinColor);
