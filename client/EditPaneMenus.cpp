/*
 * Builds two context menus and carries out their commands on whichever text edit was named last.
 * PopupView and PopupWrite store that edit in FComponent and then open the menu; the click
 * handlers read it back and do nothing once the edit is gone. Editing commands go through
 * Writable, while printing first asks the replaceable hooks about printers, the dialog, the user's
 * name and the time.
 */
#include "client/EditPaneMenus.h"

#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/uMyDialogs.h"

#include <QDateTime>
#include <QMenu>
#include <QPrinter>
#include <QTextEdit>

const QString TEditPaneMenus::NoPrinterNotice = QString::fromUtf8("설치된 프린터 정보가 없습니다.");
const QString TEditPaneMenus::NoDefaultPrinterNotice = QString::fromUtf8("기본 프린터가 설정되어있지 않습니다.");

namespace {
QAction *Item(QMenu *menu, const char *name, const char *text, QObject *receiver, std::function<void()> slot)
{
    QAction *action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromLatin1(name));
    // The receiver is the context of the connection, so the slot is dropped when that object goes.
    QObject::connect(action, &QAction::triggered, receiver, std::move(slot));
    return action;
}
} // namespace

TEditPaneMenus::TEditPaneMenus(QWidget *owner)
    : QObject(owner)
    , FOwner(owner)
    , FView(new QMenu(owner))
    , FWrite(new QMenu(owner))
{
    // These four hooks have working defaults; ShowNotice and UserName stay unset until the owner
    // supplies them, and their callers check for that.
    PrinterCount = [] {
        return TCommonClass::GetPrinterCount();
    };
    HasDefaultPrinter = [] {
        return TCommonClass::HasDefaultPrinter();
    };
    ExecPrintDialog = [this](QPrinter &printer) {
        TMyPrintDialog dialog(FOwner, printer);
        // An accepted dialog with zero copies counts as cancelled.
        return dialog.Execute() && dialog.Copies > 0;
    };
    Now = [] {
        return QDateTime::currentDateTime();
    };

    FView->setObjectName(QStringLiteral("Pmu_Edit_View"));
    Item(FView, "Mui_Edit_View_Copy", "복사(&C)", this, [this] { Mui_Edit_View_CopyClick(); });
    Item(FView, "Mui_Edit_View_SelectAll", "모두 선택(&A)", this, [this] { Mui_Edit_View_SelectAllClick(); });
    FPrint = Item(FView, "Mui_Edit_View_Print", "인쇄(&P)", this, [this] { Mui_Edit_View_PrintClick(); });
    connect(FView, &QMenu::aboutToShow, this, &TEditPaneMenus::Pmu_Edit_ViewPopup);

    FWrite->setObjectName(QStringLiteral("Pmu_Edit_Write"));
    Item(FWrite, "Mui_Edit_Write_Undo", "실행 취소(&U)", this, [this] { Mui_Edit_Write_UndoClick(); });
    FWrite->addSeparator();
    Item(FWrite, "Mui_Edit_Write_Cut", "잘라내기(&T)", this, [this] { Mui_Edit_Write_CutClick(); });
    Item(FWrite, "Mui_Edit_Write_Copy", "복사(&C)", this, [this] { Mui_Edit_Write_CopyClick(); });
    Item(FWrite, "Mui_Edit_Write_Paste", "붙여넣기(&P)", this, [this] { Mui_Edit_Write_PasteClick(); });
    Item(FWrite, "Mui_Edit_Write_Delete", "삭제(&D)", this, [this] { Mui_Edit_Write_DeleteClick(); });
    FWrite->addSeparator();
    Item(FWrite, "Mui_Edit_Write_SelectAll", "모두 선택(&A)", this, [this] { Mui_Edit_Write_SelectAllClick(); });
}

QString TEditPaneMenus::JobTitle(const QDateTime &now, const QString &userName)
{
    // For 5 March 2024, 14:07:09 and the user name Kim this gives "대화_20240305_140709_Kim".
    return QStringLiteral("대화_%1_%2").arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss")), userName);
}

void TEditPaneMenus::PopupView(QTextEdit *edit, const QPoint &at)
{
    // The edit is set before the menu opens, because aboutToShow already reads it to decide on the
    // print item.
    FComponent = edit;
    FView->popup(at);
}

void TEditPaneMenus::PopupWrite(QTextEdit *edit, const QPoint &at)
{
    FComponent = edit;
    FWrite->popup(at);
}

void TEditPaneMenus::Pmu_Edit_ViewPopup()
{
    // One menu serves several panes, so the print item is shown or hidden anew at each popup.
    if (FComponent)
        FPrint->setVisible(FComponent->objectName() == QLatin1String("MRedt_View"));
}

void TEditPaneMenus::Mui_Edit_View_CopyClick()
{
    if (FComponent)
        FComponent->copy();
}

void TEditPaneMenus::Mui_Edit_View_SelectAllClick()
{
    if (FComponent)
        FComponent->selectAll();
}

void TEditPaneMenus::Mui_Edit_View_PrintClick()
{
    if (!FComponent)
        return;
    // The printer checks come before the dialog, and the first one that fails ends the command.
    // Without a ShowNotice hook it ends silently.
    if (PrinterCount() == 0) {
        if (ShowNotice)
            ShowNotice(NoPrinterNotice);
        return;
    }
    if (!HasDefaultPrinter()) {
        if (ShowNotice)
            ShowNotice(NoDefaultPrinterNotice);
        return;
    }
    QPrinter printer;
    if (!ExecPrintDialog(printer))
        return;
    // The title is made after the dialog closes, so its time is that of printing, and it is set
    // before print() starts the job.
    printer.setDocName(JobTitle(Now(), UserName ? UserName() : QString()));
    try {
        // A standard exception from printing is logged here and does not reach the menu's signal
        // handler.
        FComponent->document()->print(&printer);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.MREdt_Contents.Print > ") + QString::fromLocal8Bit(e.what()));
    }
}

void TEditPaneMenus::Writable(const std::function<void(QTextEdit &)> &operation)
{
    if (!FComponent)
        return;
    // Cut and paste do nothing in a read-only QTextEdit, so the flag is lifted for the call. The
    // earlier value is put back, which leaves an editable pane editable.
    const bool readOnly = FComponent->isReadOnly();
    FComponent->setReadOnly(false);
    operation(*FComponent);
    FComponent->setReadOnly(readOnly);
}

void TEditPaneMenus::Mui_Edit_Write_UndoClick()
{
    // Undo skips Writable and so acts under the edit's own read-only state.
    if (FComponent)
        FComponent->undo();
}
void TEditPaneMenus::Mui_Edit_Write_CutClick()
{
    Writable([](QTextEdit &edit) { edit.cut(); });
}
void TEditPaneMenus::Mui_Edit_Write_CopyClick()
{
    Writable([](QTextEdit &edit) { edit.copy(); });
}
void TEditPaneMenus::Mui_Edit_Write_PasteClick()
{
    Writable([](QTextEdit &edit) { edit.paste(); });
}
void TEditPaneMenus::Mui_Edit_Write_DeleteClick()
{
    // textCursor() returns a copy, but the copy edits the same document. Without a selection
    // nothing is removed.
    Writable([](QTextEdit &edit) { edit.textCursor().removeSelectedText(); });
}
void TEditPaneMenus::Mui_Edit_Write_SelectAllClick()
{
    if (FComponent)
        FComponent->selectAll();
}
