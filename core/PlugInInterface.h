#pragma once
// The contract between the messenger and its plug-in libraries, shared by both sides.
//
// A plug-in is a shared library with three C exports, looked up by name:
//   GetPlugInDllInfo(info)                      fills the 272-byte identity record
//   StartPlugIn(callback, mode, text, id, name) starts a session; the handle of its window, 0 for none
//   SendToPlugInMessage(text, type, param, buf) one numbered message from the messenger
// and it asks the messenger to act through the one callback that StartPlugIn hands it.
//
// Integers, handles and pointers that travel as "param" or "buffer" are pointer-sized. Records
// cross as byte images in the layout of the messenger's fixed records (little-endian, texts as
// one length byte and up to 255 bytes of code page 949):
//   - a person: 12600 bytes (TBuddyInfo); a presence change: 1027 bytes (TBuddyStatus);
//     a group: TGroupInfo's record; the skin colours: fourteen Int32 values (56 bytes);
//   - a list of people or groups: a TPlugInRecordList, a count and a pointer to count records
//     laid end to end.
// Every pointer the messenger hands over stays valid only during the call.
//
// A plug-in names itself to the callback by its module: the load address of its library, as
// dladdr reports it (dli_fbase) for any address inside the library (PlugInModuleOf below).

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ORLIN_PLUGIN_CALL __stdcall
#define ORLIN_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define ORLIN_PLUGIN_CALL
#define ORLIN_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

// The identity record a plug-in fills.
struct TPlugInDllInfo
{
    // One length byte, then up to 255 characters: must be the deployment's identification text.
    std::uint8_t IdentText[256];
    std::int32_t InfoVersion; // plug-ins write 1; not checked
    std::int32_t PlugInId;    // must equal the service number it was started for
    std::int32_t MaxBuddies;  // 0: starts without partners; n: an own start first needs up to n
    std::uint8_t PickerFlag;  // 1: the partner picker allows one person only
    std::uint8_t Reserved[3];
};

// A list of records: Count records of the list's record size, laid end to end at Records.
struct TPlugInRecordList
{
    std::intptr_t Count;
    const std::uint8_t *Records;
};

// The packet of message 1 (data from a peer's plug-in) and of message 11 (a service packet):
// its header fields as zero-terminated local texts.
struct TPlugInPacketInfo
{
    const char *TypeCode;    // DAT: empty for plug-in data; BOT: the service number
    const char *PlugInId;
    const char *SessionText; // DAT: the sender's session; BOT: the request id
    const char *UniqueId;    // DAT only
    const char *SenderId;    // DAT: the sender; BOT: the user it was sent for
    const char *SenderName;  // DAT only
    const char *RecvIds;     // DAT only, joined by ","
    const char *RecvNames;   // DAT only
    std::int32_t ChunkIndex, ChunkCount;
};

// The messenger's callback: module of the calling library, session text, request code, then an
// integer or pointer and a text or integer, by code. 0 done, -1 refused.
typedef std::int32_t(ORLIN_PLUGIN_CALL *TPlugInHostCallback)(std::uintptr_t module, const char *text,
                                                             std::uint32_t code, std::intptr_t param,
                                                             std::intptr_t str);
typedef void(ORLIN_PLUGIN_CALL *TGetPlugInDllInfoProc)(TPlugInDllInfo *info);
typedef std::intptr_t(ORLIN_PLUGIN_CALL *TStartPlugInProc)(TPlugInHostCallback callback, std::uint32_t mode,
                                                           const char *text, const char *userId,
                                                           const char *userName);
typedef void(ORLIN_PLUGIN_CALL *TSendToPlugInMessageProc)(const char *text, std::uint32_t msgType,
                                                          std::intptr_t param, std::intptr_t buffer);

} // extern "C"

static_assert(sizeof(TPlugInDllInfo) == 272);
static_assert(offsetof(TPlugInDllInfo, InfoVersion) == 256);
static_assert(offsetof(TPlugInDllInfo, PlugInId) == 260);
static_assert(offsetof(TPlugInDllInfo, MaxBuddies) == 264);
static_assert(offsetof(TPlugInDllInfo, PickerFlag) == 268);

namespace PlugIn {

inline constexpr const char *GetInfoExport = "GetPlugInDllInfo";
inline constexpr const char *StartExport = "StartPlugIn";
inline constexpr const char *MessageExport = "SendToPlugInMessage";

// Sizes of the records that cross.
inline constexpr int BuddyRecordSize = 12600;
inline constexpr int BuddyStatusSize = 1027;
inline constexpr int SkinColourCount = 14;

// Messages from the messenger (SendToPlugInMessage's type).
enum Message : std::uint32_t {
    PIM_CLOSE = 0,          // close every window; 0x8000 at once when there is none
    PIM_PEERDATA = 1,       // param TPlugInPacketInfo*, buffer the packet text
    PIM_CANCEL = 2,         // the partner picker was closed without a choice
    PIM_BUDDIES = 3,        // param TPlugInRecordList* of people: the chosen partners
    PIM_PEERINFO = 4,       // param one person: the peer of a session started on request
    PIM_LAUNCHREPLY = 5,    // param the sender as a person, buffer the answer code
    PIM_MEM = 6,            // param one list entry as a person, buffer the list's count
    PIM_BUDDYSTATUS = 8,    // param a presence change
    PIM_DISPLAYCHANGED = 9, // the buddy display changed
    PIM_BOTDATA = 11,       // param TPlugInPacketInfo*, buffer the packet text
    PIM_LOCKSTATE = 14,     // param 1 locked, 0 unlocked
    PIM_LISTS = 15,         // param as given with 0x8009, buffer two TPlugInRecordList*: groups, people
    PIM_SKIN = 16,          // param the fourteen skin colours
    PIM_MEMO = 17,          // param 1 new memo (buffer its text), 2 show the note manager
};

// Requests of a plug-in (the callback's code).
enum Request : std::uint32_t {
    PCB_CLOSED = 0x8000,        // the last window closed: the messenger unloads the library later
    PCB_SENDDAT = 0x8001,       // param TPlugInRecordList* partners, str the text: data to their plug-ins
    PCB_LAUNCHCLOSED = 0x8002,  // param partners (may be 0): a session ended
    PCB_LAUNCH = 0x8003,        // param partners, str the answer code: a launch request or answer
    PCB_SENDMEM = 0x8004,       // param entries, str the recipient's id: one list line per entry
    PCB_STATUS = 0x8005,        // param partners: the user's own presence to them
    PCB_SENDNOTE = 0x8006,      // param partners, str the note text: a note sent at once
    PCB_SHOWMAIN = 0x8007,      // param the show command for the main window
    PCB_SENDBOT = 0x8008,       // param the service number, str the text: one service packet
    PCB_GETLISTS = 0x8009,      // param handed back with message 15
};

} // namespace PlugIn
