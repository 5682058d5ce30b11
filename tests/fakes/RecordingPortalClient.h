#pragma once
// A portal client without a gateway: it records what modules send as lines ("to <user> <code>",
// "group <user> <group>", "leave <user> <group>", "batch", "end batch") and is logged in as Login.

#include "remote/Lib/PortalClient.h"

#include <QStringList>
#include <mutex>

class RecordingPortalClient : public TAbsPortalClient
{
public:
    QString Login = QStringLiteral("viewer");

    QStringList Lines() const
    {
        std::lock_guard guard(lock_);
        return lines_;
    }
    // The codes sent to one user, in order.
    QStringList SentTo(const QString &user) const
    {
        QStringList codes;
        const QString prefix = QStringLiteral("to %1 ").arg(user);
        for (const QString &line : Lines()) {
            if (line.startsWith(prefix))
                codes << line.mid(prefix.size());
        }
        return codes;
    }
    void Clear()
    {
        std::lock_guard guard(lock_);
        lines_.clear();
    }

    bool GetActive() const override { return true; }
    void SetActive(bool) override {}
    QString GetLoginUserName() const override { return Login; }
    void SetLoginUserName(const QString &name) override { Login = name; }
    bool GetGParamsLoaded() const override { return false; }
    void SetGParamsLoaded(bool) override {}
    bool GetUserVisible() const override { return false; }
    void SetUserVisible(bool) override {}
    bool GetUserNotify() const override { return false; }
    void SetUserNotify(bool) override {}

    bool TryBeginSend() override { return true; }
    void StoreGParam(QObject *, const QString &, TRmtValuePtr) override {}
    void AddGParamItems(QObject *, const QString &, std::unique_ptr<TRmtRecord>) override {}
    void DelGParamItems(QObject *, const QString &, std::unique_ptr<TRmtRecord>) override {}
    void BeginSendBatch() override { Add(QStringLiteral("batch")); }
    void EndSendBatch(QObject *) override { Add(QStringLiteral("end batch")); }
    void SendNow(QObject *) override {}
    void SendToUser(QObject *, const QString &user, std::unique_ptr<TRmtFunctionInfo> data) override
    {
        QByteArray code;
        data->to_Code(code);
        Add(QStringLiteral("to %1 %2").arg(user, QString::fromUtf8(code)));
    }
    void SendToGroup(QObject *, const QString &group, std::unique_ptr<TRmtFunctionInfo> data) override
    {
        QByteArray code;
        data->to_Code(code);
        Add(QStringLiteral("to group %1 %2").arg(group, QString::fromUtf8(code)));
    }
    void AddUserToGroup(QObject *, const QString &user, const QString &group) override
    {
        Add(QStringLiteral("group %1 %2").arg(user, group));
    }
    void RemoveUserFromGroup(QObject *, const QString &user, const QString &group) override
    {
        Add(QStringLiteral("ungroup %1 %2").arg(user, group));
    }
    void RemoveGroup(QObject *, const QString &group) override { Add(QStringLiteral("remove group ") + group); }
    void LeaveUserGroup(QObject *, const QString &user, const QString &group) override
    {
        Add(QStringLiteral("leave %1 %2").arg(user, group));
    }
    void ChangePassword(QObject *, const QString &, const QString &, const QString &) override {}

private:
    void Add(const QString &line)
    {
        std::lock_guard guard(lock_);
        lines_ << line;
    }

    mutable std::mutex lock_;
    QStringList lines_;
};
