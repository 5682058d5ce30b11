// The code page conversion both ways against bytes written out by hand: plain ASCII (which the
// converter is not asked for), Hangul, both mixed, and what neither side can hold.

#include "core/Cp949.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp949, TextsAndTheirBytes)
{
    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("org.user7 ~\\ 0123"), QByteArray("org.user7 ~\\ 0123")},
        {QString(QChar(0x7F)) + QChar(0), QByteArray("\x7F\x00", 2)},
        {QStringLiteral("가"), QByteArray("\xB0\xA1")},
        {QStringLiteral("a가z"), QByteArray("a\xB0\xA1z")},
        {QStringLiteral("홍길동 부장"), QByteArray("\xC8\xAB\xB1\xE6\xB5\xBF \xBA\xCE\xC0\xE5")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Cp949::fromUnicode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(Cp949::toUnicode(c.bytes), c.text) << c.text.toStdString();
    }
    EXPECT_TRUE(Cp949::fromUnicode(QString()).isEmpty());
    EXPECT_TRUE(Cp949::toUnicode(QByteArray()).isEmpty());
}

TEST(Cp949, WhatTheOtherSideCannotHoldIsReplaced)
{
    // A character outside the code page, after ASCII that alone would need no converter.
    EXPECT_EQ(Cp949::fromUnicode(QStringLiteral("ok") + QChar(0x0E01)), QByteArray("ok?"));
    // A lead byte without its trail byte.
    EXPECT_EQ(Cp949::toUnicode(QByteArray("ok\xB0")), QStringLiteral("ok") + QChar(0xFFFD));
}

} // namespace
