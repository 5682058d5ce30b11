// The chat window's switches between its normal and its small layout; the layouts themselves and
// the small window's frame are TChatMiniLayout's.
#include "conversations/uDialogFrm.h"

#include "conversations/ChatMiniLayout.h"

void TFrm_Dialog::ApplyLayout()
{
    if (Mini)
        Mini->Switch();
}

void TFrm_Dialog::SetMiniMode(bool Wanted)
{
    if (Wanted == MiniMode)
        return;
    MiniMode = Wanted;
    ApplyLayout();
}

void TFrm_Dialog::BImg_SetMiniClick()
{
    MiniMode = !MiniMode;
    ApplyLayout();
}

void TFrm_Dialog::DrawSkinFrame(bool Reload)
{
    // The small layout draws its own frame: a redraw renews it instead.
    if (MiniMode && Mini && TChatMiniLayout::SkinInUse())
        Mini->Renew();
    else
        TListFormBase::DrawSkinFrame(Reload);
}

void TFrm_Dialog::ChangeSkin()
{
    TListFormBase::ChangeSkin();
    if (Mini)
        Mini->SkinChanged();
}
