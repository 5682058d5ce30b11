// The code format at the size of a large screen or file-list answer: a data set of 10,000 rows
// (a text, an integer, a byte string and a nested record each), written and read. In the same run
// a plain copy of the same bytes (the physical limit) and the same tree as JSON through
// QJsonDocument. Prints MB/s of all three and the code format's ratios; the goal is reading and
// writing at least as fast as QJsonDocument (a ratio of at least 1 for the same tree).

#include "BenchArguments.h"
#include "BenchTiming.h"
#include "remote/Lib/RmtContainers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int Rows = 10000;
constexpr double MB = 1e6;

QByteArray rowBytes(int row)
{
    QByteArray bytes(24, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((row * 31 + i * 7) & 0xFF);
    return bytes;
}

QString rowText(int row)
{
    return QStringLiteral("사용자 %1 — user%1@example.org").arg(row);
}

std::unique_ptr<TRmtDataSet> makeDataSet()
{
    auto set = std::make_unique<TRmtDataSet>();
    for (int row = 0; row < Rows; ++row) {
        set->Append();
        set->SetText(QStringLiteral("Name"), rowText(row));
        set->SetInteger(QStringLiteral("Id"), row * 7919);
        set->SetString(QStringLiteral("Key"), rowBytes(row));
        TRmtRecord *info = set->NewRecord(QStringLiteral("Info"));
        info->SetInteger(QStringLiteral("Size"), row * 1024);
        info->SetText(QStringLiteral("Path"), QStringLiteral("C:\\Users\\문서\\file%1.txt").arg(row));
        info->SetBoolean(QStringLiteral("Hidden"), row % 3 == 0);
    }
    return set;
}

QJsonArray makeJson()
{
    QJsonArray rows;
    for (int row = 0; row < Rows; ++row) {
        QJsonObject info{{QStringLiteral("Size"), row * 1024},
                         {QStringLiteral("Path"), QStringLiteral("C:\\Users\\문서\\file%1.txt").arg(row)},
                         {QStringLiteral("Hidden"), row % 3 == 0}};
        rows.append(QJsonObject{{QStringLiteral("Name"), rowText(row)},
                                {QStringLiteral("Id"), row * 7919},
                                {QStringLiteral("Key"), QString::fromLatin1(rowBytes(row).toBase64())},
                                {QStringLiteral("Info"), info}});
    }
    return rows;
}

volatile std::size_t sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    const auto tree = makeDataSet();
    const QByteArray code = tree->ToCodeString();
    const QJsonDocument jsonTree(makeJson());
    const QByteArray json = jsonTree.toJson(QJsonDocument::Compact);
    if (TRmtDataSet::FromCode(code)->ToCodeString() != code) {
        std::fprintf(stderr, "the code does not read back\n");
        return 1;
    }

    std::vector<char> target(std::size_t(code.size()));
    const double copy = secondsPerRun([&] {
        std::memcpy(target.data(), code.constData(), target.size());
        sink = sink + std::size_t(target[std::size_t(sink % target.size())]);
    });
    const double codeWrite = secondsPerRun([&] { sink = sink + std::size_t(tree->ToCodeString().size()); });
    const double codeRead =
        secondsPerRun([&] { sink = sink + std::size_t(TRmtDataSet::FromCode(code)->GetRowCount()); });
    const double jsonWrite =
        secondsPerRun([&] { sink = sink + std::size_t(jsonTree.toJson(QJsonDocument::Compact).size()); });
    const double jsonRead =
        secondsPerRun([&] { sink = sink + std::size_t(QJsonDocument::fromJson(json).array().size()); });

    const double codeMB = code.size() / MB;
    const double jsonMB = json.size() / MB;
    std::printf("tree: %d rows; code format %.2f MB, JSON %.2f MB\n", Rows, codeMB, jsonMB);
    std::printf("copy of the code bytes:   %8.1f MB/s\n", codeMB / copy);
    std::printf("code format write:        %8.1f MB/s  (%.3f of the copy)\n", codeMB / codeWrite, copy / codeWrite);
    std::printf("code format read:         %8.1f MB/s  (%.3f of the copy)\n", codeMB / codeRead, copy / codeRead);
    std::printf("QJsonDocument write:      %8.1f MB/s\n", jsonMB / jsonWrite);
    std::printf("QJsonDocument read:       %8.1f MB/s\n", jsonMB / jsonRead);
    // For the same tree: how many times faster than QJsonDocument (goal: at least 1).
    std::printf("write, same tree, ratio to QJsonDocument: %.2f (goal >= 1)\n", jsonWrite / codeWrite);
    std::printf("read,  same tree, ratio to QJsonDocument: %.2f (goal >= 1)\n", jsonRead / codeRead);
    return 0;
}
