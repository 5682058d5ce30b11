#pragma once
// The one place where texts are enciphered: Base64 alone or one of four block-cipher
// constructions keyed from the key table by a key index that travels with the data, plus a
// SHA-256 hex digest, the Base64 helper of protocol fields and plain or enciphered registry
// strings. Texts exchanged with peers and stored by older builds depend on these exact bytes.
// Routines only, no state; safe on any thread.

#include "platform/Registry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TEncryptClass
{
public:
    // Cipher methods of CryptText; any other value leaves the text unchanged.
    enum : quint8 { Base64Only = 0, AesSha256 = 1, TwofishSha256 = 2, AesSha1 = 3, TwofishSha1 = 4 };
    // Registry modes of RegistryString; any other value is a plain string value.
    enum : quint8 { RegistryPlain = 0, RegistryDES = 1, RegistryBlowfish = 2 };

    // Enciphers (encrypt) or deciphers text with method under key table entry keyIndex. When
    // encrypting without keepKeyIndex, keyIndex first receives a fresh random index 0..499.
    // A key index outside the table gives an empty result (logged), never a wrong key.
    static QByteArray CryptText(const QByteArray &text, int &keyIndex, quint8 method, bool encrypt, bool keepKeyIndex);
    // Deciphers text as CryptText does into out, which has room for text.size() bytes (a result
    // is never longer than its text), for a reader that keeps one buffer for many texts; gives the
    // bytes written (0 where CryptText gives an empty result).
    static qsizetype DecryptTextInto(QByteArrayView text, int keyIndex, quint8 method, char *out);

    // The four constructions with a key string: the result of enciphering is Base64 text, the
    // input of deciphering is Base64 text. An empty text gives an empty result.
    static QByteArray RijndaelSHA256(const QByteArray &text, const QByteArray &key, bool encrypt);
    static QByteArray TwofishSHA256(const QByteArray &text, const QByteArray &key, bool encrypt);
    static QByteArray RijndaelSHA1(const QByteArray &text, const QByteArray &key, bool encrypt);
    static QByteArray TwofishSHA1(const QByteArray &text, const QByteArray &key, bool encrypt);

    // Key table entry index (0..499); std::out_of_range outside it, SiteSettingsError when the
    // site settings cannot be read.
    static QByteArray GetKeyString(int index);

    // SHA-256 as 64 lower-case hex digits; an empty text gives an empty result.
    static QByteArray SHA256Hex(const QByteArray &text);
    // Lower-case hex of bytes[0..high]; high past the end stops at the last byte.
    static QByteArray BytesToHex(const QByteArray &bytes, int high);
    // Drops every LF, then Base64-encodes or decodes.
    static QByteArray Base64Text(const QByteArray &text, bool encode);

    // Opens (creating) keyPath under rootKey and writes value to, or reads it from, valueName:
    // mode 1 enciphered with DES, mode 2 with Blowfish, otherwise a plain string value (UTF-8).
    // True when the key opened. Registry errors reach the caller.
    static bool RegistryString(quint8 mode, platform::RootKey rootKey, const QString &keyPath, const QString &valueName,
                               QByteArray &value, bool write);
};
