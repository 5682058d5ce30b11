#pragma once
// The packing of a call window's control messages into one text for the chat session: a count
// byte, then every field behind the pair 02 09 with each 02 inside a field doubled, and 02 09 at
// the end. Only the pair 02 09 separates fields, so a field may hold TAB or any other byte.

#include <QByteArray>
#include <QList>

// At most 255 fields (the count is one byte); more throw std::length_error rather than send a
// count the receiver would read wrong.
QByteArray PackCommandFields(const QList<QByteArray> &fields);

// Reads the packed text from startPosition (1-based, as the chat window passes 1). A text shorter
// than startPosition gives 0 and leaves fields untouched; otherwise fields gets exactly as many
// entries as the count byte says (absent ones empty, extra ones ignored) and the count is returned.
int UnpackCommandFields(const QByteArray &text, QList<QByteArray> &fields, int startPosition = 1);
