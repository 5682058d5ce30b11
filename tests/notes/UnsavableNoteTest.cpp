// Notes that cannot be saved, made for real: a notes folder that refuses new files and a disk that
// takes nothing more (a file-size limit on this process). The person is told once, the text stays
// in the note, the old file stays as it was, the save is tried again, and at the next start the
// newest text that reached the store is the one shown. A text file saved on a full disk leaves the
// chosen file as it was; one whose folder cannot be synced is told as written but unconfirmed. A
// text the whole store refused until the end is offered back at the next start.
#include "ImmutablePath.h"
#include "MemvoFixture.h"
#include "core/Cp949.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/SmallFileSystem.h"
#include "notes/NoteFiles.h"
#include "notes/NoteStore.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

using namespace memvo;

namespace {

// Below the size of any note file and of a database page: no file may grow past it.
constexpr qint64 FullDiskLimit = 64;

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

enum class TFailure { ReadOnlyFolder, FullDisk };

struct TUnsavableCase
{
    const char *name;
    TFailure failure;
    bool newNote;     // made while the failure holds, with more than the row's 500 bytes
    bool fixedBefore; // the failure ends before the program does
};

void PrintTo(const TUnsavableCase &unsavable, std::ostream *out)
{
    *out << unsavable.name;
}

class FailingStore : public MemvoFixture
{
protected:
    void TearDown() override
    {
        Repair();
        MemvoFixture::TearDown();
    }

    QString UserFolder() const { return TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"))->UserFolder; }
    QString NoteFile(const QString &code) const
    {
        return TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"))->NoteFile(code);
    }

    void Break(TFailure failure)
    {
        if (failure == TFailure::ReadOnlyFolder) {
            ASSERT_TRUE(QFile::setPermissions(UserFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // Root writes into any folder: an immutable one takes no new file even from root.
            if (::geteuid() == 0)
                SetImmutable(UserFolder(), true);
            QFile probe(UserFolder() + QStringLiteral("/probe"));
            ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder still takes new files";
            readOnly = true;
        } else {
            limit = std::make_unique<ScopedFileSizeLimit>(FullDiskLimit);
            ASSERT_TRUE(limit->isActive());
        }
    }
    void Repair()
    {
        limit.reset();
        if (!std::exchange(readOnly, false))
            return;
        if (::geteuid() == 0)
            SetImmutable(UserFolder(), false);
        QFile::setPermissions(UserFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A new note from the manager, past its first show.
    TFrm_NewNote *NewNote()
    {
        program->findChild<QPushButton *>("Btn_NewNote")->click();
        TFrm_NewNote *note = TFrm_NewNote::NoteWindows().last();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        return note;
    }
    // The editor's text with its line ends as typed.
    static QString Shown(const TFrm_NewNote *note)
    {
        return note->Editor()->PlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    static void Type(TFrm_NewNote *note, const QString &text)
    {
        note->Editor()->moveCursor(QTextCursor::End);
        note->Editor()->insertPlainText(text);
    }
    // Several retries of the failed save, and a keystroke's save.
    void LetRetriesRun(TFrm_NewNote *note)
    {
        const QTimer *retry = note->findChild<QTimer *>("Tm_RetrySave");
        ASSERT_TRUE(retry && retry->isActive());
        QTest::qWait(retry->interval() * 3);
        Type(note, QStringLiteral("."));
        QTest::qWait(retry->interval() * 2);
    }
    // The program ended and gone, then the failure ended, then a new start.
    TFrm_NewNote *Restart(const QString &code)
    {
        program->EndProgram(QStringLiteral("test"));
        program.reset();
        Repair();
        Start();
        TFrm_NewNote *note = TFrm_NewNote::FindNote(code);
        if (note)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        return note;
    }

    std::unique_ptr<ScopedFileSizeLimit> limit;
    bool readOnly = false;
};

class UnsavableNote : public FailingStore, public ::testing::WithParamInterface<TUnsavableCase>
{};

} // namespace

TEST_P(UnsavableNote, IsToldOnceKeptAndNeverOverruledByAnOlderFile)
{
    const TUnsavableCase &c = GetParam();
    const QString oldText = QString::fromUtf8("첫 줄");
    // A line of 64 code-page bytes: eight of them pass the row's 500.
    const QString line = QString::fromUtf8("\n둘째 줄: 지워지면 안 되는 내용입니다 0123456789 abcdefghij");
    Start();
    TFrm_NewNote *note = nullptr;
    QByteArray oldFile;
    if (!c.newNote) {
        note = StoredNote(oldText);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(NoteFile(note->Code())); }));
        oldFile = Bytes(NoteFile(note->Code()));
    }
    notices.clear();
    Break(c.failure);
    if (c.newNote)
        note = NewNote();
    const QString code = note->Code();
    const QString typed = c.newNote ? line.repeated(8) : line;
    Type(note, typed);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); })) << "the failure was not told";
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("저장하지 못했습니다"))) << notices[0].toStdString();
    EXPECT_FALSE(notices[0].section(QString::fromUtf8("이유: "), 1).section(QLatin1Char('\r'), 0, 0).isEmpty())
        << "no reason: " << notices[0].toStdString();
    // Under the file-size limit the database's failure gives the system's reason, as the file's
    // does, not SQLite's "disk I/O error".
    if (c.failure == TFailure::FullDisk)
        EXPECT_TRUE(notices[0].contains(QString::fromUtf8("이유: File too large"))) << notices[0].toStdString();
    LetRetriesRun(note);
    EXPECT_EQ(notices.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Shown(note).contains(typed));
    EXPECT_TRUE(note->SavePending());
    if (!c.newNote)
        EXPECT_EQ(Bytes(NoteFile(code)), oldFile) << "the failed save changed the old file";

    const bool kept = c.failure == TFailure::ReadOnlyFolder || c.fixedBefore;
    if (c.fixedBefore) {
        Repair();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note->SavePending(); })) << "not saved once it could be";
        TRichEdit reader;
        reader.SetRtf(ReadNoteFile(NoteFile(code), QStringLiteral("org.kim")));
        EXPECT_TRUE(reader.PlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).contains(typed));
        // A success ends the failure: a new one is told again.
        Break(c.failure);
        Type(note, QStringLiteral("!"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == 2; }));
        Repair();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note->SavePending(); }));
    }
    notices.clear();
    program->EndProgram(QStringLiteral("test"));
    // The end asks nobody anything: nobody may be there to answer.
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QStringLiteral(" | ")).toStdString();

    TFrm_NewNote *again = Restart(code);
    // A text kept somewhere is never named as lost. (One kept nowhere is named at the next start
    // when the settings could take the note of it; here the limit held for them too.)
    if (kept)
        EXPECT_TRUE(notices.filter(QString::fromUtf8("저장하지 못했습니다")).isEmpty())
            << notices.join(QStringLiteral(" | ")).toStdString();
    if (kept) {
        ASSERT_TRUE(again) << "the note was not stored";
        EXPECT_TRUE(Shown(again).contains(typed)) << Shown(again).toStdString();
        // The row's text reached the file once the folder took it again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !again->SavePending(); }));
        TRichEdit reader;
        reader.SetRtf(ReadNoteFile(NoteFile(code), QStringLiteral("org.kim")));
        EXPECT_EQ(reader.PlainText(), again->Editor()->PlainText());
    } else if (c.newNote) {
        EXPECT_FALSE(again);
    } else {
        ASSERT_TRUE(again);
        EXPECT_EQ(Shown(again), oldText);
        EXPECT_EQ(Bytes(NoteFile(code)), oldFile);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnsavableNote,
    ::testing::Values(TUnsavableCase{"ReadOnlyFolderStoredNote", TFailure::ReadOnlyFolder, false, false},
                      TUnsavableCase{"ReadOnlyFolderLongNewNote", TFailure::ReadOnlyFolder, true, false},
                      TUnsavableCase{"FullDiskStoredNoteSpaceBack", TFailure::FullDisk, false, true},
                      TUnsavableCase{"FullDiskNewNoteSpaceBack", TFailure::FullDisk, true, true},
                      TUnsavableCase{"FullDiskStoredNoteUntilTheEnd", TFailure::FullDisk, false, false},
                      TUnsavableCase{"FullDiskNewNoteUntilTheEnd", TFailure::FullDisk, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Closed while its text is kept nowhere, a note stays open and says why; once saved it closes.
TEST_F(FailingStore, ANoteWhoseTextIsKeptNowhereStaysOpenWhenClosed)
{
    Start();
    Break(TFailure::FullDisk);
    TFrm_NewNote *note = NewNote();
    const QString code = note->Code();
    Type(note, QStringLiteral("made on a full disk"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->TextUnsaved(); }));
    EXPECT_TRUE(note->findChild<QLabel *>("Lbl_LastModifyDate")->text().startsWith(QString::fromUtf8("저장하지 못함")));
    notices.clear();
    EXPECT_FALSE(note->close());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("창을 닫지 않았습니다")));
    Repair();
    EXPECT_TRUE(note->close());
    TDm_History store;
    TNoteInfo row;
    ASSERT_TRUE(store.OpenDatabase(TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"))->Database));
    ASSERT_TRUE(store.LoadNote(QStringLiteral("org.kim"), code, row));
    EXPECT_EQ(row.Contents, QStringLiteral("made on a full disk"));
}

// Only the row fails (a file-size limit that the short note file stays under and the database's
// log does not): the note's file holds the text, which comes back at the next start, so it is
// told as kept, the note closes, and nothing is named as lost.
TEST_F(FailingStore, ATextItsFileTookIsToldAsKeptWhenOnlyTheRowFails)
{
    // Under one database page with its frame header, above the short note's file.
    constexpr qint64 RowOnlyLimit = 4000;
    Start();
    TFrm_NewNote *note = StoredNote(QStringLiteral("first"));
    const QString code = note->Code();
    // The row and the file are there before the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1 && QFile::exists(NoteFile(code)) && !note->SavePending(); }));
    notices.clear();
    limit = std::make_unique<ScopedFileSizeLimit>(RowOnlyLimit);
    ASSERT_TRUE(limit->isActive());
    Type(note, QStringLiteral(" kept in the file"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); })) << "the failure was not told";
    EXPECT_TRUE(note->SavePending());
    TRichEdit reader;
    reader.SetRtf(ReadNoteFile(NoteFile(code), QStringLiteral("org.kim")));
    ASSERT_EQ(reader.PlainText(), QStringLiteral("first kept in the file")) << "the file did not take the text";
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("메모 파일에 저장했으므로"))) << notices[0].toStdString();
    EXPECT_FALSE(note->TextUnsaved());
    EXPECT_TRUE(note->findChild<QLabel *>("Lbl_LastModifyDate")->text().startsWith(QString::fromUtf8("최종 수정")));

    notices.clear();
    program->EndProgram(QStringLiteral("test"));
    TFrm_NewNote *again = Restart(code);
    EXPECT_TRUE(notices.filter(QString::fromUtf8("저장하지 못했습니다")).isEmpty())
        << notices.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(again);
    EXPECT_EQ(Shown(again), QStringLiteral("first kept in the file"));
}

// A text file saved where the disk is full: the chosen file keeps its old bytes and the person is
// told; with the space back the whole text is written.
TEST_F(FailingStore, ATextFileSavedOnAFullDiskKeepsItsOldContentAndIsTold)
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    const QString path = disk.path() + QStringLiteral("/exported.txt");
    const QByteArray old = Cp949::fromUnicode(QString::fromUtf8("예전 내용\r\n"));
    QFile previous(path);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    ASSERT_EQ(previous.write(old), old.size());
    previous.close();
    Start();
    // More than a page: even the space of the old file, once cut, cannot take it.
    const QString text = QString::fromUtf8("내보낼 메모의 긴 내용입니다. ").repeated(400);
    TFrm_NewNote *note = StoredNote(text);
    program->Context().ChooseTextFile = [&](bool save, const QString &) {
        return save ? path : QString();
    };
    ASSERT_TRUE(disk.fill());
    notices.clear();
    note->SaveTextFile();
    EXPECT_EQ(Bytes(path), old);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("텍스트 파일을 저장하지 못했습니다")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("원래 있던 파일은 바뀌지 않았습니다")));

    disk.release();
    notices.clear();
    note->SaveTextFile();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Bytes(path), Cp949::fromUnicode(note->Editor()->PlainText()));
}

// A text file whose folder cannot be synced after the new file took the old one's place: the new
// text is there, and the person is told so (and that the disk did not confirm it), never that
// the old file stayed as it was.
TEST_F(FailingStore, ATextFileWhoseFolderSyncFailsIsToldAsWrittenButUnconfirmed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("exported.txt"));
    Start();
    TFrm_NewNote *note = StoredNote(QString::fromUtf8("동기화되지 않는 폴더로 내보낸 메모"));
    program->Context().ChooseTextFile = [&](bool save, const QString &) {
        return save ? path : QString();
    };
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an older file" : "a new file");
        qputenv("ORLIN_FAILING_FOLDER_SYNC", QFile::encodeName(folder.path()));
        notices.clear();
        note->SaveTextFile();
        qunsetenv("ORLIN_FAILING_FOLDER_SYNC");
        EXPECT_EQ(Bytes(path), Cp949::fromUnicode(note->Editor()->PlainText()));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QString::fromUtf8("텍스트 파일을 저장했지만"))) << notices[0].toStdString();
        EXPECT_FALSE(notices[0].contains(QString::fromUtf8("원래 있던 파일은 바뀌지 않았습니다")));
        EXPECT_FALSE(notices[0].contains(QString::fromUtf8("저장하지 못했습니다")));
        note->Editor()->setPlainText(QStringLiteral("a newer text"));
    }
}

// A line typed into a stored note while its whole store refuses writes (the database and the note
// folder): the end keeps the text with the settings, and the next start shows the note with that
// line, stores it and says so, once.
TEST_F(FailingStore, ALineTypedWhileTheStoreRefusesIsOfferedBackAtTheNextStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root sets the immutable flag";
    Start();
    TFrm_NewNote *note = StoredNote(QStringLiteral("stored before"));
    const QString code = note->Code();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(NoteFile(code)); }));
    const TNotePaths paths = *TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"));
    // The store keeps no log or index beside the database while it runs: nothing of it is mapped.
    for (const char *suffix : {"-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(paths.Database + QLatin1String(suffix))) << suffix;
    const QStringList broken = {paths.Database, paths.UserFolder};
    const auto repair = qScopeGuard([&] {
        for (const QString &path : broken)
            SetImmutable(path, false);
    });
    for (const QString &path : broken)
        ASSERT_TRUE(SetImmutable(path, true)) << path.toStdString();

    const QString line = QStringLiteral("\na line typed while nothing stores it");
    Type(note, line);
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->TextUnsaved(); }));
    program->EndProgram(QStringLiteral("test"));
    program.reset();
    for (const QString &path : broken)
        SetImmutable(path, false);

    notices.clear();
    Start();
    TFrm_NewNote *again = TFrm_NewNote::FindNote(code);
    ASSERT_TRUE(again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->findChild<QTimer *>("Tm_Start")->isActive(); }));
    EXPECT_EQ(Shown(again), QStringLiteral("stored before") + line);
    const QStringList told = notices.filter(QString::fromUtf8("따로 보관해 두었습니다"));
    ASSERT_EQ(told.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("stored before a line typed"))) << told[0].toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->SavePending(); }));
    TRichEdit reader;
    reader.SetRtf(ReadNoteFile(NoteFile(code), QStringLiteral("org.kim")));
    EXPECT_EQ(reader.PlainText(), again->Editor()->PlainText());

    program.reset();
    notices.clear();
    Start();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QStringLiteral(" | ")).toStdString();
    again = TFrm_NewNote::FindNote(code);
    ASSERT_TRUE(again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->findChild<QTimer *>("Tm_Start")->isActive(); }));
    EXPECT_EQ(Shown(again), QStringLiteral("stored before") + line);
}
