/*
 * Runs a signed-in client against a file server that writes uploads under a temporary folder and a
 * web server that serves the history part of that same folder, so what the message box uploads is
 * what its next download fetches. SetUp leaves four saved notices, the box open in form and the
 * database path in live. Tests click the form's transfer buttons, wait with Idle(), then compare
 * live through Dump() for its rows or ReadAll() for its bytes.
 */
#pragma once
// kim's messenger against the test service, with the file server that keeps the message box's
// back-up and the web server that hands it back behind its account; the transfer layer's own
// threads carry both.

#include "client/LoginRoadFixture.h"
#include "client/MessageBoxHost.h"
#include "core/SiteSettings.h"
#include "history/uHistoryFrm.h"
#include "platform/SqliteDb.h"
#include "testserver/FileServer.h"
#include "transfer/DmFileEncrypt.h"

#include <algorithm>

class HistoryBackupLoopback : public LoginRoadFixture
{
protected:
    explicit HistoryBackupLoopback(QString address = orlin::test::Loopback(159))
        : LoginRoadFixture(std::move(address))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        PlaceData();
        // A skip or a fatal failure inside PlaceData() returns only from that method, so SetUp has
        // to check for it before starting anything.
        if (IsSkipped() || HasFatalFailure())
            return;
        DmFileEncrypt = &encrypt; // the program's module, as its main makes it
        const SiteAccount fileAccount = SiteSettings::process().fileServerAccount();
        files = std::make_unique<testserver::FileServer>(testserver::FileServer::Options{
            address, testserver::FileServer::DefaultPort, root.filePath(QStringLiteral("files")), fileAccount.User,
            fileAccount.Password});
        ASSERT_TRUE(files->Listen()) << files->Error().toStdString();
        const SiteAccount webAccount = SiteSettings::process().webServerAccount();
        web->SetAccount(webAccount.User, webAccount.Password);
        web->ServeFolder(QStringLiteral("/orlin/history/"), root.filePath(QStringLiteral("files/history")));
        StartAndSignIn();
        ASSERT_FALSE(HasFatalFailure());
        for (int n = 0; n < 4; ++n)
            SaveNotice(n);
        // Kept as a path of its own, so a test may change UserInfo->UserID later and still look at
        // the file the store opened.
        live = History()->DatabasePath();
        OpenMessageBox();
    }
    void TearDown() override
    {
        // The base goes first, while the file server and the module behind DmFileEncrypt still
        // exist; the pointer is cleared before the encrypt member dies with the fixture.
        LoginRoadFixture::TearDown();
        files.reset();
        DmFileEncrypt = nullptr;
    }
    // Where the data folder lies, arranged before the program starts.
    virtual void PlaceData() {}

    // The program started as a person starts it, kim signed in.
    void StartAndSignIn()
    {
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
        HideProgram();
        ASSERT_NE(History(), nullptr);
    }
    void SaveNotice(int n)
    {
        TNotifyHistory notice;
        notice.Code = QStringLiteral("N%1").arg(n);
        notice.NotifyType = QStringLiteral("1001");
        notice.Title = QStringLiteral("알림 %1").arg(n);
        // The seconds are "0" plus n, so n has to stay within 0 to 9.
        notice.RecvDate = QStringLiteral("2026-03-30 10:00:0%1").arg(n);
        History()->SaveInNotify(notice);
    }
    void OpenMessageBox()
    {
        History()->ShowHistoryForm(MainMessageBoxContext(*window));
        form = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
        ASSERT_NE(form, nullptr);
    }

public:
    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every row of every table, in a fixed order: what any list query can read.
    static QByteArray Dump(const QString &path)
    {
        platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadOnly);
        QByteArrayList tables;
        {
            auto names = db.prepare("select name from sqlite_master where type='table' order by name");
            while (names.step())
                tables << names.columnBlob(0);
        }
        QByteArray dump;
        for (const QByteArray &table : tables) {
            // A difference in USERINFO alone does not count as a changed history.
            if (table == "USERINFO")
                continue;
            auto rows = db.prepare("select * from \"" + table + "\"");
            QByteArrayList lines;
            while (rows.step()) {
                QByteArray line;
                // Hex digits never contain the separators: "N1" and "1001" give 4e31|31303031|.
                for (int c = 0; c < rows.columnCount(); ++c)
                    line += rows.columnBlob(c).toHex() + '|';
                lines << line;
            }
            // The query sets no order, so sorting makes equal rows give equal dumps wherever they
            // lie in the file.
            std::sort(lines.begin(), lines.end());
            dump += table + ":\n" + lines.join('\n') + '\n';
        }
        return dump;
    }

    bool Idle()
    {
        return spinUntil([&] { return !form->TransferRunning(); }, 30000);
    }
    QString Stored() const { return root.filePath(QStringLiteral("files/history/")) + UserInfo->UserID + "_.enc1"; }

    TDmFileEncrypt encrypt;
    QTemporaryDir root;
    std::unique_ptr<testserver::FileServer> files;
    TFrm_History *form = nullptr;
    QString live;
};
