#pragma once
// What the main window makes of the session server's service packets and small answers, as pure
// functions: the groupware alerts (which business system, what the pop-up says, what is stored),
// the note-key lists of cancellations, the message settings text and the read-receipt text.
// Everything here reads server input, so every length and count is bounded.

#include "conversations/NotifyPopupData.h"
#include "history/NotifyHistory.h"
#include "protocol/SessionTextReaders.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

class TUserInfo;

// A business system of the groupware alerts: the type code stored with its notices, the name
// shown, the index of its settings (show flag, auto-close flag, display time) in the user's
// notification settings, and whether the display time comes from the settings (else 0: the
// pop-up's own default).
struct TGroupwareSystem
{
    QString TypeCode;
    QString Name;
    int Setting = -1;
    bool OwnDisplayTime = true;
};

// The system of a type code; "1002" is decided by its document kind and title. None: the item
// is dropped (an "ENF" title without its prefix, an unknown document kind).
std::optional<TGroupwareSystem> GroupwareSystemOf(const QString &typeCode, const QString &documentKind = QString(),
                                                  const QString &title = QString());

enum class TGroupwareList { LBM, LON, LAM, LBB, LBS };

// One alert as the pop-up shows it and the history keeps it.
struct TGroupwareItem
{
    TNotifyPopupGroupwareData Popup;
    TNotifyHistory Notice;
    bool AutoClose = false;
};

// The item of one list entry (the fields in their order, UTF-8), or none when its system is
// switched off or none applies. uniqueCode names the item; now is "yyyy-mm-dd hh:nn:ss".
std::optional<TGroupwareItem> MakeGroupwareItem(TGroupwareList list, const QByteArrayList &fields,
                                                const TUserInfo &user, const QString &uniqueCode, const QString &now);

// A link a person may open from a notice: http or https with a host; anything else is logged
// under the operation (by its scheme only) and becomes empty.
QString WebLinkOnly(const QString &link, const QString &operation);

