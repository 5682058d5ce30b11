/*
 * Checks how the settings common to all logins travel from a user record to the registry store
 * with SetCommonRegInfo and back with GetCommonRegInfo. A test fills the record or plants raw
 * values through Key(), runs the call, and compares the other side. NewUser() between a write and
 * a read swaps in a record with defaults, while the registry folder, the secret store and the
 * device lists live on through the whole test. The password takes its own path through the secret
 * store, and BeforeUpdate and AfterUpdate park the login texts and fetch them back.
 */
#include "RegInfoFixture.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/EncryptClass.h"

#include <QColor>

using platform::RegValueType;

namespace {
using RegInfoCommon = RegInfoFixture;
} // namespace

// A field that still had its default value would come back right even if it were neither saved nor
// read, so a new setting belongs here with a value that differs from a fresh record's.
TEST_F(RegInfoCommon, WritesAndReadsBackEveryValue)
{
    // The read drops a stored folder that does not exist, so it has to be made before FileFolder
    // can come back.
    QDir().mkpath(dir.filePath("files"));
    TUserInfo &u = *user;
    u.LoginID = "kim";
    u.AutoRun3 = false;
    u.OpenForm = false;
    u.OpenToday = false;
    u.Magnetic = false;
    u.NotifyBuddyLogin = false;
    u.NotifyDialog = false;
    u.NotifyCompleteFile = false;
    u.NotifyNewEmail = false;
    u.ViewMsg = false;
    u.ViewMsgPos = 2;
    u.ViewMsgConitue = true;
    // 998 is still accepted; 999 would be refused on reading and leave 60.
    u.ViewMsgContinueTime = 998;
    u.ViewMsgSize = false;
    u.FileFolder = dir.filePath("files");
    u.FileFolderDefault = true;
    u.FileFolderOpen = false;
    u.FileFormClose = true;
    // Context() announces three skins, so 2 is the last number that the read accepts.
    u.UseSkinID = 2;
    u.UserInfoShow = false;
    u.TeamUserInfoShow = false;
    u.AutoSaveHistoryMsg3 = 2;
    u.AutoSaveHistoryDialog3 = 3;
    u.SendMsgInOffline = 0;
    u.NoticeAgentView = false;
    // Number and name must match the fixture's device lists, where "Mic B" is input 1 and "Speaker
    // A" is output 0; any other pairing is reset by the read.
    u.AudioInDeviceIndex = 1;
    u.AudioInDeviceName = "Mic B";
    u.AudioOutDeviceIndex = 0;
    u.AudioOutDeviceName = "Speaker A";
    sounds->UseSound = false;
    sounds->Item(TSoundInfo::SHAKE_DIALOG).Source = ssNone;
    sounds->Item(TSoundInfo::NEW_EMAIL).Source = ssUserFile;
    sounds->Item(TSoundInfo::NEW_EMAIL).SoundName = "/home/kim/mail.wav";
    TRegInfo::SetCommonRegInfo(Context(), false);

    {
        // The raw values are checked before the read, because a save and a read that share the
        // same mistake would still agree with each other.
        auto reg = Key();
        EXPECT_EQ(reg->valueType("ViewMsgPos"), RegValueType::DWord);
        EXPECT_EQ(reg->readInteger("ViewMsgPos"), 2);
        EXPECT_EQ(reg->readInteger("AutoRun3"), 0);
        // A stored 1 here would keep the login id from being read back below.
        EXPECT_EQ(reg->readInteger("RegTypeE"), 0);
        EXPECT_EQ(reg->valueType("AudioInDeviceName"), RegValueType::String);
        EXPECT_NE(reg->readString("LastLoginID"), "kim");
        EXPECT_FALSE(reg->valueExists("InstallVer")); // the installer's values are never written
        auto sound = Key(TRegInfo::SoundKey);
        // Comparing hex text makes a mismatch readable in the test output.
        EXPECT_EQ(sound->readBinary("NewMail").toHex(), sounds->Item(TSoundInfo::NEW_EMAIL).ToRecord().toHex());
        // A sound that the test did not touch is saved as well, as a full 520-byte record.
        EXPECT_EQ(sound->readBinary("LogonSuccess").size(), 520);
    }

    // The old record and sounds stay alive until the test ends, so the fresh ones are surely
    // different objects and no old value can pass for one that was read.
    auto before = std::move(user);
    auto beforeSounds = std::move(sounds);
    NewUser();
    // The second argument asks for the login texts too; with false the LoginID check below would
    // fail.
    TRegInfo::GetCommonRegInfo(Context(), true);
    const TUserInfo &r = *user;
    EXPECT_EQ(r.LoginID, "kim");
    EXPECT_EQ(r.AutoRun3, false);
    EXPECT_EQ(r.OpenForm, false);
    EXPECT_EQ(r.OpenToday, false);
    EXPECT_EQ(r.Magnetic, false);
    EXPECT_EQ(r.NotifyBuddyLogin, false);
    EXPECT_EQ(r.NotifyDialog, false);
    EXPECT_EQ(r.NotifyCompleteFile, false);
    EXPECT_EQ(r.NotifyNewEmail, false);
    EXPECT_EQ(r.ViewMsg, false);
    EXPECT_EQ(r.ViewMsgPos, 2);
    EXPECT_EQ(r.ViewMsgConitue, true);
    EXPECT_EQ(r.ViewMsgContinueTime, 998);
    EXPECT_EQ(r.ViewMsgSize, false);
    EXPECT_EQ(r.FileFolder, dir.filePath("files"));
    EXPECT_EQ(r.FileFolderDefault, true);
    EXPECT_EQ(r.FileFolderOpen, false);
    EXPECT_EQ(r.FileFormClose, true);
    EXPECT_EQ(r.UseSkinID, 2);
    EXPECT_EQ(r.UserInfoShow, false);
    EXPECT_EQ(r.TeamUserInfoShow, false);
    EXPECT_EQ(r.AutoSaveHistoryMsg3, 2);
    EXPECT_EQ(r.AutoSaveHistoryDialog3, 3);
    EXPECT_EQ(r.SendMsgInOffline, 0);
    EXPECT_EQ(r.NoticeAgentView, false);
    EXPECT_EQ(r.AudioInDeviceIndex, 1);
    EXPECT_EQ(r.AudioInDeviceName, "Mic B");
    EXPECT_EQ(r.AudioOutDeviceIndex, 0);
    EXPECT_EQ(r.AudioOutDeviceName, "Speaker A");
    EXPECT_FALSE(sounds->UseSound);
    EXPECT_EQ(sounds->Item(TSoundInfo::SHAKE_DIALOG).Source, ssNone);
    EXPECT_EQ(sounds->Item(TSoundInfo::NEW_EMAIL).SoundName, "/home/kim/mail.wav");
    // The test never sets a display name, so loading the stored record must not lose it.
    EXPECT_EQ(sounds->Item(TSoundInfo::NEW_EMAIL).DisplayName, QStringLiteral("메일/업무 알림"));
}

TEST_F(RegInfoCommon, SavedLoginIdIsTheRijndaelTextOfKeyZero)
{
    user->LoginID = "kim";
    TRegInfo::SetCommonRegInfo(Context(), false);
    const QByteArray stored = Key()->readString("LastLoginID").toLatin1();
    // The last argument picks the direction: false decrypts, while the password test further down
    // passes true to encrypt.
    EXPECT_EQ(TEncryptClass::RijndaelSHA256(stored, TEncryptClass::GetKeyString(0), false), "kim");
}

TEST_F(RegInfoCommon, OutOfRangeValuesLeaveTheDefaults)
{
    // Each row gives the value's name, the stored number, the field to look at and what it must
    // hold. A refused number leaves the default: ViewMsgPos 7 gives 4, while 0 is valid and stays
    // 0. InstallVer shows that a negative number is not refused everywhere, as -5 comes back
    // unchanged.
    const StoredIntegerCase cases[] = {
        {"ViewMsgPos", 7, [](const TUserInfo &u) { return u.ViewMsgPos; }, 4},
        {"ViewMsgPos", 0, [](const TUserInfo &u) { return u.ViewMsgPos; }, 0},
        {"ViewMsgContinueTime", 999, [](const TUserInfo &u) { return u.ViewMsgContinueTime; }, 60},
        {"ViewMsgContinueTime", 998, [](const TUserInfo &u) { return u.ViewMsgContinueTime; }, 998},
        {"ViewMsgContinueTime", -1, [](const TUserInfo &u) { return u.ViewMsgContinueTime; }, 60},
        {"AutoSaveHistoryMsg3", 3, [](const TUserInfo &u) { return u.AutoSaveHistoryMsg3; }, 1},
        {"AutoSaveHistoryDialog3", 4, [](const TUserInfo &u) { return u.AutoSaveHistoryDialog3; }, 1},
        {"AutoSaveHistoryDialog3", 3, [](const TUserInfo &u) { return u.AutoSaveHistoryDialog3; }, 3},
        {"SendMsgInOffline", 4, [](const TUserInfo &u) { return u.SendMsgInOffline; }, 1},
        {"UseSkinID", 3, [](const TUserInfo &u) { return u.UseSkinID; }, 0}, // three skins installed
        {"UseSkinID", 2, [](const TUserInfo &u) { return u.UseSkinID; }, 2},
        {"InstallVer", -5, [](const TUserInfo &u) { return u.InstallVer; }, -5},
        {"IgnoreCount", 812, [](const TUserInfo &u) { return u.IgnoreCount; }, 812},
    };
    // Every case needs its own fresh record, because a refused value leaves the field as it was.
    // Without NewUser() the 998 accepted in one row would still be there when the next row's -1 is
    // refused, and the expected 60 would not appear.
    ExpectEachReadBack(TRegInfo::MessengerKey, cases, [this] {
        NewUser();
        TRegInfo::GetCommonRegInfo(Context(), true);
    });
}

TEST_F(RegInfoCommon, ReceivedFilesFolderMustExist)
{
    QDir().mkpath(dir.filePath("exists"));
    // The flag is stored as true in all three cases, so an expected false shows that it is dropped
    // together with a folder that is missing or empty.
    struct Case
    {
        QString stored;
        QString expectedFolder;
        bool expectedDefault;
    } cases[] = {
        {dir.filePath("exists"), dir.filePath("exists"), true},
        {dir.filePath("gone"), QString(), false}, // the record's own folder (none here) stays
        {QString(), QString(), false},
    };
    for (const Case &c : cases) {
        auto reg = Key();
        reg->writeString("FileFolder", c.stored);
        reg->writeBool("FileFolderDefault", true);
        NewUser();
        TRegInfo::GetCommonRegInfo(Context(), false);
        EXPECT_EQ(user->FileFolder, c.expectedFolder) << c.stored.toStdString();
        EXPECT_EQ(user->FileFolderDefault, c.expectedDefault) << c.stored.toStdString();
    }
}

TEST_F(RegInfoCommon, AudioDeviceChoiceNeedsTheSameNameAtTheSameNumber)
{
    // The fixture's inputs are "Mic A" at 0 and "Mic B" at 1. So {1, "Mic A"} fails on the name,
    // {2, "Mic B"} lies past the end of the list, and {0, "mic a"} fails because case counts. A
    // failed match resets both number and name, not just one of them.
    struct Case
    {
        int index;
        QString name;
        int expectedIndex;
        QString expectedName;
    } cases[] = {
        {1, "Mic B", 1, "Mic B"}, {1, "Mic A", -1, ""}, {2, "Mic B", -1, ""}, {-1, "", -1, ""}, {0, "mic a", -1, ""},
    };
    for (const Case &c : cases) {
        auto reg = Key();
        reg->writeInteger("AudioInDeviceIndex", c.index);
        reg->writeString("AudioInDeviceName", c.name);
        NewUser();
        TRegInfo::GetCommonRegInfo(Context(), false);
        EXPECT_EQ(user->AudioInDeviceIndex, c.expectedIndex) << c.index << c.name.toStdString();
        EXPECT_EQ(user->AudioInDeviceName, c.expectedName) << c.index << c.name.toStdString();
        // No output device is stored in this test, so a choice of input must not spill over into
        // the output.
        EXPECT_EQ(user->AudioOutDeviceIndex, -1);
    }
}

// This test depends on the order in which GetCommonRegInfo reads: InstallVer comes before
// AutoRun3, OpenForm and the sounds come after it. Reordering the read changes which values
// survive the error.
TEST_F(RegInfoCommon, WrongTypeEndsTheReadAndIsLogged)
{
    auto reg = Key();
    reg->writeInteger("InstallVer", 900);
    // A text where a number is expected is what stops the read.
    reg->writeString("AutoRun3", "yes");
    reg->writeBool("OpenForm", false);
    // The sounds have a key of their own, and this shows that the error also keeps that key from
    // being read.
    Key(TRegInfo::SoundKey)->writeBool("UseSound", false);

    TRegInfo::GetCommonRegInfo(Context(), true);
    // What was read before the error stays in the record; nothing is rolled back.
    EXPECT_EQ(user->InstallVer, 900);
    EXPECT_TRUE(user->AutoRun3);
    EXPECT_TRUE(user->OpenForm);
    EXPECT_TRUE(sounds->UseSound);
    EXPECT_TRUE(ErrorLog().contains("GetCommonRegInfo - ")) << ErrorLog().toStdString();
}

TEST_F(RegInfoCommon, SoundRecordsOfTheWrongSizeAreIgnored)
{
    auto reg = Key(TRegInfo::SoundKey);
    // This is a changed copy; the item in sounds stays built-in, so ssNone can only show up there
    // through the read.
    TSoundItem silent = sounds->Item(TSoundInfo::RECEIVE_MSG);
    silent.Source = ssNone;
    reg->writeBinary("ReceiveMsg", silent.ToRecord());
    // The three sizes are 520, 519 and 521 bytes, one right and one off on either side. The wrong
    // ones leave their sounds built-in without holding up ReceiveMsg.
    reg->writeBinary("NotifyPop", silent.ToRecord().left(519));
    reg->writeBinary("LogonSuccess", silent.ToRecord() + '\0');
    TRegInfo::GetCommonRegInfo(Context(), false);
    EXPECT_EQ(sounds->Item(TSoundInfo::RECEIVE_MSG).Source, ssNone);
    EXPECT_EQ(sounds->Item(TSoundInfo::RECEIVE_MSG).Index, TSoundInfo::RECEIVE_MSG);
    EXPECT_EQ(sounds->Item(TSoundInfo::NOTIFY_POP).Source, ssBuiltIn);
    EXPECT_EQ(sounds->Item(TSoundInfo::LOGON_SUCCESS).Source, ssBuiltIn);

    // A value of the wrong type is treated differently from a wrong size: it gives a logged error.
    reg->writeString("ShakeDialog", "not a record");
    TRegInfo::GetCommonRegInfo(Context(), false);
    EXPECT_TRUE(ErrorLog().contains("GetCommonRegInfo - "));
}

TEST_F(RegInfoCommon, LoginTextsAreReadOnlyWhenAskedAndAllowed)
{
    // The secret is planted by hand and not taken from the record. The save that follows must
    // leave it alone, since the first case reads "pw" back.
    secrets.secrets[TRegInfo::SavedPasswordSecret] = "pw";
    user->LoginID = "kim";
    TRegInfo::SetCommonRegInfo(Context(), false);

    struct Case
    {
        bool readLogin;
        int regTypeE;
        QString expectedId, expectedPassword;
    } cases[] = {
        {true, 0, "kim", "pw"},
        {false, 0, "", ""},
        {true, 1, "", ""},
    };
    for (const Case &c : cases) {
        // The save above stored 0 here, so the number has to be set after it. With 1 stored,
        // neither id nor password is read, even when the caller asks for them.
        Key()->writeInteger("RegTypeE", c.regTypeE);
        NewUser();
        TRegInfo::GetCommonRegInfo(Context(), c.readLogin);
        EXPECT_EQ(user->LoginID, c.expectedId) << c.readLogin << c.regTypeE;
        EXPECT_EQ(user->Password, c.expectedPassword) << c.readLogin << c.regTypeE;
    }
}

TEST_F(RegInfoCommon, SavedPasswordLivesInTheSecretStoreOnly)
{
    // Clearing comes before saving, so "cleared then saved again" ends with a secret. A locked
    // record overrides the rest: the old secret goes and both flags are stored as false, although
    // SaveIdPw3 and AutoLogin3 were true in the record.
    struct Case
    {
        const char *what;
        bool locked, saveIdPw, clearPassword, hadSecret;
        bool expectSecret;
        bool expectSaveIdPw, expectAutoLogin;
    } cases[] = {
        {"save", false, true, false, false, true, true, true},
        {"not saved, not cleared: kept", false, false, false, true, true, false, true},
        {"cleared", false, false, true, true, false, false, true},
        {"cleared then saved again", false, true, true, true, true, true, true},
        {"locked", true, true, false, true, false, false, false},
    };
    for (const Case &c : cases) {
        // The secret store outlives NewUser(), so each case has to start by emptying it.
        secrets.secrets.clear();
        if (c.hadSecret)
            secrets.secrets[TRegInfo::SavedPasswordSecret] = "old";
        NewUser();
        user->Password = "Secr3t!";
        user->Locked = c.locked;
        user->SaveIdPw3 = c.saveIdPw;
        // It is true in every case, so a stored false can only come from the lock.
        user->AutoLogin3 = true;
        TRegInfo::SetCommonRegInfo(Context(), c.clearPassword);
        EXPECT_EQ(secrets.secrets.contains(TRegInfo::SavedPasswordSecret), c.expectSecret) << c.what;
        auto reg = Key();
        EXPECT_EQ(reg->readBool("SaveIdPw3"), c.expectSaveIdPw) << c.what;
        EXPECT_EQ(reg->readBool("AutoLogin3"), c.expectAutoLogin) << c.what;
        EXPECT_EQ(reg->readString("LastLoginPW"), "") << c.what;
    }

    // SetLock rewrites just the password and the two flags.
    secrets.secrets[TRegInfo::SavedPasswordSecret] = "pw";
    user->Locked = true;
    // This changes the record only. The registry still holds true from the last save, and finding
    // it unchanged below shows that SetLock does not write the other settings.
    user->OpenForm = false;
    TRegInfo::SetLock(Context());
    EXPECT_FALSE(secrets.secrets.contains(TRegInfo::SavedPasswordSecret));
    EXPECT_FALSE(Key()->readBool("SaveIdPw3"));
    EXPECT_TRUE(Key()->readBool("OpenForm"));
}

TEST_F(RegInfoCommon, WithoutSecretStoreThePasswordIsWrittenNowhere)
{
    secrets.available = false;
    // ASCII and Korean letters together make the UTF-8, UTF-16 and CP949 forms differ, so each
    // search below looks for bytes of its own.
    const QString password = QStringLiteral("Pa55-비밀");
    user->LoginID = "kim";
    user->Password = password;
    user->SaveIdPw3 = true;
    user->LoginKind = "W";
    // All three calls that could write a password run before the store's files are searched.
    TRegInfo::SetCommonRegInfo(Context(), false);
    TRegInfo::SetLock(Context());
    TRegInfo::BeforeUpdate(Context());

    const QByteArray store = StoreBytes();
    // An empty store would pass every search below without proving anything.
    ASSERT_FALSE(store.isEmpty());
    // The password is searched for plainly in three encodings and encrypted with key 1 in two. The
    // UTF-16 length is doubled because size() counts 16-bit units: 7 units here make 14 bytes.
    const QByteArray traces[] = {
        password.toUtf8(),
        QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2),
        Cp949::fromUnicode(password),
        TEncryptClass::RijndaelSHA256(password.toUtf8(), TEncryptClass::GetKeyString(1), true),
        TEncryptClass::RijndaelSHA256(Cp949::fromUnicode(password), TEncryptClass::GetKeyString(1), true),
    };
    for (const QByteArray &trace : traces)
        EXPECT_FALSE(store.contains(trace)) << trace.toHex().constData();
    EXPECT_TRUE(secrets.secrets.isEmpty());

    // Reading must cope with the missing store too: the login id still comes back and the password
    // stays empty.
    NewUser();
    TRegInfo::GetCommonRegInfo(Context(), true);
    TRegInfo::AfterUpdate(Context());
    EXPECT_EQ(user->LoginID, "kim");
    EXPECT_EQ(user->Password, "");
}

TEST_F(RegInfoCommon, LoginTextsParkedAcrossAnUpdate)
{
    // This is left over from a login of another kind. Parking a "W" login must remove it, or two
    // kinds would be parked at once.
    Key()->writeString("TempIDL", "stale");
    user->LoginID = "kim";
    user->Password = "pw";
    user->LoginKind = "W";
    TRegInfo::BeforeUpdate(Context());
    {
        auto reg = Key();
        EXPECT_EQ(reg->valueType("TempLoginID"), RegValueType::Binary); // DES registry block
        EXPECT_EQ(reg->valueType("TempIDW"), RegValueType::Binary);
        EXPECT_FALSE(reg->valueExists("TempIDL"));
        // The parked password goes to the secret store instead, as checked after this block.
        EXPECT_FALSE(reg->valueExists("TempLoginPW"));
        QByteArray id;
        TEncryptClass::RegistryString(TEncryptClass::RegistryDES, platform::RootKey::CurrentUser,
                                      TRegInfo::MessengerKey, "TempLoginID", id, false);
        EXPECT_EQ(id, "kim");
    }
    EXPECT_EQ(secrets.secrets.value(TRegInfo::ParkedPasswordSecret), "pw");

    NewUser();
    // AfterUpdate must replace an id that is already in the record, not just fill an empty one.
    user->LoginID = "someone else";
    TRegInfo::AfterUpdate(Context());
    EXPECT_EQ(user->LoginID, "kim");
    EXPECT_EQ(user->Password, "pw");
    EXPECT_EQ(user->LoginKind, "W");
    auto reg = Key();
    // Parked values are good for one use: AfterUpdate removes them along with the secret, which is
    // why the second call below finds nothing.
    for (const char *value : {"TempLoginID", "TempLoginPW", "TempIDW", "TempIDL"})
        EXPECT_FALSE(reg->valueExists(value)) << value;
    EXPECT_TRUE(secrets.secrets.isEmpty());

    // Nothing parked: nothing changes.
    TRegInfo::AfterUpdate(Context());
    EXPECT_EQ(user->LoginID, "kim");
}

TEST_F(RegInfoCommon, MessageFontKeepsItsStoredColour)
{
    {
        // The record's MsgFont carries no colour, so the save has to take over the colour already
        // stored. Writing another font with a known colour first gives it one to keep.
        auto reg = Key();
        QFont old("Sans");
        TCommonClass::WriteFontToRegistry(*reg, "MsgFont", old, QColor(0x12, 0x34, 0x56));
    }
    user->MsgFont = QFont("Serif", 14, QFont::Bold, true);
    TRegInfo::SetCommonRegInfo(Context(), false);
    const QByteArray value = Key()->readBinary("MsgFont");
    ASSERT_EQ(value.size(), 64);
    EXPECT_EQ(value.left(4).toHex(), "12345600"); // COLORREF: red in the low byte

    NewUser();
    TRegInfo::GetCommonRegInfo(Context(), false);
    EXPECT_EQ(user->MsgFont.family(), "Serif");
    EXPECT_EQ(user->MsgFont.pointSize(), 14);
    EXPECT_TRUE(user->MsgFont.bold());
    EXPECT_TRUE(user->MsgFont.italic());

    // A short value leaves the font; a long one is an error that ends the read.
    Key()->writeBinary("MsgFont", value.left(60));
    // Magnetic is read after the font and is true by default, so it tells whether the read went
    // on: false after the short value, still true after the long one.
    Key()->writeBool("Magnetic", false);
    NewUser();
    const QFont initial = user->MsgFont;
    TRegInfo::GetCommonRegInfo(Context(), false);
    EXPECT_EQ(user->MsgFont, initial);
    EXPECT_FALSE(user->Magnetic);

    // One byte too many, 65 instead of 64. Magnetic is still stored as false from the step above.
    Key()->writeBinary("MsgFont", value + 'x');
    NewUser();
    TRegInfo::GetCommonRegInfo(Context(), false);
    EXPECT_TRUE(user->Magnetic);
    EXPECT_TRUE(ErrorLog().contains("GetCommonRegInfo - "));
}

TEST_F(RegInfoCommon, SoundsOfTheUserRecordByDefault)
{
    auto owned = std::make_unique<TSoundInfo>();
    // The raw pointer is taken before ownership moves to the user record, and is valid only as
    // long as that record keeps these sounds.
    TSoundInfo *userSounds = owned.get();
    user->SetSoundInfo(std::move(owned));
    userSounds->UseSound = false;
    // The null pointer stands where Context() passes the fixture's sounds; without one, saving and
    // reading fall back on the sounds of the user record.
    TRegInfoContext context{*user, nullptr, &secrets, &devices, 1};
    TRegInfo::SetCommonRegInfo(context, false);
    EXPECT_FALSE(Key(TRegInfo::SoundKey)->readBool("UseSound"));

    // The record holds false at this point, so the stored value must be the opposite for the read
    // to show.
    Key(TRegInfo::SoundKey)->writeBool("UseSound", true);
    TRegInfo::GetCommonRegInfo(context, false);
    EXPECT_TRUE(userSounds->UseSound);
}
