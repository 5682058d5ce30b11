#pragma once
// The frame layer shared by every packet kind: a header line of space-separated tokens that
// starts with the kind and ends with the length of what follows, CR LF, an empty line and the
// enciphered body. Here: the body cipher calls, the chunking of long texts, the list helpers of
// the note windows, and the token and frame grammar the packet classes build on.
//
// Texts named "local" are byte strings in the system code page (949); the wire is UTF-8.

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QVarLengthArray>

#include <vector>

namespace PacketLimits {
// Fixed record strings hold at most this many bytes.
inline constexpr int FixedStringSize = 255;
// Long texts travel in chunks of this many bytes (one more when a piece would end on a lead byte).
inline constexpr int ChunkSize = 4096;
// Frames come from servers and, inside envelopes, from other users: anything beyond these is
// refused before it is waited for or stored.
inline constexpr qsizetype MaxFrameLength = 64 * 1024 * 1024;
inline constexpr qsizetype MaxHeaderLine = 16 * 1024;
// Envelope headers name a comma list of recipients: room for a few thousand escaped ids.
inline constexpr qsizetype MaxEnvelopeHeaderLine = 256 * 1024;
inline constexpr qint32 MaxChunkCount = 4096;
} // namespace PacketLimits

class TBasePacketBase
{
public:
    // Enciphers text with cipherType; without keepKeyIndex (and always when keyIndex is no table
    // entry) keyIndex first receives a fresh random index 0..499.
    static QByteArray EncryptBody(const QByteArray &text, qint32 &keyIndex, qint32 cipherType, bool keepKeyIndex);
    // Deciphers body; a cipher type outside 0..4 leaves it unchanged, a block cipher with a key
    // index outside the table gives an empty text.
    static QByteArray DecryptBody(const QByteArray &body, qint32 keyIndex, qint32 cipherType);
    // The same for a body that is read in place; the result never refers to body's bytes.
    static QByteArray DecryptBodyView(QByteArrayView body, qint32 keyIndex, qint32 cipherType);
    // The same into out, which has room for body.size() bytes; gives the bytes written.
    static qsizetype DecryptBodyInto(QByteArrayView body, qint32 keyIndex, qint32 cipherType, char *out);

    // Turns a space-separated list of escaped items (a note header's id or name list) into one
    // text of the decoded items joined by separator; "," inside an item becomes separator.
    static QByteArray GetIDList(const QByteArray &listText, const QByteArray &separator);
    static QByteArray GetNameList(const QByteArray &listText, const QByteArray &separator);

    // Cuts text into pieces of ChunkSize bytes, ChunkSize + 1 when a piece would end on a lead
    // byte of the system code page. An empty text gives no piece.
    static QByteArrayList SplitChunks(const QByteArray &text);
    // Whether the byte at pos of piece is a lead byte: in the lead range, and preceded within
    // the piece by an even run of lead-range bytes.
    static bool IsLeadByteAt(QByteArrayView piece, qsizetype pos);
};

namespace PacketFrame {

enum class ReadResult { Complete, Incomplete, Invalid };

// Whether kind is the three-letter frame name name, exactly; asked for every frame, so inline.
inline bool IsKind(QByteArrayView kind, const char (&name)[4])
{
    return kind.size() == 3 && kind[0] == name[0] && kind[1] == name[1] && kind[2] == name[2];
}

struct Parts
{
    QByteArrayList Tokens; // the header tokens, the kind and the length included
    QByteArray Body;
    qsizetype FrameLength = 0; // bytes the frame occupies in its input
};

// Reads the frame of kind with exactly tokenCount header tokens at the start of input.
// Incomplete: it may still become a frame when more bytes arrive; Invalid: it never will.
ReadResult Read(QByteArrayView input, QByteArrayView kind, int tokenCount, Parts &parts);
// The same parts as views into input, for a reader that keeps none of them.
struct PartViews
{
    QVarLengthArray<QByteArrayView, 16> Tokens; // no frame kind has more: no allocation
    QByteArrayView Body;
    qsizetype FrameLength = 0;
};
ReadResult ReadViews(QByteArrayView input, QByteArrayView kind, int tokenCount, PartViews &parts);
// The same check without copying anything; frameLength is set when the frame is complete, and
// when it is not, to the size the frame will have once its header line has been read whole (0
// before).
ReadResult Scan(QByteArrayView input, QByteArrayView kind, int tokenCount, qsizetype &frameLength);

// The frame text: kind, tokens, the length of the body plus the empty line, CR LF CR LF, body.
QByteArray Build(QByteArrayView kind, const QByteArrayList &tokens, const QByteArray &body);

// A string token: local text to UTF-8, Base64, escaped. Decoding reverses it.
QByteArray EncodeTextToken(const QByteArray &localText);
QByteArray DecodeTextToken(const QByteArray &token);
// Local text cut to a fixed record string, never inside a double-byte character.
QByteArray FixedString(const QByteArray &localText);

// A decimal token; 0 when it is not a 32-bit number.
qint32 TokenToInt(QByteArrayView token);
// The length token: plain digits, at least 2 (the empty line) and at most MaxFrameLength.
bool ParseLength(QByteArrayView token, qsizetype &length);

// Conversions between local text and UTF-8.
QByteArray LocalToUtf8(const QByteArray &localText);
QByteArray Utf8ToLocal(const QByteArray &utf8);

} // namespace PacketFrame
