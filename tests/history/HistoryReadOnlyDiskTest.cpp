// The history's disk mounted read-only at the sign-in, as the kernel leaves a disk with errors:
// the message box, the main window's lists and the backup's copy show every stored note and
// chat, a corner notice says the file cannot be written now, a chat line that arrives meanwhile
// waits in memory, and once the disk takes writes it is stored and the box reads the file as it
// is then. Whether the last run folded its log in, ended before it could (its last commits only
// in the log), or left the file with a rollback journal (an earlier release's file; the control).
#include "MessageBoxWindowFixture.h"
#include "fakes/SmallFileSystem.h"
#include "history/DialogFileModels.h"
#include "history/HistoryBackupFile.h"
#include "platform/SqliteDb.h"

#include <QTest>
#include <sqlite3.h>

namespace {

enum class LeftAs { LogFolded, LogWithCommits, RollbackJournal };

struct Case
{
    const char *name;
    LeftAs left;
};

class ReadOnlyDiskFixture : public MessageBoxWindowFixture
{
protected:
    explicit ReadOnlyDiskFixture(SmallFileSystem::Kind kind = SmallFileSystem::Kind::Tmpfs)
        : disk(4 * 1024 * 1024, kind)
    {}
    void SetUp() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_TRUE(QFile::link(disk.path(), data.path() + QStringLiteral("/history")));
        MessageBoxWindowFixture::SetUp();
        history.SetDialogAutoSave([] { return 1; });
        history.SetKeptRoot(settings.path());
        history.SetTroubleNotice([this](const QString &text) { told << text; });
        history.SetRetryInterval(std::chrono::milliseconds(50));
    }
    void TearDown() override
    {
        if (disk.isMounted())
            disk.setReadOnly(false);
        MessageBoxWindowFixture::TearDown();
    }

    bool Receive(const char *unique)
    {
        Note note;
        note.session = unique;
        note.unique = unique;
        return MessageBoxWindowFixture::Receive(note);
    }
    bool Line(const char *unique)
    {
        return history.SaveInDialog(QStringLiteral("D1"), QStringLiteral("org.kim"), QStringLiteral("P"),
                                    QByteArray("DLG packet ") + unique, QString::fromLatin1(unique),
                                    QStringLiteral("김 님의 말"), QStringLiteral("first"), Recent(10),
                                    {{QStringLiteral("org.kim"), QStringLiteral("김"), QStringLiteral("R")},
                                     {QStringLiteral("org.me"), QStringLiteral("나"), QStringLiteral("R")}},
                                    QString::fromLatin1(unique) + QStringLiteral(" 안녕"));
    }

    // What the message box's received notes and chats list, and the main window's lists.
    void ListsShow(TFrm_History *form, int notes, int lines)
    {
        ChooseBox(form, 102);
        EXPECT_EQ(form->NoteModel()->Count(), notes);
        ChooseBox(form, 201);
        EXPECT_EQ(form->DialogModel()->Count(), 1);
        QList<TMsgHistory> received;
        EXPECT_TRUE(history.ListInRecvMSG_Main(TNoteFilter(), received));
        EXPECT_EQ(received.size(), notes);
        QList<TDialogHistory> chats;
        EXPECT_TRUE(history.ListInDialog_Main(TNoteFilter(), chats));
        EXPECT_EQ(chats.size(), 1);
        int skip = 0;
        QStringList senders;
        QList<THistoryPacketData> stored;
        history.ViewInDialog(QStringLiteral("D1"), skip, senders, stored);
        EXPECT_EQ(stored.size(), lines);
    }

    QTemporaryDir settings;
    SmallFileSystem disk;
    QStringList told;
};

class HistoryReadOnlyDisk : public ReadOnlyDiskFixture, public ::testing::WithParamInterface<Case>
{
protected:
    // Two notes and a chat of two lines; the file as the run before left it.
    void StoredByTheRunBefore()
    {
        ASSERT_TRUE(Receive("U1"));
        ASSERT_TRUE(Receive("U2"));
        ASSERT_TRUE(Line("L1"));
        ASSERT_TRUE(Line("L2"));
        const QString file = history.DatabasePath();
        const QString log = file + QStringLiteral("-wal");
        const QString kept = settings.filePath(QStringLiteral("crash"));
        if (GetParam().left == LeftAs::LogWithCommits) {
            // What lies on the disk when the program ends before its log is folded in.
            ASSERT_GT(QFileInfo(log).size(), 0);
            ASSERT_TRUE(QDir().mkpath(kept));
            ASSERT_TRUE(QFile::copy(file, kept + QStringLiteral("/db")));
            ASSERT_TRUE(QFile::copy(log, kept + QStringLiteral("/wal")));
        }
        history.Logout(false);
        if (GetParam().left == LeftAs::LogWithCommits) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QFile::copy(kept + QStringLiteral("/db"), file));
            ASSERT_TRUE(QFile::copy(kept + QStringLiteral("/wal"), log));
        }
        if (GetParam().left == LeftAs::RollbackJournal) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        ASSERT_EQ(QFileInfo(log).size() > 0, GetParam().left == LeftAs::LogWithCommits);
    }
};

TEST_P(HistoryReadOnlyDisk, WhatIsStoredIsShownAndWhatArrivesIsStoredOnceTheDiskTakesWrites)
{
    StoredByTheRunBefore();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();

    told.clear();
    history.Logon();
    ASSERT_TRUE(history.IsOpen());
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    ListsShow(form, 2, 2);
    // The backup's copy reads it as well.
    const QString copy = settings.filePath(QStringLiteral("copy.db"));
    QString reason;
    EXPECT_TRUE(HistoryBackupFile::Snapshot(history.DatabasePath(), copy, {}, reason)) << reason.toStdString();
    {
        platform::SqliteDb snapshot(copy, platform::SqliteDb::OpenMode::ReadOnly);
        auto notes = snapshot.prepare("select count(*) from RECVMSG7");
        EXPECT_TRUE(notes.step() && notes.columnInt(0) == 2);
    }
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("쓸 수 없습니다"))) << told.first().toStdString();

    // A line that arrives meanwhile waits, told no more.
    ASSERT_TRUE(Line("L3"));
    EXPECT_EQ(history.PendingCount(), 1);
    QTest::qWait(200); // tried again and again while the disk refuses
    EXPECT_EQ(history.PendingCount(), 1);
    EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(disk.setReadOnly(false)) << disk.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.PendingCount() == 0; }, 5000));
    ASSERT_TRUE(Receive("U3"));
    ListsShow(form, 3, 3);
}

INSTANTIATE_TEST_SUITE_P(Left, HistoryReadOnlyDisk,
                         ::testing::Values(Case{"LogFolded", LeftAs::LogFolded},
                                           Case{"LogWithCommits", LeftAs::LogWithCommits},
                                           Case{"RollbackJournal", LeftAs::RollbackJournal}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// A real disk's file system that the kernel turns read-only after an error of the disk while the
// messenger runs, before its log is folded in: the next sign-in shows all of it.
class HistoryDiskTurnedReadOnly : public ReadOnlyDiskFixture
{
protected:
    HistoryDiskTurnedReadOnly()
        : ReadOnlyDiskFixture(SmallFileSystem::Kind::Ext4SmallBlocks)
    {}
};

TEST_F(HistoryDiskTurnedReadOnly, TheNextSignInShowsWhatWasStoredBeforeTheError)
{
    ASSERT_TRUE(Receive("U1"));
    ASSERT_TRUE(Receive("U2"));
    ASSERT_TRUE(Line("L1"));
    ASSERT_TRUE(Line("L2"));
    ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
    history.Logout(false);
    ASSERT_GT(QFileInfo(data.filePath(QStringLiteral("history/ORG.ME.db-wal"))).size(), 0);

    told.clear();
    history.Logon();
    ASSERT_TRUE(history.IsOpen());
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    ListsShow(form, 2, 2);
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("쓸 수 없습니다"))) << told.first().toStdString();
}

} // namespace

namespace {

// A protect or important mark changed in the message box while the history's disk takes no
// writes is refused: the box, the note windows and the main window's list keep the mark the
// history holds, also when the box reads it anew; once the disk takes writes, the same click
// changes it.
class HistoryReadOnlyDiskMarks : public ReadOnlyDiskFixture
{
protected:
    static void Select(QTreeView *list)
    {
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Protect and important of the note, protect of the chat, as the box shows them right after a
    // click on each; calls holds what the box told the note windows and the main window's list of them.
    QString ClickEach(TFrm_History *form, QStringList &calls)
    {
        services->Calls.clear();
        ChooseBox(form, 102);
        Select(form->LV_List_MSG);
        form->MImg_ProtectClick();
        form->MImg_ImportantClick();
        const TMsgHistory &note = form->NoteModel()->At(0);
        QString shown = QStringLiteral("%1 %2").arg(note.Protect).arg(note.Important);
        ChooseBox(form, 201);
        Select(form->LV_List_Dialog);
        form->MImg_ProtectClick();
        shown += QStringLiteral(" %1").arg(form->DialogModel()->At(0).Protect);
        calls.clear();
        for (const QString &call : std::as_const(services->Calls))
            if (call.contains(QStringLiteral("Protect")) || call.contains(QStringLiteral("Important")))
                calls << call;
        return shown;
    }
    static QString Shown(TFrm_History *form)
    {
        ChooseBox(form, 102);
        const TMsgHistory &note = form->NoteModel()->At(0);
        const QString shown = QStringLiteral("%1 %2").arg(note.Protect).arg(note.Important);
        ChooseBox(form, 201);
        return shown + QStringLiteral(" %1").arg(form->DialogModel()->At(0).Protect);
    }
};

TEST_F(HistoryReadOnlyDiskMarks, ARefusedMarkIsNeverShownAsChanged)
{
    ASSERT_TRUE(Receive("U1"));
    ASSERT_TRUE(Line("L1"));
    const QString sender = QStringLiteral("org.kim"), key = QStringLiteral("U1");
    ASSERT_EQ(history.ProtectInRecvMsg(sender, key, key), 1);
    ASSERT_EQ(history.ImportantInRecvMsg(sender, key, key), 1);
    ASSERT_EQ(history.ProtectInDialog(QStringLiteral("D1")), 1);
    history.Logout(false);
    ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
    history.Logon();
    ASSERT_TRUE(history.IsOpen());
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Shown(form), QStringLiteral("1 1 1"));

    QStringList calls;
    EXPECT_EQ(ClickEach(form, calls), QStringLiteral("1 1 1"));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Shown(form), QStringLiteral("1 1 1"));
    // The note window's own protect answers the same way.
    EXPECT_EQ(history.ProtectInRecvMsg(sender, key, key), -1);

    // The control: a line stored once the disk takes writes opens the file for writing.
    ASSERT_TRUE(disk.setReadOnly(false)) << disk.error().toStdString();
    ASSERT_TRUE(Line("L2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.PendingCount() == 0; }, 5000));
    EXPECT_EQ(ClickEach(form, calls), QStringLiteral("0 0 0"));
    EXPECT_EQ(calls.size(), 5) << calls.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Shown(form), QStringLiteral("0 0 0"));
}

} // namespace
