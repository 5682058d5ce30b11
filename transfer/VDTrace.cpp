/*
 * Sends diagnostic texts as single UDP datagrams through one object that is made on first use. The
 * free functions format or frame their text and pass it to Send, which adds the thread id and does
 * not wait: a line that cannot go out at once is lost.
 */
#include "transfer/VDTrace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

quint32 CurrentThreadId()
{
    return quint32(::gettid());
}

} // namespace

TVDTrace &TVDTrace::Instance()
{
    // Lives for the whole process; its socket closes with it.
    static TVDTrace *trace = new TVDTrace;
    return *trace;
}

TVDTrace::TVDTrace()
{
    // A plain datagram socket: sendto is safe from every thread without an event loop.
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    FReady = FSocket >= 0;
    SetDestination(QString::fromLatin1(DefaultHost), DefaultPort);
}

void TVDTrace::SetDestination(const QString &host, quint16 port)
{
    in_addr address{};
    // Only a numeric IPv4 address is accepted; a host name leaves the earlier destination in
    // place.
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1)
        return;
    FAddress = address.s_addr;
    FPort = htons(port);
}

void TVDTrace::Send(const QByteArray &text)
{
    if (!FReady)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = FAddress;
    to.sin_port = FPort;
    // The padding keeps the text at a fixed column: thread 4660 gives "00001234 " before it.
    const QByteArray line = QByteArray::number(CurrentThreadId(), 16).toUpper().rightJustified(8, '0') + ' ' + text;
    ::sendto(FSocket, line.constData(), size_t(line.size()), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&to),
             sizeof to);
}

void VDTrace(const QString &text)
{
    TVDTrace::Instance().Send(text.toUtf8());
}

void VDTraceFmt(const char *format, ...)
{
    // A longer text is cut to 1023 bytes and the closing zero.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TVDTrace::Instance().Send(QByteArray(text));
}

void VDTraceFramed(const char *tag, const QString &text)
{
    const QString stars = QString::fromLatin1(tag) + QStringLiteral(" ******************************");
    VDTrace(stars);
    VDTrace(text);
    VDTrace(stars);
}
