// A note lee writes to himself arrives while his history's disk is full: it is shown, and he reads
// it, which tells the sender once. Stored later (by the retry once there is room, or by the next
// sign-in from what the sign-out kept), it is acknowledged then, and the server's offering it
// again opens no second window: the sender hears once that it was read.
#include "HistoryOnFullDisk.h"
#include "testserver/SessionCommandService.h"

#include <algorithm>

namespace {

enum class Stored { WithRoom, ByTheRetry, AtTheNextSignIn };

struct OfferCase
{
    const char *name;
    Stored road;
    int windowsAfter; // note windows showing it once it is stored and acknowledged
};

class NoteOfferedAgain : public HistoryOnFullDisk, public ::testing::WithParamInterface<OfferCase>
{
protected:
    NoteOfferedAgain()
        : HistoryOnFullDisk(SmallFileSystem::Kind::Tmpfs, orlin::test::Loopback(236))
    {}
    // The read receipts lee's messenger sent (the server's own lines carry a kind).
    int Receipts() const
    {
        const QByteArrayList lines = service->Commands().Confirmations();
        return int(
            std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("MCF  "); }));
    }
    // lee reads the note as a person does: its window becomes the active one.
    bool Reads(TFrm_RecvMsg *note)
    {
        const int before = Receipts();
        note->activateWindow();
        return spinUntil([&] { return Receipts() > before; }, 5000);
    }
};

} // namespace

TEST_P(NoteOfferedAgain, TheNoteIsShownOnceAndItsSenderHearsOnceThatItWasRead)
{
    const QString text = QStringLiteral("한 번만 열릴 쪽지");
    if (GetParam().road != Stored::WithRoom)
        ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(WritesToSelf(text)) << ReadLog("ERROR").toStdString();
    TFrm_RecvMsg *note = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (note = NoteWindowShowing(text)) != nullptr; }, 8000))
        << ReadLog("ERROR").toStdString();
    ASSERT_TRUE(Reads(note));
    ASSERT_EQ(Receipts(), 1);

    switch (GetParam().road) {
    case Stored::WithRoom:
        break;
    case Stored::ByTheRetry:
        EXPECT_FALSE(AcknowledgedByLee());
        disk.release();
        break;
    case Stored::AtTheNextSignIn:
        EXPECT_FALSE(AcknowledgedByLee());
        window->MI_File_LogoutClick();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }, 5000));
        ASSERT_TRUE(Kept()) << ReadLog("ERROR").toStdString();
        disk.release();
        CloseWindows();
        SignInLee();
        ASSERT_FALSE(HasFatalFailure());
        break;
    }
    ASSERT_TRUE(spinUntil([&] { return ReceivedNotes() == 1 && AcknowledgedByLee(); }, 10000))
        << ReceivedNotes() << ReadLog("ERROR").toStdString();

    // Whatever window shows it now is read as well: none tells the sender a second time.
    EXPECT_EQ(NoteWindows(text), GetParam().windowsAfter);
    for (TFrm_RecvMsg *shown : std::vector<TFrm_RecvMsg *>(TFrm_RecvMsg::Forms()))
        if (!shown->Closing && shown->MREdt_Contents->PlainText().contains(text))
            shown->activateWindow();
    EXPECT_FALSE(spinUntil([&] { return Receipts() > 1; }, 500));
    EXPECT_EQ(Receipts(), 1) << service->Commands().Confirmations().join('|').toStdString();
    EXPECT_EQ(ReceivedNotes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteOfferedAgain,
                         ::testing::Values(OfferCase{"ReadWithRoom", Stored::WithRoom, 1},
                                           OfferCase{"ReadOnAFullHomeStoredByTheRetry", Stored::ByTheRetry, 1},
                                           OfferCase{"ReadOnAFullHomeStoredAtTheNextSignIn", Stored::AtTheNextSignIn,
                                                     0}),
                         [](const auto &info) { return std::string(info.param.name); });
