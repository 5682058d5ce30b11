// Reading session lines as the receive threads do: 20,000 BAS frames (Base64 bodies) of one to
// five member lines, fed in 64 KiB reads, each frame found by the scanner, its body deciphered
// into the block of texts the thread keeps, its lines split into fields and every field
// unescaped. The figure is the rate of that against Base64 decoding of the same bodies alone in
// the same run (goal: at least 0.33). The lines are split as the receive threads split them
// (segments sharing the block, escaped fields unescaped once per line, the lines of a read kept
// until the next read) and every field holding an escape is taken as a QByteArray, as a handler
// that keeps it does. Also timed: the threads' split alone, one decoding pass over each line into
// views, and the earlier way of one copied QByteArray per field.
#include "BenchmarkMain.h"
#include "core/EncryptClass.h"
#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/FrameScan.h"
#include "protocol/LineSegments.h"
#include "protocol/TextBlock.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int Frames = 20000;
constexpr qsizetype ReadSize = 64 * 1024;

// A member line as a directory answer carries one: 45 profile fields, a few escaped.
QByteArray MemberLine(int m)
{
    const QByteArray id = "org.m" + QByteArray::number(m);
    QByteArrayList fields{"BIN", "10", id};
    fields << EncodeDOP(QStringLiteral("홍길동").toUtf8()) << EncodeDOP("Hong Gildong") << "3"
           << EncodeDOP(QStringLiteral("외근 중입니다 = 연락 주세요").toUtf8()) << "Y"
           << "E" + QByteArray::number(m);
    for (int f = 0; f < 36; ++f)
        fields << (f % 7 == 0 ? EncodeDOP(QStringLiteral("연구개발본부 제%1팀").arg(m % 50).toUtf8())
                              : "v" + QByteArray::number(f) + "_" + QByteArray::number(m % 97));
    return fields.join(' ') + "\r\n";
}

struct Stream
{
    QByteArray Bytes;
    std::vector<QByteArray> Bodies;

    Stream()
    {
        for (int i = 0; i < Frames; ++i) {
            QByteArray text;
            for (int line = 0; line <= i % 5; ++line)
                text += MemberLine(i * 5 + line);
            const TBasPacketSend packet(text, TEncryptClass::Base64Only);
            Bytes += packet.Frame;
            Bodies.push_back(packet.Body);
        }
    }
};

const Stream &TheStream()
{
    static const Stream stream;
    return stream;
}

enum class Split { SegmentsDecoded, Segments, DecodedViews, List };

// The stream cut into reads as a socket hands them to a receive thread, made before a pass is
// timed: the thread's work starts with the texts it is given.
std::vector<QByteArray> Reads(const QByteArray &bytes)
{
    std::vector<QByteArray> reads;
    for (qsizetype at = 0; at < bytes.size(); at += ReadSize)
        reads.push_back(bytes.mid(at, ReadSize));
    return reads;
}

qint64 ReadFrames(std::vector<QByteArray> reads, Split split)
{
    qint64 fields = 0;
    QByteArray buffer, scratch;
    FrameScan::Progress progress; // as a receive thread keeps it for its buffer
    TTextBlock texts;
    std::vector<TLineSegments> lines;
    QByteArrayList segments;
    std::vector<QByteArrayView> views;
    for (QByteArray &read : reads) {
        lines.clear(); // the lines of the read before have been handled
        // Frames read in place, and only the plain text kept, as the receive threads read them.
        auto take = [&](QByteArrayView frame) {
            char *room = texts.Room(frame.size());
            const qsizetype length = TBasPacketRecv::ScannedFrameText(frame, true, room);
            const qsizetype start = texts.Commit(length);
            const QByteArrayView text(texts.Block().constData() + start, length);
            for (qsizetype from = 0;;) {
                const qsizetype end = IndexOfLineEnd(text, from);
                if (end < 0)
                    break;
                const QByteArrayView line = text.sliced(from, end - from);
                if (split == Split::SegmentsDecoded || split == Split::Segments) {
                    TLineSegments &segments = lines.emplace_back();
                    segments.Assign(texts.Block(), start + from, start + end);
                    for (qsizetype i = 0; i < segments.size(); ++i)
                        fields += (split == Split::SegmentsDecoded && segments.Escaped(i) ? segments.Decoded(i).size()
                                                                                           : segments.at(i).size()) > 0;
                } else if (split == Split::List) {
                    segments.clear();
                    SplitToList(line.toByteArray(), " ", segments);
                    for (const QByteArray &segment : segments)
                        fields += DecodeDOP(segment).size() > 0;
                } else {
                    views.clear();
                    SplitDecodedViews(line, ' ', views, scratch);
                    for (QByteArrayView view : views)
                        fields += view.size() > 0;
                }
                from = end + 2;
            }
            return true;
        };
        do {
            FrameScan::MoveRead(buffer, read);
            FrameScan::TakeFrames(buffer, progress, take);
        } while (!read.isEmpty());
    }
    return fields;
}

// Each pass is timed on its own and the fastest of the iterations counts: on a shared machine
// the minimum is the figure least disturbed by other work.
void BM_FrameReading(benchmark::State &state)
{
    const Stream &stream = TheStream();
    double readSeconds = 1e9, splitSeconds = 1e9, viewsSeconds = 1e9, listSeconds = 1e9, base64Seconds = 1e9;
    qint64 fields = 0;
    auto timed = [](double &best, auto &&pass) {
        std::vector<QByteArray> reads = Reads(TheStream().Bytes);
        QElapsedTimer clock;
        clock.start();
        pass(std::move(reads));
        best = std::min(best, double(clock.nsecsElapsed()) / 1e9);
    };
    for (auto _ : state) {
        timed(readSeconds, [&](auto reads) { fields = ReadFrames(std::move(reads), Split::SegmentsDecoded); });
        timed(splitSeconds,
              [&](auto reads) { benchmark::DoNotOptimize(ReadFrames(std::move(reads), Split::Segments)); });
        timed(viewsSeconds,
              [&](auto reads) { benchmark::DoNotOptimize(ReadFrames(std::move(reads), Split::DecodedViews)); });
        timed(listSeconds, [&](auto reads) { benchmark::DoNotOptimize(ReadFrames(std::move(reads), Split::List)); });
        timed(base64Seconds, [&](auto) {
            qint64 plain = 0;
            for (const QByteArray &body : stream.Bodies) {
                int keyIndex = 0;
                plain += TEncryptClass::CryptText(body, keyIndex, TEncryptClass::Base64Only, false, false).size();
            }
            benchmark::DoNotOptimize(plain);
        });
    }
    const double megabytes = double(stream.Bytes.size()) / 1e6;
    state.counters["fields"] = double(fields);
    state.counters["read_MBps"] = megabytes / readSeconds;
    state.counters["split_MBps"] = megabytes / splitSeconds;
    state.counters["views_MBps"] = megabytes / viewsSeconds;
    state.counters["list_MBps"] = megabytes / listSeconds;
    state.counters["base64_MBps"] = megabytes / base64Seconds;
    state.counters["read_to_base64"] = base64Seconds / readSeconds;
    state.counters["split_to_base64"] = base64Seconds / splitSeconds;
    state.counters["views_to_base64"] = base64Seconds / viewsSeconds;
    state.counters["list_to_base64"] = base64Seconds / listSeconds;
    state.counters["ratio_to_goal_0.33"] = base64Seconds / readSeconds / 0.33;
}
BENCHMARK(BM_FrameReading)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
