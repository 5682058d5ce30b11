#pragma once
// The messenger's settings in the registry store, under "\Software\Tavin Messenger" of the
// current user: the common values and the event sounds, the per-user values, the login texts
// parked across an update, window positions and the per-user lists read once after login.
//
// TRegInfo holds no state; every operation reads or writes what its context names. Each
// operation runs inside one error guard: an error (a value of the wrong type, a key that cannot
// be written) is logged as "<operation> - <message>" at kind ERROR and ends that operation;
// what was read or written before it stays.

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;
class RegSecretStore;
class TBuddyInfo;
class TSoundInfo;
class TUserInfo;

namespace platform {
class AudioDevices;
class Registry;
} // namespace platform

// What the settings operations read from and write into.
struct TRegInfoContext
{
    TUserInfo &User;
    // The event sounds; null takes the user record's, and without those the sound values are skipped.
    TSoundInfo *Sounds = nullptr;
    // Keeps the saved and the parked password; null or unavailable: passwords are not kept.
    RegSecretStore *Secrets = nullptr;
    // The installed audio devices; null: a stored device choice is never accepted.
    const platform::AudioDevices *AudioDevices = nullptr;
    // Number of installed skins: a stored skin number must be below it.
    int SkinCount = 1;
};

class TRegInfo
{
public:
    TRegInfo() = delete;

    static const QString MessengerKey; // "\Software\Tavin Messenger"
    static const QString SoundKey;     // MessengerKey + "\Sound"
    // Names under which the secret store keeps the saved and the parked password.
    static const QString SavedPasswordSecret;
    static const QString ParkedPasswordSecret;
    // Notification sources in the user record's order (0 "Bizletter" .. 20 "Etc").
    static const QString NotifySources[21];
    // True for the ten sources whose three settings are stored.
    static bool IsStoredNotifySource(int index);

    // --- Common, sound and per-user values ---
    // Reads the common values and the sounds; the saved login id and password only when
    // readLogin is true.
    static void GetCommonRegInfo(const TRegInfoContext &context, bool readLogin);
    static void SetCommonRegInfo(const TRegInfoContext &context, bool clearPassword);
    // Rewrites the saved password and the two login flags when the messenger is locked or unlocked.
    static void SetLock(const TRegInfoContext &context);
    // Nothing happens unless the user record has a user id.
    static void GetUserRegInfo(const TRegInfoContext &context);
    // Nothing happens unless the user is logged in and has a user id.
    static void SetUserRegInfo(const TRegInfoContext &context);
    // Parks the typed login texts before an update is started, and takes them back at the next start.
    static void BeforeUpdate(const TRegInfoContext &context);
    static void AfterUpdate(const TRegInfoContext &context);

    // --- Window state, per window class ---
    // Sizes form to the client size width x height, centres it on desktop and applies a stored
    // position: true when a stored rectangle of exactly 16 bytes was read.
    static bool GetFormPosition(QWidget &form, int width, int height);
    static bool GetFormPosition(QWidget &form, int width, int height, const QRect &desktop);
    static void SetFormPosition(QWidget &form);
    // Transparency level 0..200, 200 opaque.
    static int GetFormTransparent(QWidget &form);
    static void SetFormTransparent(QWidget &form, int level);
    static bool GetFormStayOnTop(QWidget &form);
    static void SetFormStayOnTop(QWidget &form, bool value);
    // The bounding box of all screens.
    static QRect DesktopRect();
    // The value name suffix of a window: its class name.
    static QString FormClassName(const QWidget &form);

    // --- Per-user lists; each needs the user logged in with a user id ---
    // Group expansion, read once: reading deletes what was stored.
    static void GetUserGroupExpand(const TRegInfoContext &context);
    static void SetUserGroupExpand(const TRegInfoContext &context);
    // Floating buddy windows, read once. openFloating opens a buddy's floating window with its
    // top-left corner at the stored position.
    using OpenFloatingFn = std::function<void(TBuddyInfo &buddy, const QPoint &position)>;
    static void GetUserFloating(const TRegInfoContext &context, const OpenFloatingFn &openFloating);
    static void SetUserFloating(const TRegInfoContext &context, const QString &buddyId, const QPoint &position);
    // Plug-ins to start after login. runPlugIn starts plug-in id with its stored service name.
    using RunPlugInFn = std::function<void(int plugInId, const QString &name)>;
    static void GetUserAutorunPlugin(const TRegInfoContext &context, const RunPlugInFn &runPlugIn);
    static void SetUserAutorunPlugin(const TRegInfoContext &context, const QString &plugInId, const QString &name,
                                     bool autorun);

    // "\Software\Tavin Messenger\User\<UserID>".
    static QString UserKey(const TUserInfo &user);

private:
    static bool LoggedInWithId(const TUserInfo &user);
    static void ReadLoginTexts(const TRegInfoContext &context, platform::Registry &reg);
    static void ReadAudioDevices(const TRegInfoContext &context, platform::Registry &reg);
    static TSoundInfo *SoundsOf(const TRegInfoContext &context);
    static void ReadSounds(const TRegInfoContext &context);
    static void ReadMsgFont(platform::Registry &reg, TUserInfo &user);
    static void WriteMsgFont(platform::Registry &reg, const TUserInfo &user);
    static void WritePassword(const TRegInfoContext &context, platform::Registry &reg, bool clearPassword);
    static void WriteSounds(const TRegInfoContext &context);
    static void ReadNotifySettings(TUserInfo &user, platform::Registry &reg);
    static void ReadUserMenu(TUserInfo &user, platform::Registry &reg);
};

// Logs an error of a settings operation: "<operation> - <message>" at kind ERROR.
void LogRegInfoError(const QString &operation, const QString &message);
