// Reads arbitrary bytes as the name of an attachment on the file server and takes its password
// from it. Nothing may crash; the password is a piece of the name, and for a name with brackets
// it holds no "_" (it starts after the last one before the last bracket).

#include "FuzzSupport.h"
#include "transfer/DmFileEncrypt.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString password = TDmFileEncrypt::GetPasswordFromFileName(name);
    FUZZ_CHECK(password.isEmpty() || name.contains(password));
    if (name.contains(QLatin1Char('(')))
        FUZZ_CHECK(!password.contains(QLatin1Char('_')));
    if (TDmFileEncrypt::GetEncryptTypeByFileExt(name) == 0)
        FUZZ_CHECK(password.isEmpty());
    return 0;
}
