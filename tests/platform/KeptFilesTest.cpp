// The files the platform layer keeps (the window registry, the autostart entry, the page that
// posts a form) are written whole or not at all: under a file-size limit a larger version is
// refused and the file there stays byte for byte.
#include "platform/Programs.h"
#include "platform/Shell.h"

#include "fakes/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Limit = 4096;
const QString Large(3 * Limit, QLatin1Char('x'));

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct KeptFile
{
    const char *name;
    // Writes the good file and hands back its path.
    std::function<QString(const QString &folder)> writeGood;
    // Saves a version larger than the limit; true when the failure was reported.
    std::function<bool()> saveLarger;
};

void PrintTo(const KeptFile &kind, std::ostream *out)
{
    *out << kind.name;
}

class PlatformFileFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        const QString programs = dir.filePath(QStringLiteral("programs"));
        ASSERT_TRUE(QDir().mkpath(programs));
        QFile::setPermissions(programs, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        platform::setProgramsFolder(programs);
        platform::setUrlOpener([](const QUrl &) { return true; });
    }
    void TearDown() override
    {
        platform::setUrlOpener({});
        platform::setProgramsFolder(QString());
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }

    QTemporaryDir dir;
    QByteArray previousConfig;
};

class PlatformKeptFiles : public PlatformFileFolders, public ::testing::WithParamInterface<KeptFile>
{};

std::unique_ptr<QObject> windowTarget;
std::unique_ptr<platform::ProgramWindow> window;

TEST_P(PlatformKeptFiles, ALargerVersionThatCannotBeWrittenWholeLeavesTheOldFile)
{
    const KeptFile &kind = GetParam();
    const QString path = kind.writeGood(dir.path());
    ASSERT_FALSE(path.isEmpty());
    const QByteArray good = readAll(path);
    ASSERT_FALSE(good.isEmpty());

    const auto reported = runUnderFileSizeLimit(Limit, kind.saveLarger);

    ASSERT_TRUE(reported.has_value()) << "the child did not end normally";
    EXPECT_TRUE(*reported) << "the shortfall was not reported";
    EXPECT_EQ(readAll(path), good);
    window.reset();
    windowTarget.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlatformKeptFiles,
    ::testing::Values(
        KeptFile{"WindowRegistry",
                 [](const QString &) {
                     windowTarget = std::make_unique<QObject>();
                     window = std::make_unique<platform::ProgramWindow>(QStringLiteral("TKeptClass"),
                                                                        QStringLiteral("short"), windowTarget.get());
                     return window->isListening()
                                ? platform::programsFolder() + QLatin1Char('/') + window->id() + QStringLiteral(".win")
                                : QString();
                 },
                 [] {
                     // The caption is the one others still find.
                     window->setCaption(Large);
                     return !platform::FindWindow(QStringLiteral("TKeptClass"), QStringLiteral("short")).isNull();
                 }},
        KeptFile{"AutostartEntry",
                 [](const QString &) {
                     return platform::setAutostart(QStringLiteral("kept"), QStringLiteral("/usr/bin/kept"), true)
                                ? platform::autostartFile(QStringLiteral("kept"))
                                : QString();
                 },
                 [] {
                     return !platform::setAutostart(QStringLiteral("kept"), QStringLiteral("/") + Large, true);
                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// The page that posts a form is new each time: one that cannot be written whole is not handed
// to the browser (it would post part of the form) and leaves nothing behind.
TEST_F(PlatformFileFolders, APostPageThatCannotBeWrittenWholeIsNotOpened)
{
    const auto reported = runUnderFileSizeLimit(Limit, [] {
        return !platform::openPostPage(
            QUrl(QStringLiteral("https://portal.test/login")),
            {{QStringLiteral("id"), QStringLiteral("kim")}, {QStringLiteral("note"), Large}});
    });
    ASSERT_TRUE(reported.has_value());
    EXPECT_TRUE(*reported);
    EXPECT_TRUE(QDir(platform::postPageFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
