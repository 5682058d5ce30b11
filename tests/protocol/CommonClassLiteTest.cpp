/*
 * Checks that compressed text is restored exactly, and that decompression hands back its input
 * unchanged when it cannot deliver the whole output: no bzip2 stream, a cut or damaged one, or one
 * that outgrows the limit.
 */
#include "protocol/CommonClassLite.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonClassLite, CompressedTextComesBackWhole)
{
    const QByteArray samples[] = {
        QByteArray(),
        QByteArray("{\\rtf1\\ansi 안녕하세요}"),
        QByteArray(200000, 'x') + QByteArray("tail"),
    };
    for (const QByteArray &text : samples) {
        const QByteArray packed = TCommonClassLite::CompressString(text);
        EXPECT_TRUE(packed.startsWith("BZh9")) << "a bzip2 stream of 900000-byte blocks";
        EXPECT_EQ(TCommonClassLite::DecompressString(packed), text);
    }
}

TEST(CommonClassLite, WhatIsNoCompleteStreamPassesThroughUnchanged)
{
    const QByteArray packed = TCommonClassLite::CompressString(QByteArray(5000, 'a') + "b");
    QByteArray damaged = packed;
    // Flipping bits in the middle leaves the BZh9 start intact, so the damage shows only while
    // decoding.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    const QByteArray inputs[] = {
        QByteArray("plain chat text"),
        QByteArray("BZh9 but not really"),
        packed.left(packed.size() - 4), // cut short
        damaged,
    };
    for (const QByteArray &input : inputs)
        EXPECT_EQ(TCommonClassLite::DecompressString(input), input);
}

TEST(CommonClassLite, DecompressionStopsAtItsOutputLimit)
{
    // A few hundred bytes that expand to 8 MB: refused beyond the limit, whole within it.
    const QByteArray bomb = TCommonClassLite::CompressString(QByteArray(8 * 1024 * 1024, '\0'));
    // The small size proves the limit applies to the output: 8388608 bytes exceed 1048576, so the
    // packed form returns, while the default limit admits them all.
    ASSERT_LT(bomb.size(), 1000);
    EXPECT_EQ(TCommonClassLite::DecompressString(bomb, 1024 * 1024), bomb);
    EXPECT_EQ(TCommonClassLite::DecompressString(bomb).size(), 8 * 1024 * 1024);
}

} // namespace
