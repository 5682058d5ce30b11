#pragma once
// TNoteInfo: one note as the note window and the store hand it to each other.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

namespace memvo {

struct TNoteRect
{
    qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TNoteRect &) const = default;
};

struct TNoteInfo
{
    QFont Font;            // family and point size
    quint32 FontColor = 0; // 0x00BBGGRR
    qint32 ColorIndex = 0; // note colour 0..9
    bool StayOnTop = false, IsFold = false, IsHide = false;
    TNoteRect FormRect; // the unfolded window in screen pixels
    QDateTime LastModifyDate;
    QString Title;
    QString Contents; // the plain text
    bool IsAlarm = false;
    QDateTime AlarmTime;
    bool IsAlarmOK = false;
    QByteArray RichText; // the note's RTF (kept in the note file)
    // The whole RTF kept in the row while the note file could not take it, and the digest of the
    // file it is newer than (empty: there was none). Both empty once the file holds the text.
    QByteArray PendingRichText;
    QByteArray PendingFileDigest;
    // How many saves of its text the store had counted when this copy was read or written (0: none,
    // or a row of a build that did not count). A text save over a later count is refused: another
    // program on the same store saved the note since.
    qint64 Revision = 0;

    static QColor ColorOf(quint32 colorRef)
    {
        return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
    }
    static quint32 ColorRefOf(const QColor &color)
    {
        return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
    }
};

} // namespace memvo
