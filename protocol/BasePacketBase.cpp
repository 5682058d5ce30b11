#include "protocol/BasePacketBase.h"

#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/uEncryptKey.h"
#include "core/uType.h"
#include "protocol/CodePage.h"
#include "protocol/HeaderScan.h"

#include <QString>

#include <cstring>

namespace {

// Cipher types the body cipher knows; another value leaves the body as it is.
constexpr qint32 LastCipherType = 4;
// Passed to the cipher for a type it does not know: it returns the text unchanged.
constexpr quint8 UnknownCipherMethod = 255;

bool isAscii(const QByteArray &text)
{
    for (const char c : text)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// The key index a known cipher type deciphers with; false for a block cipher whose index is no
// table entry.
bool DecipherKey(qint32 cipherType, qint32 &keyIndex)
{
    if (cipherType == TEncryptClass::Base64Only)
        keyIndex = 0; // Base64 uses no key; a stray index must not count as an error
    return IsValidKeyIndex(keyIndex);
}

QByteArray joinDecodedItems(const QByteArray &listText, const QByteArray &separator)
{
    if (listText.isEmpty())
        return {};
    QByteArrayList items;
    SplitToList(listText, " ", items);
    QByteArray result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QByteArray item = items[i];
        if (separator != ",")
            StrReplaceAll(item, ",", separator);
        if (i > 0)
            result += separator;
        result += DecodeDOP(item);
    }
    return result;
}

} // namespace

QByteArray TBasePacketBase::EncryptBody(const QByteArray &text, qint32 &keyIndex, qint32 cipherType, bool keepKeyIndex)
{
    if (!IsValidKeyIndex(keyIndex))
        keepKeyIndex = false;
    const quint8 method = cipherType >= 0 && cipherType <= 255 ? quint8(cipherType) : UnknownCipherMethod;
    int index = keyIndex;
    QByteArray body = TEncryptClass::CryptText(text, index, method, true, keepKeyIndex);
    keyIndex = index;
    return body;
}

QByteArray TBasePacketBase::DecryptBody(const QByteArray &body, qint32 keyIndex, qint32 cipherType)
{
    if (cipherType < 0 || cipherType > LastCipherType)
        return body;
    if (!DecipherKey(cipherType, keyIndex))
        return {};
    int index = keyIndex;
    return TEncryptClass::CryptText(body, index, quint8(cipherType), false, false);
}

QByteArray TBasePacketBase::DecryptBodyView(QByteArrayView body, qint32 keyIndex, qint32 cipherType)
{
    if (cipherType < 0 || cipherType > LastCipherType)
        return body.toByteArray();
    // Every known cipher writes its result into bytes of its own, so the borrowed body is only read.
    return DecryptBody(QByteArray::fromRawData(body.data(), body.size()), keyIndex, cipherType);
}

qsizetype TBasePacketBase::DecryptBodyInto(QByteArrayView body, qint32 keyIndex, qint32 cipherType, char *out)
{
    if (cipherType < 0 || cipherType > LastCipherType) {
        if (!body.isEmpty())
            std::memcpy(out, body.data(), size_t(body.size()));
        return body.size();
    }
    if (!DecipherKey(cipherType, keyIndex))
        return 0;
    return TEncryptClass::DecryptTextInto(body, keyIndex, quint8(cipherType), out);
}

QByteArray TBasePacketBase::GetIDList(const QByteArray &listText, const QByteArray &separator)
{
    return joinDecodedItems(listText, separator);
}

QByteArray TBasePacketBase::GetNameList(const QByteArray &listText, const QByteArray &separator)
{
    return joinDecodedItems(listText, separator);
}

bool TBasePacketBase::IsLeadByteAt(QByteArrayView piece, qsizetype pos)
{
    if (pos < 0 || pos >= piece.size() || !CodePage::isLeadByteValue(uchar(piece[pos])))
        return false;
    qsizetype run = 0;
    for (qsizetype i = pos - 1; i >= 0 && CodePage::isLeadByteValue(uchar(piece[i])); --i)
        ++run;
    return run % 2 == 0;
}

QByteArrayList TBasePacketBase::SplitChunks(const QByteArray &text)
{
    QByteArrayList pieces;
    const qsizetype total = text.size();
    for (qsizetype pos = 0; pos < total;) {
        qsizetype take = std::min<qsizetype>(PacketLimits::ChunkSize, total - pos);
        if (IsLeadByteAt(QByteArrayView(text).sliced(pos, take), take - 1))
            take = std::min<qsizetype>(PacketLimits::ChunkSize + 1, total - pos);
        pieces.append(text.mid(pos, take));
        pos += take;
    }
    return pieces;
}

namespace PacketFrame {

QByteArray LocalToUtf8(const QByteArray &localText)
{
    return isAscii(localText) ? localText : Cp949::toUnicode(localText).toUtf8();
}

QByteArray Utf8ToLocal(const QByteArray &utf8)
{
    return isAscii(utf8) ? utf8 : Cp949::fromUnicode(QString::fromUtf8(utf8));
}

QByteArray EncodeTextToken(const QByteArray &localText)
{
    return EncodeDOP(TEncryptClass::Base64Text(LocalToUtf8(localText), true));
}

QByteArray DecodeTextToken(const QByteArray &token)
{
    return Utf8ToLocal(TEncryptClass::Base64Text(DecodeDOP(token), false));
}

QByteArray FixedString(const QByteArray &localText)
{
    return Cp949::cut(localText, PacketLimits::FixedStringSize);
}

qint32 TokenToInt(QByteArrayView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (!token.isEmpty() && (token[0] == '-' || token[0] == '+')) {
        negative = token[0] == '-';
        i = 1;
    }
    if (i == token.size() || token.size() - i > 10)
        return 0;
    qint64 value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return 0;
        value = value * 10 + (token[i] - '0');
    }
    if (negative)
        value = -value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : qint32(value);
}

bool ParseLength(QByteArrayView token, qsizetype &length)
{
    if (token.isEmpty() || token.size() > 10)
        return false;
    qint64 value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 2 || value > PacketLimits::MaxFrameLength)
        return false;
    length = qsizetype(value);
    return true;
}

namespace {

qsizetype maxHeaderLineOf(QByteArrayView kind)
{
    // Envelopes name a comma list of recipients; every other header holds short tokens only.
    return IsKind(kind, "ICP") || IsKind(kind, "ISP") ? PacketLimits::MaxEnvelopeHeaderLine : PacketLimits::MaxHeaderLine;
}

// Checks the frame of kind at the start of input without copying it, and hands each header
// token to tokens when asked. The header line is scanned once and given up as soon as it has too
// many tokens or grows too long, so garbage costs time in proportion to its size.
ReadResult scan(QByteArrayView input, QByteArrayView kind, int tokenCount, qsizetype &headerEnd, qsizetype &length,
                QVarLengthArray<QByteArrayView, 16> *tokens)
{
    const qsizetype prefix = kind.size() + 1; // the kind and its space
    const char *data = input.data();
    const qsizetype size = input.size();
    if (size < prefix) {
        const bool mayStart = input == kind.first(std::min(kind.size(), size));
        return mayStart ? ReadResult::Incomplete : ReadResult::Invalid;
    }
    for (qsizetype i = 0; i < kind.size(); ++i)
        if (data[i] != kind[i])
            return ReadResult::Invalid;
    if (data[kind.size()] != ' ')
        return ReadResult::Invalid;

    // Past the longest line allowed the header is refused; before it, the end of input means more
    // may come.
    const qsizetype limit = std::min(size, maxHeaderLineOf(kind) + 1);
    int spaces = 1;
    qsizetype lastToken = prefix;
    if (tokens)
        tokens->append(QByteArrayView(data, kind.size()));
    const qsizetype cr = HeaderScan::Walk(data, prefix, limit, [&](qsizetype at) {
        if (++spaces >= tokenCount)
            return false;
        if (tokens)
            tokens->append(QByteArrayView(data + lastToken, at - lastToken));
        lastToken = at + 1;
        return true;
    });
    if (cr < 0)
        return ReadResult::Invalid; // too many tokens
    if (cr == limit)
        return limit == size ? ReadResult::Incomplete : ReadResult::Invalid;
    if (spaces != tokenCount - 1 || data[cr] != '\r')
        return ReadResult::Invalid;
    if (cr + 1 >= size)
        return ReadResult::Incomplete;
    if (data[cr + 1] != '\n' || !ParseLength(QByteArrayView(data + lastToken, cr - lastToken), length))
        return ReadResult::Invalid;

    // The empty line after the header: anything else there means the header was not a frame's.
    if ((cr + 2 < size && data[cr + 2] != '\r') || (cr + 3 < size && data[cr + 3] != '\n'))
        return ReadResult::Invalid;
    headerEnd = cr; // the frame's size is known from here on
    if (size < cr + 2 + length)
        return ReadResult::Incomplete;
    if (tokens)
        tokens->append(QByteArrayView(data + lastToken, cr - lastToken));
    headerEnd = cr;
    return ReadResult::Complete;
}

} // namespace

ReadResult Scan(QByteArrayView input, QByteArrayView kind, int tokenCount, qsizetype &frameLength)
{
    qsizetype headerEnd = -1, length = 0;
    const ReadResult result = scan(input, kind, tokenCount, headerEnd, length, nullptr);
    frameLength = result != ReadResult::Invalid && headerEnd >= 0 ? headerEnd + 2 + length : 0;
    return result;
}

ReadResult ReadViews(QByteArrayView input, QByteArrayView kind, int tokenCount, PartViews &parts)
{
    parts.Tokens.clear();
    parts.Body = {};
    parts.FrameLength = 0;
    qsizetype headerEnd = 0, length = 0;
    const ReadResult result = scan(input, kind, tokenCount, headerEnd, length, &parts.Tokens);
    if (result != ReadResult::Complete) {
        parts.Tokens.clear();
        return result;
    }
    parts.Body = input.sliced(headerEnd + 4, length - 2);
    parts.FrameLength = headerEnd + 2 + length;
    return result;
}

ReadResult Read(QByteArrayView input, QByteArrayView kind, int tokenCount, Parts &parts)
{
    parts = Parts();
    PartViews views;
    const ReadResult result = ReadViews(input, kind, tokenCount, views);
    if (result != ReadResult::Complete)
        return result;
    parts.Tokens.reserve(qsizetype(views.Tokens.size()));
    for (QByteArrayView token : views.Tokens)
        parts.Tokens.append(token.toByteArray());
    parts.Body = views.Body.toByteArray();
    parts.FrameLength = views.FrameLength;
    return result;
}

QByteArray Build(QByteArrayView kind, const QByteArrayList &tokens, const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(kind.size() + body.size() + 64);
    frame += kind;
    for (const QByteArray &token : tokens) {
        frame += ' ';
        frame += token;
    }
    frame += ' ';
    frame += QByteArray::number(qint64(body.size()) + 2);
    frame += "\r\n\r\n";
    frame += body;
    return frame;
}

} // namespace PacketFrame
