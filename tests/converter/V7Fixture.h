#pragma once
// Old history written by test code from the version-7 layout: note frames enciphered with the
// project's ciphers and key table, and a small database of the old tables.

#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/uType.h"
#include "platform/SqliteDb.h"

#include <QByteArrayList>
#include <QString>
#include <vector>

// Base64 of UTF-8, escaped: how the old writer put names and titles. (The cipher's Base64 helper
// drops line feeds before encoding, so it cannot stand in for the old writer here.)
inline QByteArray EscapedB64(const QString &text)
{
    return EncodeDOP(text.toUtf8().toBase64());
}

// "MES", the eleven tokens 2..12, the length, CR LF, then the empty line and the cipher text.
inline QByteArray V7Frame(const QByteArrayList &tokens, const QByteArray &cipherText)
{
    return "MES " + tokens.join(' ') + ' ' + QByteArray::number(cipherText.size() + 2) + "\r\n\r\n" + cipherText;
}

// One stored note with everything the old writer put into it.
struct V7Note
{
    QByteArray kind = "1", s2 = "", unique = "U1", session = "S1", sender = "kim";
    QString senderName = QStringLiteral("김철수 😀"); // the emoji lies outside the code page
    QByteArray reserve = "";
    int keyIndex = 17;
    int cipherType = TEncryptClass::TwofishSha256;
    QString title = QStringLiteral("회의 = 안내");
    QByteArrayList recvIds = {"lee", "park"};
    QStringList recvNames = {QStringLiteral("이영희"), QStringLiteral("박 민수")};
    QByteArrayList refIds = {"choi"};
    QStringList refNames = {}; // the count differs: no copy recipient goes over
    QByteArray date = "2009-03-01 10:20:30";
    QByteArray formSize = "400 300";
    QByteArray confirm = "1";
    QString plain = QStringLiteral("본문 100% 확인\r\n둘째 줄");
    QStringList attach = {QStringLiteral("보고서.doc")};
    QByteArrayList attachServer = {"srv1"};
    QByteArrayList attachInfo = {"1024"};
    QByteArray body = "{\\rtf1\\ansi \\'b0\\'a1 body}";

    QByteArray PlainText() const
    {
        QByteArrayList names;
        for (const QString &name : recvNames)
            names << EscapedB64(name);
        QByteArrayList attachNames;
        for (const QString &name : attach)
            attachNames << EscapedB64(name);
        QByteArrayList lines = {
            "RecvID: " + recvIds.join(' '),
            "RecvName: " + names.join(' '),
            "RefRecvID: " + refIds.join(' '),
            "RefRecvName: ",
            "Title: " + EscapedB64(title),
            "MessageType: TEXT",
            "Content-Type: RTF",
            "Font: Name=" + EncodeDOP(Cp949::fromUnicode(QStringLiteral("굴림체"))) +
                " Style=IS Color=$00112233 Size=11",
            "Date: " + date,
            "Attach: " + attachNames.join(' '),
            "AttachServer: " + attachServer.join(' '),
            "AttachInfoEx: " + attachInfo.join(' '),
            "FormSize: " + formSize,
            "ConfirmMSG: " + EncodeDOP(confirm.toBase64()),
            "PlainMessage: " + EncodeDOP(EscapedB64(plain)),
        };
        return lines.join("\r\n") + "\r\n\r\n" + body.toBase64();
    }

    QByteArray Frame() const
    {
        int index = keyIndex;
        const QByteArray cipher = TEncryptClass::CryptText(PlainText(), index, quint8(cipherType), true, true);
        return V7Frame({EncodeDOP(kind), EncodeDOP(s2), EncodeDOP(unique), EncodeDOP(session), "0", "1",
                        EncodeDOP(sender), EscapedB64(senderName), EncodeDOP(reserve), QByteArray::number(keyIndex),
                        QByteArray::number(cipherType)},
                       cipher);
    }
};

// Old tables as version 7 kept them: the same names and columns, without the columns that came
// later (FImportant of the sent notes, REV_CANCEL) and without keys.
inline void CreateV7Tables(platform::SqliteDb &db)
{
    db.exec("create table DIALOG7 (FSessionCode TEXT, FContents TEXT, FStartDate TEXT, FProtect TEXT, FRegDate "
            "DATETIME)");
    db.exec("create table DIALOG7_PACKET (FSessionCode TEXT, FSenderID TEXT, FUniqueCode TEXT, FContentsType TEXT, "
            "FPacket TEXT, FContents TEXT)");
    db.exec("create table RECVMSG7 (FSenderID TEXT, FSessionCode TEXT, FUniqueCode TEXT, FTitle TEXT, FRecvDate "
            "TEXT, FReserved TEXT, FSenderName TEXT, FFuncOption TEXT, FProtect TEXT, FImportant TEXT, FUnRead TEXT, "
            "FRegDate DATETIME)");
    db.exec("create table RECVMSG7_PACKET (FSenderID TEXT, FSessionCode TEXT, FUniqueCode TEXT, FPacket TEXT, "
            "FContents TEXT)");
    db.exec("create table RECVMSG7_RECVINFO (FSenderID TEXT, FSessionCode TEXT, FUniqueCode TEXT, FRecvID TEXT, "
            "FRecvName TEXT, FRecvType TEXT)");
    db.exec("create table SENDFILE7_INFO (FSenderID TEXT, FRecvID TEXT, FSessionCode TEXT, FUniqueCode TEXT, "
            "FFileIndex INTEGER, FPFileIndex INTEGER, FFilePath TEXT, FFileSize INTEGER, FFileType TEXT)");
    db.exec("create table SENDMSG7 (FSenderID TEXT, FSessionCode TEXT, FUniqueCode TEXT, FTitle TEXT, FSendDate "
            "TEXT, FReserved TEXT, FProtect TEXT, FSenderName TEXT, FFuncOption TEXT, FRegDate DATETIME)");
    db.exec("create table SENDMSG7_PACKET (FSenderID TEXT, FSessionCode TEXT, FUniqueCode TEXT, FPacket TEXT, "
            "FContents TEXT)");
    db.exec("create table USERINFO (FUserID TEXT, FRegDate DATETIME)");
}

inline void InsertRow(platform::SqliteDb &db, const char *table, const std::vector<QByteArray> &values)
{
    QByteArray sql = QByteArray("insert into ") + table + " values(";
    for (size_t i = 0; i < values.size(); ++i)
        sql += i ? ",?" : "?";
    auto insert = db.prepare(sql + ")");
    for (size_t i = 0; i < values.size(); ++i)
        insert.bindText(int(i) + 1, values[i]);
    insert.run();
}

// Every row of a table as text, in the order the rows went in, for comparing databases.
inline std::vector<QByteArrayList> TableRows(platform::SqliteDb &db, const QByteArray &table)
{
    std::vector<QByteArrayList> rows;
    auto query = db.prepare("select * from " + table + " order by rowid");
    while (query.step()) {
        QByteArrayList row;
        for (int i = 0; i < query.columnCount(); ++i)
            row << (query.columnIsNull(i) ? QByteArray("<null>") : query.columnBlob(i));
        rows.push_back(row);
    }
    return rows;
}
