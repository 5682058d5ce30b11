/*
 * Checks the registry store from both sides: through accessors that open keys by path and read or
 * write values by name, and through the files those accessors leave on disk. Accessors on the same
 * root share one store, so several tests write with one and look with another. A refusal shows up
 * as false, an empty result or a RegistryError depending on the call, and the tests pin down
 * which. Further tests cover damaged files, threads writing together and preparation in the
 * background, which the first accessor has to wait for.
 */
#include "RegistryTest.h"

#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using platform::Registry;
using platform::RegistryError;
using platform::RegValueType;
using platform::RootKey;

namespace {

const QString AppKey = QStringLiteral("\\Software\\Tavin Messenger");

// The row the store keeps for a value, read straight from the root file.
struct StoredRow
{
    // Stays -1 when the query finds no row.
    int type = -1;
    QByteArray data;
};

// Searches by value name alone, across all keys, and takes the first match, so a caller must use a
// name that occurs once in the file. It reads through a connection of its own and therefore sees
// what has been committed, not what an accessor might still hold.
StoredRow storedRow(const QString &file, const QString &valueName)
{
    platform::SqliteDb db(file, platform::SqliteDb::OpenMode::ReadOnly);
    auto query = db.prepare("SELECT type, data FROM key_values WHERE name = ?1");
    query.bind(1, valueName);
    StoredRow row;
    if (query.step())
        row = {query.columnInt(0), query.columnBlob(1)};
    return row;
}

// The whole message is compared, including the value's name as the caller spelled it. A read that
// returns normally is recorded as a failure without ending the test; an exception of another type
// passes through to the test framework.
void expectInvalidType(const std::function<void()> &read, const char *name)
{
    try {
        read();
        ADD_FAILURE() << "no error for " << name;
    } catch (const RegistryError &e) {
        EXPECT_EQ(std::string(e.what()), std::string("Invalid data type for '") + name + "'");
    }
}

using RegistryTest = RegistryFolderTest;

TEST_F(RegistryTest, ADamagedStoreIsMovedAsideAndAFreshOneServes)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString file = folder() + QStringLiteral("/HKCU.db");
    // 22 characters repeated 200 times make 4400 bytes: longer than SQLite's 100-byte file header
    // but without its opening signature, so SQLite reports that the file is not a database.
    const QByteArray damaged = QByteArray("this is not a database").repeated(200);
    {
        // The inner scope closes the file, so all the bytes are written out before the store opens
        // it.
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(damaged);
    }
    Registry reg;
    // The caller notices nothing of the damage: the open succeeds and the new store takes values
    // at once.
    ASSERT_TRUE(reg.openKey(AppKey, true));
    reg.writeString(QStringLiteral("LoginID"), QStringLiteral("kim"));
    EXPECT_EQ(reg.readString(QStringLiteral("LoginID")), QStringLiteral("kim"));

    // Taking the list also empties it, which the second call at the end confirms. The entry is the
    // full path of the file moved aside.
    const QStringList recovered = platform::takeRegistryRecoveries();
    ASSERT_EQ(recovered.size(), 1) << "told once";
    EXPECT_TRUE(recovered.first().startsWith(file + QStringLiteral(".broken-"))) << recovered.first().toStdString();
    QFile aside(recovered.first());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged) << "kept as it was";
    EXPECT_TRUE(platform::takeRegistryRecoveries().isEmpty());
}

TEST_F(RegistryTest, ValuesKeepTypeExactBytesAndRegistrySize)
{
    struct Case
    {
        const char *name;
        std::function<void(Registry &)> write;
        RegValueType type;
        QByteArray bytes; // as the store's file holds them
        // Strings count as UTF-16 with a closing null, two bytes per unit, although the file holds
        // UTF-8 without one. "abc" is (3 + 1) * 2 = 8, the empty string 2, and the astral
        // character, a surrogate pair, (2 + 1) * 2 = 6.
        int size;         // as the registry reports it
    };
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty.
    const QByteArray binary("\x00\xff\x10\x00\x7f", 5);
    // Integers are held as four little-endian bytes in two's complement: 0x12345678 becomes 78 56
    // 34 12 and -2 becomes fe ff ff ff. Booleans are stored as the integers 1 and 0, with no type
    // of their own.
    const Case cases[] = {
        {"Empty", [](Registry &r) { r.writeString("Empty", QString()); }, RegValueType::String, "", 2},
        {"Ascii", [](Registry &r) { r.writeString("Ascii", "abc"); }, RegValueType::String, "abc", 8},
        {"Korean", [](Registry &r) { r.writeString("Korean", QStringLiteral("한글")); }, RegValueType::String,
         "\xed\x95\x9c\xea\xb8\x80", 6},
        {"Astral", [](Registry &r) { r.writeString("Astral", QStringLiteral("\U0001F600")); }, RegValueType::String,
         "\xf0\x9f\x98\x80", 6},
        {"Dword", [](Registry &r) { r.writeInteger("Dword", 0x12345678); }, RegValueType::DWord, "\x78\x56\x34\x12", 4},
        {"Minus", [](Registry &r) { r.writeInteger("Minus", -2); }, RegValueType::DWord, "\xfe\xff\xff\xff", 4},
        {"True", [](Registry &r) { r.writeBool("True", true); }, RegValueType::DWord, QByteArray("\x01\0\0\0", 4), 4},
        {"False", [](Registry &r) { r.writeBool("False", false); }, RegValueType::DWord, QByteArray(4, '\0'), 4},
        {"Bin", [&](Registry &r) { r.writeBinary("Bin", binary); }, RegValueType::Binary, binary, 5},
        {"NoBytes", [](Registry &r) { r.writeBinary("NoBytes", QByteArray()); }, RegValueType::Binary, "", 0},
    };

    Registry reg;
    ASSERT_TRUE(reg.openKey(AppKey, true));
    // All values are written before the first is checked, so a write that disturbed an earlier
    // value would show.
    for (const Case &c : cases)
        c.write(reg);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(reg.valueExists(c.name));
        EXPECT_EQ(reg.valueType(c.name), c.type);
        EXPECT_EQ(reg.dataSize(c.name), c.size);
        const StoredRow row = storedRow(folder() + "/HKCU.db", c.name);
        EXPECT_EQ(row.type, int(c.type));
        // Compared as hex so that a mismatch prints legibly, zero bytes included.
        EXPECT_EQ(row.data.toHex(), c.bytes.toHex());
    }
    EXPECT_EQ(reg.readString("Korean"), QStringLiteral("한글"));
    EXPECT_EQ(reg.readString("Astral"), QStringLiteral("\U0001F600"));
    EXPECT_TRUE(reg.readString("Empty").isEmpty());
    EXPECT_EQ(reg.readInteger("Dword"), 0x12345678);
    EXPECT_EQ(reg.readInteger("Minus"), -2);
    EXPECT_TRUE(reg.readBool("True"));
    EXPECT_FALSE(reg.readBool("False"));
    EXPECT_TRUE(reg.readBool("Dword")); // any non-zero integer
    EXPECT_EQ(reg.readBinary("Bin"), binary);
    EXPECT_TRUE(reg.readBinary("NoBytes").isEmpty());

    // A rewrite may change the type; the size follows the new value.
    reg.writeBinary("Dword", QByteArray(16, 'x'));
    EXPECT_EQ(reg.valueType("Dword"), RegValueType::Binary);
    EXPECT_EQ(reg.dataSize("Dword"), 16);
}

TEST_F(RegistryTest, StringReadStopsAtTheFirstNul)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(AppKey, true));
    // The null does not shorten what is stored: five units and the closing null give 6 * 2 = 12
    // bytes. The cut happens on reading.
    reg.writeString("Cut", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(reg.dataSize("Cut"), 12);
    EXPECT_EQ(reg.readString("Cut"), QStringLiteral("ab"));
}

TEST_F(RegistryTest, MissingAndWronglyTypedValues)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(AppKey, true));
    reg.writeString("Text", "x");
    reg.writeInteger("Number", 4);
    reg.writeBinary("Four", QByteArray(4, '\1'));

    // Missing strings and binaries read as empty, but a missing integer or boolean raises the same
    // error as a wrong type, so a caller unsure of those has to ask valueExists first.
    EXPECT_TRUE(reg.readString("Missing").isEmpty());
    EXPECT_TRUE(reg.readBinary("Missing").isEmpty());
    EXPECT_FALSE(reg.valueExists("Missing"));
    EXPECT_EQ(reg.valueType("Missing"), RegValueType::None);
    // -1 keeps a missing value apart from an empty binary one, whose size is 0.
    EXPECT_EQ(reg.dataSize("Missing"), -1);

    expectInvalidType([&] { reg.readInteger("Missing"); }, "Missing");
    expectInvalidType([&] { reg.readBool("Missing"); }, "Missing");
    expectInvalidType([&] { reg.readString("Number"); }, "Number");
    expectInvalidType([&] { reg.readString("Four"); }, "Four");
    expectInvalidType([&] { reg.readInteger("Text"); }, "Text");
    expectInvalidType([&] { reg.readInteger("Four"); }, "Four"); // four bytes, but binary
    expectInvalidType([&] { reg.readBool("Text"); }, "Text");
    expectInvalidType([&] { reg.readBinary("Text"); }, "Text");
    expectInvalidType([&] { reg.readBinary("Number"); }, "Number");
}

TEST_F(RegistryTest, BinaryIntoABufferMustFit)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(AppKey, true));
    // 32 hex digits, so 16 bytes; the limits of 20, 16 and 15 below stand for room to spare, an
    // exact fit and one byte too few.
    const QByteArray rect = QByteArray::fromHex("ffffffff"
                                                "ffffffff"
                                                "00000000"
                                                "00000000");
    reg.writeBinary("FP_TFrm_Main_Orlin", rect);
    reg.writeString("Text", "x");

    char buffer[20];
    // The filler makes a write beyond the 16 copied bytes visible: buffer[16] must still be 'z'
    // afterwards.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(reg.readBinaryData("FP_TFrm_Main_Orlin", buffer, 20), 16);
    EXPECT_EQ(QByteArray(buffer, 16), rect);
    EXPECT_EQ(buffer[16], 'z');
    EXPECT_EQ(reg.readBinaryData("FP_TFrm_Main_Orlin", buffer, 16), 16);
    EXPECT_EQ(reg.readBinaryData("Missing", buffer, 16), 0);
    // A buffer that is too small raises the invalid type error; the value is not cut to fit and no
    // shorter count is returned.
    expectInvalidType([&] { reg.readBinaryData("FP_TFrm_Main_Orlin", buffer, 15); }, "FP_TFrm_Main_Orlin");
    expectInvalidType([&] { reg.readBinaryData("Text", buffer, 16); }, "Text");
}

TEST_F(RegistryTest, WithoutAnOpenKeyReadsFindNothingAndWritesFail)
{
    Registry reg;
    EXPECT_FALSE(reg.hasOpenKey());
    EXPECT_TRUE(reg.readString("Any").isEmpty());
    EXPECT_FALSE(reg.valueExists("Any"));
    // Deleting reports false without an open key, whereas the writes below throw.
    EXPECT_FALSE(reg.deleteValue("Any"));
    EXPECT_TRUE(reg.valueNames().isEmpty());
    EXPECT_THROW(reg.writeString("Any", "x"), RegistryError);
    EXPECT_THROW(reg.writeInteger("Any", 1), RegistryError);

    // Closing must bring the accessor back to the state it started in, not leave the last key
    // usable.
    ASSERT_TRUE(reg.openKey(AppKey, true));
    reg.closeKey();
    EXPECT_FALSE(reg.hasOpenKey());
    EXPECT_TRUE(reg.currentPath().isEmpty());
    EXPECT_THROW(reg.writeBinary("Any", "x"), RegistryError);
}

TEST_F(RegistryTest, OpenKeyFollowsAbsoluteAndRelativePaths)
{
    Registry reg;
    EXPECT_FALSE(reg.openKey(AppKey, false)); // nothing is created without CanCreate
    EXPECT_FALSE(reg.keyExists(AppKey));
    EXPECT_FALSE(reg.hasOpenKey());

    ASSERT_TRUE(reg.openKey(AppKey, true));
    // The reported path drops the leading backslash that marked the request as absolute.
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Tavin Messenger"));
    // No leading backslash, so the path is taken below the open key, and both missing levels, User
    // and kim, are created.
    ASSERT_TRUE(reg.openKey(QStringLiteral("User\\kim"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Tavin Messenger\\User\\kim"));
    reg.writeString("Where", "kim");

    // A failed open keeps the key that was open.
    EXPECT_FALSE(reg.openKey(QStringLiteral("nothing"), false));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Tavin Messenger\\User\\kim"));

    // Names match whatever their case; the path reported is the one asked for.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\SOFTWARE\\tavin messenger\\user\\KIM"), false));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("SOFTWARE\\tavin messenger\\user\\KIM"));
    EXPECT_EQ(reg.readString("WHERE"), QStringLiteral("kim"));

    // A relative path below the open key, an absolute one from the root, and the root itself.
    ASSERT_TRUE(reg.openKey(AppKey, false));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("User\\Kim")));
    // The key exists two levels down, but a relative path is resolved one level at a time from the
    // open key and is not searched for deeper.
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Kim")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\"), false));
    // The root's path is empty, just as after closeKey, so the path alone cannot tell whether a
    // key is open.
    EXPECT_EQ(reg.currentPath(), QString());
    EXPECT_EQ(reg.subKeyNames(), QStringList{QStringLiteral("Software")});
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software"), false));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software"));

    // Without an open key a relative path starts at the root.
    Registry fresh;
    EXPECT_TRUE(fresh.openKey(QStringLiteral("Software\\Tavin Messenger\\User"), false));
    EXPECT_EQ(fresh.subKeyNames(), QStringList{QStringLiteral("kim")});

    // createKey makes every missing level but leaves the open key as it was.
    EXPECT_TRUE(fresh.createKey(QStringLiteral("lee\\plugin\\7")));
    EXPECT_EQ(fresh.currentPath(), QStringLiteral("Software\\Tavin Messenger\\User"));
    EXPECT_TRUE(fresh.keyExists(QStringLiteral("\\Software\\Tavin Messenger\\User\\lee\\plugin\\7")));

    // Key names beyond the registry's 255 characters are refused.
    EXPECT_FALSE(fresh.openKey(QString(256, u'k'), true));
    EXPECT_TRUE(fresh.openKey(QString(255, u'k'), true));
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWrites)
{
    Registry writer;
    ASSERT_TRUE(writer.openKey(AppKey, true));
    writer.writeInteger("Kept", 3);

    Registry reader;
    EXPECT_FALSE(reader.openKeyReadOnly(AppKey + QStringLiteral("\\Missing")));
    ASSERT_TRUE(reader.openKeyReadOnly(AppKey));
    EXPECT_EQ(reader.readInteger("Kept"), 3);
    // The two refusals differ: a write throws, while a delete returns false. The value is then
    // read through the writer to show that neither reached the store.
    EXPECT_THROW(reader.writeInteger("Kept", 4), RegistryError);
    EXPECT_FALSE(reader.deleteValue("Kept"));
    EXPECT_EQ(writer.readInteger("Kept"), 3);
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepFirstCaseAndPlace)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(AppKey, true));
    reg.writeString("Zeta", "1");
    reg.writeString("alpha", "2");
    // The empty name is an ordinary value here, listed and read like the others: the key's default
    // value.
    reg.writeString("", "default value");
    reg.writeString("ZETA", "3"); // the same value, rewritten
    // The order is that of first writing, not the alphabet, and rewriting as "ZETA" changed
    // neither the place nor the spelling.
    EXPECT_EQ(reg.valueNames(), (QStringList{"Zeta", "alpha", ""}));
    EXPECT_EQ(reg.readString("zeta"), QStringLiteral("3"));
    EXPECT_EQ(reg.readString(""), QStringLiteral("default value"));

    EXPECT_TRUE(reg.deleteValue("ALPHA"));
    EXPECT_FALSE(reg.deleteValue("alpha"));
    EXPECT_EQ(reg.valueNames(), (QStringList{"Zeta", ""}));
}

TEST_F(RegistryTest, SubKeysAreListedByNameIgnoringCase)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Tavin Messenger\\User\\kim\\plugin"), true));
    for (const char *name : {"beta", "Alpha", "gamma", "10", "9"})
        ASSERT_TRUE(reg.createKey(QString::fromLatin1(name)));
    ASSERT_TRUE(reg.createKey(QStringLiteral("GAMMA\\deeper"))); // an existing key, not a new one
    // Names compare as text, so "10" comes before "9". GAMMA found the existing gamma and added
    // just the level below it, so the list holds five names.
    EXPECT_EQ(reg.subKeyNames(), (QStringList{"10", "9", "Alpha", "beta", "gamma"}));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B\\C"), true));
    reg.writeString("InC", "c");
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B"), false));
    reg.writeInteger("InB", 2);
    // B2 begins with the name of the key about to be deleted; a deletion that matched paths by
    // bare prefix would take it too.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B2"), true));
    reg.writeInteger("InB2", 3);
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A"), false));

    EXPECT_TRUE(reg.deleteKey(QStringLiteral("b"))); // relative, any case
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\A\\B\\C")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\A\\B")));
    EXPECT_EQ(reg.subKeyNames(), QStringList{QStringLiteral("B2")});
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("B")));
    // The root itself cannot be deleted.
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\")));

    // Re-created keys start empty: no values of the deleted ones are left behind.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B\\C"), true));
    EXPECT_TRUE(reg.valueNames().isEmpty());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B"), false));
    EXPECT_TRUE(reg.valueNames().isEmpty());
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\A\\B2"), false));
    EXPECT_EQ(reg.readInteger("InB2"), 3);
}

TEST_F(RegistryTest, AccessorHoldingADeletedKeyCannotWriteIntoItsSuccessor)
{
    Registry holder;
    ASSERT_TRUE(holder.openKey(QStringLiteral("\\Software\\Tavin Messenger\\floating\\kim"), true));
    holder.writeBinary("Pos", QByteArray(8, '\0'));

    Registry other;
    // Deletes the parent while holder still has kim open below it; an open accessor does not block
    // the deletion.
    ASSERT_TRUE(other.deleteKey(QStringLiteral("\\Software\\Tavin Messenger\\floating")));
    // The path is the same but the key is new. What holder has open is the deleted key, not
    // whatever now lies at its path.
    ASSERT_TRUE(other.openKey(QStringLiteral("\\Software\\Tavin Messenger\\floating\\kim"), true));

    EXPECT_FALSE(holder.valueExists("Pos"));
    EXPECT_THROW(holder.writeBinary("Pos", QByteArray(8, '\1')), RegistryError);
    // Creating below a deleted key fails as well, so no subkey turns up under the successor or
    // without a parent.
    EXPECT_FALSE(holder.openKey(QStringLiteral("below"), true));
    EXPECT_FALSE(other.valueExists("Pos"));
}

TEST_F(RegistryTest, RootsAreSeparateFilesThatOutliveTheAccessor)
{
    {
        // The block ends both accessors before the checks, so the values read afterwards cannot
        // come from state these objects held.
        Registry user(RootKey::CurrentUser);
        ASSERT_TRUE(user.openKey(AppKey, true));
        user.writeString("LastLoginID", "kim");
        Registry machine(RootKey::LocalMachine);
        ASSERT_TRUE(machine.openKey(AppKey, true));
        machine.writeInteger("Machine", 1);
    }
    EXPECT_TRUE(QFileInfo::exists(folder() + "/HKCU.db"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/HKLM.db"));
    // Owner-only folder: all owner bits, nothing for group or others.
    EXPECT_EQ(QFileInfo(folder()).permissions().toInt() & 0x7077, 0x7000);

    Registry reg;
    ASSERT_TRUE(reg.openKey(AppKey, false));
    EXPECT_EQ(reg.readString("LastLoginID"), QStringLiteral("kim"));
    EXPECT_FALSE(reg.valueExists("Machine"));

    // Changing the root closes the open key, so the key has to be opened again before values of
    // the new root can be read.
    reg.setRootKey(RootKey::LocalMachine);
    EXPECT_FALSE(reg.hasOpenKey());
    ASSERT_TRUE(reg.openKey(AppKey, false));
    EXPECT_EQ(reg.readInteger("Machine"), 1);
    EXPECT_FALSE(reg.valueExists("LastLoginID"));
}

TEST_F(RegistryTest, ThreadsWritingAtOnceAllLand)
{
    constexpr int Threads = 4;
    constexpr int Values = 50;
    std::vector<std::thread> workers;
    // Sized before the threads start and not resized later, so each thread can fill its own slot
    // without a lock. An empty slot means that its thread met no error.
    std::vector<std::string> failures(Threads);
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([t, &failures] {
            // An exception leaving a thread's function would end the whole process, so its text is
            // kept for the main thread to report.
            try {
                // Each thread makes its own accessor; the store is what they share, and all of
                // them ask to create the same key.
                Registry reg;
                if (!reg.openKey(QStringLiteral("\\Software\\Tavin Messenger\\Workers"), true))
                    throw RegistryError("key not opened");
                for (int i = 0; i < Values; ++i)
                    reg.writeInteger(QStringLiteral("t%1_%2").arg(t).arg(i), t * 100 + i);
            } catch (const std::exception &e) {
                failures[t] = e.what();
            }
        });
    }
    // Joining comes first: the failure texts and the values are complete only once every thread
    // has ended.
    for (std::thread &worker : workers)
        worker.join();
    for (const std::string &failure : failures)
        EXPECT_EQ(failure, "");

    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Tavin Messenger\\Workers"), false));
    EXPECT_EQ(reg.valueNames().size(), Threads * Values);
    // Thread 3 at i = 49 wrote 3 * 100 + 49 = 349, the last value of the last thread.
    EXPECT_EQ(reg.readInteger("t3_49"), 349);
}

} // namespace

namespace {

// The first accessor finds what the start's preparation did: it waited for the thread, so the
// keys are there and a damaged file moved aside there is already told of.
TEST_F(RegistryTest, TheFirstAccessorWaitsForTheBackgroundPreparation)
{
    // The damaged file must be in place before the preparation starts, since it is the background
    // thread that has to find it and move it aside.
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString file = folder() + QStringLiteral("/HKCU.db");
    {
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("this is not a database").repeated(200));
    }
    const QString soundKey = AppKey + QStringLiteral("\\Sound");
    // Without the wait, the keyExists below could look before the thread has created the keys.
    platform::prepareRegistryInBackground(RootKey::CurrentUser, {AppKey, soundKey});

    Registry reg;
    EXPECT_TRUE(reg.keyExists(soundKey));
    // Taken after the accessor is in use, because the wait happens there; asked for straight after
    // the preparation call, the list might still be empty.
    EXPECT_EQ(platform::takeRegistryRecoveries().size(), 1);
    ASSERT_TRUE(reg.openKey(AppKey, false));
    EXPECT_EQ(reg.subKeyNames(), QStringList{QStringLiteral("Sound")});

    // Once waited for, a later preparation runs again: here on the other root.
    platform::prepareRegistryInBackground(RootKey::LocalMachine, {AppKey});
    Registry machine(RootKey::LocalMachine);
    EXPECT_TRUE(machine.keyExists(AppKey));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/HKLM.db")));
}

} // namespace
