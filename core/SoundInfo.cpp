/*
 * Keeps one sound setting per event, converts it to and from a fixed-size record and turns it into
 * a clip for the player. The built-in table supplies both the defaults and the stored value names,
 * by event number. Play resolves a setting to a resource path or a user's file and reaches the
 * player only once that file is found.
 */
#include "core/SoundInfo.h"

#include "core/Cp949.h"
#include "platform/Audio.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

// The built-in clips live in a resource file of this static library; registering it here
// keeps the linker from dropping it.
static void initSoundClips()
{
    Q_INIT_RESOURCE(SoundClips);
}

namespace {

struct BuiltInSound
{
    const char *SoundName;
    const char *DisplayName;
    const char *RegistryName;
};

// The order must match TSoundInfo::Event, because the event number is the index into this table.
const std::array<BuiltInSound, TSoundInfo::ItemCount> BuiltInSounds = {{
    {"LOGON_SUCCESS", "로그인 성공", "LogonSuccess"},
    {"NOTIFY_POP", "알림 창 표시", "NotifyPop"},
    {"RECEIVE_MSG", "쪽지 메시지 수신", "ReceiveMsg"},
    {"RECEIVE_DIALOG", "대화 메시지 초기 수신", "ReceiveDialog"},
    {"RECEIVE_JOIN", "상대방으로부터 요청 수신", "ReceiveJoin"},
    {"FILE_TRANSFER", "파일 송수신 완료", "FileTransfer"},
    {"SHAKE_DIALOG", "대화창 흔들기", "ShakeDialog"},
    {"NEW_EMAIL", "메일/업무 알림", "NewMail"},
}};

constexpr int IndexOffset = 0;
constexpr int SourceOffset = 4;
constexpr int DisplayNameOffset = 5;
// 5 + 256, the first text field being a length byte and 255 bytes.
constexpr int SoundNameOffset = 261;
constexpr int MaxTextBytes = TSoundItem::TextFieldSize - 1;

// Cuts UTF-8 (the file-name encoding) to at most maxBytes without splitting a character.
QByteArray cutUtf8(const QByteArray &bytes, int maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = maxBytes;
    // Bytes of the form 10xxxxxx continue a character. With a limit of 255 and a three-byte
    // character starting at 253, end steps back from 255 to 253 and the whole character is
    // dropped.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

// The text must be at most 255 bytes to fit the length byte. Replacing equally many bytes keeps
// the record's size.
void putText(QByteArray &record, int offset, const QByteArray &text)
{
    record[offset] = static_cast<char>(text.size());
    record.replace(offset + 1, text.size(), text);
}

QByteArray takeText(const QByteArray &record, int offset)
{
    const int length = static_cast<unsigned char>(record[offset]); // at most 255: always inside the field
    return record.mid(offset + 1, length);
}

} // namespace

QByteArray TSoundItem::ToRecord() const
{
    QByteArray record(RecordSize, '\0');
    qToLittleEndian<qint32>(Index, record.data() + IndexOffset);
    record[SourceOffset] = static_cast<char>(Source);
    putText(record, DisplayNameOffset, Cp949::fromUnicode(DisplayName, MaxTextBytes));
    // A user's clip is a path of this system, so it keeps the file-name encoding.
    putText(record, SoundNameOffset, cutUtf8(QFile::encodeName(SoundName), MaxTextBytes));
    return record;
}

bool TSoundItem::ApplyRecord(const QByteArray &record)
{
    if (record.size() != RecordSize)
        return false;
    // Any value is taken over; Play stays silent for one it does not know.
    Source = static_cast<quint8>(record[SourceOffset]);
    SoundName = QFile::decodeName(takeText(record, SoundNameOffset));
    return true;
}

TSoundInfo::TSoundInfo(platform::SoundPlayer *player)
    : FPlayer(player)
{
    initSoundClips();
    SetDefaults();
}

void TSoundInfo::SetDefaults()
{
    for (int i = 0; i < ItemCount; ++i) {
        TSoundItem &item = FItems[i];
        item.Index = i;
        item.Source = ssBuiltIn;
        item.DisplayName = QString::fromUtf8(BuiltInSounds[i].DisplayName);
        item.SoundName = QString::fromLatin1(BuiltInSounds[i].SoundName);
    }
    UseSound = true;
}

QString TSoundInfo::RegistryValueName(int index)
{
    // at() checks the range and throws for an index outside the table.
    return QString::fromLatin1(BuiltInSounds.at(index).RegistryName);
}

QString TSoundInfo::BuiltInClipPath(const QString &soundName)
{
    // Slashes and dots do not match, so a stored name cannot form a path into another folder.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plainName.match(soundName).hasMatch())
        return {};
    return QStringLiteral(":/sounds/") + soundName + QStringLiteral(".wav");
}

void TSoundInfo::Play(const TSoundItem *item)
{
    if (!UseSound || !item || !FPlayer)
        return;
    QString source;
    if (item->Source == ssBuiltIn)
        source = BuiltInClipPath(item->SoundName);
    else if (item->Source == ssUserFile)
        source = item->SoundName;
    // Tested before stop(), so an event without a usable clip leaves the one now playing alone.
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return;
    // One clip at a time: the new event cuts off the previous one.
    FPlayer->stop();
    FPlayer->play(source);
}
