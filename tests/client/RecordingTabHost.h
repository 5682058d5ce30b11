/*
 * Stands in for the main window in tests of code that talks to a MessageBoxTabHost, without
 * opening a window. A test sets history, pageShown, popupOpen and answers beforehand, lets the
 * code under test call the interface, then compares calls, questions and notices. Actions go
 * through Call into one list and so keep their order among each other; questions and notices have
 * lists of their own, so their order relative to the actions is not kept. Plain queries leave no
 * record.
 */
#pragma once
// The main window as the message-box page sees it, recorded: every call as one text, questions
// answered from a script (Yes when it runs out), names as stored.

#include "client/MessageBoxTabHost.h"
#include "core/Cp949.h"
#include "protocol/uMsgPacket.h"

#include <QStringList>
#include <deque>

class RecordingTabHost : public MessageBoxTabHost
{
public:
    HistoryServices *History() override { return history; }
    // The stored name, else the id.
    QString DisplayName(const QByteArray &id, const QByteArray &name) override
    {
        // Ids are read as Latin-1 but names as CP949, so a Korean name must be given in CP949
        // bytes.
        return name.isEmpty() ? QString::fromLatin1(id) : Cp949::toUnicode(name);
    }
    bool AskQuestion(const QString &text) override
    {
        questions << text;
        // The empty check must come first, as front() on an empty deque is undefined. With answers
        // {false}, the first question gets No and the second Yes.
        const bool yes = answers.empty() || answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
    void ShowNotice(const QString &text) override { notices << text; }
    bool MsgBoxPageShown() override { return pageShown; }
    QString UserID() override { return QStringLiteral("org.me"); }
    QString BizletterBaseUrl() override { return QStringLiteral("http://gw.example/"); }
    // The second argument is not recorded, and the null result tells the caller that there is no
    // window to work on.
    QWidget *SendMsgToUserId(const QByteArray &id, const QByteArray &) override
    {
        Call("SendMsgToUserId " + id);
        return nullptr;
    }
    QWidget *SendMsgToUserIds(const QByteArray &ids, const QByteArray &) override
    {
        Call("SendMsgToUserIds " + ids);
        return nullptr;
    }
    void OpenRecvFileFromHistory(const QByteArray &id, const QByteArray &name, const QByteArray &session,
                                 const QByteArray &unique) override
    {
        // Fields are joined by single spaces, so an empty name leaves two spaces in a row, and an
        // expected text must have them too.
        Call("OpenRecvFileFromHistory " + id + ' ' + name + ' ' + session + ' ' + unique);
    }
    void ResendFileFromHistory(const QByteArray &id, const QByteArray &name, const QByteArray &session,
                               const QByteArray &unique) override
    {
        Call("ResendFileFromHistory " + id + ' ' + name + ' ' + session + ' ' + unique);
    }
    void SendMCC(const QByteArray &keys) override { Call("SendMCC " + keys); }
    void SendMCN(const QByteArray &session) override { Call("SendMCN " + session); }
    void CheckNewMsg() override { Call("CheckNewMsg"); }
    // Answers false without a record, so calls does not show that it was asked.
    bool ShowRecvNoteByKey(const QByteArray &, const QByteArray &, const QByteArray &) override { return false; }
    void OpenStoredRecvNote(const TMsgPacketRecv &packet, const TMsgHistory &) override
    {
        Call("OpenStoredRecvNote " + packet.Packet.SessionCode);
    }
    void OpenResendComposer(const TArrBuddyInfo &to, const TArrBuddyInfo &, const TArrBuddyInfo &,
                            const TMsgPacketRecv &packet) override
    {
        // Only the size of the first list is kept: two recipients and session S1 give
        // "OpenResendComposer S1 2". The other two lists leave no trace.
        Call("OpenResendComposer " + packet.Packet.SessionCode + ' ' + QByteArray::number(int(to.size())));
    }
    void CloseNoteWindows(const QByteArray &id, const QByteArray &session, const QByteArray &unique) override
    {
        Call("CloseNoteWindows " + id + ' ' + session + ' ' + unique);
    }
    void CloseRecvNoteBySession(const QByteArray &session) override { Call("CloseRecvNoteBySession " + session); }
    void MessageBoxMarkSendCancel(const QByteArray &session) override { Call("MessageBoxMarkSendCancel " + session); }
    void MessageBoxMarkRecvCancel(const QByteArray &session) override { Call("MessageBoxMarkRecvCancel " + session); }
    void MessageBoxRefreshList() override { Call("MessageBoxRefreshList"); }
    void ShowDialogViewer(const TDialogHistory &dialog) override { Call("ShowDialogViewer " + dialog.SessionCode); }
    bool CloseNoticePopup(const QString &code, const QString &) override
    {
        Call("CloseNoticePopup " + code.toUtf8());
        // The host never changes popupOpen itself, so a second close gets the same answer unless
        // the test resets it.
        return popupOpen;
    }
    void MarkNotifyReadInMessageBox(const QString &code, const QString &) override
    {
        Call("MarkNotifyReadInMessageBox " + code.toUtf8());
    }
    void OpenLink(const QString &url) override { Call("OpenLink " + url.toUtf8()); }
    void ShowMailPage(const QString &url) override { Call("ShowMailPage " + url.toUtf8()); }

    // Reads the bytes as UTF-8, which is why the QString arguments are passed through toUtf8
    // first.
    void Call(const QByteArray &text) { calls << QString::fromUtf8(text); }

    // Not owned: the test keeps the services alive while the host is in use. Until it is set,
    // History() returns null.
    HistoryServices *history = nullptr;
    bool pageShown = true;
    bool popupOpen = false;
    QStringList calls, questions, notices;
    std::deque<bool> answers;
};
