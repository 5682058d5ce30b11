/*
 * Builds received-note windows from real packets and records what their commands ask for.
 * TTestNote sends its fields through the sending packet classes and back through the receiving
 * ones, so a window gets its note in the form a delivery has. RecordingNotes writes commands with
 * their arguments into Calls, where a test finds them with Matching, and answers from fields set
 * beforehand. ReceivedNoteFixture ties the two together: its SetUp puts the recorder into the
 * context, and Open hands that context to each window, so SetUp has to come first.
 */
#pragma once
// What the received-note command tests share: a note from lee to kim and park with a copy to
// choi, a recording fake of what the commands ask of the main window, and the window itself.

#include "ConversationFixture.h"
#include "conversations/RecvMsgServices.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "fakes/RecordingCalls.h"
#include "fakes/RecordingContacts.h"
#include "protocol/uMsgPacketInfo.h"

#include <QMap>
#include <QPushButton>

// A recorded call reads as its name and arguments with spaces between, for example
// "SetMainStaysOnTop false". Plain queries such as MainStaysOnTop, FileIcon and Contacts leave no
// entry.
class RecordingNotes : public RecvMsgServices, public RecordingCalls
{
public:
    // What a composer opener answers: a new composer over the test's context.
    TConversationContext *Context = nullptr;
    // Server path to download address; a path not listed has none.
    QMap<QString, QString> Urls;
    RecordingContacts ContactsFake;
    bool OnTop = false;

    // The composer has no parent and the recorder keeps no pointer to it, so whoever receives it
    // is responsible for it. With Context unset the answer is null.
    QWidget *NewComposer() { return Context ? new TFrm_SendMsg(nullptr, *Context) : nullptr; }
    QWidget *SendMsgToUserId(const QByteArray &id, const QByteArray &name) override
    {
        Record("SendMsgToUserId", id, Cp949::toUnicode(name));
        return NewComposer();
    }
    QWidget *OpenDialogToUserId(const QByteArray &id, const QByteArray &name) override
    {
        Record("OpenDialogToUserId", id, Cp949::toUnicode(name));
        return nullptr;
    }
    QWidget *SendFileToUserId(const QByteArray &id, const QByteArray &name) override
    {
        Record("SendFileToUserId", id, Cp949::toUnicode(name));
        return nullptr;
    }
    QWidget *SendSMSToUserId(const QByteArray &id, const QByteArray &name) override
    {
        Record("SendSMSToUserId", id, Cp949::toUnicode(name));
        return nullptr;
    }
    QWidget *SendEmailToUserId(const QByteArray &id, const QByteArray &name) override
    {
        Record("SendEmailToUserId", id, Cp949::toUnicode(name));
        return nullptr;
    }
    // Unlike its neighbours, this one records the name bytes without decoding them from CP949.
    QWidget *RemoteControlUserId(const QByteArray &id, const QByteArray &name) override
    {
        Record("RemoteControlUserId", id, name);
        return nullptr;
    }
    // Each person as id/name/status.
    QWidget *OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &copies) override
    {
        // Turns a list into text such as "kim/김철수/ONL,park/박민수/AWY". The name is converted from
        // CP949 to UTF-8 before the bytes are joined, because the whole string is then decoded as
        // UTF-8; an empty list gives an empty string.
        const auto people = [](const TArrBuddyInfo &list) {
            QStringList out;
            for (const TBuddyInfo &b : list)
                out << QString::fromUtf8(b.UID() + '/' + Cp949::toUnicode(b.Name()).toUtf8() + '/' + b.StatusCode());
            return out.join(QLatin1Char(','));
        };
        Record("OpenReplyAllWindow", people(recipients), people(copies));
        return NewComposer();
    }
    void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents) override
    {
        // The contents are left out of the entry and kept in MemoContents, where a later call
        // replaces them.
        Record("StartMemoPlugIn", key, command);
        MemoContents = contents;
    }
    // Calls done before it returns, so a caller has the answer at once. An unlisted path gives an
    // empty string, and the request is recorded before anything done sets off.
    void GetRealServerFileUrl(const QString &serverPath, const QString &senderId,
                              std::function<void(QString)> done) override
    {
        Record("GetRealServerFileUrl", serverPath, senderId);
        done(Urls.value(serverPath));
    }
    QIcon FileIcon(const QString &) override { return QIcon(); }
    void MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                              const QByteArray &sessionCode) override
    {
        Record("MsgBox_DeleteRecvMsg", senderId, uniqueCode, sessionCode);
    }
    void MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                  const QByteArray &sessionCode, bool value) override
    {
        Record("MsgBox_SetRecvMsgProtect", senderId, uniqueCode, sessionCode, value);
    }
    void MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                    const QByteArray &sessionCode, bool value) override
    {
        Record("MsgBox_SetRecvMsgImportant", senderId, uniqueCode, sessionCode, value);
    }
    bool MainStaysOnTop() override { return OnTop; }
    void SetMainStaysOnTop(bool value) override
    {
        Record("SetMainStaysOnTop", value);
        OnTop = value;
    }
    ContactsServices *Contacts() override { return &ContactsFake; }

    QByteArray MemoContents;

    // Keeps the order of the calls. A short prefix takes in more: "MsgBox_SetRecvMsg" finds both
    // the protect and the important calls.
    QStringList Matching(const char *prefix) const
    {
        QStringList found;
        for (const QString &call : Calls)
            if (call.startsWith(QLatin1String(prefix)))
                found << call;
        return found;
    }
};

// A note as it arrives, and the pieces of it a test changes.
struct TTestNote
{
    QByteArray Sender = "lee";
    QString SenderName = QStringLiteral("이영희");
    QByteArray Session = "N1", Unique = "U1";
    // Changing this leaves the plain text in the packet as it is: Make passes a fixed "hello"
    // beside it.
    QByteArray Body = "{\\rtf1\\ansi hello\\par}";
    QString Title = QStringLiteral("회의");
    QList<QPair<QString, QString>> Recv{{QStringLiteral("kim"), QStringLiteral("김철수")},
                                        {QStringLiteral("park"), QStringLiteral("박민수")}};
    QList<QPair<QString, QString>> Ref{{QStringLiteral("choi"), QStringLiteral("최")}};
    // Local name, server path, kind ("F-1" or "V-1").
    QList<std::tuple<QString, QString, QString>> Attach;
    QByteArray RecvNameOverride; // set: replaces the RecvName list as written
    QString Instruction;

    // Each call builds new data that the caller owns. Everything is set on send before MakePacket,
    // because the receiving side gets only the finished Frame.
    std::unique_ptr<TMsgPacketData> Make() const
    {
        TMsgPacketSend send("1", QByteArray(), Unique, Session, Sender, Cp949::fromUnicode(SenderName), Body,
                            QStringLiteral("hello"), QDateTime(), 0);
        for (const auto &[id, name] : Recv)
            send.AddRecv(id, name);
        for (const auto &[id, name] : Ref)
            send.AddRefRecv(id, name);
        for (const auto &[local, server, kind] : Attach)
            send.AddAttach(local, server, kind);
        // Tested for null, not for empty, so an empty but non-null array still replaces the list
        // AddRecv built.
        if (!RecvNameOverride.isNull())
            send.RecvName = RecvNameOverride;
        send.SetTitle(Title);
        send.SetConfirmMSG(QStringLiteral("1"));
        send.SetInstructionMSG(Instruction);
        send.SetDate(QDateTime(QDate(2024, 3, 3), QTime(9, 0, 0)));
        send.FormSize = "400 500";
        send.MakePacket();
        auto data = std::make_unique<TMsgPacketData>();
        TMsgPacket chunk = TMsgPacketRecv(send.Frame, true).Packet;
        data->AddPacket(chunk);
        data->Combine(true, false);
        return data;
    }
};

class ReceivedNoteFixture : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        // The links run both ways: windows reach the recorder through the context, and the
        // recorder needs the context to make composers.
        notes.Context = &context;
        context.Notes = &notes;
    }
    // A stored note opened from a list, shown.
    TFrm_RecvMsg *Open(const TTestNote &note = TTestNote())
    {
        auto *window = new TFrm_RecvMsg(nullptr, context, *note.Make(), 0);
        window->DisplayMsg(QDateTime(QDate(2024, 3, 3), QTime(9, 1, 0)));
        return window;
    }
    QPushButton *ButtonOf(QWidget *window, const char *name)
    {
        // Null when the window has no button of that object name, so check the result before using
        // it.
        return window->findChild<QPushButton *>(QLatin1String(name));
    }

    RecordingNotes notes;
};
