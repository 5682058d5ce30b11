/*
 * Lets the programs of one user find each other's windows and exchange messages through a folder
 * of small JSON files and local sockets. A ProgramWindow first listens on its socket and then
 * writes its .win file; FindWindows reads those files, and the senders build the socket path from
 * the id it returns. Copy data is answered with eight bytes, a posted message with nothing. A
 * window on the calling thread is reached directly through a table, which shares one mutex with
 * the folder and clock overrides. A thread waiting in SendCopyData keeps serving its own windows.
 */
#include "platform/Messages.h"
#include "platform/Programs.h"
#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// A request starts with these four bytes and a little-endian kind. Copy data adds dwData at offset
// 8, the length at 12 and the data from 16 on; a posted message adds msg at 8, wParam at 12 and
// lParam at 20, which makes 28 bytes.
constexpr char magic[4] = {'O', 'P', 'W', '1'};
constexpr quint32 kindCopyData = 1;
constexpr quint32 kindPosted = 2;
// Both ends apply this limit: a sender refuses larger data before it connects, and a receiver
// aborts the connection on a larger length.
constexpr quint32 maxCopyData = 16 * 1024 * 1024;
constexpr int headerSize = 8;
constexpr int copyDataHeaderSize = headerSize + 8;
constexpr int postedSize = headerSize + 4 + 8 + 8;

// Guards the two overrides and the table of local windows. It is not recursive, so nothing that
// takes it may be called while it is held.
std::mutex &stateMutex()
{
    static std::mutex m;
    return m;
}

QString &folderOverride()
{
    static QString folder;
    return folder;
}

std::function<qint64()> &clockOverride()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 programsNow()
{
    std::lock_guard lock(stateMutex());
    // The clock runs with the mutex held, so a clock set from outside must not call back into
    // functions that take it.
    return clockOverride() ? clockOverride()() : QDateTime::currentMSecsSinceEpoch();
}

// Windows of this process by id, so a sender on the same thread is served without a socket.
QHash<QString, ProgramWindow *> &localWindows()
{
    static QHash<QString, ProgramWindow *> windows;
    return windows;
}

bool isOwnerOnlyFolder(const QString &path)
{
    struct stat st
    {};
    // lstat does not follow a symbolic link, so a link under this name fails the folder test
    // below. The mask 077 covers the rights of group and others: 0700 passes, 0750 leaves 050 and
    // fails.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only asks whether the process exists, and EPERM means that it does but may not be
    // signalled. Zero and negative ids are ruled out first, because kill takes them for groups of
    // processes.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

void appendU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void appendI64(QByteArray &out, qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// There is no bounds check here or in i64At: the caller must know that the buffer reaches past the
// last byte read.
quint32 u32At(const QByteArray &in, int at)
{
    return qFromLittleEndian<quint32>(in.constData() + at);
}

qint64 i64At(const QByteArray &in, int at)
{
    return qFromLittleEndian<qint64>(in.constData() + at);
}

QByteArray header(quint32 kind)
{
    QByteArray out(magic, 4);
    appendU32(out, kind);
    return out;
}

QString socketPath(const QString &folder, const QString &id)
{
    return folder + QLatin1Char('/') + id + QStringLiteral(".sock");
}

// Connects to a window's socket and checks that its owner is this user.
std::unique_ptr<QLocalSocket> connectTo(const ProgramWindowRef &window, int timeoutMs)
{
    const QString folder = programsFolder();
    if (folder.isEmpty() || window.isNull())
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath(folder, window.Id));
    if (!socket->waitForConnected(timeoutMs))
        return nullptr;
    const auto uid = socketPeerUid(socket->socketDescriptor());
    // An unknown user id counts as a foreign one. Nothing has been written to the socket at this
    // point.
    if (!uid || *uid != ::getuid())
        return nullptr;
    return socket;
}

// A window as its file in the folder describes it. Order counts registrations in the folder:
// a clock can give two windows one stamp, a count cannot.
struct WindowEntry
{
    ProgramWindowRef Ref;
    qint64 Order = 0;
    qint64 Created = 0; // what programs of earlier releases order by; they write no Order
};

std::optional<WindowEntry> readWindowFile(const QString &folder, const QString &fileName)
{
    QFile file(folder + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that is not valid JSON gives an empty object, so the entry comes back with empty names
    // and zeros. FindWindows then sees process id 0, takes the window for dead and removes its
    // file.
    const QJsonObject info = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    WindowEntry entry;
    // Cuts the four characters of ".win": 4711-2.win gives the id 4711-2.
    entry.Ref.Id = fileName.chopped(4);
    entry.Ref.ClassName = info.value(QStringLiteral("class")).toString();
    entry.Ref.Caption = info.value(QStringLiteral("caption")).toString();
    entry.Ref.Pid = info.value(QStringLiteral("pid")).toInteger();
    entry.Order = info.value(QStringLiteral("order")).toInteger();
    entry.Created = info.value(QStringLiteral("created")).toInteger();
    return entry;
}

QStringList windowFileNames(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.win")}, QDir::Files);
}

// Held by a window while it takes the next number and writes its file, so that programs
// registering at the same moment never take one number. A lock on the folder itself: it
// cannot be removed while the folder is in use.
class FolderLock
{
public:
    // Each object opens the folder anew, and flock belongs to the open file, so two threads of one
    // process exclude each other just as two programs do.
    explicit FolderLock(const QString &folder)
        : FFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Waits until the other holder closes its descriptor; a signal that interrupts the wait
        // starts it again.
        while (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int FFd;
};

// One past every number taken in the folder, those of ended programs included.
qint64 nextWindowOrder(const QString &folder)
{
    // Files numbered 3 and 7 give 8, an empty folder gives 1, and a file without an order counts
    // as 0. The caller has to keep the FolderLock until its own file is written, or another window
    // could read the same highest number.
    qint64 highest = 0;
    for (const QString &name : windowFileNames(folder))
        if (const auto entry = readWindowFile(folder, name))
            highest = std::max(highest, entry->Order);
    return highest + 1;
}

// How many SendCopyData calls of this thread are waiting for their answer.
thread_local int waitingSends = 0;

// The pointers are guarded because a handler served during the wait may delete a window; its entry
// then reads as null.
QList<QPointer<ProgramWindow>> windowsOnThisThread()
{
    QList<QPointer<ProgramWindow>> windows;
    std::lock_guard lock(stateMutex());
    for (ProgramWindow *window : std::as_const(localWindows()))
        if (window->thread() == QThread::currentThread())
            windows << window;
    return windows;
}

QByteArray copyDataRequest(quint32 dwData, const QByteArray &data)
{
    QByteArray request = header(kindCopyData);
    appendU32(request, dwData);
    // The size fits into 32 bits because the callers have already refused data above maxCopyData.
    appendU32(request, quint32(data.size()));
    request.append(data);
    return request;
}

// Sends the request on socket and waits for its answer, serving meanwhile what other programs ask
// of this thread's windows (as a thread blocked in a sent message still takes the messages sent
// to it): two programs that ask each other at the same moment both get their answer, at once.
std::optional<qintptr> answerServingMeanwhile(QLocalSocket &socket, const QByteArray &request, int timeoutMs)
{
    // One deadline for the whole exchange, however many rounds the loop makes.
    const QDeadlineTimer deadline(timeoutMs);
    // Raised before anything is served, since onReadyRead reads it to decide whether a request may
    // reach the handler now. It is a count and not a flag because a handler served here may send
    // and wait itself.
    ++waitingSends;
    const auto waited = qScopeGuard([] { --waitingSends; });
    socket.write(request);
    socket.flush();
    QByteArray reply;
    for (;;) {
        // The answer may come in pieces: after 3 bytes the next read asks for 5. Reading comes
        // before the state test, so an answer that has already arrived still counts when the peer
        // has closed the connection.
        reply += socket.read(8 - reply.size());
        if (reply.size() == 8)
            return qintptr(i64At(reply, 0));
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return std::nullopt;
        const QList<QPointer<ProgramWindow>> windows = windowsOnThisThread();
        // Entry 0 is this call's own socket, and the code after the poll relies on that. POLLOUT
        // is asked for only while bytes are unsent; a writable socket would otherwise end every
        // poll at once.
        std::vector<pollfd> waits{{int(socket.socketDescriptor()),
                                   short(POLLIN | (socket.bytesToWrite() > 0 ? POLLOUT : 0)), 0}};
        for (const QPointer<ProgramWindow> &window : windows)
            for (const qintptr fd : window->waitingDescriptors())
                waits.push_back({int(fd), POLLIN, 0});
        // Bounded, so that a window made or a connection taken meanwhile is watched too.
        const int slice = int(std::min<qint64>(deadline.remainingTime(), 50));
        // An interrupted poll reports no descriptor, so that round serves nothing and the loop
        // begins again with a fresh list of windows.
        if (::poll(waits.data(), waits.size(), slice) < 0 && errno != EINTR)
            return std::nullopt;
        // poll has already done the waiting; with a timeout of 0 these calls only let the Qt
        // socket move the bytes.
        if (waits[0].revents & POLLOUT)
            socket.waitForBytesWritten(0);
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR))
            socket.waitForReadyRead(0);
        // Every window gets the whole list and picks out its own descriptors, looked up anew,
        // since serving one window may have closed connections of another.
        QList<qintptr> ready;
        for (auto wait = waits.begin() + 1; wait != waits.end(); ++wait)
            if (wait->revents != 0)
                ready << wait->fd;
        if (!ready.isEmpty())
            for (const QPointer<ProgramWindow> &window : windows)
                if (window)
                    window->serveArrived(ready);
    }
}

// Null also for a window on another thread of this process: that one is reached through its
// socket, so its handler runs on its own thread. The pointer is used after the lock is released,
// which relies on windows being destroyed on the thread they live on.
ProgramWindow *localWindowOnThisThread(const ProgramWindowRef &window)
{
    if (window.Pid != ::getpid())
        return nullptr;
    std::lock_guard lock(stateMutex());
    ProgramWindow *local = localWindows().value(window.Id);
    return local && local->thread() == QThread::currentThread() ? local : nullptr;
}

} // namespace

// An empty name brings back the usual choice. Windows already made stay in the folder they
// registered in.
void setProgramsFolder(const QString &folder)
{
    std::lock_guard lock(stateMutex());
    folderOverride() = folder;
}

void setProgramsClock(std::function<qint64()> clock)
{
    std::lock_guard lock(stateMutex());
    clockOverride() = std::move(clock);
}

QString resolveProgramsFolder(const QString &runtimeDir, const QString &tempDir, const QString &privateRoot,
                              QString &note)
{
    note.clear();
    // The result of mkdir is ignored, because the folder may exist already; the test after it
    // decides in both cases.
    const auto usable = [](const QString &folder) {
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        // Someone else's folder, or one others may enter, is never used.
        return isOwnerOnlyFolder(folder);
    };
    // The runtime folder itself has to be owner-only before anything is made inside it; otherwise
    // it is passed over without a note.
    if (!runtimeDir.isEmpty() && isOwnerOnlyFolder(runtimeDir)) {
        const QString folder = runtimeDir + QStringLiteral("/orlin");
        if (usable(folder))
            return folder;
    }
    // A shared temporary folder: anyone may have made the name first.
    const QString shared = tempDir + QStringLiteral("/orlin-%1").arg(::getuid());
    // With tempDir /tmp and user id 1000 this is /tmp/orlin-1000.
    if (usable(shared))
        return shared;
    if (privateRoot.isEmpty() || !QDir().mkpath(privateRoot)) {
        note = shared + QStringLiteral(" belongs to another user or is open to others, and no private folder is "
                                       "available: other programs cannot reach this one");
        return QString();
    }
    // mkpath makes privateRoot with default rights, so the owner-only rule is applied to a
    // subfolder and not to the root.
    const QString fallback = privateRoot + QStringLiteral("/orlin-programs");
    if (!usable(fallback)) {
        note = shared + QStringLiteral(" and ") + fallback +
               QStringLiteral(" belong to another user or are open to others: other programs cannot reach this one");
        return QString();
    }
    note = shared + QStringLiteral(" belongs to another user or is open to others; using ") + fallback;
    return fallback;
}

QString programsFolder()
{
    QString folder;
    {
        std::lock_guard lock(stateMutex());
        folder = folderOverride();
    }
    if (!folder.isEmpty()) {
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        // An override that fails the test gives an empty name; the usual places are not tried in
        // its stead.
        return isOwnerOnlyFolder(folder) ? folder : QString();
    }
    QString note;
    return resolveProgramsFolder(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")), QStringLiteral("/tmp"),
                                 QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), note);
}

QString programsFolderNote()
{
    {
        std::lock_guard lock(stateMutex());
        if (!folderOverride().isEmpty())
            return QString();
    }
    QString note;
    // Makes the whole choice again just for its note, so this call too may create the folder.
    resolveProgramsFolder(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")), QStringLiteral("/tmp"),
                          QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), note);
    return note;
}

std::optional<uid_t> socketPeerUid(qintptr socketDescriptor)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    // The kernel recorded these credentials when the connection was set up; they are not something
    // the peer sends.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return std::nullopt;
    return cred.uid;
}

ProgramWindow::ProgramWindow(const QString &className, const QString &caption, QObject *target, QObject *parent)
    : QObject(parent)
    , FClassName(className)
    , FCaption(caption)
    , FTarget(target)
    , FPeerUid(socketPeerUid)
{
    // Tells the windows of one process apart: in process 4711 the ids run 4711-1, 4711-2 and so
    // on.
    static std::atomic<int> counter{0};
    FFolder = programsFolder();
    // Without a folder the object still works inside its process but has no id and no server, and
    // the destructor has nothing to remove.
    if (FFolder.isEmpty())
        return;
    FId = QStringLiteral("%1-%2").arg(::getpid()).arg(++counter);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(FFolder, FId);
    // Process ids are reused, so a program that crashed may have left a socket file of this name,
    // and listen would fail on it.
    QLocalServer::removeServer(path);
    // Listening starts before the .win file exists, so whoever finds the file can already connect.
    bool registered = FServer->listen(path);
    if (registered) {
        FolderLock lock(FFolder);
        FOrder = nextWindowOrder(FFolder);
        FCreated = programsNow();
        registered = writeInfoFile();
    }
    if (!registered) {
        // Undoes a half-made registration; the cleared id also keeps the destructor away from the
        // folder.
        delete FServer;
        FServer = nullptr;
        FId.clear();
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, &ProgramWindow::onNewConnection);
    std::lock_guard lock(stateMutex());
    localWindows().insert(FId, this);
}

ProgramWindow::~ProgramWindow()
{
    if (FId.isEmpty())
        return;
    {
        // Leaves the table first and the folder next, so that senders stop finding the window
        // before its socket closes.
        std::lock_guard lock(stateMutex());
        localWindows().remove(FId);
    }
    QFile::remove(FFolder + QLatin1Char('/') + FId + QStringLiteral(".win"));
    if (FServer)
        FServer->close(); // removes the socket file
}

bool ProgramWindow::isListening() const
{
    return FServer && FServer->isListening();
}

QString ProgramWindow::id() const
{
    return FId;
}

QString ProgramWindow::className() const
{
    return FClassName;
}

QString ProgramWindow::caption() const
{
    return FCaption;
}

void ProgramWindow::setCaption(const QString &caption)
{
    FCaption = caption;
    // FOrder and FCreated are written again unchanged, so a new caption does not move the window
    // ahead of newer ones.
    if (isListening())
        writeInfoFile();
}

void ProgramWindow::setCopyDataHandler(CopyDataHandler handler)
{
    FHandler = std::move(handler);
}

void ProgramWindow::setQuestionTest(QuestionTest isQuestion)
{
    FIsQuestion = std::move(isQuestion);
}

void ProgramWindow::acceptPostedMessage(quint32 msg)
{
    if (!FAcceptedPosts.contains(msg))
        FAcceptedPosts.append(msg);
}

bool ProgramWindow::acceptsPostedMessage(quint32 msg) const
{
    return msg == WM_CLOSE || FAcceptedPosts.contains(msg);
}

void ProgramWindow::setPeerUidSource(PeerUidSource source)
{
    // Applies to connections taken from now on; an empty function makes every one of them refused.
    FPeerUid = std::move(source);
}

bool ProgramWindow::writeInfoFile()
{
    QJsonObject info;
    info.insert(QStringLiteral("class"), FClassName);
    info.insert(QStringLiteral("caption"), FCaption);
    info.insert(QStringLiteral("pid"), qint64(::getpid()));
    info.insert(QStringLiteral("created"), FCreated);
    info.insert(QStringLiteral("order"), FOrder);
    WholeFileWriter file(FFolder + QLatin1Char('/') + FId + QStringLiteral(".win"));
    // The chain stops at the first step that fails, and the constructor then gives the
    // registration up. The rights are narrowed before the content is written.
    return file.open() && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           file.write(QJsonDocument(info).toJson(QJsonDocument::Compact)) && file.commit();
}

qintptr ProgramWindow::deliverCopyData(quint32 dwData, const QByteArray &data)
{
    // Without a handler the answer is 0, which a sender cannot tell from a handler that returned
    // 0.
    return FHandler ? FHandler(dwData, data) : 0;
}

void ProgramWindow::deliverPosted(quint32 msg, qint64 wParam, qint64 lParam)
{
    // Queued even for a sender on this thread. FTarget is a plain pointer, so the target has to
    // outlive this window; a null one drops the message.
    PostMessage(FTarget, msg, qintptr(wParam), qintptr(lParam));
}

QList<qintptr> ProgramWindow::waitingDescriptors() const
{
    QList<qintptr> descriptors;
    if (!FServer)
        return descriptors;
    descriptors << FServer->socketDescriptor();
    // Accepted connections are children of the server. One that was aborted and waits for its
    // deletion is no longer connected and is left out.
    for (const QLocalSocket *connection : FServer->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly))
        if (connection->state() == QLocalSocket::ConnectedState)
            descriptors << connection->socketDescriptor();
    return descriptors;
}

void ProgramWindow::serveArrived(const QList<qintptr> &ready)
{
    if (!FServer)
        return;
    // Serving may run a handler that deletes this window, so the guard is tested before members
    // are used again.
    QPointer<ProgramWindow> guard(this);
    // New connections are served by newConnection, what the others sent by readyRead.
    if (ready.contains(FServer->socketDescriptor()))
        FServer->waitForNewConnection(0);
    if (!guard || !FServer)
        return;
    const QList<QLocalSocket *> connections = FServer->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QLocalSocket> connection : connections) {
        if (!guard)
            return;
        if (connection && connection->state() == QLocalSocket::ConnectedState &&
            ready.contains(connection->socketDescriptor()))
            connection->waitForReadyRead(0);
    }
}

void ProgramWindow::onNewConnection()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        const auto uid = FPeerUid ? FPeerUid(socket->socketDescriptor()) : std::nullopt;
        if (!uid || *uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            emit peerRefused();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came in before readyRead was connected may bring no further signal, so they
        // are handled here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void ProgramWindow::onReadyRead(QLocalSocket *socket)
{
    // A handler may run an event loop: never re-enter for the same connection, and notice when
    // the connection went away meanwhile.
    if (socket->property("busy").toBool())
        return;
    QPointer<QLocalSocket> guard(socket);
    socket->setProperty("busy", true);
    // An incomplete request is kept on the socket between calls. Bytes that arrive while a handler
    // runs are not lost to the busy test: the loop reads them on its next round.
    QByteArray buffer = socket->property("buffer").toByteArray();
    for (;;) {
        buffer += socket->readAll();
        // Leaving the loop means that more bytes are needed; what has come so far is stored below
        // for the next readyRead.
        if (buffer.size() < headerSize)
            break;
        const quint32 kind = u32At(buffer, 4);
        // The length of an unknown request cannot be known, so there is no way to skip to the next
        // one and the connection ends.
        if (memcmp(buffer.constData(), magic, 4) != 0 || (kind != kindCopyData && kind != kindPosted)) {
            socket->abort();
            return;
        }
        if (kind == kindPosted) {
            if (buffer.size() < postedSize)
                break;
            const quint32 msg = u32At(buffer, 8);
            const qint64 wParam = i64At(buffer, 12), lParam = i64At(buffer, 20);
            buffer.remove(0, postedSize);
            // Another program may ask a window to close, and post the few messages the window
            // accepted; every other message of a window is the business of its own process.
            if (!acceptsPostedMessage(msg)) {
                emit postRefused(msg);
                continue;
            }
            deliverPosted(msg, wParam, lParam);
            continue;
        }
        if (buffer.size() < copyDataHeaderSize)
            break;
        const quint32 length = u32At(buffer, 12);
        // Tested as soon as the header is complete, before waiting for a body of that length.
        if (length > maxCopyData) {
            socket->abort();
            return;
        }
        if (buffer.size() < copyDataHeaderSize + qsizetype(length))
            break;
        const quint32 dwData = u32At(buffer, 8);
        const QByteArray data = buffer.mid(copyDataHeaderSize, length);
        // Data of 5 bytes makes a request of 21; what follows belongs to the next one. It is
        // removed before the handler runs, so no request is handled twice.
        buffer.remove(0, copyDataHeaderSize + length);
        qintptr answer = 0;
        // A request held back here is answered with 0 below, and what the handler later returns is
        // dropped. The queued call is bound to this window and is discarded if the window goes
        // first.
        if (waitingSends == 0 || (FIsQuestion && FIsQuestion(dwData, data)))
            answer = deliverCopyData(dwData, data);
        else
            QMetaObject::invokeMethod(
                this, [this, dwData, data] { deliverCopyData(dwData, data); }, Qt::QueuedConnection);
        // A handler that deleted the window took the server and its sockets along, so neither the
        // socket nor a member may be touched any more.
        if (!guard)
            return;
        QByteArray reply;
        appendI64(reply, answer);
        socket->write(reply);
        // Sent now, because a thread waiting in answerServingMeanwhile has no event loop running
        // to write it later.
        socket->flush();
    }
    socket->setProperty("buffer", buffer);
    socket->setProperty("busy", false);
}

QList<ProgramWindowRef> FindWindows(const QString &className)
{
    QList<WindowEntry> found;
    const QString folder = programsFolder();
    if (folder.isEmpty())
        return {};
    for (const QString &name : windowFileNames(folder)) {
        const auto entry = readWindowFile(folder, name);
        if (!entry)
            continue;
        if (!processAlive(entry->Ref.Pid)) {
            // Left behind by a program that ended without cleaning up.
            QFile::remove(folder + QLatin1Char('/') + name);
            // The id comes from the file name, so the socket file can be removed even when the
            // content was unreadable.
            QFile::remove(socketPath(folder, entry->Ref.Id));
            continue;
        }
        // Only a null name means any class; an empty one that is not null is compared like any
        // other.
        if (className.isNull() || entry->Ref.ClassName == className)
            found.append(*entry);
    }
    // Newest first.
    std::sort(found.begin(), found.end(), [](const WindowEntry &a, const WindowEntry &b) {
        // Created decides only between equal orders, as among files that have none and count as 0.
        // Written as order and time, (1, 100) comes before (0, 950), and that before (0, 900).
        return std::tie(a.Order, a.Created) > std::tie(b.Order, b.Created);
    });
    QList<ProgramWindowRef> windows;
    for (const WindowEntry &entry : found)
        windows.append(entry.Ref);
    return windows;
}

ProgramWindowRef FindWindow(const QString &className, const QString &caption)
{
    const QList<ProgramWindowRef> windows = FindWindows(className);
    for (const ProgramWindowRef &w : windows) {
        // The list is sorted newest first, so the first match is the newest. An empty caption that
        // is not null matches only an empty caption.
        if (caption.isNull() || w.Caption == caption)
            return w;
    }
    return {};
}

bool SendCopyData(const ProgramWindowRef &window, quint32 dwData, const QByteArray &data, qintptr &result,
                  int timeoutMs)
{
    if (quint64(data.size()) > maxCopyData)
        return false;
    // The direct call returns the handler's own answer. Over the socket this thread would count as
    // waiting, and anything but a question would be answered 0.
    if (ProgramWindow *local = localWindowOnThisThread(window)) {
        result = local->deliverCopyData(dwData, data);
        return true;
    }
    auto socket = connectTo(window, timeoutMs);
    if (!socket)
        return false;
    const std::optional<qintptr> answer = answerServingMeanwhile(*socket, copyDataRequest(dwData, data), timeoutMs);
    if (!answer)
        return false;
    result = *answer;
    return true;
}

void SendCopyDataLater(const ProgramWindowRef &window, quint32 dwData, const QByteArray &data, int timeoutMs,
                       QObject *context, std::function<void(std::optional<qintptr>)> done)
{
    // The answer always comes from the event loop, never from inside this call.
    const auto finish = [context, done](std::optional<qintptr> answer) {
        // Bound to context, so a call still in the queue is dropped when context is destroyed.
        QMetaObject::invokeMethod(context, [done, answer] { done(answer); }, Qt::QueuedConnection);
    };
    const QString folder = programsFolder();
    if (quint64(data.size()) > maxCopyData || folder.isEmpty() || window.isNull()) {
        finish(std::nullopt);
        return;
    }
    if (window.Pid == ::getpid() && localWindowOnThisThread(window)) {
        QMetaObject::invokeMethod(
            context,
            [window, dwData, data, done] {
                // Looked up again, because the window may have gone before the event loop got
                // here; done then gets nothing.
                ProgramWindow *local = localWindowOnThisThread(window);
                done(local ? std::optional<qintptr>(local->deliverCopyData(dwData, data)) : std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    // Owned by context: an answer to an object that has gone is never given.
    auto *socket = new QLocalSocket(context);
    auto *timer = new QTimer(socket);
    // Shared by the copies of the readyRead lambda and kept between signals, since the answer may
    // come in pieces.
    auto reply = std::make_shared<QByteArray>();
    // The first outcome wins, be it the answer, an error, a disconnect or the timeout. The
    // socket's signals are cut before abort, so that abort does not report a second one.
    const auto end = [socket, finish](std::optional<qintptr> answer) {
        if (socket->property("ended").toBool())
            return;
        // The disconnect below does not cover the timer, which is the sender of its own signal;
        // this mark stops a timeout that fires before the socket is deleted.
        socket->setProperty("ended", true);
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
        finish(answer);
    };
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket, end, request = copyDataRequest(dwData, data)] {
        // The request is written only after the peer's user has been checked, as in connectTo.
        const auto uid = socketPeerUid(socket->socketDescriptor());
        if (!uid || *uid != ::getuid()) {
            end(std::nullopt);
            return;
        }
        socket->write(request);
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, reply, end] {
        *reply += socket->read(8 - reply->size());
        if (reply->size() == 8)
            end(qintptr(i64At(*reply, 0)));
    });
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [end] { end(std::nullopt); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [end] { end(std::nullopt); });
    QObject::connect(timer, &QTimer::timeout, socket, [end] { end(std::nullopt); });
    timer->setSingleShot(true);
    // Started before connecting, so one limit covers the connection, the sending and the wait for
    // the answer.
    timer->start(timeoutMs);
    // Comes last because a connection that fails at once may report it from inside this call, when
    // the handlers must already be in place.
    socket->connectToServer(socketPath(folder, window.Id));
}

bool PostProgramMessage(const ProgramWindowRef &window, quint32 msg, qint64 wParam, qint64 lParam)
{
    // The direct way does not ask acceptsPostedMessage; that test is made only for what arrives
    // over a socket.
    if (ProgramWindow *local = localWindowOnThisThread(window)) {
        local->deliverPosted(msg, wParam, lParam);
        return true;
    }
    auto socket = connectTo(window, 3000);
    if (!socket)
        return false;
    QByteArray request = header(kindPosted);
    appendU32(request, msg);
    appendI64(request, wParam);
    appendI64(request, lParam);
    socket->write(request);
    // waitForBytesWritten also returns false when nothing was left to write, which the second test
    // counts as success. True means the bytes were handed over, not that the window accepted the
    // message.
    const bool written = socket->waitForBytesWritten(3000) || socket->bytesToWrite() == 0;
    socket->disconnectFromServer();
    return written;
}

} // namespace platform
