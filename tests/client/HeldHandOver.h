#pragma once
// A line that reaches the messenger while its main thread is held, for the tests of what is
// handled before it.
#include "core/Rtf.h"
#include "platform/Messages.h"
#include "protocol/CSocket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

// The messenger's main thread is held a moment (a slow disk under its history, a busy machine)
// while a line arrives: the line's hand-over waits, and what comes meanwhile (the log-out's end,
// the person's close) is handled first. The hand-over of the line that says text is held until
// Release.
class HeldHandOver : public QObject
{
public:
    HeldHandOver(QObject *window, QString text)
        : window_(window)
        , text_(std::move(text))
    {
        window->installEventFilter(this);
    }
    bool Holds() const { return held_.isValid(); }
    void Release()
    {
        released_ = true;
        platform::PostMessage(window_, WM_RECV_MSG_PACKET, 1, 1, held_);
    }
    bool HandedOver() const { return handedOver_; }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != platform::WindowMessageEvent::type())
            return false;
        auto *m = static_cast<platform::WindowMessageEvent *>(e);
        if (m->Msg != WM_RECV_MSG_PACKET)
            return false;
        const auto packet = m->Payload.value<TRecvMsgPacket>();
        if (!packet.Data || !Rtf::PlainText(packet.Data->BodyText).contains(text_))
            return false;
        if (!released_) {
            held_ = m->Payload;
            return true;
        }
        handedOver_ = true;
        return false;
    }

private:
    QPointer<QObject> window_;
    QString text_;
    QVariant held_;
    bool released_ = false;
    bool handedOver_ = false;
};
