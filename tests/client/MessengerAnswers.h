#pragma once
// Whether the messenger program started by a test runs its event loop: it answers a later
// start's "/islogon" (0: nobody signed in). Its main window takes commands only once it is made,
// the login form shown, and its event loop runs.

#include "client/MainWindow.h"
#include "platform/Programs.h"

inline bool MessengerAnswers()
{
    const platform::ProgramWindowRef window =
        platform::FindWindow(TFrm_Main_Orlin::ClassName, TFrm_Main_Orlin::MainCaption);
    qintptr reply = -1;
    return !window.isNull() &&
           platform::SendCopyData(window, TFrm_Main_Orlin::CopyDataCommand,
                                  TFrm_Main_Orlin::JoinCommandText({"Tavin Messenger", "/islogon", "kim"}), reply,
                                  500) &&
           reply == 0;
}
