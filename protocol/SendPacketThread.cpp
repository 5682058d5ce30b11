/*
 * Moves frames from any thread through a queue and a per-socket store to a send step on the main
 * thread. Push fills queue_, and each pass of the worker takes one packet into store_ and then
 * tries every stored entry once. An entry stays in the store while its send is under way and is
 * shortened or removed only after the result is known. lock_ guards the queue, the store and the
 * stop flag, but is released before logging, sending or waiting for the main thread. Generation
 * numbers keep a late result from touching an entry stored later under the same key.
 */
#include "protocol/SendPacketThread.h"

#include "protocol/Logger.h"

#include <chrono>
#include <thread>

namespace {

const QString ClassName = QStringLiteral("TSendPacketThread");

void PauseOneMs()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// "CT:SS" writes its frames to the traffic copy as "SS(W)"; other names are not copied.
QString TrafficKind(const QString &name)
{
    if (name == QLatin1String("CT:DS"))
        return QStringLiteral("DS(W)");
    if (name == QLatin1String("CT:SS"))
        return QStringLiteral("SS(W)");
    if (name == QLatin1String("CT:MS"))
        return QStringLiteral("MS(W)");
    return QString();
}

} // namespace

// Text is still empty when AddPacket runs, so that call sets both times again to the same now.
TStoredSendPacket::TStoredSendPacket(platform::StreamSocket *socket, const QByteArray &key, const QByteArray &text,
                                     const QDateTime &now)
    : Socket(socket)
    , Key(key)
    , FirstStoreTime(now)
    , NextTryTime(now)
{
    AddPacket(text, now);
}

void TStoredSendPacket::AddPacket(const QByteArray &text, const QDateTime &now)
{
    // The age limit counts from the moment the entry last had something to send.
    if (Text.isEmpty()) {
        FirstStoreTime = now;
        NextTryTime = now;
    }
    Text.append(text);
}

// items_ and keys_ must name the same keys: NextWake looks up each key of the list and uses the
// entry without a null test.
bool TStoredSendPacketManager::AddConnect(const QByteArray &key, std::unique_ptr<TStoredSendPacket> item)
{
    if (key.isEmpty() || !item || items_.count(key))
        return false;
    items_.emplace(key, std::move(item));
    keys_.append(key);
    return true;
}

void TStoredSendPacketManager::DeleteConnect(const QByteArray &key)
{
    if (items_.erase(key))
        keys_.removeOne(key);
}

TStoredSendPacket *TStoredSendPacketManager::FindConnect(const QByteArray &key) const
{
    const auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second.get();
}

qint64 TStoredSendPacketManager::TotalSize() const
{
    qint64 total = 0;
    for (const auto &[key, item] : items_)
        total += item->Text.size();
    return total;
}

void TStoredSendPacketManager::Clear()
{
    items_.clear();
    keys_.clear();
}

TSendPacketThread::TSendPacketThread(bool CreateSuspended, const QString &Name, QObject *parent)
    : QThread(parent)
    , name_(Name)
    , clock_(DefaultClockFn())
    , log_(DefaultLogFn())
    , sync_(this)
{
    // started_ is set here as well, so that Queue does not start the thread a second time.
    if (!CreateSuspended) {
        started_ = true;
        start(QThread::HighPriority);
    }
}

TSendPacketThread::~TSendPacketThread()
{
    // Stop joins the thread first; only then can the queue and the store be emptied with no pass
    // still working on them.
    Stop();
    std::lock_guard guard(lock_);
    queue_.clear();
    store_.Clear();
}

// The worker reads clock_ during its passes and this assignment takes no lock, so the clock has to
// be set before the thread starts. The same holds for SetLog.
void TSendPacketThread::SetClock(ClockFn clock)
{
    clock_ = std::move(clock);
}

void TSendPacketThread::SetLog(LogFn log)
{
    log_ = std::move(log);
}

QDateTime TSendPacketThread::Now() const
{
    return clock_();
}

QString TSendPacketThread::Prefix() const
{
    return QLatin1Char('(') + name_ + QLatin1Char(')') + ClassName;
}

QString TSendPacketThread::EntryDetails(const TStoredSendPacket &entry, const QDateTime &nextTry) const
{
    return QString::fromLatin1(entry.Key) + QLatin1Char(':') + QString::number(entry.Text.size()) +
           QStringLiteral(" - ") + BracketedTime(entry.FirstStoreTime) + QStringLiteral(" - ") + BracketedTime(nextTry);
}

QByteArray TSendPacketThread::KeyOf(const platform::StreamSocket *socket)
{
    // A null socket gives an empty key. AddConnect refuses that key, so a packet queued without a
    // socket is discarded when the worker tries to store it.
    return socket ? QByteArray::number(socket->id()) : QByteArray();
}

void TSendPacketThread::Push(std::unique_ptr<TSendPacket> Packet)
{
    Queue(std::move(Packet), true);
}

void TSendPacketThread::PushWithoutLog(std::unique_ptr<TSendPacket> Packet)
{
    Queue(std::move(Packet), false);
}

void TSendPacketThread::Queue(std::unique_ptr<TSendPacket> packet, bool withLog)
{
    // The copy is written before the record is moved into the queue, and outside lock_, so that
    // writing it does not hold up the worker.
    if (withLog && packet && traffic_) {
        const QString kind = TrafficKind(name_);
        if (!kind.isEmpty())
            traffic_->Write(kind, packet->Text, 1);
    }
    bool startNow = false;
    {
        std::lock_guard guard(lock_);
        if (stopping_ || !packet || packet->Text.isEmpty())
            return;
        packet->Key = KeyOf(packet->Socket);
        packet->Cancelled = false;
        queue_.push_back(std::move(packet));
        // Decided under lock_, so that of two threads pushing at the same moment only one starts
        // the worker.
        startNow = !started_;
        started_ = true;
    }
    if (startNow)
        start(QThread::HighPriority);
    wake_.notify_all();
}

void TSendPacketThread::CloseSocket(platform::StreamSocket *Socket)
{
    std::lock_guard guard(lock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        TSendPacket *record = it->get();
        // A null Socket matches every record. The store entry goes together with the queued
        // packet, because it may hold earlier bytes of the same stream.
        if (!record || !Socket || record->Socket == Socket) {
            if (record) {
                record->Cancelled = true;
                store_.DeleteConnect(record->Key);
            }
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    // What a closed connection left in the store must never reach the next connection of the
    // same socket object, whether or not the queue still named it.
    if (Socket)
        store_.DeleteConnect(KeyOf(Socket));
    else
        store_.Clear();
}

int TSendPacketThread::QueueCount() const
{
    std::lock_guard guard(lock_);
    return int(queue_.size());
}

int TSendPacketThread::StoredSendPacketListCount() const
{
    std::lock_guard guard(lock_);
    return store_.Count();
}

qint64 TSendPacketThread::StoredSendPacketListPacketSize() const
{
    std::lock_guard guard(lock_);
    return store_.TotalSize();
}

void TSendPacketThread::GetStoredList(QByteArrayList &List) const
{
    std::lock_guard guard(lock_);
    List = store_.Keys();
}

void TSendPacketThread::Stop()
{
    {
        // Setting the flag under lock_ keeps the worker from missing the wake-up between testing
        // its wait condition and falling asleep.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Has to come before wait(): the worker may be waiting for a step on the main thread, which
    // would itself be blocked in wait() and could not run it.
    sync_.Cancel();
    wait();
}

bool TSendPacketThread::StoreNextQueued()
{
    // One lock for taking the packet and storing it, so a connection closed in between cannot
    // see it in neither place and then have it stored after all.
    std::lock_guard guard(lock_);
    if (stopping_ || queue_.empty())
        return false;
    std::unique_ptr<TSendPacket> first = std::move(queue_.front());
    queue_.pop_front();
    if (!first || first->Cancelled)
        return false;
    const QDateTime now = Now();
    // Text for a known key is appended, which keeps the stream in order: "AB" still unsent
    // followed by "CD" becomes one entry "ABCD". The retry time stays as it is, so new text does
    // not cut short a would-block pause.
    if (TStoredSendPacket *entry = store_.FindConnect(first->Key)) {
        entry->AddPacket(first->Text, now);
    } else {
        auto item = std::make_unique<TStoredSendPacket>(first->Socket, first->Key, first->Text, now);
        // Numbers start at 1, so the default Generation of 0 matches no stored entry.
        item->Generation = ++generation_;
        store_.AddConnect(first->Key, std::move(item));
    }
    return true;
}

// Decides the fate of one entry in a fixed order: too old, still waiting, socket gone, ready. Age
// is tested before the retry time, so an entry that keeps being blocked still expires. True is
// returned only for a ready entry, and Broken is set only together with false.
bool TSendPacketThread::GetStoredPacket(const QByteArray &Key, TRealSendPacket &Picked, platform::StreamSocket *&Broken)
{
    QString line;
    bool found = false;
    Broken = nullptr;
    {
        std::lock_guard guard(lock_);
        TStoredSendPacket *entry = store_.FindConnect(Key);
        if (!entry)
            return false;
        const QDateTime now = Now();
        // Exactly 300000 ms is still accepted; 300001 is too old. Neither a partial send nor
        // appended text moves FirstStoreTime while the entry has bytes left.
        if (now > entry->FirstStoreTime && entry->FirstStoreTime.msecsTo(now) > MaxAgeMs) {
            line = Prefix() + QStringLiteral(".GetStoredPacket - DeleteConnect 1 - ") +
                   EntryDetails(*entry, entry->NextTryTime);
            // Only a stream that is still connected is reported, since the peer would otherwise go
            // on reading with a gap in it.
            if (entry->Socket && entry->Socket->isConnected())
                Broken = entry->Socket;
            store_.DeleteConnect(Key);
        } else if (entry->NextTryTime.msecsTo(now) <= 1) {
            return false; // still waiting
        } else if (!entry->Socket || !entry->Socket->hasHandle() || !entry->Socket->isConnected()) {
            line = Prefix() + QStringLiteral(".GetStoredPacket - DeleteConnect 2 - ") +
                   EntryDetails(*entry, entry->NextTryTime);
            store_.DeleteConnect(Key);
        } else {
            // A copy is handed out and the entry stays stored, so a would-block or partial send
            // loses nothing.
            Picked = {entry->Socket, entry->Key, entry->Text, entry->Generation};
            found = true;
        }
    }
    if (!line.isEmpty())
        log_(QStringLiteral("INFO"), line);
    return found;
}

// Runs on the main thread while the worker waits in sync_.Run, and leaves its result in sentOK_,
// wouldBlock_ and sentCount_ for ExecutePass. The values set first are those of a complete send;
// each other outcome overwrites them.
void TSendPacketThread::SendPacket()
{
    sentOK_ = true;
    wouldBlock_ = false;
    sentCount_ = picked_.Text.size();
    lastError_.clear();
    if (picked_.Text.isEmpty())
        return;
    {
        // The connection may have been closed, and a new one stored under the same key, while
        // this send waited for the main thread: send only what the picked entry still holds.
        std::lock_guard guard(lock_);
        const TStoredSendPacket *entry = store_.FindConnect(picked_.Key);
        if (!entry || entry->Generation != picked_.Generation) {
            // sentOK_ stays true with a count of 0. DeleteStoredPacket then meets the same
            // generation mismatch and leaves the newer entry alone.
            sentCount_ = 0;
            return;
        }
        picked_.Text = entry->Text;
    }
    if (!picked_.Socket || !picked_.Socket->hasHandle()) {
        sentOK_ = false;
        lastError_ = QStringLiteral("2 - no socket");
        return;
    }
    // Called without lock_, so that other threads can go on queueing during the socket call. The
    // result may be smaller than the text; the rest stays in the store.
    const qint64 sent = picked_.Socket->sendBuf(picked_.Text);
    if (sent != -1) {
        sentCount_ = sent;
        return;
    }
    sentOK_ = false;
    const int code = picked_.Socket->lastError();
    // A full socket buffer is no failure: wouldBlock_ sends ExecutePass to the retry branch
    // instead of the one that drops the text and breaks the stream.
    if (code == platform::wouldBlockError()) {
        wouldBlock_ = true;
        lastError_ = QStringLiteral("3 - -1");
        return;
    }
    lastError_ = platform::socketErrorText(code) + QStringLiteral(" - ") + QString::number(code);
    log_(QStringLiteral("ERROR"), Prefix() + QStringLiteral(".SendPacket - LastError > ") + lastError_ +
                                      QStringLiteral(" - 3 - ") + QString::fromLatin1(picked_.Key));
}

void TSendPacketThread::DeleteStoredPacket(const QByteArray &Key, qint64 Count, quint64 Generation)
{
    QString line;
    {
        std::lock_guard guard(lock_);
        TStoredSendPacket *entry = store_.FindConnect(Key);
        // The entry may have been closed or replaced since the send; Count belongs only to the
        // generation it was sent from.
        if (!entry || entry->Generation != Generation)
            return;
        const bool wasBlocked = entry->WouldBlock;
        entry->WouldBlock = false;
        if (wasBlocked)
            line = Prefix() + QStringLiteral(".DeleteStoredPacket - ClearWouldBlock - ") +
                   EntryDetails(*entry, entry->NextTryTime);
        // With 1000 bytes stored and 400 sent, the remaining 600 move to the front. The retry time
        // is left unchanged, so they are due again on the next pass. An empty text with Count 0
        // also satisfies this test and removes the entry.
        if (Count >= entry->Text.size())
            store_.DeleteConnect(Key);
        else
            entry->Text.remove(0, Count);
    }
    if (!line.isEmpty())
        log_(QStringLiteral("INFO"), line);
}

bool TSendPacketThread::WouldBlockPacket(const QByteArray &Key)
{
    QString line;
    {
        std::lock_guard guard(lock_);
        TStoredSendPacket *entry = store_.FindConnect(Key);
        if (!entry)
            return false;
        // Kept for the log line, which shows the retry time that was in force before this call.
        const QDateTime previous = entry->NextTryTime;
        // With the margin in GetStoredPacket, a send blocked at time 0 is tried again from 102 ms
        // on, not 100.
        entry->NextTryTime = Now().addMSecs(RetryDelayMs);
        entry->WouldBlock = true;
        line = Prefix() + QStringLiteral(".WouldBlockPacket - ") + EntryDetails(*entry, previous);
    }
    log_(QStringLiteral("INFO"), line);
    return true;
}

// Must be called without lock_, because the three count methods take that non-recursive mutex
// themselves. The first call logs at once. Later ones need more than 60 whole seconds, so 61 at
// the earliest, and the send totals then restart from zero.
void TSendPacketThread::LogStatistics()
{
    const QDateTime now = Now();
    if (lastStatTime_.isValid() && lastStatTime_.secsTo(now) <= StatIntervalSec)
        return;
    lastStatTime_ = now;
    const QString line =
        Prefix() + QStringLiteral(".SendThread Queue Count (") + QString::number(QueueCount()) +
        QStringLiteral("), Send Count (") + QString::number(sendCount_) + QStringLiteral("), Send Size (") +
        QString::number(sendSize_) + QStringLiteral("), StoredSendPacketListCount (") +
        QString::number(StoredSendPacketListCount()) + QStringLiteral("), StoredSendPacketListPacketSize (") +
        QString::number(StoredSendPacketListPacketSize()) + QLatin1Char(')');
    log_(QStringLiteral("EVENT"), line);
    sendCount_ = 0;
    sendSize_ = 0;
}

// One round of work: store a single queued packet, then try each stored entry. step records how
// far the round got, and appears only in the log line for an exception. An exception ends this
// round but not the thread, as run simply starts another.
void TSendPacketThread::ExecutePass()
{
    QString step = QStringLiteral("1");
    try {
        StoreNextQueued();
        step = QStringLiteral("2");
        if (++passPause_ % 3 == 0)
            PauseOneMs();
        step = QStringLiteral("3");
        QByteArrayList keys;
        // Works on a copy of the keys, since entries are removed during the loop, both by this
        // thread and by CloseSocket. A key that has vanished meanwhile just makes GetStoredPacket
        // return false.
        GetStoredList(keys);
        step = QStringLiteral("7:") + QString::number(keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            const QByteArray &key = keys.at(i);
            if (key.isEmpty())
                continue;
            const QString where = QString::number(i + 1) + QLatin1Char('/') + QString::number(keys.size());
            step = QStringLiteral("8_") + where;
            TRealSendPacket picked;
            platform::StreamSocket *broken = nullptr;
            const bool found = GetStoredPacket(key, picked, broken);
            // Has to precede the test of found, because a broken stream is reported together with
            // found being false.
            if (broken)
                BreakStream(broken);
            if (!found)
                continue;
            step = QStringLiteral("9_") + where;
            if (picked.Text.isEmpty()) {
                DeleteStoredPacket(key, 0, picked.Generation);
                continue;
            }
            step = QStringLiteral("10_") + where;
            if (++sendPause_ % 3 == 0)
                PauseOneMs();
            step = QStringLiteral("11_") + where;
            // picked_ and the result fields need no lock: the worker writes them before Run and
            // reads them after it, and the main thread uses them only in between.
            picked_ = picked;
            sentOK_ = false;
            wouldBlock_ = false;
            sentCount_ = 0;
            if (!sync_.Run([this] { SendPacket(); }))
                return; // stopping
            step = QStringLiteral("12_") + where;
            if (sentOK_) {
                ++sendCount_;
                sendSize_ += sentCount_;
                DeleteStoredPacket(key, sentCount_, picked_.Generation);
            } else if (wouldBlock_) {
                WouldBlockPacket(key);
            } else {
                // A failed send is no success: the text is dropped with its entry, not counted.
                bool dropped = false;
                {
                    // If the connection was closed or replaced during the send, the failure
                    // belongs to the old one, so the present entry stays and no break is reported.
                    std::lock_guard guard(lock_);
                    const TStoredSendPacket *entry = store_.FindConnect(key);
                    dropped = entry && entry->Generation == picked_.Generation;
                    if (dropped)
                        store_.DeleteConnect(key);
                }
                if (dropped && picked_.Socket)
                    BreakStream(picked_.Socket);
            }
            step = QStringLiteral("13_") + where;
            LogStatistics();
        }
    } catch (const std::exception &e) {
        log_(QStringLiteral("ERROR"),
             Prefix() + QStringLiteral(".Execute - ") + QString::fromUtf8(e.what()) + QStringLiteral(" - ") + step);
    }
}

// Call without lock_: this waits for the main thread, where a handler that closes the connection
// through CloseSocket needs the same lock.
void TSendPacketThread::BreakStream(platform::StreamSocket *socket)
{
    log_(QStringLiteral("INFO"), Prefix() + QStringLiteral(".BreakStream - ") + QString::fromLatin1(KeyOf(socket)));
    sync_.Run([this, socket] {
        if (OnStreamBroken)
            OnStreamBroken(socket);
    });
}

bool TSendPacketThread::NextWake(QDateTime &when) const
{
    // Caller holds lock_. An entry may be tried once now is more than 1 ms past its retry time.
    const QDateTime now = Now();
    bool any = false;
    for (const QByteArray &key : store_.Keys()) {
        const TStoredSendPacket *entry = store_.FindConnect(key);
        // The 2 ms must match the "<= 1" test in GetStoredPacket: a retry time of 1000 is refused
        // at 1001 and accepted at 1002. With a smaller margin here the thread would loop without
        // sleeping until the entry was really due.
        const QDateTime readyAt = entry->NextTryTime.addMSecs(2);
        if (readyAt <= now) {
            when = now;
            return true;
        }
        // Keeps the earliest time: at 1000, entries with retry times 1100 and 1050 give 1052.
        if (!any || readyAt < when)
            when = readyAt;
        any = true;
    }
    return any;
}

void TSendPacketThread::run()
{
    for (;;) {
        ExecutePass();
        // Taken after the pass and released at the end of each turn, so ExecutePass starts
        // unlocked. Holding it from these checks into the wait means a Push in between cannot go
        // unnoticed.
        std::unique_lock guard(lock_);
        if (stopping_)
            return;
        // A pass stores only one packet, so the thread must not sleep while others are queued.
        if (!queue_.empty())
            continue;
        QDateTime when;
        if (!NextWake(when)) {
            // With an empty store only a new packet or Stop can bring work, so no time limit is
            // needed.
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            continue;
        }
        // Zero or less means an entry is due already, and the loop goes straight to the next pass.
        // Otherwise a new packet or Stop ends the sleep early.
        const qint64 ms = Now().msecsTo(when);
        if (ms > 0) // bounded, so that a clock that jumps cannot park the thread
            wake_.wait_for(guard, std::chrono::milliseconds(qMin<qint64>(ms, 1000)),
                           [this] { return stopping_ || !queue_.empty(); });
    }
}
