#pragma once
// Errors caught inside an operation of the main window go to the error log as
// "TFrm_Main_Orlin.<Operation> > <message>".

#include "core/LogThread.h"

#include <QString>
#include <exception>

inline void LogMainWindowError(const QString &operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TFrm_Main_Orlin.") + operation + QStringLiteral(" > ") + message);
}

inline void LogMainWindowError(const QString &operation, const std::exception &e)
{
    LogMainWindowError(operation, QString::fromUtf8(e.what()));
}
