// The usage analytics worker: consent generations, the installation identifier, the
// bounded signal queue, event and batch documents, and delivery with retries.

#include "runtime/ops/UsageAnalytics.h"

#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessFacts.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/OperationsServiceHosts.h"
#include "runtime/ops/UtcCalendar.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// Has to stay equal to the length of the slots array in the header, because ring positions are
// taken modulo this number and then used as indexes there.
constexpr std::size_t kQueueCapacity = 512;
constexpr std::size_t kBatchSize = 32;
// Caps the map of open pages. The caller picks the surface numbers, and a page whose close never
// arrives keeps its entry until the next generation clears the map.
constexpr std::size_t kSurfaceCapacity = 256;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000LL;

// The page last seen opening on one surface; a close is matched against it and timed from it.
struct Surface
{
    std::uint32_t pageId = 0;
    // Steady clock nanoseconds taken from the signal, not the moment the worker handled it, so
    // time spent in the queue does not change the duration.
    std::int64_t shownAt = 0;
};

// Builds a random version 4 UUID in lower case, the form IsIdentifier accepts. Throws when the
// system gives no random bytes; inside the worker that exception reaches Run and ends collection.
std::string Uuid()
{
    std::array<std::uint8_t, 16> bytes{};
    if (!Platform::Foundation::FillSecureRandom(std::span<std::uint8_t>(bytes)).succeeded)
    {
        throw std::runtime_error("Analytics identifier unavailable");
    }
    // Version and variant bits are forced over the random ones: a byte 6 of 0xFF becomes 0x4F, and
    // a byte 8 of 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        text.push_back("0123456789abcdef"[bytes[i] >> 4]);
        text.push_back("0123456789abcdef"[bytes[i] & 0x0F]);
        // Dashes follow bytes 3, 5, 7 and 9, which puts them at text offsets 8, 13, 18 and 23, the
        // places IsIdentifier checks.
        if (i == 3 || i == 5 || i == 7 || i == 9)
        {
            text.push_back('-');
        }
    }
    return text;
}

// Checks the shape only: 36 characters, four dashes and lower-case hex digits. Version bits are
// not looked at, and an upper-case UUID fails, so a stored one would be replaced by a new
// identifier.
bool IsIdentifier(std::string_view text) noexcept
{
    if (text.size() != 36)
    {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
            {
                return false;
            }
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    return true;
}

// Pads with leading zeros up to the width and never cuts: 7 at width 2 gives "07", while 12345 at
// width 4 stays whole.
void AppendPadded(std::string& out, std::int64_t value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
    {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

// Microseconds since the epoch as "2026-03-07T09:05:02.046Z".
std::string TimestampText(std::int64_t microseconds)
{
    std::int64_t milliseconds = microseconds / 1000;
    // Division truncates toward zero, so a negative remainder needs one step down to get the
    // floor: -1 microsecond gives 0, then -1 millisecond, which prints as 23:59:59.999 on the last
    // day of 1969.
    if (microseconds % 1000 < 0)
    {
        --milliseconds;
    }
    const UtcDateTime time = UtcFromUnixMilliseconds(milliseconds);
    std::string text;
    AppendPadded(text, time.year, 4);
    text += '-';
    AppendPadded(text, time.month, 2);
    text += '-';
    AppendPadded(text, time.day, 2);
    text += 'T';
    AppendPadded(text, time.hour, 2);
    text += ':';
    AppendPadded(text, time.minute, 2);
    text += ':';
    AppendPadded(text, time.second, 2);
    text += '.';
    AppendPadded(text, time.millisecond, 3);
    text += 'Z';
    return text;
}

// The numbers must match UsageProductEvent in the header. An unknown number yields null, which the
// worker takes as a reason to drop the signal.
const char* ProductEventName(std::uint32_t value) noexcept
{
    switch (value)
    {
    case 1:
        return "source_added";
    case 2:
        return "source_removed";
    case 3:
        return "output_started";
    case 4:
        return "output_stopped";
    case 5:
        return "settings_saved";
    default:
        return nullptr;
    }
}

// A 2xx status alone is not enough: the body must also be JSON whose status is the number 1 or
// exactly "Ok". So {"status":1,"quota_limited":[]} is accepted, while the same answer with a
// non-empty list is not.
bool AcceptedResponse(const Platform::Network::HttpResponse& response)
{
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        return false;
    }
    Core::Security::JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(response.body, root, error, 4096))
    {
        return false;
    }
    // Either form of the field can refuse the batch, a non-empty list or a true flag. An empty
    // list or false falls through to the status test.
    if (const Core::Security::JsonValue* quota = root.Find("quota_limited"))
    {
        const auto* list = quota->ArrayValue();
        const auto* flag = quota->Boolean();
        if ((list != nullptr && !list->empty()) || (flag != nullptr && *flag))
        {
            return false;
        }
    }
    const Core::Security::JsonValue* status = root.Find("status");
    if (status == nullptr)
    {
        return false;
    }
    const auto* number = status->Integer();
    const auto* text = status->String();
    return (number != nullptr && *number == 1) || (text != nullptr && *text == "Ok");
}

// Allocated once and never deleted, so code that runs during static destruction at exit can still
// lock it. The override below is kept alive the same way and is only touched under this mutex.
std::mutex& EndpointMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::optional<UsageAnalyticsEndpoint>& EndpointOverride()
{
    static auto* value = new std::optional<UsageAnalyticsEndpoint>();
    return *value;
}

UsageAnalyticsEndpoint LoadPayloadEndpoint()
{
    const std::string text = ReadOperationsServicesDocument();
    return text.empty() ? UsageAnalyticsEndpoint{} : ParseOperationsServicesConfig(text);
}

} // namespace

UsageAnalyticsEndpoint ParseOperationsServicesConfig(std::string_view utf8)
{
    Core::Security::JsonValue root;
    std::wstring error;
    if (!Core::Security::ParseJson(utf8, root, error, 262144) || root.ObjectValue() == nullptr)
    {
        return {};
    }
    const Core::Security::JsonValue* origin = root.Find("analyticsOrigin");
    const Core::Security::JsonValue* key = root.Find("analyticsProjectKey");
    const std::string* originText = origin != nullptr ? origin->String() : nullptr;
    const std::string* keyText = key != nullptr ? key->String() : nullptr;
    std::wstring wideOrigin;
    // Origin and key stand or fall together: if either is missing or unusable, the caller gets an
    // empty endpoint, never a half-filled one.
    if (originText == nullptr || keyText == nullptr || keyText->size() != 48 ||
        !Core::Text::TryUtf8ToWide(*originText, wideOrigin) || wideOrigin.empty())
    {
        return {};
    }
    while (!wideOrigin.empty() && wideOrigin.back() == L'/')
    {
        wideOrigin.pop_back();
    }
    return UsageAnalyticsEndpoint{wideOrigin + L"/batch/", *keyText};
}

// The override wins while it is set. Otherwise the file is loaded on the first call that gets this
// far and kept, so later edits to it are not seen. The result is a copy, and a UsageAnalytics
// object keeps the endpoint it was built with, whatever the override does afterwards.
UsageAnalyticsEndpoint CurrentUsageAnalyticsEndpoint()
{
    std::lock_guard lock(EndpointMutex());
    if (EndpointOverride())
    {
        return *EndpointOverride();
    }
    static const UsageAnalyticsEndpoint payload = LoadPayloadEndpoint();
    return payload;
}

void SetUsageAnalyticsEndpointOverride(const UsageAnalyticsEndpoint* endpoint)
{
    std::lock_guard lock(EndpointMutex());
    if (endpoint != nullptr)
    {
        EndpointOverride() = *endpoint;
    }
    else
    {
        EndpointOverride().reset();
    }
}

UsageAnalytics::UsageAnalytics(Core::CoreSession& session, std::string version, HttpSender sender,
                               UsageAnalyticsEndpoint target, UsageAnalyticsClock clocks)
    : core(session), appVersion(std::move(version)), send(std::move(sender)), endpoint(std::move(target)),
      clock(std::move(clocks))
{
    // Started in the body, once the other members are built, because Run reads them from the new
    // thread straight away.
    worker = Core::Threading::JoiningThread([this](Core::Threading::StopToken stop) { Run(stop); });
}

UsageAnalytics::~UsageAnalytics()
{
    Stop();
}

// Ages, durations and session gaps are measured with this clock, so a change of the system time
// cannot distort them. The wall clock is used for event timestamps only.
std::int64_t UsageAnalytics::SteadyNow() const
{
    if (clock.steadyNanoseconds)
    {
        return clock.steadyNanoseconds();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t UsageAnalytics::WallNow() const
{
    if (clock.wallMicroseconds)
    {
        return clock.wallMicroseconds();
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each call opens a new generation, even when the consent value stays the same. A repeated call
// with true therefore still discards signals queued before it, cancels a running request and
// starts a new session.
void UsageAnalytics::SetEnabled(bool consent)
{
    if (stopped.load(std::memory_order_acquire))
    {
        return;
    }
    enabled.store(consent, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_acq_rel);
    queueChanged.notify_all();
}

// Runs on the caller's thread and hands the signal to the worker through the ring. Signals that
// arrive while collection is off or stopped are ignored without being counted; a busy lock, a full
// ring or a throwing clock counts as dropped.
void UsageAnalytics::Record(UsageSignalKind kind, std::uint32_t value, std::uint64_t surface) noexcept
{
    if (!enabled.load(std::memory_order_acquire) || stopped.load(std::memory_order_acquire))
    {
        return;
    }
    std::unique_lock lock(queueMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (count == kQueueCapacity)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Consent may have been withdrawn between the first test and taking the lock, so it is read
    // again before anything is written.
    if (!enabled.load(std::memory_order_acquire))
    {
        return;
    }
    try
    {
        // The free slot lies count places after head and wraps around: head 510 with 3 queued
        // gives 513 % 512, slot 1.
        QueuedUsageSignal& slot = slots[(head + count) % kQueueCapacity];
        slot.kind = static_cast<std::uint32_t>(kind);
        slot.value = value;
        slot.surface = surface;
        // The worker compares this stamp with the generation it has set up for, and drops the
        // signal if consent was set again in between.
        slot.generation = generation.load(std::memory_order_acquire);
        slot.wallTime = WallNow();
        slot.steadyTime = SteadyNow();
    }
    catch (...)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The slot becomes visible to the worker only here. If a clock threw above, the half-written
    // slot lies outside the counted range and is simply overwritten next time.
    ++count;
    queued.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    queueChanged.notify_one();
}

// Each counter is read on its own, so the numbers may not belong to one instant. The queued value
// is a running total of signals taken in, not the current queue length.
UsageAnalyticsDiagnostics UsageAnalytics::Diagnostics() const noexcept
{
    UsageAnalyticsDiagnostics diagnostics;
    diagnostics.enabled = enabled.load(std::memory_order_acquire);
    diagnostics.queued = queued.load(std::memory_order_relaxed);
    diagnostics.accepted = accepted.load(std::memory_order_relaxed);
    diagnostics.dropped = dropped.load(std::memory_order_relaxed);
    diagnostics.failures = failures.load(std::memory_order_relaxed);
    return diagnostics;
}

void UsageAnalytics::Stop()
{
    // Held until the join is over, so a second caller returns only after the worker has ended and
    // then finds nothing left to join.
    std::lock_guard stopping(stopMutex);
    stopped.store(true, std::memory_order_release);
    enabled.store(false, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_acq_rel);
    worker.RequestStop();
    // Wakes a worker that is waiting for signals or for its next retry; otherwise the join would
    // last until that wait timed out.
    queueChanged.notify_all();
    try
    {
        // Moving the worker out joins it here, outside the object's other state.
        Core::Threading::JoiningThread finished = std::move(worker);
    }
    catch (...)
    {
        failures.fetch_add(1, std::memory_order_relaxed);
    }
}

// True as soon as the work in hand belongs to the past: stop requested, consent off, or a newer
// generation even if consent is still on. Used before building events, between delivery attempts,
// during retry waits and as the request's cancel test.
bool UsageAnalytics::Interrupted(const Core::Threading::StopToken& stop, std::uint64_t handled) const noexcept
{
    return stop.StopRequested() || !enabled.load(std::memory_order_acquire) ||
           generation.load(std::memory_order_acquire) != handled;
}

// An exception leaving a thread would terminate the process, so it ends here as one failure. Both
// flags are then set so that Record ignores further signals and SetEnabled can no longer turn
// collection on.
void UsageAnalytics::Run(Core::Threading::StopToken stop) noexcept
{
    try
    {
        RunCollection(stop);
    }
    catch (...)
    {
        failures.fetch_add(1, std::memory_order_relaxed);
        enabled.store(false, std::memory_order_release);
        stopped.store(true, std::memory_order_release);
    }
}

// One round settles the identity for the current generation, takes up to 32 signals, turns them
// into events and delivers them before looking at the queue again. The locals need no lock because
// only this thread uses them.
void UsageAnalytics::RunCollection(Core::Threading::StopToken stop)
{
    // Equals the generation's initial value, so the stored identifier is neither read nor changed
    // until SetEnabled has been called.
    std::uint64_t handled = 1;
    std::string installationId;
    std::string sessionId;
    std::int64_t lastEventTime = 0;
    std::map<std::uint64_t, Surface> surfaces;
    const auto storeIdentifier = [this](const std::wstring& value)
    {
        Core::SettingSnapshot entry;
        entry.key = L"analytics.installationId";
        entry.value = Core::SettingValue::Text(value);
        return core.ApplySettingsAtomically({entry}, L"").Succeeded();
    };

    while (!stop.StopRequested())
    {
        const bool consent = enabled.load(std::memory_order_acquire);
        const std::uint64_t current = generation.load(std::memory_order_acquire);
        // Nothing may carry over between generations, so open pages, session and identifier are
        // cleared first. The stored identifier is then read in both cases: with consent to reuse
        // it, without consent to see whether there is one to erase.
        if (current != handled)
        {
            surfaces.clear();
            sessionId.clear();
            installationId.clear();
            Core::SettingValue stored;
            if (core.GetSettingValue(L"analytics.installationId", stored).Failed())
            {
                throw std::runtime_error("Analytics settings unavailable");
            }
            if (consent)
            {
                std::string utf8;
                // Text that cannot be converted is treated like a missing identifier and leads to
                // a new one.
                if (!Core::Text::TryWideToUtf8(stored.textValue, utf8))
                {
                    utf8.clear();
                }
                if (IsIdentifier(utf8))
                {
                    installationId = utf8;
                }
                else
                {
                    installationId = Uuid();
                    std::wstring wide(installationId.begin(), installationId.end());
                    // The new identifier must be stored before any event uses it; otherwise the
                    // next launch would appear as a different installation. A failed write
                    // therefore ends collection.
                    if (!storeIdentifier(wide))
                    {
                        throw std::runtime_error("Analytics identity persistence failed");
                    }
                }
            }
            else if (!stored.textValue.empty() && !storeIdentifier(L""))
            {
                failures.fetch_add(1, std::memory_order_relaxed);
            }
            handled = current;
        }

        std::vector<QueuedUsageSignal> signals;
        {
            std::unique_lock lock(queueMutex);
            const auto generationChanged = [&] { return generation.load(std::memory_order_acquire) != handled; };
            // With consent off, whatever is still in the ring is counted as dropped and the ring
            // is reset before the worker sleeps.
            if (!consent)
            {
                dropped.fetch_add(count, std::memory_order_relaxed);
                head = 0;
                count = 0;
                // SetEnabled notifies without holding queueMutex, so a wake-up can fall just
                // before the wait begins. The one second limit bounds the delay that causes.
                queueChanged.wait_for(lock, std::chrono::seconds(1),
                                      [&] { return stop.StopRequested() || generationChanged(); });
                continue;
            }
            if (count == 0)
            {
                queueChanged.wait_for(lock, std::chrono::seconds(1),
                                      [&] { return count > 0 || stop.StopRequested() || generationChanged(); });
                continue;
            }
            // The first signal does not go out at once: the worker gives others up to 250 ms to
            // join the batch, and less once 32 are waiting.
            queueChanged.wait_for(lock, std::chrono::milliseconds(250),
                                  [&]
                                  { return count > kBatchSize - 1 || stop.StopRequested() || generationChanged(); });
            while (count > 0 && signals.size() < kBatchSize)
            {
                const QueuedUsageSignal slot = slots[head];
                head = (head + 1) % kQueueCapacity;
                --count;
                // Signals of another generation are counted and skipped without using up room in
                // the batch.
                if (slot.generation != handled)
                {
                    dropped.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                signals.push_back(slot);
            }
        }
        if (Interrupted(stop, handled))
        {
            dropped.fetch_add(signals.size(), std::memory_order_relaxed);
            continue;
        }

        std::vector<std::string> events;
        for (const QueuedUsageSignal& signal : signals)
        {
            // Age is measured from Record, and exactly 600 s still passes. A page opening dropped
            // here never enters the surfaces map, so its later close finds no match and is
            // ignored.
            if (SteadyNow() - signal.steadyTime > 600 * kNanosecondsPerSecond)
            {
                dropped.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            std::string name;
            std::string_view label;
            std::optional<std::int64_t> duration;
            if (signal.kind == static_cast<std::uint32_t>(UsageSignalKind::ProductEvent))
            {
                const char* product = ProductEventName(signal.value);
                if (product == nullptr)
                {
                    dropped.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                name = product;
            }
            else
            {
                label = UsagePageLabel(signal.value);
                if (label.empty() || (signal.kind != static_cast<std::uint32_t>(UsageSignalKind::PageShown) &&
                                      signal.kind != static_cast<std::uint32_t>(UsageSignalKind::PageClosed)))
                {
                    dropped.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                const auto found = surfaces.find(signal.surface);
                if (signal.kind == static_cast<std::uint32_t>(UsageSignalKind::PageShown))
                {
                    // A repeated opening of the page already on the surface is no new view; it
                    // keeps the first opening time and is not counted as dropped.
                    if (found != surfaces.end() && found->second.pageId == signal.value)
                    {
                        continue;
                    }
                    // Only surfaces not yet in the map are refused at the limit; a known one can
                    // still move to another page.
                    if (found == surfaces.end() && surfaces.size() >= kSurfaceCapacity)
                    {
                        dropped.fetch_add(1, std::memory_order_relaxed);
                        continue;
                    }
                    // Replaces the previous page of the surface without a closing event. If page A
                    // gives way to page B, a late close of A no longer matches and is skipped
                    // below.
                    surfaces[signal.surface] = Surface{signal.value, signal.steadyTime};
                    name = "$screen";
                }
                else
                {
                    if (found == surfaces.end() || found->second.pageId != signal.value)
                    {
                        continue;
                    }
                    const std::int64_t elapsed = signal.steadyTime - found->second.shownAt;
                    // Nanoseconds to whole milliseconds: opened at 1000000000 and closed at
                    // 3500000000 gives 2500. A close stamped no later than its opening gives 0,
                    // not a negative duration.
                    duration = elapsed > 0 ? elapsed / 1000000 : 0;
                    surfaces.erase(found);
                    name = "screen_closed";
                }
            }
            // A gap of more than 30 minutes between two signals that became events starts a new
            // session. Dropped and ignored signals do not extend the old one, as the time is
            // updated only past this point.
            if (sessionId.empty() || signal.steadyTime - lastEventTime > 1800 * kNanosecondsPerSecond)
            {
                sessionId = Uuid();
            }
            lastEventTime = signal.steadyTime;

            std::string event = "{\"uuid\":\"" + Uuid() + "\",\"event\":\"" + name + "\",\"distinct_id\":\"" +
                                installationId + "\",\"timestamp\":\"" + TimestampText(signal.wallTime) +
                                "\",\"properties\":{\"$process_person_profile\":false,\"$session_id\":\"" + sessionId +
                                "\",\"$lib\":\"orvex-native\",\"app_version\":\"" +
                                Core::Security::EscapeJsonString(appVersion) + "\",\"$os\":\"" +
                                std::string(Platform::Foundation::CurrentOperatingSystemId()) + "\"";
            // The label is copied in as it stands, so entries of the page table must not need JSON
            // escaping. Product events have no label and leave the field out.
            if (!label.empty())
            {
                event += ",\"$screen_name\":\"";
                event += label;
                event += "\"";
            }
            if (duration)
            {
                event += ",\"duration_ms\":" + std::to_string(*duration);
            }
            // Closes the properties object and then the event itself.
            event += "}}";
            events.push_back(std::move(event));
        }
        if (events.empty())
        {
            continue;
        }

        // Built once, before the attempts, so a retry sends the same event UUIDs and timestamps as
        // the request before it.
        std::string document = "{\"api_key\":\"" + endpoint.projectKey + "\",\"batch\":[";
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            if (i != 0)
            {
                document += ',';
            }
            document += events[i];
        }
        document += "]}";

        bool delivered = false;
        for (std::uint32_t attempt = 0; attempt < 3; ++attempt)
        {
            if (Interrupted(stop, handled))
            {
                break;
            }
            Platform::Network::HttpRequest request;
            request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Post);
            request.url = endpoint.batchUrl;
            request.body = document;
            request.contentType = L"application/json";
            request.timeoutMilliseconds = 3000;
            request.maxResponseBytes = 4096;
            request.isCancelled = [this, stop, handled] { return Interrupted(stop, handled); };
            Platform::Network::HttpResponse response;
            // A sender that fails or throws counts like a failed exchange; one that
            // throws counts once more.
            bool responded = false;
            try
            {
                responded = send(request, response).code == Platform::Network::HttpResultCode::Success;
            }
            catch (...)
            {
                failures.fetch_add(1, std::memory_order_relaxed);
            }
            if (responded && AcceptedResponse(response))
            {
                delivered = true;
                break;
            }
            failures.fetch_add(1, std::memory_order_relaxed);
            // Another attempt follows only when there was no response or the status was 429 or
            // 5xx. A 400 ends the batch at once, and so does a 200 whose body was not accepted.
            if (attempt == 2 || (responded && response.statusCode < 500 && response.statusCode != 429))
            {
                break;
            }
            // Waits 2 s after the first attempt and 4 s after the second. The wait releases
            // queueMutex, so Record can go on filling the ring; its notifications do not end the
            // wait, because the predicate looks at interruption only.
            std::unique_lock lock(queueMutex);
            queueChanged.wait_for(lock, std::chrono::seconds(2LL << attempt),
                                  [&] { return Interrupted(stop, handled); });
        }
        // Counts events, not batches. A batch given up because of an interruption also ends as
        // dropped.
        if (delivered)
        {
            accepted.fetch_add(events.size(), std::memory_order_relaxed);
        }
        else
        {
            dropped.fetch_add(events.size(), std::memory_order_relaxed);
        }
    }
}

} // namespace Orvex::Native::Runtime::Ops
