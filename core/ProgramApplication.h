#pragma once
// What every program's entry starts with: the application object, whose event handlers' errors
// go to the program's own handler instead of ending it, and the site settings of this run.

#include <QApplication>
#include <QStringList>
#include <functional>

class SiteSettings;

class TProgramApplication : public QApplication
{
public:
    // Also names the installed Korean fonts for the Korean system fonts the windows ask for.
    TProgramApplication(int &argc, char **argv);

    // Gets the message of an error that reached the event loop; without it the error is dropped.
    std::function<void(const QString &message)> OnException;

    bool notify(QObject *receiver, QEvent *event) override;

    // The site settings of this run: the file ORLIN_SITE_SETTINGS names (a run against another
    // server), else the shipped one. Null after writing the reason under programName to stderr.
    static const SiteSettings *LoadSiteSettings(const char *programName);
    // The file LoadSiteSettings reads: ORLIN_SITE_SETTINGS, or the default beside the program.
    static QString SiteSettingsPath();
    // The arguments, the first being this program's full file path.
    QStringList CommandLine() const;
};
