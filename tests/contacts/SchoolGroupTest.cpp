// The school-group directory: reading its XML and archives, the tick states, the presence
// batches and the menu limits, over the signed-in user's buddy list and a recording main window.
#include "PickerFixture.h"
#include "contacts/SchoolGroupData.h"
#include "contacts/SchoolGroupTree.h"
#include "contacts/SchoolGroupView.h"
#include "core/BuddyInfoList.h"
#include "fakes/EventLoopWait.h"
#include "testserver/OrganisationFiles.h"

#include <QDir>
#include <QMenu>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

// "code(name)[members]{children}" of a unit, members as "id/name/school".
QString Shape(const TSchoolGroupGroup &unit)
{
    QStringList parts;
    for (const auto &child : unit.Children) {
        if (child->IsGroup()) {
            // IsGroup decides which of the two types the child has; the casts are unchecked and
            // rely on it.
            const auto &g = static_cast<const TSchoolGroupGroup &>(*child);
            // The unit's Name already joins TYPE_NAME and NAME with a space, so a unit with both
            // empty prints as "A( ){}".
            parts << g.Code + QLatin1Char('(') + g.Name + QStringLiteral("){") + Shape(g) + QLatin1Char('}');
        } else {
            const auto &m = static_cast<const TSchoolGroupMember &>(*child);
            parts << m.Id + QLatin1Char('/') + m.Name + QLatin1Char('/') + m.School;
        }
    }
    // Children are printed in their stored order, so a comparison also checks how the parser
    // arranges them.
    return parts.join(QLatin1Char(' '));
}

// Numbers the ids from 0: Members("m", 3) gives m0, m1 and m2. Name and school are the same for
// each.
QByteArray Members(const QByteArray &prefix, int count)
{
    QByteArray xml;
    for (int i = 0; i < count; ++i)
        xml += "<Member USB_ID=\"" + prefix + QByteArray::number(i) + "\" USB_NAME=\"n\" SCH_NAME=\"s\"/>";
    return xml;
}

// Sets up the directory as the program uses it: view reads XML into units and members, adapter
// shows them in the Qt tree and acts on the ticks, and data carries what the two share. Records
// end up in the signed-in user's buddy list, and calls to the main window are recorded by the base
// fixture.
class SchoolGroupTest : public PickerFixture
{
protected:
    // The base comes first because the context and the user it provides go into the adapter and
    // the view.
    void SetUp() override
    {
        PickerFixture::SetUp();
        tree = new QTreeView;
        tree->resize(300, 600);
        adapter = std::make_unique<TSchoolGroupTreeView>(data, context, tree);
        view = std::make_unique<TSchoolGroupView>(data, nullptr, *adapter, user->BuddyList());
        view->OnParsed = [this] { ++parsed; };
    }
    // Taken down against the order of creation: the view holds on to the adapter, the adapter to
    // the tree, and the view to the buddy list of the user that the base fixture owns.
    void TearDown() override
    {
        view.reset();
        adapter.reset();
        delete tree;
        PickerFixture::TearDown();
    }
    // Reads the XML and runs the event loop until the read has reported, so a test can look at the
    // tree and the records straight afterwards.
    void Load(const QByteArray &xml)
    {
        // Success is reported as an empty error, so the start value has to be some other text or
        // the wait could not tell success from no answer yet.
        QString error = QStringLiteral("not read");
        view->OnParseDone = [&](const QString &e) { error = e; };
        view->ReadXml(xml);
        ASSERT_TRUE(WaitUntil([&] { return error != QStringLiteral("not read"); }));
        // The callback refers to the local error, so it must not outlive this function.
        view->OnParseDone = nullptr;
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // Gives a top-level item without passing ownership. Tests fetch it anew after another read, as
    // the items of the earlier tree are replaced.
    TSchoolGroupItem *Unit(int row) { return view->Root().Children.at(size_t(row)).get(); }

    TSchoolGroupData data;
    QTreeView *tree = nullptr;
    std::unique_ptr<TSchoolGroupTreeView> adapter;
    std::unique_ptr<TSchoolGroupView> view;
    // Counts the completed reads through OnParsed, which a refused or abandoned read does not
    // call.
    int parsed = 0;
};

} // namespace

TEST(SchoolGroupParser, ReadsUnitsAndMembersInTheirPlaces)
{
    // In the second case the later unit A joins the first one, which keeps its name "x" and gains
    // member n, while the repeated id m is dropped with its name "2". In the first case the member
    // comes before the sub-unit in the XML but after it in the tree.
    struct Case
    {
        const char *name;
        QByteArray xml;
        QString shape;
    } cases[] = {
        {"nesting, sub-units before members",
         "<R><Group CODE=\"A\" TYPE_NAME=\"초\" NAME=\"가\"><Member USB_ID=\"m1\" USB_NAME=\"김\" SCH_NAME=\"가초\"/>"
         "<Group CODE=\"B\" TYPE_NAME=\"반\" NAME=\"1\"/></Group></R>",
         QStringLiteral("A(초 가){B(반 1){} m1/김/가초}")},
        {"duplicate sibling codes and ids",
         "<R><Group CODE=\"A\" TYPE_NAME=\"t\" NAME=\"x\"><Member USB_ID=\"m\" USB_NAME=\"1\" SCH_NAME=\"\"/>"
         "<Member USB_ID=\"m\" USB_NAME=\"2\" SCH_NAME=\"\"/></Group>"
         "<Group CODE=\"A\" TYPE_NAME=\"t\" NAME=\"y\"><Member USB_ID=\"n\" USB_NAME=\"3\" SCH_NAME=\"\"/></Group></R>",
         QStringLiteral("A(t x){m/1/ n/3/}")},
        {"same code under another parent is its own unit",
         "<Group CODE=\"A\" TYPE_NAME=\"\" NAME=\"\"><Group CODE=\"A\" TYPE_NAME=\"\" NAME=\"\"/></Group>",
         QStringLiteral("A( ){A( ){}}")},
        {"empty tags and other elements",
         "<X><Y><Group CODE=\"E\" TYPE_NAME=\"a\" NAME=\"b\"></Group></Y><Note>text</Note>"
         "<Member USB_ID=\"top\" USB_NAME=\"t\" SCH_NAME=\"s\"></Member></X>",
         QStringLiteral("E(a b){} top/t/s")},
    };
    for (const Case &c : cases) {
        // A fresh root for each case keeps units of the same code in different cases from joining.
        TSchoolGroupGroup root;
        QString error;
        EXPECT_TRUE(TSchoolGroupParser::Parse(c.xml, root, error)) << c.name << error.toStdString();
        EXPECT_EQ(Shape(root), c.shape) << c.name;
    }
}

TEST(SchoolGroupParser, RefusesBrokenDeepAndOverlongInput)
{
    TSchoolGroupGroup root;
    QString error;
    // The text breaks off inside a tag, which is an error and not an early end.
    EXPECT_FALSE(TSchoolGroupParser::Parse("<Group CODE=\"A\"><Member", root, error));
    QByteArray deep;
    // One level more than allowed. The units are never closed, so the input would be refused
    // anyway; the error text below is what shows that the depth limit stopped it.
    for (int i = 0; i < TSchoolGroupParser::MaxDepth + 1; ++i)
        deep += "<Group CODE=\"" + QByteArray::number(i) + "\">";
    TSchoolGroupGroup deepRoot;
    EXPECT_FALSE(TSchoolGroupParser::Parse(deep, deepRoot, error));
    EXPECT_EQ(error, QStringLiteral("nesting too deep"));
    TSchoolGroupGroup cut;
    // An overlong name does not fail the read: the 400 characters are cut to MaxTextChars and the
    // member is kept.
    ASSERT_TRUE(TSchoolGroupParser::Parse("<Member USB_ID=\"i\" USB_NAME=\"" + QByteArray(400, 'n') + "\"/>", cut, error));
    EXPECT_EQ(static_cast<TSchoolGroupMember &>(*cut.Children[0]).Name.size(), TSchoolGroupParser::MaxTextChars);
}

TEST(SchoolGroupParser, ReadsOnlyTheArchivesOwnEntryAndBoundsIt)
{
    // Two entries have names that climb or are absolute, and both come before the usable one, so
    // taking simply the first entry would give the wrong member.
    const QByteArray zip = testserver::OrganisationFiles::MakeZip({
        {"../evil.xml", "<Member USB_ID=\"evil\"/>"},
        {"/abs.xml", "<Member USB_ID=\"abs\"/>"},
        {"dir.xml", "<Member USB_ID=\"ok\" USB_NAME=\"n\" SCH_NAME=\"s\"/>"},
    });
    QTemporaryDir dir;
    QByteArray xml;
    QString error;
    // No dir.zip exists on disk; the content comes from the bytes passed in.
    ASSERT_TRUE(TSchoolGroupParser::ReadArchiveBytes(zip, dir.filePath("dir.zip"), xml, error));
    EXPECT_TRUE(xml.contains("\"ok\""));
    // The entry is unpacked into memory, so the folder beside the archive stays empty.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("../evil.xml")));
    // An archive holding only a climbing entry has nothing to read.
    const QByteArray slip = testserver::OrganisationFiles::MakeZip({{"../dir.xml", "<Member USB_ID=\"x\"/>"}});
    EXPECT_FALSE(TSchoolGroupParser::ReadArchiveBytes(slip, "dir.zip", xml, error));
    // Past the cap (highly compressible, so the archive itself is small).
    const QByteArray big = testserver::OrganisationFiles::MakeZip(
        {{"dir.xml", QByteArray(int(TSchoolGroupParser::MaxXmlBytes) + 1, ' ')}});
    EXPECT_FALSE(TSchoolGroupParser::ReadArchiveBytes(big, "dir.zip", xml, error));
    // The text tells the size limit apart from an archive without a usable entry, which also
    // returns false.
    EXPECT_EQ(error, QStringLiteral("entry too large"));
}

TEST_F(SchoolGroupTest, MembersBecomeKindSevenRecordsUnlessTheListRefusesThem)
{
    // Set before the read, because the records take their OrgCode from it as they are made.
    data.OrgCode = "sg";
    Load("<Group CODE=\"A\" TYPE_NAME=\"초\" NAME=\"가\"><Member USB_ID=\"s.1\" USB_NAME=\"김\" SCH_NAME=\"가초\"/>"
         "<Member USB_ID=\"\" USB_NAME=\"빈\" SCH_NAME=\"\"/></Group>");
    EXPECT_EQ(parsed, 1);
    const TBuddyInfo &r = Record("s.1");
    EXPECT_EQ(r.Kind(), 7);
    EXPECT_EQ(r.OwnerID(), "s.1");
    EXPECT_EQ(r.RealID(), "s.1");
    EXPECT_EQ(r.StatusCode(), "NCN");
    EXPECT_EQ(r.RelationState(), 3);
    EXPECT_EQ(r.OrgCode(), "sg");
    // The school name goes into the record's department field and is held there in code page 949,
    // so it is decoded before comparing.
    EXPECT_EQ(Cp949::toUnicode(r.DeptName()), QStringLiteral("가초"));
    auto *unit = static_cast<TSchoolGroupGroup *>(Unit(0));
    EXPECT_NE(static_cast<TSchoolGroupMember &>(*unit->Children[0]).Record, nullptr);
    EXPECT_EQ(static_cast<TSchoolGroupMember &>(*unit->Children[1]).Record, nullptr) << "no id, no record";
    EXPECT_EQ(adapter->Model().rowCount(), 1);
    // The member without an id still gets its row; it only has no record.
    EXPECT_EQ(adapter->Model().rowCount(adapter->Model().index(0, 0)), 2);

    // Read again, the directory finds its records in the list and adds none.
    const int count = user->BuddyList().Count();
    // The same person now stands in two units. Both members must point to the one record already
    // in the list, so the count does not change.
    Load("<R><Group CODE=\"A\"><Member USB_ID=\"s.1\" USB_NAME=\"김\" SCH_NAME=\"가초\"/></Group>"
         "<Group CODE=\"B\"><Member USB_ID=\"s.1\" USB_NAME=\"김\" SCH_NAME=\"가초\"/></Group></R>");
    EXPECT_EQ(user->BuddyList().Count(), count);
    for (int unitRow : {0, 1})
        EXPECT_EQ(static_cast<TSchoolGroupMember &>(*static_cast<TSchoolGroupGroup *>(Unit(unitRow))->Children[0]).Record,
                  &Record("s.1"))
            << unitRow;
}

TEST_F(SchoolGroupTest, TicksFollowDownAndUp)
{
    // The tree is A with the sub-unit B (b0, b1) and A's own member a0. Sub-units come first, so B
    // is A's child 0.
    Load("<Group CODE=\"A\"><Group CODE=\"B\">" + Members("b", 2) + "</Group>" + Members("a", 1) + "</Group>");
    auto *a = static_cast<TSchoolGroupGroup *>(Unit(0));
    auto *b = static_cast<TSchoolGroupGroup *>(a->Children[0].get());
    SchoolGroupChecks::Toggle(*a);
    EXPECT_EQ(b->Children[1]->CheckState, 1);
    // Taking the tick off b1 while b0 keeps its own leaves B at 2, partly ticked; 0 is not ticked
    // and 1 is ticked.
    SchoolGroupChecks::Toggle(*b->Children[1]);
    EXPECT_EQ(b->CheckState, 2);
    // A partly ticked child counts as not ticked.
    EXPECT_EQ(a->CheckState, 2);
    // With b0 off as well B falls to 0, and A stays at 2 only through a0.
    SchoolGroupChecks::Toggle(*b->Children[0]);
    EXPECT_EQ(b->CheckState, 0);
    EXPECT_EQ(a->CheckState, 2) << "its own member is still ticked";
    EXPECT_EQ(RecordingCalls::IdsOf(SchoolGroupChecks::CheckedRecords(view->Root())), "a0");
}

TEST_F(SchoolGroupTest, RightClickReplacesTicksUnlessTheNodeIsTicked)
{
    Load("<Group CODE=\"A\">" + Members("m", 3) + "</Group>");
    // The rows must be laid out and the unit open, or visualRect has no rectangle for the third
    // member and the click would hit nothing.
    tree->show();
    tree->expandAll();
    auto *a = static_cast<TSchoolGroupGroup *>(Unit(0));
    SchoolGroupChecks::Toggle(*a->Children[0]);
    const QPoint third = tree->visualRect(adapter->Model().IndexOf(a->Children[2].get())).center();
    adapter->RightUp(third, tree->mapToGlobal(third));
    // The right click opens the member menu, which is closed again so that it does not stand over
    // the next click.
    data.Pmu_Member->hide();
    EXPECT_EQ(RecordingCalls::IdsOf(SchoolGroupChecks::CheckedRecords(view->Root())), "m2");
    // m2 is ticked by now, so adding m1 and clicking on m2 again keeps both, where the first
    // click, on an unticked row, replaced m0 with m2.
    SchoolGroupChecks::Toggle(*a->Children[1]);
    adapter->RightUp(third, tree->mapToGlobal(third));
    data.Pmu_Member->hide();
    EXPECT_EQ(RecordingCalls::IdsOf(SchoolGroupChecks::CheckedRecords(view->Root())), "m1,m2");
    main.Calls.clear();
    data.MemberItem(QStringLiteral("쪽지쓰기"))->trigger();
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("OpenSendMsgWindow <> true")});
    EXPECT_TRUE(SchoolGroupChecks::CheckedMembers(view->Root()).empty()) << "every action clears the ticks";
}

TEST_F(SchoolGroupTest, AnExpandedUnitAsksForAllItsMembersInOneLine)
{
    Load("<R><Group CODE=\"A\">" + Members("m", 300) + "</Group><Group CODE=\"B\">" + Members("x", 2) +
         "</Group></R>");
    auto *b = static_cast<TSchoolGroupGroup *>(Unit(1));
    // A member of the user's own department is left out.
    user->DeptCode = QStringLiteral("own");
    // Possible only after Load, which attaches the records. It takes x0 out of the request and
    // leaves x1 as the only id from unit B.
    static_cast<TSchoolGroupMember &>(*b->Children[0]).Record->SetDeptCode("own");
    main.Calls.clear();
    tree->expand(adapter->Model().IndexOf(Unit(0)));
    tree->expand(adapter->Model().IndexOf(b));
    adapter->Batcher().AddNode(Unit(0)); // queued once only
    // Called directly instead of waiting for the timer, so the test does not depend on its
    // interval.
    adapter->Batcher().OnTimer();
    ASSERT_EQ(main.Calls.size(), 1);
    QByteArrayList ids;
    // The ids are expected in the order in which the units were opened: m0 to m299, then x1.
    for (int i = 0; i < 300; ++i)
        ids << "m" + QByteArray::number(i);
    ids << "x1";
    EXPECT_EQ(main.Calls[0], QStringLiteral("SendBSN %1 1 1").arg(QString::fromUtf8(ids.join(','))));
    // A collapsed unit gives nothing.
    tree->collapse(adapter->Model().IndexOf(b));
    main.Calls.clear();
    adapter->Batcher().AddNode(b);
    adapter->Batcher().OnTimer();
    EXPECT_TRUE(main.Calls.isEmpty());
}

TEST_F(SchoolGroupTest, AddToGroupKeepsItsLimits)
{
    // One member more than the larger limit, so both limits can be tried from the same tree.
    Load("<Group CODE=\"A\">" + Members("m", 501) + "</Group>");
    TGroupInfo group;
    group.SetGroupID("G1");
    // Each limit is tried at its value and one above it. A refused case sends nothing at all
    // instead of the first 500; an accepted one sends one SendBAD for each ticked member, while
    // the new-group case sends none at this point.
    struct Case
    {
        int ticked;
        bool newGroup;
        QString message;
        int calls;
    } cases[] = {
        {501, false, QStringLiteral("개인그룹 사용자 추가는 한 번에 500명까지 가능합니다."), 0},
        {500, false, QString(), 500},
        {101, true, QStringLiteral("개인그룹 사용자 추가는 한 번에 100명까지 가능합니다."), 0},
        {100, true, QString(), 0},
    };
    auto *a = static_cast<TSchoolGroupGroup *>(Unit(0));
    for (const Case &c : cases) {
        for (int i = 0; i < c.ticked; ++i)
            SchoolGroupChecks::SetState(*a->Children[size_t(i)], 1);
        messages.clear();
        main.Calls.clear();
        if (c.newGroup)
            adapter->AddToNewGroup();
        else
            adapter->AddToGroup(group);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.ticked;
        EXPECT_EQ(main.Calls.filter(QStringLiteral("SendBAD")).size(), c.calls) << c.ticked;
        // The ticks are cleared after a refusal too, so each case starts from none and ticks
        // exactly its own number.
        EXPECT_TRUE(SchoolGroupChecks::CheckedMembers(view->Root()).empty());
    }
}

TEST_F(SchoolGroupTest, ArchiveParsesOffTheMainThreadAndRefusalsLeaveTheTreeEmpty)
{
    QTemporaryDir dir;
    // The file is closed when the helper returns, so its bytes are on disk before the path goes to
    // FileDone.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // Not empty at first, so the wait below ends only when a successful read has reported.
    QString lastError = QStringLiteral("none yet");
    view->OnParseDone = [&](const QString &error) { lastError = error; };
    data.FileDone(write(QStringLiteral("sg.zip"), testserver::OrganisationFiles::MakeZip(
                                                      {{"sg.xml", "<Group CODE=\"A\">" + Members("m", 2) + "</Group>"}})));
    ASSERT_TRUE(WaitUntil([&] { return lastError.isEmpty(); }));
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(adapter->Model().rowCount(), 1);
    data.FileDone(write(QStringLiteral("bad.zip"), "PK not a zip"));
    // The read before left lastError empty, so any text in it now comes from the refused archive.
    ASSERT_TRUE(WaitUntil([&] { return !lastError.isEmpty(); }));
    EXPECT_EQ(parsed, 1);
    // The refusal does not keep the earlier directory on show: its unit is gone as well.
    EXPECT_EQ(adapter->Model().rowCount(), 0);
}

TEST_F(SchoolGroupTest, RecordsJoinTheListInTurnsAndANewReadDropsTheRest)
{
    // Each turn of the event loop takes one share of the records.
    view->RecordTurnMs = 0;
    TBuddyInfoList &list = user->BuddyList();
    const int before = list.Count();
    // -1 means that the moment has not come yet; the probe also uses it to switch only once.
    int atParsed = -1, atSwitch = -1;
    // This replaces the fixture's callback, so it has to count parsed itself.
    view->OnParsed = [&] {
        ++parsed;
        atParsed = list.Count() - before;
    };
    // Between turns the tree already shows; halfway through the first directory a second one
    // is read.
    QTimer probe;
    // A timer of interval 0 fires on each pass of the event loop, which lets the probe look in
    // between two turns.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const int added = list.Count() - before;
        // The switch needs the first tree on show and some, but not all, of its 600 records in the
        // list. Otherwise there would be no remainder to drop.
        if (atSwitch < 0 && adapter->Model().rowCount() == 1 && added > 0 && added < 600) {
            atSwitch = added;
            view->ReadXml("<Group CODE=\"B\">" + Members("q", 600) + "</Group>");
        }
    });
    probe.start();
    view->ReadXml("<Group CODE=\"A\">" + Members("p", 600) + "</Group>");
    ASSERT_TRUE(WaitUntil([&] { return parsed == 1; }));
    probe.stop();
    ASSERT_GT(atSwitch, 0) << "records went in over several turns";
    // If the switch came after 50 records the list has grown by 650; records of the first
    // directory still being added would push it towards 1200.
    EXPECT_EQ(atParsed, atSwitch + 600) << "the first directory's remaining records were dropped";
    // The event loop runs on for a while, so that a leftover turn of the first read would show up
    // in the counts below.
    Serve(20);
    EXPECT_EQ(list.Count() - before, atSwitch + 600);
    EXPECT_EQ(parsed, 1);
    const auto &unit = static_cast<const TSchoolGroupGroup &>(*Unit(0));
    EXPECT_EQ(unit.Code, QStringLiteral("B"));
    // Each member of the second directory has its record, so the switch lost none of its share.
    EXPECT_TRUE(std::all_of(unit.Children.begin(), unit.Children.end(), [](const auto &child) {
        return static_cast<const TSchoolGroupMember &>(*child).Record != nullptr;
    }));
}

TEST_F(SchoolGroupTest, ClearingDropsTheTreeAndTheReadUnderWay)
{
    view->RecordTurnMs = 0;
    data.RequestBSNTag = 1;
    int done = 0;
    view->OnParseDone = [&](const QString &) { ++done; };
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The row appears before the records are all in, so clearing at this moment hits the read
        // halfway.
        if (adapter->Model().rowCount() == 1) {
            // Stopped before Clear, since the wait below takes the stopped probe as the sign that
            // clearing has happened.
            probe.stop();
            view->Clear();
        }
    });
    probe.start();
    view->ReadXml("<Group CODE=\"A\">" + Members("p", 600) + "</Group>");
    ASSERT_TRUE(WaitUntil([&] { return !probe.isActive(); }));
    // Gives the abandoned read time to report by mistake; the zeros below mean something only
    // after that.
    Serve(100);
    EXPECT_EQ(adapter->Model().rowCount(), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(parsed, 0);
    EXPECT_FALSE(data.Tm_RequestBSN->isActive()) << "an abandoned read starts no presence requests";
}
