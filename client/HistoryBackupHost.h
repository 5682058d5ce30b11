#pragma once
// The message box's back-up and restore as the main window serves them: the file server's
// upload thread and the web server's download thread of the transfer layer, the service INI's
// file server, message boxes and the reload of the main window's lists.

#include "history/HistoryBackupServices.h"

#include <memory>

class TFrm_Main_Orlin;

std::unique_ptr<HistoryBackupServices> MakeHistoryBackupHost(TFrm_Main_Orlin &main);
