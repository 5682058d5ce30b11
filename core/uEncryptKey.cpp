/*
 * Serves both cipher keys from the process-wide site settings, refusing table indexes outside
 * 0..499 before reading.
 */
#include "core/uEncryptKey.h"

#include "core/SiteSettings.h"

QByteArray EncryptKeyString(int index)
{
    if (!IsValidKeyIndex(index))
        throw std::out_of_range("key index outside the key table");
    return SiteSettings::process().keyString(index);
}

QByteArray RegistryCipherKey()
{
    return SiteSettings::process().registryKey();
}
