// The small buddy, group, link and unlock dialogs of a signed-in messenger against the test
// service: per dialog and button the exact line the session server receives.
#include "client/LinksTab.h"
#include "client/LoginRoadFixture.h"
#include "contacts/ContactsWindows.h"
#include "contacts/uBuddyDialogs.h"
#include "contacts/uGroupDialogs.h"
#include "contacts/uLinkDialogs.h"
#include "contacts/uLockPrompt.h"
#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Finds the open dialog of a type among all top-level windows. Only visible ones count, so a
// dialog that was closed but not yet deleted is passed over. The loop does not stop at a hit: with
// several open, the last one listed is returned, and with none the result is nullptr.
template<class T> T *Open()
{
    T *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *typed = qobject_cast<T *>(w); typed && typed->isVisible())
            found = typed;
    return found;
}

} // namespace

// Signs in a real main window against the test service and records what leaves it: message texts
// in boxes, session lines in lines and service packets in packets. Tests press a dialog's buttons
// and then wait for the exact line or packet. The lists start empty for each test, because the
// fixture is made anew.
class DialogsLoopback : public LoginRoadFixture
{
protected:
    DialogsLoopback()
        : LoginRoadFixture(orlin::test::Loopback(130))
    {}
    // The order matters. The contacts object and the recorders exist before Create, so the window
    // can be given the one and nothing sent during sign-in escapes the other. SetMainWindow needs
    // the created window, and the tests need the finished login.
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // Messages go into boxes instead of opening a real message box, so a refusal does not stop
        // the test and its text can be compared.
        contacts = std::make_unique<ContactsWindows>(
            TContactsContext{nullptr, nullptr, [this](QWidget *, const QString &text) {
                                 boxes << text;
                             }});
        // The base fixture's adjustment is copied before it is replaced. The new one runs that
        // copy first and then adds the contacts object; calling the member itself from inside
        // would call the new function again without end.
        auto road = adjustEnvironment;
        adjustEnvironment = [this, road](TMainWindowEnvironment &env) {
            road(env);
            env.Contacts = contacts.get();
        };
        // The service reports lines of more than one server. Only those marked 'S' are kept, so a
        // test can compare complete lists of session commands.
        QObject::connect(service.get(), &testserver::LoginService::lineReceived,
                         [this](char server, const QByteArray &line) {
                             if (server == 'S')
                                 lines << line;
                         });
        // The three parts are joined with '|', which lets one comparison check code, user and text
        // together, as in "1|kim|LGA 2 ...".
        QObject::connect(service.get(), &testserver::LoginService::serviceReceived,
                         [this](const QByteArray &serviceCode, const QByteArray &userId, const QByteArray &text) {
                             packets << serviceCode + '|' + userId + '|' + text;
                         });
        Create();
        contacts->SetMainWindow(window.get());
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on a
        // signed-in user. TearDown still runs.
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
        HideProgram();
    }
    // Dialogs go first, while the main window and the contacts object they were opened with still
    // exist. The contacts object goes last, because the window's environment holds only a plain
    // pointer to it.
    void TearDown() override
    {
        // The list is returned by value, so deleting a dialog does not disturb the loop. Dialogs
        // with the main window as parent are windows of their own and are listed too.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TContactsDialog *>(w))
                delete w;
        LoginRoadFixture::TearDown();
        contacts.reset();
    }

    // Waits for the line; every line sent before it is in lines then too.
    bool Received(const QByteArray &line)
    {
        // Whole lines are compared, including a space at the end. A line that came in earlier also
        // counts, as the list is not emptied between steps.
        return spinUntil([&] { return lines.contains(line); }, 5000);
    }
    bool ReceivedPacket(const QByteArray &packet)
    {
        // The text part is compared with its closing line break, so expected packets end in
        // "\r\n".
        return spinUntil([&] { return packets.contains(packet); }, 5000);
    }
    // Returns the recorded lines of one command in order of arrival. The added space keeps a
    // longer command with the same beginning out. It does not wait, so call it after Received has
    // seen a later line.
    QByteArrayList Words(const char *word) const
    {
        QByteArrayList found;
        for (const QByteArray &line : lines)
            if (line.startsWith(QByteArray(word) + ' '))
                found << line;
        return found;
    }

    std::unique_ptr<ContactsWindows> contacts;
    QStringList boxes;
    QByteArrayList lines;
    QByteArrayList packets;
};

TEST_F(DialogsLoopback, GroupDialogsTestTrimmedSendTypedAndRefuseDotsCommasAndExistingNames)
{
    contacts->ShowAddGroupForm(QByteArray(), {}, QByteArray());
    TFrm_AddGroup *add = Open<TFrm_AddGroup>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->Edt_GroupName->text(), QStringLiteral("새 그룹"));
    // The first name equals an existing group only once its outer spaces are removed, so it shows
    // that the test for duplicates trims. The same dialog takes all three names, which needs it to
    // stay open after a refusal.
    for (const QString &refused : {QStringLiteral(" 동료 "), QStringLiteral("a.b"), QStringLiteral("a,b")}) {
        add->Edt_GroupName->setText(refused);
        add->Btn_OKClick();
    }
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("이미 존재하는 그룹명입니다. 다른 이름으로 해주세요."),
                                  QStringLiteral("그룹명에 [.] 또는 [,]은 포함될 수 없습니다."),
                                  QStringLiteral("그룹명에 [.] 또는 [,]은 포함될 수 없습니다.")}));
    add->Edt_GroupName->setText(QStringLiteral("  모임 "));
    add->Btn_OKClick();
    // The name goes out as typed: two spaces in front and one behind become %20%20 and %20. The
    // plain space after them belongs to the line's form, not to the name.
    EXPECT_TRUE(Received("GAD 1 %20%20모임%20 "));

    // Renaming to the current name is refused; a new name goes out once.
    boxes.clear();
    contacts->ShowReplaceGroup(QByteArray(), "G1", Cp949::fromUnicode(QStringLiteral("동료")));
    TFrm_ReplaceGroup *rename = Open<TFrm_ReplaceGroup>();
    ASSERT_NE(rename, nullptr);
    // The field is left as the dialog filled it, so this click offers the current name of G1.
    rename->Btn_OKClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("이미 존재하는 그룹명입니다. 다른 이름으로 해주세요.")});
    rename->Edt_GroupName->setText(QStringLiteral("팀 동료"));
    rename->Btn_OKClick();
    EXPECT_TRUE(Received("GRN 1 G1 팀%20동료"));

    // The alias goes out trimmed; an unchanged one not at all.
    contacts->ShowChangeNick("lee", QByteArray());
    // The alias is empty before and after, so nothing may be sent. The count of a single BNK line
    // at the end of the test covers this click.
    Open<TFrm_ChangeNick>()->Btn_OKClick();
    contacts->ShowChangeNick("lee", QByteArray());
    TFrm_ChangeNick *nick = Open<TFrm_ChangeNick>();
    nick->Edt_Nick->setText(QStringLiteral("  바다 "));
    nick->Btn_OKClick();
    EXPECT_TRUE(Received("BNK lee 바다"));

    // Esc closes a group dialog without a command.
    contacts->ShowAddGroupForm(QByteArray(), {}, QByteArray());
    add = Open<TFrm_AddGroup>();
    add->Edt_GroupName->setText(QStringLiteral("보내지 않음"));
    QTest::keyClick(add, Qt::Key_Escape);
    // A closed window may still be waiting for its deferred deletion; this carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Open<TFrm_AddGroup>(), nullptr);
    // The one line is the accepted name. Lines for the three refused names would have arrived
    // before it and raised the count.
    EXPECT_EQ(Words("GAD").size(), 1);
    EXPECT_EQ(Words("BNK").size(), 1);
}

TEST_F(DialogsLoopback, DeleteAndRequestDialogsSendTheirAnswersAndAreFoundAgain)
{
    contacts->ShowDeleteBuddy("G2", "Y", Cp949::fromUnicode(QStringLiteral("박")), "park");
    TFrm_DeleteBuddy *del = Open<TFrm_DeleteBuddy>();
    ASSERT_NE(del, nullptr);
    EXPECT_TRUE(del->Chb_Block->isChecked());
    EXPECT_EQ(del->Lbl_Info->text(), QStringLiteral("박 님을 삭제하시겠습니까?"));
    contacts->ShowDeleteBuddy("G2", "Y", Cp949::fromUnicode(QStringLiteral("박")), "park");
    // A second request for the same buddy brings back the open dialog instead of stacking another
    // one.
    EXPECT_EQ(Open<TFrm_DeleteBuddy>(), del);
    del->Chb_Block->setChecked(false);
    QTest::keyClick(del, Qt::Key_Return); // Enter anywhere deletes
    // With the box cleared, nothing follows the group, so the line ends in the space after G2.
    EXPECT_TRUE(Received("BDE park G2 "));

    // Not adding: acceptance alone; refusing: "2"; Esc: nothing; an existing group: accept and add.
    contacts->ShowRequestBuddyState("choi", QByteArray("최"), {}, {});
    TFrm_RequestBuddyState *request = Open<TFrm_RequestBuddyState>();
    ASSERT_NE(request, nullptr);
    contacts->ShowRequestBuddyState("choi", QByteArray("최"), {}, {});
    EXPECT_EQ(Open<TFrm_RequestBuddyState>(), request);
    request->Chb_AddBuddy->setChecked(false);
    request->Btn_OKClick();
    EXPECT_TRUE(Received("BSM 3 choi"));
    contacts->ShowRequestBuddyState("jung", QByteArray("정"), {}, {});
    Open<TFrm_RequestBuddyState>()->Btn_Cancel->click();
    EXPECT_TRUE(Received("BSM 2 jung"));
    contacts->ShowRequestBuddyState("han", QByteArray("한"), {}, {});
    // No wait follows, as there is no line to wait for. An answer for han would be sent before the
    // ones for yoon and would show up in the last comparison.
    QTest::keyClick(Open<TFrm_RequestBuddyState>(), Qt::Key_Escape);
    contacts->ShowRequestBuddyState("yoon", QByteArray("윤"), {}, {});
    request = Open<TFrm_RequestBuddyState>();
    request->AddToGroup("G1");
    EXPECT_TRUE(Received("BAD yoon G1 3"));
    // Checked as soon as the BAD line is in. The acceptance of yoon must therefore be sent before
    // the buddy is added, or it could still be on its way here.
    EXPECT_EQ(Words("BSM"), (QByteArrayList{"BSM 3 choi", "BSM 2 jung", "BSM 3 yoon"}));
}

TEST_F(DialogsLoopback, LinkDialogsSendServicePackets)
{
    (new TFrm_AddLinkGroup(window.get(), contacts->Context(), 2))->show();
    TFrm_AddLinkGroup *folder = Open<TFrm_AddLinkGroup>();
    folder->Edt_Name->setText(QStringLiteral(" 업무 "));
    folder->Btn_OKClick();
    // Like group names, folder names keep their outer spaces, sent as %20. DemoIds is applied to
    // the expected text, so it is compared in the same form as the received packet.
    EXPECT_TRUE(ReceivedPacket(DemoIds("1|kim|LGA 2 %20업무%20 U\r\n")));

    (new TFrm_AddLinkUrl(window.get(), contacts->Context(), "U", QByteArray(), 2))->show();
    TFrm_AddLinkUrl *add = Open<TFrm_AddLinkUrl>();
    add->Edt_Name->setText(QStringLiteral("사내망"));
    add->Edt_URL->setText(QStringLiteral("http://intra.test/a b"));
    // The space inside the address has to become %20, since plain spaces separate the fields of
    // the packet.
    add->Btn_OKClick();
    // The new link goes to the folder the links tab shows: its web sites.
    EXPECT_TRUE(ReceivedPacket(DemoIds("1|kim|LUA 2 사내망 http://intra.test/a%20b U U\r\n")));

    // The add dialog above took its folder from what the links tab shows, so the tab is switched
    // before an "F" link is edited.
    window->LinksTab()->Btn_ProgramLinkClick();
    (new TFrm_ReplaceLinkUrl(window.get(), contacts->Context(), "F", "/usr/bin/calc", "계산기", "L7", "F", 2))->show();
    TFrm_ReplaceLinkUrl *change = Open<TFrm_ReplaceLinkUrl>();
    // Asks whether the control would show within its dialog, so the answer depends on the
    // control's own hiding and not on the state of the main window.
    EXPECT_TRUE(change->MImg_Search->isVisibleTo(change));
    EXPECT_FALSE(change->Chb_GetIE->isVisibleTo(change));
    change->Btn_OKClick(); // nothing changed: nothing sent
    (new TFrm_ReplaceLinkUrl(window.get(), contacts->Context(), "F", "/usr/bin/calc", "계산기", "L7", "F", 2))->show();
    change = Open<TFrm_ReplaceLinkUrl>();
    change->Edt_Name->setText(QStringLiteral("새 계산기"));
    change->Btn_OKClick();
    EXPECT_TRUE(ReceivedPacket(DemoIds("1|kim|LUR 2 L7 새%20계산기 /usr/bin/calc F F F\r\n")));
    // The unchanged dialog was confirmed before the changed one. A packet from it would have
    // arrived earlier and made this two.
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const QByteArray &p) { return p.contains("LUR"); }), 1);
}

TEST_F(DialogsLoopback, ThePromptUnlocksOnlyWithTheLoginPassword)
{
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    // The same menu entry has two effects: unlocked, it locks at once; locked, it only opens the
    // prompt and leaves the lock in place.
    window->MI_Tool_LockClick();
    TFrm_LockPrompt *prompt = Open<TFrm_LockPrompt>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Edt_Password->maxLength(), 20);
    prompt->Edt_Password->setText(QStringLiteral("wrong"));
    // A wrong password reports and keeps the lock. The prompt stays usable, as the right password
    // goes into the same field below.
    prompt->Btn_OKClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("비밀번호가 일치하지 않습니다.")});
    EXPECT_TRUE(UserInfo->Locked);
    prompt->Edt_Password->setText(QStringLiteral("orlin1234"));
    // Return inside the field must do the same as the OK button.
    QTest::keyClick(prompt->Edt_Password, Qt::Key_Return);
    EXPECT_FALSE(UserInfo->Locked);
}
