/*
 * Copies traffic texts to a viewer window of another program, with secret arguments blanked first.
 * Write takes the link and the remembered window id under the lock, looks for the window again
 * when the id no longer fits, then masks the text, packs it into a binary record and sends it.
 * Masking searches for BAS and ICP frames, deciphers the complete ones and rewrites those that
 * hold a secret line; an ICP body goes through the same search again. The switch, the link and the
 * window id are shared between threads under one mutex.
 */
#include "protocol/Logger.h"

#include "platform/Programs.h"
#include "protocol/BasePacketBase.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstring>

const QString TLogger::WindowClass = QStringLiteral("LogViewer.aede37e7-1e7a-45a1-b14b-48a804ff6223");

namespace {

// Command lines whose arguments hold a password or a key.
bool IsSecretLine(const QByteArray &line)
{
    // The ERF answer carries a transfer's password.
    static const char *const words[] = {"LGN", "CON", "CPW", "MKF", "ERF"};
    // The word must end after its three letters: "LGN" and "LGN a" match, "LGNX a" does not. at(3)
    // is reached only when a fourth byte exists.
    for (const char *word : words)
        if (line.startsWith(word) && (line.size() == 3 || line.at(3) == ' '))
            return true;
    return false;
}

// The plain lines of a body with the arguments of secret lines masked; empty when no line is secret.
QByteArray MaskedLines(const QByteArray &plain)
{
    bool masked = false;
    QByteArray out;
    qsizetype from = 0;
    while (from < plain.size()) {
        qsizetype end = plain.indexOf("\r\n", from);
        const bool hasEnd = end >= 0;
        if (!hasEnd)
            end = plain.size();
        QByteArray line = plain.mid(from, end - from);
        if (IsSecretLine(line)) {
            masked = true;
            QByteArray shown = line.left(3);
            // One star for each space, so the number of arguments stays visible: "LGN a b" becomes
            // "LGN * *", and a bare "LGN" is unchanged.
            const qsizetype arguments = line.count(' ');
            for (qsizetype i = 0; i < arguments; ++i)
                shown += " *";
            line = shown;
        }
        out += line;
        if (hasEnd)
            out += "\r\n";
        from = end + 2;
    }
    // A masked result holds at least the three letters of one command, so an empty return can only
    // mean that nothing was secret.
    return masked ? out : QByteArray();
}

// The masked form of the BAS or ICP frame at the start of input, or empty when it needs none;
// length receives the bytes the frame occupies.
QByteArray MaskFrame(QByteArrayView input, qsizetype &length)
{
    PacketFrame::Parts parts;
    length = 0;
    if (PacketFrame::Read(input, "BAS", 4, parts) == PacketFrame::ReadResult::Complete) {
        length = parts.FrameLength;
        const QByteArray plain = TBasePacketBase::DecryptBody(parts.Body, PacketFrame::TokenToInt(parts.Tokens.at(1)),
                                                              PacketFrame::TokenToInt(parts.Tokens.at(2)));
        const QByteArray lines = MaskedLines(plain);
        if (lines.isEmpty())
            return {};
        return parts.Tokens.join(' ') + "\r\n\r\n" + lines;
    }
    if (PacketFrame::Read(input, "ICP", 6, parts) == PacketFrame::ReadResult::Complete) {
        length = parts.FrameLength;
        const QByteArray inner = TBasePacketBase::DecryptBody(parts.Body, PacketFrame::TokenToInt(parts.Tokens.at(3)),
                                                              PacketFrame::TokenToInt(parts.Tokens.at(4)));
        // The deciphered envelope may hold frames of its own, so the search starts again inside
        // it. An unchanged result leaves the envelope as it came.
        const QByteArray masked = TLogger::MaskSecrets(inner);
        if (masked == inner)
            return {};
        return parts.Tokens.join(' ') + "\r\n\r\n" + masked;
    }
    return {};
}

} // namespace

class ProgramsLink : public TrafficViewerLink
{
public:
    QString FindWindowByClass(const QString &windowClass) override { return platform::FindWindow(windowClass).Id; }
    QString WindowClassOf(const QString &window) override
    {
        for (const platform::ProgramWindowRef &ref : platform::FindWindows())
            if (ref.Id == window)
                return ref.ClassName;
        return QString();
    }
    void SendCopyData(const QString &window, quint32 dwData, const QByteArray &record) override
    {
        for (const platform::ProgramWindowRef &ref : platform::FindWindows()) {
            if (ref.Id == window) {
                qintptr answer = 0;
                platform::SendCopyData(ref, dwData, record, answer);
                return;
            }
        }
    }
};

std::shared_ptr<TrafficViewerLink> ProgramsViewerLink()
{
    return std::make_shared<ProgramsLink>();
}

TLogger &TLogger::Instance()
{
    static TLogger logger;
    return logger;
}

TLogger::TLogger()
    : link_(ProgramsViewerLink())
    , processId_(quint32(QCoreApplication::applicationPid()))
{}

void TLogger::SetEnabled(bool enabled)
{
    std::lock_guard guard(lock_);
    enabled_ = enabled;
}

bool TLogger::Enabled() const
{
    std::lock_guard guard(lock_);
    return enabled_;
}

void TLogger::SetLink(std::shared_ptr<TrafficViewerLink> link)
{
    std::lock_guard guard(lock_);
    link_ = std::move(link);
    window_.clear();
}

void TLogger::Write(const QString &kind, const QByteArray &text, qint32 level)
{
    std::shared_ptr<TrafficViewerLink> link;
    QString window;
    {
        // Only copies are taken under the lock: the calls below deal with another program and may
        // wait for it, which would hold up SetEnabled and other writers. The copied shared pointer
        // keeps the link alive if SetLink replaces it meanwhile.
        std::lock_guard guard(lock_);
        if (!enabled_ || !link_)
            return;
        link = link_;
        window = window_;
    }
    // A handle may have been reused by a window of another class since the viewer closed.
    if (window.isEmpty() || link->WindowClassOf(window).compare(WindowClass, Qt::CaseInsensitive) != 0)
        window = link->FindWindowByClass(WindowClass);
    {
        std::lock_guard guard(lock_);
        window_ = window;
    }
    // An empty id is remembered too, so the next Write searches again and finds a viewer started
    // later. Masking comes after this test and costs nothing while no viewer runs.
    if (window.isEmpty())
        return;
    const QByteArray record =
        BuildRecord(QDateTime::currentDateTime(), processId_, level, kind.toUtf8(), MaskSecrets(text));
    link->SendCopyData(window, CopyDataKind, record);
}

QByteArray TLogger::BuildRecord(const QDateTime &time, quint32 processId, qint32 level, const QByteArray &kind,
                                const QByteArray &text)
{
    // Days since 1899-12-30 in local time, the time of day as the fraction.
    const QDateTime local = time.toLocalTime();
    const QDate epoch(1899, 12, 30);
    // Example: 06:00 on 1899-12-31 gives 1 + 21600000 / 86400000 = 1.25.
    const double days = double(epoch.daysTo(local.date())) + double(local.time().msecsSinceStartOfDay()) / 86400000.0;
    quint64 dayBits;
    std::memcpy(&dayBits, &days, sizeof days);

    // The fixed part is 8 + 4 * 4 = 24 bytes. Both lengths leave out the closing zero: kind "Main"
    // with a text of 10 bytes makes 24 + 4 + 10 + 1 = 39.
    QByteArray record(24, '\0');
    char *p = record.data();
    qToLittleEndian<quint64>(dayBits, p);
    qToLittleEndian<quint32>(processId, p + 8);
    qToLittleEndian<qint32>(level, p + 12);
    qToLittleEndian<qint32>(qint32(kind.size()), p + 16);
    qToLittleEndian<qint32>(qint32(text.size()), p + 20);
    record += kind;
    record += text;
    record += '\0';
    return record;
}

QByteArray TLogger::MaskSecrets(const QByteArray &text)
{
    QByteArray out;
    qsizetype from = 0;
    // End of the input already handed to out; it moves only when a frame was masked, so 0 at the
    // end means the text is returned as it is.
    qsizetype copied = 0;
    while (from < text.size()) {
        const qsizetype bas = text.indexOf("BAS ", from);
        const qsizetype icp = text.indexOf("ICP ", from);
        qsizetype at = bas < 0 ? icp : (icp < 0 ? bas : qMin(bas, icp));
        if (at < 0)
            break;
        qsizetype length = 0;
        const QByteArray masked = MaskFrame(QByteArrayView(text).sliced(at), length);
        if (!masked.isEmpty()) {
            out += text.mid(copied, at - copied);
            out += masked;
            copied = at + length;
        }
        // A complete frame is skipped whole, so chance marks in its enciphered body are not taken
        // for frames. Length 0 means no complete frame began here; the search then moves one byte
        // on, which keeps the loop from standing still.
        from = at + qMax<qsizetype>(length, 1);
    }
    if (copied == 0)
        return text;
    out += text.mid(copied);
    return out;
}
