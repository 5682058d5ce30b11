#pragma once
// The per-session state of enciphered remote calls, and the control keys that end every
// enciphered body. The client module keeps the state in the connection's session; the test
// gateway keeps its mirror image per session. The keys here only obscure the bodies: the wire is
// protected by TLS where that matters.

#include "remote/Lib/RmtCrypt.h"

#include <QByteArray>
#include <array>
#include <memory>

class SiteSettings;

// The addend of the check number for 5, 6, 7, 8 and 9 random digits; client and gateway must
// share them.
using TRmtControlAddends = std::array<int, 5>;

// What both ends of the call cipher read from the site settings: "RemoteGateSecureKey" (the key
// hiding the first handshake body) and "RemoteGateControlAddends" (five numbers).
struct GateCipherSettings
{
    QByteArray SecureKey;
    TRmtControlAddends Addends{};

    // SiteSettingsError for a missing or malformed entry; the values never appear in the message.
    static GateCipherSettings FromSite(const SiteSettings &site);
    // Each addend keeps the check number at two digits for its digit count.
    static bool AddendsValid(const TRmtControlAddends &addends);
};

namespace RmtControlKey {
constexpr int MinDigits = 5;
constexpr int MaxDigits = 9;
constexpr int MinLength = 4 + MinDigits;
constexpr int MaxLength = 4 + MaxDigits;

// A new control key: check number, the next sequence number (1..99) and 5 to 9 random digits.
QByteArray Next(int &sequence, const TRmtControlAddends &addends);
// A key of the right form whose check number matches its digits.
bool Valid(const QByteArray &key, const TRmtControlAddends &addends);
// Where the control key at the end of a deciphered body begins (the run of trailing digits, at
// most MaxLength long); -1 when there is none of a valid length.
qsizetype TrailerStart(const QByteArray &plain);
} // namespace RmtControlKey

// count bytes from the system's random source.
QByteArray RandomKeyBytes(int count);

// The encryption state of one session of a client module.
class TRmtCryptClient : public TRmtObject
{
public:
    ~TRmtCryptClient() override { Reset(); }
    const char *ClassName() const override { return "TRmtCryptClient"; }

    bool HelloDone = false;
    bool StartDone = false;
    bool ResetAllowed = false;
    int ControlSequence = 0;
    QByteArray ClientHelloKey;
    QByteArray ServerHelloKey;
    QByteArray ClientStartKey;
    QByteArray ServerStartKey;
    QByteArray SentControlKey;
    std::unique_ptr<TRmtCrypt> ReplyCipher;
    std::unique_ptr<TRmtCrypt> RequestCipher;

    // Flags off, counter 0, keys wiped, both ciphers freed.
    void Reset();
};
