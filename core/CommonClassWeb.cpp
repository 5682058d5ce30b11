#include "core/CommonClass.h"

QString TCommonClass::GetIEVersion()
{
    return {};
}
