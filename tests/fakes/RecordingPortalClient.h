#pragma once
// A portal client without a gateway: it is always logged in as one user, records what the modules
// send ("user <to> <code>", "group <name> <code>", group changes, stored parameters) and runs the
// send cycle when asked.

#include "remote/Lib/PortalClient.h"

#include <QStringList>
#include <mutex>

class RecordingPortalClient : public TAbsPortalClient
{
public:
    explicit RecordingPortalClient(const QString &name = QStringLiteral("host"))
        : FName(name)
    {}

    QStringList Sent() const
    {
        std::lock_guard guard(FLock);
        return FSent;
    }
    QStringList TakeSent()
    {
        std::lock_guard guard(FLock);
        QStringList taken;
        taken.swap(FSent);
        return taken;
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
        Record(QStringLiteral("store %1 %2").arg(name, value ? Code(*value) : QString()));
    }
    void AddGParamItems(QObject *, const QString &, std::unique_ptr<TRmtRecord>) override {}
    void DelGParamItems(QObject *, const QString &, std::unique_ptr<TRmtRecord>) override {}
    void BeginSendBatch() override {}
    void EndSendBatch(QObject *) override {}
    void SendNow(QObject *) override {}
    void SendToUser(QObject *, const QString &user, std::unique_ptr<TRmtFunctionInfo> data) override
    {
        Record(QStringLiteral("user %1 %2").arg(user, Code(*data)));
    }
    void SendToGroup(QObject *, const QString &group, std::unique_ptr<TRmtFunctionInfo> data) override
    {
        Record(QStringLiteral("group %1 %2").arg(group, Code(*data)));
    }
    void AddUserToGroup(QObject *, const QString &user, const QString &group) override
    {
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
        return QString::fromLatin1(code); // byte for byte
    }

private:
    void Record(const QString &entry)
    {
        std::lock_guard guard(FLock);
        FSent << entry;
    }

    QString FName;
    mutable std::mutex FLock;
    QStringList FSent;
};
