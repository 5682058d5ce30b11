// The message box's operations on HistoryServices: opening it (past the lock when one is set),
// the auto-save question, and keeping an open box's lists in step.
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "history/DmHistory.h"
#include "history/uDialogViewer.h"
#include "history/uHistoryDialogs.h"
#include "history/uHistoryFrm.h"

namespace {

template<class Form> Form *OpenForm(const char *className)
{
    if constexpr (std::is_base_of_v<TModalFormBase, Form>)
        return static_cast<Form *>(TModalFormBase::FindForm(QLatin1String(className), QString()));
    else
        return static_cast<Form *>(TListFormBase::FindForm(QLatin1String(className), QString()));
}

void ToFront(QWidget *form)
{
    form->show();
    form->raise();
    form->activateWindow();
}

// Finds or creates the message box, brings it to the front and resets it.
void OpenHistoryForm(TDmHistory &store, const MessageBoxContext &context)
{
    TFrm_History *form = OpenForm<TFrm_History>("TFrm_History");
    if (!form && store.IsOpen()) {
        // The box reads on a read-only connection, which cannot make the tables the store makes
        // on their first use; a box of notes reads the received and the sent tables together.
        store.CreateDBandTableInRecvMSG();
        store.CreateDBandTableInSendMSG();
        store.CreateDBandTableInSendMSGConfirm();
        store.CreateDBandTableInDialog();
        store.CreateDBandTableInRecvFile();
        store.CreateDBandTableInSendFile();
        store.CreateDBandTableInNotify();
    }
    if (!form) {
        // The box reads its lists through a connection of its own to the store's file; not while
        // the store holds the file for itself (an earlier version's log it could not fold in).
        auto readerPath = [&store] {
            return store.SharesDatabase() ? store.DatabasePath() : QString();
        };
        form = new TFrm_History(context.MainForm, 0, *context.User, store, context.Services, readerPath);
    }
    ToFront(form);
    form->InitView(QString(), QString(), QString());
}

TFrm_History *OpenHistory()
{
    return OpenForm<TFrm_History>("TFrm_History");
}

} // namespace

void TDmHistory::ShowHistoryForm(const MessageBoxContext &context)
{
    if (!context.User || !context.Services)
        return;
    if (TFrm_History *open = OpenHistory()) {
        ToFront(open);
        open->InitView(QString(), QString(), QString());
        return;
    }
    // Every way into the box passes here, so the lock guards them all.
    if (context.User->LockHistory) {
        if (auto *lock = OpenForm<TFrm_LockHistory>("TFrm_LockHistory")) {
            ToFront(lock);
            return;
        }
        auto *lock = new TFrm_LockHistory(context.MainForm, *context.User, context.Services,
                                          [this, context] { OpenHistoryForm(*this, context); });
        ToFront(lock);
        return;
    }
    OpenHistoryForm(*this, context);
}

void TDmHistory::CheckAutoSaveSetting(const MessageBoxContext &context)
{
    if (!context.User || (context.User->AutoSaveHistoryMsg3 != 0 && context.User->AutoSaveHistoryDialog3 != 0))
        return;
    auto *dialog = OpenForm<TFrm_AutoSaveHistory>("TFrm_AutoSaveHistory");
    if (!dialog)
        dialog = new TFrm_AutoSaveHistory(context.MainForm, *context.User);
    ToFront(dialog);
}

void TDmHistory::MarkRecvMsgRead(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    if (TFrm_History *form = OpenHistory())
        form->MarkRecvMsgRead(SenderID, UniqueCode, SessionCode);
}

void TDmHistory::DeleteRecvMsgItem(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    if (TFrm_History *form = OpenHistory())
        form->DeleteRecvMsgItem(SenderID, UniqueCode, SessionCode);
}

void TDmHistory::SetRecvMsgProtect(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                   bool Protect)
{
    if (TFrm_History *form = OpenHistory())
        form->SetRecvMsgProtect(SenderID, UniqueCode, SessionCode, Protect);
}

void TDmHistory::MarkNotifyRead(const QString &Code, const QString &NotifyType)
{
    if (TFrm_History *form = OpenHistory())
        form->MarkNotifyRead(Code, NotifyType);
}

void TDmHistory::MarkSendMsgCancel(const QString &SessionCode)
{
    if (TFrm_History *form = OpenHistory())
        form->MarkSendMsgCancel(SessionCode);
}

void TDmHistory::MarkRecvMsgCancel(const QString &SessionCode)
{
    if (TFrm_History *form = OpenHistory())
        form->MarkRecvMsgCancel(SessionCode);
}

void TDmHistory::RefreshList()
{
    if (TFrm_History *form = OpenHistory())
        form->RefreshList();
}

void TDmHistory::RefreshFileBox(bool sent)
{
    if (TFrm_History *form = OpenHistory(); form && form->BoxCode() == (sent ? 302 : 301))
        form->RefreshList();
}

void TDmHistory::SetRecvMsgImportant(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                     bool Important)
{
    if (TFrm_History *form = OpenHistory())
        form->SetRecvMsgImportant(SenderID, UniqueCode, SessionCode, Important);
}

void TDmHistory::ShowDialogViewer(const MessageBoxContext &context, QWidget *owner, const TDialogHistory &dialog)
{
    if (!context.Services || TFrm_DialogViewer::ShowOpenDialogViewer(Cp949::toUnicode(dialog.SessionCode)))
        return;
    auto *viewer = new TFrm_DialogViewer(owner ? owner : context.MainForm, *this, context.Services);
    viewer->ViewDialog(&dialog);
    viewer->ShowForeground();
}
