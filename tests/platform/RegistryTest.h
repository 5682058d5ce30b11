#pragma once
// Points the registry store at a fresh temporary folder for one test and restores it afterwards.

#include "platform/Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class RegistryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = platform::registryFolder();
        platform::setRegistryFolder(folder());
    }
    void TearDown() override { platform::setRegistryFolder(previous); }

    QString folder() const { return dir.filePath(QStringLiteral("Tavin Messenger")); }

    QTemporaryDir dir;
    QString previous;
};
