#pragma once
// The groupware notice pop-up: a board post, an approval or a duty notice. Yes opens the
// notice's link (when it has one and is not an approval waiting in the duty system); every
// button marks the notice read.

#include "conversations/NoticePopupBase.h"
#include "conversations/NotifyPopupData.h"

#include <vector>

class TFrm_NotifyPopupGroupware : public TNoticePopupBase
{
    Q_OBJECT
public:
    static constexpr int LeftGap = 239;
    static const QSize DesignSize; // 404 x 368
    static const QString ApprovalHint;

    TFrm_NotifyPopupGroupware(QWidget *owner, NoticePopupServices &services, bool autoClose, bool playSound,
                              const TNotifyPopupGroupwareData &data);
    ~TFrm_NotifyPopupGroupware() override;

    const TNotifyPopupGroupwareData &Data() const { return FData; }
    // The notice text as shown (line breaks as CR LF).
    QString TitleText() const { return FTitleText; }

    // The text the title label shows for a notice of that kind; the rest after a "." is cut
    // with "..." to maxWidth in metrics.
    static QString FormatTitle(const QString &kind, const QString &title, const QFontMetrics &metrics, int maxWidth);
    // Marks read and closes every open pop-up of the notice, newest first; true when any was.
    static bool CloseByNotice(const QString &code, const QString &notifyType);
    // The open pop-ups, oldest first.
    static const std::vector<TFrm_NotifyPopupGroupware *> &Popups();

    QLabel *Lbl_Title = nullptr;
    QLabel *Lbl_NoLinkURL = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void OpenItem() override;
    QString NoticeCode() const override { return FData.UniqueCode; }
    QString NoticeType() const override { return FData.NotifyType; }

private:
    TNotifyPopupGroupwareData FData;
    QString FTitleText;
};
