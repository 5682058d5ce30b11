#pragma once
// Where the settings keep the saved and the parked login password: the desktop's secret store,
// never the settings file. When no secret store is reachable the password is simply not kept.

#include <QString>
#include <memory>
#include <optional>

class RegSecretStore
{
public:
    virtual ~RegSecretStore() = default;
    // False when secrets cannot be kept on this desktop; then the other calls do nothing.
    virtual bool Available() = 0;
    virtual bool Write(const QString &name, const QString &secret) = 0;
    // nullopt when nothing is stored under name.
    virtual std::optional<QString> Read(const QString &name) = 0;
    virtual void Remove(const QString &name) = 0;
};

// The desktop secret store (Secret Service or KWallet through QtKeychain). Each call waits for
// the store's answer, at most timeoutMs; a store that does not answer counts as unavailable.
std::unique_ptr<RegSecretStore> CreateDesktopSecretStore(int timeoutMs = 5000);
