// A buddy's new picture name reaches the records that open chat windows keep of him, in every
// window and in both the requested and the joined lists, and nobody else's.
#include "ConversationFixture.h"
#include "conversations/uDialogFrm.h"

namespace {

QByteArray PictureOf(const TArrBuddyInfo &list, const char *id)
{
    for (const TBuddyInfo &b : list)
        if (b.UID() == id)
            return b.Picture();
    return "(missing)";
}

} // namespace

TEST_F(ConversationFixture, APictureChangeReachesEveryOpenChatWindowsRecordsOfThatBuddy)
{
    auto *joined = new TFrm_Dialog(nullptr, context, false, false);
    joined->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
    joined->AddRecvBuddy(Person("park", QStringLiteral("박")));
    auto *requested = new TFrm_Dialog(nullptr, context, false, false);
    ASSERT_EQ(requested->AddRequestBuddy(Person("lee", QStringLiteral("이영희")), false), 1);

    TFrm_Dialog::ReceivePICAll("lee", "N3X.jpg");
    EXPECT_EQ(PictureOf(joined->SessionMembers, "lee"), QByteArray("N3X.jpg"));
    EXPECT_EQ(PictureOf(joined->SessionMembers, "park"), QByteArray());
    EXPECT_EQ(PictureOf(requested->RequestedBuddies, "lee"), QByteArray("N3X.jpg"));

    // A removed picture empties the name; an empty id changes nothing.
    TFrm_Dialog::ReceivePICAll("lee", QByteArray());
    EXPECT_EQ(PictureOf(joined->SessionMembers, "lee"), QByteArray());
    TFrm_Dialog::ReceivePICAll(QByteArray(), "x.jpg");
    EXPECT_EQ(PictureOf(joined->SessionMembers, "park"), QByteArray());
    delete joined;
    delete requested;
}
