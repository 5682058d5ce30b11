// The answer to the user's message settings: the user record takes them, and an open profile
// window shows the public-profile tick again.
#include "client/MainWindow.h"
#include "client/MessageSettings.h"
#include "contacts/ContactsServices.h"
#include "core/UserInfo.h"

void TFrm_Main_Orlin::ReceiveUCR(const QByteArray &code, const QByteArray &settings)
{
    const auto parsed = MessageSettings::ParseUCR(code, settings);
    if (!parsed || !UserInfo)
        return;
    UserInfo->ProfilePublic = parsed->ProfilePublic;
    UserInfo->NoteHead = parsed->NoteHead;
    UserInfo->NoteTail = parsed->NoteTail;
    Contacts().UpdatePublicCheck();
}
