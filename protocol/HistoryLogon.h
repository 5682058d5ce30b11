#pragma once
// What the session link asks of the history store once a login has been answered.

class HistoryLogon
{
public:
    virtual ~HistoryLogon() = default;

    // Opens the logged-in user's history database and purges what was not to be kept; errors
    // are logged, not shown. Called once per login after a successful login answer.
    virtual void Logon() = 0;
};
