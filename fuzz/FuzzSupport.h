#pragma once
// Set-up shared by the fuzz targets: the site settings beside the binary (the block ciphers need
// the key table), and a check that aborts so the fuzzer records the input.

#include "core/SiteSettings.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

inline void loadSiteSettingsBeside(const char *argv0)
{
    const QString dir = QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
    try {
        SiteSettings::loadProcessSettings(QDir(dir).filePath(QStringLiteral("orlin.conf")));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fuzz: no site settings (%s); block-cipher bodies read as empty\n", e.what());
    }
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                   \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
