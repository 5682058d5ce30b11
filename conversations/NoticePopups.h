#pragma once
// Opens the e-mail and groupware notice pop-ups for the conversations services.

class NoticePopupServices;
class QWidget;
struct TNotifyPopupGroupwareData;
struct TNotifyPopupMailData;

class TNoticePopups
{
public:
    // owner: the main window; both must outlive the pop-ups.
    TNoticePopups(QWidget *owner, NoticePopupServices &services);

    // The pop-up is shown without taking the focus when show; otherwise it is made but kept
    // hidden (the messenger is locked) until the pop-ups are shown again.
    void ShowMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show);
    void ShowGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose, bool show);

private:
    QWidget *FOwner;
    NoticePopupServices &FServices;
};
