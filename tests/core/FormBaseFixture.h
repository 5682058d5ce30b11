#pragma once
// What every window test needs: a logged-in user with the skin switch on, a catalogue with the
// built-in skin current, and a registry of its own.

#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "fakes/TemporaryRegistryDir.h"

#include <QFont>
#include <gtest/gtest.h>
#include <memory>

class FormBaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registryDir.isValid());
        user = std::make_unique<TUserInfo>(QFont(), QString());
        user->LoginID = QStringLiteral("kim");
        user->SkinEnabled = true;
        UserInfo = user.get();
        skins = std::make_unique<TSkinInfo>(registryDir.filePath(QStringLiteral("app")), QByteArray("ID"));
        skins->LoadSkin(0);
        TFormBase::SetSkinInfo(skins.get());
    }
    void TearDown() override
    {
        TFormBase::SetSkinInfo(nullptr);
        UserInfo = nullptr;
    }

    TemporaryRegistryDir registryDir;
    std::unique_ptr<TUserInfo> user;
    std::unique_ptr<TSkinInfo> skins;
};
