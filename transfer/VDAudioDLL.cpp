/*
 * Keeps one process-wide table of Speex entry points, shared by reference count. The first
 * VDAudioDLL_AddRef fills the table through the set loader, or from the linked library when none
 * is set, and accepts it only if it is complete; later calls just count up. The last
 * VDAudioDLL_Release empties it again. One mutex guards the table, the loader and the count, but
 * not the use of the table, so a caller must hold its reference for as long as it calls through
 * the pointer from VDAudioDLL.
 */
#include "transfer/VDAudioDLL.h"

#include "transfer/VDTrace.h"

#include <QMutex>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

bool LinkedSpeex(TVDAudioDLLTable &t)
{
    t.speex_bits_init = speex_bits_init;
    t.speex_bits_reset = speex_bits_reset;
    t.speex_bits_write = speex_bits_write;
    t.speex_bits_read_from = [](SpeexBits *bits, const char *bytes, int len) {
        speex_bits_read_from(bits, bytes, len);
    };
    t.speex_bits_destroy = speex_bits_destroy;
    // The modes are taken by index, as the engine names them.
    t.speex_encoder_init_index = [](int mode) -> void * {
        // An unknown mode index yields no mode; the caller then gets a null state instead of Speex
        // being started with a null mode. The decoder entry does the same.
        const SpeexMode *m = speex_lib_get_mode(mode);
        return m ? speex_encoder_init(m) : nullptr;
    };
    t.speex_encoder_ctl = speex_encoder_ctl;
    t.speex_encode = speex_encode;
    t.speex_encoder_destroy = speex_encoder_destroy;
    t.speex_decoder_init_index = [](int mode) -> void * {
        const SpeexMode *m = speex_lib_get_mode(mode);
        return m ? speex_decoder_init(m) : nullptr;
    };
    t.speex_decoder_ctl = speex_decoder_ctl;
    t.speex_decode = speex_decode;
    t.speex_decoder_destroy = speex_decoder_destroy;
    t.speex_preprocess_state_init = speex_preprocess_state_init;
    t.speex_preprocess_state_destroy = speex_preprocess_state_destroy;
    t.speex_preprocess = speex_preprocess;
    t.speex_preprocess_ctl = speex_preprocess_ctl;
    t.speex_echo_state_init = speex_echo_state_init;
    t.speex_echo_state_destroy = speex_echo_state_destroy;
    t.speex_echo_cancel = speex_echo_cancel;
    t.speex_echo_state_reset = speex_echo_state_reset;
    // The linked library cannot fail to load, so a failed load or a missing entry can only come
    // from a loader that was set.
    return true;
}

// Checks the entries by a list of its own: a pointer added to TVDAudioDLLTable must be added here
// too, or its absence goes unnoticed.
bool AllResolved(const TVDAudioDLLTable &t)
{
    // In table order; the first missing entry fails.
    const void *entries[] = {
        reinterpret_cast<const void *>(t.speex_bits_init),
        reinterpret_cast<const void *>(t.speex_bits_reset),
        reinterpret_cast<const void *>(t.speex_bits_write),
        reinterpret_cast<const void *>(t.speex_bits_read_from),
        reinterpret_cast<const void *>(t.speex_bits_destroy),
        reinterpret_cast<const void *>(t.speex_encoder_init_index),
        reinterpret_cast<const void *>(t.speex_encoder_ctl),
        reinterpret_cast<const void *>(t.speex_encode),
        reinterpret_cast<const void *>(t.speex_encoder_destroy),
        reinterpret_cast<const void *>(t.speex_decoder_init_index),
        reinterpret_cast<const void *>(t.speex_decoder_ctl),
        reinterpret_cast<const void *>(t.speex_decode),
        reinterpret_cast<const void *>(t.speex_decoder_destroy),
        reinterpret_cast<const void *>(t.speex_preprocess_state_init),
        reinterpret_cast<const void *>(t.speex_preprocess_state_destroy),
        reinterpret_cast<const void *>(t.speex_preprocess),
        reinterpret_cast<const void *>(t.speex_preprocess_ctl),
        reinterpret_cast<const void *>(t.speex_echo_state_init),
        reinterpret_cast<const void *>(t.speex_echo_state_destroy),
        reinterpret_cast<const void *>(t.speex_echo_cancel),
        reinterpret_cast<const void *>(t.speex_echo_state_reset),
    };
    for (const void *entry : entries)
        if (!entry)
            return false;
    return true;
}

// A count above 0 means the table is complete. A count of 0 with loaded set means that an earlier
// attempt loaded the library but found an entry missing.
struct TLibrary
{
    QMutex lock;
    TVDAudioDLLLoader loader;
    TVDAudioDLLTable table;
    bool loaded = false; // kept after a failed resolve, as a loaded library would be
    int count = 0;
};

TLibrary &Library()
{
    // Built on the first call, so it is ready even for callers that run during static
    // initialization.
    static TLibrary library;
    return library;
}

void TraceFailure()
{
    VDTraceFramed("[VDAudioDLL]", QStringLiteral("[VDAudioDLL] VDAudioDLL_AddRef return false"));
}

} // namespace

#pragma GCC diagnostic pop

bool VDAudioDLL_AddRef()
{
    TLibrary &lib = Library();
    QMutexLocker guard(&lib.lock);
    if (lib.count > 0) {
        ++lib.count;
        return true;
    }
    // An incomplete library is not tried again: each further call fails here without running the
    // loader, until VDAudioDLL_SetLoader clears the flag.
    if (lib.loaded) {
        VDTrace(QStringLiteral("[VDAudioDLL] VDAudioDLL_AddRef "));
        TraceFailure();
        return false;
    }
    // A loader that failed earlier may have filled some entries; they must not make up for ones
    // missing this time.
    lib.table = {};
    const bool ok = lib.loader ? lib.loader(lib.table) : LinkedSpeex(lib.table);
    // loaded stays false here, so the next call runs the loader again, unlike after an incomplete
    // table.
    if (!ok) {
        VDTrace(QStringLiteral("[VDAudioDLL] LoadLibrary(vdaudio.dll) failed"));
        TraceFailure();
        return false;
    }
    lib.loaded = true;
    if (!AllResolved(lib.table)) {
        TraceFailure();
        return false;
    }
    lib.count = 1;
    return true;
}

bool VDAudioDLL_Release()
{
    TLibrary &lib = Library();
    QMutexLocker guard(&lib.lock);
    // The first test keeps an extra release from taking the count below 0. After two AddRef calls
    // the first release leaves 1 and the table stays; the second reaches 0 and empties it.
    if (lib.count > 0 && --lib.count == 0) {
        VDTrace(QStringLiteral("[VDAudioDLL] VDAudioDLL_Release"));
        lib.loaded = false;
        lib.table = {};
    }
    return true;
}

const TVDAudioDLLTable *VDAudioDLL()
{
    TLibrary &lib = Library();
    QMutexLocker guard(&lib.lock);
    // Points to the shared table itself, not a copy, so its entries turn null with the last
    // release.
    return lib.count > 0 ? &lib.table : nullptr;
}

int VDAudioDLL_RefCount()
{
    TLibrary &lib = Library();
    QMutexLocker guard(&lib.lock);
    return lib.count;
}

void VDAudioDLL_SetLoader(TVDAudioDLLLoader loader)
{
    TLibrary &lib = Library();
    QMutexLocker guard(&lib.lock);
    lib.loader = std::move(loader);
    // While references are held, the current table stays in use and the new loader has its turn
    // only at the next load after the last release.
    if (lib.count == 0) {
        lib.loaded = false;
        lib.table = {};
    }
}
