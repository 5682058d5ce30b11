#pragma once
// What the main window does with a complete packet of a message server: notes are shown and
// stored and acknowledged with MSA, chat lines go to their chat window; packets of blocked
// senders are acknowledged (so the server stops redelivering them) and dropped.

#include <QByteArray>

class TBuddyInfoList;

struct TNoteArrival
{
    enum TAction { Drop, Note, Chat } Action = Drop;
    // A note is stored; its window shows only while the messenger is unlocked.
    bool ShowWindow = false;
    bool Acknowledge = false;
};

// True when the buddy list holds the sender (any group, kinds 1 to 3) blocked either way.
bool IsBlockedSender(const TBuddyInfoList &buddies, const QByteArray &senderId);
// headerToken is the packet's second header token (only empty ones are handled), kind its
// first token.
TNoteArrival DecideNoteArrival(const QByteArray &headerToken, const QByteArray &kind, bool blockedSender, bool locked);
