#pragma once
// The e-mail notice pop-up: sender, subject and date of a new mail. Yes opens the mail in the
// mail system's alarm page; every button marks the notice read.

#include "conversations/NoticePopupBase.h"
#include "conversations/NotifyPopupData.h"

#include <vector>

class TFrm_NotifyPopupMail : public TNoticePopupBase
{
    Q_OBJECT
public:
    static const QSize DesignSize; // 408 x 301

    TFrm_NotifyPopupMail(QWidget *owner, NoticePopupServices &services, bool autoClose, bool playSound,
                         const TNotifyPopupMailData &data);
    ~TFrm_NotifyPopupMail() override;

    const TNotifyPopupMailData &Data() const { return FData; }

    // The alarm page of a mail: groupwareAddress + "bizletter/common/alarm_view.jsp?docno=...&
    // userid=...", the document number form-encoded, the id as Base64 of its UTF-8, form-encoded.
    static QString AlarmPageURL(const QString &groupwareAddress, const QString &docNo, const QString &userId);
    // Form encoding for a URL: letters, digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+",
    // every other byte "%" and two upper-case hex digits.
    static QByteArray FormEncode(const QByteArray &bytes);
    // The open pop-ups, oldest first.
    static const std::vector<TFrm_NotifyPopupMail *> &Popups();

    QLabel *Lbl_SenderName = nullptr;
    QLabel *Lbl_Title = nullptr;
    QLabel *Lbl_Date = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void OpenItem() override;
    QString NoticeCode() const override { return FData.Code; }
    QString NoticeType() const override { return FData.NotifyType; }

private:
    TNotifyPopupMailData FData;
};
