// The handshake: the partner's records and codes, accepting, starting this side's program, the
// ready poll and the watch.
#include "core/BuddyInfoRecord.h"
#include "core/Cp949.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "plugins/Quarn/Quarn.h"
#include "plugins/common/ProgramEnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTimer>

namespace quarn {

namespace {

QString T(const char *text)
{
    return QString::fromUtf8(text);
}

TBuddyInfo Record(const std::uint8_t *bytes)
{
    TBuddyInfo buddy;
    buddy.LoadBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), PlugIn::BuddyRecordSize));
    return buddy;
}

// Codes of the handshake (the host sends 3 and 10 to 13 of its own).
enum Code {
    Request = 0,
    Withdrawn = 1,
    Ended = 3,
    Started = 10,
    NotStarted = 11,
    Started2 = 12,
    NotStarted2 = 13,
    Ready = 20,
    Refused = 21
};

} // namespace

void Tfrm_Quarn::SetPartner(const QByteArray &record)
{
    FPartner = record;
    FBuddies = {1, reinterpret_cast<const std::uint8_t *>(FPartner.constData())};
}

QByteArray Tfrm_Quarn::PartnerId() const
{
    return FPartner.size() == PlugIn::BuddyRecordSize ? Record(FBuddies.Records).UID() : QByteArray();
}

void Tfrm_Quarn::ReceiveBuddies(const TPlugInRecordList *list)
{
    if (!list || list->Count != 1 || !list->Records) {
        CloseWithMessage("선택된 사용자 정보가 올바르지 않습니다. 창을 닫습니다.");
        return;
    }
    const TBuddyInfo buddy = Record(list->Records);
    if (!plugin::IsOnlineCode(buddy.StatusCode())) {
        CloseWithMessage("선택된 사용자는 온라인 상태가 아닙니다. 창을 닫습니다.");
        return;
    }
    SetPartner(QByteArray(reinterpret_cast<const char *>(list->Records), PlugIn::BuddyRecordSize));
    Lbl_State->setText(Cp949::toUnicode(buddy.Name()) + T("님의 응답을 기다립니다."));
    plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCH, reinterpret_cast<std::intptr_t>(&FBuddies), Request);
}

void Tfrm_Quarn::ReceivePeer(const std::uint8_t *record)
{
    if (!record)
        return;
    SetPartner(QByteArray(reinterpret_cast<const char *>(record), PlugIn::BuddyRecordSize));
    Lbl_State2->setText(Cp949::toUnicode(Record(record).Name()) + T("님의 요청을 받았습니다."));
    // Only a buddy of the user (the host marks the record kind 1) is taken without asking; anyone
    // else is asked as with the box off.
    if (Chb_AutoAccept->isChecked() && Record(record).Kind() == 1) {
        FCountdown = 5;
        Tm_AutoAccept->start();
    }
}

void Tfrm_Quarn::ReceiveCode(const std::uint8_t *sender, int code)
{
    if (!sender || FPartner.isEmpty() || Record(sender).UID() != PartnerId())
        return;
    if (code == Ended) {
        StopTimers();
        close();
        return;
    }
    if (!FViewerSide) {
        if (code == Withdrawn)
            CloseWithMessage("상대방이 원격제어 요청을 취소했습니다.");
        return;
    }
    switch (code) {
    case Started:
    case Started2: {
        const QByteArray id = PartnerId();
        plugin::CallHost(SessionText(), PlugIn::PCB_SENDMEM, reinterpret_cast<std::intptr_t>(&FBuddies),
                         reinterpret_cast<std::intptr_t>(id.constData()));
        break;
    }
    case NotStarted:
    case NotStarted2:
        CloseWithMessage("상대방의 원격제어 실행이 실패했습니다.");
        break;
    case Ready:
        // A repeated ready must not start a second viewer.
        if (FViewerStarted)
            break;
        FViewerStarted = true;
        QApplication::alert(this);
        LaunchProgram();
        Lbl_State->setText(T("원격제어를 시작합니다."));
        Lbl_State2->setText(T("원격제어를 시작합니다."));
        break;
    case Refused:
        CloseWithMessage("상대방이 원격제어  요청을 거부했습니다.");
        break;
    default:
        break;
    }
}

void Tfrm_Quarn::ShowWindowCommand(int command)
{
    switch (command) {
    case 0: // SW_HIDE
        hide();
        break;
    case 2: // SW_SHOWMINIMIZED
    case 6: // SW_MINIMIZE
    case 7: // SW_SHOWMINNOACTIVE
        showMinimized();
        break;
    case 3: // SW_SHOWMAXIMIZED
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

QStringList Tfrm_Quarn::ProgramArguments(const QString &id, const QString &oneTimeName)
{
    // The relay of the deployment; the site settings name it.
    const QString relay = plugin::SiteValue(QStringLiteral("RemoteRelayAddress"));
    return {QStringLiteral("ORLINREMOTE"), id, relay, QLatin1String(RelayPort), oneTimeName};
}

QString Tfrm_Quarn::OneTimeName()
{
    // Digits only, as the time stamp the gateway and the host program took in this place; 39 of
    // them from the system's random source hold more than 128 bits, so the name cannot be guessed.
    QString name;
    name.reserve(39);
    for (int i = 0; i < 39; ++i)
        name += QChar(u'0' + char16_t(QRandomGenerator::system()->bounded(10)));
    return name;
}

void Tfrm_Quarn::LaunchProgram()
{
    const QString oneTimeName = OneTimeName();
    const QString folder = plugin::ProgramFolder(Identity().FolderName);
    if (!FViewerSide) {
        FProgram = plugin::StartProgram(folder + QLatin1String(HostProgram),
                                        ProgramArguments(Cp949::toUnicode(PartnerId()), oneTimeName));
        FAppearBy = QDeadlineTimer(AppearLimitMs);
        Tm_IsReady->start();
        return;
    }
    FProgram = plugin::StartProgram(folder + QLatin1String(ViewerProgram),
                                    ProgramArguments(Cp949::toUnicode(plugin::Globals().UserID), oneTimeName));
    Lbl_State->setText(T("원격제어를 시작합니다."));
    Lbl_State2->setText(T("원격제어를 시작합니다."));
    StartWatch(false);
}

void Tfrm_Quarn::StartWatch(bool seen)
{
    FWindowSeen = seen;
    if (!seen)
        FAppearBy = QDeadlineTimer(AppearLimitMs);
    Tm_Check_Exe->start();
}

void Tfrm_Quarn::Btn_AcceptClick()
{
    Btn_Accept->hide();
    Btn_Deny->hide();
    Chb_AutoAccept->hide();
    Tm_AutoAccept->stop();
    LaunchProgram();
}

void Tfrm_Quarn::Btn_DenyClick()
{
    plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCH, reinterpret_cast<std::intptr_t>(&FBuddies), Refused);
    close();
}

void Tfrm_Quarn::Chb_AutoAcceptClick()
{
    if (!Chb_AutoAccept->isChecked()) {
        FCountdown = 5;
        Tm_AutoAccept->stop();
        Chb_AutoAccept->setText(T("5초 후 자동 수락"));
    }
    try {
        platform::Registry registry;
        if (registry.openKey(RegistryKey(), true))
            registry.writeBool(QStringLiteral("AutoAccept"), Chb_AutoAccept->isChecked());
    } catch (...) {
    }
}

void Tfrm_Quarn::Tm_AutoAcceptTimer()
{
    if (!Chb_AutoAccept->isChecked()) {
        FCountdown = 5;
        Tm_AutoAccept->stop();
        Chb_AutoAccept->setText(T("5초 후 자동 수락"));
        return;
    }
    if (FCountdown > 0) {
        Chb_AutoAccept->setText(T("%d초 후 자동 수락").replace(QLatin1String("%d"), QString::number(FCountdown)));
        --FCountdown;
        return;
    }
    FCountdown = 5;
    Tm_AutoAccept->stop();
    Btn_AcceptClick();
}

void Tfrm_Quarn::Tm_IsReadyTimer()
{
    Tm_IsReady->stop();
    if (IsHostRunning() == 1) {
        plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCH, reinterpret_cast<std::intptr_t>(&FBuddies), Ready);
        PageControl1->setCurrentIndex(0);
        Lbl_State->setText(T("원격제어를 시작합니다."));
        Lbl_State2->setText(T("원격제어를 시작합니다."));
        StartWatch(true);
        return;
    }
    // A host program that never appears ends the session; the partner hears it from the close.
    if (FAppearBy.hasExpired()) {
        close();
        return;
    }
    Tm_IsReady->start();
}

void Tfrm_Quarn::Tm_Check_ExeTimer()
{
    // The program this session started has ended: the session ends now, also before its window
    // was seen (a viewer that could not start has told the person why in a box of its own), and
    // another instance's window does not keep it open.
    const bool ended = FProgram && !FProgram->isRunning();
    const bool running = !ended && (FViewerSide ? IsViewerRunning() : IsHostRunning()) == 1;
    if (running) {
        FWindowSeen = true;
        return;
    }
    // The watch begins once the program's window has appeared.
    if (!ended && !FWindowSeen && !FAppearBy.hasExpired())
        return;
    Tm_Check_Exe->stop();
    close();
}

} // namespace quarn
