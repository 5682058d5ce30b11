// Reads arbitrary bytes as the two list segments of session answers: the first byte picks the
// note-key list of a cancellation or the message settings of a UCR answer. Nothing may crash,
// and what comes out must keep the readers' bounds.

#include "FuzzSupport.h"
#include "protocol/SessionTextReaders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        const QByteArrayList keys = SplitNoteKeys(input);
        FUZZ_CHECK(keys.size() <= MaxNoteKeys);
        for (const QByteArray &key : keys) {
            FUZZ_CHECK(!key.isEmpty() && key.size() <= MaxNoteKeyLength);
            FUZZ_CHECK(key == key.trimmed());
        }
    } else {
        const TMessageSettings settings = ReadMessageSettings(input);
        FUZZ_CHECK(settings.MessageHead.size() <= input.size() && settings.MessageTail.size() <= input.size());
    }
    return 0;
}
