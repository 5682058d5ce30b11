#pragma once
// The request lines of the session server, and the two text forms its commands move between:
// protocol fields are UTF-8, the buddy and group records keep code page 949.

#include <QByteArray>
#include <initializer_list>

// The command word and its fields, each escaped, joined by single blanks and ended by CR LF; an
// empty field stays an empty place between two blanks.
QByteArray SessionCommandLine(const char *word, std::initializer_list<QByteArray> fields);

// A protocol field as a record keeps it, and a record text as a protocol field.
QByteArray RecordText(const QByteArray &field);
QByteArray FieldText(const QByteArray &recordText);
// A field read as a decimal number, or fallback when it is not one.
int NumberOr(const QByteArray &field, int fallback);
