/*
 * Turns one entry of a groupware list into an alert for the pop-up and the notice history.
 * MakeGroupwareItem takes the type code from the list or from the entry, and GroupwareSystemOf
 * resolves it to a system name and an index into the user's notification settings. That index then
 * decides whether the alert is made at all, how long it shows and whether it closes by itself. The
 * link passes through WebLinkOnly before the pop-up and the notice receive the same result.
 * Nothing is kept between calls.
 */
#include "client/ServicePackets.h"

#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/uMsgPacket.h"

#include <QUrl>

namespace {

// The position found here is later used as an index into NotifyView, NotifyAutoClose and
// NotifyAutoCloseTime, so those arrays must keep the order of NotifySources. An unknown key gives
// -1, which MakeGroupwareItem tests before it indexes.
int SettingOf(const char *key)
{
    for (int i = 0; i < TUserInfo::NotifySourceCount; ++i)
        if (TRegInfo::NotifySources[i] == QLatin1String(key))
            return i;
    return -1;
}

TGroupwareSystem System(const QString &code, const char *name, const char *key, bool ownTime = true)
{
    return {code, QString::fromUtf8(name), SettingOf(key), ownTime};
}

QString Stamp(const QByteArray &field)
{
    return TCommonClass::StampToDateTimeText(QString::fromUtf8(field));
}

} // namespace

std::optional<TGroupwareSystem> GroupwareSystemOf(const QString &typeCode, const QString &documentKind,
                                                  const QString &title)
{
    if (typeCode == QLatin1String("1001"))
        return System(typeCode, "전자우편", "Bizletter");
    if (typeCode == QLatin1String("1002")) {
        // The key stays null unless a kind matches. The title prefix must stand at the very start:
        // "ENF" with "[업무담당]..." gives Onnara_ENF_2, while a blank before the bracket gives no
        // key.
        const char *key = nullptr;
        if (documentKind == QLatin1String("DCT"))
            key = "Onnara_DCT_All";
        else if (documentKind == QLatin1String("MEM"))
            key = "Onnara_MEM_All";
        else if (documentKind == QLatin1String("ENF") && title.startsWith(QString::fromUtf8("[업무관리]")))
            key = "Onnara_ENF_1";
        else if (documentKind == QLatin1String("ENF") && title.startsWith(QString::fromUtf8("[업무담당]")))
            key = "Onnara_ENF_2";
        else if (documentKind == QLatin1String("WCT"))
            key = "Onnara_WCT_ALL";
        else if (documentKind == QLatin1String("WCM"))
            key = "Onnara_WCM_ALL";
        if (!key)
            return std::nullopt;
        return System(typeCode, "온나라", key);
    }
    struct Row
    {
        const char *Code, *Name, *Key;
        bool OwnTime;
    };
    // Codes 1030 and 1031 share one key, so a single setting governs both. Rows with false get a
    // display time of 0 whatever the user has set.
    static const Row rows[] = {
        {"1004", "새올행정", "Saeall", true},       {"1005", "내부정보시스템", "System", true},
        {"1006", "업무관리시스템", "Outer", true},  {"1007", "메일", "Mail", true},
        {"1008", "e호조", "Ehojo", false},          {"1009", "직원교육관리", "StaffEdu", false},
        {"1010", "경조사", "FamilyEvent", false},   {"1011", "메모보고", "MemoReport", false},
        {"1012", "전자결재", "Eapproval", false},   {"1013", "성과관리", "Pmanage", false},
        {"1030", "새올복무", "Saeall_Bokmu", true}, {"1031", "새올복무", "Saeall_Bokmu", true},
    };
    for (const Row &row : rows)
        if (typeCode == QLatin1String(row.Code))
            return System(typeCode, row.Name, row.Key, row.OwnTime);
    // Any other code, an empty one included, is replaced by "1100", so the code received is not
    // what the alert stores.
    return System(QStringLiteral("1100"), "기타", "Etc");
}

std::optional<TGroupwareItem> MakeGroupwareItem(TGroupwareList list, const QByteArrayList &fields,
                                                const TUserInfo &user, const QString &uniqueCode, const QString &now)
{
    // Field numbers count from 1. value() returns an empty array beyond the end, so a short entry
    // gives empty texts instead of an access outside the list.
    auto f = [&fields](int number) {
        return fields.value(number - 1);
    };
    auto text = [&](int number) {
        return QString::fromUtf8(f(number));
    };
    const QString crlf = QStringLiteral("\r\n");
    std::optional<TGroupwareSystem> system;
    TGroupwareItem item;
    TNotifyHistory &notice = item.Notice;
    QString popupText, link, extra;
    switch (list) {
    // These three lists carry no type code of their own: LBM stands for "1004", LBB and LBS for
    // "1030". Field 4 is already the whole pop-up text.
    case TGroupwareList::LBM:
    case TGroupwareList::LBB:
    case TGroupwareList::LBS:
        system = GroupwareSystemOf(list == TGroupwareList::LBM ? QStringLiteral("1004") : QStringLiteral("1030"));
        popupText = text(4);
        link = text(6);
        break;
    case TGroupwareList::LON:
        system = GroupwareSystemOf(QStringLiteral("1002"), text(2), text(4));
        popupText = QString::fromUtf8("온나라 (") + text(3) + QLatin1Char(')') + crlf + QString::fromUtf8("날 짜: ") +
                    Stamp(f(5)) + crlf + QString::fromUtf8("제 목: ") + text(4);
        link = text(6);
        extra = text(2);
        notice.SendDate = Stamp(f(5));
        notice.Info1 = text(1);
        notice.Info2 = text(2);
        notice.Info3 = text(3);
        notice.Info4 = text(4);
        break;
    case TGroupwareList::LAM: {
        // Here the entry names its own system in field 1. The result can be empty for "1002", so
        // it is tested below before it is used.
        system = GroupwareSystemOf(text(1), text(3), text(5));
        const QString date = QString::fromUtf8("날 짜: ") + Stamp(f(8));
        const QString sender = text(7).trimmed();
        if (system && system->TypeCode == QLatin1String("1002"))
            popupText = QLatin1Char('[') + text(4) + QLatin1Char(']') + crlf + date;
        else if (!sender.isEmpty())
            popupText = QString::fromUtf8("발 송: ") + sender + crlf + date;
        else
            popupText = date;
        popupText += crlf + QString::fromUtf8("제 목: ") + text(5);
        link = text(9);
        extra = text(3);
        notice.SenderID = text(6);
        notice.SenderName = text(7);
        notice.SendDate = text(8);
        notice.Info1 = text(2);
        notice.Info2 = text(3);
        notice.Info3 = text(4);
        notice.Info4 = text(5);
        break;
    }
    }
    // The order of the tests matters: the system must exist before Setting is read, and a Setting
    // of -1 cast to size_t would index far outside the array.
    if (!system || system->Setting < 0 || !user.NotifyView[size_t(system->Setting)])
        return std::nullopt;
    // Done after the switched-off entries are gone, so a refused link is logged only for an alert
    // that is made. The alert itself stays, with an empty link.
    link = WebLinkOnly(link, QStringLiteral("ReceiveGroupware"));

    TNotifyPopupGroupwareData &popup = item.Popup;
    popup.TypeCode = system->TypeCode;
    popup.SystemName = system->Name;
    popup.Text = popupText;
    popup.LinkURL = link;
    popup.DisplaySeconds = system->OwnDisplayTime ? user.NotifyAutoCloseTime[size_t(system->Setting)] : 0;
    popup.UniqueCode = uniqueCode;
    popup.NotifyType = system->TypeCode;
    popup.ExtraText = extra;
    item.AutoClose = user.NotifyAutoClose[size_t(system->Setting)];

    notice.Code = uniqueCode;
    notice.NotifyType = system->TypeCode;
    notice.NotifyName = system->Name;
    notice.Title = popupText;
    notice.RecvDate = now;
    notice.UnRead = true;
    notice.Protect = false;
    notice.LinkURL = link;
    return item;
}

QString WebLinkOnly(const QString &link, const QString &operation)
{
    const QUrl url(link.trimmed());
    const QString scheme = url.scheme().toLower();
    // An empty link returns before anything is logged, since an entry may simply have none. An
    // address without a scheme, such as "host/page", is refused. An accepted link is returned as
    // it came, blanks around it included.
    if (link.trimmed().isEmpty() ||
        ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()))
        return link;
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.") + operation +
                                                 QStringLiteral(" > refused a notice link of the scheme \"") + scheme +
                                                 QLatin1Char('"'));
    return QString();
}

