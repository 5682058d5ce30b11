// The program's commands, the messenger watch, the alarm clock and the ways the program ends.
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "core/Rtf.h"
#include "notes/CommonClassLite.h"
#include "notes/KeptNoteFiles.h"
#include "notes/MemvoSettings.h"
#include "notes/NewNote.h"
#include "notes/OrlinMemvo.h"
#include "platform/Programs.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cerrno>

namespace memvo {

namespace {

void logEvent(const QString &text)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("TFrm_Orlin_Memvo.") + text);
}

QString programName(const QString &path)
{
    return QFileInfo(path).fileName().toUpper();
}

// A command comes from the plug-in, which names the mutex, or from a start of this program, which
// names its own file: whichever copy was started (the build's, the plug-in folder's), it is this
// program. Only programs of this user reach the window at all.
bool fromMemvo(const QString &sender, const QString &ownPath)
{
    const QString name = programName(ownPath);
    return sender.toUpper() == QLatin1String(TFrm_Orlin_Memvo::MutexName) ||
           (!name.isEmpty() && programName(sender) == name);
}

QByteArray isLogonText(const QString &userId)
{
    // The messenger reads command texts as UTF-8 and counts the terminating zero.
    return (QStringLiteral("Tavin Messenger\r\n/islogon\r\n") + userId).toUtf8() + '\0';
}

} // namespace

QStringList TFrm_Orlin_Memvo::CommandLines(const QByteArray &text)
{
    const qsizetype zero = text.indexOf('\0');
    QStringList lines = QString::fromUtf8(zero >= 0 ? text.left(zero) : text).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList TFrm_Orlin_Memvo::CommandItems(const QStringList &commandLine)
{
    QStringList items;
    for (const QString &argument : commandLine) {
        const bool quoted =
            argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) && argument.endsWith(QLatin1Char('"'));
        items << (quoted ? argument.mid(1, argument.size() - 2) : argument);
    }
    return items;
}

bool TFrm_Orlin_Memvo::EndCommand(const QStringList &items)
{
    if (items.size() != 2 && items.size() != 7)
        return false;
    const QString word = items[1].toLower();
    return word == QLatin1String("/stop") || word == QLatin1String("/lock");
}

bool TFrm_Orlin_Memvo::RunQuestion(quint32 dwData, const QByteArray &data)
{
    const QStringList lines = CommandLines(data);
    return dwData == CopyDataCommand && lines.size() == 7 &&
           lines[1].compare(QLatin1String("/isrun"), Qt::CaseInsensitive) == 0;
}

bool TFrm_Orlin_Memvo::RunValuesValid() const
{
    return FIdentText == QString::fromUtf8(FEnv.IdentificationText) && FPlugInId == 4 && !FUserId.isEmpty() &&
           !FUserName.isEmpty();
}

bool TFrm_Orlin_Memvo::ParseCommand(const QByteArray *text)
{
    // A later start hands its command line over as it got it: the plug-in's quotes are part of its
    // items there too.
    const QStringList items = CommandItems(text ? CommandLines(*text) : FEnv.CommandLine);
    if (items.size() < 2)
        return false;
    const QString word = items[1].toLower();
    const auto storeRun = [&] {
        FIdentText = items[2];
        bool number = false;
        FPlugInId = items[3].toInt(&number);
        if (!number)
            FPlugInId = 0;
        FPlugInName = items[4];
        FUserId = items[5];
        FUserName = items[6];
        FShowMode = items.size() > 7 ? items[7] : QString();
        FRunSeen = true;
    };
    if (items.size() == 8 && word == QLatin1String("/run")) {
        // The store, the settings and the watch belong to the user this program started for.
        if (text && items[5] != FUserId) {
            FRunRefused = true;
            logEvent(QStringLiteral("ParseCommand: /run for another user refused"));
            return false;
        }
        storeRun();
        return RunValuesValid();
    }
    if (EndCommand(items)) {
        (word == QLatin1String("/stop") ? StopRequested : LockRequested) = true;
        return false;
    }
    if (items.size() != 7)
        return false;
    if (word == QLatin1String("/isrun")) {
        QString id = items[5];
        id.remove(QLatin1Char('"'));
        IsRunAnswer = !FUserId.isEmpty() && id == FUserId ? 10 : 0;
    } else if (word == QLatin1String("/unlock")) {
        // Started by an unlock (the program had ended at the lock): it runs for that user again.
        if (!text && !FRunSeen)
            storeRun();
        return RunValuesValid();
    }
    return false;
}

qintptr TFrm_Orlin_Memvo::CopyDataReceived(quint32 dwData, const QByteArray &data)
{
    if (FEnded)
        return 0;
    // Before the messenger's first answer the user's notes are not open: a run question and an
    // end act now, the rest once the answer is in.
    if (!FStartedForUser && !RunQuestion(dwData, data) &&
        !(dwData == CopyDataCommand && EndCommand(CommandLines(data)))) {
        FWaitingCommands.append({dwData, data});
        return 0;
    }
    if (dwData == CopyDataNewNote) {
        NewNoteWithText(data);
        return 0;
    }
    if (dwData == CopyDataManager) {
        ShowManager();
        return 0;
    }
    if (dwData != CopyDataCommand)
        return 0;
    const QStringList lines = CommandLines(data);
    if (lines.isEmpty())
        return 0;
    if (!fromMemvo(lines[0], FEnv.CommandLine.value(0)))
        return 0;
    // Each message is answered from itself alone.
    StopRequested = LockRequested = FRunRefused = false;
    IsRunAnswer = -1;
    if (ParseCommand(&data)) {
        ShowManager();
        return 0;
    }
    if (FRunRefused)
        return 0;
    if (StopRequested || LockRequested) {
        EndProgram(StopRequested ? QStringLiteral("/stop") : QStringLiteral("/lock"));
        return 0;
    }
    if (IsRunAnswer < 0) {
        ShowManager();
        return 0;
    }
    return IsRunAnswer;
}

void TFrm_Orlin_Memvo::NewNoteWithText(const QByteArray &data)
{
    // Another program's text: read with the bounded reader (plain text when it is no RTF) and
    // kept in the form the note writes.
    const qsizetype zero = data.indexOf('\0');
    QTextDocument document;
    QTextCursor cursor(&document);
    Rtf::Read(cursor, zero >= 0 ? data.left(zero) : data, Rtf::Mode::Document);
    BringToFront();
    auto *note = new TFrm_NewNote(FContext, FContext.TransparencyLevel, true);
    note->SetRichText(document.isEmpty() ? QByteArray() : Rtf::Write(document));
    note->ShowNote();
}

// Asked without holding the program: the messenger may be asking this program meanwhile, and a
// click or a typed character never waits on the messenger.
void TFrm_Orlin_Memvo::Tm_IsRunMainTimer()
{
    if (FEnded || FAskingMessenger)
        return;
    const platform::ProgramWindowRef messenger =
        platform::FindWindow(QLatin1String(MessengerClass), MessengerCaption);
    if (messenger.isNull()) {
        MessengerAnswered(false, std::nullopt);
        return;
    }
    FAskingMessenger = true;
    platform::SendCopyDataLater(messenger, CopyDataCommand, isLogonText(FUserId), FContext.Interval(10000), this,
                                [this](std::optional<qintptr> answer) {
                                    FAskingMessenger = false;
                                    MessengerAnswered(true, answer);
                                });
}

void TFrm_Orlin_Memvo::MessengerAnswered(bool found, std::optional<qintptr> answer)
{
    if (FEnded)
        return;
    if (answer && *answer == 2) {
        StartForUser();
        return;
    }
    // No answer in time is no answer that the messenger signed out: asked again at the next tick,
    // unless its window has gone meanwhile.
    if (found && !answer &&
        !platform::FindWindow(QLatin1String(MessengerClass), MessengerCaption).isNull()) {
        logEvent(QStringLiteral("Tm_IsRunMainTimer: the messenger did not answer in time"));
        StartForUser();
        return;
    }
    Tm_IsRunMain->stop();
    EndProgram(!answer        ? QStringLiteral("the messenger does not run")
               : *answer == 3 ? QStringLiteral("the messenger is locked")
                              : QStringLiteral("the messenger is not signed in as this user"));
}

namespace {

// A kept text or two of a full disk, with the settings' journal.
constexpr qint64 RoomReserve = 512 * 1024;

} // namespace

void TFrm_Orlin_Memvo::Tm_StartTimer()
{
    Tm_Start->stop();
    const QString unsaved = TMemvoSettings::TakeUnsavedAtEnd(SettingsKey());
    if (!unsaved.isEmpty())
        TellWithoutWait(unsaved);
    TellEndedRuns();
    // Texts an end kept beside its room (the settings took nothing then) join those kept with
    // the settings, offered back below.
    KeptNoteFiles::MoveIntoSettings(RoomFolder(), RoomName(), SettingsKey(), FUserId);
    FOfferKept = true;
    RefreshList();
    Tm_AlarmCheck->start();
}

// What ends that could keep nothing, not even the words of what they lost, had marked as unsaved
// (their rooms, adopted or removed by this run).
void TFrm_Orlin_Memvo::TellEndedRuns()
{
    QStringList lost;
    for (const platform::KeptRoom::Ended &ended : FRoomKeeper.takeEnded())
        lost << ended.text;
    if (!lost.isEmpty())
        TellWithoutWait(lost.join(QStringLiteral("\r\n\r\n")));
}

void TFrm_Orlin_Memvo::Tm_AlarmCheckTimer()
{
    // Room for the end that a full disk kept from this run is taken once the disk takes writes.
    if (!FRoomKeeper.whole())
        FRoomKeeper.takeAgain();
    TellEndedRuns();
    const QTime now = QTime::currentTime();
    TFrm_NewNote::CheckAlarms(QDateTime(QDate::currentDate(), QTime(now.hour(), now.minute())));
}

// At the start: the room an earlier run left standing, or new room while the disk takes it;
// what the marks of ended runs say is told once the start is done.
void TFrm_Orlin_Memvo::TakeRoom()
{
    FRoomKeeper.start(RoomFolder(), RoomName(), RoomReserve, this, [this] {
        if (!FRoomKeeper.whole())
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("TFrm_Orlin_Memvo.TakeRoom > no room put aside in ") + RoomFolder());
        // Taken after the start was done (its alarm check runs): what the ended runs' marks said
        // is told now.
        if (Tm_AlarmCheck && Tm_AlarmCheck->isActive())
            TellEndedRuns();
    });
}

QString TFrm_Orlin_Memvo::RoomFolder() const
{
    return platform::registryFolder() + QStringLiteral("/MemvoWaiting");
}

QString TFrm_Orlin_Memvo::RoomName() const
{
    return QString::fromLatin1(QCryptographicHash::hash(SettingsKey().toUtf8(), QCryptographicHash::Sha1).toHex());
}

// What an end that can write nothing at all would lose, marked while there is a mark to write.
void TFrm_Orlin_Memvo::MarkUnsaved()
{
    QList<const TFrm_NewNote *> unsaved;
    for (const TFrm_NewNote *note : TFrm_NewNote::NoteWindows())
        if (note->TextUnsaved())
            unsaved << note;
    FRoomKeeper.mark(TFrm_NewNote::UnsavedNotesText(unsaved));
}

void TFrm_Orlin_Memvo::EndProgram(const QString &reason)
{
    if (FEnded)
        return;
    FEnded = true;
    logEvent(QStringLiteral("EndProgram: ") + reason);
    for (QTimer *timer : {Tm_IsRunMain, Tm_Start, Tm_AlarmCheck, Tm_TrayWatch})
        if (timer)
            timer->stop();
    // A text whose last try met a newer save made elsewhere became a note of its own; the box
    // that says so goes with the program, so the next start says it again.
    const QStringList keptBeside = TFrm_NewNote::FlushAllPendingSaves();
    // The room is this thread's again for what the end keeps.
    FRoomKeeper.finish();
    // The end never waits for the person: signals, the plug-in's /stop and /lock and the
    // messenger's end ask for it with nobody there to answer a box. What even the last try could
    // not save is logged; a text kept nowhere is kept with the settings and offered back at the
    // next start, and one that cannot even be kept there is named then.
    TFrm_NewNote::LogUnsavedNotes();
    QList<const TFrm_NewNote *> lost;
    const QString key = SettingsKey();
    const QString token = FRoom.token().isEmpty() ? platform::KeptRoom::newToken() : FRoom.token();
    for (const TFrm_NewNote *note : TFrm_NewNote::NoteWindows()) {
        if (!note->TextUnsaved())
            continue;
        const TKeptNote kept{note->Code(), note->NoteInfo().Title, note->NoteInfo().LastModifyDate,
                             note->Editor()->Rtf()};
        // On a full disk the room put aside gives the settings what the text takes; settings
        // that take nothing even so (their journal cannot be synced) leave a file beside the room.
        const auto keepInSettings = [&](int &error) {
            if (TMemvoSettings::KeepNote(key, FUserId, kept))
                return true;
            // The settings do not say why; room is what the reserve can give.
            error = ENOSPC;
            return false;
        };
        if (!FRoom.writeInRoom(2 * kept.RichText.size(), keepInSettings) &&
            !KeptNoteFiles::Write(RoomFolder(), RoomName(), token, FUserId, kept, FRoom)) {
            lost << note;
            continue;
        }
        logEvent(
            QStringLiteral("EndProgram: the unsaved text of note %1 is kept for the next start").arg(note->Code()));
        // Offered under another code (its own note had gone bad): kept once, under its own.
        if (!note->KeptCode().isEmpty() && note->KeptCode() != note->Code())
            TMemvoSettings::DropKeptNote(key, note->KeptCode());
    }
    QStringList atNextStart = keptBeside;
    atNextStart << TFrm_NewNote::UnsavedNotesText(lost);
    atNextStart.removeAll(QString());
    const QString unsaved = atNextStart.join(QStringLiteral("\r\n\r\n"));
    if (unsaved.isEmpty() || TMemvoSettings::AddUnsavedAtEnd(SettingsKey(), unsaved)) {
        FRoom.drop();
    } else {
        // Not even the settings took the words: the mark, written in place, says it.
        FRoom.mark(unsaved);
        FRoom.leave();
    }
    if (FTrayIcon)
        FTrayIcon->hide();
    hide();
    if (FEnv.Quit)
        FEnv.Quit();
    else
        // Not quit(): that first asks every shown note to close, which one may refuse.
        QCoreApplication::exit(0);
}

bool TFrm_Orlin_Memvo::QueryEndSession()
{
    // The log-out goes on without waiting for a box: what these saves told of texts kept beside a
    // newer save is said again at the next start.
    const QStringList keptBeside = TFrm_NewNote::FlushAllPendingSaves();
    if (!keptBeside.isEmpty())
        TMemvoSettings::AddUnsavedAtEnd(SettingsKey(), keptBeside.join(QStringLiteral("\r\n\r\n")));
    return true;
}

void TFrm_Orlin_Memvo::ApplicationException(const QString &text)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Orlin_Memvo.ApplicationException > ") + text);
    if (FEnded)
        return;
    try {
        TFrm_NewNote::FlushAllPendingSaves();
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Orlin_Memvo.ApplicationException > ") + QString::fromUtf8(e.what()));
    }
    ShowInfo(QString::fromUtf8("메모장 프로그램에 장애가 발생했습니다. 다시 실행해 주시기 바랍니다.\r\n") + text);
    EndProgram(QStringLiteral("unhandled error"));
}

} // namespace memvo
