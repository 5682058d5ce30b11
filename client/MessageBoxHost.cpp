#include "client/MessageBoxHost.h"

#include "client/MainWindow.h"
#include "core/UserInfo.h"
#include "history/MessageBoxHooks.h"

MessageBoxContext MainMessageBoxContext(TFrm_Main_Orlin &main)
{
    auto hooks = std::make_shared<MessageBoxHooks>();
    hooks->OnCheckNewMsg = [&main] {
        main.CheckNewMsg(false);
    };
    hooks->OnOpenWebPage = [&main](const QString &url) {
        main.OpenWebPage(url, false);
    };
    hooks->OnLockTimer = [&main] {
        main.Tm_LockTimer();
    };
    hooks->OnShowInformation = [&main](const QString &text) {
        main.ShowInformation(TFrm_Main_Orlin::MainCaption, text);
    };
    hooks->OnAskQuestion = [&main](const QString &text) {
        return main.AskYesNo(TFrm_Main_Orlin::MainCaption, text);
    };
    return {&main, UserInfo, hooks};
}
