#pragma once
// The keyed byte-stream cipher of remote-call bodies and of the viewer's settings file. It works
// in place and keeps every length; its keystream depends on the key and on every plaintext byte
// already processed, so two ends stay in step only while they see the same bytes in the same
// order. It hides bodies from a casual look and nothing more: confidentiality on the wire is the
// job of TLS.

#include "remote/Lib/RmtObject.h"

#include <QByteArray>
#include <cstdint>

class TRmtCrypt : public TRmtObject
{
public:
    TRmtCrypt() = default;
    explicit TRmtCrypt(const QByteArray &key) { SetKey(key); }
    ~TRmtCrypt() override;
    const char *ClassName() const override { return "TRmtCrypt"; }

    // Stores key and restarts the keystream (also for the same key). An empty key passes data
    // through unchanged.
    void SetKey(const QByteArray &key);
    // Enciphers / deciphers data in place, carrying the state over to the next call.
    void Crypt(QByteArray &data);
    void DeCrypt(QByteArray &data);

private:
    void Step(std::uint8_t plain);
    void NextMask();

    QByteArray FKey;
    std::int32_t FKeyLen = 0;
    std::int32_t FSum = 0;
    std::int32_t FAdd = 0;
    std::int32_t FPosition = 0;
    std::uint8_t FMask = 0;
};

// One string, one fresh keystream.
void CryptString(QByteArray &data, const QByteArray &key);
void DeCryptString(QByteArray &data, const QByteArray &key);

// Overwrites bytes this array alone holds, then empties it: key material leaves memory with its
// owner.
void WipeBytes(QByteArray &bytes);
