#pragma once
// The file server of the test service (port 6934): a connection logs in with a 144-byte record
// (command 1, account, password), then uploads files, each a 144-byte header (command 0x10000,
// folder, name, 64-bit size) followed by exactly size bytes; the server stores them under its
// root and answers each with command 0x10001 and the path it stored the file under. Records are
// little-endian: command (4), Text30, Text100 (zero-terminated when shorter), 2 filler bytes,
// size low (4), size high (4).
//
// A test can make it split its answers over two writes, send a foreign command first, close
// without answering, or refuse connections altogether.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class FileServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6934;
    static constexpr int RecordBytes = 144;
    static constexpr qint32 CommandLogin = 1;
    static constexpr qint32 CommandUpload = 0x10000;
    static constexpr qint32 CommandUploaded = 0x10001;

    struct Options
    {
        QString Address = QStringLiteral("127.0.0.1");
        quint16 Port = DefaultPort;
        QString Root; // folder the uploads go under
        QString Account;
        QString Password;
    };
    enum class AnswerMode { Whole, Split, ForeignFirst, CloseInstead, Silent };

    struct Upload
    {
        QByteArray Folder; // as sent, e.g. "attach\"
        QByteArray Name;
        quint64 Size = 0;
        QString StoredFile; // local path under the root
    };

    explicit FileServer(Options options, QObject *parent = nullptr);
    ~FileServer() override;

    bool Listen();
    QString Error() const { return error_; }
    // Stops listening: later connections are refused by the system.
    void Refuse();
    void SetAnswerMode(AnswerMode mode) { mode_ = mode; }

    QList<Upload> Uploads() const { return uploads_; }
    int RefusedLogins() const { return refusedLogins_; }

    // The parts of a record; texts up to their first zero byte.
    struct Record
    {
        qint32 Command = 0;
        QByteArray Text30, Text100;
        quint64 Size = 0;
    };
    static Record ParseRecord(const QByteArray &bytes);
    static QByteArray MakeRecord(qint32 command, const QByteArray &text30, const QByteArray &text100, quint64 size);

private:
    struct Connection;
    void Accept();
    void Read(QTcpSocket *socket);
    bool Header(Connection &c, QTcpSocket *socket, const Record &record);
    void Finish(Connection &c, QTcpSocket *socket);

    const Options options_;
    QTcpServer *server_;
    AnswerMode mode_ = AnswerMode::Whole;
    QList<Upload> uploads_;
    int refusedLogins_ = 0;
    QString error_;
};

} // namespace testserver
