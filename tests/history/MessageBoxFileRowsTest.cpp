// The file nodes of the message box's transfer rows open the file where it is on this computer
// (where it arrived, where it was sent from), or say that it is gone; never a file of its name in
// the program's working folder. The store is the real one; the receive folder holds the person's
// file of the name beside the one that arrived, and the working folder one more.
#include "MessageBoxWindowFixture.h"
#include "core/CommonClass.h"
#include "history/KeptWrites.h"
#include "platform/Shell.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

class MessageBoxFileRowsTest : public MessageBoxWindowFixture
{
protected:
    void SetUp() override
    {
        MessageBoxWindowFixture::SetUp();
        ASSERT_TRUE(root.isValid());
        for (const char *folder : {"recv", "sent", "work"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        Write(Path("recv/report.xlsx"), "the person's own report");
        Write(Path("recv/report(1).xlsx"), "the report that arrived");
        Write(Path("sent/big.zip"), QByteArray(3000, 'b'));
        // Files of every name in the working folder, where no row may look.
        for (const char *name : {"report.xlsx", "report(1).xlsx", "big.zip", "gone.xlsx"})
            Write(Path("work/") + QString::fromLatin1(name), "a file of the working folder");
        oldWorkingFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Path("work")));
        platform::setUrlOpener([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    void TearDown() override
    {
        platform::setUrlOpener({});
        QDir::setCurrent(oldWorkingFolder);
        MessageBoxWindowFixture::TearDown();
    }
    QString Path(const QString &relative) const { return root.path() + QLatin1Char('/') + relative; }

    // A transfer of one file, stored as the windows store it: the name as listed, and the path
    // it has here (empty: a row of an earlier version, which kept the name alone).
    bool Store(bool sent, const char *session, const QString &name, const QString &path)
    {
        TFileSave transfer;
        transfer.SessionCode = QString::fromLatin1(session);
        transfer.UniqueCode = QStringLiteral("U") + transfer.SessionCode;
        transfer.SenderID = sent ? QStringLiteral("org.me") : QStringLiteral("org.kim");
        transfer.SenderName = sent ? QStringLiteral("나") : QStringLiteral("김");
        transfer.RecvID = sent ? QStringLiteral("org.kim") : QStringLiteral("org.me");
        transfer.RecvName = sent ? QStringLiteral("김") : QStringLiteral("나");
        transfer.Title = transfer.Contents = QStringLiteral("자료");
        transfer.State = QStringLiteral("S");
        transfer.SendDate = Recent(5);
        TFileTransferInfo file;
        file.Index = 0;
        file.ParentIndex = -1;
        file.Type = "F";
        file.FileName = Cp949::fromUnicode(name);
        file.Path = path;
        file.Size = 23;
        transfer.Files << file;
        return sent ? history.SaveInSendFile(transfer) : history.SaveInRecvFile(transfer);
    }

    QTemporaryDir root;
    QString oldWorkingFolder;
    QStringList opened;
};

TEST_F(MessageBoxFileRowsTest, AFileNodeOpensTheFileWhereItIsOrSaysItIsGone)
{
    const QString gone = QStringLiteral("파일이 존재 하지 않습니다.");
    struct Case
    {
        const char *name;
        bool sent;
        QString listed, path; // as stored
        QString shown;        // the node's text
        QString opens;        // empty: the box says the file is gone
    };
    const Case cases[] = {
        {"received into an empty folder, still there", false, "report.xlsx", Path("recv/report.xlsx"), "report.xlsx",
         Path("recv/report.xlsx")},
        {"received beside the person's file of the name", false, "report.xlsx", Path("recv/report(1).xlsx"),
         "report(1).xlsx", Path("recv/report(1).xlsx")},
        {"sent from its folder", true, "big.zip", Path("sent/big.zip"), "big.zip", Path("sent/big.zip")},
        {"received, since removed", false, "gone.xlsx", Path("recv/gone.xlsx"), "gone.xlsx", {}},
        {"a row of an earlier version, received", false, "report.xlsx", {}, "report.xlsx", {}},
        {"a row of an earlier version, sent", true, "big.zip", {}, "big.zip", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore();
        opened.clear();
        ASSERT_TRUE(Store(c.sent, "F1", c.listed, c.path));
        TFrm_History *form = Open();
        ASSERT_NE(form, nullptr);
        ChooseBox(form, c.sent ? 302 : 301);
        ASSERT_EQ(form->LV_List_File->model()->rowCount(), 1);
        Select(form->LV_List_File, 0);
        QTreeWidgetItem *node = form->VST_File->topLevelItem(0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), c.shown);
        services->Calls.clear();
        emit form->VST_File->itemDoubleClicked(node, 0);
        if (c.opens.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty()) << qPrintable(opened.join(QLatin1Char(' ')));
            EXPECT_EQ(services->Calls, QStringList{QStringLiteral("ShowInformation ") + gone});
        } else {
            EXPECT_EQ(opened, QStringList{c.opens});
            EXPECT_TRUE(services->Calls.isEmpty()) << qPrintable(services->Calls.join(QLatin1Char('\n')));
        }
        delete form;
    }
}

// A received transfer kept waiting at the end of an earlier version's run carries the listed
// path, which may be the person's own file of the name: stored at the next sign-in, its row names
// no file. One kept by this version keeps the path where the file arrived.
TEST_F(MessageBoxFileRowsTest, AKeptTransferOfAnEarlierVersionNamesNoFile)
{
    const QString settings = Path("settings");
    ASSERT_TRUE(QDir().mkpath(settings + QStringLiteral("/HistoryWaiting")));
    TFileSave transfer;
    transfer.SessionCode = QStringLiteral("K1");
    transfer.UniqueCode = QStringLiteral("UK1");
    transfer.SenderID = QStringLiteral("org.kim");
    transfer.RecvID = QStringLiteral("org.me");
    transfer.State = QStringLiteral("S");
    transfer.SendDate = Recent(5);
    TFileTransferInfo file;
    file.ParentIndex = -1;
    file.Type = "F";
    file.FileName = "report.xlsx";
    file.Path = Path("recv/report.xlsx"); // listed; it arrived as report(1).xlsx
    transfer.Files << file;
    const KeptWrites::Write write{KeptWrites::Kind::ReceivedFiles, QStringLiteral("received files K1"), QByteArray(),
                                  KeptWrites::Pack(false, transfer)};
    QFile kept(settings + QStringLiteral("/HistoryWaiting/ORG.ME.waiting"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write(KeptWrites::Encode({write}));
    kept.close();
    ASSERT_TRUE(kept.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    history.Logout();
    history.SetKeptRoot(settings);
    history.Logon();
    ASSERT_TRUE(history.IsOpen());

    // A row this version keeps while the disk is fine names where the file arrived.
    file.Path = Path("recv/report(1).xlsx");
    transfer.Files = {file};
    transfer.SessionCode = QStringLiteral("K2");
    ASSERT_TRUE(history.SaveInRecvFile(transfer));
    for (const char *session : {"K1", "K2"}) {
        QList<TFileTransferInfo> files;
        QString memo;
        history.ViewInRecvFile(QStringLiteral("org.kim"), QString::fromLatin1(session), QStringLiteral("UK1"), files,
                               memo);
        ASSERT_EQ(files.size(), 1) << session;
        EXPECT_EQ(Cp949::toUnicode(files[0].FileName), QString::fromLatin1(session) == QLatin1String("K1")
                                                           ? QStringLiteral("report.xlsx")
                                                           : Path("recv/report(1).xlsx"));
    }
}

// A search by attached file, typed into the box's search field and run with Enter, finds a
// transfer by the name its file has, not by the folder it is in (here the test's own folder,
// which every stored path holds).
TEST_F(MessageBoxFileRowsTest, ASearchTypedInTheBoxFindsAFileByItsNameNotItsFolder)
{
    ASSERT_TRUE(Store(false, "F1", QStringLiteral("report.xlsx"), Path("recv/report(1).xlsx")));
    ASSERT_TRUE(Store(false, "F2", QStringLiteral("big.zip"), Path("recv/big.zip")));
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    ChooseBox(form, 301);
    ASSERT_EQ(form->LV_List_File->model()->rowCount(), 2);
    form->Cbx_SearchMenu->setCurrentIndex(2); // 첨부파일
    const struct
    {
        QString word;
        int rows;
    } searches[] = {
        {QStringLiteral("report(1)"), 1},
        {QStringLiteral("recv"), 0},      // the folder both arrived in
        {QDir(root.path()).dirName(), 0}, // the folder above it
    };
    for (const auto &search : searches) {
        SCOPED_TRACE(search.word.toStdString());
        form->Edit_search->setFocus();
        form->Edit_search->clear();
        QTest::keyClicks(form->Edit_search, search.word);
        EXPECT_EQ(form->Edit_search->text(), search.word);
        QTest::keyClick(form->Edit_search, Qt::Key_Return);
        WaitLoaded(form);
        EXPECT_EQ(form->LV_List_File->model()->rowCount(), search.rows);
    }
    delete form;
}

// A file node opens its file in a folder of any name, also one code page 949 lacks characters
// of (a typographic dash, an accent, an emoji), and the box's search by file finds its row by its
// name. The ASCII folder is the control.
TEST_F(MessageBoxFileRowsTest, AFileNodeOpensItsFileInAFolderOfAnyCharacters)
{
    const struct
    {
        const char *name;
        bool sent;
        QString folder, file;
    } cases[] = {
        {"ascii", false, QStringLiteral("Q3-Q4"), QStringLiteral("plan.xlsx")},
        {"an en dash", false, QStringLiteral("Q3–Q4"), QStringLiteral("plan.xlsx")},
        {"accents, sent", true, QStringLiteral("Café über"), QStringLiteral("Résumé — v2.txt")},
        {"an emoji", false, QStringLiteral("받은 😀"), QStringLiteral("R?sum?.txt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore();
        opened.clear();
        const QString file = Path(c.folder) + QLatin1Char('/') + c.file;
        ASSERT_TRUE(QDir().mkpath(Path(c.folder)));
        Write(file, "the file");
        ASSERT_TRUE(Store(c.sent, "F1", c.file, file));
        TFrm_History *form = Open();
        ASSERT_NE(form, nullptr);
        ChooseBox(form, c.sent ? 302 : 301);
        ASSERT_EQ(form->LV_List_File->model()->rowCount(), 1);
        Select(form->LV_List_File, 0);
        QTreeWidgetItem *node = form->VST_File->topLevelItem(0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), c.file);
        services->Calls.clear();
        emit form->VST_File->itemDoubleClicked(node, 0);
        EXPECT_EQ(opened, QStringList{file});
        EXPECT_TRUE(services->Calls.isEmpty()) << qPrintable(services->Calls.join(QLatin1Char('\n')));

        form->Cbx_SearchMenu->setCurrentIndex(2); // 첨부파일
        for (const QString &word : {c.file, c.folder}) {
            form->Edit_search->setFocus();
            form->Edit_search->clear();
            // Typed character by character, as a keyboard or an input method gives them.
            for (qsizetype i = 0; i < word.size(); ++i) {
                const qsizetype length = word[i].isHighSurrogate() ? 2 : 1;
                QTest::sendKeyEvent(QTest::Click, form->Edit_search, Qt::Key_unknown, word.mid(i, length),
                                    Qt::NoModifier);
                i += length - 1;
            }
            EXPECT_EQ(form->Edit_search->text(), word);
            QTest::keyClick(form->Edit_search, Qt::Key_Return);
            WaitLoaded(form);
            EXPECT_EQ(form->LV_List_File->model()->rowCount(), word == c.file ? 1 : 0) << word.toStdString();
        }
        delete form;
    }
}

// A transfer that ends while the box is open on its list shows there at once, as the windows
// store it; one of the other kind leaves the list as it is.
TEST_F(MessageBoxFileRowsTest, AnOpenFileBoxListsATransferStoredMeanwhile)
{
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent files" : "received files");
        FreshStore();
        TFrm_History *form = Open();
        ASSERT_NE(form, nullptr);
        ChooseBox(form, sent ? 302 : 301);
        ASSERT_EQ(form->LV_List_File->model()->rowCount(), 0);
        ASSERT_TRUE(Store(!sent, "F1", QStringLiteral("other.bin"), Path("sent/big.zip")));
        WaitLoaded(form);
        EXPECT_EQ(form->LV_List_File->model()->rowCount(), 0);
        ASSERT_TRUE(Store(sent, "F2", QStringLiteral("big.zip"), Path("sent/big.zip")));
        WaitLoaded(form);
        EXPECT_EQ(form->LV_List_File->model()->rowCount(), 1);
        delete form;
    }
}
