// Common values, the event sounds, the saved login and the login texts parked across an update.
#include "core/RegInfo.h"

#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/LogThread.h"
#include "core/RegInfoSecretStore.h"
#include "core/RegInfoValues.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "platform/Audio.h"

#include <QFileInfo>

using namespace reginfo;
using platform::Registry;

// Loads the messenger's settings from the registry into the user record and the sound table, and
// writes them back. GetCommonRegInfo and SetCommonRegInfo are the two directions and must agree on
// value names and formats; both finish with the sounds, which live under their own key. Passwords
// go through the secret store of the context, while login ids are kept enciphered in the registry.
// SetCommonRegInfo and SetLock share WritePassword, so the rules for keeping or dropping a
// password sit in one place. BeforeUpdate and AfterUpdate form a pair around an update: the first
// parks the login texts, the second takes them back and deletes them.
const QString TRegInfo::MessengerKey = QStringLiteral("\\Software\\Tavin Messenger");
// Built from MessengerKey, so it must stay below it: statics of one source file are initialized in
// the order of their definitions.
const QString TRegInfo::SoundKey = TRegInfo::MessengerKey + QStringLiteral("\\Sound");
const QString TRegInfo::SavedPasswordSecret = QStringLiteral("LastLoginPW");
const QString TRegInfo::ParkedPasswordSecret = QStringLiteral("TempLoginPW");

namespace {

const QString LastLoginID = QStringLiteral("LastLoginID");
const QString LastLoginPW = QStringLiteral("LastLoginPW");
const QString TempLoginID = QStringLiteral("TempLoginID");
const QString TempLoginPW = QStringLiteral("TempLoginPW");
const QString TempIDW = QStringLiteral("TempIDW");
const QString TempIDL = QStringLiteral("TempIDL");

// The saved login id is enciphered with the first entry of the key table.
QString decipherLoginId(const QString &stored)
{
    // The cipher text is plain Latin-1 in the registry, and the deciphered bytes are CP949, so the
    // two conversions differ. The key entry and both encodings must match encipherLoginId, or ids
    // already stored become unreadable.
    return Cp949::toUnicode(TEncryptClass::RijndaelSHA256(stored.toLatin1(), TEncryptClass::GetKeyString(0), false));
}

QString encipherLoginId(const QString &loginId)
{
    return QString::fromLatin1(
        TEncryptClass::RijndaelSHA256(Cp949::fromUnicode(loginId), TEncryptClass::GetKeyString(0), true));
}

// A null store and an unavailable one count the same. Callers then skip the password step and
// carry on with the rest, so the other settings do not depend on the store.
bool secretsAvailable(const TRegInfoContext &context)
{
    return context.Secrets && context.Secrets->Available();
}

// A login text parked in the registry with a registry cipher mode.
void parkText(quint8 mode, const QString &valueName, const QString &text)
{
    // RegistryString takes the bytes through the same parameter in both directions: filled here
    // for writing (true), filled by the call when takeParkedText reads (false).
    QByteArray value = Cp949::fromUnicode(text);
    TEncryptClass::RegistryString(mode, platform::RootKey::CurrentUser, TRegInfo::MessengerKey, valueName, value, true);
}

// Reads a parked text and deletes it, so it is taken only once. RegistryString is given the key
// path itself, but the deletion goes through reg, which the caller must already have open on
// MessengerKey. The mode must be the one the text was parked with.
QString takeParkedText(quint8 mode, Registry &reg, const QString &valueName)
{
    QByteArray value;
    TEncryptClass::RegistryString(mode, platform::RootKey::CurrentUser, TRegInfo::MessengerKey, valueName, value,
                                  false);
    reg.deleteValue(valueName);
    return Cp949::toUnicode(value);
}

} // namespace

void LogRegInfoError(const QString &operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"), operation + QStringLiteral(" - ") + message);
}

void TRegInfo::GetCommonRegInfo(const TRegInfoContext &context, bool readLogin)
{
    // One guard spans the whole operation: the first value that throws skips all later ones, the
    // sounds included, and fields already filled keep their new values.
    try {
        TUserInfo &user = context.User;
        Registry reg;
        if (reg.openKey(MessengerKey, true)) {
            readText(reg, QStringLiteral("InstallFolder"), user.InstallFolder);
            readText(reg, QStringLiteral("ExeMain"), user.ExeMain);
            readInt(reg, QStringLiteral("InstallVer"), user.InstallVer);
            readInt(reg, QStringLiteral("CurrentCount"), user.CurrentCount);
            readInt(reg, QStringLiteral("MustCount"), user.MustCount);
            readInt(reg, QStringLiteral("IgnoreCount"), user.IgnoreCount);
            // Starts at 0, the number SetCommonRegInfo writes. With any other stored number the
            // login texts are not read, even when readLogin is true.
            qint32 regTypeE = 0;
            readInt(reg, QStringLiteral("RegTypeE"), regTypeE);
            if (readLogin && regTypeE == 0)
                ReadLoginTexts(context, reg);

            readBool(reg, QStringLiteral("AutoRun3"), user.AutoRun3);
            readBool(reg, QStringLiteral("SaveIdPw3"), user.SaveIdPw3);
            readBool(reg, QStringLiteral("AutoLogin3"), user.AutoLogin3);
            readBool(reg, QStringLiteral("OpenForm"), user.OpenForm);
            readBool(reg, QStringLiteral("OpenToday"), user.OpenToday);
            ReadMsgFont(reg, user);
            readBool(reg, QStringLiteral("Magnetic"), user.Magnetic);
            readBool(reg, QStringLiteral("NotifyBuddyLogin"), user.NotifyBuddyLogin);
            readBool(reg, QStringLiteral("NotifyDialog"), user.NotifyDialog);
            readBool(reg, QStringLiteral("NotifyCompleteFile"), user.NotifyCompleteFile);
            readBool(reg, QStringLiteral("NotifyNewEmail"), user.NotifyNewEmail);
            readBool(reg, QStringLiteral("ViewMsg"), user.ViewMsg);
            // The last two arguments are the lowest and highest accepted value, here 0 to 4.
            // SetCommonRegInfo writes the field as it stands, so the range is applied on reading.
            readInt(reg, QStringLiteral("ViewMsgPos"), user.ViewMsgPos, 0, 4);
            readBool(reg, QStringLiteral("ViewMsgConitue"), user.ViewMsgConitue);
            readInt(reg, QStringLiteral("ViewMsgContinueTime"), user.ViewMsgContinueTime, 0, 998);
            readBool(reg, QStringLiteral("ViewMsgSize"), user.ViewMsgSize);
            // Read into a local first, so a stored folder that no longer exists does not replace
            // the one already in the user record.
            QString fileFolder;
            readText(reg, QStringLiteral("FileFolder"), fileFolder);
            if (QFileInfo(fileFolder).isDir())
                user.FileFolder = fileFolder;
            readBool(reg, QStringLiteral("FileFolderDefault"), user.FileFolderDefault);
            readBool(reg, QStringLiteral("FileFolderOpen"), user.FileFolderOpen);
            readBool(reg, QStringLiteral("FileFormClose"), user.FileFormClose);
            // Tests the folder now in the record, whether it was just read or was there before.
            // This has to follow the reading of FileFolderDefault, which would otherwise set the
            // flag again.
            if (!QFileInfo(user.FileFolder).isDir())
                user.FileFolderDefault = false;
            // The upper bound is inclusive, hence the minus one: with 3 skins the numbers 0 to 2
            // are accepted, and with the default count of 1 only 0.
            readInt(reg, QStringLiteral("UseSkinID"), user.UseSkinID, 0, context.SkinCount - 1);
            readBool(reg, QStringLiteral("UserInfoShow"), user.UserInfoShow);
            readBool(reg, QStringLiteral("TeamUserInfoShow"), user.TeamUserInfoShow);
            readInt(reg, QStringLiteral("AutoSaveHistoryMsg3"), user.AutoSaveHistoryMsg3, 0, 2);
            readInt(reg, QStringLiteral("AutoSaveHistoryDialog3"), user.AutoSaveHistoryDialog3, 0, 3);
            readInt(reg, QStringLiteral("SendMsgInOffline"), user.SendMsgInOffline, 0, 3);
            readBool(reg, QStringLiteral("NoticeAgentView"), user.NoticeAgentView);
            ReadAudioDevices(context, reg);
        }
        // Stands outside the block above because the sounds open their own key: they are read even
        // when the messenger key could not be opened.
        ReadSounds(context);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("GetCommonRegInfo"), QString::fromLocal8Bit(e.what()));
    }
}

void TRegInfo::ReadLoginTexts(const TRegInfoContext &context, Registry &reg)
{
    // Without a stored id the record keeps the LoginID it has; the same holds below for the
    // password when the store returns none.
    if (reg.valueExists(LastLoginID))
        context.User.LoginID = decipherLoginId(reg.readString(LastLoginID));
    // The password lives only in the secret store; whatever "LastLoginPW" holds is not used.
    if (secretsAvailable(context))
        if (const auto saved = context.Secrets->Read(SavedPasswordSecret))
            context.User.Password = *saved;
}

void TRegInfo::ReadAudioDevices(const TRegInfoContext &context, Registry &reg)
{
    // Describes one direction, input or output, so that a single loop handles both. The index and
    // name members are references into the user record: assigning to them in the loop changes the
    // user's fields directly.
    struct Choice
    {
        const char *indexValue, *nameValue;
        qint32 &index;
        QString &name;
        QStringList (platform::AudioDevices::*devices)() const;
    };
    TUserInfo &user = context.User;
    const Choice choices[] = {
        {"AudioInDeviceIndex", "AudioInDeviceName", user.AudioInDeviceIndex, user.AudioInDeviceName,
         &platform::AudioDevices::inputNames},
        {"AudioOutDeviceIndex", "AudioOutDeviceName", user.AudioOutDeviceIndex, user.AudioOutDeviceName,
         &platform::AudioDevices::outputNames},
    };
    for (const Choice &choice : choices) {
        // Stays at -1 when no usable number is stored, which the test below takes as no choice.
        // The locals also keep a rejected pair out of the user record.
        qint32 index = -1;
        QString name;
        readInt(reg, QString::fromLatin1(choice.indexValue), index);
        readText(reg, QString::fromLatin1(choice.nameValue), name);
        // Without a stored choice there is nothing to check: the device list, which connects to
        // the sound server, is not asked for.
        if (!context.AudioDevices || index < 0)
            continue;
        // The pair counts only while that device is still installed under that number.
        const QStringList devices = (context.AudioDevices->*choice.devices)();
        // The size test must come before devices[index]. Number and name have to agree: if 1 and
        // "Headset" are stored but the list is now "Headset", "Speakers", entry 1 is "Speakers",
        // so the choice is dropped and the record keeps its former device.
        if (index >= 0 && index < devices.size() && devices[index] == name) {
            choice.index = index;
            choice.name = name;
        }
    }
}

TSoundInfo *TRegInfo::SoundsOf(const TRegInfoContext &context)
{
    // The context's own sounds win over the user record's. The result may be null, which both
    // ReadSounds and WriteSounds check before using it.
    return context.Sounds ? context.Sounds : context.User.SoundInfo();
}

void TRegInfo::ReadSounds(const TRegInfoContext &context)
{
    TSoundInfo *sounds = SoundsOf(context);
    Registry reg;
    // The null test comes first, so without a sound table the key is not even opened.
    if (!sounds || !reg.openKey(SoundKey, true))
        return;
    readBool(reg, QStringLiteral("UseSound"), sounds->UseSound);
    // A sound without a stored value keeps its present setting, so the table should hold its
    // defaults before this runs.
    for (int i = 0; i < TSoundInfo::ItemCount; ++i) {
        const QString name = TSoundInfo::RegistryValueName(i);
        if (reg.valueExists(name))
            sounds->Item(i).ApplyRecord(reg.readBinary(name)); // only an exact record is taken
    }
}

void TRegInfo::SetCommonRegInfo(const TRegInfoContext &context, bool clearPassword)
{
    try {
        const TUserInfo &user = context.User;
        Registry reg;
        if (reg.openKey(MessengerKey, true)) {
            // GetCommonRegInfo reads the saved login only while this value is 0, so it is written
            // together with the id.
            reg.writeInteger(QStringLiteral("RegTypeE"), 0);
            // An empty LoginID leaves the id stored earlier in place instead of overwriting it
            // with nothing.
            if (!user.LoginID.isEmpty())
                reg.writeString(LastLoginID, encipherLoginId(user.LoginID));
            // Also writes SaveIdPw3 and AutoLogin3, which is why they are missing from the list
            // below. Writing them there from the record would undo the false values stored for a
            // locked messenger.
            WritePassword(context, reg, clearPassword);

            reg.writeBool(QStringLiteral("AutoRun3"), user.AutoRun3);
            reg.writeBool(QStringLiteral("OpenForm"), user.OpenForm);
            reg.writeBool(QStringLiteral("OpenToday"), user.OpenToday);
            WriteMsgFont(reg, user);
            reg.writeBool(QStringLiteral("Magnetic"), user.Magnetic);
            reg.writeBool(QStringLiteral("NotifyBuddyLogin"), user.NotifyBuddyLogin);
            reg.writeBool(QStringLiteral("NotifyDialog"), user.NotifyDialog);
            reg.writeBool(QStringLiteral("NotifyCompleteFile"), user.NotifyCompleteFile);
            reg.writeBool(QStringLiteral("NotifyNewEmail"), user.NotifyNewEmail);
            reg.writeBool(QStringLiteral("ViewMsg"), user.ViewMsg);
            reg.writeInteger(QStringLiteral("ViewMsgPos"), user.ViewMsgPos);
            reg.writeBool(QStringLiteral("ViewMsgConitue"), user.ViewMsgConitue);
            reg.writeInteger(QStringLiteral("ViewMsgContinueTime"), user.ViewMsgContinueTime);
            reg.writeBool(QStringLiteral("ViewMsgSize"), user.ViewMsgSize);
            reg.writeString(QStringLiteral("FileFolder"), user.FileFolder);
            reg.writeBool(QStringLiteral("FileFolderDefault"), user.FileFolderDefault);
            reg.writeBool(QStringLiteral("FileFolderOpen"), user.FileFolderOpen);
            reg.writeBool(QStringLiteral("FileFormClose"), user.FileFormClose);
            reg.writeInteger(QStringLiteral("UseSkinID"), user.UseSkinID);
            reg.writeBool(QStringLiteral("NoticeAgentView"), user.NoticeAgentView);
            reg.writeBool(QStringLiteral("UserInfoShow"), user.UserInfoShow);
            reg.writeBool(QStringLiteral("TeamUserInfoShow"), user.TeamUserInfoShow);
            reg.writeInteger(QStringLiteral("AutoSaveHistoryMsg3"), user.AutoSaveHistoryMsg3);
            reg.writeInteger(QStringLiteral("AutoSaveHistoryDialog3"), user.AutoSaveHistoryDialog3);
            reg.writeInteger(QStringLiteral("SendMsgInOffline"), user.SendMsgInOffline);
            reg.writeInteger(QStringLiteral("AudioInDeviceIndex"), user.AudioInDeviceIndex);
            reg.writeInteger(QStringLiteral("AudioOutDeviceIndex"), user.AudioOutDeviceIndex);
            reg.writeString(QStringLiteral("AudioInDeviceName"), user.AudioInDeviceName);
            reg.writeString(QStringLiteral("AudioOutDeviceName"), user.AudioOutDeviceName);
        }
        WriteSounds(context);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetCommonRegInfo"), QString::fromLocal8Bit(e.what()));
    }
}

// Three cases. Locked: the password is forgotten and both login flags are stored as false.
// Otherwise clearPassword forgets the old password first, and a non-empty password with SaveIdPw3
// set is then saved. With clearPassword false and nothing to save, the secret store is left as it
// is.
void TRegInfo::WritePassword(const TRegInfoContext &context, Registry &reg, bool clearPassword)
{
    const TUserInfo &user = context.User;
    // "LastLoginPW" stays in the registry as the empty text that means "not saved"; the
    // password itself goes to the secret store, or nowhere.
    const auto forget = [&] {
        reg.writeString(LastLoginPW, QString());
        if (secretsAvailable(context))
            context.Secrets->Remove(SavedPasswordSecret);
    };
    // Only the stored flags become false; the user record is const here and keeps its own, so a
    // later call with Locked off can store the real flags and the password again.
    if (user.Locked) {
        forget();
        reg.writeBool(QStringLiteral("SaveIdPw3"), false);
        reg.writeBool(QStringLiteral("AutoLogin3"), false);
        return;
    }
    if (clearPassword)
        forget();
    // Must follow the forget above: with clearPassword and SaveIdPw3 both set, the old secret is
    // removed and the current password written, whereas the reverse order would delete what was
    // just saved.
    if (user.SaveIdPw3 && !user.Password.isEmpty()) {
        reg.writeString(LastLoginPW, QString());
        if (secretsAvailable(context))
            context.Secrets->Write(SavedPasswordSecret, user.Password);
    }
    reg.writeBool(QStringLiteral("SaveIdPw3"), user.SaveIdPw3);
    reg.writeBool(QStringLiteral("AutoLogin3"), user.AutoLogin3);
}

void TRegInfo::WriteSounds(const TRegInfoContext &context)
{
    const TSoundInfo *sounds = SoundsOf(context);
    Registry reg;
    if (!sounds || !reg.openKey(SoundKey, true))
        return;
    reg.writeBool(QStringLiteral("UseSound"), sounds->UseSound);
    // Writes every item, in the record form that ApplyRecord takes back in ReadSounds.
    for (int i = 0; i < TSoundInfo::ItemCount; ++i)
        reg.writeBinary(TSoundInfo::RegistryValueName(i), sounds->Item(i).ToRecord());
}

// Serves both directions through user.Locked, which must be set to the new state before the call.
// Passing true drops the old secret first, so after unlocking it exists only if SaveIdPw3 is set
// and the password is not empty.
void TRegInfo::SetLock(const TRegInfoContext &context)
{
    try {
        Registry reg;
        if (reg.openKey(MessengerKey, true))
            WritePassword(context, reg, true);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("SetLock"), QString::fromLocal8Bit(e.what()));
    }
}

void TRegInfo::BeforeUpdate(const TRegInfoContext &context)
{
    try {
        const TUserInfo &user = context.User;
        if (!user.LoginID.isEmpty())
            parkText(TEncryptClass::RegistryDES, TempLoginID, user.LoginID);
        // Parked under a different name from the saved password, so parking works regardless of
        // SaveIdPw3 and leaves the saved one untouched.
        if (!user.Password.isEmpty() && secretsAvailable(context))
            context.Secrets->Write(ParkedPasswordSecret, user.Password);
        Registry reg;
        if (!reg.openKey(MessengerKey, true))
            return;
        // The id is parked a second time under a name that tells the login kind. The name of the
        // other kind is deleted, so no leftover from an earlier update is picked up: for "L",
        // TempIDW is removed and TempIDL written; for a kind that is neither, both are removed.
        if (user.LoginKind == QLatin1String("W"))
            parkText(TEncryptClass::RegistryDES, TempIDW, user.LoginID);
        else
            reg.deleteValue(TempIDW);
        if (user.LoginKind == QLatin1String("L"))
            parkText(TEncryptClass::RegistryDES, TempIDL, user.LoginID);
        else
            reg.deleteValue(TempIDL);
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("BeforeUpdate"), QString::fromLocal8Bit(e.what()));
    }
}

// Replaces only what was actually parked. At a start with no update before it, none of the values
// exist and the login from GetCommonRegInfo would stay as it is.
void TRegInfo::AfterUpdate(const TRegInfoContext &context)
{
    try {
        TUserInfo &user = context.User;
        Registry reg;
        if (!reg.openKey(MessengerKey, true))
            return;
        if (reg.valueExists(TempLoginID))
            user.LoginID = takeParkedText(TEncryptClass::RegistryDES, reg, TempLoginID);
        // The parked password is removed as soon as it is in the record, so a later start does not
        // take it again over a newer one.
        if (secretsAvailable(context))
            if (const auto parked = context.Secrets->Read(ParkedPasswordSecret)) {
                user.Password = *parked;
                context.Secrets->Remove(ParkedPasswordSecret);
            }
        if (reg.valueExists(TempLoginPW)) // never written by us; drop what an older build left
            reg.deleteValue(TempLoginPW);
        // Runs after TempLoginID, so the id parked with its kind has the last word on LoginID. The
        // presence of the value alone restores LoginKind; without either value the kind in the
        // record is unchanged.
        if (reg.valueExists(TempIDW)) {
            user.LoginID = takeParkedText(TEncryptClass::RegistryDES, reg, TempIDW);
            user.LoginKind = QStringLiteral("W");
        }
        if (reg.valueExists(TempIDL)) {
            user.LoginID = takeParkedText(TEncryptClass::RegistryDES, reg, TempIDL);
            user.LoginKind = QStringLiteral("L");
        }
    } catch (const std::exception &e) {
        LogRegInfoError(QStringLiteral("AfterUpdate"), QString::fromLocal8Bit(e.what()));
    }
}
