#pragma once
// The binary interface between the messenger and its skin libraries. A skin library is a shared
// object in the "skin" folder beside the program; it exports GetSkinDllInfo, which fills the
// 380-byte skin description, and GetSkinResource, which hands out the pictures it carries under
// the names of the program's own skin pictures. GetSkinDllFileVersion is optional.
//
// Plain C types only: the host and the libraries may be built by different compilers.

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define ORLIN_SKIN_EXPORT extern "C" __declspec(dllexport)
#else
#define ORLIN_SKIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace SkinDll {

// Layout of the description (little-endian).
inline constexpr int InfoSize = 380;
inline constexpr int IdentificationOffset = 0; // length byte + up to 255 bytes
inline constexpr int IdentificationSize = 256;
inline constexpr int SkinIdOffset = 260;   // signed 32-bit
inline constexpr int SkinNameOffset = 264; // length byte + up to 50 bytes, code page 949
inline constexpr int SkinNameMaxLength = 50;
inline constexpr int PositionOffset = 316; // two signed 32-bit values
inline constexpr int ColoursOffset = 324;  // 14 colours, 0x00BBGGRR
inline constexpr int ColourCount = 14;

// Export names and their signatures.
inline constexpr const char *InfoExport = "GetSkinDllInfo";
inline constexpr const char *ResourceExport = "GetSkinResource";
inline constexpr const char *VersionExport = "GetSkinDllFileVersion";
// Fills Info (InfoSize bytes).
using GetSkinDllInfoFn = void (*)(unsigned char *Info);
// Points *Data and *Size at the encoded picture (PNG or BMP) of that resource name and returns
// 1, or returns 0 when the library does not carry it. The bytes stay valid while it is loaded.
using GetSkinResourceFn = int (*)(const char *Name, const unsigned char **Data, int *Size);
// "major.minor.release.build" of the library.
using GetSkinDllFileVersionFn = const char *(*)();

inline void PutInt32(unsigned char *at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    at[0] = v & 0xFF;
    at[1] = (v >> 8) & 0xFF;
    at[2] = (v >> 16) & 0xFF;
    at[3] = (v >> 24) & 0xFF;
}

inline int32_t GetInt32(const unsigned char *at)
{
    return static_cast<int32_t>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

// Writes a whole description; a helper for the libraries. Texts longer than their field are cut.
inline void WriteInfo(unsigned char *info, const char *identification, int32_t skinId, const char *skinNameCp949,
                      int32_t x, int32_t y, const uint32_t colours[ColourCount])
{
    std::memset(info, 0, InfoSize);
    size_t n = std::strlen(identification);
    if (n > 255)
        n = 255;
    info[IdentificationOffset] = static_cast<unsigned char>(n);
    std::memcpy(info + IdentificationOffset + 1, identification, n);
    PutInt32(info + SkinIdOffset, skinId);
    n = std::strlen(skinNameCp949);
    if (n > SkinNameMaxLength)
        n = SkinNameMaxLength;
    info[SkinNameOffset] = static_cast<unsigned char>(n);
    std::memcpy(info + SkinNameOffset + 1, skinNameCp949, n);
    PutInt32(info + PositionOffset, x);
    PutInt32(info + PositionOffset + 4, y);
    for (int i = 0; i < ColourCount; ++i)
        PutInt32(info + ColoursOffset + 4 * i, static_cast<int32_t>(colours[i]));
}

} // namespace SkinDll
