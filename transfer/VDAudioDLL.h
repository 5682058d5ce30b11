#pragma once
// The Speex entry points of the voice engine with a reference count: the coders take a reference
// while they exist and find the table empty when the library could not be had. The library is
// linked in; the loader below stands where loading it at run time would, so a failed load (or a
// missing entry point) can be played in tests.

#include <speex/speex.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <functional>

struct TVDAudioDLLTable
{
    void (*speex_bits_init)(SpeexBits *) = nullptr;
    void (*speex_bits_reset)(SpeexBits *) = nullptr;
    int (*speex_bits_write)(SpeexBits *, char *, int) = nullptr;
    void (*speex_bits_read_from)(SpeexBits *, const char *, int) = nullptr;
    void (*speex_bits_destroy)(SpeexBits *) = nullptr;
    void *(*speex_encoder_init_index)(int modeIndex) = nullptr;
    int (*speex_encoder_ctl)(void *, int, void *) = nullptr;
    int (*speex_encode)(void *, float *, SpeexBits *) = nullptr;
    void (*speex_encoder_destroy)(void *) = nullptr;
    void *(*speex_decoder_init_index)(int modeIndex) = nullptr;
    int (*speex_decoder_ctl)(void *, int, void *) = nullptr;
    int (*speex_decode)(void *, SpeexBits *, float *) = nullptr;
    void (*speex_decoder_destroy)(void *) = nullptr;
    SpeexPreprocessState *(*speex_preprocess_state_init)(int, int) = nullptr;
    void (*speex_preprocess_state_destroy)(SpeexPreprocessState *) = nullptr;
    int (*speex_preprocess)(SpeexPreprocessState *, spx_int16_t *, spx_int32_t *) = nullptr;
    int (*speex_preprocess_ctl)(SpeexPreprocessState *, int, void *) = nullptr;
    SpeexEchoState *(*speex_echo_state_init)(int, int) = nullptr;
    void (*speex_echo_state_destroy)(SpeexEchoState *) = nullptr;
    void (*speex_echo_cancel)(SpeexEchoState *, const spx_int16_t *, const spx_int16_t *, spx_int16_t *,
                              spx_int32_t *) = nullptr;
    void (*speex_echo_state_reset)(SpeexEchoState *) = nullptr;
};

// Fills the table; false when the library itself cannot be had. Entries left empty are missing.
using TVDAudioDLLLoader = std::function<bool(TVDAudioDLLTable &)>;

bool VDAudioDLL_AddRef();
bool VDAudioDLL_Release(); // always true
// The entry points while a reference is held, else null.
const TVDAudioDLLTable *VDAudioDLL();
int VDAudioDLL_RefCount();
// Tests: replaces the loader (an empty one restores the linked library) and forgets a library
// kept from an earlier failed attempt.
void VDAudioDLL_SetLoader(TVDAudioDLLLoader loader);
