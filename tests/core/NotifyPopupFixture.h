#pragma once
// A recording stand-in for what the notification pop-ups ask of the program, and a fixture that
// opens pop-ups on a fixed work area and makes sure every one of them is gone afterwards.

#include "core/uNotifyPopup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

class RecordingPopupServices : public TNotifyPopupServices
{
public:
    QStringList calls;
    TArrBuddyInfo lastBuddies;
    QRect workArea{0, 0, 1280, 1040};
    TSoundInfo *sounds = nullptr;
    TFormBase *sendFileWindow = nullptr;
    TFormBase *recvFileWindow = nullptr;

    void OpenDialogWindow(const TArrBuddyInfo &Buddies) override { Record("OpenDialogWindow", Buddies); }
    void OpenMiniDialogWindow(const TArrBuddyInfo &Buddies) override { Record("OpenMiniDialogWindow", Buddies); }
    void OpenSendMsgWindow(const TArrBuddyInfo &Buddies, bool ForceNewWindow) override
    {
        Record(ForceNewWindow ? "OpenSendMsgWindow:new" : "OpenSendMsgWindow", Buddies);
    }
    void Mui_OpenClick() override { calls << QStringLiteral("Mui_OpenClick"); }
    void ShowOptionForm() override { calls << QStringLiteral("ShowOptionForm"); }
    TFormBase *FindSendFileBySessionCode(const QString &SessionCode) override
    {
        calls << QStringLiteral("FindSendFile:") + SessionCode;
        return sendFileWindow;
    }
    TFormBase *FindRecvFileBySessionCode(const QString &SessionCode) override
    {
        calls << QStringLiteral("FindRecvFile:") + SessionCode;
        return recvFileWindow;
    }
    void OpenUnreadMsgForms(int MaxCount) override { calls << QStringLiteral("OpenUnreadMsgForms:%1").arg(MaxCount); }
    void ReadAllRecvMsgForms(int Mode) override { calls << QStringLiteral("ReadAllRecvMsgForms:%1").arg(Mode); }
    TSoundInfo *Sounds() override { return sounds; }
    QRect WorkArea() override { return workArea; }

private:
    void Record(const char *name, const TArrBuddyInfo &buddies)
    {
        calls << QString::fromLatin1(name);
        lastBuddies = buddies;
    }
};

class NotifyPopupFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (TFrm_NotifyPopup *popup : std::vector<TFrm_NotifyPopup *>(TFrm_NotifyPopup::Popups()))
            popup->close();
        Flush();
        EXPECT_TRUE(TFrm_NotifyPopup::Popups().empty());
    }

    // Runs the deferred deletions of closed and replaced pop-ups.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    TFrm_NotifyPopup *Open(quint8 kind, TNotifyPopupData data = {}, bool autoClose = false,
                           const QString &message = QStringLiteral("알림"))
    {
        auto *popup = new TFrm_NotifyPopup(nullptr, services, autoClose, false, kind, message, std::move(data));
        popup->Tm_Grow->stop(); // the tests tick by hand
        popup->ShowNoActivateAlways();
        return popup;
    }

    // Ticks until the pop-up is fully grown and shown; returns the number of ticks.
    static int GrowFully(TFrm_NotifyPopup *popup)
    {
        int ticks = 0;
        while (popup->GrowPhase() == TFrm_NotifyPopup::gpGrow && ticks < 1000) {
            popup->Tm_GrowTimer();
            ++ticks;
        }
        return ticks;
    }

    RecordingPopupServices services;
};
