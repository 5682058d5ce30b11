#pragma once
// What the window tests share: the user kim signed in, a recording main window that can hand
// out a message server, a recording history, a clock the test moves, and message boxes that
// record their text and answer from a queue.

#include "conversations/ConversationContext.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "fakes/RecordingHistory.h"
#include "fakes/RecordingMainWindow.h"
#include "fakes/TemporaryRegistryDir.h"

#include <QApplication>
#include <QPointer>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

class FakeMain : public RecordingMainWindow
{
public:
    // Non-null stands for a pooled connection; the windows only test it.
    bool HasConnection = true;
    QString RMSAnswer; // the address SendRMS hands back at once; empty: the answer comes later
    QDateTime ServerTime = QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7));

    TCSocket *GetMSConnection(const QString &address, const QByteArray &firstLine) override
    {
        Record("GetMSConnection", address, firstLine);
        // The pointer is this object under another type, so following it as a socket would be
        // undefined behaviour.
        return HasConnection ? reinterpret_cast<TCSocket *>(this) : nullptr;
    }
    void SendRMS(quint8 type, const QByteArray &key, QString &address) override
    {
        Record("SendRMS", type, key);
        address = RMSAnswer;
    }
    QDateTime GetServerTime() override { return ServerTime; }
    // The frames as they went to the message server.
    QList<QByteArray> MSFrames;
    int SendTextToMS(const QString &address, quint16 port, const QByteArray &text) override
    {
        MSFrames << text;
        // The base class gets just the first three bytes; a test that needs the rest of a frame
        // reads MSFrames.
        return RecordingMainWindow::SendTextToMS(address, port, text.left(3));
    }
    // The group menu's choice, kept for the test to make.
    std::function<void(const TGroupInfo &)> GroupChosen;
    void BuildGroupSubMenu(QMenu *item, const QByteArray &excludeIds, std::function<void(const TGroupInfo &)> onClick,
                           bool noDistributed, bool noDisable, bool disableThirdLevel) override
    {
        RecordingMainWindow::BuildGroupSubMenu(item, excludeIds, onClick, noDistributed, noDisable, disableThirdLevel);
        // Moved only after the base class has had its copy; the other way round it would be handed
        // a moved-from function.
        GroupChosen = std::move(onClick);
    }
    void GetTopClassName(const QByteArray &, QByteArray &) override {}
    void GetTopClassOrder(const QByteArray &, QByteArray &) override {}

    QStringList Matching(const QString &prefix) const
    {
        QStringList found;
        for (const QString &call : Calls)
            if (call.startsWith(prefix))
                found << call;
        return found;
    }
};

class UnreadHistory : public RecordingHistory
{
public:
    // Handed out by index as they stand, with no check of their lengths, so a test has to fill all
    // five in step.
    QStringList Senders, Sessions, Uniques, Dates, Protects;
    QMap<QString, QByteArray> Packets; // by unique code

    void GetListUnreadMSG(QStringList &SenderIDs, QStringList &SessionCodes, QStringList &UniqueCodes,
                          QStringList &RecvDates, QStringList &ProtectList) override
    {
        Record("GetListUnreadMSG");
        SenderIDs = Senders;
        SessionCodes = Sessions;
        UniqueCodes = Uniques;
        RecvDates = Dates;
        ProtectList = Protects;
    }
    void ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override
    {
        Record("ViewInRecvMSG", SenderID, SessionCode, UniqueCode);
        // A code that is not in the map yields an empty packet and overwrites what the caller
        // passed in.
        Packet = Packets.value(UniqueCode);
    }
};

class ConversationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry.isValid());
        user = std::make_unique<TUserInfo>(QFont(), QString());
        user->LoginID = QStringLiteral("kim");
        user->UserID = QStringLiteral("kim");
        user->UserName = QStringLiteral("김철수");
        user->StatusCode = "ONL";
        user->LoginState = 2;
        UserInfo = user.get();
        context.Main = &main;
        context.History = &history;
        // Reads the member at each call, so a test that changes now moves the clock for windows
        // that already exist.
        context.Now = [this] {
            return now;
        };
        context.Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        // Answers are used up front to back and an empty queue means No: with only Yes queued, the
        // first question gets Yes and the second No. The offered buttons are ignored, so a test
        // must queue one that the box really has.
        context.Ask = [this](QWidget *, const QString &text, QMessageBox::StandardButtons) {
            questions << text;
            if (answers.empty())
                return QMessageBox::No;
            const QMessageBox::StandardButton answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
    void TearDown() override
    {
        // Deleting one window may take another with it; the QPointer is then null and the delete
        // does nothing. A plain pointer would be freed twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        UserInfo = nullptr;
    }

    static TBuddyInfo Person(const char *id, const QString &name, const char *status = "ONL")
    {
        TBuddyInfo b;
        b.SetKind(1);
        b.SetUID(id);
        b.SetRealID(id);
        b.SetName(Cp949::fromUnicode(name));
        b.SetStatusCode(status);
        b.SetBlockFlag("N");
        return b;
    }

    TemporaryRegistryDir registry;
    std::unique_ptr<TUserInfo> user;
    FakeMain main;
    UnreadHistory history;
    TConversationContext context;
    // Five minutes and seven seconds behind FakeMain::ServerTime, so a time shown by a window
    // tells which of the two clocks it came from.
    QDateTime now = QDateTime(QDate(2024, 3, 3), QTime(9, 0, 0));
    QStringList boxes, questions;
    std::deque<QMessageBox::StandardButton> answers;
};
