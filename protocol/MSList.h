#pragma once
// The pool of message-server connections: one connection per server address and port, shared
// by the windows that use that server. Each use is counted; a connection nobody uses counts
// idle minutes on the pool's minute tick and at ten is disconnected and leaves the pool, so a
// later request opens a fresh one. Connections are only ever made to servers the client was
// told about by its own service (the service INI's list or the session server's answers):
// addresses that other users send are not trusted with the login and its password form.
//
// The pool does not own the connections: it posts "FREE" for one that leaves, and the main
// window starts that connection's free timer.

#include "protocol/ThreadSupport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <mutex>

class QTimer;
class TCSocket_CT_MS;
class TMsgPacketData;
struct TCSocket_CT_MS_Data;

class TMSList : public QObject
{
    Q_OBJECT
public:
    static constexpr int DeleteTimerMs = 60000;
    static constexpr int IdleMinutesLimit = 10;

    explicit TMSList(QObject *parent = nullptr);
    ~TMSList() override;

    void SetLog(LogFn log) { log_ = std::move(log); }

    // Servers the client may log in to. The main window adds the service INI's list at login
    // and every server the session server names; ForgetServers at logout.
    void TrustServer(const QString &Address, quint16 Port);
    bool IsTrusted(const QString &Address, quint16 Port) const;
    void ForgetServers();

    // What a window does to get a message server: the pooled connection of that server with one
    // more user, or a new one made by Create and asked to connect (a socket command with the
    // address); FirstLine is sent, or kept until the server accepts the login. Null, and
    // nothing made, for a server that is not trusted.
    TCSocket_CT_MS *Acquire(const QString &Address, quint16 Port, const QByteArray &FirstLine,
                            const std::function<TCSocket_CT_MS *()> &Create);

    TCSocket_CT_MS *AddMS(TCSocket_CT_MS *Conn);
    TCSocket_CT_MS *GetOneMS();
    TCSocket_CT_MS *FindMS(const TCSocket_CT_MS *Conn);
    TCSocket_CT_MS *FindMSByAddress(const QString &Address, int Port);
    int DeleteMS(TCSocket_CT_MS *Conn);
    void DeleteMSByAddress(const QString &Address, int Port);
    int FreeMS(TCSocket_CT_MS *Conn);
    void FreeAllMS();

    // Raw text or a BAS frame to every logged-in listed connection of that server ("-1": of
    // every server), idle or not. The number of connections it went to.
    int SendText(const QString &Address, int Port, const QByteArray &Text);
    int SendTextByBas(const QString &Address, int Port, const QByteArray &Text);

    // A received note is acknowledged (MSA) only once Store has taken it; a note that could not
    // be stored stays on the server, which delivers it again. False when nothing was sent.
    bool AcknowledgeNote(const TCSocket_CT_MS_Data &Source, const TMsgPacketData &Note,
                         const std::function<bool(const TMsgPacketData &)> &Store);

    // The minute tick (tests call it instead of waiting).
    void Tm_DeleteTimer();
    bool DeleteTimerActive() const;

    int Count() const;

private:
    // Both under lock_.
    int FindUsable(const TCSocket_CT_MS *Conn) const;
    int FindUsable(const QString &Address, int Port) const;
    int DeleteAt(TCSocket_CT_MS *Conn);
    int SendToServer(const QString &Address, int Port, const QByteArray &Text, bool Bas);
    void Log(const QString &text) const;

    LogFn log_;
    QTimer *deleteTimer_;
    mutable std::recursive_mutex lock_;
    QList<QPointer<TCSocket_CT_MS>> connections_;
    QSet<QString> trusted_;
};
