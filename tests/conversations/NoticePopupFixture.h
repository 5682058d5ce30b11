/*
 * Builds e-mail and groupware pop-ups from fixed notice data and hands them one recording service
 * object, so that a test can compare the exact calls they make. The helpers create a pop-up and
 * remember it, and the test then drives its growth by calling the timer handler itself. Sound,
 * skin, user id and work area are plain fields of the services; a test sets them before it creates
 * the pop-up that should use them. Calls keeps growing from construction on, so tests clear it
 * before an exact comparison.
 */
#pragma once
// What the notice pop-up tests share: services that record what the pop-ups ask, on a fixed
// work area, with an optional skin picture.

#include "conversations/NoticePopupServices.h"
#include "conversations/uNotifyPopupGroupware.h"
#include "conversations/uNotifyPopupMail.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

class RecordingNoticeServices : public NoticePopupServices
{
public:
    void ReadInNotify(const QString &code, const QString &type) override
    {
        Calls << "ReadInNotify " + code + ' ' + type;
    }
    void MarkNotifyRead(const QString &code, const QString &type) override
    {
        Calls << "MarkNotifyRead " + code + ' ' + type;
    }
    void RefreshNotifyList() override { Calls << QStringLiteral("RefreshNotifyList"); }
    void OpenLink(const QString &url) override { Calls << "OpenLink " + url; }
    void OpenMailPage(const QString &url) override { Calls << "OpenMailPage " + url; }
    QString GroupwareAddress() override { return QStringLiteral("http://gw.example/"); }
    QString UserId() override { return Id; }
    TSoundInfo *Sounds() override { return SoundsOn; }
    QPixmap SkinPicture(const QString &name) override
    {
        // The request is recorded even while Skin is null, so a test can check which picture name
        // was asked for without supplying one.
        Calls << "SkinPicture " + name;
        return Skin;
    }
    QRect WorkArea() override { return Work; }

    QStringList Calls;
    TSoundInfo *SoundsOn = nullptr;
    QString Id = QStringLiteral("org.kim");
    QPixmap Skin;
    QRect Work{0, 0, 1024, 768};
};

class NoticePopupTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A pop-up that was already deleted has left a null QPointer here, and deleting null does
        // nothing. The others go while the services still exist.
        for (QPointer<QWidget> &popup : opened)
            delete popup.data();
    }

    TFrm_NotifyPopupGroupware *Groupware(const QString &kind, const QString &title, const QString &link,
                                         bool autoClose = false, int seconds = 5, const QString &code = "G1",
                                         bool playSound = false)
    {
        TNotifyPopupGroupwareData data;
        data.TypeCode = kind;
        data.SystemName = QStringLiteral("새올행정");
        data.Text = title;
        data.LinkURL = link;
        data.DisplaySeconds = seconds;
        data.UniqueCode = code;
        data.NotifyType = kind;
        auto *popup = new TFrm_NotifyPopupGroupware(nullptr, services, autoClose, playSound, data);
        opened.append(popup);
        return popup;
    }
    TFrm_NotifyPopupMail *Mail(const QString &docNo = QStringLiteral("D-7"), bool autoClose = false,
                               bool playSound = false)
    {
        TNotifyPopupMailData data;
        data.SenderID = QStringLiteral("org.lee");
        data.SenderName = QStringLiteral("이영희");
        data.DocNo = docNo;
        data.Title = QStringLiteral("주간 회의 자료 공유");
        data.Date = QStringLiteral("2026-12-13 09:30:00");
        data.DisplaySeconds = 5;
        data.Code = QStringLiteral("M1");
        data.NotifyType = QStringLiteral("1001");
        auto *popup = new TFrm_NotifyPopupMail(nullptr, services, autoClose, playSound, data);
        opened.append(popup);
        return popup;
    }
    // Runs the growth without waiting for the timer. It returns on the tick that leaves gpGrow, so
    // the stay has begun but has not been acted on.
    static void GrowFully(TNoticePopupBase *popup)
    {
        while (popup->GrowPhase() == TNoticePopupBase::gpGrow)
            popup->Tm_GrowTimer();
    }

    RecordingNoticeServices services;
    QList<QPointer<QWidget>> opened;
};
