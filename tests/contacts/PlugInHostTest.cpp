// The plug-in host: its catalogue, the update offer, loading with the identity check, starts
// for the user and for a peer, messages, closing and unloading.
#include "PlugInHostFixture.h"

#include "core/BuddyInfoList.h"
#include "core/uType.h"

#include <QApplication>
#include <QRegularExpression>

#include <QtEndian>

namespace {

// Reads a text stored with its length in front: a 2 at the offset followed by "me" gives "me". The
// length goes through quint8 because a plain char may be signed, and a length above 127 would then
// turn negative.
QByteArray TextAt(const QByteArray &record, int offset)
{
    return record.mid(offset + 1, quint8(record.at(offset)));
}

} // namespace

using PlugInHost = PlugInHostFixture;

// Each entry but 13 breaks one rule: -1 and abc aren't service numbers, 10 is switched off, 11
// needs level 4 while the user has 3, and 12 belongs to the other type. Entry 13 asks for exactly
// level 3, so an equal level is enough.
TEST_F(PlugInHost, CatalogueListsOnlyNumberedOfferedAllowedEntriesOfItsTreeOnce)
{
    const QByteArray ini = "[-1]\r\nUse=1\r\nType=0\r\nName=minus\r\n"
                           "[abc]\r\nUse=1\r\nType=0\r\nName=letters\r\n"
                           "[10]\r\nUse=0\r\nType=0\r\nName=off\r\n"
                           "[11]\r\nUse=1\r\nType=0\r\nLevel=4\r\nName=above\r\n"
                           "[12]\r\nUse=1\r\nType=1\r\nName=game\r\n"
                           "[13]\r\nUse=1\r\nType=0\r\nLevel=3\r\nCharge=1\r\nOrder=b\r\nName=ok\r\n"
                           "UnzipName=a.so\r\nUnzipPath=p\r\n";
    struct Case
    {
        bool shiftAndControl;
        quint8 type;
        QList<int> listed;
    } cases[] = {{false, 0, {13}}, {true, 0, {10, 13}}, {false, 1, {12}}};
    for (const Case &c : cases) {
        // Holding Shift and Control lets the switched-off entry 10 in, but not entry 11: the level
        // still counts.
        shiftAndControl = c.shiftAndControl;
        // Entries stay in the host between reads, so both types are cleared or the previous case
        // would show up in this one.
        host->ClearWebInfo(0);
        host->ClearWebInfo(1);
        EXPECT_EQ(host->LoadWebInfo(c.type, &ini), 0);
        EXPECT_EQ(host->LoadWebInfo(c.type, &ini), 0); // a second read adds no duplicates
        QList<int> listed;
        for (const auto &info : host->WebInfos())
            listed << info->ServiceNo;
        EXPECT_EQ(listed, c.listed) << c.shiftAndControl << " " << int(c.type);
    }
    shiftAndControl = false;
    host->ClearWebInfo(0);
    host->LoadWebInfo(0, &ini);
    const TPlugInWebInfo *ok = host->FindWebInfo(13);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->Charge);
    EXPECT_EQ(ok->Level, 3);
    EXPECT_EQ(ok->Order, QStringLiteral("b"));
    EXPECT_EQ(host->GetWebInfoName(ok), QStringLiteral("ok"));
    // With no text passed in and the fixture's catalogue still empty there is nothing to read, and
    // the answer is 1 instead of 0.
    EXPECT_EQ(host->LoadWebInfo(0, nullptr), 1);
}

// The catalogue offers version 1.1.0 throughout. An installed 1.0.5 is older than that, but with a
// minimum of 1.0.0 it simply starts; a minimum of 1.0.9 brings the question. A library without a
// version file starts without being asked about.
TEST_F(PlugInHost, UpdateIsOfferedOnlyWhenVersionAndMinVersionAreBothNewer)
{
    struct Case
    {
        const char *installed;
        const char *minVersion;
        bool offered;
    } cases[] = {{"1.0.5", "1.0.0", false}, {"1.0.5", "1.0.9", true}, {"", "1.0.9", false}};
    for (const Case &c : cases) {
        // A new host drops the catalogue entries and the plug-in record of the previous case,
        // which would otherwise hide the changed minimum.
        MakeHost();
        confirms.clear();
        const QString library = Install("plugin_good", 42, QString::fromLatin1(c.installed));
        catalogue = Section(42).replace("MinVersion=1.0.0", "MinVersion=" + QByteArray(c.minVersion));
        answer = false; // declining the offer starts nothing
        const int result = Run(42);
        EXPECT_EQ(confirms.size(), c.offered ? 1 : 0) << c.installed << " " << c.minVersion;
        if (c.offered) {
            EXPECT_TRUE(confirms.value(0).startsWith(QString::fromUtf8("Test 업데이트|Test을 실행합니다.|")));
            EXPECT_EQ(result, 0);
            // Declining ends the run before a record is made for the plug-in.
            EXPECT_EQ(host->FindDllInfo(42), nullptr);
        } else {
            EXPECT_EQ(result, 0x1234);
            EXPECT_TRUE(host->IsPlugInLoaded(42));
        }
        answer = true;
        // The plug-in has to be really unloaded before the next pass replaces its library file,
        // and that takes the posted close messages as well as the call.
        host->CloseAllPlugIns();
        QCoreApplication::sendPostedEvents();
    }
}

// An unreadable catalogue says nothing about the service, so its automatic start is kept. A
// catalogue that lacks the service, switches it off or demands a higher level does say something,
// and then the automatic start is removed.
TEST_F(PlugInHost, CatalogueRefusalsNameTheirReasonAndDropTheAutomaticStart)
{
    struct Case
    {
        QByteArray ini;
        const char *text;
    } cases[] = {{"", " 관련 정보 파일을 읽지 못했습니다.\r\n상황이 지속되면 관리자에게 연락바랍니다."},
                 {Section(7), "Test을 실행합니다.\r\n해당 서비스 정보가 등록되어있지 않습니다."},
                 {Section(42).replace("Use=1", "Use=0"), "Test을 실행합니다.\r\n해당 서비스는 현재 제공되지 않습니다."},
                 {Section(42).replace("Level=1", "Level=9"), "Test을 실행합니다.\r\n해당 서비스를 사용할 권한이 없습니다."}};
    for (const Case &c : cases) {
        main.Calls.clear();
        autorunRemoved.clear();
        catalogue = c.ini;
        EXPECT_EQ(Run(42), 0);
        ASSERT_EQ(Shown().size(), 1);
        // The recorded call has other arguments in front of the message, so the end of the line is
        // compared.
        EXPECT_TRUE(Shown().first().endsWith(QString::fromUtf8(c.text))) << Shown().first().toStdString();
        EXPECT_EQ(autorunRemoved.size(), c.ini.isEmpty() ? 0 : 1);
    }
}

// Follows both ways to a start through the same loaded library. The user's own start brings the
// skin's colours and no peer record; the peer's request brings one question, a start in mode 2 and
// then the record of the person who asked.
TEST_F(PlugInHost, OwnStartGetsTheSkinAndAPeerRequestItsPeerRecordAfterThePersonAgreed)
{
    const QString library = Install("plugin_good", 42, QStringLiteral("1.1.0"));
    catalogue = Section(42);
    EXPECT_EQ(Run(42), 0x1234);
    QStringList calls = Calls(library);
    ASSERT_GE(calls.size(), 3);
    ASSERT_EQ(calls.filter(QStringLiteral("start 0 ")).size(), 1);
    EXPECT_TRUE(calls.filter(QStringLiteral("start 0 ")).first().contains(QStringLiteral(" me "))); // own id, then name
    EXPECT_EQ(calls.filter(QStringLiteral("msg 16")).size(), 1);
    const QByteArray colours = Record(library, 16);
    // 56 bytes are 14 colours of 4 bytes each, so the eighth one begins at byte 28.
    ASSERT_EQ(colours.size(), 56);
    EXPECT_EQ(qFromLittleEndian<quint32>(colours.constData() + 4 * 7), 0x080808u); // the test skin's eighth colour
    EXPECT_EQ(calls.filter(QStringLiteral("msg 4")).size(), 0);

    // A peer's request: asked first, then started with the request code as session, then its record.
    const QByteArrayList peer = {"10.0.0.9\r\n1.2.3.4", "busy now", "2", Cp949::fromUnicode(QString::fromUtf8("김철수")),
                                 "org1|kim", "REQ-CODE-1"};
    confirms.clear();
    EXPECT_EQ(Run(42, 2, peer), 0x1234);
    ASSERT_EQ(confirms.size(), 1);
    // The name arrives in the Cp949 encoding and has to be decoded for the question, while the
    // record further down carries it in Cp949 again.
    EXPECT_EQ(confirms.first(), QString::fromUtf8("Test|김철수님이 Test을 요청했습니다.|요청을 수락하시겠습니까?"));
    calls = Calls(library);
    EXPECT_EQ(calls.filter(QStringLiteral("start 2 REQ-CODE-1 ")).size(), 1);
    // The request code is the session of both the start and the record, which ties the two
    // together for the plug-in.
    EXPECT_EQ(calls.filter(QStringLiteral("msg 4 REQ-CODE-1")).size(), 1);
    const QByteArray record = Record(library, 4);
    // The record has a fixed size with its texts at fixed offsets, so a field that moves or grows
    // shifts what the plug-in reads. The peer's second and third fields change places here: "2"
    // lies at 2310 and "busy now" at 2566.
    ASSERT_EQ(record.size(), 12600);
    EXPECT_EQ(TextAt(record, 5), "me");
    // The peer's id is stored twice, without its prefix at 517 and whole at 773.
    EXPECT_EQ(TextAt(record, 517), StripIDPrefix("org1|kim"));
    EXPECT_EQ(TextAt(record, 773), "org1|kim");
    EXPECT_EQ(TextAt(record, 1029), Cp949::fromUnicode(QString::fromUtf8("김철수")));
    EXPECT_EQ(TextAt(record, 2054), "10.0.0.9\r\n1.2.3.4");
    EXPECT_EQ(TextAt(record, 2310), "2");
    EXPECT_EQ(TextAt(record, 2566), "busy now");
    EXPECT_EQ(record.at(0), 0);
    EXPECT_EQ(record.at(4), 0) << "a stranger's record is not marked as a buddy";
    // The owner text takes its length byte at 5 and two letters, so the gap begins at 8 and runs
    // for 509 bytes up to 517. Zeros there show that no leftover memory is handed to the plug-in.
    EXPECT_EQ(record.mid(5 + 1 + 2, 517 - 8), QByteArray(517 - 8, '\0')); // nothing between the owner and 517
}

// The mark at byte 4 needs kind 1 together with relation state 3 or 0. States 1 and 2 don't get
// it, nor do kinds 3 and 7 even with state 3. Kind 0 stands for a person who isn't put in the list
// at all.
TEST_F(PlugInHost, APeerRecordIsMarkedKindOneOnlyForAConfirmedBuddy)
{
    const QString library = Install("plugin_good", 42, QStringLiteral("1.1.0"));
    catalogue = Section(42);
    struct Case
    {
        const char *id;
        int kind;
        int relation;
        char marked;
    } cases[] = {{"org|a", 1, 3, 1},  {"org|b", 1, 0, 1},  {"org|c", 1, 1, 0}, {"org|d", 1, 2, 0},
                 {"org|e", 3, 3, 0},  {"org|f", 7, 3, 0}, {"org|g", 0, 0, 0}};
    for (const Case &c : cases) {
        if (c.kind != 0) {
            auto person = std::make_unique<TBuddyInfo>();
            person->SetUID(c.id);
            person->SetKind(quint8(c.kind));
            person->SetGroupID("G1");
            person->SetRelationState(quint8(c.relation));
            ASSERT_GE(user->BuddyList().AddBuddy(person, false), 0);
        }
        // The id is part of the request code, so each person gets a session of their own although
        // the plug-in stays loaded from one case to the next.
        EXPECT_NE(Run(42, 2, {"", "", "ONL", "X", c.id, QByteArray("REQ-") + c.id}), 0) << c.id;
        const QByteArray record = Record(library, 4);
        ASSERT_EQ(record.size(), 12600);
        // Shows that the record belongs to this person, not to the case before, so the mark read
        // next is the right one.
        EXPECT_EQ(TextAt(record, 773), c.id);
        EXPECT_EQ(record.at(4), c.marked) << c.id;
    }
}

TEST_F(PlugInHost, APeerRequestStartsNothingWhenRefusedOrFromABlockedPerson)
{
    const QString library = Install("plugin_good", 42, QStringLiteral("1.1.0"));
    catalogue = Section(42);
    const QByteArrayList peer = {"", "", "1", "Kim", "kim", "REQ-2"};
    // The person is asked once and says no: the run returns 0 and the host has no record of the
    // plug-in.
    answer = false;
    EXPECT_EQ(Run(42, 2, peer), 0);
    EXPECT_EQ(confirms.size(), 1);
    EXPECT_EQ(host->FindDllInfo(42), nullptr);

    auto blocked = std::make_unique<TBuddyInfo>();
    blocked->SetUID("kim");
    blocked->SetKind(1);
    blocked->SetGroupID("G1");
    blocked->SetBlockFlag("Y");
    ASSERT_GE(user->BuddyList().AddBuddy(blocked, false), 0);
    // The answer would now be yes, so it is the block that stops the request, and it does so
    // without asking.
    answer = true;
    confirms.clear();
    EXPECT_EQ(Run(42, 2, peer), 0);
    EXPECT_TRUE(confirms.isEmpty());
    EXPECT_TRUE(fetched.isEmpty()); // nothing was even looked up for either request
}

// plugin_good identifies itself as service 42, so under 41 its id doesn't match. plugin_flip
// passes the id check as 42 and then fails on the company code, which shows that the two checks
// have separate messages.
TEST_F(PlugInHost, AWrongIdentityIsFreedAndNamed)
{
    struct Case
    {
        const char *plugIn;
        int service;
        const char *text;
    } cases[] = {{"plugin_good", 41, "Test 프로그램 아이디가 잘못되었습니다."},
                 {"plugin_flip", 42, "Test 회사 코드가 일치하지 않습니다."}};
    for (const Case &c : cases) {
        // Without a new host the record left by the first case would still be in the list, and the
        // count of one below would fail.
        MakeHost();
        main.Calls.clear();
        Install(c.plugIn, c.service, QStringLiteral("1.1.0"));
        catalogue = Section(c.service);
        EXPECT_EQ(Run(c.service), 0);
        ASSERT_EQ(Shown().size(), 1) << c.plugIn;
        EXPECT_TRUE(Shown().first().endsWith(QString::fromUtf8(c.text))) << Shown().first().toStdString();
        // The record read before the check stays, not loaded.
        ASSERT_EQ(host->DllInfos().size(), 1u);
        // A module of 0 marks a record whose library isn't loaded.
        EXPECT_EQ(host->DllInfos().front()->Module, 0u);
    }
}

TEST_F(PlugInHost, ASecondRunSkipsLoadingAndCloseUnloadsOnlyAfterThePlugInReturned)
{
    const QString library = Install("plugin_good", 42, QStringLiteral("1.1.0"));
    catalogue = Section(42);
    ASSERT_EQ(Run(42), 0x1234);
    // Reading the identity is itself recorded by the test library, so the second run is measured
    // against this count.
    const int infoCalls = int(Calls(library).filter(QStringLiteral("info")).size());
    ASSERT_EQ(Run(42), 0x1234);
    // Only the record's read looks at the identity again; no second load and check.
    EXPECT_EQ(Calls(library).filter(QStringLiteral("info")).size(), infoCalls + 1);
    EXPECT_EQ(Calls(library).filter(QStringLiteral("start 0 ")).size(), 2);
    // Both starts are counted on one record, yet a single close is enough: after the unload the
    // count is 0, not 1.
    EXPECT_EQ(host->FindDllInfo(42)->StartCount, 2);

    // The test plug-in reports 0x8000 from inside the close message: still loaded until the
    // message loop runs.
    host->ClosePlugIn(42);
    EXPECT_TRUE(host->IsPlugInLoaded(42));
    // Delivers the message posted during the close. The window passes it to the host, which now
    // unloads, as the plug-in's code is no longer running. The record itself outlives the library.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_FALSE(host->IsPlugInLoaded(42));
    EXPECT_EQ(host->FindDllInfo(42)->StartCount, 0);
}

// A plug-in that needs partners is loaded by the run, but its session waits for the picker. That
// gives a state of its own, loaded and not started, which counts as running but gets no messages.
TEST_F(PlugInHost, APlugInWithPartnersOpensThePickerAndALoadedUnstartedOneIsUnloadedByAClose)
{
    Install("plugin_partner", 43, QStringLiteral("1.1.0"));
    catalogue = Section(43);
    user->StatusCode = "OFF";
    // Offline, the run ends with a message. With the status back at "ONL" the result is 0 again,
    // this time because the picker is open and nothing has started yet.
    EXPECT_EQ(Run(43), 0);
    EXPECT_TRUE(Shown().last().endsWith(QString::fromUtf8("오프라인 상태에서는 Test(을)를 할 수 없습니다.")));
    user->StatusCode = "ONL";
    EXPECT_EQ(Run(43), 0);
    QWidget *picker = nullptr;
    // The host doesn't hand the picker out, so it is looked up among the application's top windows
    // by its object name.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("Frm_SelectBuddy"))
            picker = top;
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(host->IsPlugInLoaded(43));
    EXPECT_EQ(host->RunningPlugInCount(), 1);
    EXPECT_FALSE(host->SendToPlugInMessage(43, TPlugInMessage{TPlugInMessage::PeerData}));
    delete picker;
    // No session was started, so the library goes at once, without the turn of the message loop
    // that a started plug-in needs.
    host->ClosePlugIn(43);
    EXPECT_FALSE(host->IsPlugInLoaded(43));
}

TEST_F(PlugInHost, ChosenPartnersStartTheSessionAndReachThePlugInAsRecords)
{
    const QString library = Install("plugin_partner", 43, QStringLiteral("1.1.0"));
    catalogue = Section(43);
    TArrBuddyInfo partners(3);
    partners[0].SetUID("a");
    partners[2].SetUID("c"); // the empty slot between them is no partner
    // The result is 0 although the session does start, so the recorded calls are what prove the
    // start.
    EXPECT_EQ(Run(43, 0, QByteArrayList(6), partners), 0);
    const QStringList calls = Calls(library);
    EXPECT_EQ(calls.filter(QStringLiteral("start 0 ")).size(), 1);
    // The number at the end of message 3 is the partner count: 2 for the three slots, as the slot
    // without an id is dropped. The session between them may be any text without spaces.
    ASSERT_EQ(calls.filter(QRegularExpression(QStringLiteral("^msg 3 \\S+ 2$"))).size(), 1);
    const QByteArray records = Record(library, 3);
    // The records follow each other without a gap, so the second partner's fields lie at the same
    // offsets counted from byte 12600.
    ASSERT_EQ(records.size(), 2 * 12600);
    EXPECT_EQ(TextAt(records, 773), "a");
    EXPECT_EQ(TextAt(records.mid(12600), 773), "c");
}
