#pragma once
// The tray icon's first question goes to the desktop session's message bus (does the desktop show
// status icons?). Connecting to the bus, or finding there is none, takes milliseconds the login
// form should not wait for; this connects on a thread of its own while the program objects are
// made, and the tray icon then finds the connection made.

#include <thread>

class TTrayBusAhead
{
public:
    // Needs the application object; goes before it.
    TTrayBusAhead();
    ~TTrayBusAhead();
    TTrayBusAhead(const TTrayBusAhead &) = delete;
    TTrayBusAhead &operator=(const TTrayBusAhead &) = delete;

private:
    std::thread FThread;
};
