/*
 * Packs a list of byte fields into one text and takes it apart again. Both directions rest on the
 * same rule: 02 09 opens a field, and 02 02 stands for a single 02 inside one.
 */
#include "transfer/CommandPacking.h"

#include <stdexcept>

namespace {
constexpr char Escape = 0x02;
constexpr char Separator = 0x09;
} // namespace

QByteArray PackCommandFields(const QList<QByteArray> &fields)
{
    if (fields.size() > 255)
        throw std::length_error("PackCommandFields: more than 255 fields");
    QByteArray packed;
    packed.append(char(fields.size()));
    for (const QByteArray &field : fields) {
        packed.append(Escape).append(Separator);
        // A field holding 02 09 goes out as 02 02 09, which the reader takes as a literal 02 and a
        // plain 09.
        for (const char c : field) {
            packed.append(c);
            if (c == Escape)
                packed.append(Escape);
        }
    }
    packed.append(Escape).append(Separator);
    return packed;
}

int UnpackCommandFields(const QByteArray &text, QList<QByteArray> &fields, int startPosition)
{
    if (startPosition < 1 || text.size() < startPosition)
        return 0;
    // Unsigned, or a count above 127 would turn negative.
    const int count = quint8(text.at(startPosition - 1));
    fields = QList<QByteArray>(count);
    int current = -1; // bytes before the first field are dropped
    bool escaped = false;
    for (qsizetype i = startPosition; i < text.size(); ++i) {
        const char c = text.at(i);
        if (escaped) {
            escaped = false;
            if (c == Separator) {
                // The closing 02 09 ends up here once the last counted field is filled.
                if (current + 1 >= count)
                    break;
                ++current;
                continue;
            }
        } else if (c == Escape) {
            escaped = true;
            continue;
        }
        if (current >= 0)
            fields[current].append(c);
    }
    return count;
}
