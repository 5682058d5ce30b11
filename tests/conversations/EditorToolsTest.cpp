// The tools around the note composer's text and what both editors share: the colour menu, the
// size text, web page addresses, the memo plug-in, plain-text pasting and dropping, and links.
#include "ConversationFixture.h"

#include "conversations/ComposerEditorTools.h"
#include "conversations/FontToolBar.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/MTransparentRichEdit.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

// Sets the tools up around a bare editor in a plain window, without a composer. The tools write a
// chosen colour into the fixture's own color, which is where the tests read it back.
class EditorToolsTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        window = new QWidget; // the fixture frees the windows
        editor = new TRichEdit(window);
        tools = new TComposerEditorTools(window, editor, font, color, &main);
    }

    QWidget *window = nullptr;
    TRichEdit *editor = nullptr;
    QFont font{QStringLiteral("굴림"), 9};
    QColor color = Qt::black;
    TComposerEditorTools *tools = nullptr;
};

TEST_F(EditorToolsTest, ColourMenuHasThirteenSwatchesAndACustomColour)
{
    const QList<QAction *> items = tools->Pmu_Color->actions();
    ASSERT_EQ(items.size(), 14);
    EXPECT_EQ(items.last()->text(), QStringLiteral("사용자색 지정"));
    // Low byte red: $000084 is a dark red, $840000 a dark blue.
    EXPECT_EQ(TComposerEditorTools::SwatchColor(1), QColor(0x84, 0, 0));
    // $840000 splits from the low byte up into red 00, green 00 and blue 84. Swatch 6 reads the
    // same in either byte order, so it is swatches 4 and 12 that would reveal red and blue being
    // swapped.
    EXPECT_EQ(TComposerEditorTools::SwatchColor(4), QColor(0, 0, 0x84));
    EXPECT_EQ(TComposerEditorTools::SwatchColor(6), QColor(0xC6, 0xC3, 0xC6));
    EXPECT_EQ(TComposerEditorTools::SwatchColor(12), QColor(0, 0xFF, 0xFF));

    editor->setPlainText(QStringLiteral("word"));
    QTextCursor caret(editor->document());
    // The caret stands inside the word with nothing selected, so the colour has to reach the word
    // around it.
    caret.setPosition(2);
    editor->setTextCursor(caret);
    items.at(1)->trigger();
    EXPECT_EQ(color, QColor(0x84, 0, 0));
    QTextCursor probe(editor->document());
    // charFormat describes the character before the position, so 3 reads the "r", which lies
    // behind the caret at 2.
    probe.setPosition(3);
    EXPECT_EQ(probe.charFormat().foreground().color(), QColor(0x84, 0, 0));

    // The custom colour: Cancel keeps the colour and still applies it.
    tools->FontBar->PickColor = [](QColor &) {
        return false;
    };
    items.last()->trigger();
    EXPECT_EQ(color, QColor(0x84, 0, 0));
    // Stands in for the colour dialog: true means a colour was accepted, and the choice comes back
    // through the reference.
    tools->FontBar->PickColor = [](QColor &chosen) {
        chosen = QColor(1, 2, 3);
        return true;
    };
    items.last()->trigger();
    EXPECT_EQ(color, QColor(1, 2, 3));

    QStringList captions;
    for (QAction *a : tools->Pmu_Edit->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("글자색깔"), QStringLiteral("실행 취소(&U)"), QStringLiteral("잘라내기(&T)"),
                           QStringLiteral("복사(&C)"), QStringLiteral("붙여넣기(&P)"), QStringLiteral("삭제(&D)"),
                           QStringLiteral("모두 선택(&A)")}));
}

TEST_F(EditorToolsTest, SizeTextCountsAnsiBytesAgainstFiftyKilobytes)
{
    EXPECT_EQ(tools->Lbl_ContentsSize->text(), QStringLiteral("(내용: 0 Byte/50.00 KB)"));
    // In code page 949 a Hangul syllable takes two bytes and a Latin letter one: 2 + 2 + 1 + 1 =
    // 6.
    editor->setPlainText(QStringLiteral("가나ab"));
    EXPECT_EQ(tools->Lbl_ContentsSize->text(), QStringLiteral("(내용: 6 Byte/50.00 KB)"));
    // A kilobyte is 1024 bytes here, so 2048 letters give 2.00 KB; the smaller amounts above stay
    // in bytes.
    editor->setPlainText(QString(2048, QLatin1Char('x')));
    EXPECT_EQ(tools->Lbl_ContentsSize->text(), QStringLiteral("(내용: 2.00 KB/50.00 KB)"));
    EXPECT_FALSE(tools->Lbl_ContentsSize->isVisible());
}

TEST_F(EditorToolsTest, WebPageAddressesComeFromTheOpenPages)
{
    // This desktop keeps no list of browser windows: nothing happens.
    tools->MImg_URLClick();
    EXPECT_TRUE(editor->document()->isEmpty());

    // The https page is passed over, which leaves one address, and a single address goes in
    // without a menu.
    tools->WebPages = [] {
        return QStringList{QStringLiteral("https://secure.example/"), QStringLiteral("http://a.example/x")};
    };
    editor->setPlainText(QStringLiteral("see"));
    // setPlainText leaves the caret at the start; without this move the address would land in
    // front of "see".
    editor->moveCursor(QTextCursor::End);
    tools->MImg_URLClick();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("see\n http://a.example/x "));

    // Two usable addresses bring up the menu instead. The second carries a trailing blank, which
    // must be gone from its caption and from the inserted text.
    tools->WebPages = [] {
        return QStringList{QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/ ")};
    };
    editor->clear();
    tools->MImg_URLClick();
    const QList<QAction *> choices = tools->popmenuIeURL->actions();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices.at(1)->text(), QStringLiteral("http://b.example/"));
    // The popup is closed by hand because trigger runs the action directly, without the click that
    // would normally close the menu.
    tools->popmenuIeURL->hide();
    choices.at(1)->trigger();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\n http://b.example/ "));
}

TEST_F(EditorToolsTest, MemoButtonHandsTheTextWithATrailingEmptyLine)
{
    editor->setPlainText(QStringLiteral("memo text"));
    tools->MImg_MemoClick();
    ASSERT_EQ(main.Calls.filter(QStringLiteral("StartMemoPlugIn")).size(), 1);
    const QString call = main.Calls.filter(QStringLiteral("StartMemoPlugIn")).first();
    // Fields are counted from 0 and split at blanks, so this is the third word of the recorded
    // call.
    EXPECT_EQ(call.section(QLatin1Char(' '), 2, 2), QStringLiteral("1"));
    EXPECT_TRUE(call.contains(QStringLiteral("{\\rtf1")));
    // The one line of text plus the empty line that the click appended.
    EXPECT_EQ(editor->document()->blockCount(), 2);
    tools->MImg_MemoClick(); // the last line is blank now: no second one
    EXPECT_EQ(editor->document()->blockCount(), 2);
}

TEST_F(EditorToolsTest, PastedAndDroppedFormattingAndPicturesBecomePlainTextInBothEditors)
{
    auto *chat = new TFrm_Dialog(nullptr, context, false, false);
    // Both editors run through the same steps; the cast gives the list a single element type.
    for (TRichEdit *target : {editor, static_cast<TRichEdit *>(chat->MREdt_Contents)}) {
        target->clear();
        // A read-only editor ignores a paste, and the checks below would then fail for the wrong
        // reason.
        target->SetReadOnly(false);
        QTextCharFormat red;
        red.setForeground(Qt::red);
        // The format typed text would take at the caret. Pasted text must take it too, so red has
        // to survive while the bold of the HTML does not.
        target->setCurrentCharFormat(red);
        auto *formatted = new QMimeData;
        formatted->setHtml(QStringLiteral("<b>굵은</b> <img src=\"x.png\"> 글"));
        formatted->setText(QStringLiteral("굵은  글"));
        // The clipboard takes ownership of the data, hence the new without a delete. The picture
        // further down is only borrowed by its event and can live on the stack.
        QApplication::clipboard()->setMimeData(formatted);
        target->paste();
        // The two blanks come from the plain text; a picture taken over from the HTML would leave
        // an object character between them.
        EXPECT_EQ(target->toPlainText(), QStringLiteral("굵은  글"));
        QTextCursor probe(target->document());
        probe.setPosition(1);
        EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
        EXPECT_EQ(probe.charFormat().foreground().color(), QColor(Qt::red));
        EXPECT_FALSE(target->toHtml().contains(QStringLiteral("<img")));

        // A picture alone brings nothing.
        QMimeData picture;
        picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
        QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &picture, Qt::LeftButton, Qt::NoModifier);
        // Delivered straight to the viewport and handled before sendEvent returns, so the text can
        // be compared at once.
        QApplication::sendEvent(target->viewport(), &drop);
        EXPECT_EQ(target->toPlainText(), QStringLiteral("굵은  글"));
    }
}

TEST_F(EditorToolsTest, LinksInTheChatViewOpenOnlyForSafeSchemes)
{
    QList<QUrl> opened;
    // Replaces the opener for the whole process, so a click starts no browser. The lambda refers
    // to the local list and must be taken out again before the test returns.
    platform::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto *chat = new TFrm_Dialog(nullptr, context, false, false);
    chat->resize(420, 460);
    // The view needs a real size and layout, or the caret rectangle used for the click would not
    // lie on the link.
    chat->show();
    TRichEdit *view = chat->MRedt_View;
    for (const QString &text :
         {QStringLiteral("go http://a.example/x now"), QStringLiteral("go file:///etc/passwd now")}) {
        view->setPlainText(text);
        QTextCursor at(view->document());
        // Position 6 falls inside the scheme in both texts: "go " takes up 0 to 2, and the address
        // starts at 3.
        at.setPosition(6);
        const QPoint point = view->cursorRect(at).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }
    platform::setUrlOpener({});
    // Both addresses were clicked, but only the http one may have reached the opener.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://a.example/x"))});
}

TEST_F(EditorToolsTest, TheComposerKeepsItsFontInStepWithItsTools)
{
    auto *composer = new TFrm_SendMsg(nullptr, context);
    TComposerEditorTools *own = composer->EditorTools;
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(composer->isAncestorOf(own->ToolBar));
    // Bold in the empty editor: its own font, so the first typed text is bold.
    own->FontBar->StyleClick(TFontToolBar::Bold);
    EXPECT_TRUE(composer->MREdt_Contents->font().bold());
    EXPECT_TRUE(composer->ContentsFont.bold());
    // A size with nothing selected: the word at the caret and the composer's font.
    composer->MREdt_Contents->textCursor().insertText(QStringLiteral("word"));
    own->FontBar->SizeChosen(QStringLiteral("64"));
    EXPECT_EQ(composer->ContentsFont.pointSize(), 64);
    QTextCursor probe(composer->MREdt_Contents->document());
    // Reads the "o" in the middle of the word, so the size must have gone beyond the caret at its
    // end.
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().fontPointSize(), 64);
    // While the composer writes itself, sizes and the caret are not followed.
    own->Suppress = true;
    own->FontBar->SizeChosen(QStringLiteral("12"));
    EXPECT_EQ(composer->ContentsFont.pointSize(), 64);
    own->Suppress = false;
    // The emoticon picker hands the composer back as the window to return to.
    EXPECT_EQ(own->EmoticonSelected(QString()), nullptr);
}
