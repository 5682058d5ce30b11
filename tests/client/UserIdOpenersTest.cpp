// Openers that start a service for one user id.
#include "MainWindowFixture.h"
#include "core/BuddyInfoList.h"

namespace {

// Calls the main window's open-by-user-id methods and compares what the recording window wrote
// down with the expected text. SetUp logs in and adds one known member, org.lee, so any other id
// must be turned into a temporary record first. A record is written as id/name/status/relation
// state, which shows at once whether it was found or made. Calls grows with each opener, so a test
// that needs only one opener's lines clears it first.
class UserIdOpeners : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Create();
        LogIn();
        auto member = std::make_unique<TBuddyInfo>();
        member->SetKind(3);
        member->SetGroupID("unit");
        member->SetUID("org.lee");
        member->SetName("Lee B");
        // No relation state is set, so this member is recorded as OFF/0, while a temporary record
        // reads ONL/3.
        member->SetStatusCode("OFF");
        ASSERT_GE(UserInfo->BuddyList().AddBuddy(member, false), 0);
    }
};

TEST_F(UserIdOpeners, UnknownPeopleGetARecordTheOpenersAcceptAndTheirStateIsAsked)
{
    struct Case
    {
        const char *name;
        std::function<QWidget *()> open;
        QStringList calls;
    };
    RecordingOrlin &w = *window;
    const QList<Case> cases = {
        {"dialog",
         [&] { return w.OpenDialogToUserId(nullptr, "org.choi", "Choi"); },
         {"OpenDialogWindow org.choi/Choi/ONL/3", "SendBSN org.choi 1 "}},
        {"note",
         [&] { return w.SendMsgToUserId(nullptr, "org.choi", "Choi", true); },
         {"OpenSendMsgWindow org.choi/Choi/ONL/3 true", "SendBSN org.choi 1 "}},
        {"file",
         [&] { return w.SendFileToUserId(nullptr, "org.choi", "Choi"); },
         {"OpenSendFileWindow org.choi/Choi/ONL/3", "SendBSN org.choi 1 "}},
        {"remote control",
         [&] { return w.RemoteControlUserId(nullptr, "org.choi", "Choi"); },
         {"OpenRemoteControl org.choi/Choi/ONL/3", "SendBSN org.choi 1 "}},
        {"sms never asks",
         [&] { return w.SendSMSToUserId(nullptr, "org.choi", "Choi"); },
         {"OpenSendSMSWindow org.choi/Choi/ONL/3"}},
        {"mail never asks",
         [&] { return w.SendEmailToUserId(nullptr, "org.choi", "Choi"); },
         {"OpenWriteEmail org.choi/Choi/ONL/3"}},
        {"a known member is taken as he is",
         [&] { return w.OpenDialogToUserId(nullptr, "org.lee", "ignored") ? &w : nullptr; },
         {"OpenDialogWindow org.lee/Lee B/OFF/0"}},
        {"an empty id does nothing", [&] { return w.SendMsgToUserId(nullptr, "", "Nobody", false); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->Calls.clear();
        c.open();
        // Joined text makes a failure readable, and an empty expected list demands that nothing
        // was called at all.
        EXPECT_EQ(window->Calls.join('\n').toStdString(), c.calls.join('\n').toStdString());
    }
}

TEST_F(UserIdOpeners, TheTemporaryRecordCarriesTheOrganisationAndARefusedWindowAsksNothing)
{
    // With no window as the answer, the opener is still called but no SendBSN line may follow.
    window->openerAnswer = nullptr;
    EXPECT_EQ(window->SendMsgToUserId(nullptr, "org.choi", "Choi", false), nullptr);
    EXPECT_EQ(window->Calls, QStringList({"OpenSendMsgWindow org.choi/Choi/ONL/3 false"}));
    ASSERT_EQ(window->lastBuddies.size(), 1u);
    // This refers into lastBuddies, so it is read before the next opener call fills that list
    // again.
    const TBuddyInfo &made = window->lastBuddies[0];
    EXPECT_EQ(made.Kind(), 1);
    EXPECT_EQ(made.OrgCode(), "org");
    EXPECT_EQ(made.OrgName(), "Org Name");
    EXPECT_EQ(made.OrgOrder(), "7");
    EXPECT_EQ(made.OwnerID(), "org.kim");

    // An id without organisation gets the order of the unknown.
    window->SendMsgToUserId(nullptr, "solo", "Solo", false);
    // The organisation is the part before the dot: org.choi gives org, solo has no dot and gives
    // an empty code.
    EXPECT_EQ(window->lastBuddies[0].OrgCode(), "");
    EXPECT_EQ(window->lastBuddies[0].OrgOrder(), "99999");
}

} // namespace
