#pragma once
// A typed, hierarchical settings store with the rules of the Windows registry, and the
// accessor class the rest of the program uses on it.
//
// Root keys are kept as one SQLite file each under "<config folder>/Tavin Messenger/".
// Key paths use backslashes as the Windows registry does ("\Software\Tavin Messenger\User\kim");
// a leading backslash means "from the root", without one the path is relative to the open key.
// Key and value names compare case-insensitively and keep the case they were created with.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

enum class RootKey { CurrentUser, LocalMachine };

// Numbers as the Windows registry gives them.
enum class RegValueType : int { None = 0, String = 1, Binary = 3, DWord = 4 };

struct RegistryError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Where the root files live. Tests point this at a temporary folder before the first use.
void setRegistryFolder(const QString &folder);
QString registryFolder();
// Root files found damaged (not a database) since the last call: each was moved aside to the
// path given here and replaced by a fresh store. The program tells the person once.
QStringList takeRegistryRecoveries();
// Opens the root file, creating it with the given keys on a first start, on a thread of its own,
// so that the program sets up its windows meanwhile rather than waiting for the file's syncs.
// The first accessor of any other thread waits until that thread is done; a failure there is
// left for that accessor to meet and report. A call while a preparation is pending does nothing.
void prepareRegistryInBackground(RootKey root, const QStringList &keys);

// The accessor: one open key at a time, reads and writes values of that key.
// Every write is one transaction of its own, so readers and other processes never see half of it;
// writers in other processes are waited for. An accessor serves one thread at a time; each thread
// reaches the store through a connection of its own. Failures of the store itself raise RegistryError.
class Registry
{
public:
    explicit Registry(RootKey root = RootKey::CurrentUser);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    RootKey rootKey() const;
    void setRootKey(RootKey root); // closes the open key

    // Lazy writing: the original flushed on close rather than on every write. Our store commits
    // every write at once either way; the flag is kept for callers that set and read it.
    bool lazyWrite() const;
    void setLazyWrite(bool lazy);

    bool openKey(const QString &path, bool canCreate);
    bool openKeyReadOnly(const QString &path);
    void closeKey();
    bool hasOpenKey() const;
    QString currentPath() const; // without a leading backslash, as TRegistry gives it

    bool keyExists(const QString &path) const;
    bool createKey(const QString &path);
    bool deleteKey(const QString &path); // with its whole subtree
    QStringList subKeyNames() const;     // of the open key
    QStringList valueNames() const;      // of the open key

    bool valueExists(const QString &name) const;
    bool deleteValue(const QString &name);
    RegValueType valueType(const QString &name) const; // None when missing
    // Size in bytes as the registry reports it: REG_SZ counts UTF-16 units and the terminating
    // NUL, REG_DWORD 4, REG_BINARY its length; -1 when the value is missing.
    int dataSize(const QString &name) const;

    // Strings: empty when missing; RegistryError when the value has another type.
    QString readString(const QString &name) const;
    void writeString(const QString &name, const QString &value);
    // Integers and flags: RegistryError when missing or of another type.
    int readInteger(const QString &name) const;
    void writeInteger(const QString &name, int value);
    bool readBool(const QString &name) const;
    void writeBool(const QString &name, bool value);
    // Binary: the stored bytes; RegistryError when the value has another type, empty when missing.
    QByteArray readBinary(const QString &name) const;
    void writeBinary(const QString &name, const QByteArray &value);
    // Binary into a caller's buffer: the number of bytes copied, 0 when missing; RegistryError when
    // the value has another type or does not fit in bufferSize bytes.
    int readBinaryData(const QString &name, void *buffer, int bufferSize) const;

private:
    struct Private;
    Private *d;
};

} // namespace platform
