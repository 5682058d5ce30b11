/*
 * Builds and parses the frames of one byte stream. AddPacket collects frames in send_, which the
 * owner reads and clears; Feed gathers bytes in received_ until a header, and then its data, is
 * whole. headerExpected_, tag_ and length_ carry a half-read frame over to the next Feed call.
 */
#include "transfer/AVProtocol.h"

QByteArray TAVProtocol::Frame(const QByteArray &tag, const QByteArray &data)
{
    QByteArray frame;
    frame.reserve(HeaderSize + data.size());
    frame.append(char(1));
    frame.append(tag.left(4));
    frame.append(4 - qMin<qsizetype>(tag.size(), 4), '\0');
    // 300 bytes are 0x12C and go out as "0012C".
    frame.append(QByteArray::number(qlonglong(data.size()), 16).toUpper().rightJustified(5, '0').left(5));
    frame.append(data);
    return frame;
}

bool TAVProtocol::AddPacket(const QByteArray &tag, const QByteArray &data)
{
    if (data.size() > MaxDataSize)
        return false;
    send_.append(Frame(tag, data));
    return true;
}

void TAVProtocol::Reset()
{
    received_.clear();
    headerExpected_ = true;
}

void TAVProtocol::Feed(const QByteArray &bytes)
{
    received_.append(bytes);
    for (;;) {
        if (headerExpected_) {
            if (received_.size() < HeaderSize)
                return;
            const QByteArray header = received_.left(HeaderSize);
            received_.remove(0, HeaderSize);
            if (header[0] != 1) {
                Reset();
                return;
            }
            const QByteArray digits = header.mid(5, 5);
            // toInt alone would also take a sign or spaces, so "-0001" would become a negative
            // length.
            bool ok = true;
            for (char c : digits)
                ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
            if (!ok) {
                Reset();
                return;
            }
            tag_ = header.mid(1, 4);
            length_ = digits.toInt(nullptr, 16);
            if (length_ == 0) {
                if (OnAVPacket)
                    OnAVPacket(tag_, QByteArray());
                continue; // every complete frame of the buffer is delivered, not only the first
            }
            headerExpected_ = false;
        }
        // With 300 bytes announced and 190 here, the header has already left the buffer; the next
        // call resumes at this test.
        if (received_.size() < length_)
            return;
        const QByteArray data = received_.left(length_);
        received_.remove(0, length_);
        // Set before the handler runs, so a handler that calls Reset just ends the loop at the
        // next header size test.
        headerExpected_ = true;
        if (OnAVPacket)
            OnAVPacket(tag_, data);
    }
}
