#pragma once
// What the main window fills in for the e-mail and groupware notice pop-ups. The pop-up keeps
// its own copy.

#include <QString>

struct TNotifyPopupMailData
{
    QString SenderID, SenderName;
    QString DocNo; // the mail's document number in the mail system, as the notice carried it
    QString Title;
    QString Date; // "yyyy-mm-dd hh:nn:ss"
    int DisplaySeconds = 5;
    QString Code; // the notice's unique code
    QString NotifyType;
};

struct TNotifyPopupGroupwareData
{
    QString TypeCode;
    QString SystemName;
    QString Text;
    QString LinkURL; // empty when the notice carried no web link
    int DisplaySeconds = 5;
    QString UniqueCode;
    QString NotifyType;
    QString ExtraText;
};
