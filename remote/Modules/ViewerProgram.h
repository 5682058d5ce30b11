#pragma once
// The OrlinViewer program as one object graph: from its command line and the site's settings to
// the main window logged in to the gateway and searching for its host. The program's main and its
// tests go through MakeViewer.

#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/ViewerStart.h"

#include <QStringList>
#include <memory>

class SiteSettings;

struct TViewerEnvironment
{
    QStringList CommandLine; // program path first
    QString DataFolder;      // the user's data folder the home folder lives in without "-CONFIG:"
    const SiteSettings *Site = nullptr;
    RegSecretStore *Secrets = nullptr;
    // Hooks of the main window (message boxes, dialogs, the count of desktop windows); see there.
    TControlMainFormEnvironment Window;
};

// The folders of a start: both home folders made, the transport log folder set; HomeFolderError
// when one cannot be made.
TControlMainFormEnvironment ViewerFolders(const QStringList &commandLine, const QString &dataFolder);

// None when the command line starts nothing; else the main window, created and logging in.
// Raises ViewerStart::HomeFolderError and SiteSettingsError.
std::unique_ptr<TControlMainForm> MakeViewer(TViewerEnvironment environment);

class TControlDesktopWindows;
// The main window's panels that MakeViewer adds: files, chat and sharing, and the desktop windows.
TControlDesktopWindows &AttachViewerPanels(TControlMainForm &form);
