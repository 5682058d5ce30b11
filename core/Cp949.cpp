#include "core/Cp949.h"

#include <QMutex>
#include <cerrno>
#include <iconv.h>

namespace {

// One iconv descriptor per direction; iconv state is not thread-safe, so each call locks.
class Converter
{
public:
    Converter(const char *to, const char *from)
        : cd_(iconv_open(to, from))
    {}
    ~Converter()
    {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
    }

    // Converts input; on an invalid or unconvertible sequence, writes replacement and skips
    // skipOnError bytes of input.
    QByteArray convert(const QByteArray &input, const QByteArray &replacement, int skipOnError)
    {
        QByteArray out;
        if (cd_ == iconv_t(-1) || input.isEmpty())
            return out;
        QMutexLocker lock(&mutex_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(input.size() * 4 + 16);
        char *in = const_cast<char *>(input.constData());
        size_t inLeft = size_t(input.size());
        char *dst = out.data();
        size_t outLeft = size_t(out.size());
        while (inLeft > 0) {
            if (iconv(cd_, &in, &inLeft, &dst, &outLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                const auto used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = size_t(out.size() - used);
                continue;
            }
            // EILSEQ or EINVAL (truncated input): replace and move on.
            if (outLeft < size_t(replacement.size())) {
                const auto used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = size_t(out.size() - used);
            }
            memcpy(dst, replacement.constData(), size_t(replacement.size()));
            dst += replacement.size();
            outLeft -= size_t(replacement.size());
            const size_t skip = std::min(inLeft, size_t(skipOnError));
            in += skip;
            inLeft -= skip;
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t cd_;
    QMutex mutex_;
};

Converter &encoder()
{
    static Converter c("CP949", "UTF-16LE");
    return c;
}

Converter &decoder()
{
    static Converter c("UTF-16LE", "CP949");
    return c;
}

} // namespace

namespace Cp949 {

QByteArray fromUnicode(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The code page keeps ASCII as it is: most texts (ids, codes, numbers) need no converter.
    QByteArray ascii(text.size(), Qt::Uninitialized);
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    char *out = ascii.data();
    char16_t seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        seen |= units[i];
        out[i] = char(units[i]);
    }
    if (seen < 0x80)
        return ascii;
    // UTF-16 input: skip one unit (two bytes) per unconvertible character; a surrogate pair
    // then gives two '?', which is what the code page would show for it anyway.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return encoder().convert(utf16, "?", 2);
}

QString toUnicode(const QByteArray &bytes)
{
    uchar seen = 0;
    for (const char c : bytes)
        seen |= uchar(c);
    if (seen < 0x80 && !bytes.isEmpty())
        return QString::fromLatin1(bytes);
    const char16_t replacement = 0xFFFD;
    const QByteArray utf16 = decoder().convert(bytes, QByteArray(reinterpret_cast<const char *>(&replacement), 2), 1);
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

QByteArray cut(const QByteArray &bytes, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (bytes.size() <= maxBytes)
        return bytes;
    // Walk characters from the start: a lead byte opens a two-byte character.
    int end = 0;
    while (end < bytes.size()) {
        const int width = isLeadByte(uchar(bytes[end])) ? 2 : 1;
        if (end + width > maxBytes)
            break;
        end += width;
    }
    return bytes.left(end);
}

} // namespace Cp949
