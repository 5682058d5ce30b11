// What the groupware alerts become (system, settings, display time, stored code, texts) and the
// read-receipt text, from the fields the lists carry.
#include "client/ServicePackets.h"
#include "conversations/uRecvMsgFrm.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "protocol/uMsgPacket.h"

#include <QFont>
#include <gtest/gtest.h>

namespace {

// Gives the settings key that a system's Setting index points to. A negative index means no
// setting and gives "(none)", so the table is not read out of range.
QString KeyOf(const TGroupwareSystem &system)
{
    return system.Setting < 0 ? QStringLiteral("(none)") : TRegInfo::NotifySources[system.Setting];
}

// Finds the index of a settings key by walking NotifySources, or -1 for an unknown key. The tests
// use the result as an index into NotifyView without a check, so they must pass keys that exist.
int Setting(const char *key)
{
    for (int i = 0; i < TUserInfo::NotifySourceCount; ++i)
        if (TRegInfo::NotifySources[i] == QLatin1String(key))
            return i;
    return -1;
}

// Code 1002 is split further by kind, and kind ENF by the prefix of the title: "[업무관리] 보고" leads
// to Onnara_ENF_1 and "[업무담당] 지정" to Onnara_ENF_2. 1030 and 1031 share a name and a key but keep
// their own codes, while 2999 and the empty code both fall to 1100 with the key "Etc".
TEST(GroupwareSystems, EachCodeHasItsNameSettingsKeyAndDisplayTime)
{
    const struct
    {
        const char *code, *kind, *title, *stored, *name, *key;
        bool ownTime;
    } rows[] = {
        {"1001", "", "", "1001", "전자우편", "Bizletter", true},
        {"1002", "DCT", "", "1002", "온나라", "Onnara_DCT_All", true},
        {"1002", "MEM", "", "1002", "온나라", "Onnara_MEM_All", true},
        {"1002", "ENF", "[업무관리] 보고", "1002", "온나라", "Onnara_ENF_1", true},
        {"1002", "ENF", "[업무담당] 지정", "1002", "온나라", "Onnara_ENF_2", true},
        {"1002", "WCT", "", "1002", "온나라", "Onnara_WCT_ALL", true},
        {"1002", "WCM", "", "1002", "온나라", "Onnara_WCM_ALL", true},
        {"1004", "", "", "1004", "새올행정", "Saeall", true},
        {"1005", "", "", "1005", "내부정보시스템", "System", true},
        {"1006", "", "", "1006", "업무관리시스템", "Outer", true},
        {"1007", "", "", "1007", "메일", "Mail", true},
        {"1008", "", "", "1008", "e호조", "Ehojo", false},
        {"1009", "", "", "1009", "직원교육관리", "StaffEdu", false},
        {"1010", "", "", "1010", "경조사", "FamilyEvent", false},
        {"1011", "", "", "1011", "메모보고", "MemoReport", false},
        {"1012", "", "", "1012", "전자결재", "Eapproval", false},
        {"1013", "", "", "1013", "성과관리", "Pmanage", false},
        {"1030", "", "", "1030", "새올복무", "Saeall_Bokmu", true},
        {"1031", "", "", "1031", "새올복무", "Saeall_Bokmu", true},
        {"2999", "", "", "1100", "기타", "Etc", true},
        {"", "", "", "1100", "기타", "Etc", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.code) + " " + row.kind);
        const auto system =
            GroupwareSystemOf(QString::fromUtf8(row.code), QString::fromUtf8(row.kind), QString::fromUtf8(row.title));
        // The checks below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(system.has_value());
        EXPECT_EQ(system->TypeCode, QLatin1String(row.stored));
        EXPECT_EQ(system->Name, QString::fromUtf8(row.name));
        EXPECT_EQ(KeyOf(*system), QLatin1String(row.key));
        EXPECT_EQ(system->OwnDisplayTime, row.ownTime);
    }
    // Documents of other kinds, and ENF titles without one of the two prefixes, apply to none.
    EXPECT_FALSE(GroupwareSystemOf(QStringLiteral("1002"), QStringLiteral("ENF"), QString::fromUtf8("회의 안내")));
    EXPECT_FALSE(GroupwareSystemOf(QStringLiteral("1002"), QStringLiteral("XYZ"), QString()));
}

// Holds the user settings that are passed to MakeGroupwareItem, so a test can change them before
// it makes an item. Make() supplies the unique code and the time of receipt as fixed values, which
// lets the tests compare them exactly.
class GroupwareItems : public ::testing::Test
{
protected:
    GroupwareItems()
    {
        // Seven seconds for each setting, with auto-close on: an item then carries 7 if its system
        // uses the user's display time and 0 if it does not.
        user.NotifyAutoCloseTime.fill(7);
        user.NotifyAutoClose.fill(true);
    }
    std::optional<TGroupwareItem> Make(TGroupwareList list, const QByteArrayList &fields)
    {
        return MakeGroupwareItem(list, fields, user, QStringLiteral("U-1"), QStringLiteral("2026-03-31 12:00:00"));
    }
    // The nine LAM fields: system, key, kind, category, title, sender id, sender name, stamp, link.
    static QByteArrayList Lam(const QByteArray &system, const QByteArray &kind, const QByteArray &senderName,
                              const QByteArray &title = "주간 회의")
    {
        // The web-link test overwrites the link by its index, 8, so the order of these fields must
        // stay.
        return {system, "K9", kind, "결재", title, "org.hong", senderName, "20260331102030", "http://gw.test/9"};
    }
    TUserInfo user{QFont(), QString()};
};

TEST_F(GroupwareItems, ListsBuildTheirTextsLinksAndStoredRows)
{
    const QString crlf = QStringLiteral("\r\n");
    // LAM of a business system with a sender.
    auto item = Make(TGroupwareList::LAM, Lam("1005", "", "  홍길동 "));
    ASSERT_TRUE(item);
    // The sender's name is trimmed for the text, and the stamp 20260331102030 is spelled out as
    // 2026-03-31 10:20:30.
    EXPECT_EQ(item->Popup.Text, QString::fromUtf8("발 송: 홍길동\r\n날 짜: 2026-03-31 10:20:30\r\n제 목: 주간 회의"));
    EXPECT_EQ(item->Popup.TypeCode, QStringLiteral("1005"));
    EXPECT_EQ(item->Popup.NotifyType, QStringLiteral("1005"));
    EXPECT_EQ(item->Popup.SystemName, QString::fromUtf8("내부정보시스템"));
    EXPECT_EQ(item->Popup.LinkURL, QStringLiteral("http://gw.test/9"));
    EXPECT_EQ(item->Popup.DisplaySeconds, 7);
    EXPECT_EQ(item->Popup.UniqueCode, QStringLiteral("U-1"));
    EXPECT_EQ(item->Popup.ExtraText, QString());
    // n refers into item. The later cases assign item anew, after which n would no longer show
    // this notice, so they read item->Notice directly.
    const TNotifyHistory &n = item->Notice;
    // The stored row takes the whole pop-up text as its title and leaves the contents empty; its
    // receipt date is the time passed in by Make().
    EXPECT_EQ(QStringList({n.Code, n.NotifyType, n.NotifyName, n.Title, n.Contents, n.RecvDate, n.LinkURL}),
              QStringList({"U-1", "1005", QString::fromUtf8("내부정보시스템"), item->Popup.Text, "",
                           "2026-03-31 12:00:00", "http://gw.test/9"}));
    // These values are stored as received: the sender's name keeps its blanks and the stamp its 14
    // digits, unlike in the pop-up text.
    EXPECT_EQ(QStringList({n.SenderID, n.SenderName, n.SendDate, n.Info1, n.Info2, n.Info3, n.Info4, n.Info5}),
              QStringList({"org.hong", QString::fromUtf8("  홍길동 "), "20260331102030", "K9", "",
                           QString::fromUtf8("결재"), QString::fromUtf8("주간 회의"), ""}));
    EXPECT_TRUE(n.UnRead);
    EXPECT_FALSE(n.Protect);

    // A blank sender: the text starts with the date.
    item = Make(TGroupwareList::LAM, Lam("1005", "", "   "));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Popup.Text, QString::fromUtf8("날 짜: 2026-03-31 10:20:30\r\n제 목: 주간 회의"));

    // LAM of the document system: the category in brackets, the kind as the extra value.
    item = Make(TGroupwareList::LAM, Lam("1002", "DCT", "홍길동"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Popup.Text, QString::fromUtf8("[결재]\r\n날 짜: 2026-03-31 10:20:30\r\n제 목: 주간 회의"));
    EXPECT_EQ(item->Popup.ExtraText, QStringLiteral("DCT"));

    // 1030 and 1031 are kept; an unknown code is stored as 1100.
    for (const QByteArray code : {"1030", "1031"}) {
        item = Make(TGroupwareList::LAM, Lam(code, "", ""));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Notice.NotifyType, QString::fromLatin1(code));
        EXPECT_EQ(item->Notice.NotifyName, QString::fromUtf8("새올복무"));
    }
    item = Make(TGroupwareList::LAM, Lam("7777", "", ""));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Notice.NotifyType, QStringLiteral("1100"));
    EXPECT_EQ(item->Notice.NotifyName, QString::fromUtf8("기타"));

    // Systems without their own display time leave it to the pop-up.
    item = Make(TGroupwareList::LAM, Lam("1012", "", ""));
    ASSERT_TRUE(item);
    // Zero, although each setting of the fixture's user holds 7 seconds.
    EXPECT_EQ(item->Popup.DisplaySeconds, 0);

    // LON: the document system by kind and title.
    item = Make(TGroupwareList::LON,
                {"K1", "ENF", "기획팀", QByteArray("[업무관리] 예산"), "20260331090000", "https://onnara.test/1"});
    // LON fields have no system code: the list itself stands for the document system, and kind ENF
    // with the prefix "[업무관리]" decides that the item is made.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Popup.Text, QString::fromUtf8("온나라 (기획팀)") + crlf +
                                    QString::fromUtf8("날 짜: 2026-03-31 09:00:00") + crlf +
                                    QString::fromUtf8("제 목: [업무관리] 예산"));
    EXPECT_EQ(item->Popup.ExtraText, QStringLiteral("ENF"));
    // Unlike LAM, LON stores the date in its spelled-out form, so code that reads SendDate meets
    // both forms.
    EXPECT_EQ(item->Notice.SendDate, QStringLiteral("2026-03-31 09:00:00"));
    EXPECT_EQ(item->Notice.Info1 + '|' + item->Notice.Info4, QString::fromUtf8("K1|[업무관리] 예산"));
    EXPECT_FALSE(Make(TGroupwareList::LON, {"K2", "ENF", "기획팀", "예산", "20260331090000", ""}))
        << "an ENF title without its prefix gives nothing";

    // LBM, LBB, LBS: the text and the link only.
    item = Make(TGroupwareList::LBM, {"K3", "", "", "새 공문", "", "http://bms.test/3"});
    // The empty stamp adds no date line. These fields carry no system code either, so the type
    // follows from the list: 1004 for LBM and 1030 for LBS.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Popup.Text, QString::fromUtf8("새 공문"));
    EXPECT_EQ(item->Notice.NotifyType, QStringLiteral("1004"));
    item = Make(TGroupwareList::LBS, {"K4", "", "", "복무", "", ""});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Notice.NotifyType, QStringLiteral("1030"));
}

TEST_F(GroupwareItems, ASwitchedOffSystemGivesNothingAndOnlyWebLinksAreKept)
{
    // WCT and WCM have settings of their own; switching one off must leave the other working.
    user.NotifyView[size_t(Setting("Onnara_WCT_ALL"))] = false;
    EXPECT_FALSE(Make(TGroupwareList::LON, {"K1", "WCT", "팀", "제목", "20260331090000", ""}));
    EXPECT_TRUE(Make(TGroupwareList::LON, {"K1", "WCM", "팀", "제목", "20260331090000", ""}));
    // 7777 falls under "Etc", so that switch silences unknown codes too.
    user.NotifyView[size_t(Setting("Etc"))] = false;
    EXPECT_FALSE(Make(TGroupwareList::LAM, Lam("7777", "", "")));

    // A refused link costs only the link: the item is still made, with an empty link in both the
    // pop-up and the stored row. The last sample has the http scheme but no host, so a check of
    // the scheme alone would let it through.
    for (const QByteArray link : {"javascript:alert(1)", "file:///etc/passwd", "/usr/bin/xterm", "http:nohost"}) {
        SCOPED_TRACE(link.constData());
        QByteArrayList fields = Lam("1005", "", "");
        fields[8] = link;
        const auto item = Make(TGroupwareList::LAM, fields);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Popup.LinkURL, QString());
        EXPECT_EQ(item->Notice.LinkURL, QString());
    }
}

TEST(ReadReceipts, TheTextNamesTheReaderAsTheNoteListsIt)
{
    // The recipients are added before MakePacket(), because the names are later looked up in the
    // finished note.Frame.
    TMsgPacketSend note("1", "", "UQ", "S-1", "org.kim", "kim", "{\\rtf1 hi}", QStringLiteral("hi"), QDateTime(), 0);
    note.AddRecv(QStringLiteral("org.lee"), QString::fromUtf8("이바다"));
    note.AddRefRecv(QStringLiteral("org.park"), QString::fromUtf8("박 하늘"));
    note.MakePacket();
    // Reference recipients are searched as well as direct ones, and the space inside the name
    // survives the trip through the frame.
    EXPECT_EQ(TFrm_RecvMsg::ListedReaderName(note.Frame, "org.park"), QString::fromUtf8("박 하늘"));
    EXPECT_EQ(TFrm_RecvMsg::ListedReaderName(note.Frame, "org.lee"), QString::fromUtf8("이바다"));
    EXPECT_EQ(TFrm_RecvMsg::ListedReaderName(note.Frame, "org.choi"), QString());
    EXPECT_EQ(TFrm_RecvMsg::ListedReaderName("Y", "org.lee"), QString()) << "not a note";

    // The text is three lines parted by CR LF: heading, reader and date. The name comes from the
    // note here; with neither a listed name nor one from the caller, as in the last case, the
    // middle line is empty but keeps its place.
    EXPECT_EQ(TFrm_RecvMsg::MakeConfirmText("org.lee", QStringLiteral("2026-03-31 10:20:30"), note.Frame),
              QString::fromUtf8("[쪽지 수신 확인]\r\n이바다\r\n2026-03-31 10:20:30"));
    // A reader the note does not list gets the name the caller knows; a date that is none stays.
    EXPECT_EQ(TFrm_RecvMsg::MakeConfirmText("org.choi", QStringLiteral("soon"), note.Frame, QStringLiteral("최")),
              QString::fromUtf8("[쪽지 수신 확인]\r\n최\r\nsoon"));
    EXPECT_EQ(TFrm_RecvMsg::MakeConfirmText("org.choi", QStringLiteral("soon"), QByteArray()),
              QString::fromUtf8("[쪽지 수신 확인]\r\n\r\nsoon"));
}

} // namespace
