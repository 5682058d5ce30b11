/*
 * Lets a test play a login without the real main window. PostedMessages collects window messages
 * as Qt delivers them. LoginMainWindow first passes each overridden call except GetServerTime to
 * its base class, which records it, and then acts: requests go out on Ss, and a chart answer of
 * the login phase leads to SendLOK, whose answer in ReceiveLOK marks the user as logged in. Ss and
 * User are set by the test and may stay null; the calls are then just recorded.
 */
#pragma once
// Stand-ins for the main window in the session-link tests: an object that records what the
// socket layer posts, and a recording services fake whose request operations send on the
// session link as the main window does.

#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Messages.h"
#include "protocol/CSocket_CT_SS.h"
#include "protocol/LoginClientInfo.h"

#include <QCoreApplication>
#include <QObject>
#include <QRegularExpression>

class PostedMessages : public QObject
{
public:
    struct Posted
    {
        quint32 Msg;
        qintptr WParam;
        QVariant Payload;
    };
    QList<Posted> All;

    // The type check makes the cast below valid, since other events, such as timers, go to
    // QObject. Returning true marks the message as handled.
    bool event(QEvent *e) override
    {
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        auto *message = static_cast<platform::WindowMessageEvent *>(e);
        All.append({message->Msg, message->WParam, message->Payload});
        return true;
    }
    // The texts of WM_SOCKET_RESULT with the code, after delivering what is queued.
    QStringList Results(int code)
    {
        // Delivers the events waiting for this object, so the test need not run an event loop
        // first. All is not emptied, so a second call returns the earlier texts again.
        QCoreApplication::sendPostedEvents(this);
        QStringList texts;
        for (const Posted &p : std::as_const(All))
            if (p.Msg == WM_SOCKET_RESULT && p.WParam == code)
                texts.append(p.Payload.toString());
        return texts;
    }
};

class LoginMainWindow : public RecordingMainWindow
{
public:
    TCSocket_CT_SS *Ss = nullptr;
    TUserInfo *User = nullptr;
    TLoginClientInfo Info{QStringLiteral("Korean (South Korea)"),
                          QStringLiteral("KOR"),
                          QStringLiteral("Debian GNU/Linux 13 (linux 6.1)"),
                          QStringLiteral("1.0.0.1"),
                          QString(),
                          8589934592ull,
                          QStringLiteral("Test CPU @ 2.00GHz")};
    QDateTime ServerTime;
    bool HasLoginForm = false;
    QString FormId, FormPw;

    // The base call is there for the record; its outputs are then overwritten. The fields are
    // filled even when the result says that there is no form.
    bool LoginFormFields(QString &edtId, QString &edtPw) override
    {
        RecordingMainWindow::LoginFormFields(edtId, edtPw);
        edtId = FormId;
        edtPw = FormPw;
        return HasLoginForm;
    }
    void SetLoginFormFields(const QString &edtId, const QString &edtPw) override
    {
        RecordingMainWindow::SetLoginFormFields(edtId, edtPw);
        FormId = edtId;
        FormPw = edtPw;
    }
    QDateTime GetServerTime() override { return ServerTime; }
    void SetServerTime(const QDateTime &time) override
    {
        RecordingMainWindow::SetServerTime(time);
        ServerTime = time;
    }
    void SendMGL(int page) override
    {
        RecordingMainWindow::SendMGL(page);
        if (Ss)
            Ss->SendMGL(page);
    }
    void SendMBL(int page, const QByteArray &selector) override
    {
        RecordingMainWindow::SendMBL(page, selector);
        if (Ss)
            Ss->SendMBL(page, selector);
    }
    void SendTXI(bool atLogin, const QByteArray &orgCode) override
    {
        RecordingMainWindow::SendTXI(atLogin, orgCode);
        // The first argument is empty at login and "1" for a later request.
        if (Ss)
            Ss->SendTXI(atLogin ? QByteArray() : QByteArray("1"), orgCode);
    }
    void SendLOK() override
    {
        RecordingMainWindow::SendLOK();
        if (Ss)
            Ss->SendLOK(Info);
    }
    void SendNFS(const QByteArray &key) override
    {
        RecordingMainWindow::SendNFS(key);
        if (Ss)
            Ss->SendNFS(key);
    }
    // The organisation chart is loaded at once here; then the login completes.
    void ReceiveTXI(bool loginPhase, const QByteArray &codes, bool replace, const QByteArray &fileKeys,
                    const QByteArray &orders, const QByteArray &names) override
    {
        RecordingMainWindow::ReceiveTXI(loginPhase, codes, replace, fileKeys, orders, names);
        // Outside the login phase the answer is recorded and nothing follows, so a later chart
        // reload does not repeat the login step.
        if (loginPhase)
            SendLOK();
    }
    void ReceiveLOK() override
    {
        RecordingMainWindow::ReceiveLOK();
        if (User)
            User->LoginState = 2;
    }
    int CountCalls(const QString &prefix) const
    {
        // The prefix becomes part of a regular expression, so characters such as an opening
        // bracket must be escaped by the caller.
        return int(Calls.filter(QRegularExpression(QLatin1Char('^') + prefix)).size());
    }
};
