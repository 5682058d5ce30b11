#pragma once
// Points the registry store at a fresh temporary folder for one test and restores it afterwards.

#include "fakes/TemporaryRegistryDir.h"

#include <gtest/gtest.h>

class RegistryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString folder() const { return dir.registryFolder(); }

    TemporaryRegistryDir dir{QStringLiteral("Tavin Messenger")};
};
