#pragma once
// Files a peer sends, written only below the folder that receives them. A received name must be a
// relative path of plain components; folders are walked one component at a time without following
// symbolic links, and each file grows in a temporary name beside its target until its last chunk
// renames it over the target, so an existing file stays untouched until a complete one replaces it.

#include "remote/Lib/RmtTextForms.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

class InboxWriter
{
public:
    // Files being received at once; more are refused.
    static constexpr int MaxOpenFiles = 64;
    // Items announced and not yet ended; more are refused.
    static constexpr std::size_t MaxItems = 4096;

    enum class Result { Written, Refused, Failed };

    struct Chunk
    {
        QString User;
        QString Item;      // the item name the sender announced
        QString File;      // path relative to the base folder
        bool HasAt = false;
        qint64 At = 0;
        QByteArray Data;
        bool FileEnds = false; // the message carries the file's time or attributes, or ends the item
        bool ItemEnds = false;
        std::optional<int> Attr;
        std::optional<TDateTime> Age;
    };

    InboxWriter() = default;
    InboxWriter(const InboxWriter &) = delete;
    InboxWriter &operator=(const InboxWriter &) = delete;
    ~InboxWriter() { DropAll(); }

    // The components of a received relative name ("\" and "/" both separate); empty when it is not
    // a plain relative path (a drive, a root, "..", ".", an empty component, ":" or a control
    // character).
    static QStringList SafeComponents(const QString &name);

    // An item announced by the peer: its bytes may not pass size. False when too many are open.
    bool Announce(const QString &user, const QString &item, qint64 size);
    // Writes one chunk below base (an existing folder).
    Result Write(const QString &base, const Chunk &chunk);
    // Forgets an item, a user's items or everything, removing unfinished files.
    void DropItem(const QString &user, const QString &item);
    void DropUser(const QString &user);
    void DropAll();
    int OpenFiles() const;

private:
    struct OpenFile
    {
        int DirFd = -1;
        int Fd = -1;
        QByteArray TempName, FinalName;
        qint64 Received = 0;
    };
    struct Item
    {
        qint64 Announced = 0;
        qint64 Received = 0;
        int Pending = 1; // announcements not yet ended
        std::map<QString, OpenFile> Files;
    };
    using Key = std::pair<QString, QString>;

    static void Discard(OpenFile &file);
    static bool Finish(OpenFile &file, const Chunk &chunk);
    // Opens (creating as needed) the folders of components but the last below base.
    static int OpenParent(const QString &base, const QStringList &components);
    Result StartFile(Item &item, const QString &base, const QStringList &components, const QString &key);
    void EndItem(const Key &key);

    std::map<Key, Item> FItems;
};
