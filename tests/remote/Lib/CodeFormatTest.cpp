#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtContainers.h"

#include <gtest/gtest.h>

TEST(CodeFormat, Smoke)
{
    TRmtFunctionInfo call(QStringLiteral("Login"));
    call.SetText(QStringLiteral("user"), QStringLiteral("kim"));
    EXPECT_EQ(call.ToCodeString(), QByteArray("FC=Login;RE=1;user:T=3\"kim\";"));
}
