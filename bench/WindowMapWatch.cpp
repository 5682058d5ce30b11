// Times a program's start to its window: connects to the display first, then starts the program
// and waits for a top-level window of the given title to be mapped. Prints the milliseconds from
// just before the start to the map and the page faults the program had taken by then (on machines
// where a page fault is dear, they are most of a start), then ends the program.
// Usage: bench_map_watch <title> <program> [arguments...]
// Watching the display's events from one connection made before the start keeps the figure free
// of the cost of starting a polling program per look (tens of milliseconds on some machines).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The window's title as the window manager would read it: the UTF-8 name, else the plain one.
std::string TitleOf(Display *display, Window window)
{
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8)
        title.assign(reinterpret_cast<const char *>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// The minor page faults of all of the program's threads so far; -1 when they cannot be read.
long PageFaults(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1;
    char line[1024] = {};
    const size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    // The fields after the program's name, which is in parentheses and may hold anything.
    const char *rest = std::strrchr(line, ')');
    long faults = -1;
    if (!rest || std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %ld", &faults) != 1)
        return -1;
    return faults;
}

bool IsMapped(Display *display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0; // a window can be gone before it is looked at
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <title> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_map_watch: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = NowMs();
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "bench_map_watch: cannot start %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }

    double shown = -1;
    long faults = -1;
    const int fd = ConnectionNumber(display);
    while (shown < 0 && NowMs() - start < 30000) {
        while (shown < 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Window window = None;
            if (event.type == MapNotify)
                window = event.xmap.window;
            else if (event.type == PropertyNotify)
                window = event.xproperty.window; // a title set after the map
            else if (event.type == CreateNotify)
                XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
            if (window != None && TitleOf(display, window) == title && IsMapped(display, window))
                shown = NowMs();
        }
        if (shown >= 0) {
            faults = PageFaults(child);
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_map_watch: %s ended before showing \"%s\"\n", argv[2], title.c_str());
            return 1;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 50);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (shown < 0) {
        std::fprintf(stderr, "bench_map_watch: %s did not show \"%s\" within 30 s\n", argv[2], title.c_str());
        return 1;
    }
    std::printf("%.0f %ld\n", shown - start, faults);
    return 0;
}
