#pragma once
// The in-memory byte stream a byte-stream value holds: bytes and a read/write position.

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <memory>

class TRmtStream
{
public:
    TRmtStream() = default;
    explicit TRmtStream(QByteArray bytes)
        : FData(std::move(bytes))
    {}

    const QByteArray &Bytes() const { return FData; }
    qsizetype Size() const { return FData.size(); }
    qsizetype Position() const { return FPosition; }
    void SetPosition(qsizetype position) { FPosition = std::clamp<qsizetype>(position, 0, FData.size()); }

    // Replaces the content; the position goes to 0.
    void Assign(QByteArray bytes)
    {
        FData = std::move(bytes);
        FPosition = 0;
    }
    void Clear() { Assign({}); }
    // Writes at the position, growing the stream as needed.
    void Write(QByteArrayView bytes)
    {
        if (FPosition + bytes.size() > FData.size())
            FData.resize(FPosition + bytes.size());
        std::copy(bytes.begin(), bytes.end(), FData.begin() + FPosition);
        FPosition += bytes.size();
    }
    QByteArray Read(qsizetype count)
    {
        const QByteArray out = FData.mid(FPosition, count);
        FPosition += out.size();
        return out;
    }

private:
    QByteArray FData;
    qsizetype FPosition = 0;
};

// Byte-stream values hand their stream out shared: whoever took it keeps it alive after the value
// is gone.
using TRmtStreamPtr = std::shared_ptr<TRmtStream>;
