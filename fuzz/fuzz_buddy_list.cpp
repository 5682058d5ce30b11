// Reads arbitrary bytes as the text of a member list another user sent: the first byte picks the
// group or the member reading. Nothing may crash, and what comes out keeps the reader's bounds.

#include "FuzzSupport.h"
#include "protocol/BuddyListTransfer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace BuddyListTransfer;
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::vector<TReceivedRow> rows = data[0] % 2 == 0 ? ParseGroupList(input) : ParseMemberList(input);
    FUZZ_CHECK(rows.size() <= size_t(MaxRows));
    for (const TReceivedRow &row : rows) {
        FUZZ_CHECK(row.Caption.size() <= MaxTokenBytes);
        FUZZ_CHECK(row.Members.size() == size_t(row.MemberCount));
        for (const TMember &member : row.Members)
            FUZZ_CHECK(member.first.size() <= MaxTokenBytes && member.second.size() <= MaxTokenBytes);
    }
    return 0;
}
