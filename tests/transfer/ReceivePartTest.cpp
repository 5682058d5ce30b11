// A receive writes into a part only it makes: a file of anyone else named like a part, a listed
// name, the file under the name a resume starts from, another receive's part and a name as long
// as the folder takes are left as they are or arrive as they were sent. A file that takes the
// name while the receive ends stays, a claim never holds a part a clean-up unlinked, and a part
// cut by a full disk keeps what the disk holds.
#include "transfer/ReceivePart.h"
#include "PeerTransferFixture.h"
#include "fakes/SmallFileSystem.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

const QByteArray Body = RandomBytes(300000, 41);

// The listed name each file took, from the thread's reports.
QMap<QString, QString> TakenNames(const RecordingOwner &owner)
{
    QMap<QString, QString> taken;
    for (const auto &m : owner.Of(TFileTransferThread::WM_FILETRANSFER_FILEPATH)) {
        const QStringList pair = m.Payload.toStringList();
        taken.insert(QFileInfo(pair.value(0)).fileName(), QFileInfo(pair.value(1)).fileName());
    }
    return taken;
}

} // namespace

class ReceivePartTest : public PeerTransferTest
{
protected:
    void RunInto(const QList<ListedEntry> &entries, bool resume)
    {
        Run(entries, false, [&](TFileRecvTransferThread &t) { t.SetResume(resume, dst()); });
    }
    QStringList ArrivedNames() const
    {
        QStringList names;
        for (const TFileTransferInfo &e : recv->ArrivedFiles())
            names << QString::fromUtf8(e.FileName);
        return names;
    }
    // Nothing was continued: every file came from its first byte.
    bool NothingContinued() const
    {
        return std::all_of(sendProgress.begin(), sendProgress.end(),
                           [](const TTransferProgress &p) { return p.ResumeOffset == 0; });
    }
};

// Another program's files named like parts: a shorter one (a browser's unfinished download), a
// longer one and one as long as the file. Without them, the same listing arrives the same way.
struct StrayCase
{
    const char *Name;
    bool Resume;
    bool Strays;
};

void PrintTo(const StrayCase &c, std::ostream *os)
{
    *os << c.Name;
}

class StrayPartTest : public ReceivePartTest, public ::testing::WithParamInterface<StrayCase>
{};

TEST_P(StrayPartTest, IsNeverContinuedCutOrRenamedAndNoListedNameMovesAside)
{
    const StrayCase &c = GetParam();
    const QMap<QString, QByteArray> strays = {{"a.bin.part", Body.left(1000)},
                                              {"b.bin.part", Body + "and more of another download"},
                                              {"c.bin.part", QByteArray(Body.size(), 'x')}};
    if (c.Strays)
        for (auto it = strays.cbegin(); it != strays.cend(); ++it)
            WriteFile(dst() + "/" + it.key(), it.value());
    RunInto({{"a.bin", Body}, {"b.bin", Body}, {"c.bin", Body}}, c.Resume);

    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    QStringList expected = {"a.bin", "b.bin", "c.bin"};
    for (const QString &name : expected)
        EXPECT_EQ(ReadFile(dst() + "/" + name), Body) << qPrintable(name);
    if (c.Strays) {
        for (auto it = strays.cbegin(); it != strays.cend(); ++it)
            EXPECT_EQ(ReadFile(dst() + "/" + it.key()), it.value()) << qPrintable(it.key());
        expected << strays.keys();
    }
    expected.sort();
    EXPECT_EQ(FilesUnder(dst()), expected);
    EXPECT_TRUE(NothingContinued());
    EXPECT_EQ(TakenNames(owner), (QMap<QString, QString>{{"a.bin", "a.bin"}, {"b.bin", "b.bin"}, {"c.bin", "c.bin"}}));
}

INSTANTIATE_TEST_SUITE_P(Folder, StrayPartTest,
                         ::testing::Values(StrayCase{"NoStrayFile", true, false},
                                           StrayCase{"StraysWithResume", true, true},
                                           StrayCase{"StraysWithoutResume", false, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A sender's listing that carries a file named like another one's part, before that file: both
// arrive as sent and both are recorded. One named exactly as this receive names the part of
// a.bin takes (1) before its extension; one a part name only ends in keeps its name.
struct ListedPartCase
{
    const char *Name;
    QString Listed;
    QString ArrivesAs;
    bool Resume;
};

void PrintTo(const ListedPartCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ListedPartNameTest : public ReceivePartTest, public ::testing::WithParamInterface<ListedPartCase>
{};

TEST_P(ListedPartNameTest, ArrivesAsSentBesideTheFileItNames)
{
    const ListedPartCase &c = GetParam();
    const QByteArray download = Body.left(120000);
    RunInto({{c.Listed, download}, {"a.bin", Body}}, c.Resume);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(ReadFile(dst() + "/" + c.ArrivesAs), download);
    EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
    QStringList files{c.ArrivesAs, "a.bin"};
    files.sort();
    EXPECT_EQ(FilesUnder(dst()), files);
    EXPECT_EQ(ArrivedNames(), (QStringList{c.Listed, "a.bin"}));
    EXPECT_TRUE(NothingContinued());
    EXPECT_EQ(TakenNames(owner).value("a.bin"), "a.bin");
}

const QString PartOfA = QFileInfo(TFileRecvTransferThread::PartPath("/in/a.bin", Body.size())).fileName();

INSTANTIATE_TEST_SUITE_P(
    Receive, ListedPartNameTest,
    ::testing::Values(ListedPartCase{"EndsInWithResume", "a.bin.part", "a.bin.part", true},
                      ListedPartCase{"EndsInWithoutResume", "a.bin.part", "a.bin.part", false},
                      ListedPartCase{"IsThePartWithResume", PartOfA, PartOfA.chopped(11) + "(1).orlin-part", true},
                      ListedPartCase{"IsThePartWithoutResume", PartOfA, PartOfA.chopped(11) + "(1).orlin-part", false}),
    [](const auto &info) { return std::string(info.param.Name); });

// A resume goes on from a file under the name that is not longer than the listed one, or takes
// one of the listed size for the whole, only once the sender's CRC matched: a file that was not
// the start stays exactly as it was and the file sent arrives whole beside it.
struct EarlierFileCase
{
    const char *Name;
    QByteArray Earlier;
    bool Matches;
};

void PrintTo(const EarlierFileCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ResumeFromNameTest : public ReceivePartTest, public ::testing::WithParamInterface<EarlierFileCase>
{};

TEST_P(ResumeFromNameTest, TakesTheFileUnderTheNameOnlyOnceChecked)
{
    const EarlierFileCase &c = GetParam();
    WriteFile(dst() + "/a.bin", c.Earlier);
    RunInto({{"a.bin", Body}}, true);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(States(TFileTransferThread::SideSend), QList<qintptr>{TFileTransferThread::stDone});
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, c.Earlier.size());
    EXPECT_EQ(ArrivedNames(), QStringList{"a.bin"});
    EXPECT_FALSE(fileStates.contains(qMakePair(0, int(TFileTransferThread::fsCrcFailed))));
    if (c.Matches) {
        EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
        EXPECT_EQ(FilesUnder(dst()), QStringList{"a.bin"});
    } else {
        EXPECT_EQ(ReadFile(dst() + "/a.bin"), c.Earlier);
        EXPECT_EQ(ReadFile(dst() + "/a(1).bin"), Body);
        EXPECT_EQ(FilesUnder(dst()), (QStringList{"a(1).bin", "a.bin"}));
        EXPECT_EQ(TakenNames(owner).value("a.bin"), "a(1).bin");
        // The second time from the first byte.
        EXPECT_EQ(sendProgress.last().ResumeOffset, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Earlier, ResumeFromNameTest,
                         ::testing::Values(EarlierFileCase{"TheTrueStart", Body.left(100000), true},
                                           EarlierFileCase{"AnotherShorterFile", RandomBytes(100000, 42), false},
                                           EarlierFileCase{"TheWholeFile", Body, true},
                                           EarlierFileCase{"AnotherFileOfTheSize", RandomBytes(Body.size(), 43),
                                                           false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Names up to the file system's 255 bytes arrive, at once or resumed from a part.
class LongNameTest : public ReceivePartTest, public ::testing::WithParamInterface<int>
{};

TEST_P(LongNameTest, ArrivesAtOnceAndResumed)
{
    // 3 bytes each in UTF-8; the rest in ASCII.
    const int bytes = GetParam();
    const QString name = QString(bytes / 3, QChar(0xAC00)) + QString(bytes % 3, QLatin1Char('a'));
    ASSERT_EQ(name.toUtf8().size(), bytes);
    RunInto({{name, Body}}, false);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(ReadFile(dst() + "/" + name), Body);
    EXPECT_EQ(FilesUnder(dst()), QStringList{name});

    ASSERT_TRUE(QFile::remove(dst() + "/" + name));
    const QString part = TFileRecvTransferThread::PartPath(dst() + "/" + name, Body.size());
    WriteFile(part, Body.left(50000));
    sendProgress.clear();
    RunInto({{name, Body}}, true);
    EXPECT_EQ(ReadFile(dst() + "/" + name), Body);
    EXPECT_EQ(FilesUnder(dst()), QStringList{name});
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, 50000);
}

// A file of that name already there: the file sent arrives beside it, its name giving up the end
// of its stem where the mark would not fit, and nothing is left hidden.
TEST_P(LongNameTest, ArrivesBesideAFileOfItsName)
{
    const int bytes = GetParam();
    const QString name = QString(bytes / 3, QChar(0xAC00)) + QString(bytes % 3, QLatin1Char('a'));
    const QByteArray own = RandomBytes(1000, 44);
    WriteFile(dst() + "/" + name, own);
    RunInto({{name, Body}}, false);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(ReadFile(dst() + "/" + name), own);
    const QString beside = TakenNames(owner).value(name);
    EXPECT_EQ(ReadFile(dst() + "/" + beside), Body);
    EXPECT_TRUE(beside.endsWith("(1)")) << qPrintable(beside);
    EXPECT_LE(beside.toUtf8().size(), 255);
    EXPECT_EQ(FilesUnder(dst()).size(), 2) << qPrintable(FilesUnder(dst()).join(" | "));
}

INSTANTIATE_TEST_SUITE_P(Bytes, LongNameTest, ::testing::Values(250, 255),
                         [](const auto &info) { return std::to_string(info.param); });

// Two receives of one file into one folder at a time: the part the other one holds is not this
// one's, whether it would continue it or start again.
class HeldPartTest : public ReceivePartTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(HeldPartTest, IsLeftToTheReceiveThatHoldsIt)
{
    ASSERT_TRUE(QDir().mkpath(dst()));
    QString error;
    const std::unique_ptr<QFile> held = ReceivePart::Claim(dst() + "/a.bin", QByteArray::number(Body.size()), error);
    ASSERT_TRUE(held) << qPrintable(error);
    ASSERT_EQ(held->write(Body.left(70000)), 70000);
    ASSERT_TRUE(held->flush());
    RunInto({{"a.bin", Body}}, GetParam());
    EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
    EXPECT_EQ(ReadFile(held->fileName()), Body.left(70000));
    EXPECT_EQ(FilesUnder(dst()), (QStringList{QFileInfo(held->fileName()).fileName(), "a.bin"}));
    EXPECT_TRUE(NothingContinued());

    // Let go, it is what a later resume continues.
    const QString part = held->fileName();
    held->close();
    ASSERT_TRUE(QFile::remove(dst() + "/a.bin"));
    sendProgress.clear();
    RunInto({{"a.bin", Body}}, true);
    EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, 70000);
    EXPECT_FALSE(QFileInfo::exists(part));
}

INSTANTIATE_TEST_SUITE_P(Receive, HeldPartTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "WithResume" : "WithoutResume"); });

// A part left by a receive cut short, for the file at another size (the sender's file changed
// since), is never continued: it goes when a file of its name arrives. The part of another name
// stays for a later resume of that file.
class LeftPartTest : public ReceivePartTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(LeftPartTest, GoesWhenAFileOfItsNameArrivesWhateverItsSize)
{
    const QString earlier = TFileRecvTransferThread::PartPath(dst() + "/a.bin", Body.size() + 5000);
    const QString other = TFileRecvTransferThread::PartPath(dst() + "/b.bin", Body.size());
    WriteFile(earlier, Body.left(40000));
    WriteFile(other, Body.left(30000));
    RunInto({{"a.bin", Body}}, GetParam());
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
    EXPECT_EQ(ReadFile(other), Body.left(30000));
    EXPECT_EQ(FilesUnder(dst()), (QStringList{QFileInfo(other).fileName(), "a.bin"}));
    EXPECT_TRUE(NothingContinued());
}

INSTANTIATE_TEST_SUITE_P(Receive, LeftPartTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "WithResume" : "WithoutResume"); });

// Another program saves a file under the name just before the checked part is renamed to it (made
// by the test's renameat2, see NameTakenAtRename.cpp): that file stays as saved and the file sent
// arrives beside it, under the name the thread reports and lists as arrived. Without it, the file
// arrives under its own name.
struct TakenCase
{
    const char *Name;
    bool Resume;
    bool Taken;
};

void PrintTo(const TakenCase &c, std::ostream *os)
{
    *os << c.Name;
}

class NameTakenTest : public ReceivePartTest, public ::testing::WithParamInterface<TakenCase>
{
protected:
    void TearDown() override
    {
        qunsetenv("ORLIN_NAME_TAKEN_AT");
        qunsetenv("ORLIN_NAME_TAKEN_WITH");
        ReceivePartTest::TearDown();
    }
};

TEST_P(NameTakenTest, TheFileThatTookTheNameStaysAndTheFileArrivesBesideIt)
{
    const TakenCase &c = GetParam();
    const QByteArray saved = "the person's own a.bin, saved as the receive ended";
    if (c.Taken) {
        qputenv("ORLIN_NAME_TAKEN_AT", QFile::encodeName(dst() + "/a.bin"));
        qputenv("ORLIN_NAME_TAKEN_WITH", saved);
    }
    RunInto({{"a.bin", Body}}, c.Resume);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    const QString arrived = c.Taken ? "a(1).bin" : "a.bin";
    EXPECT_EQ(ReadFile(dst() + "/" + arrived), Body);
    QStringList files{arrived};
    if (c.Taken) {
        EXPECT_EQ(ReadFile(dst() + "/a.bin"), saved);
        files << "a.bin";
    }
    files.sort();
    EXPECT_EQ(FilesUnder(dst()), files);
    EXPECT_EQ(TakenNames(owner).value("a.bin"), arrived);
    const QList<TFileTransferInfo> arrivedFiles = recv->ArrivedFiles();
    ASSERT_EQ(arrivedFiles.size(), 1);
    EXPECT_EQ(arrivedFiles.first().Path, dst() + "/" + arrived);
    EXPECT_EQ(arrivedFiles.first().FileName, "a.bin");
}

INSTANTIATE_TEST_SUITE_P(Receive, NameTakenTest,
                         ::testing::Values(TakenCase{"NameStaysFree", false, false},
                                           TakenCase{"NameStaysFreeWithResume", true, false},
                                           TakenCase{"NameTaken", false, true},
                                           TakenCase{"NameTakenWithResume", true, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Claims of a part while an arrival's clean-up removes the parts nobody holds: each claim holds
// the file at the part's path, never one unlinked between its open and its lock.
class ClaimBesideCleanUpTest : public ReceivePartTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(ClaimBesideCleanUpTest, HoldsTheFileAtThePartsPath)
{
    ASSERT_TRUE(QDir().mkpath(dst()));
    const QString target = dst() + "/a.bin";
    std::atomic<bool> stop{false};
    std::thread cleanUp;
    if (GetParam())
        cleanUp = std::thread([&] {
            while (!stop)
                ReceivePart::RemoveLeft(target);
        });
    int claims = 0, unreachable = 0;
    QString error;
    for (; claims < 30000; ++claims) {
        const std::unique_ptr<QFile> part = ReceivePart::Claim(target, "300000", error);
        if (!part)
            break;
        struct stat held = {}, named = {};
        if (::fstat(part->handle(), &held) != 0 || ::lstat(QFile::encodeName(part->fileName()).constData(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev)
            ++unreachable;
    }
    stop = true;
    if (cleanUp.joinable())
        cleanUp.join();
    EXPECT_EQ(claims, 30000) << qPrintable(error);
    EXPECT_EQ(unreachable, 0);
}

INSTANTIATE_TEST_SUITE_P(Claim, ClaimBesideCleanUpTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "BesideCleanUp" : "Alone"); });

// A receive beside a file of the person's under its name (it would arrive as sixty(1).bin), cut
// by a disk that fills: its part keeps what the disk holds, also when the last bytes that fit
// came with a block whose rest waits unwritten in memory, and the cut names that part.
struct FullDiskCase
{
    const char *Name;
    qint64 FreePages; // of 4 KiB, left on the disk for the part
};

void PrintTo(const FullDiskCase &c, std::ostream *os)
{
    *os << c.Name;
}

class CutBesideFileTest : public ReceivePartTest, public ::testing::WithParamInterface<FullDiskCase>
{
protected:
    void SetUp() override
    {
        ReceivePartTest::SetUp();
        if (!disk.isMounted())
            GTEST_SKIP() << qPrintable(disk.error());
        ASSERT_TRUE(QFile::link(disk.path(), dst()));
    }
    SmallFileSystem disk{8 << 20};
};

TEST_P(CutBesideFileTest, ThePartKeepsWhatTheDiskHolds)
{
    const FullDiskCase &c = GetParam();
    // Blocks of 102,392 bytes: the tenth one reaches past the room, by less than QFile buffers
    // (16 KiB) for 248 pages and by more for 245.
    const QByteArray sent = RandomBytes(3 << 20, 45);
    const QByteArray own = RandomBytes(1 << 19, 46);
    WriteFile(dst() + "/sixty.bin", own);
    const qint64 room = c.FreePages * 4096;
    ASSERT_TRUE(disk.fill(room));
    ASSERT_EQ(disk.freeBytes(), room);
    RunInto({{"sixty.bin", sent}}, false);

    EXPECT_TRUE(recv->WriteError().contains("No space left on device")) << qPrintable(recv->WriteError());
    const QString part = TFileRecvTransferThread::PartPath(dst() + "/sixty.bin", sent.size());
    EXPECT_EQ(ReadFile(part), sent.left(room));
    const TFileRecvTransferThread::TCutFile cut = recv->CutFile();
    EXPECT_EQ(cut.Path, part);
    EXPECT_EQ(cut.Target, dst() + "/sixty(1).bin");
    EXPECT_EQ(cut.Present, room);
    EXPECT_EQ(ReadFile(dst() + "/sixty.bin"), own);
    QStringList files{".filler", QFileInfo(part).fileName(), "sixty.bin"};
    files.sort();
    EXPECT_EQ(FilesUnder(dst()), files);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, CutBesideFileTest,
                         ::testing::Values(FullDiskCase{"RestOfABlockWaitsInMemory", 248},
                                           FullDiskCase{"BlockRefusedWhole", 245}),
                         [](const auto &info) { return std::string(info.param.Name); });
