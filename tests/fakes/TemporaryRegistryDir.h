#pragma once
// A fresh temporary directory whose folder `name` holds the registry store while it lives; the
// store goes back to its previous folder afterwards. Tests keep other files of theirs beside it.

#include "platform/Registry.h"

#include <QTemporaryDir>

class TemporaryRegistryDir
{
public:
    explicit TemporaryRegistryDir(const QString &name = QStringLiteral("registry"))
        : previous_(platform::registryFolder())
        , folder_(dir_.filePath(name))
    {
        platform::setRegistryFolder(folder_);
    }
    ~TemporaryRegistryDir() { platform::setRegistryFolder(previous_); }
    TemporaryRegistryDir(const TemporaryRegistryDir &) = delete;
    TemporaryRegistryDir &operator=(const TemporaryRegistryDir &) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    QString registryFolder() const { return folder_; }

private:
    QTemporaryDir dir_;
    QString previous_;
    QString folder_;
};
