// Two programs writing the same registry store at once: this test runs its own binary twice as the
// writers, each limited to the disabled writer test below and told its part through the environment.
#include "RegistryTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

using platform::Registry;

namespace {

constexpr int ValuesPerWriter = 200;
const QString RaceKey = QStringLiteral("\\Software\\Tavin Messenger\\Race");
// Set by the parent test in the environment of both writers. The folder also serves as the switch:
// while it is empty the writer test skips itself.
const char *FolderVariable = "ORLIN_REGISTRY_WRITER_FOLDER";
const char *IdVariable = "ORLIN_REGISTRY_WRITER_ID";
const char *GateVariable = "ORLIN_REGISTRY_WRITER_GATE";

// The writer's number is part of the name, so the two shares cannot collide: writer 2 at i = 5
// writes "w2_5".
QString valueName(int writer, int i)
{
    return QStringLiteral("w%1_%2").arg(writer).arg(i);
}

// Each writer waits here until both have started, so their writes overlap.
bool passGate(const QString &gate, int writer)
{
    // The file's existence is the whole signal and its content stays empty. Opening it does not
    // create the gate folder, which must already exist.
    QFile ready(QStringLiteral("%1/ready-%2").arg(gate).arg(writer));
    if (!ready.open(QIODevice::WriteOnly))
        return false;
    ready.close();
    // Turns 1 into 2 and 2 into 1, so the ids must be exactly 1 and 2.
    const QString partner = QStringLiteral("%1/ready-%2").arg(gate).arg(3 - writer);
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(partner)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

TEST(RegistryWriterProcess, DISABLED_WritesItsShare)
{
    if (qEnvironmentVariableIsEmpty(FolderVariable))
        GTEST_SKIP() << "runs only as a writer of RegistryProcesses";
    const int writer = qEnvironmentVariableIntValue(IdVariable);
    platform::setRegistryFolder(qEnvironmentVariable(FolderVariable));
    ASSERT_TRUE(passGate(qEnvironmentVariable(GateVariable), writer));

    Registry reg;
    ASSERT_TRUE(reg.openKey(RaceKey, true)); // both writers create the same key
    for (int i = 0; i < ValuesPerWriter; ++i) {
        // The check in TwoWritersAtOnceBothLand repeats this choice and these formulas, so both
        // must change together. Writer 2 stores integer 2004 at i = 4 and five bytes of value 2 at
        // i = 5.
        switch (i % 3) {
        case 0:
            reg.writeString(valueName(writer, i), QStringLiteral("값 %1 %2").arg(writer).arg(i));
            break;
        case 1:
            reg.writeInteger(valueName(writer, i), writer * 1000 + i);
            break;
        default:
            reg.writeBinary(valueName(writer, i), QByteArray(i, char(writer)));
            break;
        }
    }
}

using RegistryProcesses = RegistryFolderTest;

TEST_F(RegistryProcesses, TwoWritersAtOnceBothLand)
{
    const QString gate = dir.filePath(QStringLiteral("gate"));
    // Made before either writer starts, as a writer that cannot create its ready file fails at
    // once.
    ASSERT_TRUE(QDir().mkpath(gate));
    QProcess writers[2];
    for (int w = 1; w <= 2; ++w) {
        QProcess &p = writers[w - 1];
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(FolderVariable, folder()); // not created yet: both writers race to set the store up
        env.insert(IdVariable, QString::number(w));
        env.insert(GateVariable, gate);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RegistryWriterProcess.DISABLED_WritesItsShare"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    // Both processes are already running here, so waiting for the first does not hold the second
    // back.
    for (QProcess &p : writers) {
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray output = p.readAll();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(p.exitCode(), 0) << output.constData();
        // A zero exit code is not enough: a skipped writer, or a filter matching nothing, also
        // exits with 0. This line appears when one test really ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    }

    Registry reg;
    ASSERT_TRUE(reg.openKey(RaceKey, false));
    // 2 * 200 = 400 names; fewer would mean that one writer's values were lost to the other's.
    EXPECT_EQ(reg.valueNames().size(), 2 * ValuesPerWriter);
    for (int w = 1; w <= 2; ++w) {
        for (int i = 0; i < ValuesPerWriter; ++i) {
            const QString name = valueName(w, i);
            SCOPED_TRACE(name.toStdString());
            switch (i % 3) {
            case 0:
                EXPECT_EQ(reg.readString(name), QStringLiteral("값 %1 %2").arg(w).arg(i));
                break;
            case 1:
                EXPECT_EQ(reg.readInteger(name), w * 1000 + i);
                break;
            default:
                EXPECT_EQ(reg.readBinary(name), QByteArray(i, char(w)));
                break;
            }
        }
    }
    // Closed so that the next open starts from no key; the absolute path then leads to the parent,
    // whose subkeys are counted.
    reg.closeKey();
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Tavin Messenger"), false));
    EXPECT_EQ(reg.subKeyNames(), QStringList{QStringLiteral("Race")}); // created once, not twice
}

} // namespace
