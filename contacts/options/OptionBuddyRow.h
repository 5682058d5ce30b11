#pragma once
// A list row that carries the whole record of the user it shows.

#include "core/BuddyInfoRecord.h"

#include <QListWidgetItem>

class TOptionBuddyRow final : public QListWidgetItem
{
public:
    TOptionBuddyRow(const QString &caption, const TBuddyInfo &buddy)
        : QListWidgetItem(caption)
        , Buddy(buddy)
    {}
    TBuddyInfo Buddy;
};
