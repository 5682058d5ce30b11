#pragma once
// The logged-in user of the messenger: login texts and state, own presence, the profile and
// rights of the login answer, every client setting, and the objects that belong to the login.
// One instance (UserInfo) lives from the main window's creation to the end of the program;
// logging out calls Reset instead of freeing it.

#include "core/LoginScopedStore.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <array>
#include <memory>
#include <typeinfo>
#include <vector>

class TGroupInfoList;
class TBuddyInfoList;
class TSkinInfo;
class TSoundInfo;

struct TRootPathInfo
{
    QString Update, Plugin, Skin, Etc, Certification;
};

struct TFilePathInfo
{
    QString Dynamic, Xml, Attach, Picture, History, Banner, Sound;
};

struct TADInfo
{
    QString Banner_BottomImg_USES, Banner_BottomTxt_USES, Banner_Login_USES, Banner_Tab_USES, Banner_BrandIcon_USES;
};

struct TLinkPathInfo
{
    QString Bizletter, Saeall, Onnara, Handy, Human, HumanMail;
};

class TUserInfo
{
public:
    // Notification sources in the settings order ("Bizletter" .. "Etc").
    static constexpr int NotifySourceCount = 21;
    // The program title that names the received-files folder.
    static const QString ProgramTitle;

    // documentsFolder is the user's documents folder (empty when unknown); the received-files
    // folder is made inside it. defaultWriteFont is the main window's default writing font.
    TUserInfo(const QFont &defaultWriteFont, const QString &documentsFolder);
    ~TUserInfo();
    TUserInfo(const TUserInfo &) = delete;
    TUserInfo &operator=(const TUserInfo &) = delete;

    // Returns the per-login part to its defaults and empties the owned lists and stores.
    void Reset();

    // The UserName of the one instance; empty while there is none.
    static void GetUserName(QString &name);

    TGroupInfoList &GroupList() const { return *FGroupList; }
    TBuddyInfoList &BuddyList() const { return *FBuddyList; }

    // The skin catalogue and the event sounds need the program folder and an audio player, so
    // the main window builds them and hands them over; null until then. Reset leaves both.
    TSkinInfo *SkinInfo() const { return FSkinInfo.get(); }
    void SetSkinInfo(std::unique_ptr<TSkinInfo> skinInfo);
    TSoundInfo *SoundInfo() const { return FSoundInfo.get(); }
    void SetSoundInfo(std::unique_ptr<TSoundInfo> soundInfo);

    // Stores of higher layers (plug-in host, link folders, saved notes, reassembly sets). Reset
    // resets them in installation order, so the plug-in host goes in first: plug-ins close
    // before the stores they may read are emptied.
    void InstallStore(std::unique_ptr<LoginScopedStore> store);
    template<class T> T *Store() const
    {
        for (const auto &store : FStores)
            if (auto *typed = dynamic_cast<T *>(store.get()))
                return typed;
        return nullptr;
    }

    // Service addresses from the service INI.
    TRootPathInfo RootPathInfo;
    TFilePathInfo FilePathInfo;
    TADInfo ADInfo;
    TLinkPathInfo LinkPathInfo;

    // Login and profile; Reset keeps LoginID, UserID, Password, EncPassword and LoginKind.
    quint8 LoginState = 0; // 0 logged out, 1 logging in, 2 logged in
    QString LoginID;
    QString Password;
    QString LockPassword;
    QString EncPassword;
    QString LoginKind;
    QString UserID;
    QString PublicIP;
    QString ServerText7, ServerText9;
    QString UserName;
    QByteArray StatusCode;
    QString StatusMessage;
    quint8 StatusIndex = 1;
    QString Picture;
    QString UserLevel;
    QString EmpCode, DeptCode, DeptName, DeptNameEn, DeptFullName, DeptPath, OrgCode, OrgName, OrgOrder, PosCode,
        PosName, PosNameEn, PosOrder, GradeCode, GradeName, GradeNameEn, GradeOrder, TitleName, SortOrder;
    QString DeptNameCh, DeptNameJa;
    QString Email, Phone, PhoneInner, HomePhone, Mobile, Fax, Sex, BirthSun, BirthDay, HomePage, Address;
    qint64 MaxAttachCount = 0;
    qint64 MaxAttachSize = 0;
    qint64 MaxSizeExtra = 0;
    std::array<QString, 10> Permission; // Permission1 .. Permission10
    qint32 MsgLevel1vs1 = 1, MsgLevel1vsN = 1, DlgLevel1vs1 = 1, DlgLevel1vsN = 1;
    QString LoginMethod = QStringLiteral("N"); // "N" normal, "C" certificate
    QString CertCode;
    bool ProfilePublic = true;
    QString NoteHead, NoteTail;
    qint32 TeamLoadMode = 14; // the scope of the organisation chart: 10, 14, 15 or other
    bool TeamMembersLoaded = false;
    // The names of the user's unit as the unit file gives them; they decide the chart's scope.
    QString TeamNameEn, TeamNameCh, TeamNameJa;

    // Machine-wide settings: set here, overwritten from the registry at start, kept by Reset.
    QString InstallFolder, ExeMain;
    qint32 InstallVer = 1, CurrentCount = 1, MustCount = 1, IgnoreCount = 1;
    bool AutoRun3 = true, SaveIdPw3 = true;
    bool AutoLogin3 = false;
    bool OpenForm = true, OpenToday = true, UserInfoShow = true, TeamUserInfoShow = true, Magnetic = true,
         NotifyBuddyLogin = true, NotifyDialog = true, NotifyCompleteFile = true, NotifyNewEmail = true, ViewMsg = true,
         ViewMsgSize = true;
    quint8 ViewMsgPos = 4;
    bool ViewMsgConitue = false;
    qint32 ViewMsgContinueTime = 60;
    QString FileFolder;
    bool FileFolderDefault = false, FileFormClose = false;
    bool FileFolderOpen = true;
    qint32 UseSkinID = 0;
    QFont MsgFont;
    quint8 AutoSaveHistoryMsg3 = 1, AutoSaveHistoryDialog3 = 1, SendMsgInOffline = 1;
    bool NoticeAgentView = true;
    qint32 AudioInDeviceIndex = -1, AudioOutDeviceIndex = -1; // -1: no device chosen
    QString AudioInDeviceName, AudioOutDeviceName;
    qint32 AudioInVolume = -1, AudioOutVolume = -1; // -1: leave the device volume; else 0..10

    // State flags.
    bool SkinEnabled = false;
    bool Locked = false;
    qint32 UnreadCount = 0;

    // Per-user settings: defaults set here and again by Reset, then read from the registry.
    quint8 BuddyAlign = 0, BuddyView = 0, BuddyStyle = 0, BuddyViewOption4 = 0, TeamView = 0, TeamAlign = 0;
    quint8 BuddyViewOption3 = 2; // buddy caption layout
    bool ShowBuddyStatus = true;
    bool UseDefaultBackground = true, UseDefaultBackgroundDialog = true;
    QString Background, BackgroundDialog, AwayStatus, UserMenuSettingValue;
    bool ViewBuddyPublicImage = true, UseConfirmMsg = true, AutoAway = true;
    quint8 DefaultService5 = 2;
    bool InstructionChecked = false;
    qint32 AutoAwayTime = 10; // minutes
    bool AutoLock = false, LockHistory = false;
    std::array<bool, NotifySourceCount> NotifyView{};
    std::array<bool, NotifySourceCount> NotifyAutoClose{};
    std::array<qint32, NotifySourceCount> NotifyAutoCloseTime{};
    bool SendMsg_RefView = true, SendMsg_SubMenuView = true, RecvMsg_SubMenuView = true;
    quint8 BuddyDisplay = 1; // organisation caption layout

    // Service values from the service INI.
    qint64 MaxAttachDay = 90;
    bool LogoutByPortalLogout = true;
    QString Bannedword;
    QString FileFilterWord;

private:
    void ResetProfile();
    void ResetUserSettings();

    // The group list goes first and is freed last: the buddy list is paired with it.

    std::unique_ptr<TSkinInfo> FSkinInfo;
    std::unique_ptr<TSoundInfo> FSoundInfo;
    std::unique_ptr<TGroupInfoList> FGroupList;
    std::unique_ptr<TBuddyInfoList> FBuddyList;
    std::vector<std::unique_ptr<LoginScopedStore>> FStores;
};

// The one user record; null until the main window has created it.
extern TUserInfo *UserInfo;
