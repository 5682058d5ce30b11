#pragma once
// Draws on the root window of the X display of the tests (kept apart: Xlib's names clash with ours).

#include <QRect>

class X11TestPainter
{
public:
    X11TestPainter();
    ~X11TestPainter();
    bool ok() const { return FDisplay != nullptr; }
    // Fills rect with a 0xRRGGBB colour and waits until the server has drawn it.
    void fill(const QRect &rect, unsigned long rgb);

private:
    void *FDisplay;
};
