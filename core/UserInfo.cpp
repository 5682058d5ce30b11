/*
 * Builds the record of the logged-in user and returns it to its defaults between logins. The
 * constructor prepares the received-files folder and then runs the same Reset that a logout uses,
 * so both start from equal values. Reset clears the profile and the per-user settings first, then
 * the group and buddy lists, and last the installed stores, which therefore see an already emptied
 * record.
 */
#include "core/UserInfo.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/SkinInfo.h"
#include "core/SoundInfo.h"

#include <QDir>

TUserInfo *UserInfo = nullptr;

const QString TUserInfo::ProgramTitle = QStringLiteral("Tavin군 메신저");

// The buddy list receives a pointer to the group list, so FGroupList must stay declared before
// FBuddyList: members are built in declaration order and freed in reverse.
TUserInfo::TUserInfo(const QFont &defaultWriteFont, const QString &documentsFolder)
    : MsgFont(defaultWriteFont)
    , FGroupList(std::make_unique<TGroupInfoList>())
    , FBuddyList(std::make_unique<TBuddyInfoList>(FGroupList.get()))
{
    if (!documentsFolder.isEmpty()) {
        QString folder = documentsFolder;
        // A separator is added only where none is present: C:/Docs and C:/Docs/ lead to the same
        // folder.
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        FileFolder = folder + QStringLiteral("%1 받은 파일").arg(ProgramTitle);
        // Creates missing parent folders too, and an existing folder counts as success.
        QDir().mkpath(FileFolder);
    }
    // Needed even for a new object: the notification arrays start as false and 0, and only this
    // fills them with true and 5.
    Reset();
}

// Defined here, where the list, skin and sound types are complete; the header only declares them,
// and unique_ptr needs the full type to delete.
TUserInfo::~TUserInfo() = default;

void TUserInfo::SetSkinInfo(std::unique_ptr<TSkinInfo> skinInfo)
{
    FSkinInfo = std::move(skinInfo);
}

void TUserInfo::SetSoundInfo(std::unique_ptr<TSoundInfo> soundInfo)
{
    FSoundInfo = std::move(soundInfo);
}

// A null store is dropped, so the loops over FStores can dereference each entry unchecked.
void TUserInfo::InstallStore(std::unique_ptr<LoginScopedStore> store)
{
    if (store)
        FStores.push_back(std::move(store));
}

// Overwrites name in either case, so a caller's earlier text does not survive.
void TUserInfo::GetUserName(QString &name)
{
    name = ::UserInfo ? ::UserInfo->UserName : QString();
}

void TUserInfo::ResetProfile()
{
    LoginState = 0;
    LockPassword.clear();
    PublicIP.clear();
    ServerText7.clear();
    ServerText9.clear();
    UserName.clear();
    StatusCode.clear();
    StatusMessage.clear();
    StatusIndex = 1;
    Picture.clear();
    UserLevel.clear();
    // A new profile text has to be added to this list, or the value of one login stays visible in
    // the next.
    for (QString *text :
         {&EmpCode,    &DeptCode,  &DeptName,  &DeptNameEn, &DeptFullName, &DeptPath,  &OrgCode,   &OrgName,
          &OrgOrder,   &PosCode,   &PosName,   &PosNameEn,  &PosOrder,     &GradeCode, &GradeName, &GradeNameEn,
          &GradeOrder, &TitleName, &SortOrder, &DeptNameCh, &DeptNameJa,   &Email,     &Phone,     &PhoneInner,
          &HomePhone,  &Mobile,    &Fax,       &Sex,        &BirthSun,     &BirthDay,  &HomePage,  &Address})
        text->clear();
    MaxAttachCount = 0;
    MaxAttachSize = 0;
    MaxSizeExtra = 0;
    for (QString &permission : Permission)
        permission.clear();
    MsgLevel1vs1 = MsgLevel1vsN = DlgLevel1vs1 = DlgLevel1vsN = 1;
    LoginMethod = QStringLiteral("N");
    CertCode.clear();
    ProfilePublic = true;
    NoteHead.clear();
    NoteTail.clear();
    TeamLoadMode = 14;
    TeamMembersLoaded = false;
    TeamNameEn.clear();
    TeamNameCh.clear();
    TeamNameJa.clear();
}

// These values repeat the header's initialisers and win over them, as the constructor ends with
// Reset; change a default in both places.
void TUserInfo::ResetUserSettings()
{
    BuddyAlign = BuddyView = BuddyStyle = BuddyViewOption4 = TeamView = TeamAlign = 0;
    BuddyViewOption3 = 2;
    ShowBuddyStatus = true;
    UseDefaultBackground = UseDefaultBackgroundDialog = true;
    Background.clear();
    BackgroundDialog.clear();
    AwayStatus.clear();
    UserMenuSettingValue.clear();
    ViewBuddyPublicImage = UseConfirmMsg = AutoAway = true;
    DefaultService5 = 2;
    InstructionChecked = false;
    AutoAwayTime = 10;
    AutoLock = LockHistory = false;
    NotifyView.fill(true);
    NotifyAutoClose.fill(true);
    NotifyAutoCloseTime.fill(5);
    SendMsg_RefView = SendMsg_SubMenuView = RecvMsg_SubMenuView = true;
    BuddyDisplay = 1;
}

void TUserInfo::Reset()
{
    ResetProfile();
    ResetUserSettings();
    Locked = false;
    RootPathInfo = {};
    FilePathInfo = {};
    LinkPathInfo = {};
    FGroupList->Clear();
    FBuddyList->Clear();
    for (const auto &store : FStores)
        store->Reset();
    LogoutByPortalLogout = true;
    UnreadCount = 0;
}
