#pragma once
// Names of the services a user can place on the main window's user menu; the index is the
// service number stored in the settings and carried by the menu buttons.

#include <QString>
#include <array>

inline constexpr int ServiceCount = 7;
inline const std::array<QString, ServiceCount> ServiceNames = {
    QStringLiteral("쪽지쓰기"),     QStringLiteral("파일전송"), QStringLiteral("대화하기"), QStringLiteral("메시지함"),
    QStringLiteral("받은파일열기"), QStringLiteral("메모"),     QStringLiteral("원격제어"),
};
