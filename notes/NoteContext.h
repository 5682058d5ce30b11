#pragma once
// What a note window takes from the program around it: the user, the defaults for new notes, the
// options, the current transparency level, the store and the sound player, and the program's
// windows it opens (the note manager, the dialogs). The program fills one and keeps it alive
// while notes are open; tests fill it with recorders and short timers.

#include "notes/NoteFiles.h"

#include <QFont>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class SoundPlayer;
}

namespace memvo {

class TDm_History;

struct TNoteOptions
{
    bool IsAllUseColor = false; // new notes take the colours in turn
    bool TypeSound = true;      // an alarm plays its sound
    bool TypeNudge = true;      // an alarm shakes its note
    bool TypeMsg = false;       // kept for the settings; no alarm uses it
};

struct TMemvoContext
{
    QString UserId;                  // as given on the command line
    std::optional<TNotePaths> Paths; // none when the id cannot name a store
    TDm_History *Store = nullptr;    // null: nothing is stored
    platform::SoundPlayer *Sound = nullptr;

    QFont DefaultFont = QFont(QString::fromUtf8("굴림"), 9);
    quint32 DefaultFontColor = 0; // 0x00BBGGRR
    int DefaultColorIndex = 0;
    int SizeW = 200, SizeH = 200; // the size of a new note
    TNoteOptions Options;
    int TransparencyLevel = 0; // 0 or 65..225, for notes opened later

    // Every interval of the note windows is multiplied by this (tests run them faster).
    double TimerScale = 1.0;
    int Interval(int ms) const { return qMax(1, int(ms * TimerScale)); }

    // The program's parts; an empty one does nothing.
    std::function<void()> RefreshManager; // the note manager's list
    std::function<void()> NewNote;        // "새 메모"
    std::function<void()> ShowManager;    // "메모장 관리 보기"
    std::function<void()> ShowOptions;    // "환경 설정..."
    std::function<void(const QString &code)> ShowFontDialog, ShowTitleDialog, ShowAlarmDialog;
    std::function<void(int level)> StoreTransparency; // the level into the settings
    // A text the last end kept for a note (by the code it was kept under) is stored now, or its
    // note was deleted: it is not offered again.
    std::function<void(const QString &keptCode)> KeptTextSettled;
    // A note's typed text became unsaved, or was saved again.
    std::function<void()> UnsavedChanged;
    // Message boxes; empty ones show the program's own.
    std::function<bool(const QString &title, const QString &text)> AskYesNo;
    std::function<void(const QString &title, const QString &text)> ShowInfo;
    // A text file to read (save false) or to write; empty when cancelled. Empty: the file dialogs.
    std::function<QString(bool save, const QString &proposedName)> ChooseTextFile;
};

} // namespace memvo
