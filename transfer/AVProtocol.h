#pragma once
// Framing of tagged media packets in a byte stream: marker 1, a 4-byte tag, the data length as 5
// upper-case hexadecimal digits, then the data. The video path sends encoded pictures as "VODI"
// frames and the receiver's readiness as an empty "VODN" frame.

#include <QByteArray>
#include <functional>

class TAVProtocol
{
public:
    // Fired for every complete frame; Data is empty (and DataSize 0) for an empty frame.
    using PacketEvent = std::function<void(const QByteArray &Command, const QByteArray &Data)>;

    static constexpr int HeaderSize = 10;
    static constexpr int MaxDataSize = 0xFFFFF; // what 5 hexadecimal digits can say

    PacketEvent OnAVPacket;
    int PacketSize = 1024; // the owner's piece size when it sends the stream; framing ignores it

    // Appends one frame to the send stream. Data longer than MaxDataSize is refused (false): its
    // length would not fit the header.
    bool AddPacket(const QByteArray &tag, const QByteArray &data);
    void ClearSend() { send_.clear(); }
    const QByteArray &SendStream() const { return send_; }
    int SendBufferSize() const { return int(send_.size()); }

    // Appends received bytes and delivers every complete frame in them. A header that does not
    // start with the marker or whose length is not hexadecimal drops everything buffered.
    void Feed(const QByteArray &bytes);
    void Feed(const char *bytes, int count) { Feed(QByteArray(bytes, count)); }
    // Empties the receive buffer and waits for a header.
    void Reset();
    // Waits for a header without touching the buffer.
    void ResetState() { headerExpected_ = true; }

    static QByteArray Frame(const QByteArray &tag, const QByteArray &data);

private:
    QByteArray send_;
    QByteArray received_;
    bool headerExpected_ = true;
    QByteArray tag_;
    int length_ = 0;
};
