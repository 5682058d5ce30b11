// The chat input's tools: the font tool bar following the caret and shaping the input, the
// emoticon pickers, the flash movie window, the shake and saving the talk.
#include "ConversationFixture.h"

#include "conversations/ChatShake.h"
#include "conversations/EmoticonPicker.h"
#include "conversations/FlashconPlay.h"
#include "conversations/FontToolBar.h"
#include "conversations/uDialogFrm.h"
#include "core/Emoticon.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/SmallFileSystem.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>

class ChatToolsTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        dataDir = AppInfo.DataDir;
        AppInfo.DataDir = registry.filePath(QStringLiteral("data")) + QLatin1Char('/');
        ASSERT_EQ(TEmoticon::InstallPictures(), TEmoticon::CodeCount);
    }
    void TearDown() override
    {
        ConversationFixture::TearDown();
        AppInfo.DataDir = dataDir;
    }
    QString dataDir;

    // A group window in session S1 with lee and park, both online.
    TFrm_Dialog *OpenGroup()
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
        d->RequestERS(QStringLiteral("127.1.35.1"));
        d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        d->ReceiveSMB("S1", Person("park", QStringLiteral("박민수")));
        main.Calls.clear();
        history.Calls.clear();
        return d;
    }
    static QString ViewText(TFrm_Dialog *d) { return d->MRedt_View->document()->toPlainText(); }
};

TEST_F(ChatToolsTest, FontToolsFollowTheCaretAndShapeTheInput)
{
    TFrm_Dialog *d = OpenGroup();
    TFontToolBar *bar = d->FontBar;
    TRichEdit *input = d->MREdt_Contents;
    d->ChatFont.setPointSize(10);

    // Text in bold and text in a size the list does not have.
    QTextCursor cursor(input->document());
    QTextCharFormat plain, bold, odd;
    plain.setFontPointSize(10);
    bold = plain;
    bold.setFontWeight(QFont::Bold);
    odd.setFontPointSize(13);
    cursor.insertText(QStringLiteral("plain "), plain);
    cursor.insertText(QStringLiteral("BOLD "), bold);
    cursor.insertText(QStringLiteral("odd"), odd);

    cursor.setPosition(8); // inside "BOLD"
    input->setTextCursor(cursor);
    EXPECT_TRUE(bar->StyleOn(TFontToolBar::Bold));
    EXPECT_EQ(bar->StyleButton(TFontToolBar::Bold)->property("Tag").toInt(), 1);
    EXPECT_TRUE(d->ChatFont.bold());
    EXPECT_EQ(bar->Cb_FontSize->currentText(), QStringLiteral("10"));

    cursor.setPosition(13); // inside "odd": 13 points is not in the list
    input->setTextCursor(cursor);
    EXPECT_FALSE(bar->StyleOn(TFontToolBar::Bold));
    EXPECT_FALSE(d->ChatFont.bold());
    EXPECT_EQ(bar->Cb_FontSize->currentText(), QStringLiteral("10"));
    EXPECT_EQ(d->ChatFont.pointSize(), 10);

    // While a line is sent the tools stay as they are.
    d->Sending = true;
    cursor.setPosition(8);
    input->setTextCursor(cursor);
    EXPECT_FALSE(bar->StyleOn(TFontToolBar::Bold));
    d->Sending = false;

    // A size chosen without selection changes the word at the caret and the chat font.
    cursor.setPosition(2); // inside "plain"
    input->setTextCursor(cursor);
    bar->SizeChosen(QStringLiteral("64"));
    EXPECT_EQ(d->ChatFont.pointSize(), 64);
    QTextCursor probe(input->document());
    probe.setPosition(3);
    EXPECT_EQ(probe.charFormat().fontPointSize(), 64);
    probe.setPosition(8);
    EXPECT_EQ(probe.charFormat().fontPointSize(), 10);
    // A size text that is no number takes the main window's writing font size.
    bar->SizeChosen(QStringLiteral("abc"));
    EXPECT_EQ(d->ChatFont.pointSizeF(),
              main.Lbl_DefaultWriteFont().pointSizeF() > 0 ? main.Lbl_DefaultWriteFont().pointSizeF() : 9.0);
}

TEST_F(ChatToolsTest, BoldOnAnEmptyInputSetsItsFontAndNeedsASkin)
{
    TFrm_Dialog *d = OpenGroup();
    TFontToolBar *bar = d->FontBar;
    ASSERT_TRUE(d->MREdt_Contents->document()->isEmpty());
    bar->SkinInUse = [] {
        return false;
    };
    bar->StyleClick(TFontToolBar::Bold);
    EXPECT_FALSE(bar->StyleOn(TFontToolBar::Bold));
    EXPECT_FALSE(d->MREdt_Contents->font().bold());

    bar->SkinInUse = [] {
        return true;
    };
    bar->StyleClick(TFontToolBar::Bold);
    EXPECT_TRUE(bar->StyleOn(TFontToolBar::Bold));
    EXPECT_TRUE(d->MREdt_Contents->font().bold());
    EXPECT_TRUE(d->ChatFont.bold());
    d->MREdt_Contents->textCursor().insertText(QStringLiteral("first"));
    QTextCursor probe(d->MREdt_Contents->document());
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);

    // With text in the input only the attributes change, not the input's own font.
    bar->StyleClick(TFontToolBar::Italic);
    EXPECT_FALSE(d->MREdt_Contents->font().italic());
    EXPECT_TRUE(d->ChatFont.italic());
}

TEST_F(ChatToolsTest, FontListIsSortedWithoutVerticalFonts)
{
    QComboBox combo;
    TFontToolBar::FillFontList(&combo, 1, 2);
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    ASSERT_FALSE(names.isEmpty());
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("^@"))).isEmpty());
    EXPECT_EQ(combo.currentIndex(), 0);
    // Filter 1 keeps only the vertical fonts, of which this desktop has none.
    TFontToolBar::FillFontList(&combo, 1, 1);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_TRUE(combo.itemText(i).startsWith(QLatin1Char('@')));
}

TEST_F(ChatToolsTest, EmoticonCellsHandTheirCodesAndTheFlashGridHandsNothing)
{
    const TEmoticonPickerBase::TGrid grid = TFrm_Emoticon::EmoticonGrid;
    const int pitch = grid.CellWidth + TEmoticonPickerBase::GridLine;
    for (int n = 0; n < 48; ++n) {
        const QPoint centre(1 + (n % 8) * pitch + 11, 1 + (n / 8) * pitch + 11);
        EXPECT_EQ(TEmoticonPickerBase::IndexAt(grid, centre), n);
    }
    EXPECT_EQ(TEmoticonPickerBase::IndexAt(grid, QPoint(1 + 22, 5)), -1); // the line behind cell 0
    EXPECT_EQ(TEmoticonPickerBase::IndexAt(grid, QPoint(0, 0)), -1);
    EXPECT_EQ(TEmoticonPickerBase::IndexAt(grid, QPoint(1 + 8 * pitch + 2, 5)), -1);

    // A click hands the code; the window answered becomes the main window's last active one.
    QStringList handed;
    QWidget owner;
    for (int n : {0, 47}) {
        QPointer<TFrm_Emoticon> picker = new TFrm_Emoticon(
            nullptr,
            [&](const QString &code) -> QWidget * {
                handed << code;
                return &owner;
            },
            &main);
        picker->show();
        picker->Pick(QPoint(1 + (n % 8) * pitch + 3, 1 + (n / 8) * pitch + 3));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(picker.isNull());
        EXPECT_EQ(handed.last(), TEmoticon::Code(n));
    }
    EXPECT_FALSE(TEmoticon::Code(0).isEmpty());
    EXPECT_EQ(main.lastActiveWnd, &owner);

    // The flash grid: three cells, all empty names, also between and outside them.
    handed.clear();
    for (const QPoint at : {QPoint(50, 25), QPoint(50, 1 + 51 + 25), QPoint(50, 1 + 50), QPoint(101, 10)}) {
        auto *picker = new TFrm_Flashcon(nullptr, [&](const QString &name) -> QWidget * {
            handed << name;
            return nullptr;
        });
        picker->Pick(at);
    }
    EXPECT_EQ(handed, QStringList(4, QString()));
    EXPECT_EQ(TEmoticonPickerBase::IndexAt(TFrm_Flashcon::FlashconGrid, QPoint(50, 1 + 51 + 25)), 1);
    EXPECT_EQ(TEmoticonPickerBase::IndexAt(TFrm_Flashcon::FlashconGrid, QPoint(50, 1 + 50)), -1);
}

TEST_F(ChatToolsTest, EmoticonPickerSitsOnTheToolBarAndInsertsIntoTheInput)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    d->findChild<QPushButton *>(QStringLiteral("MImg_Emoticon"))->click();
    auto *picker = d->findChild<TFrm_Emoticon *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->geometry().bottom() + 1, d->Pnl_ContentsMenu->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(d->EmoticonSelected(QString()), nullptr);
    EXPECT_EQ(d->EmoticonSelected(TEmoticon::Code(3)), d);
    EXPECT_EQ(TEmoticon::PicturesToCodes(d->MREdt_Contents->document()), TEmoticon::Code(3));
}

namespace {

class FakePlayer : public TFlashPlayer
{
public:
    QString Loaded;
    QImage Frame;
    void LoadMovie(int, const QString &fileName) override { Loaded = fileName; }
    QImage CurrentFrame() const override { return Frame; }
    void Ready() { emit readyStateChange(ReadyComplete); }
};

} // namespace

TEST_F(ChatToolsTest, FlashMovieShowsThreeSecondsAfterLoadingOrClosesUnseen)
{
    auto player = std::make_unique<FakePlayer>();
    FakePlayer *fake = player.get();
    fake->Frame = QImage(4, 2, QImage::Format_RGB32);
    fake->Frame.fill(TFrm_FlashconPlay::Magenta);
    fake->Frame.setPixel(1, 0, qRgb(10, 20, 30));
    fake->Frame.setPixel(2, 1, qRgb(0, 0, 0));
    QPointer<TFrm_FlashconPlay> shown = new TFrm_FlashconPlay(nullptr, std::move(player));
    shown->PlayMovie(QStringLiteral("smile.swf"));
    EXPECT_EQ(fake->Loaded, QStringLiteral("smile.swf"));
    EXPECT_EQ(shown->Tm_Close->interval(), 10000);
    EXPECT_FALSE(shown->isVisible());
    fake->Ready();
    EXPECT_EQ(shown->Tm_Close->interval(), 3000);
    EXPECT_TRUE(shown->Tm_Close->isActive());
    EXPECT_TRUE(shown->isVisible());
    const QRegion shape = TFrm_FlashconPlay::ShapeOf(fake->Frame);
    EXPECT_TRUE(shape.contains(QPoint(1, 0)));
    EXPECT_TRUE(shape.contains(QPoint(2, 1)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(3, 1)));
    shown->Tm_CloseTimer();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());

    // A movie that never loads (the stand-in on a missing file) closes without being seen.
    QPointer<TFrm_FlashconPlay> unseen = new TFrm_FlashconPlay(nullptr);
    unseen->PlayMovie(QStringLiteral("/nonexistent/movie.gif"));
    EXPECT_EQ(unseen->Tm_Close->interval(), 10000);
    EXPECT_FALSE(unseen->Shown);
    unseen->Tm_CloseTimer();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(unseen.isNull());
}

TEST_F(ChatToolsTest, ShakeTakesTwentyEightStepsAndReturnsTheWindow)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    d->move(200, 150);
    const QPoint origin = d->pos();
    const QSize size = d->size();
    d->Shake("lee");
    ASSERT_TRUE(d->ShakeState->Running());
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral("이영희님이 대화창을 흔듭니다.")));
    // A second shake while one runs: no line, no restart.
    d->Shake("park");
    EXPECT_FALSE(ViewText(d).contains(QStringLiteral("박민수님이")));
    d->ShakeState->Tm_Shake->stop(); // the test is the timer
    const QPoint expected[4] = {{-3, 3}, {3, -3}, {3, 3}, {-3, -3}};
    for (int k = 0; k < TWindowShake::Steps; ++k) {
        d->ShakeState->Tm_Shake->start();
        d->ShakeState->Tick();
        if (k < TWindowShake::Steps - 1)
            EXPECT_EQ(d->pos(), origin + expected[k % 4]) << "step " << k;
    }
    EXPECT_FALSE(d->ShakeState->Running());
    EXPECT_EQ(d->pos(), origin);
    EXPECT_EQ(d->size(), size);
}

TEST_F(ChatToolsTest, ShakeGoesToEveryParticipantOrTheWhisperTargetOnceInTenSeconds)
{
    TFrm_Dialog *d = OpenGroup();
    // An offline participant is shaken too.
    d->SessionMembers[1].SetStatusCode("OFF");
    d->MImg_ShakeClick();
    EXPECT_EQ(main.Matching("SendSHK"), QStringList{"SendSHK 0 lee,park,kim 2  S1"});
    d->MImg_ShakeClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("대화창 흔들기를 할 수 있는 간격은 10초입니다.")});
    EXPECT_EQ(main.Matching("SendSHK").size(), 1);

    d->Tm_Refresh_Shake->stop();
    d->Cb_Man2Man->setCurrentIndex(d->Cb_Man2Man->findData(QByteArray("lee")));
    d->MImg_ShakeClick();
    EXPECT_EQ(main.Matching("SendSHK").last(), QStringLiteral("SendSHK 10 lee,kim 2  S1"));

    // Received: only this session and codes 0 and 10.
    d->ReceiveSHK("3", "lee", "S1", "kim");
    d->ReceiveSHK("0", "lee", "S9", "kim");
    EXPECT_FALSE(d->ShakeState->Running());
    d->ReceiveSHK("10", "kim", "S1", "lee,kim");
    EXPECT_TRUE(d->ShakeState->Running());
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral("김철수님이 대화창을 흔듭니다.")));
}

TEST_F(ChatToolsTest, ShakeForAHiddenWindowShowsItMinimisedWithLineAndPopup)
{
    TFrm_Dialog *d = OpenGroup();
    ASSERT_FALSE(d->isVisible());
    d->ReceiveSHK("0", "park", "S1", "kim");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isMinimized());
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral("박민수님이 대화창을 흔듭니다.")));
    EXPECT_EQ(main.Matching("ShowNotifyPopup"),
              QStringList{QStringLiteral("ShowNotifyPopup true false 3 박민수님이\r\n대화창을 흔듭니다. <> false")});
    EXPECT_EQ(history.Calls.filter(QStringLiteral("SaveInDialog")).size(), 1);
}

TEST_F(ChatToolsTest, FlashEmoticonsGoToTheOnlineParticipantsAndArriveStored)
{
    TFrm_Dialog *d = OpenGroup();
    d->SessionMembers[1].SetStatusCode("OFF");
    EXPECT_EQ(d->FlashconSelected(QString()), nullptr);
    EXPECT_EQ(d->FlashconSelected(QStringLiteral("wave")), d);
    EXPECT_EQ(main.Matching("SendPFC"), QStringList{"SendPFC 0 lee,kim 2  S1 wave"});
    d->ReceivePFC("0", "lee", "wave", "S1", "kim");
    EXPECT_EQ(d->LastFlashconSender, "lee");
    EXPECT_EQ(d->LastFlashconName, QStringLiteral("wave"));
    EXPECT_TRUE(d->Tm_PlayFlashcon->isActive());
    d->ReceivePFC("0", "park", "", "S1", "kim");
    EXPECT_EQ(d->LastFlashconSender, "lee");
}

TEST_F(ChatToolsTest, TalkIsAppendedInUtf8UnderTheProposedName)
{
    TFrm_Dialog *d = OpenGroup();
    user->UserName = QStringLiteral("Kim");
    now = QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7));
    const QString file = registry.filePath(QStringLiteral("talk.txt"));
    QString proposed;
    d->ChooseSaveFile = [&](QWidget *, const QString &name, QString &chosen, int &filter) {
        proposed = name;
        chosen = file;
        filter = 1;
        return true;
    };
    d->MRedt_View->clear();
    d->WriteSystemLine(QStringLiteral("첫 대화 ünï"), false);
    d->MBImg_SaveTalkClick();
    EXPECT_EQ(proposed, QStringLiteral("20240303_090507_Kim"));
    d->MRedt_View->clear();
    d->WriteSystemLine(QStringLiteral("둘째"), false);
    d->MBImg_SaveTalkClick();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("\r\n\r\n\r\n첫 대화 ünï\r\n\r\n\r\n둘째"));
    EXPECT_EQ(TFrm_Dialog::SaveTalkName(now, QStringLiteral("a/b\\c")), QStringLiteral("20240303_090507_a_b_c"));
}

// A save of the talk that cannot be written whole (a full disk, a file-size limit) or that the
// disk will not keep (its sync refused) takes the part that got in back out of the chosen file,
// which keeps the talks saved before byte for byte (or is not there when the save made it), and
// says why. Once the fault is gone the file takes the talk.
TEST_F(ChatToolsTest, ATalkSaveThatFallsShortLeavesTheChosenFileAsItWasAndSaysWhy)
{
    SmallFileSystem disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    TFrm_Dialog *d = OpenGroup();
    d->MRedt_View->clear();
    d->WriteSystemLine(QString(300, QChar(0xB300)), false); // "대" x 300: 900 bytes in UTF-8
    const QByteArray talk = "\r\n\r\n\r\n" + d->MRedt_View->PlainText().toUtf8();
    ASSERT_GT(talk.size(), 900);
    QString chosen;
    d->ChooseSaveFile = [&](QWidget *, const QString &, QString &file, int &filter) {
        file = chosen;
        filter = 1;
        return true;
    };
    const QString header = QStringLiteral("파일을 저장하지 못했습니다.\r\n");

    enum Fault { FullDisk, SizeLimit, RefusedSync };
    struct Case
    {
        const char *fault;
        Fault kind; // a file-size limit is of 200 bytes
        QString file;
        // The talk gets in up to the end of the old file's last page, or up to the limit; -1: no
        // file yet.
        qint64 oldSize;
    };
    const Case cases[] = {
        {"full disk, 8 bytes of room: cut inside a Korean character", FullDisk,
         disk.path() + QStringLiteral("/talk.txt"), 4088},
        {"file-size limit", SizeLimit, registry.filePath(QStringLiteral("talk.txt")), 100},
        {"new file under a file-size limit", SizeLimit, registry.filePath(QStringLiteral("new.txt")), -1},
        // Every byte written, and then the disk refuses to keep them.
        {"sync refused", RefusedSync, registry.filePath(QStringLiteral("synced.txt")), 100},
        {"new file, sync refused", RefusedSync, registry.filePath(QStringLiteral("new-synced.txt")), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        QByteArray old;
        if (c.oldSize >= 0) {
            old = "\r\n\r\n\r\n이전 대화";
            old.append(c.oldSize - old.size(), '.');
            QFile file(c.file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        chosen = c.file;
        boxes.clear();
        if (c.kind == FullDisk) {
            ASSERT_TRUE(disk.fill(0));
            d->MBImg_SaveTalkClick();
            disk.release();
        } else if (c.kind == SizeLimit) {
            ScopedFileSizeLimit limit(200);
            ASSERT_TRUE(limit.isActive());
            d->MBImg_SaveTalkClick();
        } else {
            // The refusing disk linked into this program (tests/fakes/preload/FailingSync.cpp).
            qputenv("ORLIN_FAILING_FILE_SYNC", QFile::encodeName(c.file));
            d->MBImg_SaveTalkClick();
            qunsetenv("ORLIN_FAILING_FILE_SYNC");
            EXPECT_TRUE(boxes.value(0).endsWith(QString::fromLocal8Bit(std::strerror(EIO)))) << boxes.value(0).toStdString();
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(header)) << boxes[0].toStdString();
        EXPECT_GT(boxes[0].size(), header.size()) << "no reason given";
        QFile file(c.file);
        if (c.oldSize < 0) {
            EXPECT_FALSE(file.exists()) << "a file the save made is left behind";
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().toHex().toStdString(), old.toHex().toStdString());
            file.close();
        }

        boxes.clear();
        d->MBImg_SaveTalkClick();
        EXPECT_TRUE(boxes.isEmpty());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old + talk);
    }
}
