/*
 * Decides what becomes of a message packet without carrying it out: the caller passes the result
 * of IsBlockedSender into DecideNoteArrival and acts on the returned action and flags.
 */
#include "client/NoteArrival.h"

#include "core/BuddyInfoList.h"
#include "core/uType.h"

bool IsBlockedSender(const TBuddyInfoList &buddies, const QByteArray &senderId)
{
    const TBuddyInfo *buddy = buddies.FindBuddy(senderId, "-1", KindSet({1, 2, 3}));
    return buddy && (YNToBool(buddy->BlockFlag()) || YNToBool(buddy->BlockedFlag()));
}

TNoteArrival DecideNoteArrival(const QByteArray &headerToken, const QByteArray &kind, bool blockedSender, bool locked)
{
    TNoteArrival result;
    if (!headerToken.isEmpty())
        return result;
    bool ok = false;
    int number = kind.toInt(&ok);
    if (!ok)
        number = -1;
    const bool note = number == 1 || number == 4;
    // Only kinds 1 and 4 are acknowledged, for blocked senders too; chat kinds 2, 5 and 8 never
    // set Acknowledge.
    if (blockedSender) {
        result.Acknowledge = note;
        return result;
    }
    if (note) {
        result.Action = TNoteArrival::Note;
        result.ShowWindow = !locked;
        result.Acknowledge = true;
    } else if (number == 2 || number == 5 || number == 8) {
        result.Action = TNoteArrival::Chat;
    }
    return result;
}
