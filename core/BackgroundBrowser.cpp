/*
 * Parses the trimmed address strictly, so malformed text becomes an invalid QUrl, and hands it to
 * the platform only after the check accepts it; refusal returns false.
 */
#include "core/BackgroundBrowser.h"

#include "core/LogThread.h"
#include "platform/Shell.h"

#include <QUrl>

bool TBackgroundBrowser::Navigate(const QString &Url)
{
    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    if (!platform::isSafeToOpen(url)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TBackgroundBrowser.Navigate > refused a link with the scheme \"%1\"")
                            .arg(url.scheme().left(20)));
        return false;
    }
    return platform::openUrl(url);
}
