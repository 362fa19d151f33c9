#pragma once

// The bridge's process-wide state and the helpers every export shares.

#include "ndi-bridge/NdiRuntimeDeclarations.h"
#include "orvex/ndi/ndi_bridge.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#define ORVEX_NDI_EXPORT __attribute__((visibility("default")))

namespace Orvex::NdiBridge
{

inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kNotInitialized = -1;
inline constexpr std::int32_t kInvalidArgument = -2;
inline constexpr std::int32_t kRuntimeUnavailable = -3;
inline constexpr std::int32_t kRuntimeFunctionMissing = -4;
inline constexpr std::int32_t kRuntimeStartFailed = -5;
inline constexpr std::int32_t kInvalidHandle = -6;
inline constexpr std::int32_t kBufferTooSmall = -7;
inline constexpr std::int32_t kInUse = -8;
inline constexpr std::int32_t kReceiverCreationFailed = -9;
inline constexpr std::int32_t kFinderCreationFailed = -10;
inline constexpr std::int32_t kCaptureFailed = -11;
inline constexpr std::int32_t kTooManyOutstandingFrames = -12;
inline constexpr std::int32_t kSenderCreationFailed = -13;
inline constexpr std::int32_t kNotAvailable = -20;
inline constexpr std::int32_t kUnhandled = -99;

// One pointer per NDI runtime function; optional entries stay null when the loaded
// library lacks them.
struct NdiRuntimeApi
{
    NDIlib_initialize_fn NDIlib_initialize;
    NDIlib_destroy_fn NDIlib_destroy;
    NDIlib_version_fn NDIlib_version;
    NDIlib_find_create_v2_fn NDIlib_find_create_v2;
    NDIlib_find_destroy_fn NDIlib_find_destroy;
    NDIlib_find_wait_for_sources_fn NDIlib_find_wait_for_sources;
    NDIlib_find_get_current_sources_fn NDIlib_find_get_current_sources;
    NDIlib_recv_create_v3_fn NDIlib_recv_create_v3;
    NDIlib_recv_destroy_fn NDIlib_recv_destroy;
    NDIlib_recv_capture_v3_fn NDIlib_recv_capture_v3;
    NDIlib_recv_free_video_v2_fn NDIlib_recv_free_video_v2;
    NDIlib_recv_free_audio_v3_fn NDIlib_recv_free_audio_v3;
    NDIlib_recv_free_metadata_fn NDIlib_recv_free_metadata;
    NDIlib_recv_get_performance_fn NDIlib_recv_get_performance;
    NDIlib_recv_get_queue_fn NDIlib_recv_get_queue;
    NDIlib_recv_get_no_connections_fn NDIlib_recv_get_no_connections;
    NDIlib_recv_set_tally_fn NDIlib_recv_set_tally;
    NDIlib_send_create_fn NDIlib_send_create;
    NDIlib_send_destroy_fn NDIlib_send_destroy;
    NDIlib_send_send_video_async_v2_fn NDIlib_send_send_video_async_v2;
    NDIlib_send_send_audio_v3_fn NDIlib_send_send_audio_v3;
    NDIlib_send_send_metadata_fn NDIlib_send_send_metadata;
    NDIlib_send_get_no_connections_fn NDIlib_send_get_no_connections;
};

struct FinderContext;
struct ReceiverContext;
struct SenderContext;

// Guards g_initialized, g_ndiModule, g_api, g_runtimePath and the registries. Once a
// runtime has been initialized, the module, the table and the path never change again,
// so the table may be called without the lock.
extern std::mutex g_stateMutex;
extern std::mutex g_errorMutex;
extern std::unordered_map<void*, std::shared_ptr<FinderContext>> g_finders;
extern std::unordered_map<void*, std::shared_ptr<ReceiverContext>> g_receivers;
extern std::unordered_map<void*, std::shared_ptr<SenderContext>> g_senders;
extern std::wstring g_lastGlobalError;
extern std::wstring g_runtimePath;
extern NdiRuntimeApi g_api;
extern bool g_initialized;
extern void* g_ndiModule;

// Keeps the text as the calling thread's and the process's last error; an empty text
// becomes "Unknown NDI bridge error.".
void SetLastErrorMessage(std::wstring message);
void ClearLastErrorMessage() noexcept;
// Sets "NDI operation could not be completed." and gives -99.
std::int32_t ReturnUnhandledException() noexcept;
// Writes the text, cut to capacity - 1 code units, and a terminator; -2 without a
// buffer, -7 when cut. Throws when the text holds a code unit that is not a scalar.
std::int32_t CopyWideString(const std::wstring& text, char16_t* buffer, std::int32_t capacity);
// Empty for null or empty text, "Unavailable" for text that is not valid UTF-8.
std::wstring Utf8ToWide(const char* text);
// Empty for null; throws on an unpaired surrogate.
std::wstring FromAbiText(const char16_t* text);
// Interface text to UTF-8: null and empty give empty; an unpaired surrogate throws; a
// code unit that UTF-8 cannot carry sets "NDI input could not be prepared." and gives false.
bool TryAbiToUtf8(const char16_t* text, std::string& output);
// g_initialized, read under g_stateMutex.
bool IsInitialized();

} // namespace Orvex::NdiBridge
