#pragma once

// Consented usage analytics: the host's page signals and the engine's product events
// become analytics events, gathered into batches of at most 32 and posted as one JSON
// document to the configured ingestion service. Nothing is queued, built or sent
// while consent is off; withdrawing consent drops what is queued, cancels a request
// in flight and erases the stored installation identifier.

#include "foundation/network/HttpClient.h"
#include "foundation/threading/JoiningThread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime::Ops
{

enum class UsageSignalKind : std::uint32_t
{
    PageShown = 1,
    PageClosed = 2,
    ProductEvent = 3,
};

// Product event numbers (the value of a ProductEvent signal).
enum class UsageProductEvent : std::uint32_t
{
    SourceAdded = 1,
    SourceRemoved = 2,
    OutputStarted = 3,
    OutputStopped = 4,
    SettingsSaved = 5,
};

struct UsageAnalyticsDiagnostics
{
    bool enabled = false;
    std::uint64_t queued = 0;
    std::uint64_t accepted = 0;
    std::uint64_t dropped = 0;
    std::uint64_t failures = 0;
};

using HttpSender = std::function<Platform::Network::HttpResult(const Platform::Network::HttpRequest&,
                                                               Platform::Network::HttpResponse&)>;

// Where batches go: the batch URL (origin + "/batch/") and the project key. An empty
// URL is refused by the HTTP client before any traffic.
struct UsageAnalyticsEndpoint
{
    std::wstring batchUrl;
    std::string projectKey;
};

struct QueuedUsageSignal
{
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    std::uint64_t surface = 0;
    std::uint64_t generation = 0;
    std::int64_t wallTime = 0;
    std::int64_t steadyTime = 0;
};

// The steady and wall clocks the worker reads; tests replace them.
struct UsageAnalyticsClock
{
    std::function<std::int64_t()> steadyNanoseconds;
    std::function<std::int64_t()> wallMicroseconds;
};

class UsageAnalytics
{
public:
    // Starts the worker; throws std::system_error when no thread can be started.
    UsageAnalytics(Core::CoreSession& core, std::string appVersion, HttpSender send, UsageAnalyticsEndpoint endpoint,
                   UsageAnalyticsClock clock = {});
    ~UsageAnalytics();
    UsageAnalytics(const UsageAnalytics&) = delete;
    UsageAnalytics& operator=(const UsageAnalytics&) = delete;

    void SetEnabled(bool enabled);
    // Never blocks; a busy queue or a full one drops the signal (counted).
    void Record(UsageSignalKind kind, std::uint32_t value, std::uint64_t surface) noexcept;
    UsageAnalyticsDiagnostics Diagnostics() const noexcept;
    // Stops collection for good and joins the worker; safe to call more than once.
    void Stop();

private:
    void Run(Core::Threading::StopToken stop) noexcept;
    void RunCollection(Core::Threading::StopToken stop);
    bool Interrupted(const Core::Threading::StopToken& stop, std::uint64_t handled) const noexcept;
    std::int64_t SteadyNow() const;
    std::int64_t WallNow() const;

    Core::CoreSession& core;
    std::string appVersion;
    HttpSender send;
    UsageAnalyticsEndpoint endpoint;
    UsageAnalyticsClock clock;
    std::atomic<bool> enabled{false};
    std::atomic<bool> stopped{false};
    std::atomic<std::uint64_t> generation{1};
    std::atomic<std::uint64_t> queued{0};
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<std::uint64_t> failures{0};
    mutable std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::array<QueuedUsageSignal, 512> slots{};
    std::size_t head = 0;
    std::size_t count = 0;
    std::mutex stopMutex;
    Core::Threading::JoiningThread worker;
};

// The label of a host page id ("main_window"), empty for an unknown id.
std::string_view UsagePageLabel(std::uint32_t pageId) noexcept;

// The 32-bit FNV-1a hash of the UTF-8 text.
constexpr std::uint32_t Fnv1a32(std::string_view text) noexcept
{
    std::uint32_t hash = 2166136261U;
    for (const char c : text)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    return hash;
}

// The project's ingestion configuration: "operations-services.json" at the payload
// root (read once per process) or the override.
UsageAnalyticsEndpoint CurrentUsageAnalyticsEndpoint();
// Parses {"analyticsOrigin": "https://...", "analyticsProjectKey": "..."}; a missing
// origin, or a key that is not 48 characters, leaves the endpoint empty.
UsageAnalyticsEndpoint ParseOperationsServicesConfig(std::string_view utf8);
// Replaces the configuration for the whole process (tests); an empty optional goes
// back to the payload's file.
void SetUsageAnalyticsEndpointOverride(const UsageAnalyticsEndpoint* endpoint);

} // namespace Orvex::Native::Runtime::Ops
