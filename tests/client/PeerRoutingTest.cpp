// Where the commands of another user's messenger and the message servers' answers go: each to
// the window of its session, side or key, with the answers the peer waits for, or nowhere.
#include "PeerRoutingFixture.h"
#include "fakes/LoopbackAddress.h"
#include "conversations/ConversationServices.h"
#include "core/BuddyInfoList.h"
#include "protocol/MSList.h"

namespace {

// Gives the tests one recording window of each class, filed under session "S" and, all but the
// receive window, also under key "K". A command naming "S" or "K" can therefore find a window,
// while "X" is filed nowhere and stands for a window that is gone. Tests call the main window's
// Receive methods directly and then compare two things: the calls the windows recorded and the
// lines sent back.
class PeerRouting : public PeerRoutingFixture
{
protected:
    PeerRouting()
        : PeerRoutingFixture(orlin::test::Loopback(110))
    {}

    void SetUp() override
    {
        // The base prepares its part first; the windows below are then filed in the maps that the
        // routing looks into.
        PeerRoutingFixture::SetUp();
        // The recorded calls name a window by class and running number, counted for each class
        // apart. This one shows up as TFrm_Dialog#1, and the next dialog made in a test is
        // TFrm_Dialog#2, so making another window earlier would shift the expected texts.
        dialog = conversations.Windows.Make("TFrm_Dialog");
        conversations.DialogsBySession["S"] = dialog;
        conversations.DialogsByKey["K"] = dialog;
        // The server address of this chat's session. The invitation test expects it in the MSI
        // answer when a chat is accepted. The send window below has another address, so an answer
        // built from the wrong window would show.
        conversations.Infos[dialog].MSAddress = QStringLiteral("10.1.1.1");
        composer = conversations.Windows.Make("TFrm_SendMsg");
        // The same key and session are filed for the note composer, the dialog and the file
        // windows. The command and its kind, not the name alone, must therefore decide which map
        // is searched.
        conversations.ComposersByKey["K"] = composer;
        conversations.ComposersBySession["S"] = composer;
        sendFile = transfer.Windows.Make("TFrm_SendFile");
        transfer.SendBySession["S"] = sendFile;
        transfer.SendByKey["K"] = sendFile;
        transfer.MSAddresses[sendFile] = QStringLiteral("10.2.2.2");
        recvFile = transfer.Windows.Make("TFrm_RecvFile");
        // The receive window has no key: the answers found by key in these tests go to a composer,
        // a dialog or a send window.
        transfer.RecvBySession["S"] = recvFile;
    }

    // One command and its whole effect. Calls and answers are compared as complete lists, so an
    // empty list is a demand too: nothing may be called, or nothing may be sent.
    struct Case
    {
        const char *name;
        std::function<void()> receive;
        QStringList calls;
        QByteArrayList answers;
    };
    // Runs the cases in order on the same windows and maps. What one case changes stays for the
    // next, such as a window it creates, so moving a case can change the window numbers expected
    // further down.
    void Run(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Throws away what was recorded before this case, so that the comparison below sees
            // the calls of this command alone.
            WindowCalls();
            c.receive();
            EXPECT_EQ(WindowCalls(), c.calls);
            // The number of expected answers tells NewLines how many lines to fetch. For a case
            // without answers the result must be an empty list.
            EXPECT_EQ(NewLines(int(c.answers.size())), c.answers);
        }
    }

    QWidget *dialog = nullptr, *composer = nullptr, *sendFile = nullptr, *recvFile = nullptr;
};

// The steps' numbers as the recorded calls show them.
constexpr int WaitForConnection = int(TFileStep::WaitForConnection),
              PeerCannotListen = int(TFileStep::PeerCannotListen),
              PeerConnectFailed = int(TFileStep::PeerConnectFailed);

// Kind "3" is a file and "4" a voice chat. For a file the mark picks the side: "1" is the send
// window, an empty mark the receive window. For voice both marks reach the same dialog, where the
// mark changes the step instead: code "4" gives step 0 with the mark and step 1 without it.
TEST_F(PeerRouting, AddressesOfADirectConnectionGoToTheWindowOfTheirSide)
{
    RecordingOrlin &w = *window;
    // Builds the command but does not run it; Run calls the returned closure later. The texts are
    // captured as pointers, which is enough because they are string literals and last as long as
    // the program.
    auto ipi = [&](const char *code, const char *kind, const char *session, const char *mark,
                   const char *to = "org.kim", const char *service = "") {
        return [=, &w] {
            w.ReceiveIPI(code, "org.lee", to, kind, service, session, "10.0.0.2", "198.51.100.7", "6990", mark);
        };
    };
    // With no window, codes "2" and "4" are answered by code 3 with sender and target swapped. For
    // files the mark is turned round: an empty one comes back as "1", and "1" comes back empty.
    // The voice answer carries "1" although the command did too. Code "5" gets no answer. The case
    // for org.kimm uses session "X" on purpose: were the name matched by its beginning alone, an
    // IPI 3 would be sent.
    Run({
        {"offered, send side",
         ipi("2", "3", "S", "1"),
         {"TryDirectConnect TFrm_SendFile#1 10.0.0.2 198.51.100.7 6990"},
         {}},
        {"offered, receive side",
         ipi("2", "3", "S", ""),
         {"TryDirectConnect TFrm_RecvFile#1 10.0.0.2 198.51.100.7 6990"},
         {}},
        {"offered, voice", ipi("2", "4", "S", "1"), {"ReceiveIPI TFrm_Dialog#1 true 10.0.0.2 6990 198.51.100.7"}, {}},
        {"cannot listen, send side",
         ipi("4", "3", "S", "1"),
         {QStringLiteral("FileStep TFrm_SendFile#1 %1").arg(WaitForConnection)},
         {}},
        {"cannot listen, receive side",
         ipi("4", "3", "S", ""),
         {QStringLiteral("FileStep TFrm_RecvFile#1 %1").arg(PeerCannotListen)},
         {}},
        {"cannot listen, voice, waiting side", ipi("4", "4", "S", "1"), {"AudioChatStep TFrm_Dialog#1 0 "}, {}},
        {"cannot listen, voice", ipi("4", "4", "S", ""), {"AudioChatStep TFrm_Dialog#1 1 "}, {}},
        {"connects failed",
         ipi("5", "3", "S", ""),
         {QStringLiteral("FileStep TFrm_RecvFile#1 %1").arg(PeerConnectFailed)},
         {}},
        {"connects failed, voice", ipi("5", "4", "S", ""), {"AudioChatStep TFrm_Dialog#1 2 "}, {}},
        // No window: the peer is told, with the mark of its own window.
        {"no file window", ipi("2", "3", "X", ""), {}, {"IPI 3 org.kim org.lee 3  X    1\r\n"}},
        {"no file window, send side", ipi("4", "3", "X", "1"), {}, {"IPI 3 org.kim org.lee 3  X    \r\n"}},
        {"no voice window", ipi("4", "4", "X", "1"), {}, {"IPI 3 org.kim org.lee 4  X    1\r\n"}},
        {"failure never answered", ipi("5", "3", "X", ""), {}, {}},
        {"for a plug-in", ipi("2", "3", "S", "", "org.kim", "107"), {}, {}},
        {"for another user", ipi("2", "3", "X", "", "org.kimm"), {}, {}},
    });
}

// Follows the CSP steps of a direct connection, then the CGS and RGS steps of a relay. The mark
// has the same meaning as in the IPI commands: "1" leads to the send window, an empty mark to the
// receive window.
TEST_F(PeerRouting, ConnectStepsAndRelays)
{
    RecordingOrlin &w = *window;
    // The session is a parameter here because some cases need "X", the session without a window.
    auto csp = [&](const char *code, const char *kind, const char *session, const char *mark) {
        return [=, &w] {
            w.ReceiveCSP(code, "org.lee", "org.kim", kind, "", session, "127.0.0.99", "4000", mark);
        };
    };
    // Relay commands are tried with session "S" alone, so code, kind and mark are all that varies.
    // The address and port are fixed and must reach the file windows unchanged; the voice step is
    // handed just the port, "77".
    auto cgs = [&](const char *code, const char *kind, const char *mark) {
        return [=, &w] {
            w.ReceiveCGS(code, "org.lee", "org.kim", kind, "", "S", "10.9.9.9", "77", mark);
        };
    };
    // Writes a file step the way the window records it, with the step as a number, so the cases
    // can use the names of TFileStep.
    const auto step = [](const char *window, TFileStep s) {
        return QStringLiteral("FileStep %1 %2").arg(QLatin1String(window)).arg(int(s));
    };
    // Without a window, code "0" is answered by CSP 2 and code "1" by CSP 3, while code "3" is met
    // with silence; an answer that a window is missing thus sets off no further answer. Answers to
    // file steps turn the mark round, as "S" with an empty mark shows by coming back with "1".
    // Code "11" starts the receive window but leaves the send window alone.
    Run({
        // The peer's connect to our file server was not seen: the sender turns to the relay,
        // the receiver says "not accepted".
        {"connected, send side, nothing accepted",
         csp("0", "3", "S", "1"),
         {step("TFrm_SendFile#1", TFileStep::PeerConnectionNotAccepted)},
         {}},
        {"connected, receive side, nothing accepted",
         csp("0", "3", "S", ""),
         {},
         {"CSP 2 org.kim org.lee 3  S 127.0.0.99 4000 1\r\n"}},
        {"connected, voice, nothing accepted", csp("0", "4", "S", ""), {"AudioChatStep TFrm_Dialog#1 5 "}, {}},
        {"connected, no window", csp("0", "3", "X", "1"), {}, {"CSP 2 org.kim org.lee 3  X 127.0.0.99 4000 \r\n"}},
        {"accepted", csp("1", "3", "S", "1"), {step("TFrm_SendFile#1", TFileStep::StartAsClient)}, {}},
        {"accepted, voice", csp("1", "4", "S", ""), {"AudioChatStep TFrm_Dialog#1 4 "}, {}},
        {"accepted, no window", csp("1", "4", "X", ""), {}, {"CSP 3 org.kim org.lee 4  X 127.0.0.99 4000 \r\n"}},
        {"not accepted, send side",
         csp("2", "3", "S", "1"),
         {step("TFrm_SendFile#1", TFileStep::WaitForConnection)},
         {}},
        {"not accepted, receive side",
         csp("2", "3", "S", ""),
         {step("TFrm_RecvFile#1", TFileStep::PeerRejectedConnection)},
         {}},
        {"not accepted, voice", csp("2", "4", "S", ""), {"AudioChatStep TFrm_Dialog#1 1 "}, {}},
        {"not accepted, voice, waiting side", csp("2", "4", "S", "1"), {"AudioChatStep TFrm_Dialog#1 5 "}, {}},
        {"no such window", csp("3", "3", "S", ""), {step("TFrm_RecvFile#1", TFileStep::PeerWindowNotFound)}, {}},
        {"no such window, voice", csp("3", "4", "S", ""), {"AudioChatStep TFrm_Dialog#1 3 "}, {}},
        {"no such window, never answered", csp("3", "3", "X", ""), {}, {}},
        {"relay up, send side", cgs("10", "3", "1"), {"StartSendByRelay TFrm_SendFile#1 10.9.9.9 77"}, {}},
        {"relay up, receive side", cgs("10", "3", ""), {"RecvFileConnectRelayServer TFrm_RecvFile#1 10.9.9.9 77"}, {}},
        {"relay up, voice", cgs("10", "4", ""), {"AudioChatStep TFrm_Dialog#1 6 77"}, {}},
        {"relay joined", cgs("11", "3", ""), {"StartReceiveByRelay TFrm_RecvFile#1 10.9.9.9 77"}, {}},
        {"relay joined, send side", cgs("11", "3", "1"), {}, {}},
        {"no relay", cgs("20", "3", ""), {step("TFrm_RecvFile#1", TFileStep::NoRelayServer)}, {}},
        {"no relay, voice", cgs("20", "4", ""), {"AudioChatStep TFrm_Dialog#1 7 "}, {}},
        {"relay unreachable", cgs("21", "3", "1"), {step("TFrm_SendFile#1", TFileStep::PeerRelayConnectFailed)}, {}},
        {"relay unreachable, voice", cgs("21", "4", ""), {"AudioChatStep TFrm_Dialog#1 9 "}, {}},
        {"relay named, file",
         [&] { w.ReceiveRGS(1, "10", "S", "10.9.9.9"); },
         {"SendFileConnectRelayServer TFrm_SendFile#1 10 10.9.9.9"},
         {}},
        {"relay named, voice",
         [&] { w.ReceiveRGS(2, "10", "S", "10.9.9.9"); },
         {"AudioChatStep TFrm_Dialog#1 10 10.9.9.9"},
         {}},
        {"relay asked for", [&] { w.SendRGS(1, "S"); }, {}, {"RGS 1 S\r\n"}},
    });
}

// A transfer's steps count only from its peer: a third user's are dropped without an answer.
TEST_F(PeerRouting, AFileWindowTakesItsStepsOnlyFromItsPeer)
{
    RecordingOrlin &w = *window;
    // A user who is not the peer of the file windows. The commands below name session "S", which
    // does have windows, so the silence comes from the sender's name and not from a failed search.
    const char *park = "org.park";
    // A cancel, code "3", carries no mark for the side. Both file windows of the session are
    // therefore told, the receive window first, each with the step that fits its side. The word in
    // the next to last argument changes the send window's step alone: empty gives
    // ReceiverCancelled, "STORE" gives ReceiverCouldNotStore and "FAIL" gives ReceiverFailed.
    Run({
        {"addresses",
         [&] { w.ReceiveIPI("2", park, "org.kim", "3", "", "S", "10.0.0.2", "", "6990", "1"); },
         {},
         {}},
        {"cannot listen", [&] { w.ReceiveIPI("4", park, "org.kim", "3", "", "S", "", "", "0", ""); }, {}, {}},
        {"connected", [&] { w.ReceiveCSP("1", park, "org.kim", "3", "", "S", "127.0.0.99", "4000", "1"); }, {}, {}},
        {"relay", [&] { w.ReceiveCGS("10", park, "org.kim", "3", "", "S", "10.9.9.9", "77", ""); }, {}, {}},
        {"cancel", [&] { w.ReceiveLAU("3", park, "Park", "ONL", "", "org.kim", "3", "", "S", "", ""); }, {}, {}},
        {"file session",
         [&] { w.ReceiveMSI("1", park, "org.kim", "3", "", "S", "10.1.1.1"); },
         {},
         {}},
        {"the peer's own cancel", [&] { w.ReceiveLAU("3", "org.lee", "Lee", "ONL", "", "org.kim", "3", "", "S", "", ""); },
         {QStringLiteral("FileStep TFrm_RecvFile#1 %1").arg(int(TFileStep::SenderCancelled)),
          QStringLiteral("FileStep TFrm_SendFile#1 %1").arg(int(TFileStep::ReceiverCancelled))},
         {}},
        // The receiver's transfer ended by itself: its reason reaches the send window.
        {"the peer's disk refused",
         [&] { w.ReceiveLAU("3", "org.lee", "Lee", "ONL", "", "org.kim", "3", "", "S", "STORE", ""); },
         {QStringLiteral("FileStep TFrm_RecvFile#1 %1").arg(int(TFileStep::SenderCancelled)),
          QStringLiteral("FileStep TFrm_SendFile#1 %1").arg(int(TFileStep::ReceiverCouldNotStore))},
         {}},
        {"the peer's receive failed",
         [&] { w.ReceiveLAU("3", "org.lee", "Lee", "ONL", "", "org.kim", "3", "", "S", "FAIL", ""); },
         {QStringLiteral("FileStep TFrm_RecvFile#1 %1").arg(int(TFileStep::SenderCancelled)),
          QStringLiteral("FileStep TFrm_SendFile#1 %1").arg(int(TFileStep::ReceiverFailed))},
         {}},
    });
}

// Kinds "2" and "8" reach the dialog of the session and kind "3" does not. A filled service field,
// here "107", also keeps a notice from the chat although its session is open.
TEST_F(PeerRouting, ChatNoticesReachTheChatOfTheSession)
{
    RecordingOrlin &w = *window;
    // The target list is handed on whole, so "a,org.kim" arrives as sent and not cut down to the
    // user's own name. AUC of kind "10" takes another way and becomes a peer command without
    // session or targets. ACI reaches the window with its last two arguments in reverse order.
    Run({
        {"away",
         [&] { w.ReceiveAWY("1", "org.lee", "org.kim", "2", "", "S", "back soon"); },
         {"ReceiveAWY TFrm_Dialog#1 1 org.lee back soon S org.kim"},
         {}},
        {"kind 8 alike",
         [&] { w.ReceivePFC("1", "org.lee", "org.kim", "8", "", "S", "f.gif"); },
         {"ReceivePFC TFrm_Dialog#1 1 org.lee f.gif S org.kim"},
         {}},
        {"shake",
         [&] { w.ReceiveSHK("1", "org.lee", "a,org.kim", "2", "", "S"); },
         {"ReceiveSHK TFrm_Dialog#1 1 org.lee S a,org.kim"},
         {}},
        {"ink",
         [&] { w.ReceiveINK("1", "org.lee", "org.kim", "2", "", "S", "data"); },
         {"ReceiveINK TFrm_Dialog#1 1 org.lee data S org.kim"},
         {}},
        {"audio",
         [&] { w.ReceiveAUC("1", "org.lee", "org.kim", "2", "", "S", "t"); },
         {"ReceiveAUC TFrm_Dialog#1 1 org.lee t S org.kim"},
         {}},
        {"packed call command",
         [&] { w.ReceiveAUC("1", "org.lee", "org.kim", "10", "CALL", "S", "t"); },
         {"ReceiveP2PCommand TFrm_Dialog#1 org.lee CALL"},
         {}},
        {"aci",
         [&] { w.ReceiveACI("1", "org.lee", "org.kim", "2", "", "S", "seven", "eight"); },
         {"ReceiveACI TFrm_Dialog#1 eight seven S org.kim"},
         {}},
        {"not a chat kind", [&] { w.ReceiveAWY("1", "org.lee", "org.kim", "3", "", "S", "x"); }, {}, {}},
        {"a plug-in's", [&] { w.ReceiveSHK("1", "org.lee", "org.kim", "2", "107", "S"); }, {}, {}},
        {"session gone", [&] { w.ReceiveTYP("org.lee", "X"); }, {}, {}},
    });
}

// Answers that bring a new session, MKR, MKS and MKF, are matched by the key, since "S2" is not
// filed under any window yet. The others are matched by session. Among the file answers SMF and
// SLF go to the send window, and ERF, RMF and RLF to the receive window.
TEST_F(PeerRouting, MessageServerAnswersFindTheirWindowOrAreDropped)
{
    RecordingOrlin &w = *window;
    // The user id is all that the recorded ERS and SMB calls show of a member, so nothing else is
    // filled in.
    TBuddyInfo member;
    member.SetUID("org.lee");
    // An empty row is enough: the recorded RLF call shows the code and the three numbers after the
    // row.
    TFileTransferInfo row;
    Run({
        {"MKR", [&] { w.ReceiveMKR("K", "S2"); }, {"SaveInSendMSG TFrm_SendMsg#1 S2"}, {}},
        {"MKS", [&] { w.ReceiveMKS("K", "10", "S2"); }, {"ReceiveMKS TFrm_Dialog#1 10 S2"}, {}},
        {"EXS", [&] { w.ReceiveEXS("S", "org.lee"); }, {"ReceiveEXS TFrm_Dialog#1 S org.lee"}, {}},
        {"ERS", [&] { w.ReceiveERS("10", "S", member); }, {"ReceiveERS TFrm_Dialog#1 10 S org.lee"}, {}},
        {"SMB", [&] { w.ReceiveSMB("S", member); }, {"ReceiveSMB TFrm_Dialog#1 S org.lee"}, {}},
        {"MSA of a note", [&] { w.ReceiveMSA("1", "", "S"); }, {"ReceiveMSA TFrm_SendMsg#1 S"}, {}},
        {"MSA of a chat", [&] { w.ReceiveMSA("2", "", "S"); }, {"DialogReceiveMSA TFrm_Dialog#1"}, {}},
        {"TYP", [&] { w.ReceiveTYP("org.lee", "S"); }, {"ReceiveTYP TFrm_Dialog#1 org.lee S"}, {}},
        {"CFS", [&] { w.ReceiveCFS("S", "org.lee", "2"); }, {"ReceiveCFS TFrm_Dialog#1 org.lee 2"}, {}},
        {"SFS", [&] { w.ReceiveSFS("S", "org.lee", "2"); }, {"ReceiveSFS TFrm_Dialog#1"}, {}},
        {"MKF", [&] { w.ReceiveMKF("K", "S2"); }, {"ReceiveMKF TFrm_SendFile#1 S2"}, {}},
        {"ERF", [&] { w.ReceiveERF("S", "1", "pw", "x"); }, {"ReceiveERF TFrm_RecvFile#1 1 pw x"}, {}},
        {"SMF", [&] { w.ReceiveSMF("S"); }, {"ReceiveSMF TFrm_SendFile#1"}, {}},
        {"RMF", [&] { w.ReceiveRMF("S", "memo"); }, {"ReceiveRMF TFrm_RecvFile#1 memo"}, {}},
        {"SLF", [&] { w.ReceiveSLF("S", 3); }, {"ReceiveSLF TFrm_SendFile#1 3"}, {}},
        {"RLF", [&] { w.ReceiveRLF("10", "S", row, 4, 2, 1); }, {"ReceiveRLF TFrm_RecvFile#1 10 4 2 1"}, {}},
        {"gone: every answer dropped",
         [&] {
             // All these calls form one case, so a single window call or a single line sent by any
             // of them fails it. "X" is used both as key and as session.
             w.ReceiveMKR("X", "S2");
             w.ReceiveMKS("X", "10", "S2");
             w.ReceiveEXS("X", "a");
             w.ReceiveERS("10", "X", member);
             w.ReceiveSMB("X", member);
             w.ReceiveMSA("1", "", "X");
             w.ReceiveMSA("2", "", "X");
             // Here the session is known and the kind is not: kind "1" goes to the note composer
             // and "2" to the dialog, but "3" has no window to go to.
             w.ReceiveMSA("3", "", "S");
             w.ReceiveCFS("X", "a", "1");
             w.ReceiveSFS("X", "a", "1");
             w.ReceiveMKF("X", "S2");
             w.ReceiveERF("X", "", "", "");
             w.ReceiveSMF("X");
             w.ReceiveRMF("X", "");
             w.ReceiveSLF("X", 0);
             w.ReceiveRLF("10", "X", row, 0, 0, 0);
         },
         {},
         {}},
    });
}

// The kind picks the window class and the key picks the window: 2 and 3 go to the note composer, 5
// and 6 to the dialog, 7 to the send window, and 4 to none. A failed choice, code "20", is passed
// on as well, with its empty address, so the waiting window learns of it.
TEST_F(PeerRouting, MessageServerChoiceByKind)
{
    RecordingOrlin &w = *window;
    Run({
        {"note", [&] { w.ReceiveRMS(2, "10", "K", "10.0.0.5"); }, {"RequestMKR TFrm_SendMsg#1 2 10 10.0.0.5"}, {}},
        {"reserved note, failed", [&] { w.ReceiveRMS(3, "20", "K", ""); }, {"RequestMKR TFrm_SendMsg#1 3 20 "}, {}},
        {"chat", [&] { w.ReceiveRMS(5, "10", "K", "10.0.0.5"); }, {"RequestMKS TFrm_Dialog#1 5 10 10.0.0.5"}, {}},
        {"chat 6", [&] { w.ReceiveRMS(6, "10", "K", "10.0.0.5"); }, {"RequestMKS TFrm_Dialog#1 6 10 10.0.0.5"}, {}},
        {"file",
         [&] { w.ReceiveRMS(7, "10", "K", "10.0.0.5"); },
         {"MakeFileSession TFrm_SendFile#1 7 10 10.0.0.5"},
         {}},
        {"window gone", [&] { w.ReceiveRMS(2, "10", "X", "10.0.0.5"); }, {}, {}},
        {"other kind", [&] { w.ReceiveRMS(4, "10", "K", "10.0.0.5"); }, {}, {}},
        // Without a pooled server the session server is asked.
        {"asked for",
         [&] {
             // A leftover value shows that SendRMS empties the address itself when it has to ask.
             // The caller can then tell an answer still to come from an address it may use at
             // once.
             QString address = QStringLiteral("stale");
             w.SendRMS(5, "K", address);
             EXPECT_TRUE(address.isEmpty());
         },
         {},
         {"RMS 5 K\r\n"}},
    });
    // Stored notes: only a server of this service, and only on success.
    ASSERT_NE(w.MSList(), nullptr);
    // This server succeeds with code "10" but has not been named by the service, so it must stay
    // out of the list.
    w.ReceiveRMS(1, "10", "", "127.0.0.119");
    // The next address fails on both counts at first. After TrustMessageServer it fails on the
    // code "20" alone and must still stay out.
    w.ReceiveRMS(1, "20", "", "127.0.0.118");
    w.TrustMessageServer(QStringLiteral("127.0.0.118"));
    w.ReceiveRMS(1, "20", "", "127.0.0.118");
    // Both searches come before the successful answer below, so they show that neither missing
    // trust nor a failed code is enough to enter a server.
    EXPECT_EQ(w.MSList()->FindMSByAddress(QStringLiteral("127.0.0.119"), 6932), nullptr);
    EXPECT_EQ(w.MSList()->FindMSByAddress(QStringLiteral("127.0.0.118"), 6932), nullptr);
    // Trusted and successful at last: the same address is now entered, here through kind 9, and
    // found under port 6932.
    w.ReceiveRMS(9, "10", "", "127.0.0.118");
    EXPECT_NE(w.MSList()->FindMSByAddress(QStringLiteral("127.0.0.118"), 6932), nullptr);
    // With a pooled server nothing is sent and its address comes back.
    QString address;
    // The key "K2" belongs to no window, which does not matter here: the address comes back in the
    // argument, and no answer has to find its way to a window later.
    w.SendRMS(2, "K2", address);
    EXPECT_EQ(address, QStringLiteral("127.0.0.118"));
    // The proof that the pooled server spared the question: no RMS line has gone out.
    EXPECT_TRUE(NewLines(0).isEmpty());
}

// Covers invitations and the answers to them. An invitation taken up is answered with code 12, one
// the chat window refuses with 15, and an acceptance whose window has gone with 16. An incoming 16
// gets no answer, so the exchange ends there.
TEST_F(PeerRouting, InvitationsAndTheirAnswers)
{
    RecordingOrlin &w = *window;
    // The status, the note and the last two fields "A" and "B" are fixed. "A" and "B" must come
    // back unchanged at the end of each LAU answer.
    auto lau = [&](const char *code, const char *kind, const char *session, const char *targets = "org.kim") {
        return [=, &w] {
            w.ReceiveLAU(code, "org.lee", "Lee", "AWY", "busy", targets, kind, "", session, "A", "B");
        };
    };
    // The middle of each LAU answer: the user's own id, name, status and note, then the inviter as
    // target. Spaces inside name and note are sent as %20, because a plain space separates the
    // fields.
    const QByteArray tail = " org.kim Kim%20Minsu ONL at%20lunch org.lee ";
    // An open chat filed under the person and not under a session. It must be made before the
    // cases run, since it takes number 2 and the dialogs created by the cases follow as 3 and 4.
    QWidget *open = conversations.Windows.Make("TFrm_Dialog");
    conversations.SessionWindows["org.lee"] = open;
    Run({
        {"chat invitation: the open chat with that person takes it",
         lau("2", "2", "S9"),
         {"ChangeSession TFrm_Dialog#2 org.lee Lee AWY S9"},
         {"LAU 12" + tail + "2  S9 A B\r\n"}},
        {"chat invitation to several: a new window",
         lau("2", "2", "S9", "org.kim,org.park"),
         {"CreateDialog TFrm_Dialog#3 false false", "ChangeSession TFrm_Dialog#3 org.lee Lee AWY S9"},
         {"LAU 12" + tail + "2  S9 A B\r\n"}},
        {"chat window refuses the session",
         [&] {
             // Makes the dialog refuse the new session. The window is still created and asked
             // first, and the refusal then turns the answer from 12 into 15.
             conversations.ChangeSessionResult = 0;
             lau("4", "2", "S9")();
             // Set back so that the cases after this one again meet windows that accept a session.
             conversations.ChangeSessionResult = 1;
         },
         {"CreateDialog TFrm_Dialog#4 false false", "ChangeSession TFrm_Dialog#4 org.lee Lee AWY S9"},
         {"LAU 15" + tail + "2  S9 A B\r\n"}},
        {"file invitation",
         lau("2", "3", "F1"),
         {"CreateRecvFile TFrm_RecvFile#2 F1", "RecvFileSetSender TFrm_RecvFile#2 org.lee Lee AWY",
          "ShowNoActivate TFrm_RecvFile#2"},
         {"LAU 12" + tail + "3  F1 A B\r\n"}},
        {"file cancelled",
         lau("3", "3", "S"),
         {QStringLiteral("FileStep TFrm_RecvFile#1 %1").arg(int(TFileStep::SenderCancelled)),
          QStringLiteral("FileStep TFrm_SendFile#1 %1").arg(int(TFileStep::ReceiverCancelled))},
         {}},
        {"chat accepted: the session's server", lau("12", "2", "S"), {}, {"MSI 1 org.kim org.lee 2  S 10.1.1.1\r\n"}},
        {"file accepted", lau("12", "3", "S"), {}, {"MSI 1 org.kim org.lee 3  S 10.2.2.2\r\n"}},
        {"accepted, window gone", lau("12", "2", "X"), {}, {"LAU 16" + tail + "2  X A B\r\n"}},
        {"chat left", lau("30", "2", "S"), {"CloseByBuddySession org.lee S"}, {}},
        {"our acceptance found the inviter gone", lau("16", "2", "S"), {"InvitationGone org.lee S"}, {}},
        {"file refused as gone: nothing to join", lau("16", "3", "S"), {}, {}},
        {"other code", lau("7", "2", "S"), {}, {}},
        {"for someone else", lau("2", "2", "S", "org.kimm"), {}, {}},
    });
}

// A peer's MSI names the server to join, so its word alone must not decide where this client
// connects. The address counts if the service has named it before; then kind "2" lets the dialog
// enter the chat and kind "3" lets the receive window enter the file session.
TEST_F(PeerRouting, AServerAddressFromAPeerIsEnteredOnlyWhenTheServiceNamedIt)
{
    RecordingOrlin &w = *window;
    // Stands for the service naming the server. It has to come before the cases; without it the
    // first two would be dropped just like the one with 203.0.113.66.
    w.TrustMessageServer(QStringLiteral("10.1.1.1"));
    Run({
        {"chat",
         [&] { w.ReceiveMSI("1", "org.lee", "org.kim", "2", "", "S", "10.1.1.1"); },
         {"RequestERS TFrm_Dialog#1 10.1.1.1"},
         {}},
        {"file",
         [&] { w.ReceiveMSI("1", "org.lee", "org.kim", "3", "", "S", "10.1.1.1"); },
         {"EnterFileSession TFrm_RecvFile#1 10.1.1.1"},
         {}},
        {"a server nobody named",
         [&] { w.ReceiveMSI("1", "org.lee", "org.kim", "2", "", "S", "203.0.113.66"); },
         {},
         {}},
        {"other code", [&] { w.ReceiveMSI("2", "org.lee", "org.kim", "2", "", "S", "10.1.1.1"); }, {}, {}},
        {"a plug-in's", [&] { w.ReceiveMSI("1", "org.lee", "org.kim", "2", "107", "S", "10.1.1.1"); }, {}, {}},
    });
}

} // namespace
