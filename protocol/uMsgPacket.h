#pragma once
// MES packets: every note and chat line between clients. The frame's header line carries the
// routing tokens; its enciphered body holds eighteen header lines ("Name: value"), a blank line
// and the content. A text longer than one chunk travels in several frames.

#include "protocol/BasePacketBase.h"

#include <QDateTime>
#include <QFont>
#include <QString>

// One MES frame. The short texts are fixed record strings of local text, at most 255 bytes.
struct TMsgPacket
{
    QByteArray MessageKind; // "1" a note, "2" a chat line; "4", "5", "8" are routed too
    QByteArray S2;          // always empty in messages this system writes
    QByteArray UniqueCode;  // the key of the sending window
    qint32 ChunkIndex = 0;
    qint32 ChunkCount = 1;
    QByteArray SessionCode;
    QByteArray SenderID;
    QByteArray SenderName;
    QByteArray ReserveDate; // "yyyy-mm-dd hh:nn:ss" of a reserved note, or empty
    qint32 KeyIndex = 0;
    quint8 CipherType = 0;
    QByteArray Text; // the deciphered text of this frame
    QByteArray Body; // the enciphered body as it stands in the frame
};

// Font style bits.
enum : quint8 { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };

struct THeaderFont
{
    QString Name;
    quint8 Style = 0;
    qint32 Color = 0; // 0x00BBGGRR, see ColorText
    qint32 Size = 0;  // points
};

// The header lines of a note. The six recipient lists and the three attachment lists keep the
// writer's form: each item UTF-8 and escaped, each preceded by a space (see GetIDList).
struct TMsgHeader
{
    QByteArray RecvID, RecvName, RefRecvID, RefRecvName, HrefRecvID, HrefRecvName;
    QString Title, MessageType, ContentType;
    THeaderFont Font;
    QString Date;
    QByteArray Attach, AttachServer, AttachInfoEx;
    QString FormSize, ConfirmMSG, PlainMessage, InstructionMSG;
};

class TMsgPacketBase : public TBasePacketBase
{
public:
    // Header lines to the record; lines of other names are skipped, missing ones leave their
    // field as it was.
    static void ParseMsgHeader(const QByteArray &headerText, TMsgHeader &header);
    // The Font line's value to the record; a Size that is no number gives 9, a Color that is no
    // colour leaves the colour as it was.
    static void ParseFont(const QByteArray &fontText, THeaderFont &font);
    // Appends the style letters B, I, U, S (bold replaces text, the others append).
    static void FontStyleToText(quint8 style, QByteArray &text);
    static quint8 TextToFontStyle(const QByteArray &text);

    // One MES frame from the message fields of packet with the given chunk numbers and key.
    static QByteArray MakeFrame(const TMsgPacket &packet, qint32 chunkIndex, qint32 chunkCount, qint32 keyIndex,
                                const QByteArray &body);
};

class TMsgPacketSend : public TMsgPacketBase
{
public:
    // The short texts are local text and are cut to fixed record strings; body is the content
    // as the editor saved it; a null reserveDate means no reservation.
    TMsgPacketSend(const QByteArray &messageKind, const QByteArray &s2, const QByteArray &uniqueCode,
                   const QByteArray &sessionCode, const QByteArray &senderID, const QByteArray &senderName,
                   const QByteArray &body, const QString &plainMessage, const QDateTime &reserveDate,
                   quint8 cipherType);

    // Each appends one item to the id list and the name list of its kind and answers the name
    // list as it now stands.
    QByteArray AddRecv(const QString &id, const QString &name);
    QByteArray AddRefRecv(const QString &id, const QString &name);
    QByteArray AddHrefRecv(const QString &id, const QString &name);
    void AddAttach(const QString &attach, const QString &attachServer, const QString &attachInfoEx);
    void SetTitle(const QString &text);
    void SetContentType(const QString &text);
    void SetConfirmMSG(const QString &text);
    void SetInstructionMSG(const QString &text);
    QByteArray SetDate(const QDateTime &dateTime);
    void SetFont(const THeaderFont &font);
    void SetFont(const QFont &font, const QColor &color);
    void SetFormSize(int width, int height, bool maximized);

    // Builds Text, Frame (the whole text as one frame, as the history keeps it) and Frames
    // (what to send, in order: that frame, or one frame per chunk).
    void MakePacket();

    TMsgPacket Packet;
    // Header values, UTF-8; the lists in their item form.
    QByteArray RecvID, RecvName, RefRecvID, RefRecvName, HrefRecvID, HrefRecvName;
    QByteArray Title, MessageType, ContentType;
    QByteArray FontName;
    quint8 FontStyle = 0;
    qint32 FontColor = 0;
    qint32 FontSize = 0;
    QByteArray Date, Attach, AttachServer, AttachInfoEx, FormSize, ConfirmMSG, PlainMessage, InstructionMSG;
    QByteArray Body; // the content

    QByteArray Text;
    QByteArray Frame;
    QByteArrayList Frames;

private:
    QByteArray HeaderBlock() const;
};

class TMsgPacketRecv : public TMsgPacketBase
{
public:
    // Reads the MES frame at the start of frameText; decrypt deciphers the body and parses its
    // header lines.
    TMsgPacketRecv(QByteArrayView frameText, bool decrypt);

    TMsgPacket Packet;
    QByteArray Frame; // the bytes the frame occupied; empty when there was no complete valid frame
    TMsgHeader Header;
    QByteArray BodyText;
};

// Splits a joined text at its first blank line into header lines and content; false when it
// has none.
bool SplitMsgText(const QByteArray &text, QByteArray &headerText, QByteArray &bodyText);
