/*
 * Maps a button number to an action. RunQuickMenu collects the marked people through the hooks,
 * passes them to an opener of the main window and then clears the marks; the history, folder and
 * memo actions take no people and return early, leaving the marks alone. The memo menu's two items
 * act later, when they are triggered.
 */
#include "client/QuickMenu.h"

#include "client/MainWindow.h"

#include <QMenu>

TQuickMenu::TQuickMenu(TFrm_Main_Orlin &window, THooks hooks, QObject *parent)
    : QObject(parent)
    , FWindow(window)
    , FHooks(std::move(hooks))
    , FPmu_Memo(new QMenu(&window))
{
    FPmu_Memo->setObjectName(QStringLiteral("Pmu_Memo"));
    QAction *newMemo = FPmu_Memo->addAction(QStringLiteral("새 메모"));
    newMemo->setObjectName(QStringLiteral("Mui_NewMemo"));
    connect(newMemo, &QAction::triggered, this, [this] {
        if (FHooks.StartMemo)
            FHooks.StartMemo(1);
    });
    QAction *manager = FPmu_Memo->addAction(QStringLiteral("메모 관리 보기"));
    manager->setObjectName(QStringLiteral("Mui_MemoManager"));
    connect(manager, &QAction::triggered, this, [this] {
        if (FHooks.StartMemo)
            FHooks.StartMemo(2);
    });
}

void TQuickMenu::RunQuickMenu(int index)
{
    // Without the hook the page is -1, which is no tree, so the list of people stays empty.
    const int page = FHooks.CenterPageIndex ? FHooks.CenterPageIndex() : -1;
    const bool onTree = page == 0 || page == 1;
    const TArrBuddyInfo people = onTree && FHooks.MarkedPeople ? FHooks.MarkedPeople(page) : TArrBuddyInfo();
    switch (index) {
    case 0:
        FWindow.OpenSendMsgWindow(people, true);
        break;
    case 1:
        // Off the trees there is nobody marked, so the plain file window opens with an empty list.
        if (onTree)
            FWindow.OpenSendFile1NWindow(people);
        else
            FWindow.OpenSendFileWindow(TArrBuddyInfo());
        break;
    case 2:
        // The dialog opener can ask for a note instead; it then goes to the same people.
        if (FWindow.OpenDialogWindow(people).NoteInstead)
            FWindow.OpenSendMsgWindow(people, false);
        break;
    case 3:
        if (FHooks.ShowHistory)
            FHooks.ShowHistory();
        return;
    case 4:
        if (FHooks.OpenFileFolder)
            FHooks.OpenFileFolder();
        return;
    case 5:
        // The point (width, 0) is the button's top right corner. With no button the menu opens at
        // the window's top left.
        if (QWidget *button = FHooks.Button ? FHooks.Button(5) : nullptr)
            FPmu_Memo->popup(button->mapToGlobal(QPoint(button->width(), 0)));
        else
            FPmu_Memo->popup(FWindow.mapToGlobal(QPoint(0, 0)));
        return;
    case 6:
        FWindow.OpenRemoteControl(people);
        break;
    default:
        return;
    }
    // The marks go whatever the opener did.
    if (onTree && FHooks.ClearMarks)
        FHooks.ClearMarks(page);
}
