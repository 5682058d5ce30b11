// Precompiled for every test program: the library set and the test frameworks.
#pragma once

#include "Library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
