#pragma once
// Whether the system code page is a double-byte one. The target systems are Korean (code page
// 949), so it is by default; the chunking of long packet texts asks here and nowhere else.

namespace CodePage {

bool systemIsDoubleByte();
// For tests and for a deployment on a system with a single-byte code page.
void setSystemIsDoubleByte(bool doubleByte);

// A lead byte of the system code page: never one when the code page is single-byte.
bool isLeadByteValue(unsigned char c);

} // namespace CodePage
