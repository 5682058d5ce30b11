#pragma once
// A history store on a temporary folder with helpers that store notes as the note windows do.

#include "fakes/QStringPrinter.h"
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "protocol/uMsgPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class NoteTestHistory : public TDmHistory
{
public:
    using TDmHistory::Database;
    using TDmHistory::ExecSQL;
    using TDmHistory::TDmHistory;
};

// "a:R b:F c:H" to recipient entries; the name is the id upper-cased, "-" is an entry without id.
inline TRcvUserInfoList Recipients(const char *list)
{
    TRcvUserInfoList entries;
    for (const QString &item : QString::fromUtf8(list).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        const QString id = parts[0] == QLatin1String("-") ? QString() : parts[0];
        entries.append({id, id.toUpper(), parts.value(1, QStringLiteral("R"))});
    }
    return entries;
}

class NoteFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        history.SetNoteAutoSave([this] { return autoSave; });
        history.SetDialogAutoSave([this] { return dialogAutoSave; });
        history.SetClock([this] { return now; });
        history.SetKeptRoot(settings.path());
        history.Logon();
        ASSERT_TRUE(history.IsOpen());
    }

    struct Note
    {
        const char *sender = "org.kim";
        QString senderName = QStringLiteral("김철수");
        const char *session = "S1";
        const char *unique = "U1";
        const char *recipients = "org.me:R";
        QString title = QStringLiteral("A가");
        const char *date = "2024-03-05 10:00:00";
        const char *reserved = "";
        const char *options = "F:0,V:1,U:0";
        QString contents = QStringLiteral("본문 body");
        bool instruction = false;
        const char *sendText = nullptr; // the sent note's MES text; header lines with InstructionMSG by default
    };

    bool Receive(const Note &n)
    {
        TMsgPacketData data;
        data.SenderID = n.sender;
        data.SessionCode = n.session;
        data.UniqueCode = n.unique;
        data.ReserveDate = n.reserved;
        data.Header.InstructionMSG = n.instruction ? QStringLiteral("1") : QStringLiteral("0");
        data.Packet = QByteArray("MES packet of ") + n.unique;
        return history.SaveInRecvMSG(data, Recipients(n.recipients), n.title, QString::fromLatin1(n.date), n.senderName,
                                     QString::fromLatin1(n.options), n.contents);
    }
    bool Send(const Note &n)
    {
        TMsgPacketSend send("1", "", n.unique, n.session, n.sender, Cp949::fromUnicode(QStringLiteral("나")), "",
                            QString(), QDateTime(), 0);
        send.Packet.ReserveDate = n.reserved;
        send.Text = n.sendText
                        ? QByteArray(n.sendText)
                        : QByteArray("Title: x\r\nInstructionMSG: ") + (n.instruction ? "1" : "0") + "\r\n\r\nbody";
        send.Frame = QByteArray("MES sent frame of ") + n.unique;
        return history.SaveInSendMSG(send, Recipients(n.recipients), n.title, QString::fromLatin1(n.date), n.senderName,
                                     QString::fromLatin1(n.options), n.contents);
    }

    // One chat line as the chat window stores it: its text "<unique> text", the first line's text
    // "first <unique>", members as for Recipients().
    bool Line(bool staged, const char *session, const char *sender, const char *unique, const char *members,
              const char *date = "2024-03-05 10:00:00")
    {
        const QString text = QString::fromLatin1(unique) + QStringLiteral(" 안녕");
        const auto save = staged ? &TDmHistory::SaveInDialogTemp : &TDmHistory::SaveInDialog;
        return (history.*save)(QString::fromLatin1(session), QString::fromLatin1(sender), QStringLiteral("P"),
                               QByteArray("DLG packet ") + unique, QString::fromLatin1(unique),
                               QString::fromLatin1(sender) + QStringLiteral(" 님의 말"),
                               QStringLiteral("first ") + QString::fromLatin1(unique), QString::fromLatin1(date),
                               Recipients(members), text);
    }

    // Every row of a query, its columns joined with "|".
    QStringList Rows(const QByteArray &sql)
    {
        QStringList rows;
        auto query = history.Database().prepare(sql);
        while (query.step()) {
            QStringList columns;
            for (int c = 0; c < query.columnCount(); ++c)
                columns << QString::fromUtf8(query.columnBlob(c));
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    }

    // A stored text without its zero byte, for reading it in SQL.
    static QByteArray Plain(const char *column)
    {
        return QByteArray("substr(") + column + ", 1, length(" + column + "))";
    }

    QTemporaryDir data;
    QTemporaryDir settings; // where writes still waiting at the end are kept
    int autoSave = 1;
    int dialogAutoSave = 1;
    QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    QString userId = QStringLiteral("org.kim");
    NoteTestHistory history{[this] { return userId; }, {data.path() + QStringLiteral("/"), QString()}};
};
