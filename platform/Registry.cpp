#include "platform/Registry.h"

#include "platform/SqliteDb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace platform {

namespace {

// Longest key name the registry accepts, in UTF-16 units.
constexpr int MaxKeyNameLength = 255;
// Longest value name, likewise.
constexpr int MaxValueNameLength = 16383;
// Another process holding the write lock is waited for this long before a write fails.
constexpr std::chrono::milliseconds BusyTimeout{10000};
// Key id 0 stands for the root key itself; it has no row.
constexpr std::int64_t RootKeyId = 0;
constexpr int SchemaVersion = 1;

// AUTOINCREMENT keeps ids of deleted keys from being reused, so an accessor still holding a
// deleted key can never write into a key created later in its place.
constexpr const char *Schema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys (parent, name_folded);
CREATE TABLE IF NOT EXISTS key_values (
    key_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS key_values_by_key ON key_values (key_id, name_folded);
)sql";

QMutex folderMutex;
QString folderOverride; // guarded by folderMutex

QString invalidDataType(const QString &name)
{
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

QString setDataFailed(const QString &name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}

[[noreturn]] void throwError(const QString &message)
{
    throw RegistryError(message.toStdString());
}

// Names match the way the registry matches them: UTF-16 unit by unit, ignoring case.
QString fold(const QString &name)
{
    QString folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        folded[i] = name[i].toUpper();
    return folded;
}

struct KeyPath
{
    bool absolute = false;
    QStringList names; // empty components (doubled or trailing backslashes) are dropped
    bool valid = true;
};

KeyPath parsePath(const QString &path)
{
    KeyPath parsed;
    parsed.absolute = path.startsWith(u'\\');
    parsed.names = path.split(u'\\', Qt::SkipEmptyParts);
    for (const QString &name : parsed.names) {
        if (name.size() > MaxKeyNameLength)
            parsed.valid = false;
    }
    return parsed;
}

QString rootFileName(RootKey root)
{
    return root == RootKey::LocalMachine ? QStringLiteral("HKLM.db") : QStringLiteral("HKCU.db");
}

// Creates the folder readable by its owner only; an existing folder is left as it is.
void ensureFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        throwError(QStringLiteral("Cannot create the folder %1").arg(parent));
    if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(folder).isDir())
        throwError(QStringLiteral("Cannot create the folder %1").arg(folder));
}

void prepareSchema(SqliteDb &db)
{
    auto version = db.prepare("PRAGMA user_version");
    version.step();
    if (version.columnInt(0) >= SchemaVersion)
        return;
    version.reset();
    SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
    db.exec(Schema);
    db.exec("PRAGMA user_version=" + QByteArray::number(SchemaVersion));
    transaction.commit();
}

QMutex noticesMutex;
QStringList notices;

bool isDamage(const SqliteError &e)
{
    const int primary = e.code & 0xff;
    return primary == 26 /* SQLITE_NOTADB */ || primary == 11 /* SQLITE_CORRUPT */;
}

// A store that is no database (or a damaged one) fails every read and write of every run: it is
// moved aside, kept for whoever wants to look at it, and a fresh store takes its place.
void moveAside(const QString &file)
{
    const QString aside =
        file + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    if (!QFile::rename(file, aside) && !QFile::remove(file))
        throwError(QStringLiteral("Cannot move the damaged registry store %1 aside").arg(file));
    QMutexLocker lock(&noticesMutex);
    notices.append(aside);
}

std::unique_ptr<SqliteDb> openStoreOnce(const QString &file);

std::unique_ptr<SqliteDb> openStore(const QString &file)
{
    try {
        return openStoreOnce(file);
    } catch (const SqliteError &e) {
        if (!isDamage(e))
            throw;
    }
    moveAside(file);
    return openStoreOnce(file);
}

std::unique_ptr<SqliteDb> openStoreOnce(const QString &file)
{
    ensureFolder(QFileInfo(file).absolutePath());
    const bool existed = QFileInfo::exists(file);
    auto db = std::make_unique<SqliteDb>(file);
    db->setBusyTimeout(BusyTimeout);
    if (!existed)
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // Creating the schema can meet another process doing the same, and a
    // few of those lock conflicts are reported at once rather than through the busy timeout.
    const auto deadline = std::chrono::steady_clock::now() + BusyTimeout;
    for (;;) {
        try {
            prepareSchema(*db);
            return db;
        } catch (const SqliteError &e) {
            if (!e.isBusy() || std::chrono::steady_clock::now() > deadline)
                throw;
        }
        QThread::msleep(5);
    }
}

// The calling thread's connection to a root file. A connection serves one thread at a time, so
// each thread keeps its own; keeping it open spares accessors, which the program creates for a
// few values at a time, the cost of reading the file's schema again each time.
std::shared_ptr<SqliteDb> threadConnection(const QString &file)
{
    thread_local std::map<QString, std::shared_ptr<SqliteDb>> connections;
    if (const auto found = connections.find(file); found != connections.end())
        return found->second;
    // Connections to the files of an earlier folder go once no accessor holds them.
    const QString folder = QFileInfo(file).absolutePath();
    std::erase_if(connections, [&](const auto &entry) {
        return entry.second.use_count() == 1 && QFileInfo(entry.first).absolutePath() != folder;
    });
    std::shared_ptr<SqliteDb> db;
    try {
        db = openStore(file);
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Cannot open the registry store %1: %2").arg(file, QString::fromUtf8(e.what())));
    }
    connections.emplace(file, db);
    return db;
}

// The preparation started by prepareRegistryInBackground(). Declared after the statics its
// thread uses, so that a thread nobody waited for is joined before they go at exit.
struct Preparation
{
    QMutex mutex;
    std::thread thread;        // guarded by mutex
    std::atomic<bool> pending; // true until an accessor has waited for the thread
    static thread_local bool onPreparingThread;

    ~Preparation()
    {
        if (thread.joinable())
            thread.join();
    }

    void waitUntilDone()
    {
        if (onPreparingThread || !pending.load(std::memory_order_acquire))
            return;
        QMutexLocker lock(&mutex);
        if (thread.joinable())
            thread.join();
        pending.store(false, std::memory_order_release);
    }
};

thread_local bool Preparation::onPreparingThread = false;
Preparation preparation;

struct StoredValue
{
    RegValueType type = RegValueType::None;
    QByteArray data;
};

} // namespace

void setRegistryFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    folderOverride = folder;
}

QStringList takeRegistryRecoveries()
{
    QMutexLocker lock(&noticesMutex);
    return std::exchange(notices, QStringList());
}

void prepareRegistryInBackground(RootKey root, const QStringList &keys)
{
    QMutexLocker lock(&preparation.mutex);
    if (preparation.pending.load())
        return;
    preparation.pending.store(true, std::memory_order_release);
    preparation.thread = std::thread([root, keys] {
        Preparation::onPreparingThread = true;
        try {
            Registry reg(root);
            for (const QString &key : keys)
                reg.createKey(key);
        } catch (const std::exception &) {
            // The waiting accessor opens the file itself and reports what fails there.
        }
    });
}

QString registryFolder()
{
    QMutexLocker lock(&folderMutex);
    if (!folderOverride.isEmpty())
        return folderOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tavin Messenger");
}

struct Registry::Private
{
    RootKey root = RootKey::CurrentUser;
    bool lazyWrite = true;
    QString file;                 // the root file the accessor works on
    std::shared_ptr<SqliteDb> db; // the calling thread's connection to it, set by store()

    bool keyOpen = false;
    bool readOnly = false;
    std::int64_t keyId = RootKeyId;
    QString path;

    SqliteDb &store();
    std::optional<std::int64_t> findChild(std::int64_t parent, const QString &name);
    std::int64_t createChild(std::int64_t parent, const QString &name);
    bool keyAlive(std::int64_t id);
    // The key a path names, from the root or from the open key; created when asked. nullopt when missing.
    std::optional<std::int64_t> resolve(const KeyPath &path, bool create);
    // resolve() in a transaction of its own; the write lock is taken only when a key is missing.
    std::optional<std::int64_t> lookUp(const KeyPath &path, bool create);
    QString joinedPath(const KeyPath &path) const;

    std::optional<StoredValue> readValue(const QString &name);
    void writeValue(const QString &name, RegValueType type, const QByteArray &data, bool asText);
};

SqliteDb &Registry::Private::store()
{
    preparation.waitUntilDone();
    // While a key is open the accessor stays with the file that key lives in.
    if (!keyOpen)
        file = registryFolder() + u'/' + rootFileName(root);
    db = threadConnection(file);
    return *db;
}

std::optional<std::int64_t> Registry::Private::findChild(std::int64_t parent, const QString &name)
{
    auto query = db->prepare("SELECT id FROM keys WHERE parent = ?1 AND name_folded = ?2");
    query.bind(1, parent).bind(2, fold(name));
    if (query.step())
        return query.columnInt64(0);
    return std::nullopt;
}

std::int64_t Registry::Private::createChild(std::int64_t parent, const QString &name)
{
    auto insert = db->prepare("INSERT INTO keys (parent, name, name_folded) VALUES (?1, ?2, ?3)");
    insert.bind(1, parent).bind(2, name).bind(3, fold(name)).run();
    return db->lastInsertRowId();
}

bool Registry::Private::keyAlive(std::int64_t id)
{
    if (id == RootKeyId)
        return true;
    auto query = db->prepare("SELECT 1 FROM keys WHERE id = ?1");
    query.bind(1, id);
    return query.step();
}

std::optional<std::int64_t> Registry::Private::resolve(const KeyPath &path, bool create)
{
    if (!path.valid)
        return std::nullopt;
    std::int64_t id = (path.absolute || !keyOpen) ? RootKeyId : keyId;
    // A relative path below a key that another accessor deleted leads nowhere.
    if (!keyAlive(id))
        return std::nullopt;
    for (const QString &name : path.names) {
        auto child = findChild(id, name);
        if (!child && !create)
            return std::nullopt;
        id = child ? *child : createChild(id, name);
    }
    return id;
}

std::optional<std::int64_t> Registry::Private::lookUp(const KeyPath &path, bool create)
{
    SqliteDb &db = store();
    {
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Deferred);
        if (auto id = resolve(path, false))
            return id;
    }
    if (!create)
        return std::nullopt;
    SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
    auto id = resolve(path, true);
    transaction.commit();
    return id;
}

QString Registry::Private::joinedPath(const KeyPath &path) const
{
    const QString below = path.names.join(u'\\');
    if (path.absolute || !keyOpen || this->path.isEmpty())
        return below;
    return below.isEmpty() ? this->path : this->path + u'\\' + below;
}

std::optional<StoredValue> Registry::Private::readValue(const QString &name)
{
    if (!keyOpen)
        return std::nullopt;
    try {
        auto query = store().prepare("SELECT type, data FROM key_values WHERE key_id = ?1 AND name_folded = ?2");
        query.bind(1, keyId).bind(2, fold(name));
        if (!query.step())
            return std::nullopt;
        return StoredValue{RegValueType(query.columnInt(0)), query.columnBlob(1)};
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to get data for '%1': %2").arg(name, QString::fromUtf8(e.what())));
    }
}

void Registry::Private::writeValue(const QString &name, RegValueType type, const QByteArray &data, bool asText)
{
    if (!keyOpen || readOnly || name.size() > MaxValueNameLength)
        throwError(setDataFailed(name));
    try {
        SqliteDb &db = store();
        // One transaction per value, taken with the write lock so two writers queue rather than fail.
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        if (!keyAlive(keyId))
            throwError(setDataFailed(name) + QStringLiteral(": the key was deleted"));
        auto upsert = db.prepare("INSERT INTO key_values (key_id, name, name_folded, type, data) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5) "
                                 "ON CONFLICT (key_id, name_folded) DO UPDATE SET type = excluded.type, "
                                 "data = excluded.data");
        upsert.bind(1, keyId).bind(2, name).bind(3, fold(name)).bind(4, int(type));
        if (asText)
            upsert.bindText(5, data);
        else
            upsert.bind(5, data);
        upsert.run();
        transaction.commit();
    } catch (const SqliteError &e) {
        throwError(setDataFailed(name) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

// --- Registry

Registry::Registry(RootKey root)
    : d(new Private)
{
    d->root = root;
}

Registry::~Registry()
{
    delete d;
}

RootKey Registry::rootKey() const
{
    return d->root;
}

void Registry::setRootKey(RootKey root)
{
    if (d->root == root)
        return;
    closeKey();
    d->root = root;
}

bool Registry::lazyWrite() const
{
    return d->lazyWrite;
}

void Registry::setLazyWrite(bool lazy)
{
    d->lazyWrite = lazy;
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    const KeyPath parsed = parsePath(path);
    std::optional<std::int64_t> id;
    try {
        id = d->lookUp(parsed, canCreate);
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to open key %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    if (!id)
        return false;
    d->path = d->joinedPath(parsed);
    d->keyId = *id;
    d->keyOpen = true;
    d->readOnly = false;
    return true;
}

bool Registry::openKeyReadOnly(const QString &path)
{
    if (!openKey(path, false))
        return false;
    d->readOnly = true;
    return true;
}

void Registry::closeKey()
{
    d->keyOpen = false;
    d->readOnly = false;
    d->keyId = RootKeyId;
    d->path.clear();
}

bool Registry::hasOpenKey() const
{
    return d->keyOpen;
}

QString Registry::currentPath() const
{
    return d->path;
}

bool Registry::keyExists(const QString &path) const
{
    try {
        return d->lookUp(parsePath(path), false).has_value();
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to open key %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

bool Registry::createKey(const QString &path)
{
    try {
        return d->lookUp(parsePath(path), true).has_value();
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to create key %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

bool Registry::deleteKey(const QString &path)
{
    const KeyPath parsed = parsePath(path);
    try {
        SqliteDb &db = d->store();
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        const auto id = d->resolve(parsed, false);
        if (!id || *id == RootKeyId) // the root itself cannot be deleted
            return false;
        auto removeValues = db.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                                       "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                                       "DELETE FROM key_values WHERE key_id IN tree");
        removeValues.bind(1, *id).run();
        auto removeKeys = db.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                                     "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                                     "DELETE FROM keys WHERE id IN tree");
        removeKeys.bind(1, *id).run();
        transaction.commit();
        return true;
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to delete key %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

QStringList Registry::subKeyNames() const
{
    QStringList names;
    if (!d->keyOpen)
        return names;
    try {
        // The registry lists subkeys sorted by name without regard to case.
        auto query = d->store().prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY name_folded");
        query.bind(1, d->keyId);
        while (query.step())
            names.append(query.columnText(0));
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to list the keys of %1: %2").arg(d->path, QString::fromUtf8(e.what())));
    }
    return names;
}

QStringList Registry::valueNames() const
{
    QStringList names;
    if (!d->keyOpen)
        return names;
    try {
        // Values keep the order in which they were first written; rewriting keeps the place.
        auto query = d->store().prepare("SELECT name FROM key_values WHERE key_id = ?1 ORDER BY rowid");
        query.bind(1, d->keyId);
        while (query.step())
            names.append(query.columnText(0));
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to list the values of %1: %2").arg(d->path, QString::fromUtf8(e.what())));
    }
    return names;
}

bool Registry::valueExists(const QString &name) const
{
    return d->readValue(name).has_value();
}

bool Registry::deleteValue(const QString &name)
{
    if (!d->keyOpen || d->readOnly)
        return false;
    try {
        SqliteDb &db = d->store();
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        auto remove = db.prepare("DELETE FROM key_values WHERE key_id = ?1 AND name_folded = ?2");
        remove.bind(1, d->keyId).bind(2, fold(name)).run();
        const bool removed = db.changes() > 0;
        transaction.commit();
        return removed;
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Failed to delete value '%1': %2").arg(name, QString::fromUtf8(e.what())));
    }
}

RegValueType Registry::valueType(const QString &name) const
{
    const auto value = d->readValue(name);
    return value ? value->type : RegValueType::None;
}

int Registry::dataSize(const QString &name) const
{
    const auto value = d->readValue(name);
    if (!value)
        return -1;
    if (value->type == RegValueType::String)
        return int((QString::fromUtf8(value->data).size() + 1) * 2);
    return int(value->data.size());
}

QString Registry::readString(const QString &name) const
{
    const auto value = d->readValue(name);
    if (!value)
        return QString();
    if (value->type != RegValueType::String)
        throwError(invalidDataType(name));
    QString text = QString::fromUtf8(value->data);
    // Readers of the registry stop at the first NUL, whatever the stored size says.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void Registry::writeString(const QString &name, const QString &value)
{
    d->writeValue(name, RegValueType::String, value.toUtf8(), true);
}

int Registry::readInteger(const QString &name) const
{
    const auto value = d->readValue(name);
    if (!value || value->type != RegValueType::DWord || value->data.size() != 4)
        throwError(invalidDataType(name));
    return qFromLittleEndian<qint32>(value->data.constData());
}

void Registry::writeInteger(const QString &name, int value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    d->writeValue(name, RegValueType::DWord, bytes, false);
}

bool Registry::readBool(const QString &name) const
{
    return readInteger(name) != 0;
}

void Registry::writeBool(const QString &name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

QByteArray Registry::readBinary(const QString &name) const
{
    const auto value = d->readValue(name);
    if (!value)
        return QByteArray();
    if (value->type != RegValueType::Binary)
        throwError(invalidDataType(name));
    return value->data;
}

int Registry::readBinaryData(const QString &name, void *buffer, int bufferSize) const
{
    const QByteArray data = readBinary(name);
    if (data.size() > bufferSize)
        throwError(invalidDataType(name));
    if (!data.isEmpty())
        std::memcpy(buffer, data.constData(), size_t(data.size()));
    return int(data.size());
}

void Registry::writeBinary(const QString &name, const QByteArray &value)
{
    d->writeValue(name, RegValueType::Binary, value, false);
}

} // namespace platform
