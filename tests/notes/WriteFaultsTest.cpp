// The note program as it runs on a person's machine when the disk fails under it: a file-size
// limit set on the running process, and a disk that takes a note file's bytes but cannot sync
// them. The program keeps running, the old note file stays as it was, the newer text stays kept
// in the note's row and the failure is logged; once the limit is lifted, its end saves the text.
#include "PlainTextRtf.h"
#include "core/RichEdit.h"
#include "core/SiteSettings.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/ProgramProcess.h"
#include "notes/NoteFiles.h"
#include "notes/NoteInfo.h"
#include "notes/NoteStore.h"
#include "platform/Programs.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace memvo;

namespace {

const QString UserId = QStringLiteral("org.kim");
const QString Code = QStringLiteral("20260102030405000ABC");
// Room for the program's start (its stores and their shared-memory files), none for the newer
// text: its note file, and the row that would keep it, both pass the limit.
constexpr qint64 Limit = 40000;

enum class TFault { FileSizeLimit, RefusedSync };

struct TWriteFaultCase
{
    const char *name;
    TFault fault;
};

void PrintTo(const TWriteFaultCase &fault, std::ostream *out)
{
    *out << fault.name;
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString PlainTextOf(const QByteArray &rtf)
{
    TRichEdit reader;
    reader.SetRtf(rtf);
    return reader.PlainText();
}

class WriteFault : public ::testing::TestWithParam<TWriteFaultCase>
{
protected:
    void TearDown() override { platform::setProgramsFolder(QString()); }

    // A stored note whose row keeps a newer text than its file: the program writes that text to
    // the file as soon as it shows the note.
    void StoreNote(const TNotePaths &paths)
    {
        paths.ForceFolders();
        ASSERT_TRUE(WriteNoteFile(paths.NoteFile(Code), RtfOf(OldText), UserId));
        TNoteInfo info;
        info.Title = QString::fromUtf8("장보기");
        info.FormRect = {40, 50, 290, 300};
        info.LastModifyDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        info.Contents = NewText;
        info.PendingRichText = RtfOf(NewText);
        info.PendingFileDigest = NoteFileDigest(paths.NoteFile(Code));
        TDm_History store;
        ASSERT_TRUE(store.OpenDatabase(paths.Database));
        ASSERT_EQ(store.SaveNote(UserId, Code, false, info), TDm_History::Inserted);
    }

    const QString OldText = QStringLiteral("the old text of the file");
    const QString NewText = QString::fromUtf8("새 내용: 지워지면 안 되는 줄입니다 ").repeated(600);
};

} // namespace

TEST_P(WriteFault, TheProgramRunsOnKeepsTheTextAndLogsTheFailure)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    const auto paths = TNotePaths::ForUser(notes.Folder("XDG_DATA_HOME") + QStringLiteral("/Tavin Messenger/"), UserId);
    ASSERT_TRUE(paths);
    StoreNote(*paths);
    const QString file = paths->NoteFile(Code);
    const QByteArray oldFile = Bytes(file);
    const bool limited = GetParam().fault == TFault::FileSizeLimit;
    if (!limited) {
        notes.env.insert(QStringLiteral("LD_PRELOAD"),
                         QCoreApplication::applicationDirPath() + QStringLiteral("/liborlin_failing_sync.so"));
        notes.env.insert(QStringLiteral("ORLIN_FAILING_FILE_SYNC"), paths->UserFolder + QLatin1Char('/'));
    }

    // The program asks the messenger at its start and then every second.
    platform::setProgramsFolder(notes.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    platform::ProgramWindow messenger(QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr);
    messenger.setCopyDataHandler([](quint32, const QByteArray &) { return qintptr(2); });
    const QString ident =
        QString::fromUtf8(SiteSettings::fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/orlin.conf"))
                              .identificationText());
    notes.Start({QStringLiteral("/run"), ident, QStringLiteral("4"), QString::fromUtf8("메모장"), UserId,
                 QString::fromUtf8("김철수"), QStringLiteral("Show")});
    // Set while the program is still starting, long before it shows its notes.
    if (limited)
        ASSERT_TRUE(setFileSizeLimitOf(pid_t(notes.process.processId()), Limit));

    const QByteArray logged = "TFrm_NewNote.SaveNote > " + Code.toLatin1();
    ASSERT_TRUE(
        WaitUntil([&] { return notes.AnyFileHolds(logged) || Bytes(file) != oldFile || !notes.Running(); }, 60000));
    ASSERT_TRUE(notes.Running()) << notes.Output().constData();
    EXPECT_TRUE(notes.AnyFileHolds(logged)) << "the failed save was not logged";
    EXPECT_EQ(Bytes(file), oldFile) << "the failed save replaced the note file";

    if (limited)
        ASSERT_TRUE(setFileSizeLimitOf(pid_t(notes.process.processId()), -1));
    EXPECT_TRUE(notes.EndsOn(SIGTERM, 20000)) << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 0);

    TDm_History store;
    TNoteInfo row;
    ASSERT_TRUE(store.OpenDatabase(paths->Database));
    ASSERT_TRUE(store.LoadNote(UserId, Code, row));
    if (limited) {
        // Saved at the end, the limit lifted: the file holds the text and the row lets it go.
        EXPECT_EQ(PlainTextOf(ReadNoteFile(file, UserId)), NewText);
        EXPECT_TRUE(row.PendingRichText.isEmpty());
    } else {
        // The disk still refuses: the row keeps the text for the next start.
        EXPECT_EQ(Bytes(file), oldFile);
        EXPECT_EQ(PlainTextOf(row.PendingRichText), NewText);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFault,
                         ::testing::Values(TWriteFaultCase{"FileSizeLimit", TFault::FileSizeLimit},
                                           TWriteFaultCase{"RefusedSync", TFault::RefusedSync}),
                         [](const auto &info) { return std::string(info.param.name); });
