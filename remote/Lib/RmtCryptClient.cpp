/*
 * Makes and checks the decimal control keys that close enciphered bodies, loads the settings both
 * ends must share, and clears a session's cipher state. Next builds a key from check number,
 * sequence number and random digits, and Valid recomputes the check with the same addends.
 * TrailerStart only finds where a trailing key may begin; whether those digits form a real key is
 * for Valid to decide.
 */
#include "remote/Lib/RmtCryptClient.h"

#include "core/SiteSettings.h"

#include <QList>
#include <QRandomGenerator>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

GateCipherSettings GateCipherSettings::FromSite(const SiteSettings &site)
{
    static_assert(RmtControlKey::MinDigits == SiteSettings::ControlKeyMinDigits);
    // The file checked both values where they stand; a program that needs them names the one it lacks.
    site.require({"RemoteGateSecureKey", "RemoteGateControlAddends"});
    GateCipherSettings settings;
    settings.SecureKey = site.value(QStringLiteral("RemoteGateSecureKey")).toUtf8();
    const std::optional<TRmtControlAddends> addends =
        SiteSettings::parseControlAddends(site.value(QStringLiteral("RemoteGateControlAddends")));
    if (!addends)
        throw SiteSettingsError("RemoteGateControlAddends must be five numbers, for 5 to 9 digits, each keeping the "
                                "check number at two digits.");
    settings.Addends = *addends;
    return settings;
}

bool GateCipherSettings::AddendsValid(const TRmtControlAddends &addends)
{
    return SiteSettings::controlAddendsValid(addends);
}

QByteArray RmtControlKey::Next(int &sequence, const TRmtControlAddends &addends)
{
    // A counter at 0, as Reset leaves it, gives 1 first; 99 wraps to 1, so the number fits its two
    // digits.
    sequence = sequence + 1 > 99 ? 1 : sequence + 1;
    QRandomGenerator *random = QRandomGenerator::system();
    const int digits = MinDigits + int(random->bounded(MaxDigits - MinDigits + 1));
    QByteArray tail;
    int sum = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = int(random->bounded(10));
        sum += digit;
        tail += char('0' + digit);
    }
    // Digits 12345 sum to 15; with an addend of 20 and sequence 7 the key is "350712345". Padding
    // never shortens, so an addend must keep the largest sum, 81 for nine digits, below 100.
    const int check = sum + addends[std::size_t(digits - MinDigits)];
    return QByteArray::number(check).rightJustified(2, '0') + QByteArray::number(sequence).rightJustified(2, '0') +
           tail;
}

bool RmtControlKey::Valid(const QByteArray &key, const TRmtControlAddends &addends)
{
    // The length test also keeps the addend index below within 0 to 4.
    if (key.size() < MinLength || key.size() > MaxLength || !std::all_of(key.begin(), key.end(), IsDigit))
        return false;
    const int sequence = key.mid(2, 2).toInt();
    if (sequence < 1 || sequence > 99)
        return false;
    int sum = 0;
    for (qsizetype i = 4; i < key.size(); ++i)
        sum += key[i] - '0';
    return key.left(2).toInt() == sum + addends[std::size_t(key.size() - 4 - MinDigits)];
}

qsizetype RmtControlKey::TrailerStart(const QByteArray &plain)
{
    qsizetype start = plain.size();
    while (start > 0 && plain.size() - start < MaxLength && IsDigit(plain[start - 1]))
        --start;
    const qsizetype length = plain.size() - start;
    return length >= MinLength ? start : -1;
}

QByteArray RandomKeyBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &b : bytes)
        b = char(random->bounded(256));
    return bytes;
}

void TRmtCryptClient::Reset()
{
    HelloDone = StartDone = ResetAllowed = false;
    ControlSequence = 0;
    // A key still shared with a cipher is only released here; the cipher's destructor, run below,
    // then overwrites it if it is the last holder.
    for (QByteArray *key : {&ClientHelloKey, &ServerHelloKey, &ClientStartKey, &ServerStartKey, &SentControlKey})
        WipeBytes(*key);
    ReplyCipher.reset();
    RequestCipher.reset();
}
