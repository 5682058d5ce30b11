// A skin library built only for the tests; the definitions of its CMake target say which
// skin it claims to be.
#include "core/SkinDllInfo.h"
#include "tests/skins/TestSkinIdentification.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Slot n holds n + 1 in each of its bytes, so a colour read from the wrong slot shows. Slot 7 is
// the exception and takes the colour its target defines.
const uint32_t Colours[SkinDll::ColourCount] = {0x010101, 0x020202, 0x030303,         0x040404, 0x050505,
                                                0x060606, 0x070707, TEST_SKIN_COLOUR, 0x090909, 0x0A0A0A,
                                                0x0B0B0B, 0x0C0C0C, 0x0D0D0D,         0x0E0E0E};

// A 3x2 PNG of the colour #123456.
const unsigned char Picture[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xF1, 0x4D, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x32, 0x09, 0x83, 0x20, 0x06, 0x38, 0x0B, 0x00, 0x23, 0x0C, 0x03, 0xA9,
    0xA9, 0xED, 0xC9, 0xF9, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

} // namespace

ORLIN_SKIN_EXPORT void GetSkinDllInfo(unsigned char *Info)
{
    // The count lives in the environment of the process, so it outlasts the unloading of this
    // library and is shared with the other test skins. An unset variable counts as 0, and the
    // first call writes "1".
    const char *calls = std::getenv(ORLIN_TEST_SKIN_CALLS);
    char text[16];
    std::snprintf(text, sizeof text, "%d", (calls ? std::atoi(calls) : 0) + 1);
    setenv(ORLIN_TEST_SKIN_CALLS, text, 1);
    SkinDll::WriteInfo(Info, TEST_SKIN_IDENTIFICATION, TEST_SKIN_ID, TEST_SKIN_NAME, 1, 2, Colours);
}

// Returns 1 only for the exact name, and for any other leaves Data and Size untouched. The bytes
// are static data of the library, so the caller must not free them or use them after unloading it.
ORLIN_SKIN_EXPORT int GetSkinResource(const char *Name, const unsigned char **Data, int *Size)
{
    if (std::strcmp(Name, "BMP_TEST_PICTURE") != 0)
        return 0;
    *Data = Picture;
    *Size = int(sizeof Picture);
    return 1;
}

ORLIN_SKIN_EXPORT const char *GetSkinDllFileVersion()
{
    return TEST_SKIN_VERSION;
}
