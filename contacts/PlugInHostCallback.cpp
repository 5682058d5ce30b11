// The one function through which plug-ins ask the messenger to act. It runs on the main thread,
// often from inside a call of the host into the plug-in.
#include "contacts/PlugInInfo.h"

#include "conversations/ConversationServices.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "platform/Messages.h"
#include "protocol/BotPacket.h"
#include "protocol/DatPacket.h"
#include "protocol/MainWindowServices.h"

namespace {

// The main window's message on which a closed plug-in is unloaded.
constexpr quint32 WM_PLUGIN_UNLOAD = platform::WM_USER + 5950;
// Data packets go out once their id list has grown past this many characters.
constexpr int DatIdBatch = 200;

// Gives local code page bytes, as the DAT and BOT packets below take them, or an empty array while
// there is no user record.
QByteArray OwnId()
{
    return UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
}

QByteArray OwnName()
{
    return UserInfo ? Cp949::fromUnicode(UserInfo->UserName) : QByteArray();
}

// The partners' ids joined with "," as the relayed commands carry them (UTF-8).
QByteArray IdList(const TArrBuddyInfo &partners)
{
    QByteArrayList ids;
    // The records hold their ids in the local code page, so each one is converted before joining.
    for (const TBuddyInfo &buddy : partners)
        ids << Cp949::toUnicode(buddy.UID()).toUtf8();
    return ids.join(',');
}

// Copies up to the first zero byte, so binary data would end there. A null pointer and an empty
// string both give an empty array; callers that must tell them apart test str themselves.
QByteArray Text(intptr_t str)
{
    return str ? QByteArray(reinterpret_cast<const char *>(str)) : QByteArray();
}

} // namespace

// A plain function because plug-ins call it through a pointer without an object; the registered
// host supplies the object. Without a host the answer is -1.
std::int32_t ORLIN_PLUGIN_CALL PlugInHostCallback(std::uintptr_t module, const char *text, std::uint32_t code,
                                                  std::intptr_t param, std::intptr_t str)
{
    TPlugInInfo *host = TPlugInInfo::Registered();
    return host ? host->Callback(module, text, code, param, str) : -1;
}

std::int32_t TPlugInInfo::Callback(std::uintptr_t module, const char *text, std::uint32_t code, intptr_t param,
                                   intptr_t str)
{
    try {
        // The module handle identifies the caller, and the plug-in id in everything sent below
        // comes from this record, not from the arguments. A handle with no loaded record gets -1.
        TPlugInDllInfoEx *info = FindDllInfoByModule(module);
        if (!info)
            return -1;
        switch (code) {
        case PlugIn::PCB_CLOSED:
            // Unloaded from the message loop, after the plug-in has returned from this call.
            platform::PostMessage(FEnv.MainForm.data(), WM_PLUGIN_UNLOAD, qintptr(module));
            if (FEnv.Main && (info->Info.PlugInId == 100 || info->Info.PlugInId == 101))
                FEnv.Main->StartPlugInCleanup(info->Info.PlugInId);
            return 0;
        case PlugIn::PCB_SENDDAT:
            return SendDat(*info, text, param, str);
        case PlugIn::PCB_LAUNCHCLOSED:
            // Never below 0: a plug-in that reports an end twice must not stop every message.
            if (info->StartCount > 0)
                --info->StartCount;
            // The end of a service goes out as launch code "3" and without the address text, which
            // only a launch carries.
            return SendLaunch(*info, text, "3", param, false);
        case PlugIn::PCB_LAUNCH:
            // Here str is a number, not a pointer: the launch code, cut to 32 bits.
            return SendLaunch(*info, text, QByteArray::number(qint32(str)), param, true);
        case PlugIn::PCB_SENDMEM:
            return SendMem(*info, text, param, str);
        case PlugIn::PCB_STATUS:
            return SendStatus(param);
        case PlugIn::PCB_SENDNOTE:
            return SendNote(param, str);
        case PlugIn::PCB_SHOWMAIN:
            if (FEnv.Main)
                FEnv.Main->ShowMainWindow(int(param));
            return 0;
        case PlugIn::PCB_SENDBOT:
            return SendBot(*info, text, param, str);
        case PlugIn::PCB_GETLISTS:
            // The lists come back as a PIM_LISTS message delivered before this call returns, so
            // the plug-in is entered again while still inside its own call.
            SendListsToPlugIn(info->Info.PlugInId, QByteArray(text ? text : ""), param);
            return 0;
        default:
            return 0;
        }
    } catch (const std::exception &e) {
        // Standard exceptions end here, logged and answered with -1, so that they do not travel
        // into the plug-in's code.
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("PlugInHostCallback > ") + QString::fromUtf8(e.what()));
        return -1;
    }
}

std::int32_t TPlugInInfo::SendDat(TPlugInDllInfoEx &info, const char *text, intptr_t param, intptr_t str)
{
    // A null list is an error, but a list without usable partners is not: nothing is sent and the
    // answer is 0.
    const std::optional<TArrBuddyInfo> partners = PlugInPartners(param);
    if (!partners)
        return -1;
    // Made once per call, so all batches of one request carry the same unique id.
    const QByteArray uniqueId = TCommonClass::MakeUniqueCode().toLatin1();
    const QByteArray plugInId = QByteArray::number(info.Info.PlugInId);
    const QByteArray session(text ? text : "");
    const QByteArray data = Text(str);
    QByteArrayList ids, names;
    qsizetype idChars = 0;
    // Sends what has been collected and empties the lists for the next batch. Without a main
    // window the frames are dropped, but the lists are still cleared.
    auto send = [&] {
        TDatPacketSend packet(QByteArray(), plugInId, session, uniqueId, OwnId(), OwnName(), ids.join(','),
                              names.join(','), data, 0);
        packet.MakePacket();
        for (const QByteArray &frame : packet.Frames)
            if (FEnv.Main)
                FEnv.Main->SendSessionFrame(frame);
        ids.clear();
        names.clear();
        idChars = 0;
    };
    for (const TBuddyInfo &partner : *partners) {
        ids << partner.UID();
        names << partner.Name();
        // Counts the joined length, with one comma before every id but the first. With ids of 10
        // characters, 18 make 197 and the 19th makes 208, which passes 200 and sends the batch.
        // The test comes after adding, so a batch may exceed the limit by part of its last id.
        idChars += partner.UIDView().size() + (ids.size() > 1 ? 1 : 0);
        if (idChars > DatIdBatch)
            send();
    }
    // The last batch may have just gone out; the test avoids an empty packet.
    if (!ids.isEmpty())
        send();
    return 0;
}

std::int32_t TPlugInInfo::SendLaunch(TPlugInDllInfoEx &info, const char *text, const QByteArray &code,
                                     intptr_t param, bool withAddress)
{
    const std::optional<TArrBuddyInfo> partners = PlugInPartners(param);
    if (!partners)
        return -1;
    const QByteArray ids = IdList(*partners);
    if (ids.isEmpty() || !FEnv.Main)
        return 0;
    // Two lines, the local address and then the public one; the second is empty without a user
    // record.
    const QByteArray address =
        withAddress ? (FEnv.Main->LocalIPText() + QStringLiteral("\r\n") + (UserInfo ? UserInfo->PublicIP : QString()))
                          .toUtf8()
                    : QByteArray();
    FEnv.Main->SendLAU(code, ids, QByteArray(), QByteArray::number(info.Info.PlugInId),
                       Cp949::toUnicode(QByteArray(text ? text : "")).toUtf8(), info.Name.toUtf8(), address);
    return 0;
}

std::int32_t TPlugInInfo::SendMem(TPlugInDllInfoEx &info, const char *text, intptr_t param, intptr_t str)
{
    const std::optional<TArrBuddyInfo> entries = PlugInPartners(param);
    // Stricter than the data and launch requests: an empty list or a null receiver text is an
    // error here.
    if (!entries || entries->empty() || !str)
        return -1;
    if (!FEnv.Main)
        return 0;
    const int count = int(entries->size());
    // str names the receivers, while the list holds the people being described to them.
    const QByteArray to = Cp949::toUnicode(Text(str)).toUtf8();
    auto utf8 = [](const QByteArray &local) { return Cp949::toUnicode(local).toUtf8(); };
    // One message per person, numbered from 0 with the total beside it: three entries go out as 0,
    // 1 and 2 of 3.
    for (int index = 0; index < count; ++index) {
        const TBuddyInfo &entry = (*entries)[size_t(index)];
        FEnv.Main->SendMEM(index, count, to, utf8(entry.UID()), utf8(entry.Name()), utf8(entry.StatusCode()),
                           utf8(entry.StatusMessage()), QByteArray(), QByteArray::number(info.Info.PlugInId),
                           utf8(QByteArray(text ? text : "")));
    }
    return 0;
}

std::int32_t TPlugInInfo::SendStatus(intptr_t param)
{
    const std::optional<TArrBuddyInfo> partners = PlugInPartners(param);
    if (!partners)
        return -1;
    const QByteArray ids = IdList(*partners);
    if (ids.isEmpty() || !FEnv.Main || !UserInfo)
        return 0;
    // Blanks separate the fields and CR LF ends the command, so the free texts are passed through
    // EncodeDOP first. The plug-in chooses only who is told; the status is the user's own.
    const QByteArray line = "BSN 10 " + EncodeDOP(UserInfo->UserID.toUtf8()) + " 1 " + EncodeDOP(UserInfo->StatusCode) +
                            " " + EncodeDOP(UserInfo->StatusMessage.toUtf8()) + " 1\r\n";
    FEnv.Main->SendToUsers(ids, line);
    return 0;
}

std::int32_t TPlugInInfo::SendNote(intptr_t param, intptr_t str)
{
    const std::optional<TArrBuddyInfo> partners = PlugInPartners(param);
    const QByteArray note = Text(str);
    if (!partners || partners->empty() || note.isEmpty())
        return -1;
    // An answer of 0 says that the arguments were accepted, not that the note was delivered.
    if (FEnv.Conversations)
        FEnv.Conversations->SendMsgTo(nullptr, *partners, 0, false, Cp949::toUnicode(note));
    return 0;
}

std::int32_t TPlugInInfo::SendBot(TPlugInDllInfoEx &info, const char *text, intptr_t param, intptr_t str)
{
    // Only a null pointer is refused; an empty text is still sent. param is a plain number here
    // and not a partner list.
    if (!str)
        return -1;
    const TBotPacketSend packet(QByteArray::number(qint64(param)), QByteArray::number(info.Info.PlugInId),
                                QByteArray(text ? text : ""), OwnId(), Text(str), 0);
    if (FEnv.Main)
        FEnv.Main->SendSessionFrame(packet.Frame);
    return 0;
}
