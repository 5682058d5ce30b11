// The school-group directory reader: a directory archive's XML entry, then the XML itself.
#include "FuzzSupport.h"
#include "contacts/SchoolGroupNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray xml;
    QString error;
    TSchoolGroupGroup root;
    if (TSchoolGroupParser::ReadArchiveBytes(input, QStringLiteral("sg.zip"), xml, error))
        TSchoolGroupParser::Parse(xml, root, error);
    TSchoolGroupGroup direct;
    TSchoolGroupParser::Parse(input, direct, error);
    return 0;
}
