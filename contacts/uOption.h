#pragma once
// TFrm_Option ("환경 설정"): every setting of the messenger in one window of eleven pages over
// one settings value. Apply (and OK) writes the pages into the user record; closing hands the
// changed flag to the main window, which applies and stores the settings. One window at a
// time; the main window forwards the answers about who holds the user as a buddy to it.

#include "contacts/options/OptionPage.h"
#include "core/uModalFormBase.h"

#include <array>

class QButtonGroup;
class QStackedWidget;
class QTimer;
class TBuddyInfo;
class TOptionCommonPage;
class TOptionActionPage;
class TOptionBuddyPage;
class TOptionPrivacyPage;
class TOptionNotifyPage;
class TOptionSoundPage;
class TOptionMessagePage;
class TOptionAudioPage;
class TOptionMoreSourcesPage;
class TOptionMenuPage;
class TOptionNoteTextPage;

class TFrm_Option final : public TModalFormBase
{
    Q_OBJECT
public:
    enum TPage {
        pgCommon,
        pgAction,
        pgBuddy,
        pgPrivacy,
        pgNotify,
        pgSound,
        pgMessage,
        pgAudioChat,
        pgMoreSources,
        pgMenuSetting,
        pgNoteText,
        PageCount
    };

    TFrm_Option(QWidget *AOwner, const TOptionEnvironment &environment);
    ~TFrm_Option() override;

    static TFrm_Option *FindOpen();

    void ReceiveRefBuddyList(int Index, int Count, const TBuddyInfo &Buddy, const QByteArray &Code);
    // Nothing is shown of the users who block the user.
    void ReceiveRefBlockBuddyList(const TBuddyInfo &Buddy, const QByteArray &Code)
    {
        Q_UNUSED(Buddy);
        Q_UNUSED(Code);
    }
    void ChangeLoginState() override;

    void SelectPage(int index);
    int PageIndex() const;
    bool Changed() const { return FChanged; }

    void Btn_ApplyClick();
    void MImg_OKClick();
    void MImg_OK_R_DefautClick();

    TOptionCommonPage *CommonPage;
    TOptionActionPage *ActionPage;
    TOptionBuddyPage *BuddyPage;
    TOptionPrivacyPage *PrivacyPage;
    TOptionNotifyPage *NotifyPage;
    TOptionSoundPage *SoundPage;
    TOptionMessagePage *MessagePage;
    TOptionAudioPage *AudioPage;
    TOptionMoreSourcesPage *MoreSourcesPage;
    TOptionMenuPage *MenuPage;
    TOptionNoteTextPage *NoteTextPage;

    QStackedWidget *PC_Option;
    QPushButton *Btn_Common, *Btn_Action, *Btn_Buddy, *Btn_Notify, *Btn_Sound, *Btn_Message, *Btn_AudioChat,
        *Btn_MenuSetting;
    QPushButton *Btn_Apply, *MImg_OK, *MImg_OK_R_Defaut, *Btn_Close;
    QTimer *Tm_Start;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildPages();
    void BuildSideButtons(QWidget *side);
    void ShowError(const QString &text);
    bool LoggedIn() const;
    // The main window the dialog opens over (its owner's window without one).
    QWidget *MainWindow() const;

    TOptionEnvironment FEnvironment;
    std::array<TOptionPage *, PageCount> FPages{};
    QButtonGroup *FPageButtons;
    bool FChanged = false;
    bool FClosing = false;
    bool FPlaced = false;
};
