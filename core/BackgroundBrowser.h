#pragma once
// Opens web addresses for windows that have no browser of their own: the mail and groupware
// notices, the history window's link labels and the main window's lists hand their links here.
// The main window creates one at start and passes it to those windows. Only http, https and
// mailto links are opened; anything else is refused and logged by scheme (never the whole
// address, which may carry a session token).

#include <QString>

class TBackgroundBrowser
{
public:
    // True when the link was handed to the user's browser.
    bool Navigate(const QString &Url);
};
