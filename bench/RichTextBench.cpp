// Rich text: reading and writing a 1 MiB note in MiB/s, each beside a memcpy of the same bytes
// in the same run, and the cost of showing the 10,000th chat line in a view against the first
// (a flat cost per line stays under 2x).
#include "BenchmarkMain.h"
#include "core/Emoticon.h"
#include "core/RichEdit.h"
#include "core/Rtf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr double MiB = 1024.0 * 1024.0;

// A note of about 1 MiB as the writer gives it: Korean and Latin runs in several fonts, sizes,
// colours and styles, in paragraphs of about a line each.
const QByteArray &Note()
{
    static const QByteArray note = [] {
        QTextDocument document;
        QTextCursor cursor(&document);
        const QString korean = QStringLiteral("안녕하세요 오늘 회의는 세 시에 시작합니다 ");
        const QString latin = QStringLiteral("Meeting at 3 pm, room {B} \\ see http://intra.example/x ");
        const QColor colours[] = {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 130, 0)};
        QByteArray rtf;
        for (int i = 0; rtf.size() < 1024 * 1024; ++i) {
            TTextAttributes a{i % 3 ? QStringLiteral("굴림") : QStringLiteral("Arial"),
                              qreal(9 + i % 4),
                              colours[i % 4],
                              i % 5 == 0,
                              i % 7 == 0,
                              i % 11 == 0,
                              false};
            cursor.insertText(i % 2 ? korean : latin, a.ToFormat());
            if (i % 4 == 3)
                cursor.insertBlock();
            if (i % 256 == 255)
                rtf = Rtf::Write(document);
        }
        return rtf;
    }();
    return note;
}

// MiB/s of memcpy over the note's size, measured now so both figures share the machine's state.
double MemcpyRate(qsizetype bytes)
{
    std::vector<char> from(size_t(bytes), 'x');
    std::vector<char> to(size_t(bytes), '\0');
    QElapsedTimer timer;
    int rounds = 0;
    timer.start();
    while (timer.nsecsElapsed() < 50'000'000) {
        std::memcpy(to.data(), from.data(), size_t(bytes));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        ++rounds;
    }
    return rounds * (bytes / MiB) / (timer.nsecsElapsed() / 1e9);
}

void Report(benchmark::State &state, qsizetype bytes, qint64 nanoseconds, qint64 rounds)
{
    const double rate = rounds * (bytes / MiB) / (nanoseconds / 1e9);
    const double memcpyRate = MemcpyRate(bytes);
    state.counters["MiB/s"] = rate;
    state.counters["memcpy_MiB/s"] = memcpyRate;
    state.counters["ratio_to_memcpy"] = rate / memcpyRate;
    state.SetBytesProcessed(rounds * bytes);
}

void BM_ReadNote1MiB(benchmark::State &state)
{
    const QByteArray &note = Note();
    qint64 spent = 0, rounds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTextDocument document;
        QTextCursor cursor(&document);
        const bool rich = Rtf::Read(cursor, note, Rtf::Mode::Document).Rich;
        spent += timer.nsecsElapsed();
        ++rounds;
        if (!rich)
            state.SkipWithError("the note was refused");
    }
    Report(state, note.size(), spent, rounds);
    // The same document given to Qt's own HTML reader in the same run: the reader should be at
    // least as fast (a figure of 1 or more).
    QTextDocument shown;
    QTextCursor shownCursor(&shown);
    Rtf::Read(shownCursor, note, Rtf::Mode::Document);
    const QString html = shown.toHtml();
    qint64 htmlSpent = 0, htmlRounds = 0;
    while (htmlRounds < rounds || htmlRounds < 3) {
        QElapsedTimer timer;
        timer.start();
        QTextDocument document;
        document.setHtml(html);
        htmlSpent += timer.nsecsElapsed();
        ++htmlRounds;
    }
    state.counters["ratio_to_setHtml"] = (double(htmlSpent) / htmlRounds) / (double(spent) / rounds);
}
BENCHMARK(BM_ReadNote1MiB)->Unit(benchmark::kMillisecond);

void BM_WriteNote1MiB(benchmark::State &state)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    Rtf::Read(cursor, Note(), Rtf::Mode::Document);
    qint64 spent = 0, rounds = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray rtf = Rtf::Write(document);
        spent += timer.nsecsElapsed();
        ++rounds;
        bytes = rtf.size();
    }
    Report(state, bytes, spent, rounds);
}
BENCHMARK(BM_WriteNote1MiB)->Unit(benchmark::kMillisecond);

// Chat lines as the view shows them: a new line, then the sender's rich text with an emoticon
// code, then a pass of the event loop so the view lays out and paints.
void BM_AppendTenThousandLines(benchmark::State &state)
{
    QTemporaryDir data;
    TEmoticon::InstallPictures(data.path() + QLatin1Char('/'));
    const QString line = QStringLiteral("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                                        "{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs18\\cf1 "
                                        "\\'be\\'c8\\'b3\\'e7 (\\'b9\\'e6\\'b1\\'df) http://intra.example/%1\\par}");
    constexpr int Lines = 10000, Sample = 100;
    for (auto _ : state) {
        TRichEdit view;
        TRichEdit attributes;
        view.SetReadOnly(true);
        view.resize(400, 300);
        view.show();
        QCoreApplication::processEvents();
        std::vector<qint64> costs;
        costs.reserve(Lines);
        for (int i = 0; i < Lines; ++i) {
            QElapsedTimer timer;
            timer.start();
            TEmoticon::BeginNewLine(&view);
            TEmoticon::CodesToPictures(&view, &attributes, line.arg(i), data.path() + QLatin1Char('/'));
            view.ensureCursorVisible();
            QCoreApplication::processEvents();
            costs.push_back(timer.nsecsElapsed());
        }
        // Medians of the first and the last hundred lines, so one slow pass does not decide.
        const auto median = [&costs](int from) {
            std::vector<qint64> sample(costs.begin() + from, costs.begin() + from + Sample);
            std::nth_element(sample.begin(), sample.begin() + Sample / 2, sample.end());
            return double(sample[Sample / 2]);
        };
        const double first = median(0), last = median(Lines - Sample);
        state.counters["first_line_us"] = first / 1000;
        state.counters["line_10000_us"] = last / 1000;
        state.counters["cost_ratio"] = last / first;
        state.counters["cost_ratio_of_limit_2x"] = last / first / 2.0;
    }
}
BENCHMARK(BM_AppendTenThousandLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
