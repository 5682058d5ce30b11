// The chat module against a recording portal client: stored settings, who may join, what is
// dropped, and windows told of log-outs under their event names.
#include "FileTransferTestSupport.h"
#include "remote/Modules/RmtPChat.h"

#include <gtest/gtest.h>

namespace {

// Drives the chat module without a network. Feed parses a message written as text code and hands
// it to the module as if the named user had sent it, while RecordingPortalClient keeps what the
// module sends. TakeSent returns that record and empties it, so each comparison covers just the
// steps since the previous one. The client has to be attached before messages are fed.
void Feed(TRmtPChat &module, const QString &from, const QByteArray &code)
{
    const auto value = TRmtValue::FromCode(code);
    ASSERT_TRUE(value && value->GetFunctionInfo()) << code.constData();
    module.HandleDataReceived(nullptr, from, value->GetFunctionInfo());
}

} // namespace

TEST(ChatModule, JoinRightsAreStoredNegatedAndLoadedFromTwoFieldsOn)
{
    RecordingPortalClient client{QStringLiteral("hana")};
    TRmtPChat module;
    module.SetClient(&client);
    module.GwStoreParams = true;
    module.SetGAllowJoin(false);
    // Repeating a value stores nothing: three calls give two store commands. Refusing to join is
    // stored as NoChat = true.
    module.SetGAllowJoin(false);
    module.SetGAllowJoin_Super(false);
    EXPECT_EQ(client.TakeSent(), QStringList({"store NoChat B=T;", "store NoSuperChat B=T;"}));

    TRmtValue single;
    // A record with a single field is ignored. NoChat = false would have allowed joining, yet the
    // right stays off.
    single.NewRecord()->SetBoolean(QStringLiteral("NoChat"), false);
    module.HandleParams(nullptr, &single);
    EXPECT_FALSE(module.GAllowJoin());
    TRmtValue two;
    // With two fields the record counts, and "nochat" is found despite its case. NoSuperChat is
    // absent, so that right keeps its earlier value, false.
    two.NewRecord()->SetBoolean(QStringLiteral("nochat"), false);
    two.GetRecord()->SetBoolean(QStringLiteral("Other"), true);
    module.HandleParams(nullptr, &two);
    EXPECT_TRUE(module.GAllowJoin());
    EXPECT_FALSE(module.GAllowJoin_Super());
}

TEST(ChatModule, AHostAdmitsOnlyAllowedUsersAndWindowsHearOfLogOuts)
{
    RecordingPortalClient client{QStringLiteral("hana")};
    QStringList uiEvents;
    client.OnEventNotification = [&](QObject *, bool before, const QString &event, const QString &, const void *obj,
                                     TRmtValue *, bool &) {
        // Keeps the notifications raised after an event by objects other than the client, which
        // here means the window.
        if (!before && obj != &client)
            uiEvents << event;
    };
    TRmtPChat module;
    module.BeTheHost = true;
    module.SetClient(&client);
    // No access handler: nobody is let in.
    Feed(module, QStringLiteral("vera"), "FC=chat;RE=0;");
    EXPECT_EQ(client.TakeSent(), QStringList());
    module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
    // Restricted access outweighs the handler, which would still allow vera.
    client.SetGRestrictAccess(true);
    Feed(module, QStringLiteral("vera"), "FC=chat;RE=0;");
    EXPECT_EQ(client.TakeSent(), QStringList());
    client.SetGRestrictAccess(false);
    Feed(module, QStringLiteral("vera"), "FC=chat;RE=0;");
    EXPECT_EQ(client.TakeSent(), QStringList({"add chat vera"}));

    // Pieces from someone outside the room are dropped, empty ones ignored.
    TRmtPChatUI window;
    window.SetUserName(QStringLiteral("hana"));
    window.SetModule(&module);
    QStringList shown;
    window.OnMessage = [&](TRmtPChatUI *w) { shown << w->Recv_User + ":" + w->Recv_Message; };
    // Being admitted only sends "add chat vera"; she counts as a member once the portal reports
    // that she joined the group. The module then announces her to the group.
    module.HandleUserJoinedMyGroup(nullptr, QStringLiteral("chat"), QStringLiteral("vera"));
    EXPECT_EQ(client.TakeSent(), QStringList({"group chat FC=chat;RE=1;add:T=4\"vera\";"}));
    // Mallory is not in the room, so naming a member in "user" does not help. Vera's own claim to
    // be "hana" two lines below is replaced by her real name, in the window and in the relayed
    // message alike.
    Feed(module, QStringLiteral("mallory"), "FC=msg;RE=2;s:T=1\"x\";user:T=4\"vera\";");
    Feed(module, QStringLiteral("vera"), "FC=msg;RE=1;s:T=;");
    Feed(module, QStringLiteral("vera"), "FC=msg;RE=2;s:T=1\"a\";user:T=4\"hana\";");
    EXPECT_EQ(shown, QStringList({"vera:a"}));
    EXPECT_EQ(client.TakeSent(), QStringList({"group chat FC=msg;RE=2;s:T=1\"a\";user:T=4\"vera\";"}));
    EXPECT_TRUE(window.Active());

    uiEvents.clear();
    module.HandleLogOut(nullptr);
    EXPECT_EQ(uiEvents, QStringList({"Logout"}));
    EXPECT_FALSE(window.Active());
    // After the log-out the window may close, and closing unlinks it from the module.
    EXPECT_TRUE(window.CloseQuery(nullptr));
    EXPECT_EQ(window.Module(), nullptr);
    EXPECT_EQ(client.TakeSent(), QStringList({"removegroup chat"}));
}
