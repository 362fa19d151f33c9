// The bridge's global state, its shared conventions (failure barrier, per-thread
// last error, text copies into caller buffers) and the loading of the NDI runtime.

#include "ndi-bridge/src/OrvexNdiBridgeState.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Orvex::NdiBridge
{

// Loads the NDI runtime, starts and stops it, and holds the state that finders, receivers and
// senders share. Initialization checks the path without a lock, then loads the module, resolves
// its functions and starts it under the state mutex. Shutdown is refused while handles exist; it
// stops the runtime but keeps the module loaded, so a later initialization can restart the same
// file. Failures store a text for the calling thread and a global copy, and the error query
// prefers the thread's own.
std::mutex g_stateMutex;
// Guards only the global error text. It may be taken while the state mutex is held, so code
// holding it must not ask for the state mutex.
std::mutex g_errorMutex;
// Live handles by address. All three tables must be empty before the runtime may be stopped.
std::unordered_map<void*, std::shared_ptr<FinderContext>> g_finders(0);
std::unordered_map<void*, std::shared_ptr<ReceiverContext>> g_receivers(0);
std::unordered_map<void*, std::shared_ptr<SenderContext>> g_senders(0);
// The most recent failure on any thread, used as a fallback when the asking thread has no text of
// its own.
std::wstring g_lastGlobalError;
// The file behind the loaded module, which later initializations are compared with.
std::wstring g_runtimePath;
// Optional entries are null when the runtime does not export them, so they need a test before use.
NdiRuntimeApi g_api{};
bool g_initialized = false;
// Stays set after a shutdown. Non-null with `g_initialized` false therefore means loaded but
// stopped.
void* g_ndiModule = nullptr;

namespace
{

// The calling thread's last error text. It lives on the heap behind trivially
// destructible thread-locals, so a call made after the thread's objects were destroyed
// (a shutdown from an exit handler on the main thread runs after them) finds no text
// instead of a destroyed string.
thread_local std::wstring* t_lastError = nullptr;
// Stops ThreadLastError from allocating a new text after the owner has run, when nothing would
// free it.
thread_local bool t_lastErrorClosed = false;

// Frees the text at thread exit. The pointer is also reset because clearing and querying the error
// read it directly, without looking at the closed flag.
struct LastErrorOwner
{
    ~LastErrorOwner()
    {
        delete t_lastError;
        t_lastError = nullptr;
        t_lastErrorClosed = true;
    }
};
thread_local LastErrorOwner t_lastErrorOwner;

// Null once the thread's objects are gone.
std::wstring* ThreadLastError()
{
    if (t_lastErrorClosed)
    {
        return nullptr;
    }
    if (t_lastError == nullptr)
    {
        // Using the owner registers its destructor for this thread.
        static_cast<void>(&t_lastErrorOwner);
        // Allocated on the thread's first failure, so threads without errors carry no string.
        t_lastError = new std::wstring;
    }
    return t_lastError;
}

// Both name the same existing file; any error counts as another file.
bool IsSameRuntimeFile(const std::wstring& loaded, const std::filesystem::path& candidate)
{
    // The error-code form avoids an exception when either file has vanished. Comparing files, not
    // text, lets two spellings of one path match, for example through a symbolic link.
    std::error_code error;
    const bool same = std::filesystem::equivalent(Native::Core::Paths::FromWideText(loaded), candidate, error);
    return !error && same;
}

// Stores the symbol under the field's own function type. The cast checks nothing, so the field's
// declaration must match the exported function exactly.
template <typename Function> bool ResolveInto(void* module, const char* name, Function& out)
{
    void* symbol = nullptr;
    const auto result = Platform::Foundation::ResolveDynamicModuleSymbol(module, name, symbol);
    if (!result.succeeded || symbol == nullptr)
    {
        out = nullptr;
        return false;
    }
    out = reinterpret_cast<Function>(symbol);
    return true;
}

// Stops at the first missing function and leaves the remaining fields null, so the table is usable
// only when this returns true.
bool ResolveRequired(void* module, NdiRuntimeApi& api)
{
    return ResolveInto(module, "NDIlib_initialize", api.NDIlib_initialize) &&
           ResolveInto(module, "NDIlib_destroy", api.NDIlib_destroy) &&
           ResolveInto(module, "NDIlib_find_create_v2", api.NDIlib_find_create_v2) &&
           ResolveInto(module, "NDIlib_find_destroy", api.NDIlib_find_destroy) &&
           ResolveInto(module, "NDIlib_find_wait_for_sources", api.NDIlib_find_wait_for_sources) &&
           ResolveInto(module, "NDIlib_find_get_current_sources", api.NDIlib_find_get_current_sources) &&
           ResolveInto(module, "NDIlib_recv_create_v3", api.NDIlib_recv_create_v3) &&
           ResolveInto(module, "NDIlib_recv_destroy", api.NDIlib_recv_destroy) &&
           ResolveInto(module, "NDIlib_recv_capture_v3", api.NDIlib_recv_capture_v3) &&
           ResolveInto(module, "NDIlib_recv_free_video_v2", api.NDIlib_recv_free_video_v2) &&
           ResolveInto(module, "NDIlib_recv_free_audio_v3", api.NDIlib_recv_free_audio_v3) &&
           ResolveInto(module, "NDIlib_recv_free_metadata", api.NDIlib_recv_free_metadata);
}

// Results are ignored on purpose: a missing function just leaves its field null. The sender
// functions are here, so a runtime without them can still find and receive.
void ResolveOptional(void* module, NdiRuntimeApi& api)
{
    ResolveInto(module, "NDIlib_version", api.NDIlib_version);
    ResolveInto(module, "NDIlib_recv_get_performance", api.NDIlib_recv_get_performance);
    ResolveInto(module, "NDIlib_recv_get_queue", api.NDIlib_recv_get_queue);
    ResolveInto(module, "NDIlib_recv_get_no_connections", api.NDIlib_recv_get_no_connections);
    ResolveInto(module, "NDIlib_recv_set_tally", api.NDIlib_recv_set_tally);
    ResolveInto(module, "NDIlib_send_create", api.NDIlib_send_create);
    ResolveInto(module, "NDIlib_send_destroy", api.NDIlib_send_destroy);
    ResolveInto(module, "NDIlib_send_send_video_async_v2", api.NDIlib_send_send_video_async_v2);
    ResolveInto(module, "NDIlib_send_send_audio_v3", api.NDIlib_send_send_audio_v3);
    ResolveInto(module, "NDIlib_send_send_metadata", api.NDIlib_send_send_metadata);
    ResolveInto(module, "NDIlib_send_get_no_connections", api.NDIlib_send_get_no_connections);
}

// The caller must hold `g_stateMutex`. Handles three cases: already running, loaded but stopped,
// and not loaded yet.
std::int32_t InitializeLocked(const std::filesystem::path& resolved, const std::wstring& resolvedText)
{
    if (g_initialized || g_ndiModule != nullptr)
    {
        // Only one runtime file can be in use per process, and even after a shutdown a different
        // one is refused.
        if (!IsSameRuntimeFile(g_runtimePath, resolved))
        {
            SetLastErrorMessage(L"NDI components are already in use.");
            return kInUse;
        }
        if (g_initialized)
        {
            ClearLastErrorMessage();
            return kSuccess;
        }
        // Restart after a shutdown: the module and its function table are still in place, so
        // nothing is resolved again. If starting fails, the module stays loaded and a later call
        // can retry.
        if (!g_api.NDIlib_initialize())
        {
            SetLastErrorMessage(L"NDI components could not be started.");
            return kRuntimeStartFailed;
        }
        g_initialized = true;
        ClearLastErrorMessage();
        return kSuccess;
    }

    void* module = nullptr;
    if (!Platform::Foundation::LoadDynamicModule(resolved, module).succeeded || module == nullptr)
    {
        SetLastErrorMessage(L"NDI components are unavailable.");
        return kRuntimeUnavailable;
    }
    // Filled locally first, so `g_api` does not receive a partly resolved table.
    NdiRuntimeApi api{};
    if (!ResolveRequired(module, api))
    {
        SetLastErrorMessage(L"NDI components are unavailable.");
        Platform::Foundation::UnloadDynamicModule(module);
        g_api = NdiRuntimeApi{};
        return kRuntimeFunctionMissing;
    }
    ResolveOptional(module, api);
    g_api = api;
    if (!g_api.NDIlib_initialize())
    {
        SetLastErrorMessage(L"NDI components could not be started.");
        Platform::Foundation::UnloadDynamicModule(module);
        // The pointers lead into the module just unloaded and must not remain callable.
        g_api = NdiRuntimeApi{};
        return kRuntimeStartFailed;
    }
    g_ndiModule = module;
    g_initialized = true;
    g_runtimePath = resolvedText;
    ClearLastErrorMessage();
    return kSuccess;
}

} // namespace

// An empty message is replaced because empty text means "no error" to the query. The thread's copy
// is written first, as the text is then moved into the global one.
void SetLastErrorMessage(std::wstring message)
{
    if (message.empty())
    {
        message = L"Unknown NDI bridge error.";
    }
    if (std::wstring* text = ThreadLastError())
    {
        *text = message;
    }
    std::lock_guard lock(g_errorMutex);
    g_lastGlobalError = std::move(message);
}

// Clears the calling thread's text only; the global one stays. Testing the pointer directly avoids
// allocating a string merely to empty it.
void ClearLastErrorMessage() noexcept
{
    if (t_lastError != nullptr)
    {
        t_lastError->clear();
    }
}

// Meant for catch handlers. Storing the text can itself throw, for instance when memory is short;
// that is swallowed so the status code still reaches the caller.
std::int32_t ReturnUnhandledException() noexcept
{
    try
    {
        SetLastErrorMessage(L"NDI operation could not be completed.");
    }
    catch (...)
    {
    }
    return kUnhandled;
}

// `capacity` counts UTF-16 units including the terminator. With capacity 4, "abc" fits exactly,
// while "abcde" is cut to "abc" plus the terminator and reported as too small. Throws on text that
// cannot be converted, so callers need a catch of their own.
std::int32_t CopyWideString(const std::wstring& text, char16_t* buffer, std::int32_t capacity)
{
    if (buffer == nullptr || capacity <= 0)
    {
        SetLastErrorMessage(L"Output buffer is missing.");
        return kInvalidArgument;
    }
    std::u16string utf16;
    if (!Native::Core::Text::TryWideToUtf16(text, utf16))
    {
        throw std::invalid_argument("NDI bridge text is not valid Unicode.");
    }
    const std::size_t count = std::min(static_cast<std::size_t>(capacity) - 1, utf16.size());
    std::copy_n(utf16.data(), count, buffer);
    buffer[count] = 0;
    if (utf16.size() + 1 > static_cast<std::size_t>(capacity))
    {
        SetLastErrorMessage(L"Output buffer is too small.");
        return kBufferTooSmall;
    }
    ClearLastErrorMessage();
    return kSuccess;
}

// For text coming from the runtime: undecodable bytes give a placeholder instead of failing the
// call, and null gives an empty string.
std::wstring Utf8ToWide(const char* text)
{
    std::wstring wide;
    if (text == nullptr || *text == '\0')
    {
        return wide;
    }
    if (!Native::Core::Text::TryUtf8ToWide(text, wide))
    {
        return L"Unavailable";
    }
    return wide;
}

// For text coming from the caller: unlike the conversion above, malformed input throws. Null
// becomes empty.
std::wstring FromAbiText(const char16_t* text)
{
    std::wstring wide;
    if (text != nullptr && !Native::Core::Text::TryUtf16ToWide(std::u16string_view(text), wide))
    {
        throw std::invalid_argument("NDI bridge text is not valid UTF-16.");
    }
    return wide;
}

} // namespace Orvex::NdiBridge

using namespace Orvex::NdiBridge;

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetAbiVersion(void)
{
    return ORVEX_NDI_ABI_VERSION;
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_Initialize(const char16_t* runtimePath)
{
    // Deferred so that path conversion and file system access below run without blocking other
    // threads on the state mutex.
    std::unique_lock<std::mutex> lock(g_stateMutex, std::defer_lock);
    try
    {
        if (runtimePath == nullptr || runtimePath[0] == 0)
        {
            SetLastErrorMessage(L"NDI components could not be prepared.");
            return kInvalidArgument;
        }
        const std::filesystem::path given = Orvex::Native::Core::Paths::FromWideText(FromAbiText(runtimePath));
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        if (error || absolute.empty())
        {
            SetLastErrorMessage(L"NDI components could not be prepared.");
            return kInvalidArgument;
        }
        // Removes "." and ".." by text alone, so "/a/../b/lib" becomes "/b/lib".
        const std::filesystem::path resolved = absolute.lexically_normal();
        const std::wstring resolvedText = Orvex::Native::Core::Paths::ToWideText(resolved);
        // Refuses missing files and directories before the loader sees them.
        const auto status = std::filesystem::status(resolved, error);
        if (error || !std::filesystem::is_regular_file(status))
        {
            SetLastErrorMessage(L"NDI components are unavailable.");
            return kRuntimeUnavailable;
        }
        lock.lock();
        return InitializeLocked(resolved, resolvedText);
    }
    catch (...)
    {
        // Released first, so recording the error does not happen under the state mutex.
        if (lock.owns_lock())
        {
            lock.unlock();
        }
        return ReturnUnhandledException();
    }
}

// Repeated calls succeed without effect, since only a running runtime is stopped.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_Shutdown(void)
{
    std::unique_lock<std::mutex> lock(g_stateMutex, std::defer_lock);
    try
    {
        lock.lock();
        if (g_initialized)
        {
            // Live handles refer to runtime objects, which must be destroyed before the runtime
            // itself is stopped.
            if (!g_finders.empty() || !g_receivers.empty() || !g_senders.empty())
            {
                SetLastErrorMessage(
                    L"NDI bridge cannot shut down while finder, receiver, or sender handles are still active.");
                return kInUse;
            }
            g_api.NDIlib_destroy();
            g_initialized = false;
        }
        ClearLastErrorMessage();
        return kSuccess;
    }
    catch (...)
    {
        if (lock.owns_lock())
        {
            lock.unlock();
        }
        return ReturnUnhandledException();
    }
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetLastError(char16_t* buffer, std::int32_t capacity)
{
    try
    {
        // Works on a copy, because CopyWideString changes the thread's text while reporting its
        // own outcome.
        std::wstring text = t_lastError != nullptr ? *t_lastError : std::wstring();
        if (text.empty())
        {
            std::lock_guard lock(g_errorMutex);
            text = g_lastGlobalError;
        }
        if (text.empty())
        {
            text = L"No NDI bridge error.";
        }
        return CopyWideString(text, buffer, capacity);
    }
    catch (...)
    {
        // Returns the bare code: recording a new text here would replace the error being asked
        // for.
        return kUnhandled;
    }
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetVersion(char16_t* buffer, std::int32_t capacity)
{
    try
    {
        bool initialized = false;
        {
            // Held just long enough to read the flag; the version call and the copying run
            // unlocked.
            std::lock_guard lock(g_stateMutex);
            initialized = g_initialized;
        }
        if (!initialized)
        {
            SetLastErrorMessage(L"NDI bridge is not initialized.");
            return kNotInitialized;
        }
        // A runtime without the version function yields an empty string and still succeeds.
        const std::wstring version =
            g_api.NDIlib_version == nullptr ? std::wstring() : Utf8ToWide(g_api.NDIlib_version());
        return CopyWideString(version, buffer, capacity);
    }
    catch (...)
    {
        return ReturnUnhandledException();
    }
}
