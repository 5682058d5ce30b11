#pragma once
// The main window's quick-menu dispatcher: the user-menu buttons of the left panel run one of
// seven actions on the marked people of the shown tree (note, file, chat, message box, received
// files, memo menu, remote control). Openers are the main window's, with their limits.

#include "core/BuddyInfoRecord.h"

#include <QObject>
#include <functional>

class QMenu;
class QWidget;
class TFrm_Main_Orlin;

class TQuickMenu : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        // The page PC_Main_Center shows (0 buddies, 1 organisation, ...).
        std::function<int()> CenterPageIndex;
        // The marked people of the buddy (0) or organisation (1) tree, and clearing those marks
        // with a repaint.
        std::function<TArrBuddyInfo(int page)> MarkedPeople;
        std::function<void(int page)> ClearMarks;
        // The message box (asking for the password first while it is locked), the received-files
        // folder, and the sticky-note plug-in with command 1 (new memo) or 2 (memo manager).
        std::function<void()> ShowHistory;
        std::function<void()> OpenFileFolder;
        std::function<void(int command)> StartMemo;
        // The quick-menu button of a number, if shown (the memo menu opens at its right edge).
        std::function<QWidget *(int index)> Button;
    };

    TQuickMenu(TFrm_Main_Orlin &window, THooks hooks, QObject *parent = nullptr);

    void RunQuickMenu(int index);
    QMenu *Pmu_Memo() const { return FPmu_Memo; }

private:
    TFrm_Main_Orlin &FWindow;
    THooks FHooks;
    QMenu *FPmu_Memo;
};
