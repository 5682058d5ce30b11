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
        chatlines::TChatLine line;
        line.WindowKey = "BARE-" + ms.User.UserID.toUtf8();
        line.SessionCode = session;
        line.SenderId = ms.User.UserID.toUtf8();
        line.SenderName = line.SenderId;
        line.Rtf = text.toUtf8();
        line.PlainText = text;
        line.Font = QFont(QStringLiteral("굴림"), 9);
        line.Color = Qt::black;
        const auto packet = chatlines::MakeChatPacket(line);
        for (const QByteArray &frame : packet->Frames)
            ms.Pool.SendText(address, TCSocket_CT_MS::DefaultPort, frame);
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
