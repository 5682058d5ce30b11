#pragma once
// The two text-pane menus other windows pop up over their rich edits: Pmu_Edit_View for
// read-only panes (copy, select all, and print over a chat's conversation pane MRedt_View) and
// Pmu_Edit_Write for editable ones (undo, cut, copy, paste, delete, select all).

#include <QObject>
#include <QPointer>
#include <QTextEdit>
#include <functional>

class QAction;
class QMenu;
class QPrinter;
class QWidget;

class TEditPaneMenus : public QObject
{
    Q_OBJECT
public:
    static const QString NoPrinterNotice;        // "설치된 프린터 정보가 없습니다."
    static const QString NoDefaultPrinterNotice; // "기본 프린터가 설정되어있지 않습니다."

    explicit TEditPaneMenus(QWidget *owner);
    // "대화_" + the time as yyyymmdd_hhnnss + "_" + the user's name.
    static QString JobTitle(const QDateTime &now, const QString &userName);

    QMenu *Pmu_Edit_View() const { return FView; }
    QMenu *Pmu_Edit_Write() const { return FWrite; }
    // The edit the menu acts on, then the menu at the global position.
    void PopupView(QTextEdit *edit, const QPoint &at);
    void PopupWrite(QTextEdit *edit, const QPoint &at);
    void SetPopupComponent(QTextEdit *edit) { FComponent = edit; }
    QTextEdit *PopupComponent() const { return FComponent; }

    void Pmu_Edit_ViewPopup();
    void Mui_Edit_View_CopyClick();
    void Mui_Edit_View_SelectAllClick();
    void Mui_Edit_View_PrintClick();
    void Mui_Edit_Write_UndoClick();
    void Mui_Edit_Write_CutClick();
    void Mui_Edit_Write_CopyClick();
    void Mui_Edit_Write_PasteClick();
    void Mui_Edit_Write_DeleteClick();
    void Mui_Edit_Write_SelectAllClick();

    // What printing asks of the machine and of the person; tests replace them.
    std::function<int()> PrinterCount;
    std::function<bool()> HasDefaultPrinter;
    // The print dialog on printer: false when cancelled or no copies.
    std::function<bool(QPrinter &printer)> ExecPrintDialog;
    std::function<void(const QString &text)> ShowNotice;
    std::function<QString()> UserName;
    std::function<QDateTime()> Now;

private:
    // An edit operation with the read-only flag cleared for its moment.
    void Writable(const std::function<void(QTextEdit &)> &operation);
    QWidget *FOwner;
    QMenu *FView;
    QMenu *FWrite;
    QAction *FPrint;
    QPointer<QTextEdit> FComponent;
};
