// The message box's preview panes: the main window's text menu over them, links in texts that
// came without any, and the skin's selection colours on the lists.
#include "MessageBoxWindowFixture.h"
#include "history/DocumentLinks.h"
#include "history/HistoryListDelegate.h"
#include "history/uHistoryDialogs.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

class MessageBoxPaneTest : public MessageBoxWindowFixture
{};

namespace {

// The (text, href) pairs of the anchors of a document, in order.
QStringList Anchors(const QTextDocument &document)
{
    QStringList found;
    // A fragment is a run of text in one character format, so a link drawn in a single format
    // gives one entry, while one split over two formats would give two. Text without an anchor
    // adds nothing, which makes an empty list mean no links.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                found << it.fragment().text() + QStringLiteral(" -> ") + it.fragment().charFormat().anchorHref();
    return found;
}

} // namespace

TEST(DocumentLinks, MarksAddressesInPlainText)
{
    struct Case
    {
        const char *text;
        QStringList anchors;
    } cases[] = {
        {"see https://a.example/x?y=1.", {"https://a.example/x?y=1 -> https://a.example/x?y=1"}},
        {"www.example.org, then", {"www.example.org -> http://www.example.org"}},
        {"mailto:kim@example.org ftp://f.example/a",
         {"mailto:kim@example.org -> mailto:kim@example.org", "ftp://f.example/a -> ftp://f.example/a"}},
        {"(http://p.example/q) and <https://r.example>",
         {"http://p.example/q -> http://p.example/q", "https://r.example -> https://r.example"}},
        {"no address: example.org, file:///etc/passwd, www.", {}},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        document.setPlainText(QString::fromUtf8(c.text));
        DocumentLinks::Mark(document);
        EXPECT_EQ(Anchors(document), c.anchors) << c.text;
    }
}

TEST_F(MessageBoxPaneTest, APlainBodyGetsLinksAndTheTextMenuActsOnThePaneClicked)
{
    Note note;
    note.header = "RecvID: %20org.me\r\nRecvName: %20me\r\nTitle: t\r\nDate: 2024-03-05%2010:00:00";
    TMsgPacketData data;
    data.SenderID = note.sender;
    data.SessionCode = note.session;
    data.UniqueCode = note.unique;
    // The address stands only in the packet's text, not in the body passed as the last argument
    // below, so the anchor expected later shows that the pane is filled from the packet.
    data.Packet = Frame(note.sender, note.session, note.unique, note.header, "회의록: https://wiki.example/a 참고");
    ASSERT_TRUE(history.SaveInRecvMSG(data, {{QStringLiteral("org.me"), QStringLiteral("me"), QStringLiteral("R")}},
                                      note.title, note.date, note.senderName, QStringLiteral("F:0,V:0,U:0"),
                                      QStringLiteral("본문")));
    TFrm_History *form = Open();
    ASSERT_EQ(form->NoteModel()->Count(), 1);
    Select(form->LV_List_MSG, 0);
    EXPECT_EQ(Anchors(*form->MRedt_View_RecvMSG->document()),
              QStringList{QStringLiteral("https://wiki.example/a -> https://wiki.example/a")});
    // Cleared after the row is selected, so the comparison below sees only what the three signals
    // cause, in the order they are emitted. The signals are emitted directly, with no mouse
    // events. Each menu entry ends in the name of a pane, so a menu opened for the wrong pane
    // would fail.
    services->Calls.clear();
    emit form->MRedt_View_RecvMSG->anchorClicked(QUrl(QStringLiteral("https://wiki.example/a")));
    emit form->MRedt_View_RecvMSG->customContextMenuRequested(QPoint(3, 3));
    emit form->MRedt_View_Dialog->customContextMenuRequested(QPoint(3, 3));
    EXPECT_EQ(services->Calls, QStringList({QStringLiteral("OpenWebPage https://wiki.example/a"),
                                            QStringLiteral("PopupEditMenu MRedt_View_RecvMSG"),
                                            QStringLiteral("PopupEditMenu MRedt_View_Dialog")}));
}

TEST_F(MessageBoxPaneTest, ListsDrawTheSelectionInTheSkinsColours)
{
    // The user takes ownership of a skin of its own, apart from the one the fixture gave to
    // TFormBase. It is set and loaded before Open(), so the form is built with it, and the
    // expected colours are read from the same object.
    user->SetSkinInfo(std::make_unique<TSkinInfo>(registryDir.filePath(QStringLiteral("app")), QByteArray("ID")));
    user->SkinInfo()->LoadSkin(0);
    const TSkinDllInfoEx *skin = user->SkinInfo()->Current();
    ASSERT_TRUE(skin);
    TFrm_History *form = Open();
    for (QTreeView *list : {form->LV_List_MSG, form->LV_List_Dialog, form->LV_List_File, form->LV_List_Notify}) {
        // The cast gives null for a delegate of another class, and the test then stops before
        // reading its colours.
        auto *delegate = qobject_cast<HistoryListDelegate *>(list->itemDelegate());
        ASSERT_TRUE(delegate);
        EXPECT_EQ(delegate->SelectFill, skin->Color(5));
        EXPECT_EQ(delegate->FocusFrame, skin->Color(4));
        EXPECT_EQ(delegate->SelectedText, skin->Color(6));
    }
}

TEST_F(MessageBoxPaneTest, TheDialogsOfferOnlyAClosingButton)
{
    // The flags are read without showing the dialog. Both checks are EXPECT, so a failed one still
    // reaches the delete.
    auto *lock = new TFrm_LockHistory(mainForm.get(), *user, services, [] {});
    EXPECT_FALSE(lock->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(lock->windowFlags() & Qt::WindowCloseButtonHint);
    delete lock;
}
