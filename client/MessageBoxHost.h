#pragma once
// What the message box and its dialogs are opened with from the main window: the main window
// as owner, the user record, and the services the main window already offers; the others log
// once until their windows exist.

#include "history/HistoryServices.h"

class TFrm_Main_Orlin;

MessageBoxContext MainMessageBoxContext(TFrm_Main_Orlin &main);
