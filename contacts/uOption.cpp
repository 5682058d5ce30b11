/*
 * Hosts the option pages in a stack, with side buttons to switch between them. Settings travel as
 * one TOptionSettings value: read from UserInfo, loaded into the pages, then on Apply collected
 * from them in turn and written back. The TPage value serves as array index, stack index and
 * button id alike, so one number selects a page everywhere. Background work in the pages is
 * stopped on a page change, on closing and on destruction. Closing reports to the main window
 * whether Apply ran.
 */
#include "contacts/uOption.h"

#include "contacts/options/OptionActionPage.h"
#include "contacts/options/OptionAudioPage.h"
#include "contacts/options/OptionBuddyPage.h"
#include "contacts/options/OptionCommonPage.h"
#include "contacts/options/OptionMenuPage.h"
#include "contacts/options/OptionMessagePage.h"
#include "contacts/options/OptionNotifyPage.h"
#include "contacts/options/OptionPrivacyPage.h"
#include "contacts/options/OptionSoundPage.h"
#include "core/UserInfo.h"
#include "core/WorkArea.h"
#include "platform/Messages.h"
#include "protocol/MainWindowServices.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

TFrm_Option::TFrm_Option(QWidget *AOwner, const TOptionEnvironment &environment)
    : TModalFormBase(AOwner, true, false, 0)
    , FEnvironment(environment)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_Option"));
    SetCaptionText(QStringLiteral("환경 설정"));
    setWindowTitle(QStringLiteral("환경 설정"));
    resize(620, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 30, 10, 8);
    auto *middle = new QHBoxLayout;
    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("Pnl_Side"));
    // Must come before SelectPage below, which uses the button group made here.
    BuildSideButtons(side);
    PC_Option = new QStackedWidget(this);
    PC_Option->setObjectName(QStringLiteral("PC_Option"));
    middle->addWidget(side);
    middle->addWidget(PC_Option, 1);
    layout->addLayout(middle, 1);
    auto *bottom = new QHBoxLayout;
    // Adds each button to the bottom row in call order; the stretch after the first one pushes the
    // other three to the right.
    auto button = [this, bottom](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        bottom->addWidget(b);
        return b;
    };
    MImg_OK_R_Defaut = button("MImg_OK_R_Defaut", QStringLiteral("기본값"));
    bottom->addStretch(1);
    MImg_OK = button("MImg_OK", QStringLiteral("확인"));
    Btn_Close = button("Btn_Close", QStringLiteral("취소"));
    Btn_Apply = button("Btn_Apply", QStringLiteral("적용"));
    layout->addLayout(bottom);
    BuildPages();

    connect(Btn_Apply, &QPushButton::clicked, this, &TFrm_Option::Btn_ApplyClick);
    connect(MImg_OK, &QPushButton::clicked, this, &TFrm_Option::MImg_OKClick);
    connect(MImg_OK_R_Defaut, &QPushButton::clicked, this, &TFrm_Option::MImg_OK_R_DefautClick);
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);

    // Without a user the pages are filled from default-constructed settings.
    const TOptionSettings settings = UserInfo ? TOptionSettings::FromUser(*UserInfo) : TOptionSettings();
    for (TOptionPage *page : FPages)
        page->Load(settings);
    // Runs after Load, so the pages already hold their values when they are told the login state.
    ChangeLoginState();
    SelectPage(pgCommon);
    Tm_Start = new QTimer(this);
    Tm_Start->setObjectName(QStringLiteral("Tm_Start"));
    Tm_Start->setSingleShot(true);
    Tm_Start->setInterval(10);
    // Fires once, after the constructor has returned to the event loop. The timer belongs to this
    // window, so it cannot fire after the window is gone.
    connect(Tm_Start, &QTimer::timeout, this, [this] { WorkArea::KeepInside(*this, MainWindow()); });
    Tm_Start->start();
}

// The pages are deleted later, by the QObject base, so the pointers in FPages are still valid
// here. This also covers a window destroyed without a close event.
TFrm_Option::~TFrm_Option()
{
    // The test workers end before the pages they post to go.
    for (TOptionPage *page : FPages)
        page->StopActivity();
}

// Each button's group id is its TPage value, so idClicked can be connected straight to SelectPage.
void TFrm_Option::BuildSideButtons(QWidget *side)
{
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    FPageButtons = new QButtonGroup(this);
    FPageButtons->setExclusive(true);
    auto button = [&](const char *name, const QString &caption, int page) {
        auto *b = new QPushButton(caption, side);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        column->addWidget(b);
        FPageButtons->addButton(b, page);
        return b;
    };
    Btn_Common = button("Btn_Common", QStringLiteral("일반"), pgCommon);
    Btn_Action = button("Btn_Action", QStringLiteral("동작"), pgAction);
    Btn_Buddy = button("Btn_Buddy", QStringLiteral("친구"), pgBuddy);
    Btn_Notify = button("Btn_Notify", QStringLiteral("알림"), pgNotify);
    Btn_Sound = button("Btn_Sound", QStringLiteral("소리"), pgSound);
    Btn_Message = button("Btn_Message", QStringLiteral("쪽지/대화"), pgMessage);
    Btn_AudioChat = button("Btn_AudioChat", QStringLiteral("음성"), pgAudioChat);
    Btn_MenuSetting = button("Btn_MenuSetting", QStringLiteral("메뉴 설정"), pgMenuSetting);
    // Just the buttons are hidden: both pages are still built, loaded and stored, and SelectPage
    // can open them by index.
    Btn_Action->hide();
    Btn_AudioChat->hide();
    column->addStretch(1);
    connect(FPageButtons, &QButtonGroup::idClicked, this, &TFrm_Option::SelectPage);
}

// Every TPage value needs a page here, because the loops over FPages call each entry without a
// null test. A new TPage value therefore also needs a line here.
void TFrm_Option::BuildPages()
{
    FPages[pgCommon] = CommonPage = new TOptionCommonPage(FEnvironment, PC_Option);
    FPages[pgAction] = ActionPage = new TOptionActionPage(FEnvironment, PC_Option);
    FPages[pgBuddy] = BuddyPage = new TOptionBuddyPage(FEnvironment, PC_Option);
    FPages[pgPrivacy] = PrivacyPage = new TOptionPrivacyPage(FEnvironment, PC_Option);
    FPages[pgNotify] = NotifyPage = new TOptionNotifyPage(PC_Option);
    FPages[pgSound] = SoundPage = new TOptionSoundPage(FEnvironment, PC_Option);
    FPages[pgMessage] = MessagePage = new TOptionMessagePage(PC_Option);
    FPages[pgAudioChat] = AudioPage = new TOptionAudioPage(
        FEnvironment, [this](const QString &text) { ShowError(text); }, this, PC_Option);
    FPages[pgMoreSources] = MoreSourcesPage = new TOptionMoreSourcesPage(PC_Option);
    FPages[pgMenuSetting] = MenuPage = new TOptionMenuPage(PC_Option);
    FPages[pgNoteText] = NoteTextPage = new TOptionNoteTextPage(PC_Option);
    // Adding in array order makes the stack index equal the TPage value: pgNotify is 4 in both.
    // Adding a page to the stack elsewhere would break that match.
    for (TOptionPage *page : FPages)
        PC_Option->addWidget(page);
    // The note text page has no side button; this signal from the message page leads to it.
    connect(MessagePage, &TOptionMessagePage::HeaderFooterAsked, this, [this] { SelectPage(pgNoteText); });
}

// Gives null when no such window is open, so the caller has to test the result.
TFrm_Option *TFrm_Option::FindOpen()
{
    return qobject_cast<TFrm_Option *>(FindForm(QStringLiteral("TFrm_Option"), QString()));
}

void TFrm_Option::ReceiveRefBuddyList(int Index, int Count, const TBuddyInfo &Buddy, const QByteArray &Code)
{
    BuddyPage->ReceiveRefBuddyList(Index, Count, Buddy, Code);
}

// A login state other than 2 counts as not logged in, and so does a missing user.
bool TFrm_Option::LoggedIn() const
{
    return UserInfo && UserInfo->LoginState == 2;
}

// Called by the constructor and again when the login state changes while the window is open. Each
// page gets freshly read settings together with the flag.
void TFrm_Option::ChangeLoginState()
{
    const TOptionSettings settings = UserInfo ? TOptionSettings::FromUser(*UserInfo) : TOptionSettings();
    const bool loggedIn = LoggedIn();
    for (TOptionPage *page : FPages)
        page->ChangeLoginState(settings, loggedIn);
    // The audio page is entered again if it is the one on view, as SelectPage does when opening
    // it.
    if (PageIndex() == pgAudioChat)
        AudioPage->Enter();
}

int TFrm_Option::PageIndex() const
{
    return PC_Option->currentIndex();
}

void TFrm_Option::SelectPage(int index)
{
    // Out-of-range values such as -1 or 11 are ignored, and the current page stays with its
    // activity running.
    if (index < 0 || index >= PageCount)
        return;
    // Stopped on all pages before the switch, so work begun on one page does not go on behind
    // another. Selecting the current page again stops its work too.
    for (TOptionPage *page : FPages)
        page->StopActivity();
    PC_Option->setCurrentIndex(index);
    // setChecked does not emit idClicked, so this does not call SelectPage again.
    if (QAbstractButton *button = FPageButtons->button(index))
        button->setChecked(true);
    else if (QAbstractButton *pressed = FPageButtons->checkedButton()) {
        // A page without a button of its own: no button stays pressed.
        FPageButtons->setExclusive(false);
        // An exclusive group refuses to release its checked button, hence the switch off and on
        // around this line.
        pressed->setChecked(false);
        FPageButtons->setExclusive(true);
    }
    if (index == pgAudioChat)
        AudioPage->Enter();
}

// Writes the pages into UserInfo and leaves the window open; without a user it does nothing, and
// FChanged stays as it was.
void TFrm_Option::Btn_ApplyClick()
{
    if (!UserInfo)
        return;
    const bool loggedIn = LoggedIn();
    // Starts from the current record, not from defaults, so a value that no page stores keeps its
    // present setting.
    TOptionSettings settings = TOptionSettings::FromUser(*UserInfo);
    // The pages write into the same value in TPage order; if two set the same field, the later
    // page wins.
    for (TOptionPage *page : FPages)
        page->Store(settings, loggedIn);
    // The record is updated before the main window is called, so code reached from there already
    // finds the new values in UserInfo.
    settings.ToUser(*UserInfo);
    if (MainWindowServices *main = FEnvironment.Context.Main) {
        if (loggedIn)
            main->ApplyViewOptions();
        main->SendUCR(OptionRules::HeaderFooterText(settings.NoteHead, settings.NoteTail));
    }
    // Set on every completed Apply, even when no value differs, and not cleared again in this
    // window.
    FChanged = true;
}

// Apply runs first, so closeEvent already sees FChanged set.
void TFrm_Option::MImg_OKClick()
{
    Btn_ApplyClick();
    close();
}

// Resets the pages and writes nothing to UserInfo itself; Apply or OK is needed for that, and
// Cancel drops the reset.
void TFrm_Option::MImg_OK_R_DefautClick()
{
    for (TOptionPage *page : FPages)
        page->Reset();
}

// A handler in the environment replaces the message box. The box opens without blocking and
// deletes itself on closing.
void TFrm_Option::ShowError(const QString &text)
{
    if (FEnvironment.ShowError) {
        FEnvironment.ShowError(text);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TFrm_Option::event(QEvent *event)
{
    if (event->type() == platform::WindowMessageEvent::type()) {
        const auto *message = static_cast<platform::WindowMessageEvent *>(event);
        // The level values arrive packed in the two message parameters and go to the audio page;
        // other window messages continue to the base class.
        if (message->Msg == TOptionAudioTests::WM_OPTION_LEVEL) {
            AudioPage->ShowLevel(qint64(message->WParam), qint64(message->LParam));
            return true;
        }
    }
    return TModalFormBase::event(event);
}

QWidget *TFrm_Option::MainWindow() const
{
    // The services interface is not itself known as a widget, so the cast asks the actual object.
    // When that fails the owner's window is used, and without an owner the result is null.
    if (auto *main = dynamic_cast<QWidget *>(FEnvironment.Context.Main))
        return main;
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void TFrm_Option::showEvent(QShowEvent *event)
{
    // The first show opens it centred over the main window; the window base then keeps it on
    // the screen. A dialog shown again stays where the user left it.
    if (!FPlaced) {
        // Set even when no main window is found, so the centring is tried once at most.
        FPlaced = true;
        if (const QWidget *main = MainWindow()) {
            QRect frame = frameGeometry();
            frame.moveCenter(main->frameGeometry().center());
            // Moves by the difference between the wanted and the present frame corner: from (100,
            // 100) to (400, 250) adds (300, 150) to pos().
            move(pos() + frame.topLeft() - frameGeometry().topLeft());
        }
    }
    TModalFormBase::showEvent(event);
}

void TFrm_Option::closeEvent(QCloseEvent *event)
{
    for (TOptionPage *page : FPages)
        page->StopActivity();
    // Close events can come more than once. The flag is set before the call, so a close triggered
    // inside ApplyOptions does not report a second time.
    if (!FClosing) {
        FClosing = true;
        // Reported on Cancel as well, with false unless Apply ran earlier; edits made after the
        // last Apply are not written.
        if (FEnvironment.Context.Main)
            FEnvironment.Context.Main->ApplyOptions(FChanged);
    }
    TModalFormBase::closeEvent(event);
}

void TFrm_Option::keyPressEvent(QKeyEvent *event)
{
    // Escape acts like Cancel: it drops unapplied edits, while settings applied earlier remain.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}
