// The event sounds of the program as main makes it: a received note, a chat line and a finished
// file transfer reach the program's one clip player with the clip the settings name, off the
// window's thread; an event the options switch off plays nothing, and the options' preview uses
// the same player.
#include "MainWindowFixture.h"
#include "contacts/options/OptionSoundPage.h"
#include "contacts/uOption.h"
#include "conversations/ConversationServices.h"
#include "conversations/uRecvMsgFrm.h"
#include "core/SoundInfo.h"
#include "protocol/uMsgPacketInfo.h"
#include "transfer/FileTransferThread.h"
#include "transfer/RecvFileForm.h"
#include "transfer/TransferServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QThread>
#include <QTreeWidgetItem>
#include <condition_variable>
#include <mutex>

namespace {

// Notes each clip and the thread that played it; Hold keeps the player busy until Release.
class ClipRecorder final : public platform::SoundPlayer
{
public:
    void play(const QString &source) override
    {
        std::unique_lock lock(FMutex);
        FReleased.wait(lock, [this] { return !FHeld; });
        FClips << source;
        FThreads << QThread::currentThread();
    }
    void stop() override {}

    QStringList Clips() const
    {
        std::lock_guard lock(FMutex);
        return FClips;
    }
    bool PlayedOnlyOff(const QThread *thread) const
    {
        std::lock_guard lock(FMutex);
        return !FThreads.contains(thread);
    }
    void Hold()
    {
        std::lock_guard lock(FMutex);
        FHeld = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(FMutex);
            FHeld = false;
        }
        FReleased.notify_all();
    }

private:
    mutable std::mutex FMutex;
    std::condition_variable FReleased;
    bool FHeld = false;
    QStringList FClips;
    QList<const QThread *> FThreads;
};

class EventSounds : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        soundPlayer = &clips;
        Create();
        LogIn();
        // A file of the user's for the finished transfer, the built-in clips for the rest.
        userClip = dir.filePath(QStringLiteral("done.wav"));
        QFile file(userClip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        TSoundItem &transfer = UserInfo->SoundInfo()->Item(TSoundInfo::FILE_TRANSFER);
        transfer.Source = ssUserFile;
        transfer.SoundName = userClip;
        UserInfo->NotifyCompleteFile = false;
    }
    void TearDown() override
    {
        clips.Release();
        for (TFrm_RecvMsg *note : std::vector<TFrm_RecvMsg *>(TFrm_RecvMsg::Forms()))
            made << note;
        for (const QPointer<QWidget> &w : made)
            delete w.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowFixture::TearDown();
    }

    static QString BuiltIn(TSoundInfo::Event event)
    {
        return TSoundInfo::BuiltInClipPath(TSoundInfo().Item(event).SoundName);
    }
    bool Heard(const QString &clip)
    {
        return spinUntil([&] { return clips.Clips().contains(clip); }, 5000);
    }

    void ReceiveNote()
    {
        TMsgPacketSend send("1", QByteArray(), "U1", "N1", "org.lee", "lee", "{\\rtf1\\ansi hello\\par}",
                            QStringLiteral("hello"), QDateTime(), 0);
        send.AddRecv(QStringLiteral("org.kim"), QStringLiteral("kim"));
        send.MakePacket();
        TMsgPacketData note;
        TMsgPacket chunk = TMsgPacketRecv(send.Frame, true).Packet;
        note.AddPacket(chunk);
        note.Combine(true, false);
        window->Conversations().ViewRecvMsg(note, false, false);
    }
    void ReceiveChatLine()
    {
        ConversationServices &chats = window->Conversations();
        QWidget *chat = chats.CreateDialog(nullptr, false, false);
        ASSERT_NE(chat, nullptr);
        made << chat;
        TBuddyInfo lee;
        lee.SetUID("org.lee");
        lee.SetName("lee");
        chats.ChangeSession(chat, lee, "C-1");
        chat->showMinimized(); // shown, not the active window
        TMsgPacketData line;
        line.SessionCode = "C-1";
        line.SenderID = "org.lee";
        line.BodyText = "hi";
        EXPECT_TRUE(chats.SaveInDialog(line));
    }
    void FinishFileTransfer()
    {
        TransferServices &files = window->Transfer();
        QPointer<QWidget> receive = files.CreateRecvFile(nullptr, "F-1");
        ASSERT_TRUE(receive);
        made << receive;
        TBuddyInfo lee;
        lee.SetUID("org.lee");
        files.RecvFileSetSender(receive, lee);
        auto *form = qobject_cast<TFrm_RecvFile *>(receive.data());
        ASSERT_TRUE(form && form->Controller());
        // What the transfer thread reports when the last file is complete.
        form->Controller()->OnThreadMessage(TFileTransferThread::WM_FILETRANSFER_STATE, TFileTransferThread::stDone,
                                            TFileTransferThread::SideRecv, QVariant());
    }

    ClipRecorder clips;
    QString userClip;
    // The windows a test opened, closed at its end.
    QList<QPointer<QWidget>> made;
};

} // namespace

TEST_F(EventSounds, NoteChatLineAndFinishedTransferPlayTheirClipsOffTheWindowThread)
{
    // A player that takes its time holds up no window.
    clips.Hold();
    ReceiveNote();
    ReceiveChatLine();
    FinishFileTransfer();
    EXPECT_TRUE(clips.Clips().isEmpty());
    clips.Release();

    EXPECT_TRUE(Heard(BuiltIn(TSoundInfo::RECEIVE_MSG)));
    EXPECT_TRUE(Heard(BuiltIn(TSoundInfo::RECEIVE_DIALOG)));
    EXPECT_TRUE(Heard(userClip));
    EXPECT_TRUE(clips.PlayedOnlyOff(QThread::currentThread()));
}

TEST_F(EventSounds, EventsTheOptionsSwitchOffStaySilentAndThePreviewSharesThePlayer)
{
    window->ShowOptionForm(window.get());
    QPointer<TFrm_Option> options = TFrm_Option::FindOpen();
    ASSERT_TRUE(options);
    TOptionSoundPage *page = options->SoundPage;
    auto choose = [&](int event, int source) {
        page->Lv_Sound->setCurrentItem(page->Lv_Sound->topLevelItem(event));
        page->Cb_SoundSelectChange(source);
    };
    // The preview of the chat line's built-in clip, through the program's player.
    choose(TSoundInfo::RECEIVE_DIALOG, ssBuiltIn);
    page->MImg_SoundPlayClick();
    EXPECT_TRUE(Heard(BuiltIn(TSoundInfo::RECEIVE_DIALOG)));

    choose(TSoundInfo::RECEIVE_MSG, ssNone);
    choose(TSoundInfo::FILE_TRANSFER, ssNone);
    options->Btn_ApplyClick();
    delete options.data();
    ReceiveNote();
    FinishFileTransfer();
    // A clip played after them shows that nothing was left in the player's queue.
    UserInfo->SoundInfo()->Play(TSoundInfo::NOTIFY_POP);
    ASSERT_TRUE(Heard(BuiltIn(TSoundInfo::NOTIFY_POP)));
    EXPECT_FALSE(clips.Clips().contains(BuiltIn(TSoundInfo::RECEIVE_MSG)));
    EXPECT_FALSE(clips.Clips().contains(userClip));

    // "소리 효과 사용하지 않음": nothing at all.
    window->ShowOptionForm(window.get());
    options = TFrm_Option::FindOpen();
    ASSERT_TRUE(options);
    options->SoundPage->Chb_UseSound->setChecked(true);
    options->Btn_ApplyClick();
    delete options.data();
    const qsizetype before = clips.Clips().size();
    ReceiveChatLine();
    UserInfo->SoundInfo()->UseSound = true;
    UserInfo->SoundInfo()->Play(TSoundInfo::NOTIFY_POP);
    ASSERT_TRUE(spinUntil([&] { return clips.Clips().size() == before + 1; }, 5000));
    EXPECT_EQ(clips.Clips().last(), BuiltIn(TSoundInfo::NOTIFY_POP));
}
