#pragma once
// What a notification pop-up carries besides its message, by kind. The pop-up owns all of it
// and releases it when it closes, however it is closed. A login pop-up keeps its own copy of
// the buddy record: the buddy may leave the list while the pop-up is open.

#include "core/BuddyInfoRecord.h"

#include <QString>
#include <memory>
#include <variant>

// A read receipt shown by a kind-11 pop-up; the pop-up only releases it.
struct TNotifyPopupConfirmMsgData
{
    QString ReaderId;
    QString ReceiptText1;
    QString ReceiptText2;
    QString ReadTime; // "yyyy-mm-dd hh:nn:ss"
};

class TNotifyPopupData
{
public:
    // No data: clicks on the kinds that need data do nothing.
    TNotifyPopupData() = default;
    TNotifyPopupData(TNotifyPopupData &&) = default;
    TNotifyPopupData &operator=(TNotifyPopupData &&) = default;

    // Kind 1: a copy of the buddy's record; nil when record is null.
    static TNotifyPopupData Buddy(const TBuddyInfo *record)
    {
        TNotifyPopupData data;
        if (record)
            data.FValue = std::make_unique<TBuddyInfo>(*record);
        return data;
    }
    // Kind 2: any non-nil value.
    static TNotifyPopupData Marker()
    {
        TNotifyPopupData data;
        data.FValue = MarkerTag{};
        return data;
    }
    // Kinds 3, 4, 5 (window key or session code), 7 and 9.
    static TNotifyPopupData Text(const QString &text)
    {
        TNotifyPopupData data;
        data.FValue = text;
        return data;
    }
    // Kind 11.
    static TNotifyPopupData ConfirmMsg(const TNotifyPopupConfirmMsgData &receipt)
    {
        TNotifyPopupData data;
        data.FValue = receipt;
        return data;
    }

    bool IsNil() const { return std::holds_alternative<std::monostate>(FValue); }
    const TBuddyInfo *BuddyRecord() const
    {
        const auto *buddy = std::get_if<std::unique_ptr<TBuddyInfo>>(&FValue);
        return buddy ? buddy->get() : nullptr;
    }
    const QString *TextValue() const { return std::get_if<QString>(&FValue); }
    const TNotifyPopupConfirmMsgData *ConfirmMsgValue() const
    {
        return std::get_if<TNotifyPopupConfirmMsgData>(&FValue);
    }
    void Release() { FValue = std::monostate{}; }

private:
    struct MarkerTag
    {};
    std::variant<std::monostate, std::unique_ptr<TBuddyInfo>, MarkerTag, QString, TNotifyPopupConfirmMsgData> FValue;
};
