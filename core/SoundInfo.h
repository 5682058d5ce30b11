#pragma once
// The event sounds: which clip belongs to each of the eight events, and whether sounds are on.
// Each event's setting is one 520-byte record, which is also its stored form in the settings.

#include <QByteArray>
#include <QString>
#include <array>

namespace platform {
class SoundPlayer;
}

// Where an event's clip comes from.
enum TSoundSource : quint8 {
    ssNone = 0,     // no sound ("사용 안함")
    ssBuiltIn = 1,  // one of the program's built-in clips ("기본 설정")
    ssUserFile = 2, // a .wav file of the user ("사용자 설정")
};

struct TSoundItem
{
    static constexpr int RecordSize = 520;
    static constexpr int TextFieldSize = 256; // length byte and up to 255 bytes

    qint32 Index = 0;
    quint8 Source = ssBuiltIn;
    QString DisplayName; // stored in code page 949
    QString SoundName;   // built-in clip name, or the path of the user's file

    // The record: Index (int32 LE) at 0, Source at 4, DisplayName at 5, SoundName at 261,
    // three reserved bytes (written as zeros) at 517.
    QByteArray ToRecord() const;
    // Takes Source and SoundName from a stored record; Index and DisplayName keep their
    // built-in values. False, and nothing changes, unless the record is exactly 520 bytes.
    bool ApplyRecord(const QByteArray &record);
};

class TSoundInfo
{
public:
    enum Event {
        LOGON_SUCCESS = 0,
        NOTIFY_POP = 1,
        RECEIVE_MSG = 2,
        RECEIVE_DIALOG = 3,
        RECEIVE_JOIN = 4,
        FILE_TRANSFER = 5,
        SHAKE_DIALOG = 6,
        NEW_EMAIL = 7,
    };
    static constexpr int ItemCount = 8;

    // player may be null: then nothing is ever heard.
    explicit TSoundInfo(platform::SoundPlayer *player = nullptr);

    void SetPlayer(platform::SoundPlayer *player) { FPlayer = player; }
    // Every item back to its built-in clip; sounds on.
    void SetDefaults();

    // Plays one item asynchronously, cutting off a clip still playing. Plays nothing when
    // sounds are off, the item is null or silent, or its clip cannot be found.
    void Play(const TSoundItem *item);
    void Play(Event event) { Play(&Item(event)); }

    TSoundItem &Item(int index) { return FItems.at(index); }
    const TSoundItem &Item(int index) const { return FItems.at(index); }

    // The stored value name of item index ("LogonSuccess" ...).
    static QString RegistryValueName(int index);
    // The Qt resource path of a built-in clip; empty for a name that is no plain clip name.
    static QString BuiltInClipPath(const QString &soundName);

    bool UseSound = true;

private:
    std::array<TSoundItem, ItemCount> FItems;
    platform::SoundPlayer *FPlayer = nullptr;
};
