#ifndef ORVEX_VST3_BRIDGE_H
#define ORVEX_VST3_BRIDGE_H

/* The VST3 host bridge: hosts VST3 audio effect plug-ins by plug-in path and instance
 * key. Texts are NUL-terminated UTF-16 (a null pointer counts as empty); statuses are
 * 0 for success, 1 for an invalid argument, 2 plug-in not found, 3 plug-in cannot be
 * loaded or configured, 4 plug-in failed while processing, 5 no such parameter, 6
 * editor cannot be shown, 7 editor window cannot be made, 8 no message thread, 9
 * creation on the message thread timed out, 11 state folder unusable. */

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define ORVEX_VST3_ABI_VERSION 0x30000u

    uint32_t orvex_vst3_abi_version(void);
    int32_t orvex_vst3_initialize(const char16_t* stateRoot);
    int32_t orvex_vst3_create_runtime(const char16_t* pluginPath, const char16_t* key, int32_t sampleRate,
                                      int32_t channels, int32_t blockSize, void** handle);
    int32_t orvex_vst3_process_runtime(void* handle, float* interleaved, int32_t sampleCount);
    int32_t orvex_vst3_get_runtime_latency_samples(void* handle, int32_t* latency);
    void orvex_vst3_release_runtime(void* handle);
    /* The number of parameters, or the negated status of a failed runtime lookup. */
    int32_t orvex_vst3_get_parameter_count(const char16_t* pluginPath, const char16_t* key);
    int32_t orvex_vst3_get_parameter_info(const char16_t* pluginPath, const char16_t* key, int32_t index,
                                          char16_t* idOut, int32_t idCapacity, char16_t* nameOut, int32_t nameCapacity,
                                          double* defaultValue, double* currentValue, int32_t* discrete,
                                          int32_t* boolean);
    int32_t orvex_vst3_set_parameter_value(const char16_t* pluginPath, const char16_t* key, const char16_t* parameterId,
                                           double normalizedValue);
    /* `owner` is the host's X11 window id, passed through; the editor is a free-standing window. */
    int32_t orvex_vst3_show_editor(const char16_t* pluginPath, const char16_t* key, void* owner);

#ifdef __cplusplus
}
#endif

#endif
