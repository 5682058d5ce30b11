// Transfers kept in the real history with the path each file has here. A file that arrives beside
// one of its name is named where it arrived: in the receive window, in what the receive reports
// as arrived, in the stored row and in the window rebuilt from that row (which offers no 받기). A
// resend from a stored row lists the files that were sent and names those that are gone; it never
// takes a file of their name from the program's working folder, which holds one of every name.
// All of it holds for folders and names of any characters, also those code page 949 lacks.
#include "FileWindowsFixture.h"
#include "fakes/QStringPrinter.h"
#include "history/DmHistory.h"
#include "transfer/TransferFileTree.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

TNoteFilter Always()
{
    return {QString(), QStringLiteral("0000"), QStringLiteral("9999"), -1, QString()};
}

} // namespace

class StoredFilePathsTest : public FileWindowsTest
{
protected:
    void SetUp() override
    {
        FileWindowsTest::SetUp();
        for (TDmHistory *store : {&kimStore, &leeStore}) {
            store->Logon();
            ASSERT_TRUE(store->IsOpen());
        }
        lee.OnInvitation = [this](const QByteArray &session, const QByteArray &sender) {
            auto *window = new TFrm_RecvFile(nullptr, session, Context(lee, leeStore));
            window->SetSender(Person(sender));
            lee.RecvWindow = window;
            lee.Recv = window->Controller();
            FileRecvController *controller = window->Controller();
            QObject::connect(controller, &QObject::destroyed, &lee.Host, [this, controller] {
                if (lee.Recv == controller)
                    lee.Recv = nullptr;
            });
        };
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("work"))));
        oldWorkingFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("work"))));
    }
    void TearDown() override
    {
        QDir::setCurrent(oldWorkingFolder);
        FileWindowsTest::TearDown();
        kimStore.Logout(false);
        leeStore.Logout(false);
    }

    static TTransferWindowContext Context(WindowSide &side, TDmHistory &store)
    {
        TTransferWindowContext c = side.Context();
        c.History = [&store] {
            return static_cast<HistoryServices *>(&store);
        };
        return c;
    }
    // kim's window to lee, storing its row in kim's history, filled as from a stored row.
    TFrm_SendFile *OpenStoredSend(const QStringList &paths, const QString &memo = QStringLiteral("자료"))
    {
        auto *window = new TFrm_SendFile(nullptr, QByteArray(), Context(kim, kimStore));
        kim.SendWindow = window;
        EXPECT_EQ(window->AddReceiver(Person("lee")), 1);
        window->RefreshReceivers();
        window->ShowStored(memo, paths);
        return window;
    }
    // The files of the only transfer row of a store, as the message box's row reads them.
    static QList<TFileTransferInfo> OnlyRowFiles(TDmHistory &store, bool sent)
    {
        QList<TFileHistory> rows;
        EXPECT_TRUE(sent ? store.ListInSendFile(Always(), rows) : store.ListInRecvFile(Always(), rows));
        QList<TFileTransferInfo> files;
        if (rows.size() != 1) {
            ADD_FAILURE() << rows.size() << " rows";
            return files;
        }
        QString memo;
        const TFileHistory &row = rows.front();
        const auto view = sent ? &TDmHistory::ViewInSendFile : &TDmHistory::ViewInRecvFile;
        (store.*view)(Cp949::toUnicode(row.SenderID), Cp949::toUnicode(row.SessionCode),
                      Cp949::toUnicode(row.UniqueCode), files, memo);
        return files;
    }
    static QStringList Paths(const QList<TFileTransferInfo> &files)
    {
        QStringList paths;
        for (const TFileTransferInfo &file : files)
            paths << file.Path;
        return paths;
    }

    QTemporaryDir kimData, leeData;
    TDmHistory kimStore{[] { return QStringLiteral("kim"); },
                        {kimData.path() + QStringLiteral("/"), kimData.path() + QStringLiteral("/")}};
    TDmHistory leeStore{[] { return QStringLiteral("lee"); },
                        {leeData.path() + QStringLiteral("/"), leeData.path() + QStringLiteral("/")}};
    QString oldWorkingFolder;
};

struct ArrivalCase
{
    const char *name;
    bool resume;
    qint64 ownSize; // the person's file of the name (other bytes); -1: none
    const char *arrives;
};

void PrintTo(const ArrivalCase &c, std::ostream *out)
{
    *out << c.name;
}

class StoredArrival : public StoredFilePathsTest, public ::testing::WithParamInterface<ArrivalCase>
{};

TEST_P(StoredArrival, TheFileIsNamedWhereItArrivedInTheWindowTheReportAndTheRow)
{
    const ArrivalCase c = GetParam();
    const QByteArray body = RandomBytes(300000, 21);
    List({{QStringLiteral("report.xlsx"), body}}, false);
    const QByteArray own = c.ownSize < 0 ? QByteArray() : RandomBytes(c.ownSize, 22);
    if (c.ownSize >= 0)
        WriteFile(dst() + QStringLiteral("/report.xlsx"), own);
    for (const char *name : {"report.xlsx", "report(1).xlsx"})
        WriteFile(path(QStringLiteral("work/")) + QString::fromLatin1(name), QByteArray(40, 'w'));

    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/report.xlsx")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    recv->Chk_Append->setChecked(c.resume);
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return recv && recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());

    const QString name = QString::fromLatin1(c.arrives), arrived = dst() + QLatin1Char('/') + name;
    EXPECT_EQ(ReadFile(arrived), body);
    if (c.ownSize >= 0)
        EXPECT_EQ(ReadFile(dst() + QStringLiteral("/report.xlsx")), own);
    // The window's row.
    ASSERT_EQ(recv->Tree()->Count(), 1);
    EXPECT_EQ(recv->Tree()->Node(0).Item->text(0), name);
    // What the receive reports as arrived.
    const QList<TFileTransferInfo> reported = recv->Controller()->RecvThread()->ArrivedFiles();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].Path, arrived);
    // The stored row, as the message box and the reopened window read it.
    const QList<TFileTransferInfo> stored = OnlyRowFiles(leeStore, false);
    EXPECT_EQ(Paths(stored), QStringList{arrived});

    // The receive window rebuilt from the row: the file as it arrived, its folder, and no 받기.
    auto *again = new TFrm_RecvFile(nullptr, "S-AGAIN", Context(lee, leeStore));
    again->SetSender(Person("kim"));
    again->ShowStored(QStringLiteral("자료"), stored);
    ASSERT_EQ(again->Tree()->Count(), 1);
    EXPECT_EQ(again->Tree()->Node(0).Item->text(0), name);
    EXPECT_TRUE(again->MImg_Recv->isHidden());
    EXPECT_FALSE(again->MImg_OpenFolder->isHidden());
    lee.Shown.clear();
    again->MImg_OpenFolder->click();
    EXPECT_EQ(lee.Shown, QStringList{arrived});
    delete again;
}

INSTANTIATE_TEST_SUITE_P(Receive, StoredArrival,
                         ::testing::Values(ArrivalCase{"IntoAnEmptyFolder", false, -1, "report.xlsx"},
                                           ArrivalCase{"BesideThePersonsFile", false, 300000, "report(1).xlsx"},
                                           ArrivalCase{"BesideItResumedSameSize", true, 300000, "report(1).xlsx"},
                                           ArrivalCase{"BesideItResumedShorter", true, 1000, "report(1).xlsx"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoredFilePathsTest, AResendListsTheFilesSentAndNamesThoseThatAreGone)
{
    const QByteArray body = RandomBytes(300000, 31);
    List({{QStringLiteral("big.zip"), body}}, false);
    const QString source = src() + QStringLiteral("/big.zip");
    WriteFile(path(QStringLiteral("work/big.zip")), QByteArray(40, 'w'));
    // The first send, stored in kim's history.
    QPointer<TFrm_SendFile> send = OpenStoredSend({source});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return !send && recv && recv->Completed(); }, 20000));
    const QStringList stored = Paths(OnlyRowFiles(kimStore, true));
    ASSERT_EQ(stored, QStringList{source});

    // Its source still there: the resend lists that very file.
    QPointer<TFrm_SendFile> again = OpenStoredSend(stored);
    ASSERT_EQ(again->VST_File->Count(), 1);
    EXPECT_EQ(again->VST_File->Node(0).Info.Path, source);
    EXPECT_EQ(again->VST_File->Node(0).Info.Size, body.size());
    EXPECT_TRUE(again->MImg_Send->isEnabled());
    EXPECT_TRUE(kim.Boxes.isEmpty()) << qPrintable(kim.Boxes.join(QLatin1Char('\n')));
    delete again;

    // Removed since, and a row of an earlier version that kept the name alone: nothing listed,
    // each named, although the working folder has a file of the name.
    ASSERT_TRUE(QFile::remove(source));
    TFileSave earlier;
    earlier.SessionCode = QStringLiteral("OLD");
    earlier.UniqueCode = QStringLiteral("U-OLD");
    earlier.SenderID = QStringLiteral("kim");
    earlier.RecvID = QStringLiteral("lee");
    earlier.State = QStringLiteral("S");
    earlier.SendDate = QStringLiteral("2020-01-01 00:00:00");
    TFileTransferInfo bare;
    bare.ParentIndex = -1;
    bare.Type = "F";
    bare.FileName = "big.zip";
    bare.Size = 40;
    earlier.Files << bare;
    ASSERT_TRUE(kimStore.SaveInSendFile(earlier));
    QList<TFileTransferInfo> old;
    QString memo;
    kimStore.ViewInSendFile(QStringLiteral("kim"), QStringLiteral("OLD"), QStringLiteral("U-OLD"), old, memo);
    for (const QStringList &paths : {stored, Paths(old)}) {
        SCOPED_TRACE(qPrintable(paths.join(QLatin1Char(' '))));
        kim.Boxes.clear();
        QPointer<TFrm_SendFile> gone = OpenStoredSend(paths);
        EXPECT_EQ(gone->VST_File->Count(), 0);
        EXPECT_FALSE(gone->MImg_Send->isEnabled());
        EXPECT_EQ(kim.Boxes,
                  QStringList{QStringLiteral("보냈던 파일 중 1개가 없어 목록에 넣지 않았습니다.\r\n\r\n") + paths[0]});
        delete gone;
    }
}

struct FolderCase
{
    const char *name;
    QString from, into; // kim's folder, lee's
    QString file;       // as kim has it
    QString arrives;    // as lee has it: the wire carries names in code page 949
};

void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

class StoredPathOfAnyCharacters : public StoredFilePathsTest, public ::testing::WithParamInterface<FolderCase>
{
protected:
    QStringList Found(TDmHistory &store, bool sent, const QString &word)
    {
        QList<TFileHistory> rows;
        const TNoteFilter byFile{QString(), QStringLiteral("0000"), QStringLiteral("9999"), 2, word};
        EXPECT_TRUE(sent ? store.ListInSendFile(byFile, rows) : store.ListInRecvFile(byFile, rows));
        QStringList sessions;
        for (const TFileHistory &row : rows)
            sessions << Cp949::toUnicode(row.SessionCode);
        return sessions;
    }
};

// kim sends from his folder, lee receives into his; then kim's row sends that file again, lee's
// row reopens his window on the file where it arrived, and a search by the name finds each row.
TEST_P(StoredPathOfAnyCharacters, TheRowsTheResendTheReopenedWindowAndTheSearchFindTheFile)
{
    const FolderCase c = GetParam();
    const QString from = path(c.from), into = path(c.into);
    ASSERT_TRUE(QDir().mkpath(from));
    ASSERT_TRUE(QDir().mkpath(into));
    const QByteArray body = RandomBytes(200000, 41);
    const QString source = from + QLatin1Char('/') + c.file, arrived = into + QLatin1Char('/') + c.arrives;
    WriteFile(source, body);
    WriteFile(path(QStringLiteral("work/")) + c.file, QByteArray(40, 'w'));

    QPointer<TFrm_SendFile> send = OpenStoredSend({source});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_TRUE(recv->StartReceive(into));
    ASSERT_TRUE(WaitUntil([&] { return !send && recv && recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());
    EXPECT_EQ(ReadFile(arrived), body);

    // kim's row: the resend lists the very file.
    const QList<TFileTransferInfo> sent = OnlyRowFiles(kimStore, true);
    ASSERT_EQ(Paths(sent), QStringList{source});
    QPointer<TFrm_SendFile> again = OpenStoredSend(Paths(sent));
    ASSERT_EQ(again->VST_File->Count(), 1);
    EXPECT_EQ(again->VST_File->Node(0).Info.Path, source);
    EXPECT_EQ(again->VST_File->Node(0).Info.Size, body.size());
    EXPECT_TRUE(again->MImg_Send->isEnabled());
    EXPECT_TRUE(kim.Boxes.isEmpty()) << qPrintable(kim.Boxes.join(QLatin1Char('\n')));
    delete again;

    // lee's row: the reopened window names the file as it arrived and shows it.
    const QList<TFileTransferInfo> received = OnlyRowFiles(leeStore, false);
    ASSERT_EQ(Paths(received), QStringList{arrived});
    auto *reopened = new TFrm_RecvFile(nullptr, "S-AGAIN", Context(lee, leeStore));
    reopened->SetSender(Person("kim"));
    reopened->ShowStored(QStringLiteral("자료"), received);
    ASSERT_EQ(reopened->Tree()->Count(), 1);
    EXPECT_EQ(reopened->Tree()->Node(0).Item->text(0), c.arrives);
    EXPECT_FALSE(reopened->MImg_OpenFolder->isHidden());
    lee.Shown.clear();
    reopened->MImg_OpenFolder->click();
    EXPECT_EQ(lee.Shown, QStringList{arrived});
    delete reopened;

    // The search by file finds each row by its name, not by its folder.
    EXPECT_EQ(Found(kimStore, true, c.file).size(), 1);
    EXPECT_EQ(Found(kimStore, true, c.from).size(), 0);
    EXPECT_EQ(Found(leeStore, false, c.arrives).size(), 1);
    EXPECT_EQ(Found(leeStore, false, c.into).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(FolderNames, StoredPathOfAnyCharacters,
                         ::testing::Values(FolderCase{"Ascii", QStringLiteral("Q1-Q2"), QStringLiteral("Q3-Q4"),
                                                      QStringLiteral("plan.xlsx"), QStringLiteral("plan.xlsx")},
                                           FolderCase{"EnDash", QStringLiteral("Q1–Q2"), QStringLiteral("Q3–Q4"),
                                                      QStringLiteral("plan.xlsx"), QStringLiteral("plan.xlsx")},
                                           FolderCase{"Accents", QStringLiteral("Café über"), QStringLiteral("Reçu é"),
                                                      QStringLiteral("plan.xlsx"), QStringLiteral("plan.xlsx")},
                                           FolderCase{"Emoji", QStringLiteral("📁 자료"), QStringLiteral("받은 😀"),
                                                      QStringLiteral("plan.xlsx"), QStringLiteral("plan.xlsx")},
                                           FolderCase{"NameTheCodePageLacks", QStringLiteral("docs—2024"),
                                                      QStringLiteral("받은 파일"), QStringLiteral("Résumé.txt"),
                                                      QStringLiteral("R?sum?.txt")}),
                         [](const auto &info) { return std::string(info.param.name); });
