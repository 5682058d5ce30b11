// The Base64 of enciphered texts: the encoder's block path and its byte path must write what the
// standard alphabet with padding writes, at every length and for every byte value, and the
// decoder must read it back.
#include "core/Base64.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesAsTheStandardAlphabetAtEveryLengthAndDecodesBack)
{
    QByteArray bytes(300, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 167 + i / 256); // every value, in no simple order
    for (qsizetype length = 0; length <= 120; ++length) {
        for (qsizetype offset : {0, 1, 255 - 120}) {
            const QByteArray plain = bytes.mid(offset, length);
            QByteArray text((length + 2) / 3 * 4, Qt::Uninitialized);
            Base64EncodeInto(text.data(), reinterpret_cast<const quint8 *>(plain.constData()), size_t(length));
            ASSERT_EQ(text, plain.toBase64()) << "length " << length << " offset " << offset;
            QByteArray back(text.size() / 4 * 3, Qt::Uninitialized);
            back.truncate(Base64DecodeInto(text.constData(), text.size(), back.data()));
            ASSERT_EQ(back, plain) << "length " << length;
        }
    }
}

} // namespace
