#pragma once

#include "foundation/io/FileDescriptor.h"
#include "foundation/json/Json.h"
#include "foundation/process/ChildProcess.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Orvex::BrowserHost
{

inline constexpr std::int64_t kEngineStartMilliseconds = 20000;
inline constexpr std::int64_t kEngineCloseMilliseconds = 2000;
// Engine messages carry whole screencast pictures as base64.
inline constexpr std::size_t kEngineMessageMaxBytes = 64u * 1024u * 1024u;

struct BrowserEngineStartRequest
{
    std::filesystem::path executable;
    std::filesystem::path profileFolder;
    std::filesystem::path diskCacheFolder;
};

// One headless page engine for the whole host process, driven over its DevTools pipe:
// the engine reads NUL-terminated JSON commands on its descriptor 3 and writes replies
// and events on its descriptor 4. One reader thread takes every message off the pipe;
// replies complete their calls, events go to the event handler.
class BrowserEngine
{
public:
    using EventHandler = std::function<void(const std::string& method, const std::string& sessionId,
                                            const ::Orvex::Native::Core::Security::JsonValue& params)>;
    using ReplyHandler = std::function<void(const ::Orvex::Native::Core::Security::JsonValue* result)>;

    BrowserEngine() = default;
    BrowserEngine(const BrowserEngine&) = delete;
    BrowserEngine& operator=(const BrowserEngine&) = delete;
    ~BrowserEngine();

    // The engine's command line for these folders (without the program).
    static std::vector<std::wstring> EngineArguments(const BrowserEngineStartRequest& request);

    // Starts the engine and waits until it has answered its version; false when the
    // program is missing, cannot start or ends before it answers.
    bool Start(const BrowserEngineStartRequest& request, EventHandler events);
    std::wstring Version() const;

    // Sends one command; `reply` runs on the reader thread with the result, or with
    // null for an error answer or when the engine goes away. `paramsJson` is an object's
    // JSON text (empty for none).
    bool Send(std::string_view method, std::string_view paramsJson, std::string_view sessionId, ReplyHandler reply);
    // Sends and waits for the result; empty after an error answer, the engine's end or
    // the time.
    std::optional<::Orvex::Native::Core::Security::JsonValue> Call(std::string_view method, std::string_view paramsJson,
                                                                   std::string_view sessionId,
                                                                   std::int64_t timeoutMilliseconds);

    bool Running() const;
    // Asks the engine to close and ends it after two seconds when it has not.
    void Stop();

private:
    void ReadLoop();
    void Dispatch(std::string_view message);
    void FailPending();

    std::shared_ptr<::Orvex::Platform::Process::ChildProcess> process_;
    ::Orvex::Platform::Foundation::UniqueFd toEngine_;
    ::Orvex::Platform::Foundation::UniqueFd fromEngine_;
    std::thread reader_;
    EventHandler events_;

    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::map<std::int64_t, ReplyHandler> pending_;
    std::int64_t nextId_ = 0;
    bool ended_ = false;
    std::wstring version_;
};

} // namespace Orvex::BrowserHost
