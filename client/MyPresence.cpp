/*
 * Keeps the signed-in user's presence in the shared TUserInfo record and redraws tray, menus and
 * labels from it. A status code becomes an index into two small tables, which give the menu
 * position and the tray picture. SetMyStatus writes the record first and then updates the
 * displays, because TTrayState reads the record and not arguments. The lock flag lives in the same
 * record and overrides every tray picture while it is set. TAutoAway changes nothing in the record
 * itself: it reads status and idle time once a second and reports through its callbacks.
 */
#include "client/MyPresence.h"

#include "client/BuddyTreeModel.h"
#include "client/IdleSource.h"
#include "client/TrayIcon.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QActionGroup>
#include <QCryptographicHash>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <array>

namespace {

// Menu position by presence index, the reverse of the tags in FillStatusMenu: index 8 gives 4,
// where the item with tag 8 stands. Indexes 3 and 4 share position 1, and index 0 gives position 0
// although the item with tag 0 is hidden at position 7. Reordering the menu items means changing
// this table too.
constexpr std::array<int, StatusCount> MenuIndexes{0, 0, 3, 1, 1, 2, 5, 6, 4};
constexpr std::array<int, StatusCount> TrayImages{0, 1, 3, 4, 4, 5, 6, 7, 8};

int IndexOfStatus(const QByteArray &status)
{
    // A code outside the table falls back to index 0, so the array lookups that use this result
    // stay in range.
    const int index = StatusIndexOf(status);
    return index >= 0 && index < StatusCount ? index : 0;
}

QString StatusText(const QByteArray &status)
{
    return StatusNames[IndexOfStatus(status)];
}

} // namespace

int StatusMenuIndex(const QByteArray &status)
{
    return MenuIndexes[IndexOfStatus(status)];
}

int StatusTrayImage(const QByteArray &status)
{
    return TrayImages[IndexOfStatus(status)];
}

// CheckStatusMenuItem and MenuIndexes count positions from the start of the menu, so the menu must
// be empty when this is called. The hidden items also take up positions. Each action keeps its own
// copy of picked.
void FillStatusMenu(QMenu &menu, const std::function<void(const QByteArray &status)> &picked)
{
    // Then six mood items (tags 9 to 14) that stay hidden.
    static const std::array<std::pair<const char *, int>, 14> items{{{"온라인", 1},
                                                                     {"잠시 자리비움", 3},
                                                                     {"오래 자리비움", 5},
                                                                     {"다른 용무 중", 2},
                                                                     {"통화 중", 8},
                                                                     {"식사 중", 6},
                                                                     {"회의 중", 7},
                                                                     {"오프라인으로 표시", 0},
                                                                     {"", 9},
                                                                     {"", 10},
                                                                     {"", 11},
                                                                     {"", 12},
                                                                     {"", 13},
                                                                     {"", 14}}};
    auto *group = new QActionGroup(&menu);
    for (const auto &[text, tag] : items) {
        QAction *action = menu.addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        action->setData(tag);
        // StatusTrayImage is asked only for tags that are presence indexes; the mood tags from 9
        // up have no row in the table.
        if (tag < StatusCount)
            action->setIcon(TTrayImages::Image(StatusTrayImage(StatusCodeOf(tag))));
        action->setVisible(tag != 0 && tag < StatusCount);
        // The group is exclusive by default, so checking one item unchecks the previous one.
        group->addAction(action);
        // The init-capture makes a plain int copy of the tag; a structured binding cannot itself
        // be captured before C++20.
        QObject::connect(action, &QAction::triggered, &menu, [picked, tag = tag] {
            if (picked)
                picked(StatusCodeOf(tag));
        });
    }
}

void CheckStatusMenuItem(QMenu &menu, int menuIndex)
{
    const QList<QAction *> actions = menu.actions();
    // setChecked does not emit triggered, so showing a status here never calls picked. A position
    // outside the menu checks nothing, and the loop below still brings the bold font in line with
    // the checks.
    if (menuIndex >= 0 && menuIndex < actions.size())
        actions[menuIndex]->setChecked(true);
    // The style draws an item's picture in place of its check mark: the current status is
    // marked in bold as well.
    for (QAction *action : actions) {
        QFont font = action->font();
        font.setBold(action->isChecked());
        action->setFont(font);
    }
}

QIcon TTrayImages::Image(int index)
{
    if (index == NewNoteImage || index == LockedImage)
        return TBuddyTreeModel::PngIcon(QStringLiteral(":/tree/IL_TrayIcon_%1.png").arg(index));
    // The presence pictures are those of the buddy tree, by the status of the tray column.
    static constexpr std::array<int, 9> fromTray{6, 7, 7, 9, 11, 12, 13, 14, 15};
    // Tray picture 4 becomes tree picture 11, for example. Numbers without a row here, such as 9
    // to 16 or a negative one, get picture 7.
    return TBuddyTreeModel::ImageOf(index >= 0 && index < 9 ? fromTray[index] : 7);
}

// --- Tray ---

const QString TTrayState::TipPrefix = QStringLiteral("Tavin군 메신저 - ");

TTrayState::TTrayState(TUserInfo &user, TrayIcon &tray, QObject *parent)
    : QObject(parent)
    , FUser(user)
    , FTray(tray)
    , FTm_Loging(new QTimer(this))
    , FTm_NewMsg(new QTimer(this))
{
    FTm_Loging->setObjectName(QStringLiteral("Tm_Loging"));
    FTm_Loging->setInterval(500);
    FTm_NewMsg->setObjectName(QStringLiteral("Tm_NewMsg"));
    FTm_NewMsg->setInterval(500);
    connect(FTm_Loging, &QTimer::timeout, this, &TTrayState::Tm_LogingTimer);
    connect(FTm_NewMsg, &QTimer::timeout, this, &TTrayState::Tm_NewMsgTimer);
}

// The lock is applied before the range check, and FImage records the picture really shown, so
// ImageIndex gives 18 while locked, whatever the caller asked for.
void TTrayState::SetTrayIcon(int imageIndex, const QString &stateText)
{
    QString text = stateText;
    if (FUser.Locked) {
        imageIndex = TTrayImages::LockedImage;
        text = QStringLiteral("잠금 상태");
    }
    if (imageIndex < 0 || imageIndex >= TTrayImages::Count)
        imageIndex = 0;
    FImage = imageIndex;
    // The tip is cut to TipMax UTF-16 units with the prefix included, so a long text loses its end
    // and never the prefix.
    FTray.Show(TTrayImages::Image(imageIndex), (TipPrefix + text).left(TipMax));
}

// Stops neither blink timer: if one is running, its next tick draws over this picture.
void TTrayState::ShowStatus()
{
    SetTrayIcon(StatusTrayImage(FUser.StatusCode),
                QStringLiteral("로그인되어 있음 (") + StatusText(FUser.StatusCode) + QLatin1Char(')'));
}

void TTrayState::StartLoginBlink()
{
    // Starting from 0 makes the sequence the same for each login: the first tick counts to 1 and
    // shows picture 0, the second counts to 2 and shows picture 1.
    FLogingTag = 0;
    FTm_Loging->start();
}

void TTrayState::StopLoginBlink()
{
    // The last blink picture stays in the tray until something such as ShowStatus draws again.
    FTm_Loging->stop();
}

void TTrayState::Tm_LogingTimer()
{
    ++FLogingTag;
    SetTrayIcon(FLogingTag % 2 == 0 ? 1 : 0, QStringLiteral("로그인 하는 중"));
}

void TTrayState::SetNewMsgBlink(bool on)
{
    if (on) {
        // CheckNewMsg calls this each time it finds unread notes. Restarting a running timer would
        // put off its next tick, and frequent calls could then hold the blink still.
        if (!FTm_NewMsg->isActive())
            FTm_NewMsg->start();
        return;
    }
    FTm_NewMsg->stop();
    // The next blink starts with the new-note picture, since the first tick turns 0 into 1. The
    // tray is not redrawn here; CheckNewMsg follows with ShowStatus.
    FNewMsgTag = 0;
}

void TTrayState::Tm_NewMsgTimer()
{
    FNewMsgTag = 1 - FNewMsgTag;
    // The count is read at each tick, so the tip follows what CheckNewMsg last stored without a
    // restart of the blink.
    const QString text = QStringLiteral("새 쪽지 %1개").arg(FUser.UnreadCount);
    SetTrayIcon(FNewMsgTag ? TTrayImages::NewNoteImage : StatusTrayImage(FUser.StatusCode), text);
}

// --- Own presence, unread notes, lock ---

const QString TMyPresence::CustomStatusPrompt = QStringLiteral("내 대화명 설정하기");

TMyPresence::TMyPresence(TUserInfo &user, TTrayState &tray, THooks hooks)
    : FUser(user)
    , FTray(tray)
    , FHooks(std::move(hooks))
{}

// SetMessengerLock passes the record's own fields, so both references may alias what is assigned
// below. That works because each right-hand side is a complete new value before the assignment.
// The record has to be written before ShowStatus and the hooks, which rely on the new status.
void TMyPresence::SetMyStatus(const QByteArray &status, const QString &statusMessage)
{
    // Outside login state 2 the requested status is ignored and "OFF" is stored.
    FUser.StatusCode = FUser.LoginState == 2 ? NormalizeStatus(status) : QByteArray("OFF");
    // A message of blanks alone is stored as empty, which brings up the prompt line below; any
    // other message keeps its outer blanks.
    FUser.StatusMessage = statusMessage.trimmed().isEmpty() ? QString() : statusMessage;
    if (FHooks.CheckStatusMenus)
        FHooks.CheckStatusMenus(StatusMenuIndex(FUser.StatusCode));
    FTray.ShowStatus();
    if (FHooks.ShowLabels)
        FHooks.ShowLabels(FUser.UserName, QLatin1Char('(') + StatusText(FUser.StatusCode) + QLatin1Char(')'),
                          FUser.StatusMessage.isEmpty() ? CustomStatusPrompt : FUser.StatusMessage);
    if (FHooks.BroadcastMyStatus)
        FHooks.BroadcastMyStatus();
}

void TMyPresence::CheckNewMsg(bool showPopup)
{
    try {
        // The count is fetched before anything is changed, so if the hook throws, the stored
        // count, the blink and the pop-up are untouched.
        const int count = FHooks.GetUnreadCount ? FHooks.GetUnreadCount() : 0;
        FUser.UnreadCount = count;
        if (count <= 0) {
            FTray.SetNewMsgBlink(false);
            FTray.ShowStatus();
            if (FHooks.CloseUnreadPopup)
                FHooks.CloseUnreadPopup();
            return;
        }
        FTray.SetNewMsgBlink(true);
        // An open pop-up gets its text renewed even when showPopup is false, so it does not go on
        // showing an old count.
        const bool open = FHooks.UnreadPopupOpen && FHooks.UnreadPopupOpen();
        if (!showPopup && !open)
            return;
        const QString text = count == 1 ? QStringLiteral("%1님이 보낸 쪽지가 있습니다.")
                                              .arg(FHooks.TopUnreadSender ? FHooks.TopUnreadSender() : QString())
                                        : QStringLiteral("읽지 않은 쪽지가 %1개 있습니다.").arg(count);
        if (FHooks.ShowUnreadPopup)
            FHooks.ShowUnreadPopup(text);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.CheckNewMsg > ") + e.what());
    }
}

bool TMyPresence::HasPasswordHash() const
{
    // Computed once, at the first call. Hex digits may come in either case, hence the comparison
    // without regard to case.
    static const QString emptyPasswordDigest =
        QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex());
    return !PasswordHash.isEmpty() && PasswordHash.compare(emptyPasswordDigest, Qt::CaseInsensitive) != 0;
}

bool TMyPresence::CanLock() const
{
    return HasPasswordHash() || bool(FHooks.AskServerToVerify);
}

// This does not check a password: unlocking is for callers that have done so, like TryUnlock and
// ServerVerified, or for a logout. A call that asks for the present state returns true without
// running a hook. False means only that locking was refused because CanLock said no.
bool TMyPresence::SetMessengerLock(bool lock, bool keep)
{
    if (FUser.Locked == lock)
        return true;
    if (lock && !CanLock())
        return false;
    // Set before SetMyStatus, because SetTrayIcon reads the flag to choose between the lock
    // picture and the status picture.
    FUser.Locked = lock;
    // The tray shows the lock with the presence. Between the tries of a sign-in again there is no
    // presence: the status would turn offline and close the session's windows the person's way,
    // with their questions, on the way to the sign-out's own close.
    if (FUser.LoginState == 2)
        SetMyStatus(FUser.StatusCode, FUser.StatusMessage);
    if (lock) {
        FSavedPassword = FUser.Password;
        if (FHooks.LoginFormOnLock)
            FHooks.LoginFormOnLock(true);
        if (FHooks.ApplyLockToWindows)
            FHooks.ApplyLockToWindows(true);
        if (FHooks.StoreLock)
            FHooks.StoreLock(true);
        return true;
    }
    // With keep, neither the login form nor the stored lock is touched, so what StoreLock(true)
    // was told is not taken back here.
    if (!keep) {
        // An empty copy is not written back, so it cannot wipe a password the record still holds.
        if (!FSavedPassword.isEmpty())
            FUser.Password = FSavedPassword;
        if (FHooks.LoginFormOnLock)
            FHooks.LoginFormOnLock(false);
        if (FHooks.StoreLock)
            FHooks.StoreLock(false);
    }
    FSavedPassword.clear();
    // A logout's unlock (keep) opens nothing: what the lock hid stays hidden on the way out.
    if (!keep && !FCmdLineLogin && FHooks.OpenMainWindow)
        FHooks.OpenMainWindow();
    if (FHooks.ApplyLockToWindows)
        FHooks.ApplyLockToWindows(false);
    return true;
}

bool TMyPresence::TryUnlock(const QString &typedPassword)
{
    if (!FUser.Locked)
        return true;
    if (!HasPasswordHash()) {
        // No hash to compare with: an empty typed password must never open the lock.
        if (FHooks.AskServerToVerify && !typedPassword.isEmpty())
            FHooks.AskServerToVerify(typedPassword);
        // False here means not unlocked yet; the lock opens later if ServerVerified brings an
        // acceptance.
        return false;
    }
    // The typed text is hashed as UTF-8 and written as hex, the same form as PasswordHash, so the
    // two strings can be compared directly.
    const QString typed =
        QString::fromLatin1(QCryptographicHash::hash(typedPassword.toUtf8(), QCryptographicHash::Sha256).toHex());
    if (typed.compare(PasswordHash, Qt::CaseInsensitive) != 0)
        return false;
    return SetMessengerLock(false, false);
}

void TMyPresence::ServerVerified(bool accepted)
{
    // An answer that comes after the lock is already open changes nothing, and neither does a
    // rejection.
    if (accepted && FUser.Locked)
        SetMessengerLock(false, false);
}

// --- Auto-away ---

TAutoAway::TAutoAway(TUserInfo &user, IdleSource &idle, std::function<void(const QByteArray &)> sendCSN,
                     std::function<void()> lock, QObject *parent)
    : QObject(parent)
    , FUser(user)
    , FIdle(idle)
    , FSendCSN(std::move(sendCSN))
    , FLock(std::move(lock))
    , FTimer(new QTimer(this))
{
    FTimer->setObjectName(QStringLiteral("Tm_AutoAway"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TAutoAway::Tm_AutoAwayTimer);
}

void TAutoAway::SetEnabled(bool on)
{
    // A running timer is left alone, since restarting it would push back the next check.
    if (on && !FTimer->isActive())
        FTimer->start();
    else if (!on)
        FTimer->stop();
}

qint64 TAutoAway::IdleSeconds() const
{
    // Whole seconds, rounded down: 999 ms gives 0, which Tm_AutoAwayTimer takes as input within
    // the last second.
    return FIdle.IdleMs() / 1000;
}

void TAutoAway::Tm_AutoAwayTimer()
{
    if (FUser.LoginState != 2 || !FUser.AutoAway || FUser.AutoAwayTime <= 0)
        return;
    const qint64 idle = IdleSeconds();
    // With AutoAwayTime 10 the limit is 600 seconds: 599 is still below it, 600 is not. The
    // multiplication is done in 64 bits so a large setting cannot overflow. From 1 second up to
    // the limit nothing is sent, so an away status stays until there is input.
    if (idle < qint64(FUser.AutoAwayTime) * 60) {
        if (idle == 0 && FUser.StatusCode == "AAW" && FSendCSN)
            FSendCSN("ONL");
        return;
    }
    // Only "ONL" is turned into away, so a status such as a meeting is kept. The lock belongs to
    // this same step and so does not happen from another status.
    if (FUser.StatusCode == "ONL") {
        if (FSendCSN)
            FSendCSN("AAW");
        if (FUser.AutoLock && FLock)
            FLock();
    }
}

bool OpenWebPage(const QString &url, const std::function<bool(const QString &)> &openUrl)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // The scheme is tested on the parsed URL, so a relative address or one like file: is refused
    // before openUrl is reached. An empty openUrl also gives false.
    if (url.isEmpty() || !parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return openUrl && openUrl(parsed.toString());
}
