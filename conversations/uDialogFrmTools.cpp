// The chat window's input tool bar: the font tools that shape the user's lines, the emoticon and
// flash-emoticon pickers, the window shake sent to the participants, the view's scroll button and
// saving the talk to a file.
#include "conversations/uDialogFrm.h"

#include "conversations/ChatShake.h"
#include "conversations/EmoticonPicker.h"
#include "conversations/FlatButton.h"
#include "conversations/FontToolBar.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/Emoticon.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uMyDialogs.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Whether what was appended to fd is on the disk. A file system that cannot sync (EINVAL) has
// nothing more to give; any other failure (EIO: the disk refused the pages) means the talk may
// never arrive, though every write was counted whole.
bool SyncedToDisk(int fd, QString &reason)
{
    // The sync is repeated while a signal interrupts it. The reason is filled in on failure alone,
    // from errno before another call can change it.
    int result = 0;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINVAL)
        return true;
    reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QPushButton *BarButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    QPushButton *button = FlatToolButton(parent, name, text, hint);
    // Width follows the text length: the two letters of "저장" give 34 pixels, a single symbol such
    // as "☺" gives 22.
    button->setFixedSize(text.size() > 1 ? 34 : 22, 22);
    return button;
}

// Without a skin object the answer is true; it is false when the object exists but has no current
// skin.
bool SkinInUse()
{
    const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    return !skins || skins->Current();
}

} // namespace

// MREdt_Contents must exist before this runs, as the font bar is built on it. The shake state,
// both timers and the file choosers are created here too, so the click and receive handlers depend
// on this call.
void TFrm_Dialog::BuildToolBar(QWidget *ToolBar)
{
    // One row at top 4 from left 5; 3 pixels after the font tools.
    auto *bar = new QHBoxLayout(ToolBar);
    bar->setContentsMargins(5, 4, 0, 0);
    bar->setSpacing(0);
    FontBar = new TFontToolBar(ToolBar, MREdt_Contents, ChatFont, ChatColor);
    // Asked at the time of use, so a changed default font is picked up. A font sized in pixels
    // reports a point size of -1, which leads to 9.0.
    FontBar->DefaultSize = [this] {
        const QFont font = FContext.Main ? FContext.Main->Lbl_DefaultWriteFont() : QFont();
        return font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    };
    FontBar->Suppressed = [this] {
        return Sending;
    };
    FontBar->MayFocusEditor = [this] {
        return isVisible() && Pnl_ContentsSend->isEnabled() && MREdt_Contents->isVisible();
    };
    FontBar->ShowFont(font().family());
    bar->addWidget(FontBar);
    bar->addSpacing(3);
    QPushButton *emoticon = BarButton(ToolBar, "MImg_Emoticon", QStringLiteral("☺"), QStringLiteral("이모티콘"));
    QPushButton *flashcon = BarButton(ToolBar, "MImg_Flashcon", QStringLiteral("✶"), QStringLiteral("플래시콘"));
    // It stays in the layout, but a hidden button takes up no room there.
    flashcon->hide();
    QPushButton *shake = BarButton(ToolBar, "MImg_Shake", QStringLiteral("≋"), QStringLiteral("대화창 흔들기"));
    QPushButton *scroll = BarButton(ToolBar, "Mimg_Scroll", QStringLiteral("⇣"), QStringLiteral("스크롤바 고정"));
    scroll->setProperty("Tag", 0);
    QPushButton *save = BarButton(ToolBar, "MBImg_SaveTalk", QStringLiteral("저장"), QStringLiteral("대화저장"));
    // The order in this list is the order on screen, which differs from the order of creation.
    for (QPushButton *b : {shake, emoticon, flashcon, scroll, save})
        bar->addWidget(b);
    bar->addStretch();
    connect(emoticon, &QPushButton::clicked, this, &TFrm_Dialog::MImg_EmoticonClick);
    connect(flashcon, &QPushButton::clicked, this, &TFrm_Dialog::MImg_FlashconClick);
    connect(shake, &QPushButton::clicked, this, &TFrm_Dialog::MImg_ShakeClick);
    connect(scroll, &QPushButton::clicked, this, &TFrm_Dialog::Mimg_ScrollClick);
    connect(save, &QPushButton::clicked, this, &TFrm_Dialog::MBImg_SaveTalkClick);

    ShakeState = new TWindowShake(this);
    ShakeState->OnFirstStep = [] {
        if (UserInfo && UserInfo->SoundInfo())
            UserInfo->SoundInfo()->Play(TSoundInfo::SHAKE_DIALOG);
    };
    Tm_Refresh_Shake = new QTimer(this);
    Tm_Refresh_Shake->setObjectName(QStringLiteral("Tm_Refresh_Shake"));
    Tm_Refresh_Shake->setInterval(10000);
    // The timer stops itself at its first timeout, so isActive() means that the last shake was
    // sent less than 10 seconds ago.
    connect(Tm_Refresh_Shake, &QTimer::timeout, Tm_Refresh_Shake, &QTimer::stop);
    Tm_PlayFlashcon = new QTimer(this);
    Tm_PlayFlashcon->setObjectName(QStringLiteral("Tm_PlayFlashcon"));
    Tm_PlayFlashcon->setInterval(10);
    connect(Tm_PlayFlashcon, &QTimer::timeout, Tm_PlayFlashcon, &QTimer::stop);

    // Held in a member, so the dialog can be replaced by another function. A cancelled dialog
    // gives an empty list.
    ChooseFiles = [](QWidget *owner) {
        TMyOpenDialog dialog(owner);
        dialog.Options |= TMyOpenDialog::ofAllowMultiSelect;
        dialog.Filter = QStringLiteral("모든 파일 (*.*)|*.*");
        dialog.DefaultExt = QStringLiteral("*.*");
        return dialog.Execute() ? dialog.Files : QStringList();
    };
    ChooseSaveFile = [](QWidget *owner, const QString &proposed, QString &fileName, int &filterIndex) {
        TMySaveDialog dialog(owner);
        dialog.DefaultExt = QStringLiteral("*.txt");
        // The order of the filters matters: the text format has index 1 and RTF has index 2, the
        // number AppendTalk tests for.
        dialog.Filter = QStringLiteral("텍스트 문서 (*.txt)|*.txt|RTF 문서 (*.rtf)|*.Rtf");
        dialog.FileName = proposed;
        // On cancel the caller's file name and filter index stay untouched.
        if (!dialog.Execute())
            return false;
        fileName = dialog.FileName;
        filterIndex = dialog.FilterIndex;
        return true;
    };
}

// --- Emoticons and flash emoticons ---

QWidget *TFrm_Dialog::MImg_EmoticonClick()
{
    auto *picker = new TFrm_Emoticon(
        this, [this](const QString &code) { return EmoticonSelected(code); }, FContext.Main);
    // The button is looked up by object name, so the name given in BuildToolBar and the one here
    // must change together.
    picker->PlaceAbove(findChild<QPushButton *>(QStringLiteral("MImg_Emoticon")), Pnl_ContentsMenu);
    picker->show();
    return picker;
}

QWidget *TFrm_Dialog::EmoticonSelected(const QString &Code)
{
    // A null result tells the picker's callback that nothing was inserted; otherwise the chat
    // window itself is returned.
    if (Code.isEmpty())
        return nullptr;
    TEmoticon::InsertEmoticonByCode(MREdt_Contents, Code);
    return this;
}

void TFrm_Dialog::MImg_FlashconClick()
{
    auto *picker = new TFrm_Flashcon(
        this, [this](const QString &name) { return FlashconSelected(name); }, FContext.Main);
    picker->PlaceAbove(findChild<QPushButton *>(QStringLiteral("MImg_Flashcon")), Pnl_ContentsMenu);
    picker->show();
}

QWidget *TFrm_Dialog::FlashconSelected(const QString &Name)
{
    if (Name.isEmpty())
        return nullptr;
    const int online = OnlineParticipantCount();
    // The message appears if nobody is online, except in a group window. There, three offline
    // members give no message and nothing is sent, yet the window is returned as for a success.
    if (online == 0 && !(PartnerId.isEmpty() && ParticipantCount() > 0)) {
        WriteSystemLine(QStringLiteral("대화 참여자가 없습니다."), true);
        return nullptr;
    }
    QByteArrayList ids;
    for (const TBuddyInfo &b : SessionMembers)
        if (!b.UID().isEmpty() && IsOnlineStatus(b.StatusCode()))
            ids << b.UID();
    // The user's own id is added in any case, so the list is not empty even without a receiver.
    // That is why the sending depends on online and not on the list.
    ids << OwnId();
    if (online > 0)
        FContext.Main->SendPFC("0", FieldIds(ids), "2", QByteArray(), SessionCode, Name.toUtf8());
    return this;
}

void TFrm_Dialog::ReceivePFC(const QByteArray &Code, const QByteArray &SenderId, const QByteArray &Name,
                             const QByteArray &SessionCode, const QByteArray &)
{
    if (SessionCode != this->SessionCode || Code != "0" || Name.isEmpty())
        return;
    // The flash-emoticon table is empty: what arrives is kept, nothing plays it.
    LastFlashconSender = Cp949::fromUnicode(QString::fromUtf8(SenderId));
    LastFlashconName = QString::fromUtf8(Name);
    Tm_PlayFlashcon->start();
}

// --- Shake ---

void TFrm_Dialog::MImg_ShakeClick()
{
    if (!ReachableOrSay())
        return;
    if (Tm_Refresh_Shake->isActive()) {
        FContext.Inform(this, QStringLiteral("대화창 흔들기를 할 수 있는 간격은 10초입니다."));
        return;
    }
    Tm_Refresh_Shake->start();
    QByteArray code;
    // LineTargets fills in code as well, so it has to run before the message is put together.
    const QByteArrayList ids = LineTargets(code);
    if (!ids.isEmpty())
        FContext.Main->SendSHK(code, FieldIds(ids), "2", QByteArray(), SessionCode);
}

// Picks the receivers and the matching Code. With members a and b, a whisper to b gives "10" and
// the ids b and own; without a whisper it is "0" and a, b and own.
QByteArrayList TFrm_Dialog::LineTargets(QByteArray &Code)
{
    Code = "0";
    QByteArrayList ids;
    const QByteArray whisper = Cb_Man2Man->currentIndex() > 0 ? Cb_Man2Man->currentData().toByteArray() : QByteArray();
    // A whisper choice that is no longer among the members counts as none, and the line goes to
    // all of them.
    if (!whisper.isEmpty() && FindMember(whisper)) {
        Code = "10";
        ids << whisper;
    } else {
        // Offline participants too: the server keeps nothing, but the list is the session's.
        for (const TBuddyInfo &b : SessionMembers)
            if (!b.UID().isEmpty())
                ids << b.UID();
    }
    // The own id is added to a list that already has a receiver, so an empty result still tells
    // the caller that there is nobody to send to.
    if (!ids.isEmpty())
        ids << OwnId();
    return ids;
}

void TFrm_Dialog::ReceiveSHK(const QByteArray &Code, const QByteArray &SenderId, const QByteArray &SessionCode,
                             const QByteArray &)
{
    // Both codes LineTargets can produce are accepted: a shake sent to all and one sent as a
    // whisper.
    if (SessionCode != this->SessionCode || (Code != "0" && Code != "10"))
        return;
    Shake(Cp949::fromUnicode(QString::fromUtf8(SenderId)));
}

void TFrm_Dialog::Shake(const QByteArray &UserId)
{
    // A shake that arrives while one is running is dropped entirely, without a line or a popup.
    if (ShakeState->Running())
        return;
    KeepHidden = false;
    // Noted before the window is brought up, because the popup at the end is meant for a window
    // that was hidden.
    const bool wasVisible = isVisible();
    if (!wasVisible)
        ShowMinimizedNoActivate();
    Notify(true);
    ShakeState->Start();
    QString name;
    // The user's own entries are kept out of SessionMembers, so his name has to come from
    // UserInfo.
    if (UserId == OwnId()) {
        name = UserInfo ? UserInfo->UserName : QString();
    } else if (const TBuddyInfo *member = FindMember(UserId)) {
        TBuddyInfoList::GetNameWithOrg(member, name);
    }
    // An unknown sender has shaken the window by now, but there is no name to write a line with.
    if (name.isEmpty())
        return;
    WriteSystemLine(name + QStringLiteral("님이 대화창을 흔듭니다."), true);
    LastSenderId.clear();
    if (!wasVisible)
        FContext.Main->ShowNotifyPopup(true, false, 3, name + QStringLiteral("님이\r\n대화창을 흔듭니다."),
                                       std::make_shared<QString>(Key), false);
}

// --- Scroll button and saving the talk ---

void TFrm_Dialog::Mimg_ScrollClick()
{
    if (!SkinInUse())
        return;
    auto *button = findChild<QPushButton *>(QStringLiteral("Mimg_Scroll"));
    // Flipped first; the hint, symbol, Tag and picture below all describe the new state. Tag is
    // its inverse, 0 while scrolling is automatic.
    AutoScroll = !AutoScroll;
    button->setToolTip(AutoScroll ? QStringLiteral("스크롤바 고정") : QStringLiteral("스크롤바 자동"));
    button->setText(AutoScroll ? QStringLiteral("⇣") : QStringLiteral("⇅"));
    button->setProperty("Tag", AutoScroll ? 0 : 1);
    const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    const QPixmap picture = skins ? skins->LoadPicture(AutoScroll ? QStringLiteral("BTN_DIALOG_SCROLLAUTO")
                                                                  : QStringLiteral("BTN_DIALOG_SCROLLMANU"))
                                  : QPixmap();
    // The skin's picture replaces the arrow. If there is none, the symbol set above stays visible.
    if (!picture.isNull()) {
        button->setText(QString());
        button->setIcon(picture);
    }
    AfterViewChange();
}

QString TFrm_Dialog::SaveTalkName(const QDateTime &Now, const QString &UserName)
{
    // The name comes from the server: it must not lead the proposal into another folder.
    QString name = UserName;
    // Separators of both kinds and control characters become underscores: the user name "a/b"
    // makes the proposal end in "_a_b".
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return Now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_') + name;
}

// Adds the talk to the end of the file and returns true once it is fully written and synced.
// Otherwise it tries to undo the append, logs the reason and passes it on in Error, which may be
// null.
bool TFrm_Dialog::AppendTalk(const QString &FileName, int FilterIndex, const QString &PlainText, const QByteArray &Rtf,
                             QString *Error)
{
    // Index 2 writes the RTF unchanged. Any other index writes UTF-8 text with three line breaks
    // in front, which set it apart from a talk saved earlier in the same file.
    const QByteArray bytes = FilterIndex == 2 ? Rtf : QByteArray("\r\n\r\n\r\n") + PlainText.toUtf8();
    QString reason;
    const auto fail = [&](const QString &why) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Dialog.AppendTalk > ") + FileName + QStringLiteral(": ") + why);
        if (Error)
            *Error = why;
        return false;
    };
    // Unbuffered: every count is the OS's own, so a short append (a full disk, a file-size limit)
    // is seen here instead of being lost in the flush at close.
    QFile file(FileName);
    // Has to be asked before opening, since opening creates a missing file and the answer would
    // then be true every time.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file.errorString());
    // The length before the append is the mark to which a failed save is cut back.
    const qint64 oldSize = file.size();
    qint64 written = 0;
    // A write may take less than it was offered: if 60 of 100 bytes go in, the next round offers
    // the remaining 40 from position 60.
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        // Zero counts as a failure too, or the loop would go on without end on a file that takes
        // nothing more.
        if (n <= 0) {
            reason = n == 0 ? QStringLiteral("nothing written") : file.errorString();
            break;
        }
        written += n;
    }
    // The sync is tried after a complete write alone, so a reason from the loop is not
    // overwritten.
    if (written == bytes.size() && SyncedToDisk(file.handle(), reason))
        return true;
    // The talks saved before stay as they were: the part of this one that got in (or that the
    // disk would not keep) is taken back, and a file this save made is not left behind.
    if (!existed && file.remove())
        return fail(reason);
    // Reached for a file that was there before, or a new one that could not be removed. If 60
    // bytes were added to 500, it is cut back to 500; should that fail as well, the reason says
    // so.
    if (!file.resize(oldSize))
        reason += QStringLiteral("; the file could not be cut back to its old length (") + file.errorString() +
                  QLatin1Char(')');
    return fail(reason);
}

void TFrm_Dialog::MBImg_SaveTalkClick()
{
    QString fileName;
    int filterIndex = 1;
    const QString proposed = SaveTalkName(FContext.Now(), UserInfo ? UserInfo->UserName : QString());
    // A missing chooser, a cancelled dialog and an empty name all end here without a message.
    if (!ChooseSaveFile || !ChooseSaveFile(this, proposed, fileName, filterIndex) || fileName.isEmpty())
        return;
    QString error;
    // Both forms of the view are handed over, and AppendTalk writes the one that filterIndex
    // selects.
    if (!AppendTalk(fileName, filterIndex, MRedt_View->PlainText(), MRedt_View->Rtf(), &error))
        FContext.Inform(this, QStringLiteral("파일을 저장하지 못했습니다.\r\n") + error);
}
