/*
 * Connects the selection in the trees with the person panels and decides what clicks on them do. A
 * selection reaches ShowSelectedUserInfo, which stores the record for its page, fills the panel
 * and asks FPictures for the photo; the click handlers later work from that stored record and from
 * the kept picture file. Page 0 is the buddy tab and page 1 the team tab, while the school-group
 * panel is handed to its own object. The program is reached through FHooks, whose functions are
 * tested before they are called here.
 */
#include "client/UserPanels.h"

#include "client/SchoolGroupPanel.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"

#include <QFile>
#include <QLabel>
#include <QLayout>

namespace {

// Gives "Name(Dept)", or the bare name when there is no department. The result is also what
// ShowSelectedUserInfo compares to recognise the person already shown.
QString NameWithDept(const TBuddyInfo &buddy)
{
    const QString name = Cp949::toUnicode(buddy.Name());
    const QString dept = Cp949::toUnicode(buddy.DeptName());
    return dept.isEmpty() ? name : name + QLatin1Char('(') + dept + QLatin1Char(')');
}

bool IsPersonState(int state)
{
    return state == 2 || state == 7 || state == 9;
}

} // namespace

TUserPanels::TUserPanels(THooks hooks, QWidget *buddyPage, QWidget *teamPage, QWidget *schoolPage, QWidget *topPanel,
                         QPoint myPicturePos, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
    , FPnl_UInfo(new TUserInfoPanel(QString(), buddyPage))
    , FPnl_UInfo_Team(new TUserInfoPanel(QStringLiteral("_Team"), teamPage))
{
    // All three pages must already have a layout, because it is used here without a test.
    buddyPage->layout()->addWidget(FPnl_UInfo);
    teamPage->layout()->addWidget(FPnl_UInfo_Team);
    for (TUserInfoPanel *panel : {FPnl_UInfo, FPnl_UInfo_Team}) {
        connect(panel, &TUserInfoPanel::NameClicked, this, &TUserPanels::Lbl_Info_NameClick);
        // The lambda carries the panel along, as the signal has no argument that would tell whose
        // picture was clicked.
        connect(panel, &TUserInfoPanel::PictureClicked, this, [this, panel] { Img_BuddyView_YouClick(panel); });
    }
    connect(FPnl_UInfo, &TUserInfoPanel::CloseClicked, this, &TUserPanels::MImg_UserInfo_CloseClick);
    connect(FPnl_UInfo_Team, &TUserInfoPanel::CloseClicked, this, &TUserPanels::MImg_UserInfo_Close_TeamClick);

    // The user's own picture; a click on it does nothing.
    auto *me = new QLabel(topPanel);
    me->setObjectName(QStringLiteral("Img_BuddyView_Me"));
    auto *waiting = new QLabel(topPanel);
    waiting->setObjectName(QStringLiteral("Img_Waiting_Picture_Me"));
    const int side = 42;
    for (QLabel *label : {me, waiting}) {
        label->setGeometry(QRect(myPicturePos, QSize(side, side)));
        label->setAlignment(Qt::AlignCenter);
    }
    waiting->setPixmap(TUserInfoPanel::WaitingPicture().scaled(side, side));
    FMyPicture = std::make_unique<TPictureView>(
        me, waiting,
        TUserInfoPanel::DefaultPicture().scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FMyPicture->ShowDefault();

    TUserPictures::THooks pictures;
    pictures.RealServerFileUrl = FHooks.RealServerFileUrl;
    pictures.SessionServerAddress = FHooks.SessionServerAddress;
    // A plain pointer is handed over, so FMyPicture must be built before this and stay in place as
    // long as FPictures uses it.
    pictures.MyPicture = FMyPicture.get();
    pictures.PanelPicture = [this](const QString &tag) {
        // "T" selects the team panel and any other tag the buddy panel. ShowSelectedUserInfo
        // passes the matching tags, so both places must change together.
        return &(tag == QLatin1String("T") ? FPnl_UInfo_Team : FPnl_UInfo)->PictureView();
    };
    FPictures = std::make_unique<TUserPictures>(std::move(pictures));

    auto *school = new TUserInfoPanel(QStringLiteral("_SchoolGroup"), schoolPage);
    schoolPage->layout()->addWidget(school);
    TSchoolGroupMemberViewForMain::THooks view;
    view.PictureFile = [this] {
        return FPictures->KeptLocalPath();
    };
    view.ShowViewPicture = FHooks.ShowViewPicture;
    FSchoolGroup = new TSchoolGroupMemberViewForMain(school, std::move(view), this);
}

TUserPanels::~TUserPanels() = default;

void TUserPanels::ShowSelectedUserInfo(int nodeState, const TBuddyInfo *record)
{
    const int page = FHooks.CenterPageIndex ? FHooks.CenterPageIndex() : 0;
    if (page != 0 && page != 1)
        return;
    TUserInfoPanel *panel = PanelOf(page);
    // Without a UserInfo object the panels count as switched on. Otherwise each page obeys its own
    // setting.
    const bool switchedOn = !UserInfo || (page == 0 ? UserInfo->UserInfoShow : UserInfo->TeamUserInfoShow);
    if (!record || !IsPersonState(nodeState) || !switchedOn) {
        ClosePanel(page);
        return;
    }
    // Stored before the name comparison, so a later click uses the newest record and tag even when
    // the labels are left alone.
    FInfo[page] = TArrBuddyInfo{*record};
    panel->SetNameTag(nodeState);
    const QString name = NameWithDept(*record);
    // The same person again changes nothing (and asks for no picture).
    if (panel->NameLabel()->text() == name)
        return;
    const QString inner = Cp949::toUnicode(record->PhoneInner());
    panel->SetTexts(name, Cp949::toUnicode(record->Phone()),
                    inner.isEmpty() ? QString() : QLatin1Char('(') + inner + QLatin1Char(')'),
                    Cp949::toUnicode(record->Mobile()), Cp949::toUnicode(record->Email()));
    panel->show();
    FPictures->ShowUserPicture(page == 1 ? QStringLiteral("T") : QString(), Cp949::toUnicode(record->UID()));
}

void TUserPanels::ClosePanel(int page)
{
    if (page != 0 && page != 1)
        return;
    PanelOf(page)->ClearAndHide();
    // With no record left, Lbl_Info_NameClick has nothing to open for this page.
    FInfo[page].clear();
}

void TUserPanels::Lbl_Info_NameClick()
{
    // Both panels share this slot, so the current page tells which record is meant. Without the
    // hook, -1 matches neither page and nothing happens, whereas ShowSelectedUserInfo falls back
    // to page 0.
    const int page = FHooks.CenterPageIndex ? FHooks.CenterPageIndex() : -1;
    if (page == 0) {
        // On the buddy tab a person in state 9 is displayed, but a click on the name opens no
        // message window. The team tab makes no such distinction.
        const int tag = FPnl_UInfo->NameTag();
        if (!FInfo[0].empty() && (tag == 2 || tag == 7) && FHooks.OpenSendMsgWindow)
            FHooks.OpenSendMsgWindow(FInfo[0]);
    } else if (page == 1) {
        if (!FInfo[1].empty() && FHooks.OpenSendMsgWindow)
            FHooks.OpenSendMsgWindow(FInfo[1]);
    }
}

void TUserPanels::Img_BuddyView_YouClick(TUserInfoPanel *panel)
{
    const QString file = FPictures->KeptLocalPath();
    // The default picture does not open the viewer, and neither does a kept file that has since
    // been deleted from the disk.
    if (panel->PictureView().ShowsPicture() && !file.isEmpty() && QFile::exists(file) && FHooks.ShowViewPicture)
        FHooks.ShowViewPicture(file);
}
