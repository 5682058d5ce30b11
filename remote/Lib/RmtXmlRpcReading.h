#pragma once
// The pieces of the XML-RPC and JSON readers that read into objects, shared between the readers
// (the lexer and the per-kind readers stay inside their own files).

#include "remote/Lib/RmtContainers.h"

class TRmtXmlLexer;

namespace XmlRpcReading {

TRmtValuePtr ReadObject(TRmtXmlLexer &lexer);
void ReadInto(TRmtXmlLexer &lexer, TRmtValueObject &obj);

// The member names of a data set's field definitions, and the prefix of its error texts.
struct FieldKeys
{
    const char *name, *type, *size, *required, *errorPrefix;
};
inline constexpr FieldKeys XmlRpcFieldKeys{"Name", "Type", "Size", "Required", "XML-RPC Error parsing Dataset: "};
inline constexpr FieldKeys JsonFieldKeys{"name", "type", "size", "req", "JSON Error parsing Dataset: "};

// Fills an unused data set from an array of field-definition records and an array of row arrays
// (null rows are empty); either may be absent.
void FillDataSet(TRmtDataSet &dataSet, const TRmtValueObject *fields, TRmtValueObject *rows, const FieldKeys &keys);

} // namespace XmlRpcReading
