#pragma once
// What a hidden send-file window reports to the one-to-many window that owns it: the progress,
// speed, times and status of its row.

#include <QString>

class TSendFile1NLink
{
public:
    // Status values of a row.
    enum : int {
        StatusDirect = 2,
        StatusRelay = 3,
        StatusCancelled = 4,
        StatusReceiverCancelled = 5,
        StatusCompleted = 6
    };
    virtual ~TSendFile1NLink() = default;
    virtual void SendFileProgress(int row, int percent) = 0;
    virtual void SendFileSpeed(int row, int speed) = 0;
    virtual void SendFileTime(int row, const QString &times) = 0;
    virtual void SendFileStatus(int row, int status) = 0;
};
