// The note boxes of the message box.
#include "history/DmHistory.h"
#include "history/NoteLists.h"

using NoteLists::Box;

// Shared body of the box lists below. A null reader means the store's own connection; otherwise
// the query runs on the connection passed in. The operation name serves the log text alone and
// does not influence what is read.
bool TDmHistory::ListNotes(int box, const char *operation, const TNoteFilter &filter, QList<TMsgHistory> &items,
                           platform::SqliteDb *reader)
{
    items.clear();
    // These flags say which tables the box needs. Recv and Unread need the received side, Send the
    // sent side, and All, Protect, Important and Instruction both. A new box value falls into the
    // last group unless it is added to these tests.
    const bool sent = box != int(Box::Recv) && box != int(Box::Unread);
    const bool received = box != int(Box::Send);
    const bool instruction = box == int(Box::Instruction);
    const QString errorText = QLatin1Char('.') + QLatin1String(operation) + QStringLiteral(" >  ");
    // The short circuit prepares just the tables this box reads, and the first failure ends the
    // call with an empty list.
    if (!reader) {
        if ((sent && !CreateDBandTableInSendMSG()) || (received && !CreateDBandTableInRecvMSG()) ||
            (instruction && !QRY_CREATE_TABLENAME_INSTRUCTION()))
            return false;
    }
    try {
        // Database() is not called when a reader is given, so that path stays off the store's own
        // connection. LogError and FNow are still used on both paths.
        auto &db = reader ? *reader : Database();
        if (reader) {
            // A reader of its own creates what the box reads, as the store would.
            if (sent)
                HistorySchema::EnsureGroup(db, HistorySchema::Group::SendMsg);
            if (received)
                HistorySchema::EnsureGroup(db, HistorySchema::Group::RecvMsg);
            if (instruction)
                HistorySchema::EnsureGroup(db, HistorySchema::Group::Instruction);
        }
        // FNow is an optional clock that replaces the system time. Without it the current local
        // time is used.
        const QDateTime now = FNow ? FNow() : QDateTime::currentDateTime();
        // The cast back to Box is unchecked, so the number must come from a Box value, as it does
        // in the wrappers below.
        NoteLists::Read(db, NoteLists::Build(Box(box), filter), box == int(Box::Send), now, items);
        return true;
    } catch (const std::exception &error) {
        LogError(errorText, QString::fromUtf8(error.what()));
        return false;
    }
}

bool TDmHistory::ListInMSGAll(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::All), "ListInMSGAll", filter, items, nullptr);
}

// The overloads with a reader differ from their partners in the connection alone. The box and the
// operation name must stay the same in both, or one list would show different notes or log under
// another name depending on who asks.
bool TDmHistory::ListInMSGAll(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::All), "ListInMSGAll", filter, items, &reader);
}

// Needs the received tables alone, so a failure to prepare the sent tables does not block it.
bool TDmHistory::ListInRecvMSG(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::Recv), "ListInRecvMSG", filter, items, nullptr);
}

bool TDmHistory::ListInRecvMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::Recv), "ListInRecvMSG", filter, items, &reader);
}

bool TDmHistory::ListInSendMSG(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::Send), "ListInSendMSG", filter, items, nullptr);
}

bool TDmHistory::ListInSendMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::Send), "ListInSendMSG", filter, items, &reader);
}

// Unread notes are looked up on the received side, and the sent tables are not prepared for it.
bool TDmHistory::ListInUnreadMSG(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::Unread), "ListInUnreadMSG", filter, items, nullptr);
}

bool TDmHistory::ListInUnreadMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::Unread), "ListInUnreadMSG", filter, items, &reader);
}

// Covers sent and received notes, since ToggleFlag can set FProtect in either table.
bool TDmHistory::ListInProtectMSG(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::Protect), "ListInProtectMSG", filter, items, nullptr);
}

bool TDmHistory::ListInProtectMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::Protect), "ListInProtectMSG", filter, items, &reader);
}

// The one box that also needs the instruction table, next to both note tables.
bool TDmHistory::ListInInstructionMSG(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::Instruction), "ListInInstructionMSG", filter, items, nullptr);
}

bool TDmHistory::ListInInstructionMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::Instruction), "ListInInstructionMSG", filter, items, &reader);
}

// Like the protected box, this spans both sides, because FImportant exists for sent and received
// notes.
bool TDmHistory::ListInImportantMSG(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    return ListNotes(int(Box::Important), "ListInImportantMSG", filter, items, nullptr);
}

bool TDmHistory::ListInImportantMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader)
{
    return ListNotes(int(Box::Important), "ListInImportantMSG", filter, items, &reader);
}
