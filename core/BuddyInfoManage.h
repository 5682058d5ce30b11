#pragma once
// Text-keyed index from a key to a record of a list, used by the buddy and group lists. Keys
// compare exactly (case matters). An index never owns its records; a list removes every entry
// of a record before freeing it.

#include "core/BuddyInfoLog.h"

#include <QByteArray>
#include <QHash>
#include <exception>

template<class T> class TInfoManage
{
public:
    TInfoManage(const char *className, int buckets)
        : FClassName(className)
    {
        FTable.reserve(buckets);
    }

    // Inserts the entry when the key is absent; an existing key is left unchanged.
    void AddConnect(const QByteArray &key, T *record)
    {
        if (key.isEmpty() || !record)
            return;
        try {
            FTable.tryEmplace(key, record);
        } catch (const std::exception &e) {
            LogModelError(FClassName, "AddConnect", e.what());
        }
    }
    // Points the key at record, inserting it when absent; a null record removes the key.
    void AddConnectReplace(const QByteArray &key, T *record)
    {
        if (key.isEmpty())
            return;
        try {
            if (record)
                FTable.insert(key, record);
            else
                FTable.remove(key);
        } catch (const std::exception &e) {
            LogModelError(FClassName, "AddConnect", e.what());
        }
    }
    // Removes the key only when it points at that very record.
    void DeleteConnect(const QByteArray &key, const T *record)
    {
        if (key.isEmpty())
            return;
        try {
            const auto it = FTable.constFind(key);
            if (it != FTable.cend() && it.value() == record)
                FTable.erase(it);
        } catch (const std::exception &e) {
            LogModelError(FClassName, "DeleteConnect", e.what());
        }
    }
    bool FindConnect(const QByteArray &key, T *&record) const
    {
        record = nullptr;
        if (key.isEmpty())
            return false;
        record = FTable.value(key, nullptr);
        return record != nullptr;
    }
    T *Find(const QByteArray &key) const
    {
        T *record;
        FindConnect(key, record);
        return record;
    }
    void Clear() { FTable.clear(); }
    qsizetype Count() const { return FTable.size(); }

private:
    const char *FClassName;
    QHash<QByteArray, T *> FTable;
};
