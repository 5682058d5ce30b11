#pragma once
// A desktop window's link that logs its notifications, and a clipboard held in memory.

#include "remote/Lib/RmtTestSupport.h"
#include "remote/Modules/rmtpDesktopControl.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <mutex>

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

class RecordingDesktopUI : public TRmtAbsPDesktopControlUI
{
public:
    explicit RecordingDesktopUI(const QString &user = QString())
    {
        if (!user.isEmpty())
            SetUserName(user);
    }

    void Call_LogOut(QObject *) override { Add(QStringLiteral("LogOut")); }
    void Call_Error(QObject *) override { Add(QStringLiteral("Error")); }
    void Call_Open(QObject *) override { Add(QStringLiteral("Open")); }
    void Call_Close(QObject *) override { Add(QStringLiteral("Close")); }
    void Call_Data(QObject *, const QByteArray &screen, const QByteArray &cursor) override
    {
        Add(QStringLiteral("Data %1|%2").arg(QString::fromLatin1(screen), QString::fromLatin1(cursor)));
    }
    void Call_Command(int cmd) override { Add(QStringLiteral("Command %1").arg(cmd)); }
    void Call_Show() override { Add(QStringLiteral("Show")); }

    QStringList Log() const
    {
        std::lock_guard guard(lock_);
        return log_;
    }
    bool WaitFor(const QString &entry, int ms = 8000) const
    {
        return QTest::qWaitFor([&] { return Log().contains(entry); }, ms);
    }

private:
    void Add(const QString &entry)
    {
        std::lock_guard guard(lock_);
        log_ << entry;
    }
    mutable std::mutex lock_;
    QStringList log_;
};

// A clipboard in memory; Normalise stands for a desktop that changes what is written to it.
struct MemoryClipboard
{
    QByteArray Content;
    QStringList Writes;
    std::function<QByteArray(const QByteArray &)> Normalise;

    TRmtPDesktopClipboard Access()
    {
        TRmtPDesktopClipboard access;
        access.Read = [this] {
            return Content;
        };
        access.Write = [this](const QByteArray &data) {
            Writes << QString::fromLatin1(data);
            Content = Normalise ? Normalise(data) : data;
        };
        return access;
    }
};

// A picture as a bitmap file, as hosts send pointer shapes.
inline QByteArray bitmapFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The format of a white width x height screen of 32-bit pixels, as a host's first "init" starts.
inline void addWhiteScreen(TRmtRecord &record, int width, int height)
{
    TRmtRecord *res = record.NewRecord(QStringLiteral("res"));
    res->SetInteger(QStringLiteral("Width"), width);
    res->SetInteger(QStringLiteral("Height"), height);
    res->SetInteger(QStringLiteral("Bits"), 32);
    res->SetInteger(QStringLiteral("Bytes"), 4);
}
