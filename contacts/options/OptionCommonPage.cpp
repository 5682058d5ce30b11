/*
 * Builds the general settings page and moves values between its widgets and the settings record.
 * Load fills what does not depend on the login, ChangeLoginState fills the double-click service,
 * and Store reads the widgets back. Reset and the folder picker change widgets only, so their
 * effect reaches the settings through Store.
 */
#include "contacts/options/OptionCommonPage.h"

#include "core/CommonClass.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TOptionCommonPage::TOptionCommonPage(const TOptionEnvironment &environment, QWidget *parent)
    : TOptionPage("TS_Common", parent)
    , FEnvironment(environment)
{
    Chb_Autorun = AddCheck(Column, "Chb_Autorun", QStringLiteral("Windows를 시작할 때 자동으로 실행"));
    Chb_OpenForm = AddCheck(Column, "Chb_OpenForm", QStringLiteral("시작할 때 메신저 창 열기"));
    Chb_AutoLogin = AddCheck(Column, "Chb_AutoLogin", QStringLiteral("인터넷에 연결되면 자동으로 로그인"));
    Chb_AutoAway =
        AddCheck(Column, "Chb_AutoAway", QStringLiteral("다음 시간동안 사용하지 않으면 [자리 비움]으로 표시"));
    auto *awayRow = new QHBoxLayout;
    // Store passes the same 1, 99 and 1 when it reads this field, so change the two places
    // together.
    Edt_AutoAwayValue = MakeNumberEdit("Edt_AutoAwayValue", 1, 99, 1);
    awayRow->addSpacing(20);
    awayRow->addWidget(Edt_AutoAwayValue);
    awayRow->addWidget(new QLabel(QStringLiteral("분"), this));
    awayRow->addStretch(1);
    Column->addLayout(awayRow);
    Chb_AutoLock = AddCheck(Column, "Chb_AutoLock", QStringLiteral("[자리 비움] 표시 후 메신저 잠금"));
    // Locking follows the away display, so its box can be used only while automatic away is
    // ticked.
    connect(Chb_AutoAway, &QCheckBox::toggled, Chb_AutoLock, &QWidget::setEnabled);

    AddLabel(Column, "Lbl_DefaultService", QStringLiteral("사용자를 두 번 누르면"));
    // The order of the items is part of the stored format: Store saves the position plus one. The
    // 3 in ChangeLoginState is the number of items here.
    Cb_DefaultService = AddCombo(Column, "Cb_DefaultService",
                                 {QStringLiteral("쪽지 보내기"), QStringLiteral("대화 하기"), QStringLiteral("미니대화 하기")});

    AddLabel(Column, "Lbl_Userinfo", QStringLiteral("마이리스트 / 조직도"));
    Chb_Userinfo = AddCheck(Column, "Chb_Userinfo", QStringLiteral("사용자 선택시 표시하기"));
    Chb_Teaminfo = AddCheck(Column, "Chb_Teaminfo", QStringLiteral("사용자 선택시 표시하기"));

    AddLabel(Column, "Lbl_FileFolder", QStringLiteral("받은 파일 폴더"));
    auto *folderRow = new QHBoxLayout;
    Edt_FileFolder = new QLineEdit(this);
    Edt_FileFolder->setObjectName(QStringLiteral("Edt_FileFolder"));
    // The path can't be typed; it changes only through Load, Reset and the picker.
    Edt_FileFolder->setReadOnly(true);
    MImg_ChangeFileFolder = new QPushButton(QStringLiteral("변경"), this);
    MImg_ChangeFileFolder->setObjectName(QStringLiteral("MImg_ChangeFileFolder"));
    folderRow->addWidget(Edt_FileFolder, 1);
    folderRow->addWidget(MImg_ChangeFileFolder);
    Column->addLayout(folderRow);
    Chb_FileFolderDefault = AddCheck(Column, "Chb_FileFolderDefault",
                                     QStringLiteral("파일 받기시 폴더 선택을 하지 않고 설정된 폴더로 바로 저장합니다."));
    Chb_FileFolderOpen =
        AddCheck(Column, "Chb_FileFolderOpen", QStringLiteral("파일 다운로드 후 자동으로 폴더를 엽니다."));
    Chb_FileFormClose =
        AddCheck(Column, "Chb_FileFormClose", QStringLiteral("파일 다운로드 후 자동으로 창을 닫습니다."));
    Column->addStretch(1);
    connect(MImg_ChangeFileFolder, &QPushButton::clicked, this, &TOptionCommonPage::MImg_ChangeFileFolderClick);
}

void TOptionCommonPage::Load(const TOptionSettings &s)
{
    Chb_Autorun->setChecked(s.AutoRun3);
    Chb_OpenForm->setChecked(s.OpenForm);
    Chb_AutoLogin->setChecked(s.AutoLogin3);
    Chb_AutoAway->setChecked(s.AutoAway);
    Chb_AutoLock->setChecked(s.AutoLock);
    // Set directly because toggled is emitted only on a change: if the away box was already
    // unticked, loading false would emit nothing and leave the lock box enabled.
    Chb_AutoLock->setEnabled(s.AutoAway);
    Edt_AutoAwayValue->setText(QString::number(s.AutoAwayTime));
    Chb_Userinfo->setChecked(s.UserInfoShow);
    Chb_Teaminfo->setChecked(s.TeamUserInfoShow);
    // Kept for Reset, which goes back to the folder last loaded and not to a fixed default.
    FStoredFolder = s.FileFolder;
    Edt_FileFolder->setText(s.FileFolder);
    Chb_FileFolderDefault->setChecked(s.FileFolderDefault);
    Chb_FileFolderOpen->setChecked(s.FileFolderOpen);
    Chb_FileFormClose->setChecked(s.FileFormClose);
}

void TOptionCommonPage::ChangeLoginState(const TOptionSettings &s, bool loggedIn)
{
    // The stored value counts from 1 and the combo box from 0, so the third service is item 2 and
    // is stored as 3. While logged out the first item is shown, whatever is stored.
    Cb_DefaultService->setCurrentIndex(loggedIn ? OptionRules::ItemOfStored(s.DefaultService5, 3, 0) : 0);
    Cb_DefaultService->setEnabled(loggedIn);
}

void TOptionCommonPage::Store(TOptionSettings &s, bool loggedIn) const
{
    s.AutoRun3 = Chb_Autorun->isChecked();
    s.OpenForm = Chb_OpenForm->isChecked();
    s.AutoLogin3 = Chb_AutoLogin->isChecked();
    s.FileFolder = Edt_FileFolder->text();
    s.FileFolderDefault = Chb_FileFolderDefault->isChecked();
    s.FileFolderOpen = Chb_FileFolderOpen->isChecked();
    s.FileFormClose = Chb_FileFormClose->isChecked();
    s.UserInfoShow = Chb_Userinfo->isChecked();
    s.TeamUserInfoShow = Chb_Teaminfo->isChecked();
    s.AutoAway = Chb_AutoAway->isChecked();
    s.AutoAwayTime = OptionRules::NumberOr(Edt_AutoAwayValue->text(), 1, 99, 1);
    // The tick is stored even while the box is disabled, so switching automatic away off does not
    // lose it.
    s.AutoLock = Chb_AutoLock->isChecked();
    // While logged out the combo box shows a forced first item; storing it would replace a saved 3
    // with 1.
    if (loggedIn)
        s.DefaultService5 = quint8(Cb_DefaultService->currentIndex() + 1);
}

// The away minutes, the tick of the lock box and the double-click service keep what they show.
// Ticking automatic away also enables the lock box through the toggled connection.
void TOptionCommonPage::Reset()
{
    Chb_Autorun->setChecked(true);
    Chb_OpenForm->setChecked(true);
    Chb_AutoLogin->setChecked(true);
    Chb_AutoAway->setChecked(true);
    Chb_Userinfo->setChecked(false);
    Chb_Teaminfo->setChecked(false);
    Edt_FileFolder->setText(FStoredFolder);
    Chb_FileFolderDefault->setChecked(false);
    Chb_FileFolderOpen->setChecked(false);
    Chb_FileFormClose->setChecked(false);
}

void TOptionCommonPage::MImg_ChangeFileFolderClick()
{
    TCommonClass::ForceDir(Edt_FileFolder->text());
    // The main window must not cover the picker while it is open.
    auto *main = dynamic_cast<QWidget *>(FEnvironment.Context.Main);
    const bool wasOnTop = main && main->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    auto setOnTop = [main](bool onTop) {
        // Qt hides a window when its flags change, so visibility is read first and a visible
        // window is shown again. A hidden one stays hidden.
        const bool visible = main->isVisible();
        main->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (visible)
            main->show();
    };
    if (wasOnTop)
        setOnTop(false);
    QString chosen;
    const QPoint corner = window()->pos();
    // The picker is placed slightly inside the options window: a window at 200, 100 gives 210,
    // 130. If it returns false, the folder shown stays as it was.
    if (TCommonClass::BrowseForFolder(window(), QStringLiteral("받은 파일을 저장할 폴더를 선택하세요."),
                                      Edt_FileFolder->text(), chosen, corner.x() + 10, corner.y() + 30, true))
        Edt_FileFolder->setText(chosen);
    // Runs after a choice and after a cancel alike, so the main window gets its flag back either
    // way.
    if (wasOnTop)
        setOnTop(true);
}
