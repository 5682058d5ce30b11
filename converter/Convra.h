#pragma once
// The interface of the history conversion library (libConvra.so) for a host program; this one
// header is all a host needs. The library exports a single C function, Convra_create, which
// hands out an IConvra for one host-side IConvra_owner (or none).
//
// Both interfaces are reference-counted objects laid out as a table of virtual functions whose
// first three slots are QueryInterface, AddRef and Release, followed by each interface's own
// slots in the order declared here. Calls use the platform's C calling convention (the object
// first, then the arguments). Nothing is thrown out of the library: it catches every error,
// one thrown by the owner's methods included, and reports it through Convert's result.
//
// The library starts no thread: every call runs on the caller's thread, and the owner's methods
// are called synchronously on that thread during Convert.

#include <cstdint>

struct ConvraGUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

inline bool operator==(const ConvraGUID &a, const ConvraGUID &b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// {00000000-0000-0000-C000-000000000046}
inline constexpr ConvraGUID IID_IConvraUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {5C42BC8B-9079-4971-8201-0DD3E18731C2}
inline constexpr ConvraGUID IID_IConvra_owner = {
    0x5C42BC8B, 0x9079, 0x4971, {0x82, 0x01, 0x0D, 0xD3, 0xE1, 0x87, 0x31, 0xC2}};
// {EA408B39-4EEE-487F-A111-4779FE6B0764}
inline constexpr ConvraGUID IID_IConvra = {
    0xEA408B39, 0x4EEE, 0x487F, {0xA1, 0x11, 0x47, 0x79, 0xFE, 0x6B, 0x07, 0x64}};

// Results of QueryInterface.
inline constexpr std::int32_t Convra_S_OK = 0;
inline constexpr std::int32_t Convra_E_NOINTERFACE = std::int32_t(0x80004002u);
inline constexpr std::int32_t Convra_E_POINTER = std::int32_t(0x80004003u);

class IConvraUnknown
{
public:
    virtual std::int32_t QueryInterface(const ConvraGUID *iid, void **object) = 0; // slot 0
    virtual std::uint32_t AddRef() = 0;                                            // slot 1
    virtual std::uint32_t Release() = 0;                                           // slot 2

protected:
    ~IConvraUnknown() = default; // objects end through Release only
};

// Implemented by the host.
class IConvra_owner : public IConvraUnknown
{
public:
    // The buffer Translate writes into, and the most of it the library reads.
    static constexpr int TranslateBufferSize = 516;
    static constexpr int TranslateMaxLength = 513;

    // Slot 3. For every user id the conversion stores: text is the id (zero-terminated 8-bit
    // text); a result above 0 means buffer (TranslateBufferSize bytes, zeroed by the library)
    // holds the id to store, ended by a zero byte within its first TranslateMaxLength + 1
    // bytes; 0 or less, or a buffer without a zero byte, keeps the id.
    virtual std::int32_t Translate(const char *text, char *buffer) = 0;
    // Slot 4. Before each of the conversion's tables: total 18, step 1 to 18.
    virtual void StepProgress(std::int32_t total, std::int32_t step) = 0;
    // Slot 5. Before each row of the current table: its row count and the row's number from 1.
    virtual void RowProgress(std::int32_t rowCount, std::int32_t rowNo) = 0;

protected:
    ~IConvra_owner() = default;
};

// Implemented by the library.
class IConvra : public IConvraUnknown
{
public:
    // Slot 3. Whether the database at dbPath (zero-terminated, in the file system's encoding)
    // carries the version mark; 0 for a missing file and for one that cannot be read.
    virtual std::uint8_t IsConverted(const char *dbPath) = 0;
    // Slot 4. Converts the old database into the new one (created when missing). 1 on success;
    // 0 on failure, when the new database is as it was before the call (or gone, when the call
    // created it) and LastError says why. An old database that is missing, carries the version
    // mark itself or has none of the history tables is refused before the new one is touched.
    virtual std::uint8_t Convert(const char *oldDbPath, const char *newDbPath) = 0;
    // Slot 5. The error of the last failed call as zero-terminated UTF-8, empty after a call
    // that succeeded; valid until the next call on this object.
    virtual const char *LastError() = 0;

protected:
    ~IConvra() = default;
};

#if defined(CONVRA_LIBRARY)
#define CONVRA_EXPORT __attribute__((visibility("default")))
#else
#define CONVRA_EXPORT
#endif

extern "C" {
// Makes a converter object for owner (may be null; it is kept with one reference until the
// object ends) and stores it in *result with one reference for the caller, releasing what
// *result held before. Does nothing when result is null.
CONVRA_EXPORT void Convra_create(IConvra_owner *owner, IConvra **result);
using Convra_create_fn = void (*)(IConvra_owner *owner, IConvra **result);
}
