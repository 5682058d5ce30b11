#pragma once
// The portal event log: one line for each of a few portal events (logins, changes of my groups,
// chat lines, file reads) with the local and the remote user, computer and address.

#include "remote/Lib/RmtContainers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>

class TAbsPortalClient;

class TnxPortalBaseLog
{
public:
    TnxPortalBaseLog();
    virtual ~TnxPortalBaseLog() = default;

    bool LogBefore = false;
    bool LogAfter = true;
    bool Active = true;
    // Event names never written (compared without regard to case).
    QStringList Filter;

    bool IsFiltered(const QString &event) const;
    // client is the portal client when the event is the client's own; sender the connection or none.
    void WriteEvent(bool before, const QString &event, TRmtValue *data, const TAbsPortalClient *client,
                    QObject *sender);
    // A value as it goes into a line: backslash, CR, LF, double quote and ";" escaped.
    static QString Escaped(const QString &value);

protected:
    virtual void WriteLine(bool before, const QString &localAddr, const QString &remoteIP, const QString &localUser,
                           const QString &remoteUser, const QString &localComputer, const QString &remoteComputer,
                           const QString &event, const QString &details) = 0;
};

// Appends each line, time-stamped, to "<exe>.<LogName>.log" (or "<exe>.log") in the log folder,
// owner-only.
class TnxPortalFileLog : public TnxPortalBaseLog
{
public:
    QString LogName;
    QString LogFolder;
    // The program's log folder; a non-empty LogFolder replaces it for the whole program.
    static QString TransportLogFolder();
    static void SetTransportLogFolder(const QString &folder);
    // The file the lines of this log go to.
    QString FilePath() const;

protected:
    void WriteLine(bool before, const QString &localAddr, const QString &remoteIP, const QString &localUser,
                   const QString &remoteUser, const QString &localComputer, const QString &remoteComputer,
                   const QString &event, const QString &details) override;
};
