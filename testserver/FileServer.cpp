/*
 * Takes uploads over TCP and stores them under one root folder. The readyRead handler that Accept
 * sets up drives each connection through its own Connection state: the first record must be a
 * login, later ones are upload headers, and while File is set the bytes are file data instead of
 * records. Header checks the names and opens the file, the handler counts Remaining down to zero,
 * and Finish logs the upload and answers as mode_ says. A bad login or header ends the connection
 * without an answer.
 */
#include "testserver/FileServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace testserver {

struct FileServer::Connection
{
    QByteArray Buffer;
    bool LoggedIn = false;
    std::unique_ptr<QFile> File; // the upload under way
    quint64 Remaining = 0;
    Upload Current;
};

namespace {

// A field filled to its last byte has no zero and comes back whole.
QByteArray text(const QByteArray &field)
{
    const qsizetype zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

// One component of a path: no separators, no "..", no control characters.
bool isSafeName(const QByteArray &name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (const char c : name) {
        // The cast matters where char is signed: the UTF-8 byte 0xEB would otherwise be -21 and
        // count as a control character.
        if (c == '/' || c == '\\' || quint8(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

FileServer::FileServer(Options options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &FileServer::Accept);
}

FileServer::~FileServer() = default;

bool FileServer::Listen()
{
    if (server_->listen(QHostAddress(options_.Address), options_.Port))
        return true;
    error_ =
        QStringLiteral("file server on %1:%2: %3").arg(options_.Address).arg(options_.Port).arg(server_->errorString());
    return false;
}

void FileServer::Refuse()
{
    server_->close();
}

FileServer::Record FileServer::ParseRecord(const QByteArray &bytes)
{
    Record r;
    if (bytes.size() < RecordBytes)
        return r;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    r.Command = qFromLittleEndian<qint32>(p);
    r.Text30 = text(bytes.mid(4, 30));
    r.Text100 = text(bytes.mid(34, 100));
    // A size of 5 GiB arrives as low 0x40000000 and high 1. The high half is widened before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    r.Size = quint64(qFromLittleEndian<quint32>(p + 136)) | quint64(qFromLittleEndian<quint32>(p + 140)) << 32;
    return r;
}

QByteArray FileServer::MakeRecord(qint32 command, const QByteArray &text30, const QByteArray &text100, quint64 size)
{
    QByteArray r(RecordBytes, '\0');
    auto *p = reinterpret_cast<uchar *>(r.data());
    qToLittleEndian<qint32>(command, p);
    // The length replaced equals the length inserted, so the record stays 144 bytes and the later
    // offsets hold.
    r.replace(4, qMin<qsizetype>(text30.size(), 30), text30.left(30));
    r.replace(34, qMin<qsizetype>(text100.size(), 100), text100.left(100));
    qToLittleEndian<quint32>(quint32(size), p + 136);
    qToLittleEndian<quint32>(quint32(size >> 32), p + 140);
    return r;
}

void FileServer::Accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
            Connection &c = *connection;
            c.Buffer += socket->readAll();
            // One read may bring the login, a header and data together, so the loop runs until the
            // bytes run out. The state test stops it once Finish has closed the connection.
            while (socket->state() == QAbstractSocket::ConnectedState) {
                if (c.File) {
                    const qsizetype n = qsizetype(qMin<quint64>(c.Remaining, quint64(c.Buffer.size())));
                    if (n == 0)
                        break;
                    c.File->write(c.Buffer.constData(), n);
                    c.Buffer.remove(0, n);
                    c.Remaining -= quint64(n);
                    if (c.Remaining == 0)
                        Finish(c, socket);
                    continue;
                }
                if (c.Buffer.size() < RecordBytes)
                    break;
                const Record record = ParseRecord(c.Buffer.left(RecordBytes));
                c.Buffer.remove(0, RecordBytes);
                if (!c.LoggedIn) {
                    c.LoggedIn = record.Command == CommandLogin && record.Text30 == options_.Account.toUtf8() &&
                                 record.Text100 == options_.Password.toUtf8() && record.Size == 0;
                    if (!c.LoggedIn) {
                        ++refusedLogins_;
                        socket->abort();
                        return;
                    }
                    continue;
                }
                if (!Header(c, socket, record)) {
                    socket->abort();
                    return;
                }
            }
        });
    }
}

bool FileServer::Header(Connection &c, QTcpSocket *socket, const Record &record)
{
    if (record.Command != CommandUpload)
        return false;
    QByteArray folder = record.Text30;
    // The client sends "attach\", which becomes "attach"; a separator left inside, as in "a\b", is
    // refused. An empty folder means the root itself.
    while (folder.endsWith('\\'))
        folder.chop(1);
    if ((!folder.isEmpty() && !isSafeName(folder)) || !isSafeName(record.Text100))
        return false;
    const QDir root(options_.Root);
    const QString dir = folder.isEmpty() ? root.path() : root.filePath(QString::fromUtf8(folder));
    if (!QDir().mkpath(dir))
        return false;
    c.Current =
        Upload{record.Text30, record.Text100, record.Size, QDir(dir).filePath(QString::fromUtf8(record.Text100))};
    c.File = std::make_unique<QFile>(c.Current.StoredFile);
    // Opening truncates, so a second upload of the same name replaces the stored file, while
    // uploads_ lists both.
    if (!c.File->open(QIODevice::WriteOnly))
        return false;
    c.Remaining = record.Size;
    // With no data to come, the read loop would wait for bytes and never reach Finish, so an empty
    // file is finished here.
    if (c.Remaining == 0)
        Finish(c, socket);
    return true;
}

void FileServer::Finish(Connection &c, QTcpSocket *socket)
{
    c.File.reset();
    uploads_.append(c.Current);
    // The folder still has its backslash as sent, so "attach\" and "a.txt" give "attach\a.txt".
    const QByteArray stored = (c.Current.Folder.isEmpty() ? QByteArray() : c.Current.Folder) + c.Current.Name;
    const QByteArray answer = MakeRecord(CommandUploaded, c.Current.Folder, stored, c.Current.Size);
    switch (mode_) {
    case AnswerMode::Whole:
        socket->write(answer);
        break;
    case AnswerMode::Split: {
        // The flush sends the first 50 bytes on their own; the other 94 follow 50 ms later.
        socket->write(answer.left(50));
        socket->flush();
        QPointer<QTcpSocket> s(socket);
        QTimer::singleShot(50, socket, [s, answer] {
            if (s)
                s->write(answer.mid(50));
        });
        break;
    }
    case AnswerMode::ForeignFirst:
        socket->write(MakeRecord(7, "other", "not the answer", 0) + answer);
        break;
    case AnswerMode::CloseInstead:
        socket->disconnectFromHost();
        break;
    case AnswerMode::Silent: // stores the file and never answers
        break;
    }
}

} // namespace testserver
