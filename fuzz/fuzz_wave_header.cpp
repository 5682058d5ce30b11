// Reads arbitrary bytes as the header of a wave file. Nothing may crash or read out of bounds,
// and an answered offset never lies before the smallest header or past what a header can claim.

#include "FuzzSupport.h"
#include "transfer/VDFile.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The bytes as a readable stream, as a file opened for reading would give them.
class TMemoryStream final : public TVDObject
{
public:
    TMemoryStream(const uint8_t *data, size_t size) : FData(data), FSize(size) {}
    ~TMemoryStream() override { CloseBeforeDestroy(); }

protected:
    bool DoOpen() override { return true; }
    bool DoClose() override { return true; }
    int DoRead(void *buffer, int length) override
    {
        const size_t n = std::min(size_t(length), FSize - FAt);
        std::memcpy(buffer, FData + FAt, n);
        FAt += n;
        return int(n);
    }
    int DoWrite(const void *, int) override { return -1; }

private:
    const uint8_t *FData;
    size_t FSize;
    size_t FAt = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int appArgc = 1;
    static QCoreApplication app(appArgc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(data, size);
    FUZZ_CHECK(stream.Open());
    TVDAudioFormat format;
    const int offset = VDReadWaveHeaderFormat(stream, format);
    FUZZ_CHECK(offset == -1 || offset >= 20);
    FUZZ_CHECK(format.cbSize == 0);
    return 0;
}
