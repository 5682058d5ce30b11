// The message box's actions bound to their controls, and what the actions ask of the machine
// (dialogs, the file manager, printers, the clock) in their everyday form.
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "history/uHistoryFrm.h"
#include "platform/Shell.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTreeView>
#include <QUrl>

namespace {

// "description|pattern|description|pattern" as the file dialog's filter list.
QString DialogFilter(const QString &filter)
{
    // A part without a partner at the end is dropped by the i + 1 test, and an empty filter gives
    // an empty list. "Text|*.txt|All (*.*)|*.*" becomes "Text (*.txt);;All (*.*)": the pattern is
    // added in brackets just where the description does not already hold it, since Qt takes the
    // patterns from the brackets.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << (parts[i].contains(parts[i + 1], Qt::CaseInsensitive)
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')'));
    return filters.join(QStringLiteral(";;"));
}

} // namespace

// The buttons, lists and menu entries connected first must exist before this runs; the Pmu_Regist
// menu is made here. Meant to run once per form: a second call would bind each click twice and
// build a second menu.
void TFrm_History::ConnectActions()
{
    connect(MImg_SendMsg, &TMButtonImage::clicked, this, &TFrm_History::MImg_SendMsgClick);
    connect(MImg_Dialog, &TMButtonImage::clicked, this, &TFrm_History::MImg_DialogClick);
    connect(MImg_Reply, &TMButtonImage::clicked, this, &TFrm_History::MImg_ReplyClick);
    connect(MImg_Transper, &TMButtonImage::clicked, this, &TFrm_History::MImg_TransperClick);
    connect(MImg_Retry, &TMButtonImage::clicked, this, &TFrm_History::MImg_RetryClick);
    connect(MImg_Save, &TMButtonImage::clicked, this, &TFrm_History::MImg_SaveClick);
    connect(MImg_Delete, &TMButtonImage::clicked, this, &TFrm_History::MImg_DeleteClick);
    connect(MImg_Protect, &TMButtonImage::clicked, this, &TFrm_History::MImg_ProtectClick);
    connect(MImg_Important, &TMButtonImage::clicked, this, &TFrm_History::MImg_ImportantClick);
    connect(MImg_Print, &TMButtonImage::clicked, this, &TFrm_History::MImg_PrintClick);
    connect(MImg_Reserved_Cancel, &TMButtonImage::clicked, this, &TFrm_History::SelectRevCancelClick);
    // The menu entries share their slots with the buttons above, so a change to a slot affects
    // both ways in.
    connect(Mui_Delete, &QAction::triggered, this, &TFrm_History::MImg_DeleteClick);
    connect(Mui_ReserveCancel, &QAction::triggered, this, &TFrm_History::SelectRevCancelClick);
    connect(Mui_SendCancel, &QAction::triggered, this, &TFrm_History::Mui_SendMsgCancelClick);
    // aboutToShow runs the slot before the menu is visible, so entries can still be changed there
    // for the current selection.
    connect(Pm_List, &QMenu::aboutToShow, this, &TFrm_History::Pm_ListPopup);
    connect(LV_List_MSG, &QAbstractItemView::doubleClicked, this, &TFrm_History::LV_List_MSGDblClick);
    connect(LV_List_Dialog, &QAbstractItemView::doubleClicked, this, &TFrm_History::LV_List_DialogDblClick);
    connect(MImg_RecvIDMore, &TMButtonImage::clicked, this, &TFrm_History::MImg_RecvIDMoreClick);
    connect(MImg_RefRecvIDMore, &TMButtonImage::clicked, this, &TFrm_History::MImg_RefRecvIDMoreClick);
    connect(MImg_MemberMore, &TMButtonImage::clicked, this, &TFrm_History::MImg_MemberMoreClick);

    // The form is the parent and deletes the menu with itself; the submenu and the action belong
    // to Pmu_Regist in turn.
    Pmu_Regist = new QMenu(this);
    Pmu_Regist->setObjectName(QStringLiteral("Pmu_Regist"));
    Mui_AddInGroup = Pmu_Regist->addMenu(QStringLiteral("기존 그룹에 추가(G)"));
    Mui_AddInGroup->setObjectName(QStringLiteral("Mui_AddInGroup"));
    Mui_AddInNewGroup = Pmu_Regist->addAction(QStringLiteral("새 그룹에 추가(&N)..."));
    Mui_AddInNewGroup->setObjectName(QStringLiteral("Mui_AddInNewGroup"));
    connect(MImg_Regist, &TMButtonImage::clicked, this, &TFrm_History::MImg_RegistClick);
    // Mui_AddInGroup is a submenu, so its slot hangs on opening it rather than on a click.
    connect(Mui_AddInGroup, &QMenu::aboutToShow, this, &TFrm_History::Mui_AddInGroupClick);
    connect(Mui_AddInNewGroup, &QAction::triggered, this, &TFrm_History::Mui_AddInNewGroupClick);

    FMachine.BrowseForFolder = [](QWidget *owner, const QString &title, const QString &start) {
        QString path;
        // The dialog is placed 10 pixels right of and 30 below the owner's corner; geometry()
        // gives screen coordinates for a top-level owner.
        const QPoint at = owner->geometry().topLeft() + QPoint(10, 30);
        // A false result gives an empty string, whatever path holds by then.
        return TCommonClass::BrowseForFolder(owner, title, start, path, at.x(), at.y(), true) ? path : QString();
    };
    FMachine.SaveFileName = [](QWidget *owner, const QString &folder, const QString &name, const QString &filter,
                               int &filterIndex) {
        const QString filters = DialogFilter(filter);
        QString chosen;
        const QString path = QFileDialog::getSaveFileName(
            owner, QString(), folder.isEmpty() ? name : folder + QLatin1Char('/') + name, filters, &chosen);
        // The index counts from 1: choosing the second filter gives 2, and a chosen text that is
        // not in the list gives 0. Splitting by the same ";;" that DialogFilter joined with keeps
        // the positions equal.
        filterIndex = int(filters.split(QStringLiteral(";;")).indexOf(chosen)) + 1;
        return path;
    };
    FMachine.OpenFolder = [](const QString &folder) {
        // fromLocalFile escapes characters such as '#' that would otherwise be read as parts of a
        // URL.
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    FMachine.ShowInExplorer = [](const QString &file) {
        TCommonClass::ShowInExplorer(file);
    };
    FMachine.Now = [] {
        return QDateTime::currentDateTime();
    };
    FMachine.PrinterCount = [] {
        return int(QPrinterInfo::availablePrinterNames().size());
    };
    FMachine.HasDefaultPrinter = [] {
        return !QPrinterInfo::defaultPrinterName().isEmpty();
    };
    // The one hook that captures the form, as the dialog's parent, so it must not be called after
    // the form is gone. The accepted settings end up in the caller's printer.
    FMachine.ExecPrintDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}
