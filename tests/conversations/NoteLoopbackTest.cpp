// A note with attachments against the test service on a loopback address of its own: kim, signed
// in in the main window, sends lee a note with a file and a voice clip and park as a Ref copy.
// The uploaded ".enc1" files decrypt with the note's unique code to the originals, the note names
// them, and lee and park both fetch it from the message server. A file deleted before the upload
// fails the send and gives the window back.
#include "client/LoginRoadFixture.h"
#include "conversations/Conversations.h"
#include "conversations/SendMsgAttachments.h"
#include "conversations/SendMsgVoice.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/SiteSettings.h"
#include "fakes/LoopbackAddress.h"
#include "platform/VoiceClip.h"
#include "protocol/uMsgPacket.h"
#include "testserver/FileServer.h"
#include "testserver/MessageServer.h"
#include "testserver/MessageServerHarness.h"
#include "transfer/DmFileEncrypt.h"

#include <QTemporaryDir>

namespace {

// Supplies a fixed tone in place of a microphone, so the recorded clip has a known length. The
// fixture after it runs a message server and a file server beside the login services, signs kim in
// through the main window and opens composers through TConversations. A note then takes its real
// path: files are encrypted and uploaded, the note is stored, and Fetch() reads it back as an
// addressee would.
class ToneRecorder final : public platform::AudioRecorder
{
public:
    bool start(std::function<void(const QByteArray &)> onData) override
    {
        QByteArray tone(platform::VoiceSampleRate, '\x80');
        // A square wave around the middle value 128 that flips every 12 samples: samples 0 to 11
        // are 88, 12 to 23 are 168, then it repeats.
        for (int i = 0; i < tone.size(); ++i)
            tone[i] = char(128 + ((i / 12) % 2 ? 40 : -40));
        // The whole clip is delivered before start() returns, so the test can add it right after
        // RecordClick without waiting.
        onData(tone);
        return true;
    }
    void pause() override {}
    void resume() override {}
    void stop() override {}
};

// Servers, settings and window depend on each other's order: both servers listen first, then the
// window is created, then kim signs in. Message boxes are replaced by callbacks, so nothing waits
// for a person.
class NoteOnLoopback : public LoginRoadFixture
{
protected:
    NoteOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(1))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        // Built on the directory the login fixture already has, so both know the same people.
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        const SiteAccount account = SiteSettings::process().fileServerAccount();
        files = std::make_unique<testserver::FileServer>(
            testserver::FileServer::Options{address, testserver::FileServer::DefaultPort,
                                            temp.filePath(QStringLiteral("files")), account.User, account.Password});
        ASSERT_TRUE(files->Listen()) << files->Error().toStdString();
        // Wraps the hook that was there before: the capture copies the old one before the
        // assignment, and it runs first if it was set. This has to be in place before Create().
        adjustEnvironment = [this, road = adjustEnvironment](TMainWindowEnvironment &env) {
            if (road)
                road(env);
            env.Conversations = &windows;
        };
        Create();
        window->recordOpeners = false;
        windows.SetMainWindow(window.get(), nullptr);
        // The history is looked up when it is asked for, not when this line runs.
        windows.SetHistorySource([this] { return window->DmHistory(); });
        TConversationContext &context = windows.Context();
        context.Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        // Questions are answered with yes, and plain messages are collected in boxes, whose text
        // is printed if the send times out.
        context.Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
        context.DataDir = temp.filePath(QStringLiteral("data"));
        context.MakeRecorder = [] {
            return std::make_unique<ToneRecorder>();
        };
        // Set only if nobody else has; TearDown clears the pointer only when it is still this
        // fixture's own.
        if (!DmFileEncrypt)
            DmFileEncrypt = &encrypt;
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        // The limits below are set once the login has completed; the size comes to 10240000 bytes.
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        UserInfo->MaxAttachCount = 10;
        UserInfo->MaxAttachSize = 10 * 1024000;
    }
    void TearDown() override
    {
        // The login fixture goes first, while both servers are still there; they are stopped last.
        LoginRoadFixture::TearDown();
        if (DmFileEncrypt == &encrypt)
            DmFileEncrypt = nullptr;
        files.reset();
        messageServer.reset();
    }
    // Returns a copy of the person from the signed-in user's list. If the person is not in it, a
    // small record of kind 3 is made with the id as its name.
    static TBuddyInfo User(const char *login)
    {
        const QByteArray id = DemoId(QString::fromLatin1(login)).toUtf8();
        if (const TBuddyInfo *known = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1, 2, 3})))
            return *known;
        TBuddyInfo b;
        b.SetKind(3);
        b.SetUID(id);
        b.SetName(id);
        b.SetBlockFlag("N");
        return b;
    }
    QString File(const QString &name, const QByteArray &content)
    {
        QFile f(temp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    // The flag starts as failed, and an error comes back as text, so a mismatch in a test shows
    // its reason.
    QByteArray Decrypted(const testserver::FileServer::Upload &upload, const QString &code)
    {
        const QString out = temp.filePath(QStringLiteral("out-") + QString::fromUtf8(upload.Name));
        bool failed = true;
        QString result;
        encrypt.DecryptFile(1, code, upload.StoredFile, out, failed, result);
        QFile f(out);
        return !failed && f.open(QIODevice::ReadOnly) ? f.readAll() : "failed: " + result.toUtf8();
    }
    // The note as an addressee's messenger fetches it from the message server.
    std::shared_ptr<TMsgPacketData> Fetch(const QString &id, const QByteArray &session)
    {
        // A separate client for the given id, which has to be told to trust the server before it
        // connects.
        MSClient reader(id);
        reader.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        // The request carries the note's session code. A refused connection and five seconds
        // without a message both return null, which the caller asserts on.
        if (!reader.Acquire(address, TCSocket_CT_MS::RDRLine(session)))
            return nullptr;
        if (!WaitUntil([&] { return !reader.Host.Messages.isEmpty(); }, 5000))
            return nullptr;
        // The shared pointer keeps the packet alive after the client is destroyed.
        return reader.Host.Messages.first();
    }

    TConversations windows;
    QStringList boxes;
    QTemporaryDir temp;
    TDmFileEncrypt encrypt;
    std::unique_ptr<testserver::MessageServer> messageServer;
    std::unique_ptr<testserver::FileServer> files;
};

} // namespace

TEST_F(NoteOnLoopback, AFileAndAVoiceClipReachBothAddresseesDecryptableWithTheNoteCode)
{
    // The composer closes itself after a successful send, which turns this pointer null; the wait
    // below uses that as its end.
    QPointer<QWidget> composer = windows.CreateSendMsg(nullptr);
    auto *c = qobject_cast<TFrm_SendMsg *>(composer.data());
    ASSERT_EQ(c->AddRecvBuddy(User("lee"), true), 1);
    ASSERT_EQ(c->AddRefBuddy(User("park"), true), 1);
    c->MREdt_Contents->setPlainText(QStringLiteral("자료 보냅니다"));
    const QByteArray report = "분기 보고서 " + QByteArray(20000, 'q');
    ASSERT_TRUE(windows.AddAttachFiles(c, {File(QStringLiteral("보고서.txt"), report)}, false));
    c->ShowVoicePanel();
    c->VoicePanel()->RecordClick();
    // The path is taken before the clip is added, so the test can read the recorded file itself.
    const QString clipPath = c->VoicePanel()->VoiceFile;
    c->VoicePanel()->AddClick();
    ASSERT_EQ(c->Attachments()->Count(), 2);
    QFile clipFile(clipPath);
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const QByteArray clip = clipFile.readAll();
    // A 44-byte WAV header and one byte for each of the recorder's samples.
    ASSERT_EQ(clip.size(), 44 + platform::VoiceSampleRate);
    // Copied now, as are the clip's bytes, because c must not be used once the send has closed the
    // window.
    const QString code = QString::fromUtf8(c->UniqueCode);
    c->show();
    // The test compares against this count, so notes already on the server do not matter.
    const qsizetype before = messageServer->Notes().size();
    c->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return composer.isNull(); }, 15000)) << boxes.join('|').toStdString();

    ASSERT_EQ(files->Uploads().size(), 2);
    EXPECT_EQ(Decrypted(files->Uploads()[0], code), report);
    EXPECT_EQ(Decrypted(files->Uploads()[1], code), clip);
    ASSERT_EQ(messageServer->Notes().size(), before + 1);
    const testserver::MessageServer::Note &note = messageServer->Notes().last();
    // Recipients come first and Ref copies after them, in one list.
    EXPECT_EQ(note.Recipients, (QStringList{DemoId("lee"), DemoId("park")}));

    for (const char *id : {"lee", "park"}) {
        SCOPED_TRACE(id);
        const std::shared_ptr<TMsgPacketData> fetched = Fetch(QString::fromLatin1(id), note.SessionCode);
        ASSERT_NE(fetched, nullptr);
        const TMsgHeader &header = fetched->Header;
        QByteArrayList attach, server;
        // Header lists start with a space, so they are trimmed before being split.
        SplitToList(header.Attach.trimmed(), " ", attach);
        SplitToList(header.AttachServer.trimmed(), " ", server);
        ASSERT_EQ(attach.size(), 2);
        EXPECT_EQ(QFileInfo(QString::fromUtf8(DecodeDOP(attach[0]))).fileName(), QStringLiteral("보고서.txt"));
        EXPECT_EQ(QFileInfo(QString::fromUtf8(DecodeDOP(attach[1]))).fileName(), QFileInfo(clipPath).fileName());
        // The names are numbered from 0 in the order of adding: the report is (0) and the voice
        // clip is (1).
        EXPECT_EQ(server,
                  (QByteArrayList{EncodeDOP("attach/" + DemoId("kim").toUtf8() + "_" + code.toUtf8() + "(0).enc1"),
                                  EncodeDOP("attach/" + DemoId("kim").toUtf8() + "_" + code.toUtf8() + "(1).enc1")}));
        EXPECT_EQ(header.AttachInfoEx.trimmed(), QByteArray("F-1 V-1"));
        EXPECT_EQ(fetched->SenderID, DemoId("kim").toUtf8());
    }
}

TEST_F(NoteOnLoopback, AFileDeletedBeforeTheUploadFailsTheSendAndUnlocks)
{
    QPointer<QWidget> composer = windows.CreateSendMsg(nullptr);
    auto *c = qobject_cast<TFrm_SendMsg *>(composer.data());
    ASSERT_EQ(c->AddRecvBuddy(User("lee"), true), 1);
    c->MREdt_Contents->setPlainText(QStringLiteral("첨부"));
    const QString doomed = File(QStringLiteral("doomed.txt"), "bytes");
    ASSERT_TRUE(c->AddAttachFiles({doomed}, false));
    // The add has already accepted the file, so only the upload can notice that it is gone.
    QFile::remove(doomed);
    const qsizetype before = messageServer->Notes().size();
    c->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return !c->Sending; }, 10000));
    // The window stays open, unlike after a successful send.
    EXPECT_FALSE(composer.isNull());
    EXPECT_TRUE(c->MREdt_Contents->isEnabled());
    EXPECT_EQ(messageServer->Notes().size(), before);
    EXPECT_TRUE(files->Uploads().isEmpty());
}
