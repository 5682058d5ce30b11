// A plug-in library built only for the tests; its CMake target says which plug-in it claims to be.
#include "core/PlugInInterface.h"
#include "tests/plugins/TestPlugIn.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The state behind all the exports: the host's callback, the text log, the last bytes kept for
// each message type and the answer StartPlugIn gives. A freshly loaded library starts with no
// callback and an empty log.
TPlugInHostCallback Callback = nullptr;
std::string Calls;
std::map<std::uint32_t, std::vector<std::uint8_t>> Records;
std::intptr_t StartResult = 0x1234;

// Finds the load address of the library that contains this function, which the callback takes as
// its first argument to tell which plug-in is calling.
std::uintptr_t OwnModule()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void *>(&OwnModule), &info);
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

// Copies the bytes, so a test can read them after the host has released its own; a later message
// of the same type replaces them. data must point to at least size bytes.
void Keep(std::uint32_t type, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    Records[type].assign(bytes, bytes + size);
}

void KeepList(std::uint32_t type, const TPlugInRecordList *list, std::size_t recordSize)
{
    std::vector<std::uint8_t> &kept = Records[type];
    // Cleared first, so a null list or null Records leaves nothing behind from an earlier message.
    kept.clear();
    if (list && list->Records)
        kept.assign(list->Records, list->Records + list->Count * recordSize);
}

} // namespace

ORLIN_PLUGIN_EXPORT void GetPlugInDllInfo(TPlugInDllInfo *info)
{
    // Counted outside the library: it is loaded afresh for every look at its identity.
    const char *counted = std::getenv("ORLIN_TEST_PLUGIN_INFO_CALLS");
    const int InfoCalls = (counted ? std::atoi(counted) : 0) + 1;
    setenv("ORLIN_TEST_PLUGIN_INFO_CALLS", std::to_string(InfoCalls).c_str(), 1);
    Calls += "info\n";
    const char *ident = ORLIN_TEST_PLUGIN_IDENTIFICATION;
    // With flag bit 1 set, every second call gives a wrong identity: call 1 is right, call 2 has
    // its first letter changed to X.
    const bool wrong = (TEST_PLUGIN_FLAGS & 1) && InfoCalls % 2 == 0;
    // The text is stored with its length in the first byte and the characters after it, without a
    // closing zero.
    info->IdentText[0] = std::uint8_t(std::strlen(ident));
    std::memcpy(info->IdentText + 1, ident, std::strlen(ident));
    if (wrong)
        info->IdentText[1] = 'X';
    info->InfoVersion = 1;
    info->PlugInId = TEST_PLUGIN_ID;
    info->MaxBuddies = TEST_PLUGIN_MAX_BUDDIES;
    info->PickerFlag = 1;
}

ORLIN_PLUGIN_EXPORT std::intptr_t StartPlugIn(TPlugInHostCallback callback, std::uint32_t mode, const char *text,
                                              const char *userId, const char *userName)
{
    // Kept whatever StartResult is, so calls back to the host work even after a start that reports
    // failure.
    Callback = callback;
    Calls += "start " + std::to_string(mode) + " " + text + " " + userId + " " + userName + "\n";
    return StartResult;
}

ORLIN_PLUGIN_EXPORT void SendToPlugInMessage(const char *text, std::uint32_t type, std::intptr_t param,
                                             std::intptr_t buffer)
{
    Calls += "msg " + std::to_string(type) + " " + (text ? text : "-");
    // The type decides whether param is a pointer to a list, a record or packet details, or just a
    // number. A new type that carries a pointer needs its own case, since the default only logs
    // the value.
    switch (type) {
    case 3:
        KeepList(type, reinterpret_cast<const TPlugInRecordList *>(param), PlugIn::BuddyRecordSize);
        Calls += " " + std::to_string(reinterpret_cast<const TPlugInRecordList *>(param)->Count);
        break;
    case 4:
    case 5:
    case 6:
        Keep(type, reinterpret_cast<const void *>(param), PlugIn::BuddyRecordSize);
        Calls += " " + std::to_string(buffer);
        break;
    case 8:
        Keep(type, reinterpret_cast<const void *>(param), PlugIn::BuddyStatusSize);
        break;
    case 16:
        Keep(type, reinterpret_cast<const void *>(param), 4 * PlugIn::SkinColourCount);
        break;
    case 1:
    case 11:
        Calls += std::string(" ") + reinterpret_cast<const TPlugInPacketInfo *>(param)->PlugInId + " " +
                 reinterpret_cast<const char *>(buffer);
        break;
    case 0:
        // No window to close: the plug-in reports at once that it closed.
        if (Callback)
            Callback(OwnModule(), "", PlugIn::PCB_CLOSED, 0, 0);
        break;
    default:
        Calls += " " + std::to_string(param);
        break;
    }
    Calls += "\n";
}

ORLIN_PLUGIN_EXPORT const char *TestPlugInCalls()
{
    // The pointer holds only until the next logged call, which may move the text.
    return Calls.c_str();
}

ORLIN_PLUGIN_EXPORT const std::uint8_t *TestPlugInRecord(std::uint32_t type, int *size)
{
    // A type never received gets an empty entry here, so its size is 0 and the returned pointer
    // must not be read.
    const std::vector<std::uint8_t> &kept = Records[type];
    *size = int(kept.size());
    return kept.data();
}

ORLIN_PLUGIN_EXPORT std::int32_t TestPlugInCall(const char *text, std::uint32_t code, std::intptr_t param,
                                                std::intptr_t str)
{
    // -2 is this library's own answer when StartPlugIn has not yet supplied a callback.
    return Callback ? Callback(OwnModule(), text, code, param, str) : -2;
}

ORLIN_PLUGIN_EXPORT void TestPlugInSetStart(std::intptr_t result)
{
    StartResult = result;
}
