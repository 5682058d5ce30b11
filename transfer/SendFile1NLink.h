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
        StatusCompleted = 6,
        // Ends that are no one's cancel, each with its reason; every one may be sent again.
        StatusFailed = 7,
        StatusDropped = 8,    // the connection to the receiver ended
        StatusTimedOut = 9,   // the receiver did not answer in time
        StatusRefused = 10,   // the receiver's disk took nothing
        StatusOfferEnded = 11 // the receiver went offline before taking the offer
    };
    virtual ~TSendFile1NLink() = default;
    virtual void SendFileProgress(int row, int percent) = 0;
    virtual void SendFileSpeed(int row, int speed) = 0;
    virtual void SendFileTime(int row, const QString &times) = 0;
    virtual void SendFileStatus(int row, int status) = 0;
};
