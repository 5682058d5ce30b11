#pragma once
// The login form's font, and the font work of the form done ahead of it. The first text of the
// program reads the font configuration and lists the installed fonts, and the form's family,
// seldom installed, sends Hangul to the configuration's fallbacks: together tens of
// milliseconds on a cold start. The list and the fallbacks are kept for all threads, so a worker
// can find them while the main thread sets up the program; it draws the form's own pictures too.

#include <QFont>
#include <thread>

namespace LoginFormFont {

QFont Font();

// Starts the look-up and the drawing on a thread of its own. It needs the application object;
// this object waits for the thread when it goes, which must be before the application object.
class TEarlyLookUp
{
public:
    TEarlyLookUp();
    ~TEarlyLookUp();
    TEarlyLookUp(const TEarlyLookUp &) = delete;
    TEarlyLookUp &operator=(const TEarlyLookUp &) = delete;

private:
    std::thread FThread;
};

} // namespace LoginFormFont
