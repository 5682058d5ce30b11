#pragma once
// One notification of the groupware, mail and administration systems as the history keeps it:
// the argument of SaveInNotify and the data of one row of the notification list.

#include <QString>

struct TNotifyHistory
{
    QString Code;       // the notice's unique code; with NotifyType the row's key
    QString NotifyType; // "1001" e-mail, "1012" electronic approval, ...
    QString NotifyName; // the kind shown in the list
    QString SenderID, SenderName;
    QString Title, Contents;
    QString SendDate, RecvDate; // "yyyy-mm-dd hh:nn:ss"
    bool UnRead = true;
    bool Protect = false;
    QString Info1, Info2, Info3, Info4, Info5;
    QString LinkURL;
};
