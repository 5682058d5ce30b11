#pragma once
// The own-presence request (CSN): a repeated pair is not sent again, and going offline while
// conversations or transfers are open asks first and closes them.

#include <QByteArray>
#include <QString>
#include <functional>

class TStatusChange
{
public:
    struct THooks
    {
        // Chat, send-file or receive-file windows or running plug-ins exist.
        std::function<bool()> HasOpenWork;
        std::function<bool(const QString &question)> AskYesNo;
        std::function<void()> CloseOpenWork;
        // Sends the line on the session server and on every message-server connection.
        std::function<void(const QByteArray &line)> SendToAll;
    };
    static const QString OfflineQuestion;
    explicit TStatusChange(THooks hooks);

    // True when the line went out. The pair is remembered before the question: a declined pair
    // is not asked again until another pair was requested.
    bool SendCSN(bool confirm, const QByteArray &status, const QByteArray &message);
    static QByteArray CSNLine(bool confirm, const QByteArray &status, const QByteArray &message);
    // The CSN answer: false when it changes nothing; else the pair to show (SetMyStatus). A
    // server-made change (no echo) keeps the user's own message.
    static bool ReceiveCSN(const QByteArray &echo, const QByteArray &status, const QString &message,
                           const QByteArray &userStatus, const QString &userMessage, QString &newMessage);

private:
    THooks FHooks;
    QByteArray FLastStatus, FLastStatusMessage;
    bool FHasLast = false;
};
