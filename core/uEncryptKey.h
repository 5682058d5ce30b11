#pragma once
// The cipher key table of the string cipher and the key of the enciphered registry values.
// Both come from the site settings file; only the key index travels with enciphered data.

#include <QByteArray>

inline constexpr int EncryptKeyCount = 500;

inline constexpr bool IsValidKeyIndex(int index)
{
    return index >= 0 && index < EncryptKeyCount;
}

// Entry index of the key table (20 bytes of A-Z and 0-9). std::out_of_range for an index
// outside 0..499, SiteSettingsError when the settings file cannot be read.
QByteArray EncryptKeyString(int index);

// The 8-byte key of the enciphered registry values; SiteSettingsError as above.
QByteArray RegistryCipherKey();
