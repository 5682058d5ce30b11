#pragma once
// The person panels below the buddy tree (Pnl_UInfo) and the organisation tree (Pnl_UInfo_Team)
// and the user's own picture in the top panel: what a selection shows, what clicks on names,
// pictures and close buttons do, and the pictures (UserPictures.h). Owned by the main window.

#include "client/UserInfoPanel.h"
#include "client/UserPictures.h"
#include "core/BuddyInfoRecord.h"

#include <QObject>
#include <functional>
#include <memory>

class QLabel;
class TSchoolGroupMemberViewForMain;
class QWidget;

class TUserPanels : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        // The page PC_Main_Center shows (0 buddies, 1 organisation, ...).
        std::function<int()> CenterPageIndex;
        // The note composer for a person (not forced new).
        std::function<void(const TArrBuddyInfo &buddies)> OpenSendMsgWindow;
        // The picture viewer ("사진 보기") of a file.
        std::function<void(const QString &pictureFile)> ShowViewPicture;
        // As TUserPictures::THooks.
        std::function<void(const QString &url, const QString &userId, std::function<void(QString)> done)>
            RealServerFileUrl;
        std::function<QString()> SessionServerAddress;
    };

    // The panels go to the ends of the buddy and organisation pages' layouts; the own picture
    // onto topPanel at (x, y).
    // The school-group tab's panel goes to the end of schoolPage's layout, as the directory's
    // member view.
    TUserPanels(THooks hooks, QWidget *buddyPage, QWidget *teamPage, QWidget *schoolPage, QWidget *topPanel,
                QPoint myPicturePos, QObject *parent = nullptr);
    ~TUserPanels() override;

    // A node of the shown tree was selected: state is its tree state, record the person it shows
    // (null for other nodes).
    void ShowSelectedUserInfo(int nodeState, const TBuddyInfo *record);
    // Hides a panel and forgets its person (page 0 or 1), as its close button does.
    void ClosePanel(int page);

    void Lbl_Info_NameClick();
    void Img_BuddyView_YouClick(TUserInfoPanel *panel);
    void MImg_UserInfo_CloseClick() { ClosePanel(0); }
    void MImg_UserInfo_Close_TeamClick() { ClosePanel(1); }

    TUserInfoPanel *Pnl_UInfo() const { return FPnl_UInfo; }
    TUserInfoPanel *Pnl_UInfo_Team() const { return FPnl_UInfo_Team; }
    TUserPictures *Pictures() const { return FPictures.get(); }
    const TArrBuddyInfo &FInfoBuddy() const { return FInfo[0]; }
    const TArrBuddyInfo &FInfoTeamBuddy() const { return FInfo[1]; }
    TPictureView &MyPicture() { return *FMyPicture; }
    TSchoolGroupMemberViewForMain *FSchoolGroupMemberView() const { return FSchoolGroup; }

private:
    TUserInfoPanel *PanelOf(int page) const { return page == 0 ? FPnl_UInfo : FPnl_UInfo_Team; }

    THooks FHooks;
    TUserInfoPanel *FPnl_UInfo;
    TUserInfoPanel *FPnl_UInfo_Team;
    std::unique_ptr<TPictureView> FMyPicture;
    std::unique_ptr<TUserPictures> FPictures;
    TArrBuddyInfo FInfo[2];
    TSchoolGroupMemberViewForMain *FSchoolGroup = nullptr;
};
