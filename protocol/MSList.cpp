/*
 * Keeps the shared message-server connections and decides when one is dropped. Acquire is the
 * usual way in: it checks the server against the trusted set, reuses or creates a connection,
 * counts the new user and passes on the first line. DeleteMS takes a user off again; at zero users
 * an idle count begins, which the timer tick raises until the connection leaves the list and is
 * told to disconnect and free. Lookups go by address and port and pass over entries whose object
 * is gone. One mutex guards the list and the trusted set.
 */
#include "protocol/MSList.h"

#include "core/Cp949.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/uMsgPacketInfo.h"

#include <QTimer>

namespace {

// Addresses arrive from INI files and server answers, sometimes with blanks around them.
QString ServerKey(const QString &address, int port)
{
    // Blanks are cut here, so " host " and "host" with port 5000 share the key "host:5000" in the
    // trusted set.
    return address.trimmed() + QLatin1Char(':') + QString::number(port);
}

bool Matches(const TCSocket_CT_MS *entry, const QString &address, int port)
{
    // An exact comparison without trimming, so a connection's address must be stored in the form
    // it is later asked for; Acquire trims it before both.
    return entry->Address() == address && int(entry->Port()) == port;
}

bool Usable(const TCSocket_CT_MS *entry)
{
    // The list holds QPointers, so an entry turns null by itself when its connection object is
    // destroyed elsewhere.
    return entry && entry->IdleCount != TMSList::IdleMinutesLimit;
}

} // namespace

TMSList::TMSList(QObject *parent)
    : QObject(parent)
    , log_(DefaultLogFn())
    , deleteTimer_(new QTimer(this))
{
    deleteTimer_->setInterval(DeleteTimerMs);
    connect(deleteTimer_, &QTimer::timeout, this, &TMSList::Tm_DeleteTimer);
}

TMSList::~TMSList() = default;

void TMSList::Log(const QString &text) const
{
    log_(QStringLiteral("EVENT"), text);
}

void TMSList::TrustServer(const QString &Address, quint16 Port)
{
    std::lock_guard guard(lock_);
    if (!Address.trimmed().isEmpty())
        trusted_.insert(ServerKey(Address, Port));
}

bool TMSList::IsTrusted(const QString &Address, quint16 Port) const
{
    std::lock_guard guard(lock_);
    return trusted_.contains(ServerKey(Address, Port));
}

void TMSList::ForgetServers()
{
    std::lock_guard guard(lock_);
    trusted_.clear();
}

int TMSList::FindUsable(const TCSocket_CT_MS *Conn) const
{
    // Goes by the server and not by the pointer: another connection object with the same address
    // and port is found as well.
    return Conn ? FindUsable(Conn->Address(), Conn->Port()) : -1;
}

int TMSList::FindUsable(const QString &Address, int Port) const
{
    for (int i = 0; i < connections_.size(); ++i) {
        const TCSocket_CT_MS *entry = connections_.at(i);
        if (Usable(entry) && Matches(entry, Address, Port))
            return i;
    }
    return -1;
}

TCSocket_CT_MS *TMSList::Acquire(const QString &AddressText, quint16 Port, const QByteArray &FirstLine,
                                 const std::function<TCSocket_CT_MS *()> &Create)
{
    const QString Address = AddressText.trimmed();
    if (!IsTrusted(Address, Port)) {
        Log(QStringLiteral("TMSList Acquire - refused, not a server of this service: ") + ServerKey(Address, Port));
        return nullptr;
    }
    TCSocket_CT_MS *conn = FindMSByAddress(Address, Port);
    if (!conn) {
        conn = Create ? Create() : nullptr;
        if (!conn)
            return nullptr;
        // Address and port must be set before AddMS, which uses them to see whether the server is
        // already listed.
        conn->SetAddress(Address);
        conn->SetPort(Port);
    }
    // A reused connection is counted as well, so each successful Acquire has to be matched by one
    // release through DeleteMS or DeleteMSByAddress.
    AddMS(conn);
    if (!conn->ClientSocket().active())
        conn->PostSocketCommand(conn, Address);
    conn->SendTextOrQueue(FirstLine);
    return conn;
}

TCSocket_CT_MS *TMSList::AddMS(TCSocket_CT_MS *Conn)
{
    if (!Conn)
        return nullptr;
    std::lock_guard guard(lock_);
    // A connection is listed once however many users it has: a second AddMS only raises UseCount
    // from 1 to 2. Clearing IdleCount also ends a countdown that was running.
    if (FindUsable(Conn) < 0)
        connections_.append(Conn);
    ++Conn->UseCount;
    Conn->IdleCount = 0;
    Log(QStringLiteral("TMSList AddMS - ") + Conn->Address() + QStringLiteral(" - ") + QString::number(Conn->UseCount));
    return Conn;
}

TCSocket_CT_MS *TMSList::GetOneMS()
{
    std::lock_guard guard(lock_);
    for (const QPointer<TCSocket_CT_MS> &entry : std::as_const(connections_)) {
        if (!Usable(entry))
            continue;
        // The countdown is ended but no user is counted, so the caller has nothing to release.
        entry->IdleCount = 0;
        Log(QStringLiteral("TMSList GetOneMS - ") + entry->Address());
        return entry;
    }
    return nullptr;
}

TCSocket_CT_MS *TMSList::FindMS(const TCSocket_CT_MS *Conn)
{
    std::lock_guard guard(lock_);
    const int at = FindUsable(Conn);
    if (at < 0)
        return nullptr;
    // A connection that was counting idle minutes is taken back into use.
    connections_.at(at)->IdleCount = 0;
    return connections_.at(at);
}

TCSocket_CT_MS *TMSList::FindMSByAddress(const QString &Address, int Port)
{
    std::lock_guard guard(lock_);
    // IdleCount is left alone here, unlike in FindMS: a mere lookup does not prolong an unused
    // connection. Acquire clears it afterwards through AddMS.
    const int at = FindUsable(Address, Port);
    return at < 0 ? nullptr : connections_.at(at).data();
}

// The caller holds lock_. Gives the position in the list, or -1 when no usable entry matches; the
// entry itself stays listed until the timer tick or a free removes it.
int TMSList::DeleteAt(TCSocket_CT_MS *Conn)
{
    const int at = FindUsable(Conn);
    if (at < 0)
        return -1;
    TCSocket_CT_MS *entry = connections_.at(at);
    entry->UseCount = std::max(0, entry->UseCount - 1);
    Log(QStringLiteral("TMSList DeleteMS - ") + entry->Address() + QStringLiteral(" - ") +
        QString::number(entry->UseCount));
    // With two users the first release leaves 1 and nothing more happens; the second gives 0 and
    // starts the idle count. It starts at 1 because the tick takes 0 to mean in use.
    if (entry->UseCount == 0) {
        entry->IdleCount = 1;
        deleteTimer_->start();
    }
    return at;
}

int TMSList::DeleteMS(TCSocket_CT_MS *Conn)
{
    std::lock_guard guard(lock_);
    return DeleteAt(Conn);
}

void TMSList::DeleteMSByAddress(const QString &Address, int Port)
{
    if (Address.isEmpty())
        return;
    std::lock_guard guard(lock_);
    const int at = FindUsable(Address, Port);
    if (at >= 0)
        DeleteAt(connections_.at(at));
}

int TMSList::FreeMS(TCSocket_CT_MS *Conn)
{
    if (!Conn)
        return -1;
    std::lock_guard guard(lock_);
    // Runs backwards so that removing an entry does not shift those still to be visited. Dead
    // entries met before the match are cleared out on the way.
    for (int i = int(connections_.size()) - 1; i >= 0; --i) {
        TCSocket_CT_MS *entry = connections_.at(i);
        if (!entry) {
            connections_.removeAt(i);
            continue;
        }
        if (!Matches(entry, Conn->Address(), Conn->Port()))
            continue;
        connections_.removeAt(i);
        Log(QStringLiteral("TMSList FreeMS - ") + Conn->Address());
        Conn->PostSocketCommand(Conn, QStringLiteral("FREE"));
        return i;
    }
    return -1;
}

void TMSList::FreeAllMS()
{
    std::lock_guard guard(lock_);
    deleteTimer_->stop();
    for (int i = int(connections_.size()) - 1; i >= 0; --i) {
        // Use counts are not looked at: every connection still alive is told to free, even one
        // that windows are using.
        if (TCSocket_CT_MS *entry = connections_.at(i))
            entry->PostSocketCommand(entry, QStringLiteral("FREE"));
    }
    connections_.clear();
}

int TMSList::SendToServer(const QString &Address, int Port, const QByteArray &Text, bool Bas)
{
    std::lock_guard guard(lock_);
    const bool everyServer = Address == QLatin1String("-1");
    int sent = 0;
    for (const QPointer<TCSocket_CT_MS> &entry : std::as_const(connections_)) {
        if (!entry || !entry->LoginSuccess())
            continue;
        if (!everyServer && !Matches(entry, Address, Port))
            continue;
        const int result = Bas ? entry->SendTextByBas(Text, 0) : entry->SendText(Text);
        // Only a result of 0 counts as sent, so the total can be smaller than the number of
        // matching connections.
        if (result == 0)
            ++sent;
    }
    return sent;
}

int TMSList::SendText(const QString &Address, int Port, const QByteArray &Text)
{
    return SendToServer(Address, Port, Text, false);
}

int TMSList::SendTextByBas(const QString &Address, int Port, const QByteArray &Text)
{
    return SendToServer(Address, Port, Text, true);
}

bool TMSList::AcknowledgeNote(const TCSocket_CT_MS_Data &Source, const TMsgPacketData &Note,
                              const std::function<bool(const TMsgPacketData &)> &Store)
{
    // Storing must come before the acknowledgement. False does not always mean "not stored": it is
    // also returned after a successful store when the connection has gone or the send fails.
    if (!Store || !Store(Note)) {
        Log(QStringLiteral("TMSList AcknowledgeNote - not stored, left on the server: ") + Source.Address);
        return false;
    }
    TCSocket_CT_MS *conn = FindMSByAddress(Source.Address, Source.Port);
    if (!conn)
        return false;
    // The message's short texts are local text; the line carries UTF-8.
    auto utf8 = [](const QByteArray &local) {
        return Cp949::toUnicode(local).toUtf8();
    };
    const QByteArray line =
        TCSocket_CT_MS::MSALine(utf8(Note.MessageKind), utf8(Note.SenderID), utf8(Note.SessionCode));
    return conn->SendTextByBas(line, 0) == 0;
}

void TMSList::Tm_DeleteTimer()
{
    std::lock_guard guard(lock_);
    for (int i = int(connections_.size()) - 1; i >= 0; --i) {
        TCSocket_CT_MS *entry = connections_.at(i);
        if (!entry) {
            connections_.removeAt(i);
            continue;
        }
        if (entry->IdleCount == 0)
            continue;
        // The count began at 1, so nine ticks without a new user bring it to 10 and the connection
        // is dropped in that same tick.
        if (entry->IdleCount < IdleMinutesLimit)
            ++entry->IdleCount;
        if (entry->IdleCount != IdleMinutesLimit)
            continue;
        log_(QStringLiteral("EVENT"), QStringLiteral("TCSocket_CT_MS Tm_DeleteTimer - ") + entry->Address());
        // Disconnected and out of the pool at once: a listed dead connection would only grow
        // the list during a long session.
        connections_.removeAt(i);
        // entry was read before the removal, so the pointer still serves here. The disconnect is
        // posted ahead of the free, as the connection has to exist to be closed.
        entry->PostSocketCommand(entry, QStringLiteral("DISCONNECT"));
        entry->PostSocketCommand(entry, QStringLiteral("FREE"));
    }
}

bool TMSList::DeleteTimerActive() const
{
    return deleteTimer_->isActive();
}

int TMSList::Count() const
{
    std::lock_guard guard(lock_);
    return int(connections_.size());
}
