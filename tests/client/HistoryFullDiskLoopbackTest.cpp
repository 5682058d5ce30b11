// lee's messenger against the test service with its history folder on a small disk that fills
// up. A chat line, a note lee sends and a note that arrives are shown all the same and kept in
// memory, lee is told once in a corner notice, and once space comes back all three are in the
// message box's boxes; the arrived note is acknowledged only then. What still cannot be stored
// at a sign-out or when the desktop ends the program is kept beside the settings and stored once
// at the next sign-in, which says so in a notice on screen; an automatic sign-in again after a
// lost connection keeps it in memory. Waiting notes keep to the limit of open note windows. With the
// settings and the data folders on that disk as well, what waits at the desktop's end is kept all
// the same, also under a file-size limit, on a disk that filled before the start, and when the
// disk refuses to sync the kept files, also for two runs in a row on a disk that stays full, or,
// when the disk was turned read-only, the next start says what was lost. A line that comes after
// the end closed its chat waits and is kept likewise.
#include "HistoryOnFullDisk.h"

TEST_F(HistoryOnFullDisk, AChatLineAndNotesSentAndArrivedAreStoredOnceSpaceReturns)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());

    const QString line = QStringLiteral("디스크가 가득 찼어요");
    ASSERT_TRUE(Says(chat, line));
    const QString text = QStringLiteral("가득 찬 디스크에서 보내는 쪽지");
    ASSERT_TRUE(WritesToSelf(text)) << ReadLog("ERROR").toStdString();
    ASSERT_EQ(messageServer->Notes().size(), 1);

    // The arrived note is on screen although it cannot be stored, and stays on the server.
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 8000)) << ReadLog("ERROR").toStdString();
    EXPECT_FALSE(AcknowledgedByLee());
    EXPECT_EQ(ReceivedNotes(), 0);
    EXPECT_TRUE(SentNotes().isEmpty());
    EXPECT_EQ(DialogLines(session), 0);
    // Told once, in a corner, for the three writes the full disk refused.
    ASSERT_EQ(HistoryNotices().size(), 1);
    EXPECT_TRUE(HistoryNotices().first().contains(QStringLiteral("디스크 공간이 부족")))
        << HistoryNotices().first().toStdString();
    EXPECT_TRUE(ReadLog("ERROR").contains(QStringLiteral("disk is full"))) << ReadLog("ERROR").toStdString();

    disk.release();
    EXPECT_TRUE(
        spinUntil([&] { return ReceivedNotes() == 1 && SentNotes().size() == 1 && DialogLines(session) == 1; }, 5000))
        << ReceivedNotes() << ' ' << SentNotes().size() << ' ' << DialogLines(session)
        << ReadLog("ERROR").toStdString();
    // The delivery came after the note was sent: it is not listed as failed.
    ASSERT_EQ(SentNotes().size(), 1);
    EXPECT_EQ(SentNotes().first().Status, MsgHistoryText::SendDone);
    EXPECT_TRUE(spinUntil([&] { return AcknowledgedByLee(); }, 5000));
    EXPECT_EQ(History()->PendingCount(), 0);

    // The next line goes straight in.
    ASSERT_TRUE(Says(chat, QStringLiteral("이제 괜찮아요")));
    EXPECT_EQ(DialogLines(session), 2);
    EXPECT_LE(HistoryNotices().size(), 1);
}

TEST_F(HistoryOnFullDisk, WhatWaitsAtASignOutIsKeptAndStoredOnceAtTheNextSignInAndTheArrivedNoteComesAgain)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(Says(chat, QStringLiteral("저장되지 못할 줄")));
    const QString text = QStringLiteral("다시 올 쪽지");
    ASSERT_TRUE(WritesToSelf(text));
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 8000)) << ReadLog("ERROR").toStdString();

    window->MI_File_LogoutClick();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }, 5000));
    EXPECT_TRUE(Kept()) << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(ReadLog("EVENT").contains(QStringLiteral("chat line ") + QString::fromUtf8(session)));
    EXPECT_TRUE(spinUntil([&] { return NoticeDrawn(QStringLiteral("보관해 두었습니다")) != nullptr; }, 5000))
        << HistoryNotices().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(AcknowledgedByLee());

    // With space back, the next sign-in stores what was kept, and the note left on the server
    // comes again (the sign-in hears of the notes waiting for lee and fetches them): each once.
    disk.release();
    CloseWindows();
    SignInLee();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return ReceivedNotes() == 1 && AcknowledgedByLee(); }, 10000))
        << ReceivedNotes() << ReadLog("ERROR").toStdString();
    EXPECT_EQ(DialogLines(session), 1);
    EXPECT_EQ(SentNotes().size(), 1);
    EXPECT_FALSE(Kept());
    EXPECT_TRUE(spinUntil([&] { return NoticeDrawn(QStringLiteral("저장했습니다")) != nullptr; }, 5000))
        << HistoryNotices().join(QLatin1Char('|')).toStdString();
}

// The disk mounted read-only by the next sign-in, as the kernel leaves a disk with errors: the
// sign-in goes on, a notice says the history cannot be written now, and the message-box tab
// lists the chat stored before.
TEST_F(HistoryOnFullDisk, OnADiskTurnedReadOnlyTheSignInGoesOnAndTheTabListsWhatWasStored)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(Says(chat, QStringLiteral("line-stored 저장된 줄")));
    ASSERT_TRUE(spinUntil([&] { return DialogLines(session) == 1; }, 5000)) << ReadLog("ERROR").toStdString();
    window->MI_File_LogoutClick();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }, 5000));
    CloseWindows();

    ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
    SignInLee();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return NoticeDrawn(QStringLiteral("지금은 쓸 수 없습니다")) != nullptr; }, 5000))
        << HistoryNotices().join(QLatin1Char('|')).toStdString() << ReadLog("ERROR").toStdString();
    TMessageBoxTab *tab = window->MsgBoxTab();
    ASSERT_NE(tab, nullptr);
    tab->MImg_MSGbox_Dialog_Click();
    tab->Tm_MsgBox_ViewListTimer();
    EXPECT_EQ(tab->List(TMessageBoxTab::PageDialogs)->model()->rowCount(), 1) << ReadLog("ERROR").toStdString();
    EXPECT_EQ(DialogLines(session), 1);
    ASSERT_TRUE(disk.setReadOnly(false)) << disk.error().toStdString();
}

TEST_F(HistoryOnFullDisk, WhatWaitsWhenTheDesktopEndsTheProgramIsStoredOnceAtTheNextStartWhichSaysSo)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(Says(chat, QStringLiteral("line-one 첫째 줄")));
    ASSERT_TRUE(Says(chat, QStringLiteral("line-two 둘째 줄")));
    const QString text = QStringLiteral("끝나기 전에 쓴 쪽지");
    ASSERT_TRUE(WritesToSelf(text));
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 8000)) << ReadLog("ERROR").toStdString();
    ASSERT_GE(History()->PendingCount(), 4);

    EndsAsTheDesktopEndsIt(*window);
    ASSERT_FALSE(HasFatalFailure());
    // The event loop is left; the entry lets the program go.
    window.reset();
    CloseWindows();
    EXPECT_TRUE(Kept()) << ReadLog("ERROR").toStdString();

    // The next start, with space again.
    disk.release();
    StartsAgain();
    ASSERT_FALSE(HasFatalFailure());
    const QList<THistoryPacketData> lines = StoredLines(session);
    ASSERT_EQ(lines.size(), 2) << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(Says(lines[0], "line-one") && Says(lines[1], "line-two"));
    ASSERT_EQ(SentNotes().size(), 1);
    EXPECT_EQ(SentNotes().first().Status, MsgHistoryText::SendDone);
    EXPECT_TRUE(spinUntil([&] { return ReceivedNotes() == 1 && AcknowledgedByLee(); }, 10000)) << ReceivedNotes();
    EXPECT_FALSE(Kept());
    ToldOfTwoLines(QStringLiteral("저장했습니다"));
}

// lee's own line comes back from the server only after the log-out's end closed its chat (his
// messenger's main thread was held): the history cannot take it, so it waits and is kept at the
// end like the rest, and stored at the next start.
TEST_F(HistoryOnFullDisk, ALineThatArrivesAfterTheEndClosedItsChatIsKeptAndStoredAtTheNextStart)
{
    QPointer<TFrm_Dialog> chat = ChatWithKim();
    ASSERT_FALSE(chat.isNull());
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    HeldHandOver hold(window.get(), QStringLiteral("line-late"));
    chat->MREdt_Contents->setPlainText(QStringLiteral("line-late 끝난 뒤에 온 줄"));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return hold.Holds(); }, 5000));

    EndsAsTheDesktopEndsIt(*window);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(spinUntil([&] { return chat.isNull(); }, 5000));
    hold.Release();
    ASSERT_TRUE(spinUntil([&] { return hold.HandedOver(); }, 5000));
    window.reset();
    CloseWindows();
    EXPECT_TRUE(Kept()) << ReadLog("ERROR").toStdString();

    disk.release();
    StartsAgain();
    ASSERT_FALSE(HasFatalFailure());
    const QList<THistoryPacketData> lines = StoredLines(session);
    ASSERT_EQ(lines.size(), 1) << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(Says(lines[0], "line-late"));
}

TEST_F(HistoryOnFullDisk, ASignInAgainAfterALostConnectionKeepsWhatWaitsInMemory)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(Says(chat, QStringLiteral("line-before 끊기기 전의 줄")));
    const QString text = QStringLiteral("끊기기 전에 온 쪽지");
    ASSERT_TRUE(WritesToSelf(text));
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 8000)) << ReadLog("ERROR").toStdString();
    const int waiting = History()->PendingCount();
    const auto fetches = [&] {
        return std::count_if(messageServer->ReceivedLines().cbegin(), messageServer->ReceivedLines().cend(),
                             [](const QByteArray &line) { return line.startsWith("SMV "); });
    };
    const auto fetchedBefore = fetches();

    SessionServerDropsAndComesBack();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(History()->IsOpen());
    // Nothing that waited is dropped (the chat's own leaving line may join them).
    EXPECT_GE(History()->PendingCount(), waiting);
    EXPECT_FALSE(Kept());
    EXPECT_EQ(NoticeDrawn(QStringLiteral("보관해 두었습니다")), nullptr) << "not a sign-out";
    // The note, unacknowledged, is offered again by its server: it keeps one window.
    ASSERT_TRUE(spinUntil([&] { return fetches() > fetchedBefore; }, 10000));
    // The answer to the fetch may take a moment on a loaded machine; once it is in, a second window
    // would follow at once.
    EXPECT_TRUE(spinUntil([&] { return NoteWindows(text) >= 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(NoteWindows(text), 1);

    disk.release();
    EXPECT_TRUE(spinUntil(
        [&] {
            const QList<THistoryPacketData> lines = StoredLines(session);
            return std::count_if(lines.cbegin(), lines.cend(),
                                 [](const THistoryPacketData &line) { return Says(line, "line-before"); }) == 1 &&
                   ReceivedNotes() == 1 && AcknowledgedByLee() && History()->PendingCount() == 0;
        },
        5000))
        << StoredLines(session).size() << ReceivedNotes() << ReadLog("ERROR").toStdString();
}

TEST_F(HistoryOnFullDisk, ANoteThatWaitsKeepsToTheLimitOfOpenNoteWindows)
{
    // More unread notes in lee's history than get a window of their own, from before.
    constexpr int unread = 11;
    for (int i = 1; i <= unread; ++i) {
        TMsgPacketData earlier;
        earlier.SenderID = DemoId("kim").toUtf8();
        earlier.SessionCode = "EARLIER" + QByteArray::number(i);
        earlier.UniqueCode = "U" + QByteArray::number(i);
        earlier.Packet = "MES earlier note";
        ASSERT_TRUE(History()->SaveInRecvMSG(earlier, {}, QStringLiteral(" 지난 쪽지"),
                                             QStringLiteral("2026-03-30 09:00:00"), QStringLiteral("김철수"),
                                             QStringLiteral("F:0,V:0,U:0"), QStringLiteral("지난 쪽지")));
    }
    window->CheckNewMsg(false);
    ASSERT_EQ(UserInfo->UnreadCount, unread);

    ASSERT_TRUE(disk.fill());
    const QString text = QStringLiteral("가득 찬 디스크에 온 쪽지");
    ASSERT_TRUE(WritesToSelf(text));
    // Waiting, counted among the unread notes and given no window, as when it is stored.
    EXPECT_TRUE(spinUntil([&] { return UserInfo->UnreadCount == unread + 1; }, 8000)) << UserInfo->UnreadCount;
    EXPECT_EQ(NoteWindows(text), 0);
    EXPECT_FALSE(AcknowledgedByLee());

    disk.release();
    EXPECT_TRUE(spinUntil([&] { return ReceivedNotes() == unread + 1 && AcknowledgedByLee(); }, 10000))
        << ReceivedNotes();
    EXPECT_EQ(NoteWindows(text), 0);
}

namespace {

// The default layout: lee's settings and data folders on the one disk of the history.
class HomeOnFullDisk : public HistoryOnFullDisk
{
protected:
    HomeOnFullDisk()
        : HistoryOnFullDisk(SmallFileSystem::Kind::Ext4SmallBlocks)
    {}
    void PlaceOnTheDisk() override
    {
        for (const QString &root : {platform::registryFolder() + QLatin1Char('/'), DataDir()}) {
            const QString folder = disk.path() + QStringLiteral("/kept-") + QString::number(qHash(root));
            ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(root));
            ASSERT_TRUE(QFile::link(folder, root + QStringLiteral("HistoryWaiting")));
        }
    }
    // Two lines to kim that wait for the disk.
    void SaysTwoWaitingLines(TFrm_Dialog *chat)
    {
        ASSERT_TRUE(Says(chat, QStringLiteral("line-one 첫째 줄")));
        ASSERT_TRUE(Says(chat, QStringLiteral("line-two 둘째 줄")));
        ASSERT_GE(History()->PendingCount(), 2);
    }
    // The desktop ends the program (afterTheEnd runs once it is gone), and the next start finds
    // room on the disk again.
    void EndsAndStartsAgainWithRoom(const std::function<void()> &afterTheEnd = {})
    {
        EndsAsTheDesktopEndsIt(*window);
        ASSERT_FALSE(HasFatalFailure());
        window.reset();
        CloseWindows();
        if (afterTheEnd)
            afterTheEnd();
        disk.release();
        StartsAgain();
    }
    // The session's lines that say one of texts, as stored, each once; nothing kept is left.
    void StoredOnceInOrder(const QByteArray &session, const QStringList &texts)
    {
        QStringList said;
        for (const THistoryPacketData &line : StoredLines(session))
            for (const QString &text : texts)
                if (Says(line, text.toUtf8().constData()))
                    said << text;
        EXPECT_EQ(said, texts) << ReadLog("ERROR").toStdString();
        EXPECT_FALSE(Kept());
    }
};

enum class AtTheEnd { Full, ReadOnly, FileSizeLimit };

struct EndCase
{
    const char *name;
    AtTheEnd end;
    const char *told; // what the next start says
};

class HomeFullAtTheEnd : public HomeOnFullDisk, public ::testing::WithParamInterface<EndCase>
{};

TEST_P(HomeFullAtTheEnd, WhatWaitsWhenTheDesktopEndsTheProgramIsKeptOrTheNextStartTellsItWasLost)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    SaysTwoWaitingLines(chat);
    ASSERT_FALSE(HasFatalFailure());

    std::unique_ptr<ScopedFileSizeLimit> limit;
    switch (GetParam().end) {
    case AtTheEnd::Full:
        break;
    case AtTheEnd::ReadOnly:
        // As the kernel turns it after an error of the disk, for good.
        ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
        break;
    case AtTheEnd::FileSizeLimit:
        // Smaller than what waits together, bigger than each.
        limit = std::make_unique<ScopedFileSizeLimit>(3000);
        ASSERT_TRUE(limit->isActive());
        break;
    }
    EndsAndStartsAgainWithRoom([&] { limit.reset(); });
    ASSERT_FALSE(HasFatalFailure());
    ToldOfTwoLines(QString::fromUtf8(GetParam().told));
    if (GetParam().end == AtTheEnd::ReadOnly)
        return; // nothing can be written there any more
    StoredOnceInOrder(session, {QStringLiteral("line-one"), QStringLiteral("line-two")});
}

INSTANTIATE_TEST_SUITE_P(Ends, HomeFullAtTheEnd,
                         ::testing::Values(EndCase{"Full", AtTheEnd::Full, "저장했습니다"},
                                           EndCase{"ReadOnly", AtTheEnd::ReadOnly, "보관하지 못해"},
                                           EndCase{"FileSizeLimit", AtTheEnd::FileSizeLimit, "저장했습니다"}),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The home's disk full before the start. The room an earlier run left standing, or room taken
// once the disk took a write again during the run, keeps what waits at the desktop's end.
enum class RoomFrom { AnEarlierRun, AWriteDuringTheRun };

struct FullBeforeCase
{
    const char *name;
    RoomFrom room;
};

class HomeFullBeforeTheStart : public HomeOnFullDisk, public ::testing::WithParamInterface<FullBeforeCase>
{
protected:
    // lee signs out with nothing waiting, the program ends, and starts again on the disk, full now.
    void EndAndStartOnAFullDisk()
    {
        window->MI_File_LogoutClick();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }, 5000));
        window.reset();
        CloseWindows();
        if (GetParam().room == RoomFrom::AWriteDuringTheRun)
            // No run ever left room here.
            for (const QString &file : QDir(KeptFolder()).entryList(QDir::Files))
                ASSERT_TRUE(QFile::remove(KeptFolder() + file));
        ASSERT_TRUE(disk.fill());
        StartsAgain();
    }
    static QString KeptFolder() { return platform::registryFolder() + QStringLiteral("/HistoryWaiting/"); }
};

TEST_P(HomeFullBeforeTheStart, WhatWaitsWhenTheDesktopEndsTheProgramIsStoredAtTheNextStartWhichSaysSo)
{
    EndAndStartOnAFullDisk();
    ASSERT_FALSE(HasFatalFailure());
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    if (GetParam().room == RoomFrom::AWriteDuringTheRun) {
        // Room for a moment: the line goes in, and the disk fills again.
        disk.release();
        ASSERT_TRUE(Says(chat, QStringLiteral("line-stored 저장된 줄")));
        ASSERT_TRUE(spinUntil([&] { return DialogLines(session) == 1; }, 5000)) << ReadLog("ERROR").toStdString();
        QTest::qWait(200);
        ASSERT_TRUE(Says(chat, QStringLiteral("line-stored-too 또 저장된 줄")));
        ASSERT_TRUE(disk.fill());
    }
    SaysTwoWaitingLines(chat);
    ASSERT_FALSE(HasFatalFailure());
    EndsAndStartsAgainWithRoom();
    ASSERT_FALSE(HasFatalFailure());
    ToldOfTwoLines(QStringLiteral("저장했습니다"));
    QStringList expected{"line-one", "line-two"};
    if (GetParam().room == RoomFrom::AWriteDuringTheRun)
        expected = QStringList{"line-stored ", "line-stored-too"} + expected;
    StoredOnceInOrder(session, expected);
}

INSTANTIATE_TEST_SUITE_P(Rooms, HomeFullBeforeTheStart,
                         ::testing::Values(FullBeforeCase{"LeftByAnEarlierRun", RoomFrom::AnEarlierRun},
                                           FullBeforeCase{"TakenAtAWriteDuringTheRun", RoomFrom::AWriteDuringTheRun}),
                         [](const auto &info) { return std::string(info.param.name); });

// The home's disk filled while the program did not run, and stays full for two runs in a row:
// the room the run before left standing keeps what waits at the first run's end, and what that
// end did not take of it keeps what waits at the second's, whether the space the first end freed
// is left free or another program takes it. The start that finds room again stores both, each
// once, and says nothing was lost.
enum class FreedSpace { LeftFree, TakenByAnotherProgram };

struct StaysFullCase
{
    const char *name;
    FreedSpace freed;
};

class HomeStaysFullForTwoRuns : public HomeOnFullDisk, public ::testing::WithParamInterface<StaysFullCase>
{};

TEST_P(HomeStaysFullForTwoRuns, WhatWaitsAtEachEndIsStoredOnceAtTheStartThatFindsRoom)
{
    // A run that left its room standing, then the disk filled.
    window->MI_File_LogoutClick();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }, 5000));
    window.reset();
    CloseWindows();
    ASSERT_TRUE(disk.fill());
    StartsAgain();
    ASSERT_FALSE(HasFatalFailure());

    const QStringList said[] = {{QStringLiteral("line-one 첫째 줄"), QStringLiteral("line-two 둘째 줄")},
                                {QStringLiteral("line-three 셋째 줄"), QStringLiteral("line-four 넷째 줄")}};
    QList<QByteArray> sessions;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TFrm_Dialog *chat = ChatWithKim();
        ASSERT_NE(chat, nullptr);
        sessions << chat->SessionCode;
        for (const QString &line : said[run])
            ASSERT_TRUE(Says(chat, line));
        const QString note = QStringLiteral("note-%1 가득 찬 채로 쓴 쪽지").arg(run);
        ASSERT_TRUE(WritesToSelf(note));
        ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(note) != nullptr; }, 8000))
            << ReadLog("ERROR").toStdString();
        EXPECT_EQ(DialogLines(sessions.last()), 0) << "the disk took the lines after all";

        if (run == 0) {
            // Another program ends it (as the desktop's end does; one desktop end per process).
            window->TerminateApplication();
            ASSERT_TRUE(spinUntil([&] { return window->ApplicationEnding(); }, 10000));
        } else {
            EndsAsTheDesktopEndsIt(*window);
            ASSERT_FALSE(HasFatalFailure());
        }
        window.reset();
        CloseWindows();
        EXPECT_TRUE(Kept()) << ReadLog("ERROR").toStdString();
        if (run == 0 && GetParam().freed == FreedSpace::TakenByAnotherProgram)
            ASSERT_TRUE(disk.fill());
        if (run == 1)
            disk.release();
        StartsAgain();
        ASSERT_FALSE(HasFatalFailure());
    }
    StoredOnceInOrder(sessions[0], {QStringLiteral("line-one"), QStringLiteral("line-two")});
    StoredOnceInOrder(sessions[1], {QStringLiteral("line-three"), QStringLiteral("line-four")});
    EXPECT_EQ(SentNotes().size(), 2) << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(spinUntil([&] { return ReceivedNotes() == 2 && AcknowledgedByLee(); }, 10000)) << ReceivedNotes();
    EXPECT_TRUE(spinUntil([&] { return NoticeDrawn(QStringLiteral("저장했습니다")) != nullptr; }, 5000))
        << HistoryNotices().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(HistoryNotices().filter(QStringLiteral("보관하지 못해")).isEmpty())
        << HistoryNotices().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(FreedSpace, HomeStaysFullForTwoRuns,
                         ::testing::Values(StaysFullCase{"LeftFree", FreedSpace::LeftFree},
                                           StaysFullCase{"TakenByAnotherProgram", FreedSpace::TakenByAnotherProgram}),
                         [](const auto &info) { return std::string(info.param.name); });

// The disk refuses every sync at the end (of the kept files and their folder), or only the
// folder's: the kept files, written whole, stay and are stored once at the next start, which
// says that and nothing of a loss.
enum class Refused { EverySync, TheFolderSync };

struct SyncCase
{
    const char *name;
    Refused refused;
};

class HomeRefusingSyncAtTheEnd : public HomeOnFullDisk, public ::testing::WithParamInterface<SyncCase>
{
protected:
    void TearDown() override
    {
        qunsetenv("ORLIN_FAILING_FILE_SYNC");
        qunsetenv("ORLIN_FAILING_FOLDER_SYNC");
        HomeOnFullDisk::TearDown();
    }
};

TEST_P(HomeRefusingSyncAtTheEnd, WhatWaitsIsKeptAndStoredOnceAtTheNextStartWhichSaysNothingWasLost)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    SaysTwoWaitingLines(chat);
    ASSERT_FALSE(HasFatalFailure());

    const QByteArray onTheDisk = QFileInfo(disk.path()).canonicalFilePath().toUtf8();
    qputenv("ORLIN_FAILING_FOLDER_SYNC", onTheDisk);
    if (GetParam().refused == Refused::EverySync)
        qputenv("ORLIN_FAILING_FILE_SYNC", onTheDisk);
    EndsAndStartsAgainWithRoom([&] {
        qunsetenv("ORLIN_FAILING_FILE_SYNC");
        qunsetenv("ORLIN_FAILING_FOLDER_SYNC");
        EXPECT_TRUE(Kept()) << ReadLog("ERROR").toStdString();
    });
    ASSERT_FALSE(HasFatalFailure());
    StoredOnceInOrder(session, {QStringLiteral("line-one"), QStringLiteral("line-two")});
    ToldOfTwoLines(QStringLiteral("저장했습니다"));
    EXPECT_TRUE(HistoryNotices().filter(QStringLiteral("보관하지 못해")).isEmpty())
        << HistoryNotices().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Syncs, HomeRefusingSyncAtTheEnd,
                         ::testing::Values(SyncCase{"EverySync", Refused::EverySync},
                                           SyncCase{"TheFolderSync", Refused::TheFolderSync}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The disk of lee's history is full before he signs in: no history file can be made there.
class HistoryFullAtTheSignIn : public HistoryOnFullDisk
{
protected:
    void PlaceOnTheDisk() override { ASSERT_TRUE(disk.fill()); }
};

} // namespace

TEST_F(HistoryFullAtTheSignIn, TheSignInGoesOnTheFirstLineSaysTheDiskIsFullAndGoesInOnceThereIsRoom)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(UserInfo->LoginState, 2);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(Says(chat, QStringLiteral("가득 찬 디스크에서 로그인한 뒤의 줄")));
    EXPECT_EQ(DialogLines(session), 0);
    EXPECT_TRUE(spinUntil([&] { return NoticeDrawn(QStringLiteral("디스크 공간이 부족")) != nullptr; }, 5000))
        << HistoryNotices().join(QLatin1Char('|')).toStdString() << ReadLog("ERROR").toStdString();

    disk.release();
    EXPECT_TRUE(spinUntil([&] { return DialogLines(session) == 1; }, 5000)) << ReadLog("ERROR").toStdString();
    EXPECT_EQ(UserInfo->LoginState, 2);
}
