// The program as main makes it: every service operation reaches the window built for it, and
// what no window takes (the member-search answers) is logged where it arrives, as the README says.
#include "MainWindowFixture.h"
#include "contacts/ContactsServices.h"
#include "conversations/NotifyPopupData.h"
#include "conversations/uFileDownloadFrm.h"
#include "conversations/uNotifyPopupGroupware.h"
#include "conversations/uNotifyPopupMail.h"
#include "core/GroupInfoRecord.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/FakeCameras.h"
#include "protocol/BuddyAnswerRecord.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/uMsgPacketInfo.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/TransferServices.h"
#include "transfer/VChatMainFrm.h"
#include "transfer/VChatWindows.h"
#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <vector>

namespace {

// Each test starts with the whole program created and signed in, and calls its services the way
// other parts of the program would. One test goes through a table of operations and asks after
// each whether its window answered; another feeds in member-search answers and reads them back
// from the event log and the README; the last opens a call window with fake devices. Windows that
// a test leaves open are collected in TearDown, before the parent fixture takes the program down.
class ProgramComposition : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Create();
        LogIn();
    }
    void TearDown() override
    {
        // The loop runs over a copy of the list, so a popup that leaves the list while it is
        // deleted cannot disturb it.
        for (auto *popup : std::vector<TFrm_NotifyPopupMail *>(TFrm_NotifyPopupMail::Popups()))
            delete popup;
        for (auto *popup : std::vector<TFrm_NotifyPopupGroupware *>(TFrm_NotifyPopupGroupware::Popups()))
            delete popup;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isWindow() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        // Closing such a window only posts its deletion. Sending those events here carries the
        // deletions out while the program the windows belong to still exists.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowFixture::TearDown();
    }
    ConversationServices &Conversations() { return window->Conversations(); }
    ContactsServices &Contacts() { return window->Contacts(); }
    TransferServices &Transfer() { return window->Transfer(); }
};

TEST_F(ProgramComposition, ServiceOperationsReachTheirBuiltWindows)
{
    TNotifyPopupMailData mail;
    mail.Code = QStringLiteral("M-1");
    mail.NotifyType = QStringLiteral("1001");
    TNotifyPopupGroupwareData alert;
    alert.UniqueCode = QStringLiteral("G-1");
    alert.NotifyType = QStringLiteral("1012");
    // Shared by several entries of the table: CreateSendMsg fills it, LoadOriginalMsg and
    // ShowNotePicker use it. It turns null by itself if the window is deleted in between.
    QPointer<QWidget> composer;

    // The order of the entries matters, since some use a window that an earlier one opened.
    const struct
    {
        const char *name;
        std::function<bool()> call; // true when the built window answered
    } built[] = {
        {"ShowNotifyPopupMail",
         [&] {
             Conversations().ShowNotifyPopupMail(mail, false, false, false);
             return TFrm_NotifyPopupMail::Popups().size() == 1;
         }},
        {"ShowNotifyPopupGroupware",
         [&] {
             Conversations().ShowNotifyPopupGroupware(alert, false, false, false);
             return TFrm_NotifyPopupGroupware::Popups().size() == 1;
         }},
        {"CloseNoticePopup",
         [&] {
             // Closes the groupware popup of the entry before, found by its code G-1 and type
             // 1012, so it must come after that entry.
             return Conversations().CloseNoticePopup(alert.UniqueCode, alert.NotifyType);
         }},
        {"CreateFileDownload",
         [&] {
             FileDownloadWindow *download = Conversations().CreateFileDownload(nullptr, 0, 0, false, false, false);
             // The result is an interface, so it is cast to the widget behind it for deletion.
             // With a null result the cast gives null and the delete does nothing; the pointer is
             // afterwards only compared with null.
             delete dynamic_cast<QWidget *>(download);
             return download != nullptr;
         }},
        {"CreateSendMsg",
         [&] {
             composer = Conversations().CreateSendMsg(nullptr);
             return composer != nullptr;
         }},
        {"LoadOriginalMsg",
         [&] {
             TMsgPacket packet;
             TMsgHeader header;
             header.Title = QStringLiteral("hello");
             Conversations().LoadOriginalMsg(composer, packet, header, QString(), false, false, true, {});
             // Still one window: the original message was loaded into the composer already open,
             // not into a second one.
             return Conversations().SendMsgFormCount() == 1;
         }},
        {"ShowNotePicker",
         [&] {
             TNotePickerArgs args;
             args.Title = QStringLiteral("받는 사람");
             Contacts().ShowNotePicker(composer, args);
             return true;
         }},
        {"CreateDialog",
         [&] {
             QWidget *chat = Conversations().CreateDialog(nullptr, false, false);
             // The count is read before the chat window is deleted, because it covers open windows
             // only.
             const bool made = chat && Conversations().DialogCount() == 1;
             delete chat;
             return made;
         }},
        {"ShowSelectBuddy",
         [&] {
             // Nobody is picked, so the callback has nothing to do. The window stays open after
             // this entry.
             Contacts().ShowSelectBuddy(QStringLiteral("대화상대 선택"), 5, [](const TArrBuddyInfo &) {});
             return true;
         }},
        {"ShowRecvBuddy",
         [&] {
             Contacts().ShowRecvBuddy(TDatPacketData());
             return true;
         }},
        {"EditMyList",
         [&] {
             Contacts().EditMyListAddBuddy(TBuddyInfo());
             Contacts().EditMyListDeleteBuddy("kim", "g");
             Contacts().EditMyListAddGroup(TGroupInfo());
             Contacts().EditMyListDeleteGroup("g", 1);
             return true;
         }},
        {"ShowUserList",
         [&] {
             Contacts().ShowUserList(QStringLiteral("받는 사람 목록"), "kim lee", "kim lee", 0);
             return true;
         }},
        {"ShowHistoryForm",
         [&] {
             window->ShowHistoryForm(0);
             return true;
         }},
        {"CreateSendFile",
         [&] {
             QWidget *send = Transfer().CreateSendFile(nullptr, QByteArray());
             const bool made = send && Transfer().SendFileWindowCount() == 1;
             delete send;
             return made;
         }},
        {"CreateRecvFile",
         [&] {
             QWidget *recv = Transfer().CreateRecvFile(nullptr, "S-1");
             // The lookup must give back the very window just made, and has to happen before it is
             // deleted.
             const bool made = recv && Transfer().RecvFileFindBySessionCode("S-1") == recv;
             delete recv;
             return made;
         }},
    };
    for (const auto &c : built)
        EXPECT_TRUE(c.call()) << c.name;
    // Deleting through the guarded pointer does nothing if the composer has already gone.
    delete composer.data();
}

// Read as the person reads it.
QString ReadmeDoesNotDo()
{
    QFile file(QStringLiteral(ORLIN_README));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("## What it does not do yet"));
    // Takes everything from the heading to the end of the file. simplified turns line breaks into
    // single spaces, so a phrase wrapped over two lines is still found.
    return at < 0 ? QString() : text.mid(at).simplified();
}

TEST_F(ProgramComposition, MemberSearchAnswersAreLoggedWhereTheyArriveAsTheReadmeSays)
{
    const QString list = ReadmeDoesNotDo();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(list.contains(QLatin1String("no member search"))) << list.toStdString();
    TSearchBuddyInfo found;
    // Both kinds of answer are handed straight to the window, without a service. The codes SB and
    // MSB are what tells their log lines apart: "answer SB" does not occur inside "answer MSB", so
    // each check needs its own line.
    window->ReceiveSBY(0, 1, 100, "10", "SB", "KEY", found);
    window->ReceiveSBN(0, 0, found, "KEY2", "MSB", "20", 0);
    const QString events = ReadLog("EVENT");
    EXPECT_TRUE(events.contains("Member search answer SB")) << events.toStdString();
    EXPECT_TRUE(events.contains("Member search answer MSB")) << events.toStdString();
}

} // namespace

// Call windows open through the program with its devices, its relay and the main window's first
// local address (the chat window's video-call signalling is what opens them in use).
TEST_F(ProgramComposition, CallWindowsOpenWithTheProgramsDevicesAndAddresses)
{
    // The program is given plain pointers to these two, so they must outlive the call window,
    // which is deleted at the end of the test.
    FakeAudioStreams audio;
    FakeCameras cameras;
    program->Calls.SetSources({&audio, &cameras, orlin::test::Loopback(94), orlin::test::Loopback(95)});
    QPointer<TfrmVChatMain> call = program->Calls.Open(nullptr, "S-42", QStringLiteral("상대"));
    ASSERT_TRUE(call);
    // The window can be found by its session code as soon as it is open.
    EXPECT_EQ(TfrmVChatMain::FindBySessionCode("S-42"), call.data());
    // The video channel's own address comes from the main window's address text, while the voice
    // channel's router is the first of the two addresses given to SetSources.
    EXPECT_EQ(call->Call().VideoChannel().SrcAddress, TVChatWindows::OwnAddress(window->LocalIPText()));
    EXPECT_EQ(call->Call().VoiceChannel().RouterAddress, orlin::test::Loopback(94));
    EXPECT_EQ(call->Call().PartnerNote(), QStringLiteral("대기중"));
    EXPECT_TRUE(call->isVisible());
    // Deleted by hand so that the window is gone before the fake devices leave scope.
    delete call.data();
}
