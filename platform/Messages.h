#pragma once
// Window messages between the parts of one program. A posted message keeps the numbers of the
// original (WM_USER / WM_APP based) and becomes a queued event that carries its payload by value,
// so the receiver owns what it gets and nothing is freed twice. Each window handles every such
// message in one place: its event() override, on WindowMessageEvent::type().

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QtGlobal>

namespace platform {

inline constexpr quint32 WM_CLOSE = 0x0010;
inline constexpr quint32 WM_COPYDATA = 0x004A;
inline constexpr quint32 WM_USER = 0x0400;
inline constexpr quint32 WM_APP = 0x8000;

class WindowMessageEvent : public QEvent
{
public:
    WindowMessageEvent(quint32 msg, qintptr wParam, qintptr lParam, QVariant payload = QVariant())
        : QEvent(type())
        , Msg(msg)
        , WParam(wParam)
        , LParam(lParam)
        , Payload(std::move(payload))
    {}

    static QEvent::Type type()
    {
        static const QEvent::Type registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

    quint32 Msg;
    qintptr WParam;
    qintptr LParam;
    QVariant Payload; // texts, records or shared objects handed over with the message
};

// Queues the message for target's thread; safe from any thread. False when target is gone.
inline bool PostMessage(QObject *target, quint32 msg, qintptr wParam = 0, qintptr lParam = 0,
                        QVariant payload = QVariant())
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new WindowMessageEvent(msg, wParam, lParam, std::move(payload)));
    return true;
}

// A message delivered at once on the caller's thread (target must live there); the receiver may
// set Answer, which SendMessage returns.
class SentMessageEvent : public WindowMessageEvent
{
public:
    using WindowMessageEvent::WindowMessageEvent;
    qintptr Answer = 0;
};

inline qintptr SendMessage(QObject *target, quint32 msg, qintptr wParam = 0, qintptr lParam = 0,
                           QVariant payload = QVariant())
{
    if (!target)
        return 0;
    SentMessageEvent event(msg, wParam, lParam, std::move(payload));
    QCoreApplication::sendEvent(target, &event);
    return event.Answer;
}

} // namespace platform
