// The link dialogs' limits, the participant list's parsing, the picture viewer's guards and the
// double-click service choice, without a server.
#include "PickerFixture.h"
#include "contacts/uBuddyList.h"
#include "contacts/uLinkDialogs.h"
#include "contacts/uLockPrompt.h"
#include "protocol/LinkInfo.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using SmallWindowsTest = PickerFixture;

// Runs the new-folder dialog against a real link store whose folder count grows from row to row,
// with the main window's fake recording what would be sent.
TEST_F(SmallWindowsTest, LinkFolderNamesAndTheFolderLimit)
{
    auto links = std::make_unique<TLinkInfo>();
    // Taken before the move, since links must not be used afterwards. The user owns the store from
    // then on, and this pointer only serves to add and count folders.
    TLinkInfo *store = links.get();
    user->InstallStore(std::move(links));
    auto addFolder = [&](const QByteArray &id, const QByteArray &name) {
        auto group = std::make_unique<TLinkGroupData>();
        group->LinkType = 2;
        group->GroupID = id;
        group->GroupName = name;
        store->AddLinkGroup(group, false);
    };
    addFolder("F0", "업무");
    struct Case
    {
        const char *typed;
        int folders;
        // A text in box means the dialog must refuse with it; null means no message and a closed
        // dialog. A text in sent is the one request expected, null is none.
        const char *box;
        const char *sent;
    };
    // Rows must keep folders from falling, because the loop only ever adds. With 99 folders one
    // more is accepted, with 100 it is refused. " 업무 " matches the stored "업무" despite its blanks,
    // yet " 새 폴더" is sent with its leading blank, hence the two spaces after the 2.
    const Case cases[] = {
        {" 업무 ", 1, "이미 존재하는 폴더명입니다. 다른 이름으로 해주세요.", nullptr},
        {"   ", 1, nullptr, nullptr}, // closes, sends nothing
        {" 새 폴더", 99, nullptr, "SendLGA 2  새 폴더 U"},
        {"하나 더", 100, "최대 허용 폴더수를 초과했습니다.", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Tops the store up to the row's count. Row three adds F1 to F98 beside F0, making 99; row
        // four adds only F99. The sent request changes nothing in the store.
        for (int n = store->GetLinkGroupCount(2); n < c.folders; ++n)
            addFolder("F" + QByteArray::number(n), "폴더" + QByteArray::number(n));
        main.Calls.clear();
        messages.clear();
        QPointer<TFrm_AddLinkGroup> dialog = new TFrm_AddLinkGroup(nullptr, context, 2);
        dialog->Edt_Name->setText(QString::fromUtf8(c.typed));
        dialog->Btn_OKClick();
        EXPECT_EQ(messages, c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList());
        EXPECT_EQ(main.Calls, c.sent ? QStringList{QString::fromUtf8(c.sent)} : QStringList());
        // A closed dialog may only be marked for deletion, so those deletions are run before the
        // pointer is tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog.isNull(), c.box == nullptr); // a refusal keeps it open
        delete dialog.data();
    }
}

TEST_F(SmallWindowsTest, LinkWithBlankNameOrAddressSendsNothing)
{
    // The folder the main window shows at the moment. It is the F1 that turns up as the old folder
    // in the change request at the end.
    main.currentLinkGroup = "F1";
    // One field is blank in each pair and the other is filled, so each field has to block the
    // request by itself.
    for (const auto &[name, address] : {std::pair{" ", "http://a"}, std::pair{"a", "  "}}) {
        auto *dialog = new TFrm_AddLinkUrl(nullptr, context, "U", "F1", 2);
        EXPECT_EQ(dialog->Lbl_URL->text(), QStringLiteral("URL"));
        dialog->Edt_Name->setText(QString::fromUtf8(name));
        dialog->Edt_URL->setText(QString::fromUtf8(address));
        dialog->Btn_OKClick();
    }
    EXPECT_TRUE(main.Calls.isEmpty());
    // A moved folder is a change even with name and address as they were.
    auto *change = new TFrm_ReplaceLinkUrl(nullptr, context, "U", "http://a", "a", "L1", "F9", 2);
    change->Btn_OKClick();
    // F9 is the folder handed to the dialog and F1 the current one; name and address go along
    // although they are as before.
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("SendLUR 2 L1 a http://a F9 F1 U")});
}

// The same text is shown with both kinds: kind 0 turns %20 into a space after splitting, kind 1
// shows it as it came. Splitting is at blanks, and two blanks in a row make no empty line.
TEST_F(SmallWindowsTest, ParticipantListLines)
{
    struct Case
    {
        const char *names;
        quint8 kind;
        QStringList lines;
    };
    const Case cases[] = {
        {"", 0, {}},
        {"   ", 1, {}},
        {"김%20하늘  이바다", 0, {QStringLiteral("김 하늘"), QStringLiteral("이바다")}},
        {"김%20하늘  이바다", 1, {QStringLiteral("김%20하늘"), QStringLiteral("이바다")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names);
        auto *list = new TFrm_BuddyList(nullptr, QStringLiteral("받는 사람 목록"), QString(),
                                        QString::fromUtf8(c.names), c.kind);
        QStringList shown;
        for (int i = 0; i < list->Lb_Buddy->count(); ++i)
            shown << list->Lb_Buddy->item(i)->text();
        EXPECT_EQ(shown, c.lines);
        // The caption counts the lines shown, so an empty or blank text gives "0명".
        EXPECT_EQ(list->Lbl_Count->text(), QStringLiteral("%1명").arg(c.lines.size()));
        EXPECT_EQ(list->size(), QSize(285, 454));
        delete list;
    }
}

TEST_F(SmallWindowsTest, PictureViewerSizesToThePictureAndGuardsItsLoad)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.png"));
    QImage(100, 80, QImage::Format_RGB32).save(small);
    TFrm_ViewPicture viewer(nullptr, small);
    // The window follows the picture: 100 + 4 = 104 wide and 80 + 25 + 40 + 2 = 147 high.
    EXPECT_EQ(viewer.size(), QSize(100 + 4, 80 + 25 + 40 + 2));
    EXPECT_EQ(viewer.Img_Picture->geometry().topLeft(), QPoint(2, 26));

    // Larger than the screen: scaled to fit; not a picture: a text instead.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    // Only the width is too large, twice that of the screen, so the fit has to come from the
    // width.
    QImage(screen.width() * 2, 50, QImage::Format_RGB32).save(huge);
    TFrm_ViewPicture large(nullptr, huge);
    EXPECT_LE(large.width(), screen.width());
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closed before the viewer opens the same path, so that the bytes are on disk and not still in
    // the buffer.
    file.close();
    TFrm_ViewPicture none(nullptr, broken);
    EXPECT_FALSE(none.Img_Picture->text().isEmpty());
}

TEST_F(SmallWindowsTest, DefaultServiceChoiceStoresTheSettingThenRunsTheCaller)
{
    QWidget tree;
    QStringList ran;
    // The callback reads the setting while it runs, so the logged "3 tree" proves that the value
    // was stored first and that the widget given to the dialog came through. Index 2 of the box is
    // stored as 3.
    auto *choose = new TFrm_SelectDefaultService(nullptr, context, &tree, [&](QWidget *w) {
        ran << QString::number(UserInfo->DefaultService5) + (w == &tree ? QStringLiteral(" tree") : QString());
    });
    EXPECT_EQ(choose->Cb_Service->currentText(), QStringLiteral("대화 하기"));
    choose->Cb_Service->setCurrentIndex(2);
    choose->Btn_OKClick();
    EXPECT_EQ(ran, QStringList{QStringLiteral("3 tree")});

    // Cancel keeps the setting, so the next double click asks again.
    user->DefaultService5 = 0;
    choose = new TFrm_SelectDefaultService(nullptr, context, &tree, [&](QWidget *) { ran << QStringLiteral("x"); });
    choose->Btn_Cancel->click();
    EXPECT_EQ(user->DefaultService5, 0);
    // Still the one entry from the first dialog: after Cancel the second callback, which would add
    // "x", has not run.
    EXPECT_EQ(ran.size(), 1);
}

TEST_F(SmallWindowsTest, AnEmptyStoredHashNeverUnlocks)
{
    int unlocks = 0;
    user->EncPassword.clear();
    // This callback would accept at its first call, so a count of zero shows that the prompt
    // refused before asking it.
    auto *prompt = new TFrm_LockPrompt(nullptr, context, [&](const QString &) { return ++unlocks > 0; });
    prompt->Btn_OKClick(); // an empty password against an empty hash
    EXPECT_EQ(unlocks, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("비밀번호가 일치하지 않습니다.")});
    delete prompt;
}
