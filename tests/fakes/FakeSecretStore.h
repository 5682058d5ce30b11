/*
 * Keeps secrets in a public map by name, so a test can plant or inspect entries directly. While
 * available is false the operations leave the map untouched, and its entries can be read again
 * once the flag returns.
 */
#pragma once
// An in-memory secret store; with available false it behaves as a desktop without one.

#include "core/RegInfoSecretStore.h"

#include <QMap>

class FakeSecretStore final : public RegSecretStore
{
public:
    bool available = true;
    QMap<QString, QString> secrets;

    bool Available() override { return available; }
    bool Write(const QString &name, const QString &secret) override
    {
        if (!available)
            return false;
        secrets[name] = secret;
        return true;
    }
    std::optional<QString> Read(const QString &name) override
    {
        if (!available || !secrets.contains(name))
            return std::nullopt;
        return secrets.value(name);
    }
    void Remove(const QString &name) override
    {
        if (available)
            secrets.remove(name);
    }
};
