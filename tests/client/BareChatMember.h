#pragma once
// Another user in a chat, reduced to what a chat needs: a session link signed in with the
// password (to hear invitations) and a message-server link (to enter a session and speak).
#include "../testserver/MessageServerHarness.h"
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "conversations/ChatLines.h"
#include "core/Rtf.h"

#include <QFont>

struct BareChatMember
{
    explicit BareChatMember(const QString &id)
        : link(QString())
        , ms(id)
    {
        link.user.LoginMethod = QStringLiteral("W");
        link.user.LoginID = id;
        link.user.EncPassword = QString::fromUtf8(TestPasswordForm);
        ms.User.UserID = DemoId(id);
    }
    // A chat line, sent on its message-server link at address.
    void Say(const QString &address, const QByteArray &session, const QString &text)
    {
        for (const QByteArray &frame : ChatFrames(session, text))
            ms.Pool.SendText(address, TCSocket_CT_MS::DefaultPort, frame);
    }
    // The frames of a chat line as its link sends them, and the server passes them on.
    QByteArrayList ChatFrames(const QByteArray &session, const QString &text) const
    {
        chatlines::TChatLine line;
        line.WindowKey = "BARE-" + ms.User.UserID.toUtf8();
        line.SessionCode = session;
        line.SenderId = ms.User.UserID.toUtf8();
        line.SenderName = line.SenderId;
        line.Rtf = text.toUtf8();
        line.PlainText = text;
        line.Font = QFont(QStringLiteral("굴림"), 9);
        line.Color = Qt::black;
        return chatlines::MakeChatPacket(line)->Frames;
    }
    // The bodies of the chat lines it heard.
    QStringList Heard() const
    {
        QStringList bodies;
        for (const auto &message : ms.Host.Messages)
            bodies << Rtf::PlainText(message->BodyText).trimmed();
        return bodies;
    }

    BareClient link;
    MSClient ms;
};
