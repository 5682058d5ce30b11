#include "core/CommonClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

void TCommonClass::ForceDir(const QString &dir)
{
    if (!dir.isEmpty() && !QDir(dir).exists())
        QDir().mkpath(dir);
}

QString TCommonClass::GetFileVersion(const QString &fileName, bool withBuild)
{
    // Program files carry no version resource here; the running program knows its own version.
    const QFileInfo file(fileName);
    if (!file.exists() ||
        file.canonicalFilePath() != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return {};
    QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    for (const QString &part : parts) {
        bool ok = false;
        if (part.toUInt(&ok) > 0xFFFF || !ok)
            return {};
    }
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, withBuild ? 4 : 3).join(QLatin1Char('.'));
}
