/*
 * Copies the options between the user record and a TOptionSettings value, and holds the conversion
 * rules the pages share. FromUser takes the snapshot the pages edit and ToUser writes the whole of
 * it back, so a value no page changed returns as it was read. A new setting needs a line in both
 * functions, otherwise it is either shown with its default or lost on writing.
 */
#include "contacts/options/OptionSettings.h"

#include "core/RegInfo.h"
#include "core/uType.h"

// An entry's position is its source index, used for the per-source arrays, for NoticeSourceActive
// and for the split between the two notification pages. Reordering entries would attach saved
// values to other sources.
const std::array<TNoticeSource, TOptionSettings::SourceCount> NoticeSources = {{
    {"Bizletter", "새 전자우편 수신시 알림창 표시"},
    {"Onnara_DCT_All", "온나라 연동 알림창 표시 (문서관리카드)"},
    {"Onnara_MEM_All", "온나라 연동 알림창 표시 (메모보고)"},
    {"Onnara_ENF_1", "온나라 연동 알림창 표시 (접수문서 - 업무관리)"},
    {"Onnara_ENF_2", "온나라 연동 알림창 표시 (접수문서 - 업무담당)"},
    {"Onnara_WCT_All", "온나라 연동 알림창 표시 (업무통신)"},
    {"Onnara_WCM_All", "온나라 연동 알림창 표시 (온메일)"},
    {"Sido", "시도행정 연동 알림창 표시"},
    {"Saeall", "새올행정 연동 알림창 표시"},
    {"Saeall_Bokmu", "새올행정 복무 알림창 표시"},
    {"Saeall_MW", "새올행정 민원 알림창 표시"},
    {"System", "내부정보시스템 연동 알림창 표시"},
    {"Outer", "결재 알림창 표시"},
    {"Mail", "새 메일 수신시 알림창 표시"},
    {"Ehojo", "e호조 연동 알림창 표시"},
    {"StaffEdu", "직원교육관리 알림창 표시"},
    {"FamilyEvent", "경조사 알림창 표시"},
    {"MemoReport", "메모보고 알림창 표시"},
    {"Eapproval", "전자결재 알림창 표시"},
    {"Pmanage", "성과관리 연동 알림창 표시"},
    {"Etc", "기타 알림창 표시"},
}};

// The decision is left to TRegInfo, so the sources offered here follow the same rule as the stored
// ones.
bool NoticeSourceActive(int index)
{
    return TRegInfo::IsStoredNotifySource(index);
}

TOptionSettings TOptionSettings::FromUser(const TUserInfo &u)
{
    TOptionSettings s;
    s.AutoRun3 = u.AutoRun3, s.OpenForm = u.OpenForm, s.AutoLogin3 = u.AutoLogin3;
    s.AutoAway = u.AutoAway, s.AutoLock = u.AutoLock, s.AutoAwayTime = u.AutoAwayTime;
    s.DefaultService5 = u.DefaultService5;
    s.UserInfoShow = u.UserInfoShow, s.TeamUserInfoShow = u.TeamUserInfoShow;
    s.FileFolder = u.FileFolder;
    s.FileFolderDefault = u.FileFolderDefault, s.FileFolderOpen = u.FileFolderOpen, s.FileFormClose = u.FileFormClose;
    s.Magnetic = u.Magnetic;
    s.NotifyBuddyLogin = u.NotifyBuddyLogin, s.NotifyDialog = u.NotifyDialog;
    s.NotifyCompleteFile = u.NotifyCompleteFile, s.ViewMsg = u.ViewMsg;
    s.ViewMsgPos = u.ViewMsgPos, s.ViewMsgConitue = u.ViewMsgConitue, s.ViewMsgSize = u.ViewMsgSize;
    s.ViewMsgContinueTime = u.ViewMsgContinueTime;
    s.NotifyView = u.NotifyView, s.NotifyAutoClose = u.NotifyAutoClose;
    s.NotifyAutoCloseTime = u.NotifyAutoCloseTime;
    if (const TSoundInfo *sounds = u.SoundInfo()) {
        s.UseSound = sounds->UseSound;
        for (int i = 0; i < TSoundInfo::ItemCount; ++i)
            s.Sounds[i] = sounds->Item(i);
    } else {
        // Without a sound record the built-in defaults fill the array, so the sound page still has
        // a row for each event. UseSound then keeps its initial true.
        TSoundInfo defaults;
        defaults.SetDefaults();
        for (int i = 0; i < TSoundInfo::ItemCount; ++i)
            s.Sounds[i] = defaults.Item(i);
    }
    s.MsgFont = u.MsgFont, s.AwayStatus = u.AwayStatus;
    s.AutoSaveHistoryMsg3 = u.AutoSaveHistoryMsg3, s.AutoSaveHistoryDialog3 = u.AutoSaveHistoryDialog3;
    s.SendMsgInOffline = u.SendMsgInOffline, s.LockHistory = u.LockHistory;
    s.NoteHead = u.NoteHead, s.NoteTail = u.NoteTail;
    s.AudioOutDeviceIndex = u.AudioOutDeviceIndex, s.AudioInDeviceIndex = u.AudioInDeviceIndex;
    s.AudioOutDeviceName = u.AudioOutDeviceName, s.AudioInDeviceName = u.AudioInDeviceName;
    s.AudioOutVolume = u.AudioOutVolume, s.AudioInVolume = u.AudioInVolume;
    s.UserMenuSettingValue = u.UserMenuSettingValue;
    return s;
}

void TOptionSettings::ToUser(TUserInfo &u) const
{
    u.AutoRun3 = AutoRun3, u.OpenForm = OpenForm, u.AutoLogin3 = AutoLogin3;
    u.AutoAway = AutoAway, u.AutoLock = AutoLock, u.AutoAwayTime = AutoAwayTime;
    u.DefaultService5 = DefaultService5;
    u.UserInfoShow = UserInfoShow, u.TeamUserInfoShow = TeamUserInfoShow;
    u.FileFolder = FileFolder;
    u.FileFolderDefault = FileFolderDefault, u.FileFolderOpen = FileFolderOpen, u.FileFormClose = FileFormClose;
    u.Magnetic = Magnetic;
    u.NotifyBuddyLogin = NotifyBuddyLogin, u.NotifyDialog = NotifyDialog;
    u.NotifyCompleteFile = NotifyCompleteFile, u.ViewMsg = ViewMsg;
    u.ViewMsgPos = ViewMsgPos, u.ViewMsgConitue = ViewMsgConitue, u.ViewMsgSize = ViewMsgSize;
    u.ViewMsgContinueTime = ViewMsgContinueTime;
    u.NotifyView = NotifyView, u.NotifyAutoClose = NotifyAutoClose;
    u.NotifyAutoCloseTime = NotifyAutoCloseTime;
    // Without a sound record the edited sounds are simply not written.
    if (TSoundInfo *sounds = u.SoundInfo()) {
        sounds->UseSound = UseSound;
        for (int i = 0; i < TSoundInfo::ItemCount; ++i) {
            // Only the choice and the sound name are copied back; the display name in the user's
            // record is left alone.
            sounds->Item(i).Source = Sounds[i].Source;
            sounds->Item(i).SoundName = Sounds[i].SoundName;
        }
    }
    u.MsgFont = MsgFont, u.AwayStatus = AwayStatus;
    u.AutoSaveHistoryMsg3 = AutoSaveHistoryMsg3, u.AutoSaveHistoryDialog3 = AutoSaveHistoryDialog3;
    u.SendMsgInOffline = SendMsgInOffline, u.LockHistory = LockHistory;
    u.NoteHead = NoteHead, u.NoteTail = NoteTail;
    u.AudioOutDeviceIndex = AudioOutDeviceIndex, u.AudioInDeviceIndex = AudioInDeviceIndex;
    u.AudioOutDeviceName = AudioOutDeviceName, u.AudioInDeviceName = AudioInDeviceName;
    u.AudioOutVolume = AudioOutVolume, u.AudioInVolume = AudioInVolume;
    u.UserMenuSettingValue = UserMenuSettingValue;
}

namespace OptionRules {

// toInt reports failure for empty text, stray characters and numbers too large for an int. In
// 1..999, " 50 " gives 50, while "1000" and "" give the fallback. The fallback itself is not
// checked against the range, so a caller can pass -1 as a marker.
int NumberOr(const QString &text, int lo, int hi, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= lo && value <= hi ? value : fallback;
}

// With three items a stored 3 gives item 2, while 0 and 4 give fallbackIndex. The reverse, item +
// 1, is done where the pages store.
int ItemOfStored(int stored, int count, int fallbackIndex)
{
    return stored >= 1 && stored <= count ? stored - 1 : fallbackIndex;
}

QString JoinMenuIds(const QStringList &rows)
{
    QString joined;
    for (const QString &row : rows) {
        const QString id = row.trimmed();
        // The test looks at the joined text, not at the row number, so leading blanks leave no
        // comma: "", " 3 ", "5" becomes "3,5". A blank after the first id does keep its place:
        // "3", "", "5" becomes "3,,5".
        if (joined.isEmpty())
            joined = id;
        else
            joined += QLatin1Char(',') + id;
    }
    return joined;
}

QByteArray HeaderFooterText(const QString &head, const QString &tail)
{
    // Only the values pass through EncodeDOP, as UTF-8 bytes; the key names and the space between
    // the two fields are written plain. Both keys are present even when a text is empty.
    return QByteArrayLiteral("MESSAGE_HEAD=") + EncodeDOP(head.toUtf8()) + QByteArrayLiteral(" MESSAGE_TAIL=") +
           EncodeDOP(tail.toUtf8());
}

} // namespace OptionRules
