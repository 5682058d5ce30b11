#include "protocol/CPacketThread.h"

#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/CSocket.h"
#include "protocol/DatPacket.h"
#include "protocol/FrameScan.h"
#include "protocol/Logger.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacket.h"

#include <QElapsedTimer>

#include <cstring>
#include <exception>

namespace {

// Whether a BAS body is an RMC line, in any case; asked for every frame, so without a call.
bool StartsWithRmc(QByteArrayView text)
{
    return text.size() >= 3 && (text[0] | 0x20) == 'r' && (text[1] | 0x20) == 'm' && (text[2] | 0x20) == 'c';
}

// The table entry of the notice line "INF", or -1.
int NoticeIndexOf(const TProtocols &table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (qstrcmp(table[i].Command, "INF") == 0)
            return int(i);
    return -1;
}

const QString AskTheAdministrator = QStringLiteral("문의 사항은 관리자에게 연락바랍니다.");

// The text that ends the session for a notice code; false for a code that only informs.
bool NoticeLogoutText(const QByteArray &code, const QString &notice, QString &text)
{
    static const struct
    {
        const char *code;
        const char *text;
    } table[] = {
        {"LTD", "허용된 접속자 수를 초과했습니다."},
        {"ATT", "과도한 접속 시도로 연결을 해제합니다."},
        {"CFG", "설정 파일에 적당한 정보가 없습니다."},
        {"OVP", "과도한 패킷 전송으로 연결을 해제합니다."},
        {"NSV", "서비스가 중지된 상태입니다."},
        {"NCR", "올바른 접속 방식이 아닙니다."},
        {"BLK", "접속이 제한되었습니다."},
        {"CLS", "관리자의 요구로 인해 접속이 해제됩니다."},
        {"UDE", "회원에서 삭제되었습니다. 접속이 해제됩니다."},
    };
    if (code == "TST" || code == "BOT")
        return false;
    if (code == "MOR") {
        text = QLatin1Char('(') + notice + QStringLiteral(") 순서에 맞는 접속 방식이 아닙니다.");
        return true;
    }
    text.clear(); // an unknown code logs out without a reason
    for (const auto &entry : table)
        if (code == entry.code)
            text = QString::fromUtf8(entry.text);
    return true;
}

} // namespace

TCPacketThread::TCPacketThread(TCSocket *Socket, platform::StreamSocket *WinSocket, const TProtocols &Protocols,
                               bool CreateSuspended, bool DecryptBAS, bool DecryptMES, bool DecryptDAT, bool DecryptBOT,
                               bool DecryptICP, bool DecryptISP)
    : socket_(Socket)
    , winSocket_(WinSocket)
    , protocols_(Protocols)
    , commands_(Protocols)
    , noticeIndex_(NoticeIndexOf(Protocols))
    , decryptBAS_(DecryptBAS)
    , decryptMES_(DecryptMES)
    , decryptDAT_(DecryptDAT)
    , decryptBOT_(DecryptBOT)
    , decryptICP_(DecryptICP)
    , decryptISP_(DecryptISP)
    , log_(DefaultLogFn())
    , clock_(DefaultClockFn())
    , sync_(this)
{
    handling_.Current = &segments_;
    if (!CreateSuspended) {
        started_ = true;
        start(QThread::HighPriority);
    }
}

TCPacketThread::~TCPacketThread()
{
    Shutdown();
}

QString TCPacketThread::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

TCPacketThread::Backlog TCPacketThread::PushRecvText(QByteArray Text)
{
    bool full = false;
    {
        std::lock_guard guard(lock_);
        if (terminated_ || Text.isEmpty())
            return Backlog::Room;
        if (backlogBytes_ + Text.size() > BacklogCap)
            return Backlog::Overflow;
        backlogBytes_ += Text.size();
        rawTexts_.push_back(std::move(Text)); // held only here: the thread takes it over without a copy
        full = backlogBytes_ > BacklogHighMark;
        drainWanted_ = drainWanted_ || full;
    }
    StartIdle();
    wake_.notify_all();
    return full ? Backlog::Full : Backlog::Room;
}

void TCPacketThread::StartIdle()
{
    {
        std::lock_guard guard(lock_);
        if (started_ || terminated_)
            return;
        started_ = true;
    }
    log_(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".Create"));
    start(QThread::HighPriority);
}

QByteArray TCPacketThread::TakeText(bool &drained)
{
    // Caller holds lock_ and has checked that a text is there.
    QByteArray text = std::move(rawTexts_.front());
    rawTexts_.pop_front();
    backlogBytes_ -= text.size();
    drained = drainWanted_ && backlogBytes_ <= BacklogLowMark;
    if (drained)
        drainWanted_ = false;
    return text;
}

QByteArray TCPacketThread::PopRecvText()
{
    bool drained = false;
    QByteArray text;
    {
        std::lock_guard guard(lock_);
        if (terminated_ || rawTexts_.empty())
            return QByteArray();
        text = TakeText(drained);
    }
    if (drained && onBacklogDrained_)
        onBacklogDrained_();
    return text;
}

void TCPacketThread::SetTrafficCopy(TLogger *logger, const QString &kind)
{
    std::lock_guard guard(lock_);
    traffic_ = logger;
    trafficKind_ = kind;
}

qint64 TCPacketThread::BacklogBytes() const
{
    std::lock_guard guard(lock_);
    return backlogBytes_;
}

bool TCPacketThread::HandedOver() const
{
    {
        std::lock_guard guard(lock_);
        if (terminated_)
            return true;
        if (!rawTexts_.empty() || working_)
            return false;
    }
    // Every step of the texts taken was queued before working_ went back.
    return sync_.Idle();
}

int TCPacketThread::RecvTextCount() const
{
    std::lock_guard guard(lock_);
    return int(rawTexts_.size());
}

void TCPacketThread::SetClosing()
{
    std::lock_guard guard(lock_);
    closing_ = true;
}

bool TCPacketThread::Closing() const
{
    std::lock_guard guard(lock_);
    return closing_;
}

bool TCPacketThread::Terminated() const
{
    return terminated_.load(); // asked for every frame: no lock
}

void TCPacketThread::Shutdown()
{
    bool wasStarted;
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        if (terminated_ && !isRunning())
            return;
        terminated_ = true;
        rawTexts_.clear();
        backlogBytes_ = 0;
        wasStarted = started_;
    }
    wake_.notify_all();
    sync_.Cancel(); // a handler step still queued never runs; a waiting thread wakes now
    wait();
    if (wasStarted)
        log_(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".Destroy"));
}

bool TCPacketThread::Synchronize(const std::function<void()> &step)
{
    // The step's state lives on the heap: when a handler ends this thread (a disconnect), the
    // thread leaves while the step is still running on the main thread.
    struct Call
    {
        std::function<void()> step;
        std::exception_ptr error;
    };
    auto call = std::make_shared<Call>();
    call->step = step;
    const bool ran = sync_.Run([this, call] {
        handling_.InStep = true;
        try {
            call->step();
        } catch (...) {
            call->error = std::current_exception();
        }
        handling_.InStep = false;
    });
    // An error of the step comes back here, where the pass logs it.
    if (ran && call->error)
        std::rethrow_exception(call->error);
    return ran;
}

void TCPacketThread::run()
{
    for (;;) {
        QByteArray text;
        bool drained = false;
        TLogger *traffic = nullptr;
        QString trafficKind;
        {
            std::unique_lock guard(lock_);
            working_ = false;
            wake_.wait(guard, [this] { return terminated_ || !rawTexts_.empty(); });
            if (terminated_)
                return;
            text = TakeText(drained);
            working_ = true;
            traffic = traffic_;
            trafficKind = trafficKind_;
        }
        // The copy is off unless the settings turn it on: then no frame is copied for it.
        if (traffic && !traffic->Enabled())
            traffic = nullptr;
        if (drained && onBacklogDrained_)
            onBacklogDrained_();
        ReclaimLines();
        QString step = QStringLiteral("2");
        workClockDue_ = true;
        try {
            // A text taken over whole leaves the buffer its only holder, so dropping the frames from
            // its front moves no bytes; a text that completes a frame begun by the text before gives
            // it only the bytes it lacks, and is taken over for the rest.
            do {
                FrameScan::MoveRead(buffer_, text);
                step = QStringLiteral("5");
                // Frames are read in place; a frame handed over is gone from the buffer even when its
                // handling fails, so it never runs twice.
                FrameScan::TakeFrames(buffer_, scanProgress_, [&](QByteArrayView frame) {
                    if (Terminated())
                        return false;
                    if (traffic)
                        traffic->Write(trafficKind, frame.toByteArray(), 1);
                    step = QStringLiteral("6");
                    ParsePacket(frame, 0);
                    step = QStringLiteral("5");
                    return true;
                });
            } while (!text.isEmpty() && !Terminated());
            step = QStringLiteral("7");
            FlushLines(HandOver::Queue);
        } catch (const std::exception &e) {
            log_(QStringLiteral("ERROR"), ClassName() + QStringLiteral(".Execute - ") + QString::fromUtf8(e.what()) +
                                              QStringLiteral(" - ") + step);
            // The lines of the frames before the failing one still run, as they would have
            // before it, and the bytes after it wait for the next text.
            try {
                if (!text.isEmpty())
                    buffer_.append(text);
                // A line whose split failed has segments but no entry: it is not handed over.
                pending_.Segments.resize(pending_.Entries.size());
                FlushLines(HandOver::Queue);
            } catch (const std::exception &) {
                pending_.clear();
            }
        }
    }
}

void TCPacketThread::LogWorkCount()
{
    // The wall clock costs a time zone look-up: a burst of frames asks it once a second at most,
    // and the frames of one read ask even the cheap clock only once.
    workClockDue_ = false;
    if (workCheck_.isValid() && workCheck_.elapsed() < 1000)
        return;
    workCheck_.start();
    const QDateTime now = clock_();
    if (lastWorkLogTime_.isValid() && lastWorkLogTime_.secsTo(now) <= WorkLogIntervalSec)
        return;
    lastWorkLogTime_ = now;
    log_(QStringLiteral("EVENT"),
         ClassName() + QStringLiteral(".Work Count (") + QString::number(workCount_) + QLatin1Char(')'));
    workCount_ = 0;
}

void TCPacketThread::ParsePacket(QByteArrayView Frame, int depth)
{
    if (Terminated() || Frame.size() < 4)
        return;
    const QByteArrayView kind = Frame.first(3);
    if (PacketFrame::IsKind(kind, "BAS") || kind.compare("BAS", Qt::CaseInsensitive) == 0) {
        if (!PacketFrame::IsKind(kind, "BAS"))
            return; // the scan finds frames by their exact name only
        // The frame was found whole by the scan of the stream: its header is not checked again.
        char *room = texts_.Room(Frame.size());
        const qsizetype length = TBasPacketRecv::ScannedFrameText(Frame, decryptBAS_, room);
        const QByteArrayView text(room, length);
        const qsizetype from = texts_.Commit(length);
        if (StartsWithRmc(text)) {
            FlushLines(HandOver::Wait);
            TRMCPacketRecv rmc(text);
            if (!rmc.Frame.isEmpty())
                PerformRMC(rmc);
        } else {
            QueueLines(texts_.Block(), from, from + length);
        }
        CountWork();
        return;
    }
    // Every other kind is handled on this thread: the lines before it run first.
    FlushLines(HandOver::Wait);
    // Envelopes carry whole frames; what they carry is handled like a frame of the stream.
    auto parseInner = [this, depth](QByteArray inner) {
        if (depth + 1 >= FrameScan::MaxEnvelopeDepth)
            return;
        QByteArray frame;
        while (!Terminated() && FrameScan::TakeFrame(inner, frame))
            ParsePacket(frame, depth + 1);
    };
    if (kind.compare("MES", Qt::CaseInsensitive) == 0) {
        TMsgPacketRecv packet(Frame, decryptMES_);
        if (packet.Frame.isEmpty())
            return;
        PerformMSG(packet);
    } else if (kind.compare("DAT", Qt::CaseInsensitive) == 0) {
        TDatPacketRecv packet(Frame, decryptDAT_);
        if (packet.Frame.isEmpty())
            return;
        PerformDAT(packet);
    } else if (kind.compare("BOT", Qt::CaseInsensitive) == 0) {
        TBotPacketRecv packet(Frame, decryptBOT_);
        if (packet.Frame.isEmpty())
            return;
        PerformBOT(packet);
    } else if (kind.compare("ISP", Qt::CaseInsensitive) == 0) {
        TIspPacketRecv packet(Frame, decryptISP_);
        if (packet.Frame.isEmpty())
            return;
        if (PerformISP(packet))
            parseInner(packet.Text);
    } else if (kind.compare("ICP", Qt::CaseInsensitive) == 0) {
        TIcpPacketRecv packet(Frame, decryptICP_);
        if (packet.Frame.isEmpty())
            return;
        if (PerformICP(packet))
            parseInner(packet.Text);
    } else if (kind.compare("RMC", Qt::CaseInsensitive) == 0) {
        TRMCPacketRecv packet(Frame);
        if (packet.Frame.isEmpty())
            return;
        PerformRMC(packet);
    } else {
        return;
    }
    CountWork();
}

bool TCPacketThread::CheckSegmentCount(const TLineSegments &Segments, int Count)
{
    return Segments.size() == Count && !Segments.first().isEmpty();
}

int TCPacketThread::MatchLine(const TProtocols &Table, QByteArray Text, qsizetype from, qsizetype to,
                              TLineSegments &segments)
{
    const QByteArrayView line = QByteArrayView(Text).sliced(from, to - from); // stays where it is when Text moves
    // The fields stay views into the text; a handler copies what it keeps.
    segments.Assign(std::move(Text), from, to);
    for (size_t i = 0; i < Table.size(); ++i) {
        if (line.size() >= 3 && std::memcmp(line.data(), Table[i].Command, 3) == 0)
            return CheckSegmentCount(segments, Table[i].SegmentCount) ? int(i) : -1;
    }
    return -1;
}

void TCPacketThread::PerformTemplate(const TProtocols &Table, const QByteArray &Text,
                                     const std::function<void(int)> &Handler)
{
    qsizetype from = 0;
    while (!Terminated()) {
        const qsizetype end = IndexOfLineEnd(Text, from);
        if (end < 0)
            return; // a line without its CR LF is not handled
        const int index = MatchLine(Table, Text, from, end, segments_);
        if (index < 0)
            return; // an unknown line ends the body
        try {
            Handler(index);
        } catch (const std::exception &e) {
            log_(QStringLiteral("ERROR"), ClassName() + QStringLiteral(".PerformTemplate > ") +
                                              QString::fromUtf8(e.what()) + QStringLiteral(" - ") +
                                              QString::number(index));
        }
        from = end + 2;
    }
}

void TCPacketThread::QueueLines(const QByteArray &Block, qsizetype from, qsizetype to)
{
    // Room for a whole step at the first line: a burst never moves the lines it has built, and
    // the pages of the room become memory only as lines are built in them.
    if (pending_.Entries.capacity() == 0) {
        pending_.Segments.reserve(MaxPendingLines);
        pending_.Entries.reserve(MaxPendingLines);
    }
    const QByteArrayView text(Block.constData(), to); // the lines end with the text
    while (!Terminated()) {
        const qsizetype end = IndexOfLineEnd(text, from);
        if (end < 0)
            return; // a line without its CR LF is not handled
        const int index = commands_.Find(text.sliced(from, end - from));
        if (index < 0)
            return; // an unknown line ends the body
        TLineSegments &line = pending_.Segments.emplace_back(); // built where it waits, not moved there
        // The fields stay views into the block; a handler copies what it keeps.
        line.Assign(Block, from, end);
        if (!CheckSegmentCount(line, protocols_[size_t(index)].SegmentCount)) {
            pending_.Segments.pop_back();
            return; // so does a line with the wrong segment count
        }
        pending_.Entries.push_back(index);
        if (pending_.size() >= MaxPendingLines)
            FlushLines(HandOver::Queue);
        from = end + 2;
    }
}

void TCPacketThread::FlushLines(HandOver how)
{
    if (!pending_.empty()) {
        // The step owns the lines: when a handler ends this thread, the thread leaves while the
        // step still runs on the main thread.
        auto batch = std::make_shared<LineBatch>(std::move(pending_));
        pending_ = ReusedLines();
        if (!sync_.Post([this, batch] { return HandleLines(*batch); }, MaxQueuedSteps))
            return;
    }
    if (how == HandOver::Wait)
        sync_.WaitIdle();
}

bool TCPacketThread::HandleLines(LineBatch &batch)
{
    QElapsedTimer slice;
    slice.start();
    handling_.InStep = true;
    size_t sinceClock = 0;
    while (batch.Next < batch.size() && !Terminated()) {
        const size_t at = batch.Next++;
        const int entry = batch.Entries[at];
        handling_.Current = &batch.Segments[at]; // read in place: the lines stay where the thread built them
        try {
            entry == noticeIndex_ ? PerformINF() : PerformCommand(entry);
        } catch (const std::exception &e) {
            log_(QStringLiteral("ERROR"), ClassName() + QStringLiteral(".PerformTemplate > ") +
                                              QString::fromUtf8(e.what()) + QStringLiteral(" - ") +
                                              QString::number(entry));
        }
        // The clock is asked every few lines: it costs more than a quick handler.
        if (++sinceClock == ClockEveryLines) {
            sinceClock = 0;
            if (slice.elapsed() >= StepSliceMs)
                break; // the main thread serves its events before the rest
        }
    }
    handling_.Current = &segments_;
    handling_.InStep = false;
    if (batch.Next < batch.size() && !Terminated())
        return false;
    // The lines go back to the thread, to be freed where they were made (a free on another
    // thread costs both threads) and their room used again.
    std::lock_guard guard(lock_);
    handled_.push_back(std::move(batch));
    return true;
}

void TCPacketThread::ReclaimLines()
{
    std::vector<LineBatch> handled;
    {
        std::lock_guard guard(lock_);
        handled.swap(handled_);
    }
    for (LineBatch &lines : handled) {
        lines.clear(); // lets go of the text blocks, so that their room serves again
        free_.push_back(std::move(lines));
    }
}

TCPacketThread::LineBatch TCPacketThread::ReusedLines()
{
    if (free_.empty())
        ReclaimLines();
    if (free_.empty())
        return {};
    LineBatch lines = std::move(free_.back());
    free_.pop_back();
    return lines;
}

void TCPacketThread::PerformINF()
{
    const TLineSegments &segments = Segments();
    if (segments.size() < 2)
        return;
    const QString notice = segments.Text(1);
    const QByteArray code = notice.left(3).toUtf8();
    if (code != "TST")
        log_(QStringLiteral("EVENT"), QStringLiteral("TCommonClass Information - ") + notice);
    if (!socket_)
        return;
    if (code == "BOT") {
        socket_->PostInfoMessage(QStringLiteral("서비스 알림"),
                                 QStringLiteral("해당 서비스(") + notice +
                                     QStringLiteral(")는 현재 제공되고 있지 않습니다.\r\n") + AskTheAdministrator);
        return;
    }
    QString text;
    if (NoticeLogoutText(code, notice, text))
        socket_->PostResultMessage(0, text + QStringLiteral("\r\n") + AskTheAdministrator);
}
