/*
 * Reads input-free time from the X server over a display connection of its own. Install keeps that
 * connection only when the screen-saver extension answers, so a non-null FDisplay means IdleMs can
 * query it. Remove and the destructor close it.
 */
#include "client/IdleSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

XScreenSaverIdleSource::~XScreenSaverIdleSource()
{
    Remove();
}

bool XScreenSaverIdleSource::Install()
{
    if (FDisplay)
        return true;
    // Its own connection: the Qt platform may not be X at all (offscreen, Wayland).
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return false;
    }
    FDisplay = display;
    return true;
}

void XScreenSaverIdleSource::Remove()
{
    if (!FDisplay)
        return;
    XCloseDisplay(static_cast<Display *>(FDisplay));
    FDisplay = nullptr;
}

qint64 XScreenSaverIdleSource::IdleMs() const
{
    if (!FDisplay)
        return 0;
    auto *display = static_cast<Display *>(FDisplay);
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return 0;
    qint64 idle = 0;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        idle = qint64(info->idle);
    // Xlib allocates a new block per call, so it is freed whether or not the query succeeded.
    XFree(info);
    return idle;
}
