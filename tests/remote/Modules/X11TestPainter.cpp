/*
 * Fills rectangles on the root window over an X connection of its own, which the constructor opens
 * from DISPLAY and the destructor closes; fill() may be called only when ok() is true.
 */
#include "X11TestPainter.h"

#include <X11/Xlib.h>

X11TestPainter::X11TestPainter()
    : FDisplay(XOpenDisplay(nullptr))
{}

X11TestPainter::~X11TestPainter()
{
    if (FDisplay)
        XCloseDisplay(static_cast<Display *>(FDisplay));
}

void X11TestPainter::fill(const QRect &rect, unsigned long rgb)
{
    auto *display = static_cast<Display *>(FDisplay);
    const Window root = DefaultRootWindow(display);
    GC gc = XCreateGC(display, root, 0, nullptr);
    XSetForeground(display, gc, rgb);
    XFillRectangle(display, root, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
    XFreeGC(display, gc);
    XSync(display, False);
}
