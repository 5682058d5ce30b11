#include "platform/Registry.h"

#include "platform/FolderLock.h"
#include "platform/SqliteCopy.h"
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
#include <sqlite3.h>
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
// A store an earlier version left in WAL mode that could not be converted is tried again after this.
constexpr std::chrono::seconds ConversionRetry{5};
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

std::unique_ptr<SqliteDb> openStoreOnce(const QString &file, SqliteDb::EarlierLog earlier);

std::unique_ptr<SqliteDb> openStore(const QString &file, SqliteDb::EarlierLog earlier)
{
    try {
        return openStoreOnce(file, earlier);
    } catch (const SqliteError &e) {
        if (!isDamage(e))
            throw;
    }
    moveAside(file);
    return openStoreOnce(file, earlier);
}

std::unique_ptr<SqliteDb> openStoreOnce(const QString &file, SqliteDb::EarlierLog earlier)
{
    const bool existed = QFileInfo::exists(file);
    auto db = std::make_unique<SqliteDb>();
    db->open(file, SqliteDb::OpenMode::ReadWriteCreate, earlier);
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

// The calling thread's connections to root files. A connection serves one thread at a time, so
// each thread keeps its own; keeping it open spares accessors, which the program creates for a
// few values at a time, the cost of reading the file's schema again each time.
std::map<QString, std::shared_ptr<SqliteDb>> &threadConnections()
{
    thread_local std::map<QString, std::shared_ptr<SqliteDb>> connections;
    return connections;
}

// When the conversion of a root file's earlier log last failed in this program, by file. Each
// try reads and writes the whole log, so the calls in between use it as it is.
QMutex conversionMutex;
std::map<QString, std::chrono::steady_clock::time_point> failedConversions; // guarded by conversionMutex

SqliteDb::EarlierLog earlierLogFor(const QString &file)
{
    QMutexLocker lock(&conversionMutex);
    const auto failed = failedConversions.find(file);
    return failed != failedConversions.end() && std::chrono::steady_clock::now() < failed->second + ConversionRetry
               ? SqliteDb::EarlierLog::Keep
               : SqliteDb::EarlierLog::Fold;
}

void noteConversion(const QString &file, SqliteDb::EarlierLog tried, bool converted)
{
    QMutexLocker lock(&conversionMutex);
    if (converted)
        failedConversions.erase(file);
    else if (tried == SqliteDb::EarlierLog::Fold)
        failedConversions[file] = std::chrono::steady_clock::now();
}

// What the calling thread last read of a root file held for one call at a time (see StoreStep),
// by file: a copy in memory and the stamp its files had when it was taken.
struct HeldStoreCopy
{
    DatabaseStamp stamp;
    std::shared_ptr<SqliteDb> db;
};

std::map<QString, HeldStoreCopy> &threadCopies()
{
    thread_local std::map<QString, HeldStoreCopy> copies;
    return copies;
}

// Whether a call only reads or may write.
enum class Access { Read, Write };

// One accessor call's way to a root file: the thread's connection, opened at its first call and
// kept. A store an earlier version left in WAL mode whose log cannot be folded in yet (no room on
// the disk) is held for itself by the connection that reads it, so that connection serves this
// call alone: it is closed at the call's end, the other programs read and write in between, and
// a call after ConversionRetry tries the conversion again. Connections are opened, and such a
// call made, under the folder's lock: the programs sharing the store open it and convert it one
// at a time, and none waits on another's conversion for longer than one call.
// Reading such a store means reading its whole log: what the call's connection reads is copied
// into memory as the call ends, and the reads that follow until the next try use the copy, as
// long as nobody changed the files since (every commit into them changes their stamp).
class StoreStep
{
public:
    StoreStep(const QString &file, Access access);
    ~StoreStep();
    StoreStep(const StoreStep &) = delete;
    StoreStep &operator=(const StoreStep &) = delete;
    SqliteDb &db() const { return *db_; }

private:
    QString file_;
    std::optional<FolderLock> lock_; // released after the connection below is closed
    std::shared_ptr<SqliteDb> db_;
    bool heldForCall_ = false;
    qint64 logAtStart_ = 0;
    int exceptionsAtStart_ = std::uncaught_exceptions();
};

StoreStep::StoreStep(const QString &file, Access access)
    : file_(file)
{
    auto &connections = threadConnections();
    if (const auto found = connections.find(file); found != connections.end()) {
        db_ = found->second;
        return;
    }
    auto &copies = threadCopies();
    if (const auto copy = copies.find(file); copy != copies.end()) {
        if (access == Access::Read && earlierLogFor(file) == SqliteDb::EarlierLog::Keep &&
            copy->second.stamp == DatabaseStamp::of(file)) {
            db_ = copy->second.db;
            return;
        }
        copies.erase(copy);
    }
    // Connections to the files of an earlier folder go once no call uses them.
    const QString folder = QFileInfo(file).absolutePath();
    std::erase_if(connections, [&](const auto &entry) {
        return entry.second.use_count() == 1 && QFileInfo(entry.first).absolutePath() != folder;
    });
    try {
        ensureFolder(folder);
        lock_.emplace(folder, BusyTimeout);
        if (!lock_->isTaken())
            throwError(QStringLiteral("Cannot open the registry store %1: another program holds it").arg(file));
        const SqliteDb::EarlierLog earlier = earlierLogFor(file);
        db_ = openStore(file, earlier);
        noteConversion(file, earlier, !db_->holdsExclusively());
    } catch (const SqliteError &e) {
        throwError(QStringLiteral("Cannot open the registry store %1: %2").arg(file, QString::fromUtf8(e.what())));
    }
    if (db_->holdsExclusively()) {
        // Its close would try to fold the log in as well: that is left to the next conversion.
        sqlite3_db_config(db_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        heldForCall_ = true;
        logAtStart_ = QFileInfo(file + QStringLiteral("-wal")).size();
        return;
    }
    connections.emplace(file, db_);
    lock_.reset();
}

StoreStep::~StoreStep()
{
    if (!heldForCall_)
        return;
    // A call that fails has committed nothing (every call commits as its last step): what its
    // refused commit wrote into the log is given back, as a rollback journal would be.
    if (std::uncaught_exceptions() > exceptionsAtStart_)
        db_->giveBackLogGrowth(logAtStart_);
    std::shared_ptr<SqliteDb> copy;
    if (!db_->inTransaction())
        copy = copyIntoMemory(*db_);
    db_.reset();
    // Still under the folder's lock: nobody has written since the copy was taken.
    if (copy)
        threadCopies()[file_] = HeldStoreCopy{DatabaseStamp::of(file_), std::move(copy)};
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
    QString file; // the root file the accessor works on

    bool keyOpen = false;
    bool readOnly = false;
    std::int64_t keyId = RootKeyId;
    QString path;

    // The calling thread's way to the root file for one call of the accessor.
    StoreStep store(Access access);
    std::optional<std::int64_t> findChild(SqliteDb &db, std::int64_t parent, const QString &name);
    std::int64_t createChild(SqliteDb &db, std::int64_t parent, const QString &name);
    bool keyAlive(SqliteDb &db, std::int64_t id);
    // The key a path names, from the root or from the open key; created when asked. nullopt when missing.
    std::optional<std::int64_t> resolve(SqliteDb &db, const KeyPath &path, bool create);
    // resolve() in a transaction of its own; the write lock is taken only when a key is missing.
    std::optional<std::int64_t> lookUp(const KeyPath &path, bool create);
    QString joinedPath(const KeyPath &path) const;

    std::optional<StoredValue> readValue(const QString &name);
    void writeValue(const QString &name, RegValueType type, const QByteArray &data, bool asText);
};

StoreStep Registry::Private::store(Access access)
{
    preparation.waitUntilDone();
    // While a key is open the accessor stays with the file that key lives in.
    if (!keyOpen)
        file = registryFolder() + u'/' + rootFileName(root);
    return StoreStep(file, access);
}

std::optional<std::int64_t> Registry::Private::findChild(SqliteDb &db, std::int64_t parent, const QString &name)
{
    auto query = db.prepare("SELECT id FROM keys WHERE parent = ?1 AND name_folded = ?2");
    query.bind(1, parent).bind(2, fold(name));
    if (query.step())
        return query.columnInt64(0);
    return std::nullopt;
}

std::int64_t Registry::Private::createChild(SqliteDb &db, std::int64_t parent, const QString &name)
{
    auto insert = db.prepare("INSERT INTO keys (parent, name, name_folded) VALUES (?1, ?2, ?3)");
    insert.bind(1, parent).bind(2, name).bind(3, fold(name)).run();
    return db.lastInsertRowId();
}

bool Registry::Private::keyAlive(SqliteDb &db, std::int64_t id)
{
    if (id == RootKeyId)
        return true;
    auto query = db.prepare("SELECT 1 FROM keys WHERE id = ?1");
    query.bind(1, id);
    return query.step();
}

std::optional<std::int64_t> Registry::Private::resolve(SqliteDb &db, const KeyPath &path, bool create)
{
    if (!path.valid)
        return std::nullopt;
    std::int64_t id = (path.absolute || !keyOpen) ? RootKeyId : keyId;
    // A relative path below a key that another accessor deleted leads nowhere.
    if (!keyAlive(db, id))
        return std::nullopt;
    for (const QString &name : path.names) {
        auto child = findChild(db, id, name);
        if (!child && !create)
            return std::nullopt;
        id = child ? *child : createChild(db, id, name);
    }
    return id;
}

std::optional<std::int64_t> Registry::Private::lookUp(const KeyPath &path, bool create)
{
    {
        const StoreStep step = store(Access::Read);
        SqliteTransaction transaction(step.db(), SqliteTransaction::Mode::Deferred);
        if (auto id = resolve(step.db(), path, false))
            return id;
    }
    if (!create)
        return std::nullopt;
    const StoreStep step = store(Access::Write);
    SqliteDb &db = step.db();
    SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
    auto id = resolve(db, path, true);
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
        const StoreStep step = store(Access::Read);
        auto query = step.db().prepare("SELECT type, data FROM key_values WHERE key_id = ?1 AND name_folded = ?2");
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
        const StoreStep step = store(Access::Write);
        SqliteDb &db = step.db();
        // One transaction per value, taken with the write lock so two writers queue rather than fail.
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        if (!keyAlive(db, keyId))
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
        const StoreStep step = d->store(Access::Write);
        SqliteDb &db = step.db();
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        const auto id = d->resolve(db, parsed, false);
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
        const StoreStep step = d->store(Access::Read);
        auto query = step.db().prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY name_folded");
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
        const StoreStep step = d->store(Access::Read);
        auto query = step.db().prepare("SELECT name FROM key_values WHERE key_id = ?1 ORDER BY rowid");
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
        const StoreStep step = d->store(Access::Write);
        SqliteDb &db = step.db();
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
