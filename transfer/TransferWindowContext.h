#pragma once
// What the send-file and receive-file windows need of the rest of the program, handed to each
// window: the main window, the history store of the current login, the user's data folder, and
// the boxes, folder picker, disk-space query and clock that tests replace.

#include <QDateTime>
#include <QMessageBox>
#include "core/BuddyInfoRecord.h"

#include <QString>
#include <functional>

class HistoryServices;
class MainWindowServices;
class TDmFileEncrypt;

struct TTransferWindowContext
{
    MainWindowServices *Main = nullptr;
    // The store of the current login (null while none is open).
    std::function<HistoryServices *()> History = [] {
        return nullptr;
    };
    // The per-user data folder; the windows' temp folders lie below it.
    QString DataDir;
    // The information box "Tavin군 메신저" over window (brought to the front first).
    std::function<void(QWidget *window, const QString &text)> Inform;
    std::function<QMessageBox::StandardButton(QWidget *window, const QString &text,
                                              QMessageBox::StandardButtons buttons)>
        Ask;
    // The free space of the drive or share holding root; false when it cannot be read.
    std::function<bool(const QString &root, qint64 &total, qint64 &free)> DiskSpace;
    // The folder picker: the chosen folder, or empty.
    std::function<QString(QWidget *window, const QString &title, const QString &initial)> ChooseFolder;
    // Shows a received file (selected) or a folder in the file manager.
    std::function<void(const QString &path)> ShowInExplorer;
    // The file-transfer sound.
    std::function<void()> PlaySound;
    // The recipient picker titled title over window, without blocking: at most maxCount people,
    // width pixels wide, preset listed; OK hands the picked people to onSelect.
    std::function<void(QWidget *window, const QString &title, int maxCount, int width, const TArrBuddyInfo &preset,
                       std::function<QWidget *(const TArrBuddyInfo &picked)> onSelect)>
        PickReceivers;
    // The module that encrypts the copies of an encrypted send (null: the program's).
    const TDmFileEncrypt *Encrypt = nullptr;
    // How long each set-up step may wait, and the receive window's close after completion.
    int StepTimeoutMs = 60000;
    int CloseDelayMs = 1000;

    // Real boxes, picker, disk query and explorer.
    static TTransferWindowContext WithDefaults(MainWindowServices *main);
    static const QString Caption; // "Tavin군 메신저"
};
