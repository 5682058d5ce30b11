/*
 * Builds a pop-up window for an e-mail or groupware notice and shows it at once or leaves it
 * hidden. Both entry points take one path: the window is constructed with the stored owner and
 * services, then handed to Present, which decides on showing. A standard exception from either
 * step ends in the log, so the caller goes on without a pop-up.
 */
#include "conversations/NoticePopups.h"

#include "conversations/uNotifyPopupGroupware.h"
#include "conversations/uNotifyPopupMail.h"
#include "core/LogThread.h"

namespace {

void Present(TNoticePopupBase *popup, bool show)
{
    // A hidden one appears when the pop-ups are shown again after the lock.
    if (show)
        popup->ShowNoActivate();
}

} // namespace

TNoticePopups::TNoticePopups(QWidget *owner, NoticePopupServices &services)
    : FOwner(owner)
    , FServices(services)
{}

void TNoticePopups::ShowMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show)
{
    try {
        Present(new TFrm_NotifyPopupMail(FOwner, FServices, autoClose, playSound, data), show);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TNoticePopups.ShowMail > ") + e.what());
    }
}

void TNoticePopups::ShowGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose, bool show)
{
    try {
        Present(new TFrm_NotifyPopupGroupware(FOwner, FServices, autoClose, playSound, data), show);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TNoticePopups.ShowGroupware > ") + e.what());
    }
}
