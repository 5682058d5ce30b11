#pragma once
// Diagnostics of the voice engine: every line goes out as one UDP datagram to a local port, where
// a developer's trace viewer may listen. A line is the sending thread's id as 8 upper-case hex
// digits, one blank and the text, with no line end. Nothing is written to disk and nothing is
// sent when the socket could not be made. Callers never put a secret into a line.

#include <QByteArray>
#include <QString>

#include <atomic>

class TVDTrace
{
public:
    static constexpr const char *DefaultHost = "127.0.0.1";
    static constexpr quint16 DefaultPort = 8908;

    static TVDTrace &Instance();

    bool Ready() const { return FReady; }
    void Send(const QByteArray &text);
    // Where the lines go; tests point it at a port of their own.
    void SetDestination(const QString &host, quint16 port);

private:
    TVDTrace();
    int FSocket = -1;
    bool FReady = false;
    std::atomic<quint32> FAddress{0}; // network order
    std::atomic<quint16> FPort{0};    // network order
};

void VDTrace(const QString &text);
void VDTraceFmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The tag's line of asterisks, the text, and the asterisks again.
void VDTraceFramed(const char *tag, const QString &text);
