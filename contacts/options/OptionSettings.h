#pragma once
// The settings the options window edits, as one value: read from the user record when the
// window opens (or the login changes), changed by the pages, and written back by Apply. The
// pages never touch the user record themselves. The number and choice rules of the edits and
// combos live here too, so they are the same on every page.

#include "core/SoundInfo.h"
#include "core/UserInfo.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>

struct TOptionSettings
{
    static constexpr int SourceCount = TUserInfo::NotifySourceCount;

    // Start-up, presence, file transfer, display.
    bool AutoRun3 = true, OpenForm = true, AutoLogin3 = false;
    bool AutoAway = true, AutoLock = false;
    qint32 AutoAwayTime = 10;
    quint8 DefaultService5 = 2;
    bool UserInfoShow = true, TeamUserInfoShow = true;
    QString FileFolder;
    bool FileFolderDefault = false, FileFolderOpen = true, FileFormClose = false;
    bool Magnetic = true;
    // Notifications and the note window.
    bool NotifyBuddyLogin = true, NotifyDialog = true, NotifyCompleteFile = true, ViewMsg = true;
    quint8 ViewMsgPos = 4;
    bool ViewMsgConitue = false, ViewMsgSize = true;
    qint32 ViewMsgContinueTime = 60;
    std::array<bool, SourceCount> NotifyView{}, NotifyAutoClose{};
    std::array<qint32, SourceCount> NotifyAutoCloseTime{};
    // Event sounds.
    bool UseSound = true;
    std::array<TSoundItem, TSoundInfo::ItemCount> Sounds{};
    // Notes, chats and history.
    QFont MsgFont;
    QString AwayStatus;
    quint8 AutoSaveHistoryMsg3 = 1, AutoSaveHistoryDialog3 = 1, SendMsgInOffline = 1;
    bool LockHistory = false;
    QString NoteHead, NoteTail;
    // Audio devices: index, name and volume (0..10) of each direction.
    qint32 AudioOutDeviceIndex = -1, AudioInDeviceIndex = -1;
    QString AudioOutDeviceName, AudioInDeviceName;
    qint32 AudioOutVolume = -1, AudioInVolume = -1;
    // The main window's user menu: ids joined with ",".
    QString UserMenuSettingValue;

    static TOptionSettings FromUser(const TUserInfo &user);
    // Writes every value back; sounds go to the user's sound settings when it has them.
    void ToUser(TUserInfo &user) const;
};

namespace OptionRules {

// The typed number when it lies in lo..hi, else fallback (also for an empty or bad text).
int NumberOr(const QString &text, int lo, int hi, int fallback);
// The combo item of a stored "index + 1" value: stored - 1 when it names one of count items,
// else fallbackIndex.
int ItemOfStored(int stored, int count, int fallbackIndex);
// The user-menu value from the rows' id texts: each trimmed, joined with ","; empty rows before
// the first id are skipped.
QString JoinMenuIds(const QStringList &rows);
// The note header and footer as the server keeps them: each value escaped once here.
QByteArray HeaderFooterText(const QString &head, const QString &tail);

} // namespace OptionRules

// The notice sources in their settings order.
struct TNoticeSource
{
    const char *ControlName; // after "Chb_Notify2_", "Cb_Notify2_", "Edt_Notify2_Time_"
    const char *Caption;
};
// Only the active sources are offered and stored; the others stay off.
bool NoticeSourceActive(int index);
extern const std::array<TNoticeSource, TOptionSettings::SourceCount> NoticeSources;
