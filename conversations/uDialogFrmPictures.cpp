// Picture changes of chat participants. The chat window shows no partner picture; the records it
// keeps carry the new name so that what opens from them (the profile, the note composer) has it.
#include "conversations/uDialogFrm.h"

void TFrm_Dialog::ReceivePICAll(const QByteArray &UserId, const QByteArray &PictureName)
{
    if (UserId.isEmpty())
        return;
    for (TFrm_Dialog *dialog : Dialogs()) {
        for (TArrBuddyInfo *list : {&dialog->RequestedBuddies, &dialog->SessionMembers})
            for (TBuddyInfo &buddy : *list)
                if (buddy.UID() == UserId && buddy.Picture() != PictureName)
                    buddy.SetPicture(PictureName);
    }
}
