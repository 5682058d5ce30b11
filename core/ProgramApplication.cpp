#include "core/ProgramApplication.h"

#include "core/SiteSettings.h"

#include <cstdio>

bool TProgramApplication::notify(QObject *receiver, QEvent *event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("unknown error");
    }
    if (OnException)
        OnException(message);
    return false;
}

QString TProgramApplication::SiteSettingsPath()
{
    return qEnvironmentVariableIsSet("ORLIN_SITE_SETTINGS") ? qEnvironmentVariable("ORLIN_SITE_SETTINGS")
                                                            : SiteSettings::defaultPath();
}

const SiteSettings *TProgramApplication::LoadSiteSettings(const char *programName)
{
    const QString path = SiteSettingsPath();
    try {
        return &SiteSettings::loadProcessSettings(path);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        return nullptr;
    }
}

QStringList TProgramApplication::CommandLine() const
{
    QStringList commandLine = arguments();
    if (!commandLine.isEmpty())
        commandLine[0] = QCoreApplication::applicationFilePath();
    return commandLine;
}
