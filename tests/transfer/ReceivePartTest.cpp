// A receive writes into a part only it makes: a file of anyone else named like a part, a listed
// name, the file under the name a resume starts from, another receive's part and a name as long
// as the folder takes are left as they are or arrive as they were sent.
#include "transfer/ReceivePart.h"
#include "PeerTransferFixture.h"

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

// A sender's listing that carries a file named like another one's part: both arrive, each under
// its own name, and both are recorded.
class ListedPartNameTest : public ReceivePartTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(ListedPartNameTest, ArrivesBesideTheFileItsNameEndsIn)
{
    const QByteArray download = Body.left(120000);
    RunInto({{"a.bin.part", download}, {"a.bin", Body}}, GetParam());
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(ReadFile(dst() + "/a.bin.part"), download);
    EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
    EXPECT_EQ(FilesUnder(dst()), (QStringList{"a.bin", "a.bin.part"}));
    EXPECT_EQ(ArrivedNames(), (QStringList{"a.bin.part", "a.bin"}));
    EXPECT_TRUE(NothingContinued());
    EXPECT_EQ(TakenNames(owner).value("a.bin"), "a.bin");
}

INSTANTIATE_TEST_SUITE_P(Receive, ListedPartNameTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "WithResume" : "WithoutResume"); });

// A resume that goes on from a shorter file under the name itself works on a copy: the file is
// replaced only by one whose CRC matched.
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

TEST_P(ResumeFromNameTest, ReplacesTheEarlierFileOnlyOnceChecked)
{
    const EarlierFileCase &c = GetParam();
    WriteFile(dst() + "/a.bin", c.Earlier);
    RunInto({{"a.bin", Body}}, true);
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, c.Earlier.size());
    const QString part = TFileRecvTransferThread::PartPath(dst() + "/a.bin", Body.size());
    if (c.Matches) {
        EXPECT_EQ(ReadFile(dst() + "/a.bin"), Body);
        EXPECT_EQ(FilesUnder(dst()), QStringList{"a.bin"});
        EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    } else {
        // The earlier file stays whole; the bytes that failed their check are the part's.
        EXPECT_EQ(ReadFile(dst() + "/a.bin"), c.Earlier);
        EXPECT_EQ(ReadFile(part), c.Earlier + Body.mid(c.Earlier.size()));
        EXPECT_EQ(FilesUnder(dst()), (QStringList{QFileInfo(part).fileName(), "a.bin"}));
        EXPECT_TRUE(fileStates.contains(qMakePair(0, int(TFileTransferThread::fsCrcFailed))));
        EXPECT_TRUE(ArrivedNames().isEmpty());
        EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stStopped});
    }
}

INSTANTIATE_TEST_SUITE_P(Earlier, ResumeFromNameTest,
                         ::testing::Values(EarlierFileCase{"TheTrueStart", Body.left(100000), true},
                                           EarlierFileCase{"AnotherFile", RandomBytes(100000, 42), false}),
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
