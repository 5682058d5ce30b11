/*
 * Keeps one process-wide atomic flag that decides whether a byte is tested as a CP949 lead byte or
 * never counts as one.
 */
#include "protocol/CodePage.h"

#include "core/Cp949.h"

#include <atomic>

namespace {
std::atomic<bool> doubleByteCodePage{true};
}

namespace CodePage {

bool systemIsDoubleByte()
{
    return doubleByteCodePage.load(std::memory_order_relaxed);
}

void setSystemIsDoubleByte(bool doubleByte)
{
    doubleByteCodePage.store(doubleByte, std::memory_order_relaxed);
}

bool isLeadByteValue(unsigned char c)
{
    return systemIsDoubleByte() && Cp949::isLeadByte(c);
}

} // namespace CodePage
