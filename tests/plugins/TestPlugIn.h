#pragma once
// What the test plug-ins export besides the three plug-in exports, for the tests to look at
// and steer them. Names and values are shared with the tests.

#include <cstdint>

#define ORLIN_TEST_PLUGIN_IDENTIFICATION "ORLIN-TEST-PLUGIN-IDENTIFICATION-3"

extern "C" {
// Every call so far, one line each: "info", "start <mode> <text> <id> <name>",
// "msg <type> <text|-> <param> <buffer>".
typedef const char *(*TestPlugInCallsProc)();
// The bytes the last message of a type pointed to with its param (records and lists).
typedef const std::uint8_t *(*TestPlugInRecordProc)(std::uint32_t type, int *size);
// Calls the host back as this library.
typedef std::int32_t (*TestPlugInCallProc)(const char *text, std::uint32_t code, std::intptr_t param,
                                           std::intptr_t str);
// StartPlugIn's next answers; a close (message 0) reports 0x8000 from inside the call.
typedef void (*TestPlugInSetStartProc)(std::intptr_t result);
}
