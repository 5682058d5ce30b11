#pragma once
// The Base64 of enciphered texts and protocol fields, with the rules older builds wrote and read
// by: padding when encoding; when decoding, whole groups of four only.

#include <QtGlobal>

#include <cstddef>

// The Base64 text of size bytes of in, with padding, into out, which has room for
// (size + 2) / 3 * 4 characters.
void Base64EncodeInto(char *out, const quint8 *in, size_t size);

// Decodes whole groups of four only; trailing characters are ignored and characters outside the
// alphabet are not skipped (they count as zero bits), as texts written by older builds expect. A
// group gives one byte when its third character is '=', two when its fourth is. Writes into out,
// which has room for size / 4 * 3 bytes, and gives the bytes written.
qsizetype Base64DecodeInto(const char *text, qsizetype size, char *out);
