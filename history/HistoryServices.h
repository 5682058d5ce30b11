#pragma once
// What the message-history store offers to the layers below it.

class HistoryServices
{
public:
    virtual ~HistoryServices() = default;

    // Opens the logged-in user's history database and purges what was not to be kept; errors
    // are logged, not shown. Called once per login after a successful login answer.
    virtual void Logon() = 0;
};
