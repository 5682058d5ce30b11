#pragma once
// What every program's entry starts with: the application object, whose event handlers' errors
// go to the program's own handler instead of ending it, and the site settings of this run.

#include "platform/SessionBus.h"

#include <QApplication>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QTranslator;
class SiteSettings;

class TProgramApplication : public QApplication
{
public:
    // Also names the installed Korean fonts for the Korean system fonts the windows ask for, gives
    // Qt's own texts in Korean, settles the session bus check (made first in main, before any
    // thread: it forks) before any window asks the bus, and lets the terminate signals end the
    // event loop (platform/TerminateSignals.h; the program sets what they do), and keeps every
    // window inside the work area (core/WorkArea.h).
    TProgramApplication(int &argc, char **argv, platform::SessionBusCheck &busCheck);

    // How the session bus answered at the start; a silent one is forgotten by the process.
    platform::SessionBusAnswer SessionBus() const { return FSessionBus; }

    // Qt's translations of its own texts (standard buttons, file dialogs) into Korean, from the
    // distribution's folder, installed for the application. Null when they are not installed:
    // those texts then stay English.
    static QTranslator *InstallQtKoreanTexts();

    // Gets the message of an error that reached the event loop; without it the error is dropped.
    std::function<void(const QString &message)> OnException;

    bool notify(QObject *receiver, QEvent *event) override;

    // The site settings of this run: the file ORLIN_SITE_SETTINGS names (a run against another
    // server), else the shipped one, holding every value of required. Null after writing the
    // reason (the file, and the line or the missing value) under programName to stderr and
    // showing it in a box.
    static const SiteSettings *LoadSiteSettings(const char *programName,
                                                std::initializer_list<const char *> required = {});
    // The file LoadSiteSettings reads: ORLIN_SITE_SETTINGS, or the default beside the program.
    static QString SiteSettingsPath();
    // The arguments, the first being this program's full file path.
    QStringList CommandLine() const;

private:
    platform::SessionBusAnswer FSessionBus;
};
