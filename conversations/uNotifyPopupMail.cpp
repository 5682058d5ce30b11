/*
 * Shows a new mail's sender, title and date in a growing pop-up and, when the item is opened,
 * builds the address of the mail's page and passes it to the services. Open pop-ups are kept in a
 * list of plain pointers, separate from that of the groupware pop-ups; the constructor adds to it,
 * and an accepted close or the destructor removes from it.
 */
#include "conversations/uNotifyPopupMail.h"

#include "conversations/NoticePopupServices.h"
#include "core/CommonClass.h"
#include "core/EncryptClass.h"
#include "core/MButtonImage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

namespace {

std::vector<TFrm_NotifyPopupMail *> &List()
{
    static std::vector<TFrm_NotifyPopupMail *> list;
    return list;
}

} // namespace

const QSize TFrm_NotifyPopupMail::DesignSize(408, 301);

TFrm_NotifyPopupMail::TFrm_NotifyPopupMail(QWidget *owner, NoticePopupServices &services, bool autoClose,
                                           bool playSound, const TNotifyPopupMailData &data)
    : TNoticePopupBase(owner, services, autoClose, playSound, data.DisplaySeconds, DesignSize,
                       QStringLiteral("BMP_BG_NOTIFY_2"))
    , FData(data)
{
    setObjectName(QStringLiteral("Frm_NotifyPopupMail"));
    const int labelWidth = DesignSize.width() - 72;
    Lbl_SenderName = MakeLabel("Lbl_SenderName", QRect(36, 84, labelWidth, 22), QStringLiteral("발 송:"));
    Lbl_Title = MakeLabel("Lbl_Title", QRect(36, 122, labelWidth, 22), QStringLiteral("제 목:"));
    Lbl_Date = MakeLabel("Lbl_Date", QRect(36, 160, labelWidth, 22), QStringLiteral("날 짜:"));
    QFont bigger = font();
    bigger.setPixelSize(13);
    for (QLabel *label : {Lbl_SenderName, Lbl_Title, Lbl_Date}) {
        label->setFont(bigger);
        // The hints show the whole texts; the labels pass no mouse presses but keep their hints.
        label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

    ChangeSkin();
    List().push_back(this);

    setWindowTitle(QString());
    Lbl_Caption->setText(QStringLiteral("전자우편"));
    Lbl_SenderName->setText(QStringLiteral("발 송: ") + FData.SenderName);
    Lbl_SenderName->setToolTip(FData.SenderName);
    // The cut is measured with the prefix included and in the font set above, so the font has to
    // be set first.
    Lbl_Title->setText(TCommonClass::EllipsisText(QStringLiteral("제 목: ") + FData.Title, Lbl_Title->fontMetrics(),
                                                  Lbl_Title->width()));
    Lbl_Title->setToolTip(FData.Title);
    Lbl_Date->setText(QStringLiteral("날 짜: ") + FData.Date);
    Lbl_Date->setToolTip(FData.Date);
    MImg_YES->show();
    MImg_NO->show();
    StartGrowing(width() / 2 + 2);
}

// Covers a pop-up deleted without a close; after an accepted close the entry is already gone and
// the erase changes nothing.
TFrm_NotifyPopupMail::~TFrm_NotifyPopupMail()
{
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFrm_NotifyPopupMail::closeEvent(QCloseEvent *event)
{
    TNoticePopupBase::closeEvent(event);
    if (!event->isAccepted())
        return;
    Tm_Grow->stop();
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Works byte by byte, so a UTF-8 character outside ASCII becomes several %XX groups: "a b/é" gives
// "a+b%2F%C3%A9". A real plus sign becomes %2B and cannot be mistaken for a space.
QByteArray TFrm_NotifyPopupMail::FormEncode(const QByteArray &bytes)
{
    static const QByteArray kept = "!$'()*-.@_";
    QByteArray out;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kept.contains(c))
            out += c;
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// The path is joined on directly, so groupwareAddress has to end with a slash. The id is encoded
// twice, first by Base64Text and then by FormEncode, which keeps a "+", "/" or "=" in it from
// being read as part of the query.
QString TFrm_NotifyPopupMail::AlarmPageURL(const QString &groupwareAddress, const QString &docNo, const QString &userId)
{
    const QByteArray id = TEncryptClass::Base64Text(userId.toUtf8(), true);
    return groupwareAddress + QStringLiteral("bizletter/common/alarm_view.jsp?docno=") +
           QString::fromLatin1(FormEncode(docNo.toUtf8())) + QStringLiteral("&userid=") +
           QString::fromLatin1(FormEncode(id));
}

void TFrm_NotifyPopupMail::OpenItem()
{
    FServices.OpenMailPage(AlarmPageURL(FServices.GroupwareAddress(), FData.DocNo, FServices.UserId()));
}

// This is the live list, so a caller that closes pop-ups while looping has to copy it first.
const std::vector<TFrm_NotifyPopupMail *> &TFrm_NotifyPopupMail::Popups()
{
    return List();
}
