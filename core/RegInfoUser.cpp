// Per-user values under "\Software\Tavin Messenger\User\<UserID>".
#include "core/RegInfo.h"

#include "core/RegInfoValues.h"
#include "core/UserInfo.h"

using namespace reginfo;
using platform::Registry;

// The position in this table is the index into NotifyView, NotifyAutoClose and
// NotifyAutoCloseTime, and IsStoredNotifySource tests the same positions. Moving an entry would
// attach stored settings to another source. The loops run to TUserInfo::NotifySourceCount, which
// must not exceed the 21 entries here.
const QString TRegInfo::NotifySources[21] = {
    QStringLiteral("Bizletter"),      QStringLiteral("Onnara_DCT_All"), QStringLiteral("Onnara_MEM_All"),
    QStringLiteral("Onnara_ENF_1"),   QStringLiteral("Onnara_ENF_2"),   QStringLiteral("Onnara_WCT_ALL"),
    QStringLiteral("Onnara_WCM_ALL"), QStringLiteral("Sido"),           QStringLiteral("Saeall"),
    QStringLiteral("Saeall_Bokmu"),   QStringLiteral("Saeall_MW"),      QStringLiteral("System"),
    QStringLiteral("Outer"),          QStringLiteral("Mail"),           QStringLiteral("Ehojo"),
    QStringLiteral("StaffEdu"),       QStringLiteral("FamilyEvent"),    QStringLiteral("MemoReport"),
    QStringLiteral("Eapproval"),      QStringLiteral("Pmanage"),        QStringLiteral("Etc"),
};

namespace {

// Each prefix is joined with a source name to form one value name, such as "Notify2_View_Mail".
const QString ViewPrefix = QStringLiteral("Notify2_View_");
const QString AutoClosePrefix = QStringLiteral("Notify2_IsAutoClose_");
const QString AutoCloseTimePrefix = QStringLiteral("Notify2_AutoCloseTime_");
const QString MenuValue = QStringLiteral("UserMenuSettingValue");
const QString MenuCount = QStringLiteral("UserMenuCount");
// When this number changes, the default list in ReadUserMenu must change with it, because that
// list is spelled out as text.
constexpr int MenuButtonCount = 7; // buttons 0..6

// Keeps the first occurrence of each item and the order of the rest: "2,0,2,1" becomes "2,0,1".
// Items are compared as text, and an empty list stays empty.
QString dedupedCommaList(const QString &list)
{
    QStringList kept;
    for (const QString &item : list.split(QLatin1Char(',')))
        if (!kept.contains(item))
            kept << item;
    return kept.join(QLatin1Char(','));
}

} // namespace

// The chosen positions are the six Onnara sources (1 to 6), the three Saeall sources (8 to 10) and
// Ehojo (14). Reading and writing both ask here, so the two sides agree on which values exist.
bool TRegInfo::IsStoredNotifySource(int index)
{
    return (index >= 1 && index <= 6) || index == 8 || index == 9 || index == 10 || index == 14;
}

// Joins the id in as it stands. Callers check it with isPlainKeyName, directly or through
// LoggedInWithId, so that it cannot lead into another key.
QString TRegInfo::UserKey(const TUserInfo &user)
{
    return MessengerKey + QStringLiteral("\\User\\") + user.UserID;
}

// Both conditions matter to callers: the state must be 2, and the id must be usable as a single
// key name.
bool TRegInfo::LoggedInWithId(const TUserInfo &user)
{
    return user.LoginState == 2 && isPlainKeyName(user.UserID);
}

// Asks only for a usable id, not for login state 2, so it can run before the login is complete;
// SetUserRegInfo is stricter. If a value raises an error, the fields read before it keep their new
// contents and the later ones are not read.
void TRegInfo::GetUserRegInfo(const TRegInfoContext &context)
{
    TUserInfo &user = context.User;
    if (!isPlainKeyName(user.UserID))
        return;
    try {
        Registry reg;
        if (!reg.openKey(UserKey(user), true))
            return;
        readInt(reg, QStringLiteral("BuddyAlign"), user.BuddyAlign, 0, 1);
        readInt(reg, QStringLiteral("BuddyView"), user.BuddyView, 0, 1);
        // A number outside the given bounds is ignored like a missing one: a stored 3 leaves
        // BuddyViewOption3 as it was.
        readInt(reg, QStringLiteral("BuddyViewOption3"), user.BuddyViewOption3, 0, 2);
        readInt(reg, QStringLiteral("BuddyViewOption4"), user.BuddyViewOption4, 0, 255);
        // This field is reset first, so a missing or out-of-range value gives 1 and not whatever
        // the record held before.
        user.BuddyDisplay = 1;
        readInt(reg, QStringLiteral("BuddyDisplay"), user.BuddyDisplay, 0, 4);
        readBool(reg, QStringLiteral("UseDefaultBackground"), user.UseDefaultBackground);
        readText(reg, QStringLiteral("Background"), user.Background);
        readBool(reg, QStringLiteral("UseDefaultBackgroundDialog"), user.UseDefaultBackgroundDialog);
        readText(reg, QStringLiteral("BackgroundDialog"), user.BackgroundDialog);
        readBool(reg, QStringLiteral("ViewBuddyPublicImage"), user.ViewBuddyPublicImage);
        readInt(reg, QStringLiteral("DefaultService5"), user.DefaultService5, 0, 3);
        readText(reg, QStringLiteral("AwayStatus"), user.AwayStatus);
        readInt(reg, QStringLiteral("TeamView"), user.TeamView, 0, 1);
        readInt(reg, QStringLiteral("TeamAlign"), user.TeamAlign, 0, 5);
        readBool(reg, QStringLiteral("UseConfirmMsg"), user.UseConfirmMsg);
        readBool(reg, QStringLiteral("AutoAway"), user.AutoAway);
        readInt(reg, QStringLiteral("AutoAwayTime"), user.AutoAwayTime, 0, 98);
        readBool(reg, QStringLiteral("AutoLock"), user.AutoLock);
        readBool(reg, QStringLiteral("LockHistory"), user.LockHistory);
        ReadNotifySettings(user, reg);
        readBool(reg, QStringLiteral("SendMsg_RefView"), user.SendMsg_RefView);
        readBool(reg, QStringLiteral("SendMsg_SubMenuView"), user.SendMsg_SubMenuView);
        readBool(reg, QStringLiteral("RecvMsg_SubMenuView"), user.RecvMsg_SubMenuView);
        // This step can also write to the open key, so the key must not be opened read-only.
        ReadUserMenu(user, reg);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetUserRegInfo"), QString::fromLocal8Bit(e.what()));
    }
}

// Expects the user's key to be open in reg. It has no guard of its own; an error passes up to
// GetUserRegInfo and ends the reading there.
void TRegInfo::ReadNotifySettings(TUserInfo &user, Registry &reg)
{
    for (int i = 0; i < TUserInfo::NotifySourceCount; ++i) {
        const QString &source = NotifySources[i];
        if (IsStoredNotifySource(i)) {
            readBool(reg, ViewPrefix + source, user.NotifyView[i]);
            readBool(reg, AutoClosePrefix + source, user.NotifyAutoClose[i]);
            // No bounds are passed, so any 32-bit number is accepted, negative ones included.
            readInt(reg, AutoCloseTimePrefix + source, user.NotifyAutoCloseTime[i]);
        } else if (reg.valueExists(ViewPrefix + source)) {
            // These sources are never written: any value left under their name switches them off.
            user.NotifyView[i] = false;
        }
    }
}

// Builds the button order as a comma list and brings a list stored for another number of buttons
// up to date. Like ReadNotifySettings, it leaves errors to the caller.
void TRegInfo::ReadUserMenu(TUserInfo &user, Registry &reg)
{
    // Cleared first, so the field is empty rather than out of date if a read below raises an
    // error.
    user.UserMenuSettingValue.clear();
    QString list;
    if (reg.valueExists(MenuValue)) {
        list = reg.readString(MenuValue);
        // Starting from the current number means that a list stored without a count is taken as
        // complete.
        qint32 knownCount = MenuButtonCount;
        readInt(reg, MenuCount, knownCount);
        if (knownCount != MenuButtonCount) {
            // Buttons added since the list was stored are shown after the stored ones.
            reg.writeInteger(MenuCount, MenuButtonCount);
            // With "3,0,1" stored for 5 buttons, 5 and 6 are appended, giving "3,0,1,5,6". A
            // negative count starts at 0, and a count above 7 appends nothing.
            for (int button = qMax(knownCount, 0); button < MenuButtonCount; ++button)
                list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(button);
        }
    } else {
        if (!reg.valueExists(MenuCount))
            reg.writeInteger(MenuCount, MenuButtonCount);
        list = QStringLiteral("0,1,2,3,4,5,6");
    }
    // Duplicates are removed after the appending, so a button that the stored list already holds
    // keeps its earlier place.
    user.UserMenuSettingValue = dedupedCommaList(list);
}

// Writes the values one by one, so an error midway leaves the earlier ones stored and the later
// ones as they were.
void TRegInfo::SetUserRegInfo(const TRegInfoContext &context)
{
    const TUserInfo &user = context.User;
    if (!LoggedInWithId(user))
        return;
    try {
        Registry reg;
        if (!reg.openKey(UserKey(user), true))
            return;
        // Numbers are written without a range check. The bounds are applied in GetUserRegInfo, so
        // a field that may take a new value needs its bounds widened there, or the value is
        // ignored at the next read.
        reg.writeInteger(QStringLiteral("BuddyAlign"), user.BuddyAlign);
        reg.writeInteger(QStringLiteral("BuddyView"), user.BuddyView);
        reg.writeInteger(QStringLiteral("BuddyViewOption3"), user.BuddyViewOption3);
        reg.writeInteger(QStringLiteral("BuddyViewOption4"), user.BuddyViewOption4);
        reg.writeBool(QStringLiteral("UseDefaultBackground"), user.UseDefaultBackground);
        reg.writeString(QStringLiteral("Background"), user.Background);
        reg.writeBool(QStringLiteral("UseDefaultBackgroundDialog"), user.UseDefaultBackgroundDialog);
        reg.writeString(QStringLiteral("BackgroundDialog"), user.BackgroundDialog);
        reg.writeBool(QStringLiteral("ViewBuddyPublicImage"), user.ViewBuddyPublicImage);
        reg.writeInteger(QStringLiteral("DefaultService5"), user.DefaultService5);
        reg.writeString(QStringLiteral("AwayStatus"), user.AwayStatus);
        reg.writeInteger(QStringLiteral("TeamView"), user.TeamView);
        reg.writeInteger(QStringLiteral("TeamAlign"), user.TeamAlign);
        reg.writeBool(QStringLiteral("UseConfirmMsg"), user.UseConfirmMsg);
        reg.writeBool(QStringLiteral("AutoAway"), user.AutoAway);
        reg.writeInteger(QStringLiteral("AutoAwayTime"), user.AutoAwayTime);
        reg.writeBool(QStringLiteral("AutoLock"), user.AutoLock);
        reg.writeBool(QStringLiteral("LockHistory"), user.LockHistory);
        reg.writeInteger(QStringLiteral("BuddyDisplay"), user.BuddyDisplay);
        // Only the sources that ReadNotifySettings reads in full are written. Writing a view value
        // for another source would switch that source off at the next read, because its mere
        // presence does so.
        for (int i = 0; i < TUserInfo::NotifySourceCount; ++i)
            if (IsStoredNotifySource(i))
                reg.writeBool(ViewPrefix + NotifySources[i], user.NotifyView[i]);
        for (int i = 0; i < TUserInfo::NotifySourceCount; ++i)
            if (IsStoredNotifySource(i))
                reg.writeBool(AutoClosePrefix + NotifySources[i], user.NotifyAutoClose[i]);
        for (int i = 0; i < TUserInfo::NotifySourceCount; ++i)
            if (IsStoredNotifySource(i))
                reg.writeInteger(AutoCloseTimePrefix + NotifySources[i], user.NotifyAutoCloseTime[i]);
        reg.writeBool(QStringLiteral("SendMsg_RefView"), user.SendMsg_RefView);
        reg.writeBool(QStringLiteral("SendMsg_SubMenuView"), user.SendMsg_SubMenuView);
        reg.writeBool(QStringLiteral("RecvMsg_SubMenuView"), user.RecvMsg_SubMenuView);
        // The matching button count is not written here; ReadUserMenu maintains it.
        reg.writeString(MenuValue, user.UserMenuSettingValue);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetUserRegInfo"), QString::fromLocal8Bit(e.what()));
    }
}
