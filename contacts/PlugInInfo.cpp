// The plug-in host's lists and messages: the catalogue, the library records, the numbered
// messages to running plug-ins and their closing.
#include "contacts/PlugInInfo.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/IniFile.h"
#include "core/LogThread.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QFileInfo>

namespace {

// The callback given to plug-ins carries no object, so it finds the host here. The host
// constructed last holds the place.
TPlugInInfo *RegisteredHost = nullptr;

// Entries that are a person: those with a messenger id.
int CountWithId(const TArrBuddyInfo &buddies)
{
    int count = 0;
    for (const TBuddyInfo &buddy : buddies)
        count += buddy.UIDView().isEmpty() ? 0 : 1;
    return count;
}

} // namespace

// Lays the people out as one block of fixed-size records and skips entries without an id, such as
// those that are no person. List points into Bytes of the same image, so the image must outlive
// every use of the list.
std::unique_ptr<TPlugInRecordImage> TPlugInRecordImage::OfBuddies(const TArrBuddyInfo &buddies)
{
    auto image = std::make_unique<TPlugInRecordImage>();
    image->Bytes.reserve(qsizetype(CountWithId(buddies)) * PlugIn::BuddyRecordSize);
    for (const TBuddyInfo &buddy : buddies)
        if (!buddy.UIDView().isEmpty())
            image->Bytes += buddy.Bytes();
    image->List.Count = image->Bytes.size() / PlugIn::BuddyRecordSize;
    // Taken after the last append, because appending may move the block.
    image->List.Records = reinterpret_cast<const std::uint8_t *>(image->Bytes.constData());
    return image;
}

// Null gives nullopt, while a broken or empty list gives an empty array. The callers depend on the
// difference: SendDat answers -1 for the first and 0 for the second.
std::optional<TArrBuddyInfo> PlugInPartners(std::intptr_t param)
{
    if (!param)
        return std::nullopt;
    const auto *list = reinterpret_cast<const TPlugInRecordList *>(param);
    TArrBuddyInfo partners;
    // A count beyond any organisation is a broken list, not a reason to read on.
    if (list->Count <= 0 || list->Count > 100000 || !list->Records)
        return partners;
    for (std::intptr_t i = 0; i < list->Count; ++i) {
        TBuddyInfo buddy;
        // fromRawData wraps the plug-in's memory without copying it, so the record must stay
        // readable while it is loaded.
        buddy.LoadBytes(QByteArray::fromRawData(
            reinterpret_cast<const char *>(list->Records + i * PlugIn::BuddyRecordSize), PlugIn::BuddyRecordSize));
        // Records without an id are dropped, so the result can be shorter than Count.
        if (!buddy.UIDView().isEmpty())
            partners.push_back(std::move(buddy));
    }
    return partners;
}

QString TPlugInInfo::VersionFileOf(const QString &library)
{
    // Appended to the whole file name: "chess.so" has "chess.so.version".
    return library + QStringLiteral(".version");
}

QString TPlugInInfo::IconFileOf(const QString &library)
{
    const QFileInfo file(library);
    // Only the last suffix is replaced: "/p/chess.v2.so" has its icon in "/p/chess.v2.png".
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".png");
}

TPlugInInfo::TPlugInInfo(TPlugInHostEnv env)
    : FEnv(std::move(env))
{
    // Both lists start with an empty pixmap, so index 0 stands for no icon and real ones begin at
    // 1.
    FSmallIcons.append(QPixmap());
    FBigIcons.append(QPixmap());
    RegisteredHost = this;
}

TPlugInInfo::~TPlugInInfo()
{
    // Another host may have registered since; its entry must not be cleared by the end of this
    // one.
    if (RegisteredHost == this)
        RegisteredHost = nullptr;
    // Libraries still loaded stay loaded: a plug-in may still run code of its own (the logout
    // closes them first).
    for (auto &info : FDllInfos)
        info->Library.Release();
}

TPlugInInfo *TPlugInInfo::Registered()
{
    return RegisteredHost;
}

QString TPlugInInfo::LibraryPath(const QString &unzipPath, const QString &unzipName) const
{
    // Catalogue paths may use backslashes and lack the final separator: "games\chess" with
    // "chess.so" becomes "games/chess/chess.so". That is appended directly to PlugInDir, which
    // must therefore end with a separator itself.
    QString folder = unzipPath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return FEnv.PlugInDir + folder + unzipName;
}

void TPlugInInfo::Show(const QString &text) const
{
    if (FEnv.Main)
        FEnv.Main->PostShowMessage(ContactsCaption, text);
}

// --- Catalogue ---

int TPlugInInfo::LoadWebInfo(quint8 type, const QByteArray *contents)
{
    // Only absent contents give 1; contents from which no entry is taken still give 0.
    if (!contents)
        return 1;
    IniFile ini;
    ini.SetContents(*contents);
    // Holding both keys lifts only the "Use" test; level, type and duplicates are checked as
    // usual.
    const bool all = FEnv.ShiftAndControlHeld && FEnv.ShiftAndControlHeld();
    // A missing user record or an unreadable level counts as 0, which leaves just the entries that
    // ask for no level.
    const qint32 userLevel = UserInfo ? IniFile::ToInt32(UserInfo->UserLevel).value_or(0) : 0;
    for (const QString &section : ini.Sections()) {
        const std::optional<qint32> number = IniFile::ToInt32(section);
        // The section name must consist of digits alone besides being a number: "12" is accepted,
        // "-5" is skipped.
        bool decimal = !section.trimmed().isEmpty();
        for (QChar c : section.trimmed())
            decimal = decimal && c.isDigit();
        if (!number || !decimal)
            continue;
        if (!all && ini.ReadString(section, QStringLiteral("Use"), QString()) != QLatin1String("1"))
            continue;
        if (userLevel < ini.ReadInteger(section, QStringLiteral("Level"), 0))
            continue;
        // Compared as text, so "1" belongs to type 1 but "01" does not, and an entry without a
        // type belongs to neither tree.
        if (ini.ReadString(section, QStringLiteral("Type"), QString()) != QString::number(type))
            continue;
        // The search covers both trees, so a service number exists once and the first entry wins.
        // Loading again without ClearWebInfo therefore keeps the old values of known services.
        if (FindWebInfo(*number))
            continue;
        auto info = std::make_unique<TPlugInWebInfo>();
        info->ServiceNo = *number;
        info->Type = type;
        info->Level = ini.ReadInteger(section, QStringLiteral("Level"), 0);
        info->Charge = ini.ReadString(section, QStringLiteral("Charge"), QString()) == QLatin1String("1");
        info->ManToMan = ini.ReadString(section, QStringLiteral("ManToMan"), QString()) == QLatin1String("1");
        info->Order = ini.ReadString(section, QStringLiteral("Order"), QString());
        info->Name = ini.ReadString(section, QStringLiteral("Name"), QString());
        info->UnzipName = ini.ReadString(section, QStringLiteral("UnzipName"), QString());
        info->UnzipPath = ini.ReadString(section, QStringLiteral("UnzipPath"), QString());
        // Entries are held by pointer, so those already handed out stay valid while the list
        // grows.
        FWebInfos.push_back(std::move(info));
    }
    return 0;
}

void TPlugInInfo::ClearWebInfo(quint8 type)
{
    // Destroys the entries, and pointers to them from FindWebInfo or WebInfosOfType end here;
    // those of the other tree stay valid.
    std::erase_if(FWebInfos, [type](const auto &info) { return info->Type == type; });
}

std::vector<const TPlugInWebInfo *> TPlugInInfo::WebInfosOfType(quint8 type) const
{
    std::vector<const TPlugInWebInfo *> entries;
    for (const auto &info : FWebInfos)
        if (info->Type == type)
            entries.push_back(info.get());
    return entries;
}

const TPlugInWebInfo *TPlugInInfo::FindWebInfo(int serviceNo) const
{
    for (const auto &info : FWebInfos)
        if (info->ServiceNo == serviceNo)
            return info.get();
    return nullptr;
}

// --- Library records ---

TPlugInDllInfoEx *TPlugInInfo::FindDllInfo(int plugInId) const
{
    for (const auto &info : FDllInfos)
        if (info->Info.PlugInId == plugInId)
            return info.get();
    return nullptr;
}

TPlugInDllInfoEx *TPlugInInfo::FindDllInfoByModule(std::uintptr_t module) const
{
    // 0 marks a record whose library is not loaded, so searching for it would find some unloaded
    // plug-in.
    if (module == 0)
        return nullptr;
    for (const auto &info : FDllInfos)
        if (info->Module == module)
            return info.get();
    return nullptr;
}

bool TPlugInInfo::IsPlugInLoaded(int plugInId)
{
    const TPlugInDllInfoEx *info = FindDllInfo(plugInId);
    return info && info->Module != 0;
}

int TPlugInInfo::RunningPlugInCount()
{
    int count = 0;
    // Being loaded is not enough here: a record whose MaxBuddies is still 0 is not counted.
    for (const auto &info : FDllInfos)
        count += info->Info.MaxBuddies != 0 && info->Module != 0 ? 1 : 0;
    return count;
}

bool TPlugInInfo::IsLoadedFile(const QString &fileName) const
{
    // Compared as QFileInfo rather than as text, so two spellings of one path count as the same
    // file.
    for (const auto &info : FDllInfos)
        if (info->Module != 0 && QFileInfo(info->FileName) == QFileInfo(fileName))
            return true;
    return false;
}

// --- Messages ---

bool TPlugInInfo::Deliver(TPlugInDllInfoEx &info, const char *text, std::uint32_t type, intptr_t param,
                          intptr_t buffer)
{
    // A plug-in gets messages only while it is loaded, its start count is above 0 and its file
    // still exists. False tells the closing methods that it could not be told.
    if (info.Module == 0 || info.StartCount == 0 || !QFileInfo::exists(info.FileName))
        return false;
    // The export is looked up for each message. The result stays true when it is not found, so
    // true means that the checks passed.
    if (auto send = reinterpret_cast<TSendToPlugInMessageProc>(info.Library.Resolve(PlugIn::MessageExport)))
        send(text, type, param, buffer);
    return true;
}

bool TPlugInInfo::DeliverTo(int plugInId, const QByteArray &text, bool nullText, std::uint32_t type,
                            intptr_t param, intptr_t buffer)
{
    TPlugInDllInfoEx *info = FindDllInfo(plugInId);
    // A null text and an empty one are different to the receiver; constData of an empty array is a
    // valid pointer to a zero byte, so null has to be asked for.
    return info && Deliver(*info, nullText ? nullptr : text.constData(), type, param, buffer);
}

bool TPlugInInfo::SendToPlugInMessage(int plugInId, const TPlugInMessage &message)
{
    // Held in a local array, here and for the data below, so that the pointers passed on last
    // until the plug-in returns.
    const QByteArray text = message.Text;
    switch (message.MsgType) {
    case TPlugInMessage::PeerData:
    case TPlugInMessage::BotData: {
        const QByteArray data = message.Data;
        TPlugInPacketInfo packet{};
        // Owns the bytes behind the packet's pointers during the call. Growing the list moves the
        // array objects but not their characters, so pointers taken earlier stay valid.
        QByteArrayList keep;
        auto field = [&keep](const QByteArray &value) {
            keep.append(value);
            return keep.last().constData();
        };
        if (message.Dat) {
            const TDatPacket &d = *message.Dat;
            packet = {field(d.TypeCode), field(d.PlugInID), field(d.SessionText), field(d.UniqueID),
                      field(d.SenderID), field(d.SenderName), field(d.RecvIDs), field(d.RecvNames),
                      d.ChunkIndex,      d.ChunkCount};
        } else if (message.Bot) {
            // A bot message uses the same layout: the service takes the place of the type code,
            // the request id that of the session text and the user id that of the sender. Fields
            // it lacks are empty strings, not null, and it counts as chunk 0 of 1.
            const TBotPacket &b = *message.Bot;
            packet = {field(b.Service), field(b.PlugInID), field(b.RequestID), field(""), field(b.UserID),
                      field(""),        field(""),         field(""),          0,         1};
        }
        return DeliverTo(plugInId, text, false, message.MsgType, reinterpret_cast<intptr_t>(&packet),
                         reinterpret_cast<intptr_t>(data.constData()));
    }
    case TPlugInMessage::LaunchReply:
    case TPlugInMessage::PeerMember: {
        // Without a peer a blank record is passed, so the plug-in does not receive a null pointer.
        const QByteArray peer = message.Peer ? message.Peer->Bytes() : TBuddyInfo().Bytes();
        // For these two types the record is the parameter and the number goes in the buffer's
        // place, the reverse of the default case.
        return DeliverTo(plugInId, text, false, message.MsgType, reinterpret_cast<intptr_t>(peer.constData()),
                         intptr_t(message.Number));
    }
    default: {
        // The memo's text, or nothing.
        const QByteArray data = message.Data;
        return DeliverTo(plugInId, text, false, message.MsgType, intptr_t(message.Number),
                         reinterpret_cast<intptr_t>(data.constData()));
    }
    }
}

void TPlugInInfo::SendBuddyStatusToAll(const TBuddyStatus &status)
{
    for (auto it = FDllInfos.rbegin(); it != FDllInfos.rend(); ++it) {
        // A copy for each: a plug-in may keep writing into what it was given.
        QByteArray copy = status.Bytes();
        Deliver(**it, nullptr, PlugIn::PIM_BUDDYSTATUS, reinterpret_cast<intptr_t>(copy.data()), 0);
    }
}

void TPlugInInfo::SendDisplayChangeToAll()
{
    for (auto it = FDllInfos.rbegin(); it != FDllInfos.rend(); ++it)
        Deliver(**it, nullptr, PlugIn::PIM_DISPLAYCHANGED, 0, 0);
}

void TPlugInInfo::SendLockStateToAll(bool locked)
{
    for (auto it = FDllInfos.rbegin(); it != FDllInfos.rend(); ++it)
        Deliver(**it, nullptr, PlugIn::PIM_LOCKSTATE, locked ? 1 : 0, 0);
}

void TPlugInInfo::SendListsToPlugIn(int plugInId, const QByteArray &text, intptr_t param)
{
    if (!UserInfo)
        return;
    const TGroupInfoList &groups = UserInfo->GroupList();
    const TBuddyInfoList &buddies = UserInfo->BuddyList();
    QByteArray groupBytes, buddyBytes;
    for (int i = 0; i < groups.Count(); ++i)
        groupBytes += groups.Item(i)->Bytes();
    for (int i = 0; i < buddies.Count(); ++i)
        buddyBytes += buddies.Item(i)->Bytes();
    // The byte arrays are complete by now and must not change afterwards, since the lists point
    // into them. Everything here is local, so a plug-in may use it only during the call.
    TPlugInRecordList lists[2] = {
        {groups.Count(), reinterpret_cast<const std::uint8_t *>(groupBytes.constData())},
        {buddies.Count(), reinterpret_cast<const std::uint8_t *>(buddyBytes.constData())}};
    // The buffer is an array of two pointers, groups first and buddies second.
    const TPlugInRecordList *pair[2] = {&lists[0], &lists[1]};
    for (const auto &info : FDllInfos)
        if (info->Info.PlugInId == plugInId)
            Deliver(*info, text.constData(), PlugIn::PIM_LISTS, param, reinterpret_cast<intptr_t>(pair));
}

void TPlugInInfo::SendSkinInfo(int plugInId, const QString &text)
{
    const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    if (!skins || !skins->Current())
        return;
    // One copy of the colours serves every receiver and lives until the loop is done.
    const QByteArray colours = skins->Current()->ColourBlock();
    const QByteArray session = text.toLatin1();
    // An empty text makes this a broadcast, and plugInId is then ignored.
    for (const auto &info : FDllInfos)
        if (text.isEmpty() || info->Info.PlugInId == plugInId)
            Deliver(*info, text.isEmpty() ? nullptr : session.constData(), PlugIn::PIM_SKIN,
                    reinterpret_cast<intptr_t>(colours.constData()), 0);
}

// --- Closing ---

void TPlugInInfo::ClosePlugIn(int plugInId)
{
    // A plug-in that was told closes in its own time and reports PCB_CLOSED, which leads to its
    // unloading. One that cannot be told is unloaded here at once.
    if (DeliverTo(plugInId, {}, true, PlugIn::PIM_CLOSE, 0, 0))
        return;
    if (TPlugInDllInfoEx *info = FindDllInfo(plugInId))
        UnloadPlugIn(info->Module);
}

void TPlugInInfo::CancelPlugIn(int plugInId)
{
    // Follows the same path as ClosePlugIn, with the message for a cancelled start.
    if (DeliverTo(plugInId, {}, true, PlugIn::PIM_CANCEL, 0, 0))
        return;
    if (TPlugInDllInfoEx *info = FindDllInfo(plugInId))
        UnloadPlugIn(info->Module);
}

void TPlugInInfo::CloseAllPlugIns()
{
    // -1 is used as an id that no plug-in has, so none is spared.
    CloseAllPlugInsBut(-1);
}

void TPlugInInfo::CloseAllPlugInsBut(int plugInId)
{
    // Records stay in the list after unloading, so a direct unload inside ClosePlugIn does not
    // disturb this loop.
    for (auto it = FDllInfos.rbegin(); it != FDllInfos.rend(); ++it)
        if ((*it)->Module != 0 && (*it)->Info.PlugInId != plugInId)
            ClosePlugIn((*it)->Info.PlugInId);
}

void TPlugInInfo::UnloadPlugIn(quintptr module)
{
    // Handles below 32 were never a library; the program itself is never unloaded.
    if (module < 32 || module == platform::PlugInLibrary::ModuleOf(reinterpret_cast<const void *>(&PlugInHostCallback)))
        return;
    // A module that is already unloaded is no longer found, so a second request for it does
    // nothing.
    TPlugInDllInfoEx *info = FindDllInfoByModule(module);
    if (!info)
        return;
    info->Library.Unload();
    // With both values at 0 Deliver refuses the plug-in and the searches by module pass it over,
    // while the record stays for a later start.
    info->Module = 0;
    info->StartCount = 0;
    // Comes after the unloading, so the library file is not replaced while this record still has
    // it loaded.
    ApplyPendingUpdate(info->FileName);
}
