#pragma once
// A registry store in a temporary folder, a fresh user record and the settings context around it.

#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "fakes/FakeAudio.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/TemporaryRegistryDir.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <span>

// An integer value of the settings as stored, and what a field of the record holds once read.
struct StoredIntegerCase
{
    const char *value;
    qint32 stored;
    std::function<qint64(const TUserInfo &)> field;
    qint64 expected;
};

class RegInfoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TAppInfo info;
        info.LogSubDir = QStringLiteral("LOG/CT");
        info.DataDir = dir.filePath("data") + QLatin1Char('/');
        SetAppInfo(info);
        devices.inputs = {"Mic A", "Mic B"};
        devices.outputs = {"Speaker A"};
        NewUser();
    }
    void TearDown() override
    {
        TLogThread::Flush();
        ClearAppInfo();
    }

    // A record as the program makes it at start, with fresh sounds.
    void NewUser()
    {
        user = std::make_unique<TUserInfo>(QFont(), QString());
        sounds = std::make_unique<TSoundInfo>();
    }
    TRegInfoContext Context() { return {*user, sounds.get(), &secrets, &devices, 3}; }

    // An accessor on a key of the settings, created when missing.
    std::unique_ptr<platform::Registry> Key(const QString &path = TRegInfo::MessengerKey)
    {
        auto reg = std::make_unique<platform::Registry>();
        EXPECT_TRUE(reg->openKey(path, true));
        return reg;
    }

    // For each case, key holds that value alone when read() fills the record.
    void ExpectEachReadBack(const QString &key, std::span<const StoredIntegerCase> cases,
                            const std::function<void()> &read)
    {
        for (const StoredIntegerCase &c : cases) {
            Key()->deleteKey(key);
            Key(key)->writeInteger(c.value, c.stored);
            read();
            EXPECT_EQ(c.field(*user), c.expected) << c.value << " " << c.stored;
        }
    }

    // Everything the registry store has written to disk.
    QByteArray StoreBytes() const
    {
        QByteArray all;
        QDir folder(dir.registryFolder());
        for (const QString &name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    // The ERROR log written so far.
    QString ErrorLog() const
    {
        TLogThread::Flush();
        QString text;
        QDir folder(dir.filePath("data/LOG/CT"));
        for (const QString &name : folder.entryList({"ERROR*"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    TemporaryRegistryDir dir;
    FakeSecretStore secrets;
    FakeAudioDevices devices;
    std::unique_ptr<TUserInfo> user;
    std::unique_ptr<TSoundInfo> sounds;
};
