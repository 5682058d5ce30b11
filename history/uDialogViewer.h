#pragma once
// The dialog viewer "대화보기": one stored chat dialog in a window of its own, read-only, on its
// own copy of the list row, loaded ten lines at a time every 10 ms through the transcript writer
// of the message box's preview. Several may be open, one per dialog.

#include "core/uListFormBase.h"
#include "history/HistoryRecords.h"

#include <memory>
#include <vector>

class DialogTranscript;
class HistoryServices;
class MessageBoxServices;
class QLabel;
class QTextBrowser;
class QTimer;
class TMButtonImage;

class TFrm_DialogViewer : public TListFormBase
{
    Q_OBJECT
public:
    static const QString Caption; // "대화보기"

    TFrm_DialogViewer(QWidget *Owner, HistoryServices &store, std::shared_ptr<MessageBoxServices> services);
    ~TFrm_DialogViewer() override;

    // The open viewers in the order they were made.
    static const std::vector<TFrm_DialogViewer *> &OpenDialogViewers();
    // The first viewer of that session comes to the front: false when there is none.
    static bool ShowOpenDialogViewer(const QString &SessionCode);

    // Shows the dialog of Row (the viewer keeps a copy); null only resets the paging.
    void ViewDialog(const TDialogHistory *Row);
    void ClearView();
    void Tm_ViewDialogTimer();
    void MImg_BuddyMoreClick();
    void Pnl_Member_DialogResize();
    QString SessionCode() const;

    QLabel *Lbl_Member_Dialog = nullptr, *Lbl_StartDate_Dialog = nullptr, *Lbl_EndDate_Dialog = nullptr;
    QWidget *Pnl_Member_Dialog = nullptr, *Pnl_MemberMore = nullptr;
    TMButtonImage *MImg_BuddyMore = nullptr, *MImg_Close = nullptr;
    QTextBrowser *MRedt_View_Dialog = nullptr, *REdt_Foo = nullptr;
    QTimer *Tm_ViewDialog = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads the next page into the transcript; the number of lines read.
    int ReadPage(bool first);

    HistoryServices &FStore;
    std::shared_ptr<MessageBoxServices> FServices;
    std::unique_ptr<TDialogHistory> FRow;
    int FSkip = 0;
    QString FLastSpeaker;
    std::unique_ptr<DialogTranscript> FTranscript;
};
