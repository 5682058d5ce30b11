// Reads arbitrary bytes as a stored note in both encodings: the reader must
// return without crashing, and what they decode must hold together.

#include "FuzzSupport.h"
#include "history/StoredNote.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    loadSiteSettingsBeside((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool legacy : {false, true}) {
        const TStoredNote note = StoredNote::Decode(input, legacy);
        for (const TStoredRecipients *list : {&note.Recv, &note.RefRecv, &note.HrefRecv}) {
            FUZZ_CHECK(list->People.size() <= list->Items);
            FUZZ_CHECK(list->Matched || list->People.isEmpty());
            for (const TStoredPerson &person : list->People)
                FUZZ_CHECK(!person.Id.isEmpty());
        }
        for (const TStoredAttachment &attachment : note.Attachments)
            FUZZ_CHECK(!attachment.Name.contains(QLatin1Char('/')) && !attachment.Name.contains(QLatin1Char('\\')));
    }
    const TStoredRecipients list = StoredNote::DecodeRecipients(input, input, false);
    FUZZ_CHECK(list.Matched);
    return 0;
}
