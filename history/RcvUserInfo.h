#pragma once
// One recipient of a note or one member of a dialog as the history stores it.

#include <QList>
#include <QString>

struct TRcvUserInfo
{
    QString ID; // messenger id; an entry without one is skipped
    QString Name;
    QString Type; // "R" recipient, "F" copy, "H" hidden copy
};

using TRcvUserInfoList = QList<TRcvUserInfo>;
