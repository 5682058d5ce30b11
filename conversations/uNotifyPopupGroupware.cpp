/*
 * Shows a groupware notice in a growing pop-up and keeps a list of the open ones, so that a notice
 * can be closed by its code and type. The constructor formats the text, picks the buttons from
 * kind and link, joins the list and starts the growth. An accepted close or the destructor takes
 * the pop-up off the list, which matters because the list holds plain pointers.
 */
#include "conversations/uNotifyPopupGroupware.h"

#include "conversations/NoticePopupServices.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

namespace {

std::vector<TFrm_NotifyPopupGroupware *> &List()
{
    static std::vector<TFrm_NotifyPopupGroupware *> list;
    return list;
}

const QString CrLf = QStringLiteral("\r\n");

// Kinds whose text FormatTitle splits at the first dot. The approval kinds have to be here too,
// because FormatTitle returns before adding the hint for a kind that is not.
bool IsSpecialKind(const QString &kind)
{
    return kind == QLatin1String("1004") || kind == QLatin1String("1030") || kind == QLatin1String("1031");
}

bool IsApprovalKind(const QString &kind)
{
    return kind == QLatin1String("1030") || kind == QLatin1String("1031");
}

QString TrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

} // namespace

const QSize TFrm_NotifyPopupGroupware::DesignSize(404, 368);
const QString TFrm_NotifyPopupGroupware::ApprovalHint =
    QStringLiteral("(새올-복무관리-결재함-결재대기함 메뉴에 가셔서\r\n진행해주세요)");

TFrm_NotifyPopupGroupware::TFrm_NotifyPopupGroupware(QWidget *owner, NoticePopupServices &services, bool autoClose,
                                                     bool playSound, const TNotifyPopupGroupwareData &data)
    : TNoticePopupBase(owner, services, autoClose, playSound, data.DisplaySeconds, DesignSize,
                       QStringLiteral("BMP_BG_NOTIFY_3"))
    , FData(data)
{
    setObjectName(QStringLiteral("Frm_NotifyPopupGroupware"));
    FDraggable = true;
    Lbl_Title = MakeLabel("Lbl_Title", QRect(28, 64, DesignSize.width() - 56, 200), QString());
    Lbl_Title->setWordWrap(true);
    Lbl_Title->setAlignment(Qt::AlignCenter);
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    Lbl_Title->setFont(titleFont);
    Lbl_NoLinkURL = MakeLabel("Lbl_NoLinkURL", QRect(28, DesignSize.height() - 84, DesignSize.width() - 56, 16),
                              QStringLiteral("링크정보없음"));
    Lbl_NoLinkURL->setAlignment(Qt::AlignCenter);
    Lbl_NoLinkURL->setStyleSheet(QStringLiteral("color: #8A8A8A; background: transparent;"));
    Lbl_NoLinkURL->hide();

    ChangeSkin();
    List().push_back(this);

    setWindowTitle(QString());
    Lbl_Caption->setText(FData.SystemName);
    // Needs the label's final font and width (404 - 56 = 348), because the cut is measured with
    // them.
    FTitleText = FormatTitle(FData.TypeCode, FData.Text, Lbl_Title->fontMetrics(), Lbl_Title->width());
    Lbl_Title->setText(QString(FTitleText).replace(CrLf, QStringLiteral("\n")));

    const bool approval = IsApprovalKind(FData.TypeCode);
    // An approval shows neither Yes nor the no-link line, even when it has a link; another notice
    // shows Yes with a link and the no-link line without one.
    const bool yes = !FData.LinkURL.isEmpty() && !approval;
    MImg_YES->setVisible(yes);
    MImg_NO->show();
    Lbl_NoLinkURL->setVisible(!approval && !yes);
    if (!yes) // the one button sits in the middle
        MImg_NO->move((width() - MImg_NO->width()) / 2, MImg_NO->y());
    StartGrowing(LeftGap);
}

TFrm_NotifyPopupGroupware::~TFrm_NotifyPopupGroupware()
{
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFrm_NotifyPopupGroupware::closeEvent(QCloseEvent *event)
{
    TNoticePopupBase::closeEvent(event);
    // If the close is refused the pop-up stays open, so it has to stay in the list and its timer
    // runs on.
    if (!event->isAccepted())
        return;
    Tm_Grow->stop();
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// For kind 1030, "Leave. Kim" gives "Leave", an empty line, "Kim" and then the hint; for 1004 the
// hint is left out. The part before the dot is not cut to maxWidth.
QString TFrm_NotifyPopupGroupware::FormatTitle(const QString &kind, const QString &title, const QFontMetrics &metrics,
                                               int maxWidth)
{
    if (!IsSpecialKind(kind))
        return title;
    QString text;
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text =
            title.left(dot) + CrLf + CrLf + TCommonClass::EllipsisText(title.mid(dot + 1).trimmed(), metrics, maxWidth);
    else
        text = TrimRight(title);
    if (IsApprovalKind(kind))
        text += CrLf + ApprovalHint;
    return text;
}

void TFrm_NotifyPopupGroupware::OpenItem()
{
    if (!FData.LinkURL.isEmpty())
        FServices.OpenLink(FData.LinkURL);
}

bool TFrm_NotifyPopupGroupware::CloseByNotice(const QString &code, const QString &notifyType)
{
    // close() removes entries from List(), which would upset a loop over the list itself, so the
    // loop runs over a copy. A QPointer turns null when its pop-up is deleted on the way, hence
    // the second test after MarkRead.
    const std::vector<QPointer<TFrm_NotifyPopupGroupware>> snapshot(List().rbegin(), List().rend());
    bool closed = false;
    for (const QPointer<TFrm_NotifyPopupGroupware> &popup : snapshot) {
        if (!popup || popup->FData.UniqueCode != code || popup->FData.NotifyType != notifyType)
            continue;
        popup->MarkRead();
        if (popup)
            popup->close();
        closed = true;
    }
    return closed;
}

const std::vector<TFrm_NotifyPopupGroupware *> &TFrm_NotifyPopupGroupware::Popups()
{
    return List();
}
