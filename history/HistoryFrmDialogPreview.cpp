// The dialog preview: the transcript is read ten lines a page, one page every 10 ms while the
// row stays selected alone.
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/uType.h"
#include "history/DialogFileModels.h"
#include "history/DialogTranscript.h"
#include "history/HistoryServices.h"
#include "history/uHistoryFrm.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

// Readies the preview for another dialog. ReadDialogPage relies on it: the transcript must exist,
// and the start label must be blank to take the new dialog's first date.
void TFrm_History::ClearDialogView()
{
    Pnl_ContentsMain->show();
    Lbl_Member_Dialog->clear();
    Lbl_StartDate_Dialog->clear();
    Lbl_EndDate_Dialog->clear();
    // Made on first use and then kept; later calls only empty it.
    if (!FTranscript)
        FTranscript = std::make_unique<DialogTranscript>(MRedt_View_Dialog);
    FTranscript->Clear();
    UpdateActionButtons();
}

// Reads the next page into the transcript; the number of lines read.
int TFrm_History::ReadDialogPage()
{
    QStringList speakers;
    QList<THistoryPacketData> lines;
    const int read = FStore.ViewInDialog(FDialogSession, FDialogSkip, speakers, lines);
    const DialogTranscript::Page page = FTranscript->WritePage(speakers, lines, FDialogLegacy);
    const QString &first = page.FirstDate, &last = page.LastDate;
    FLastSpeaker = FTranscript->LastSpeaker();
    // The start date is set once, by the first page that has a date; the end date moves on with
    // each dated page.
    if (Lbl_StartDate_Dialog->text().isEmpty() && !first.isEmpty())
        Lbl_StartDate_Dialog->setText(QLatin1Char(' ') + DisplayText::DateTime(first));
    if (!last.isEmpty())
        Lbl_EndDate_Dialog->setText(QLatin1Char(' ') + DisplayText::DateTime(last));
    return read;
}

void TFrm_History::ShowDialogPreview(int row)
{
    const TDialogHistory &dialog = FDialogModel->At(row);
    FDialogSession = Cp949::toUnicode(dialog.SessionCode);
    // True when StripIDPrefix takes nothing off the sender's ID, so the ID carries no prefix.
    FDialogLegacy = StripIDPrefix(dialog.SenderID) == dialog.SenderID;
    FDialogSkip = 0;
    PC_Contents->setCurrentIndex(2);
    // Has to come before the member names are set, as it blanks their label too.
    ClearDialogView();
    const QString members = QLatin1Char(' ') + FDialogModel->Text(row, 0);
    Lbl_Member_Dialog->setText(members);
    Lbl_Member_Dialog->setToolTip(members);
    Pnl_MemberMore->setVisible(Lbl_Member_Dialog->fontMetrics().horizontalAdvance(members) >
                               Lbl_Member_Dialog->width());
    // The first page is read at once; an empty one leaves the timer stopped.
    if (ReadDialogPage() > 0)
        Tm_ViewDialog->start();
}

void TFrm_History::Tm_ViewDialogTimer()
{
    Tm_ViewDialog->stop();
    // Between two pages the selection or the list may have changed. Unless the single selected row
    // is still FLastDialogItem, reading ends here.
    const QModelIndexList rows = LV_List_Dialog->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.first().row() >= FDialogModel->Count() ||
        FDialogModel->Identity(rows.first().row()) != FLastDialogItem)
        return;
    if (ReadDialogPage() > 0)
        Tm_ViewDialog->start();
}
