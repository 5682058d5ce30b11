#pragma once
// The traffic copy: every frame queued and every text received on a server connection, and
// every connection target, copied to an outside log-viewer program when one runs. It is off
// unless the settings turn it on, and it never carries a password: the arguments of the login,
// message-server connect, password change and note-key lines are masked in the copy.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>

// How the copy reaches the viewer: the programs-talking-to-programs layer finds a top-level
// window of another program by its class and hands it a copy-data record.
class TrafficViewerLink
{
public:
    virtual ~TrafficViewerLink() = default;
    // The id of a window with that class name, empty when there is none.
    virtual QString FindWindowByClass(const QString &windowClass) = 0;
    // The class name of a window, empty when the id names no window any more.
    virtual QString WindowClassOf(const QString &window) = 0;
    // Hands the record over and waits until the receiver has handled it.
    virtual void SendCopyData(const QString &window, quint32 dwData, const QByteArray &record) = 0;
};

// The link through the programs-talking-to-programs layer of the platform.
std::shared_ptr<TrafficViewerLink> ProgramsViewerLink();

class TLogger
{
public:
    static const QString WindowClass; // "LogViewer.aede37e7-1e7a-45a1-b14b-48a804ff6223"
    static constexpr quint32 CopyDataKind = 100;

    // The program's one copy; it starts off, with the programs link.
    static TLogger &Instance();

    TLogger();

    // The settings switch and the link; nothing is sent unless both are set.
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetLink(std::shared_ptr<TrafficViewerLink> link);

    // Kind is "DS(W)", "SS(R)", "Main" and the like; text goes as the bytes given (the wire is
    // UTF-8 already), with secret arguments masked.
    void Write(const QString &kind, const QByteArray &text, qint32 level);

    // The record as the viewer reads it (little-endian, no gaps): the local time as days since
    // 1899-12-30 (double), process id (u32), level, kind length, text length (i32 each), the
    // kind, the text and a zero byte.
    static QByteArray BuildRecord(const QDateTime &time, quint32 processId, qint32 level, const QByteArray &kind,
                                  const QByteArray &text);
    // The text with the arguments of every LGN, CON, CPW and MKF line inside its BAS frames
    // (also inside ICP envelopes) replaced by "*"; such a frame's body is shown deciphered.
    static QByteArray MaskSecrets(const QByteArray &text);

private:
    mutable std::mutex lock_;
    bool enabled_ = false;
    std::shared_ptr<TrafficViewerLink> link_;
    QString window_;
    quint32 processId_;
};
