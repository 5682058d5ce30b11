// Showing a 1 MiB note of emoticon codes, and one of closing brackets behind an address, in a rich
// edit (conversion, highlighting and layout), each as a ratio to a 1 MiB note of ordinary text
// shown the same way in the same run. The limit is 3; the figures are medians of five rounds.
#include "BenchArguments.h"
#include "core/Emoticon.h"
#include "core/RichEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype NoteSize = 1024 * 1024;
constexpr int Rounds = 5;
constexpr double Limit = 3.0;

QString Note(const QString &head, const QString &unit)
{
    QString text = head;
    while (text.size() < NoteSize)
        text += unit;
    return text;
}

double ShowMilliseconds(const QString &text, const QString &dataDir)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        TRichEdit edit;
        edit.SetReadOnly(true);
        edit.resize(600, 400);
        edit.show();
        QTextCursor cursor(edit.document());
        TEmoticon::CodesToPictures(cursor, QTextCharFormat(), text, dataDir);
        (void)edit.document()->size();
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + Rounds / 2, times.end());
    return times[Rounds / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    QTemporaryDir data;
    const QString dataDir = data.path() + QLatin1Char('/');
    TEmoticon::InstallPictures(dataDir);

    const double ordinary = ShowMilliseconds(Note({}, QStringLiteral("오늘 회의는 세 시 (3pm), see [notes]. ")), dataDir);
    std::printf("ordinary text 1 MiB: %.1f ms\n", ordinary);
    const struct
    {
        const char *name;
        QString text;
    } notes[] = {
        {"emoticon codes", Note({}, QStringLiteral("(방긋)(하하)"))},
        {"brackets after an address", Note(QStringLiteral("http://a.example/x"), QStringLiteral(")]"))},
    };
    bool within = true;
    for (const auto &note : notes) {
        const double ms = ShowMilliseconds(note.text, dataDir);
        const double ratio = ms / ordinary;
        within = within && ratio <= Limit;
        std::printf("%s 1 MiB: %.1f ms, ratio to ordinary text %.2f, ratio to the limit of %.0f: %.2f\n", note.name, ms,
                    ratio, Limit, ratio / Limit);
    }
    return within ? 0 : 1;
}
