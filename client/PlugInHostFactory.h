#pragma once
// The plug-in host as the messenger program builds it: its folders, the deployment's
// identification text, web account and package key, and the main window's services and dialogs.

#include "contacts/PlugInInfo.h"

class TFrm_Main_Orlin;

// The host's surroundings for this window; callers (tests) may change any part before making it.
TPlugInHostEnv PlugInHostEnvFor(TFrm_Main_Orlin &window, const TContactsContext &contacts,
                                const QByteArray &identificationText);
