/*
 * Turns outgoing portal traffic into a list of text entries that tests can compare. Values are
 * encoded with their own to_Code, put into one line with the receiver's name and appended under a
 * lock, so sends may come from several threads. Tests read the list with Sent or SentTo, or empty
 * it with TakeSent between steps. State setters other than the user name are ignored, and the
 * matching getters return constants.
 */
#pragma once
// A portal client without a gateway: it is always logged in as one user and records what the
// modules send, one entry each: "user <to> <code>", "group <group> <code>", "add <group> <user>",
// "remove <group> <user>", "removegroup <group>", "leave <group> <user>", "store <name> <code>",
// and "batch" / "end batch" when RecordBatches is set.

#include "remote/Lib/PortalClient.h"

#include <QStringList>
#include <mutex>

class RecordingPortalClient : public TAbsPortalClient
{
public:
    explicit RecordingPortalClient(const QString &name = QStringLiteral("viewer"))
        : FName(name)
    {}

    // While this is off, batch calls leave no trace, so tests that compare entries need not care
    // how sends are grouped. Entries are recorded at once in either case and not held back until
    // the batch ends.
    bool RecordBatches = false;

    QStringList Sent() const
    {
        std::lock_guard guard(FLock);
        return FSent;
    }
    QStringList TakeSent()
    {
        std::lock_guard guard(FLock);
        QStringList taken;
        // Reading and emptying happen under one lock, so an entry added by another thread lands
        // either in this result or in the next one and is not lost in between.
        taken.swap(FSent);
        return taken;
    }
    // The codes sent to one user, in order.
    QStringList SentTo(const QString &user) const
    {
        QStringList codes;
        // The trailing space ends the name, so "ann" does not also match entries for "anna". For
        // "user ann X" the prefix is 9 characters long and "X" remains.
        const QString prefix = QStringLiteral("user %1 ").arg(user);
        // Sent returns a copy and has released the lock by the time the scan starts. Calling it
        // with FLock held would deadlock, as std::mutex is not recursive.
        for (const QString &entry : Sent())
            if (entry.startsWith(prefix))
                codes << entry.mid(prefix.size());
        return codes;
    }

    bool GetActive() const override { return true; }
    void SetActive(bool) override {}
    QString GetLoginUserName() const override { return FName; }
    void SetLoginUserName(const QString &name) override { FName = name; }
    bool GetGParamsLoaded() const override { return true; }
    void SetGParamsLoaded(bool) override {}
    bool GetUserVisible() const override { return true; }
    void SetUserVisible(bool) override {}
    bool GetUserNotify() const override { return false; }
    void SetUserNotify(bool) override {}

    bool TryBeginSend() override { return true; }
    void StoreGParam(QObject *, const QString &name, TRmtValuePtr value) override
    {
        // A null value is allowed here and leaves the code empty, so the entry ends with the space
        // after the name.
        Record(QStringLiteral("store %1 %2").arg(name, value ? Code(*value) : QString()));
    }
    // These two changes are dropped without an entry; the record passed in is destroyed when the
    // call ends.
    void AddGParamItems(QObject *, const QString &, std::unique_ptr<TRmtRecord>) override {}
    void DelGParamItems(QObject *, const QString &, std::unique_ptr<TRmtRecord>) override {}
    void BeginSendBatch() override
    {
        if (RecordBatches)
            Record(QStringLiteral("batch"));
    }
    void EndSendBatch(QObject *) override
    {
        if (RecordBatches)
            Record(QStringLiteral("end batch"));
    }
    void SendNow(QObject *) override {}
    void SendToUser(QObject *, const QString &user, std::unique_ptr<TRmtFunctionInfo> data) override
    {
        // Encoding happens during the call, after which data is destroyed, so it must not be null.
        // The two-argument form of arg fills both places in one pass, so a "%1" inside the encoded
        // text stays as it is.
        Record(QStringLiteral("user %1 %2").arg(user, Code(*data)));
    }
    void SendToGroup(QObject *, const QString &group, std::unique_ptr<TRmtFunctionInfo> data) override
    {
        Record(QStringLiteral("group %1 %2").arg(group, Code(*data)));
    }
    void AddUserToGroup(QObject *, const QString &user, const QString &group) override
    {
        // Entries name the group first, the reverse of the parameter order; the remove and leave
        // entries do the same.
        Record(QStringLiteral("add %1 %2").arg(group, user));
    }
    void RemoveUserFromGroup(QObject *, const QString &user, const QString &group) override
    {
        Record(QStringLiteral("remove %1 %2").arg(group, user));
    }
    void RemoveGroup(QObject *, const QString &group) override { Record(QStringLiteral("removegroup ") + group); }
    void LeaveUserGroup(QObject *, const QString &user, const QString &group) override
    {
        Record(QStringLiteral("leave %1 %2").arg(group, user));
    }
    void ChangePassword(QObject *, const QString &, const QString &, const QString &) override {}

    static QString Code(const TRmtValueObject &value)
    {
        QByteArray code;
        value.to_Code(code);
        // Latin-1 maps each byte to the character of the same number, so byte 0xE9 becomes U+00E9
        // and toLatin1 restores the original bytes. Decoding as UTF-8 could merge or replace
        // bytes.
        return QString::fromLatin1(code); // byte for byte
    }

private:
    void Record(const QString &entry)
    {
        std::lock_guard guard(FLock);
        FSent << entry;
    }

    // Not covered by FLock, which guards FSent alone, so set the name before other threads use the
    // client.
    QString FName;
    // Mutable so that the const method Sent can lock it.
    mutable std::mutex FLock;
    QStringList FSent;
};
