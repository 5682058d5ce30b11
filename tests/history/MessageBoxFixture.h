/*
 * Each test gets a fresh set of objects in SetUp, and two globals, UserInfo and the skin of
 * TFormBase, point into them while it runs. Context() hands the same main form, user and services
 * to the code under test, so calls made there can be read back from services. TearDown takes the
 * forms down first and clears both globals before the members are destroyed.
 */
#pragma once
// What the message-box tests share: a logged-in user with a registry of its own, the built-in
// skin current, and the recording main-window services.

#include "fakes/QStringPrinter.h"
#include "core/EncryptClass.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TemporaryRegistryDir.h"
#include "history/HistoryServices.h"

#include <QApplication>
#include <QFont>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class MessageBoxFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registryDir.isValid());
        user = std::make_unique<TUserInfo>(QFont(), QString());
        user->LoginID = QStringLiteral("org.me");
        user->UserID = QStringLiteral("org.me");
        user->SkinEnabled = true;
        user->EncPassword = QString::fromLatin1(TEncryptClass::SHA256Hex("secret"));
        UserInfo = user.get();
        skins = std::make_unique<TSkinInfo>(registryDir.filePath(QStringLiteral("app")), QByteArray("ID"));
        skins->LoadSkin(0);
        TFormBase::SetSkinInfo(skins.get());
        services = std::make_shared<RecordingMessageBox>();
        mainForm = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // The loop walks a copy, so the list may change while forms are deleted. They go while the
        // main form, user and skin still exist.
        for (TFormBase *form : std::vector<TFormBase *>(TFormBase::FormList()))
            delete form;
        mainForm.reset();
        TFormBase::SetSkinInfo(nullptr);
        UserInfo = nullptr;
    }
    MessageBoxContext Context() { return {mainForm.get(), user.get(), services}; }

    TemporaryRegistryDir registryDir;
    std::unique_ptr<TUserInfo> user;
    std::unique_ptr<TSkinInfo> skins;
    std::shared_ptr<RecordingMessageBox> services;
    std::unique_ptr<QWidget> mainForm;
};
