// What a plug-in asks through the host's callback: data, launch, list and status lines to its
// partners, notes, service packets and the window's show state.
#include "PlugInHostFixture.h"

#include "fakes/RecordingConversations.h"

#include "protocol/BotPacket.h"
#include "protocol/DatPacket.h"

namespace {

// A partner list as a plug-in hands it over; the records stay alive with the list.
struct Partners
{
    // Builds the records and lays their bytes end to end, the way they cross to the host. An empty
    // id still takes up a record and is counted. The list points into this object's own bytes, so
    // the object has to live until the callback returns.
    explicit Partners(const QList<QByteArray> &ids)
    {
        TArrBuddyInfo buddies(size_t(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            buddies[size_t(i)].SetUID(ids[i]);
            buddies[size_t(i)].SetName("n" + ids[i]);
            buddies[size_t(i)].SetStatusCode("ONL");
        }
        // Entries without an id cross too: the host skips them.
        list.Count = ids.size();
        bytes.clear();
        for (const TBuddyInfo &buddy : buddies)
            bytes += buddy.Bytes();
        // The address is taken after the last append, since growing the byte array can move its
        // contents and would leave an earlier pointer dangling.
        list.Records = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    }
    // The callback takes plain integers, so the list crosses as its address.
    std::intptr_t Param() const { return reinterpret_cast<std::intptr_t>(&list); }
    QByteArray bytes;
    TPlugInRecordList list{};
};

// Turns a text into the integer argument of the callback. The pointer isn't copied, so the text
// must outlive the call; the string literals used here do.
std::intptr_t Str(const char *text)
{
    return reinterpret_cast<std::intptr_t>(text);
}

} // namespace

class PlugInCallback : public PlugInHostFixture
{
protected:
    // Leaves a loaded plug-in with one start behind it, so callbacks from its library are
    // accepted. The calls made while starting are cleared, and each test sees what its own
    // callbacks caused.
    void SetUp() override
    {
        // This has to be set before the base SetUp, which builds the host and applies tune on the
        // way. Set later, it would not reach that host.
        tune = [this](TPlugInHostEnv &env) { env.Conversations = &conversations; };
        PlugInHostFixture::SetUp();
        library = Install("plugin_good", 42, QStringLiteral("1.1.0"));
        catalogue = Section(42);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // plug-in that didn't start.
        ASSERT_EQ(Run(42), 0x1234);
        main.Calls.clear();
    }
    RecordingConversations conversations;
    QString library;
};

TEST_F(PlugInCallback, UnknownModulesAndMissingArgumentsAreRefused)
{
    // Called directly with a module address that no loaded plug-in has; the host answers -1 before
    // it acts on the code.
    EXPECT_EQ(PlugInHostCallback(0x1000, "S1", PlugIn::PCB_SENDDAT, 0, 0), -1);
    struct Case
    {
        std::uint32_t code;
        bool withStr;
    } cases[] = {{PlugIn::PCB_SENDDAT, true}, {PlugIn::PCB_LAUNCH, true},  {PlugIn::PCB_SENDMEM, true},
                 {PlugIn::PCB_STATUS, false}, {PlugIn::PCB_SENDNOTE, true}, {PlugIn::PCB_SENDBOT, false}};
    // With a text given, the partner list is what's missing. PCB_STATUS gets no list either, and
    // PCB_SENDBOT gets a service number, 5, but no text.
    for (const Case &c : cases)
        EXPECT_EQ(CallBack(library, c.code, c.code == PlugIn::PCB_SENDBOT ? 5 : 0, c.withStr ? Str("x") : 0), -1)
            << std::hex << c.code;
    EXPECT_EQ(CallBack(library, 0x7FFF, 0, 0), 0); // unknown codes do nothing
    EXPECT_TRUE(main.Calls.isEmpty());
}

// The partner ids are spread over several packets, but the shared unique id lets them count as one
// message.
TEST_F(PlugInCallback, DataGoesInBatchesOfAboutTwoHundredIdCharactersUnderOneUniqueId)
{
    QList<QByteArray> ids;
    for (int i = 0; i < 30; ++i)
        ids << "user" + QByteArray::number(1000 + i); // 8 characters each
    Partners partners(ids);
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDDAT, partners.Param(), Str("payload")), 0);
    // One id is 8 characters and each further one adds 9 with its comma. 22 ids make 197
    // characters, still under 200, so a 23rd goes in and closes the packet at 206. The other 7 ids
    // fill the second.
    ASSERT_EQ(main.Frames.size(), 2);
    QByteArrayList seen;
    QSet<QByteArray> uniqueIds;
    for (const QByteArray &frame : main.Frames) {
        const TDatPacketRecv packet(frame, true);
        EXPECT_EQ(packet.Packet.PlugInID, "42");
        EXPECT_EQ(packet.Packet.SessionText, "S1");
        EXPECT_EQ(packet.Packet.SenderID, "me");
        EXPECT_EQ(packet.Packet.Text, "payload");
        EXPECT_TRUE(packet.Packet.TypeCode.isEmpty());
        uniqueIds << packet.Packet.UniqueID;
        seen << packet.Packet.RecvIDs;
        // Names and ids are matched by position, so a packet must carry as many of one as of the
        // other.
        EXPECT_EQ(packet.Packet.RecvNames.split(',').size(), packet.Packet.RecvIDs.split(',').size());
    }
    EXPECT_EQ(uniqueIds.size(), 1);
    // 23 ids make 206 characters, past 200: the first packet; the rest follow in the second.
    EXPECT_EQ(seen[0], ids.mid(0, 23).join(','));
    EXPECT_EQ(seen[1], ids.mid(23).join(','));

    main.Frames.clear();
    Partners none({});
    // An empty list isn't an error, unlike a missing one: the answer is 0 and no packet goes out.
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDDAT, none.Param(), Str("payload")), 0);
    EXPECT_TRUE(main.Frames.isEmpty());
}

// The entry without an id sits in the middle on purpose. The member lines are numbered 0 and 1 of
// 2, so the host counts the partners it kept, not the places in the list.
TEST_F(PlugInCallback, LaunchLinesListAndStatusReachThePartners)
{
    Partners partners({"a", "", "b"});
    main.LocalAddresses = QStringLiteral("10.1.1.1");
    user->PublicIP = QStringLiteral("1.2.3.4");
    // The last argument, 20, becomes the launch code, and the line carries the local and the
    // public address with a line break between them. The closing report goes out with code 3 and
    // no address.
    EXPECT_EQ(CallBack(library, PlugIn::PCB_LAUNCH, partners.Param(), 20), 0);
    EXPECT_EQ(CallBack(library, PlugIn::PCB_LAUNCHCLOSED, partners.Param(), 0), 0);
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDMEM, partners.Param(), Str("peer")), 0);
    // Status goes out as one line to both partners together, while the member list above takes a
    // line for each partner.
    EXPECT_EQ(CallBack(library, PlugIn::PCB_STATUS, partners.Param(), 0), 0);
    EXPECT_EQ(main.Calls, (QStringList{
                              QStringLiteral("SendLAU 20 a,b  42 S1 Test 10.1.1.1\r\n1.2.3.4"),
                              QStringLiteral("SendLAU 3 a,b  42 S1 Test "),
                              QStringLiteral("SendMEM 0 2 peer a na ONL   42 S1"),
                              QStringLiteral("SendMEM 1 2 peer b nb ONL   42 S1"),
                              QStringLiteral("SendToUsers a,b BSN 10 me 1 ONL  1\r\n"),
                          }));
}

// A closing report without partners is refused with -1, yet it still counts as the end of a
// session. The count goes from 1 to 0 and stays at 0 on a second report.
TEST_F(PlugInCallback, SessionEndsNeverTakeTheStartCountBelowZero)
{
    TPlugInDllInfoEx *info = host->FindDllInfo(42);
    ASSERT_EQ(info->StartCount, 1);
    EXPECT_EQ(CallBack(library, PlugIn::PCB_LAUNCHCLOSED, 0, 0), -1); // lowered all the same
    EXPECT_EQ(info->StartCount, 0);
    EXPECT_EQ(CallBack(library, PlugIn::PCB_LAUNCHCLOSED, 0, 0), -1);
    EXPECT_EQ(info->StartCount, 0);
    // Not started any more: messages no longer reach it.
    EXPECT_FALSE(host->SendToPlugInMessage(42, TPlugInMessage{TPlugInMessage::PeerData}));
}

TEST_F(PlugInCallback, ServicePacketsShowCommandsAndCloseReports)
{
    // The number argument is the service, here 7, and the text that other callbacks use for the
    // session becomes the request id.
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDBOT, 7, Str("bot text"), "REQ9"), 0);
    ASSERT_EQ(main.Frames.size(), 1);
    const TBotPacketRecv bot(main.Frames.first(), true);
    EXPECT_EQ(bot.Packet.Service, "7");
    EXPECT_EQ(bot.Packet.PlugInID, "42");
    EXPECT_EQ(bot.Packet.RequestID, "REQ9");
    EXPECT_EQ(bot.Packet.UserID, "me");
    EXPECT_EQ(bot.Packet.Text, "bot text");

    EXPECT_EQ(CallBack(library, PlugIn::PCB_SHOWMAIN, 9, 0), 0);
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ShowMainWindow 9")));

    // Lists: message 15 with the group and buddy lists.
    EXPECT_EQ(CallBack(library, PlugIn::PCB_GETLISTS, 77, 0, "L1"), 0);
    EXPECT_TRUE(Calls(library).contains(QStringLiteral("msg 15 L1 77")));

    // The report comes from inside the plug-in's own code. Unloading at once would remove the code
    // the call has to return to, so the host posts a message and the window unloads later.
    EXPECT_EQ(CallBack(library, PlugIn::PCB_CLOSED, 0, 0), 0);
    EXPECT_TRUE(host->IsPlugInLoaded(42)); // only from the message loop
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_FALSE(host->IsPlugInLoaded(42));
    EXPECT_TRUE(main.Calls.filter(QStringLiteral("StartPlugInCleanup")).isEmpty()); // only plug-ins 100 and 101
}

// A note needs a text and at least one partner. An empty list is refused here with -1, whereas
// PCB_SENDDAT accepts one and sends nothing.
TEST_F(PlugInCallback, NotesNeedPartnersAndAText)
{
    Partners partners({"a"});
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDNOTE, partners.Param(), Str("")), -1);
    Partners none({});
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDNOTE, none.Param(), Str("hello")), -1);
    EXPECT_TRUE(conversations.Calls.isEmpty());
    EXPECT_EQ(CallBack(library, PlugIn::PCB_SENDNOTE, partners.Param(), Str("hello")), 0);
    EXPECT_EQ(conversations.Calls, QStringList{QStringLiteral("SendMsgTo a 0 false hello")});
}
