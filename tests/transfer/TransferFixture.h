/*
 * Records posted window messages, reads and writes files, and gives each test a fixture with its
 * own temporary folder. RecordingOwner turns window message events into plain records that tests
 * pick by message number. TransferTest points the process-wide AppInfo and DmFileEncrypt at
 * per-test values in SetUp and resets them in TearDown, so tests built on it cannot run side by
 * side in one process. TearDown gathers the log files through FilesUnder and ReadFile once the log
 * thread is flushed.
 */
#pragma once
// What the transfer tests share: an owner that records the threads' posted messages, the site's
// accounts, and a check that no log line of a test holds either account's password.

#include "core/AccountHosts.h"
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "fakes/EventLoopWait.h"
#include "platform/Messages.h"
#include "transfer/DmFileEncrypt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct PostedMessage
{
    quint32 Msg;
    qintptr WParam, LParam;
    QVariant Payload;
};

class RecordingOwner : public QObject
{
public:
    QList<PostedMessage> Messages;

    QList<PostedMessage> Of(quint32 msg) const
    {
        QList<PostedMessage> found;
        for (const auto &m : Messages)
            if (m.Msg == msg)
                found.append(m);
        return found;
    }
    QList<qintptr> WParams(quint32 msg) const
    {
        QList<qintptr> values;
        for (const auto &m : Of(msg))
            values.append(m.WParam);
        return values;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        const auto *m = static_cast<platform::WindowMessageEvent *>(e);
        // The fields are copied because the event does not outlive its delivery. Posted events
        // arrive only while the owner's thread runs its event loop, so a test has to serve the
        // loop before it looks here.
        Messages.append({m->Msg, m->WParam, m->LParam, m->Payload});
        return true;
    }
};

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A marker instead of empty bytes lets a comparison tell a missing file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The i / 251 term keeps the content from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// (1792 + 1) & 0xFF = 1.
inline QByteArray Pattern(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// Every file under dir, relative and sorted; temporaries left behind show here.
inline QStringList FilesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Logs into the test's own folder and, at the end, finds neither account's password in them.
class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        TAppInfo info;
        info.LogSubDir = QStringLiteral("LOG/CT");
        info.DataDir = tmp.filePath(QStringLiteral("data")) + QLatin1Char('/');
        SetAppInfo(info);
        AppInfo = info;
        DmFileEncrypt = &encrypt;
        web = SiteSettings::process().webServerAccount();
        files = SiteSettings::process().fileServerAccount();
    }
    void TearDown() override
    {
        TLogThread::Flush();
        QByteArray logs;
        for (const QString &f : FilesUnder(tmp.filePath(QStringLiteral("data/LOG"))))
            logs += ReadFile(tmp.filePath(QStringLiteral("data/LOG/") + f));
        EXPECT_FALSE(logs.contains(web.Password.toUtf8()));
        EXPECT_FALSE(logs.contains(files.Password.toUtf8()));
        // encrypt is a member and goes away with the fixture, so the global pointer must be
        // cleared first.
        DmFileEncrypt = nullptr;
        AccountHosts::SetServiceHosts({});
        ClearAppInfo();
        AppInfo = TAppInfo();
    }
    QString path(const QString &relative) const { return tmp.filePath(relative); }

    QTemporaryDir tmp;
    TDmFileEncrypt encrypt;
    SiteAccount web, files;
    RecordingOwner owner;
};
