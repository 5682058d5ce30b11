// The test service's side of the login road: its user data file and the answer lines it builds,
// checked against bytes written out by hand.
#include "testserver/LoginAnswers.h"
#include "testserver/UserDirectory.h"

#include <gtest/gtest.h>

namespace {

using namespace testserver;

// Checks the data and text layers under the test login service without opening a socket. The tests
// load this small JSON text into a UserDirectory, look users up and page through their buddies,
// then hand the same directory to the LoginAnswers builders and compare the resulting lines byte
// by byte or field by field. The data is shaped for edge cases: a shared certificate, a missing
// uid, a hash in capitals and a group with a parent.
const QByteArray TwoUsers = R"({
  "organisation": { "code": "ORG1", "name": "오린", "order": "1", "fileKey": "k1" },
  "users": [
    { "id": "kim", "cert": "C1", "passwordSha256": "ABC",
      "profile": { "NAME": "김" },
      "groups": [ { "code": "G1", "name": "동료", "nameEn": "Colleagues", "order": "1" },
                  { "code": "G2", "name": "친구", "nameEn": "Friends", "order": "2", "parent": "G1" } ],
      "buddies": [ { "uid": "lee", "group": "G1" } ],
      "organisationBuddies": "G2" },
    { "id": "lee", "uid": "u-lee", "cert": "C1" }
  ] })";

TEST(UserDirectoryTest, ReadsUsersAndPagesOrganisationBuddies)
{
    UserDirectory directory;
    QString error;
    ASSERT_TRUE(directory.LoadJson(TwoUsers, &error)) << error.toStdString();
    const DirectoryUser *kim = directory.FindById("kim");
    ASSERT_NE(kim, nullptr);
    EXPECT_EQ(kim->Uid, "kim"); // the id when no uid is given
    // The file has "ABC": hashes are lower-cased on loading, so capitals in the data do not
    // matter.
    EXPECT_EQ(kim->PasswordSha256, "abc");
    EXPECT_EQ(directory.FindById("lee")->Uid, "u-lee");
    EXPECT_EQ(directory.CountCert("C1"), 2);
    EXPECT_EQ(directory.CountCert(""), 0);

    directory.GenerateOrganisation(3);
    ASSERT_NE(directory.Member("m00002"), nullptr);
    EXPECT_EQ(directory.Member("m00002")->value("NAME"), QStringLiteral("구성원 00002"));
    EXPECT_EQ(directory.Member("m00002")->value("TOP_CLASS_CODE"), "ORG1");
    qsizetype total = 0;
    const QList<DirectoryBuddy> page = directory.BuddyPage(*kim, 0, 2, &total);
    // Lee from the user's own list comes first, then the three generated members, placed in G2 by
    // "organisationBuddies".
    EXPECT_EQ(total, 4);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].Uid, "lee");
    EXPECT_EQ(page[1].Uid, "m00001");
    EXPECT_EQ(page[1].Group, "G2");
    // Starting at 3 of 4 leaves one entry for a page of two. The total may be left out by passing
    // null.
    EXPECT_EQ(directory.BuddyPage(*kim, 3, 2, nullptr).size(), 1);

    // An empty text means that some error must be reported but its wording, for the cut-off JSON,
    // is not fixed.
    const std::pair<QByteArray, const char *> bad[] = {
        {"[1, 2]", "not a JSON object"},
        {"{ \"users\": [ { \"uid\": \"x\" } ] }", "a user without an id"},
        {"{ \"users\": ", ""},
    };
    for (const auto &[json, text] : bad) {
        UserDirectory other;
        EXPECT_FALSE(other.LoadJson(json, &error)) << json.constData();
        if (*text)
            EXPECT_EQ(error, QString::fromUtf8(text));
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(LoginAnswersTest, ListAndOrganisationLines)
{
    UserDirectory directory;
    ASSERT_TRUE(directory.LoadJson(TwoUsers, nullptr));
    const DirectoryUser &kim = *directory.FindById("kim");
    // Byte 0x14 separates the groups' values inside one field; G1 has no parent, so that field
    // starts with the separator. The literals are split because a hex escape would otherwise
    // swallow a following digit or the F of "Friends".
    EXPECT_EQ(LoginAnswers::MGL(kim, 100), "MGL 10 1 2 100 G1\x14G2 동료\x14친구 Colleagues\x14"
                                           "Friends \x14G1 "
                                           "1\x14"
                                           "2 1\x14"
                                           "1 1\x14"
                                           "1 \x14G1\r\n");
    // A refusal keeps the 13 fields of a full answer, all empty after the code. It is given for a
    // start past the list and for 150, which is not a page boundary.
    EXPECT_EQ(LoginAnswers::MGL(kim, 200), "MGL 20" + QByteArray(11, ' ') + "\r\n");
    EXPECT_EQ(LoginAnswers::MGL(kim, 150), "MGL 20" + QByteArray(11, ' ') + "\r\n");
    EXPECT_EQ(LoginAnswers::FailLine("LGN", 21, 61), "LGN 21" + QByteArray(59, ' ') + "\r\n");
    EXPECT_EQ(LoginAnswers::TXI(directory.Organisation(), "", "ORG1"), "TXI 10  ORG1 오린 1 k1\r\n");
    EXPECT_EQ(LoginAnswers::TXI(directory.Organisation(), "1", "ORG9"), "TXI 20 1    \r\n");

    // One buddy page: the selector travels escaped, unknown members still give a whole row.
    const QByteArray mbl = LoginAnswers::MBL(directory, kim, 100, "sel 1");
    const QByteArrayList s = mbl.chopped(2).split(' ');
    // Six leading fields and one buddy row of 50.
    ASSERT_EQ(s.size(), 56);
    EXPECT_EQ(s.mid(0, 6), (QByteArrayList{"MBL", "10", "0", "1", "100", "sel%201"}));
    EXPECT_EQ(s[6], "G1");
    EXPECT_EQ(s[7], "3") << "the directory's buddies are accepted";
    EXPECT_EQ(s[13], "lee");
    EXPECT_EQ(s[14], "");
    // Past the last page the selector is still echoed.
    EXPECT_TRUE(LoginAnswers::MBL(directory, kim, 200, "sel 1").startsWith("MBL 20 0 0 200 sel%201 "));
}

} // namespace
