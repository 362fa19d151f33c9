// The operations area of the application session: the operations service built
// before every other area, usage analytics with the saved consent and the saved
// diagnostics policy after the core session has opened, their stop after the drain,
// usage signals, operations results as runtime results and start-up message
// sanitizing.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/motion/session/MotionRemoteImageCache.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/ops/OperationsServiceHosts.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <array>
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

// Connects the operations service to the session's start-up and shutdown.
// AppendOperationsSessionRows registers the stages and steps, and the order numbers here place
// them among the rows of other areas. The first stage creates operationsService, and the settings
// stage then needs both it and the core session to apply the saved consent and diagnostics policy.
// Shutdown stops the workers but keeps the service object, which goes away in
// ResetOperationsService. The remaining functions convert results, clean start-up messages and
// collect hardware facts.
constexpr std::uint32_t kOperationsStartupOrder = 2;
constexpr std::uint32_t kOperationsSettingsOrder = 7;
constexpr std::uint32_t kOperationsShutdownOrder = 14;
// After the timing mark "Initial collection render state".
constexpr std::uint32_t kOperationsLateServicesOrder = 23;
// Right after the committed-state observer closes, before the workspace jobs stop.
constexpr std::uint32_t kReleaseUpdateStopOrder = 3;
// Right after the health snapshots stop.
constexpr std::uint32_t kImageCacheMaintenanceStopOrder = 15;

// Two codes change their meaning on the way: AlreadyRunning becomes Conflict and Stopped becomes
// TimedOut. A code without a case of its own becomes Failed.
RuntimeCode RuntimeCodeOf(Ops::OperationsCode code) noexcept
{
    switch (code)
    {
    case Ops::OperationsCode::Success:
        return RuntimeCode::Success;
    case Ops::OperationsCode::InvalidArgument:
        return RuntimeCode::InvalidArgument;
    case Ops::OperationsCode::AlreadyRunning:
        return RuntimeCode::Conflict;
    case Ops::OperationsCode::NotFound:
        return RuntimeCode::NotFound;
    case Ops::OperationsCode::Stopped:
        return RuntimeCode::TimedOut;
    case Ops::OperationsCode::Closing:
        return RuntimeCode::Closing;
    default:
        return RuntimeCode::Failed;
    }
}

// Leaves the output untouched on failure, so callers must check the result first. A setting stored
// as another kind is refused, not converted.
RuntimeResult ReadInt64Setting(const Core::CoreSession& core, std::wstring_view key, std::int64_t& value)
{
    Core::SettingValue setting;
    const Core::CoreResult read = core.GetSettingValue(key, setting);
    if (read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    if (setting.kind != Core::SettingValueKind::Int64)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core setting was not an int64 value.");
    }
    value = setting.int64Value;
    return RuntimeOk();
}

// Lower-cases ASCII letters only: the needles below are ASCII.
std::wstring LowerAsciiCopy(std::wstring_view text)
{
    std::wstring lowered(text);
    for (wchar_t& c : lowered)
    {
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return lowered;
}

// Replaces every occurrence left to right, resuming behind the inserted text.
void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty())
    {
        return;
    }
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::wstring::npos)
    {
        text.replace(position, from.size(), to);
        // Skipping the inserted text keeps the loop finite when the replacement contains the
        // search text. Replacing "a" with "ba" would otherwise find its own "a" again and again.
        position += to.size();
    }
}

} // namespace

RuntimeResult OperationsResultToRuntimeStatus(const Ops::OperationsResult& result)
{
    std::wstring message = result.messageKey.empty() ? result.message : UiMessage(result.messageKey);
    // A success that carries a message isn't shortened to a plain success; it goes on below so
    // that the text reaches the caller.
    if (result.Succeeded() && message.empty())
    {
        return RuntimeOk();
    }
    return MakeResult(RuntimeCodeOf(result.code), std::move(message));
}

// Works in two steps. One technical fragment anywhere replaces the whole message with a general
// sentence; otherwise only the internal component names are swapped for readable ones. An empty
// message stays empty.
std::wstring SanitizeStartupMessage(std::wstring message)
{
    if (message.empty())
    {
        return message;
    }
    // Entries must be written in lower case, because they are searched for in a lower-cased copy
    // and a capital letter would never match. A message with the path C:\Temp matches the first
    // entry, and one with a web address matches the third.
    static constexpr std::array<std::wstring_view, 8> kTechnical = {
        L":\\", L"\\\\", L"://", L"exception", L"getlasterror", L"hresult", L"win32", L"abi contract"};
    const std::wstring lowered = LowerAsciiCopy(message);
    for (std::wstring_view needle : kTechnical)
    {
        if (lowered.find(needle) != std::wstring::npos)
        {
            return L"OrvexStudio could not start this service. Open diagnostic reports for details.";
        }
    }
    // Order matters, with longer names before the shorter ones they contain. "Native Output
    // coordinator failed" becomes "Output failed"; with the "Native Output" row first it would
    // become "Output coordinator failed". The two general rows must stay last, or "Native Core"
    // would turn into "Orvex Core". Matching is case-sensitive, which is why Motion has two rows.
    static constexpr std::array<std::pair<std::wstring_view, std::wstring_view>, 16> kNames = {{
        {L"Native Operations", L"Operations"},
        {L"Native Runtime", L"Orvex session"},
        {L"Native Core", L"Core"},
        {L"Native Graphics", L"Graphics"},
        {L"Native Audio", L"Audio"},
        {L"Native Output coordinator", L"Output"},
        {L"Native Output", L"Output"},
        {L"Native Integrations", L"Integrations"},
        {L"Native Source Provider", L"Source provider"},
        {L"Native Motion", L"Motion"},
        {L"native Motion", L"Motion"},
        {L"Native Browser", L"Browser"},
        {L"Native Camera", L"Camera"},
        {L"Native Game Capture", L"Game Capture"},
        {L"native ", L"Orvex "},
        {L"Native ", L"Orvex "},
    }};
    for (const auto& [from, to] : kNames)
    {
        ReplaceAll(message, from, to);
    }
    return message;
}

// The member is assigned only once the service has been built. If construction throws, it keeps
// its earlier value, and the exception is left to the start-up stage that called this method.
void ApplicationSession::StartOperationsService(StartupContext&)
{
    Ops::OperationsServiceConfig config;
    config.applicationRoot = payloadRoot;
    config.arguments = arguments;
    config.productName = L"OrvexStudio";
    config.productVersion = L"2.0.1.0";
    const Ops::OperationsServiceHosts hosts = Ops::CurrentOperationsServiceHosts();
    config.productWebsiteOrigin = hosts.productWebsiteOrigin;
    config.spdxNamespaceOrigin = hosts.spdxNamespaceOrigin;
    operationsService = std::make_unique<Ops::OperationsService>(std::move(config));
}

void ApplicationSession::StartOperationsAnalyticsAndPolicy(StartupContext& context)
{
    // Returns without reporting a failure when either service is absent, because there is nothing
    // to apply the settings from or to.
    if (!coreSession || !operationsService)
    {
        return;
    }
    // Analytics is started first, and the saved consent is then applied to it. A diagnostics
    // policy that fails afterwards is reported and logged, but analytics isn't stopped for it.
    operationsService->StartUsageAnalytics(*coreSession);
    ApplyUsageAnalyticsConsentFromCore();
    if (ApplyDiagnosticsPolicyFromCore().Failed())
    {
        context.Fail(StartupArea::Operations, L"Diagnostic services could not apply the saved settings.");
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"Diagnostics",
                                                     L"Saved diagnostic settings could not be applied during startup.");
    }
}

// Consent counts as given only when the setting can be read, is a Boolean and is true. A missing
// setting, a text value or an exception all end as false.
void ApplicationSession::ApplyUsageAnalyticsConsentFromCore() noexcept
{
    if (!operationsService)
    {
        return;
    }
    bool consent = false;
    try
    {
        if (coreSession)
        {
            Core::SettingValue value;
            if (coreSession->GetSettingValue(L"analytics.enabled", value).Succeeded() &&
                value.kind == Core::SettingValueKind::Boolean)
            {
                consent = value.booleanValue;
            }
        }
    }
    catch (...)
    {
        consent = false;
    }
    // Kept apart from the read above, so that a failed read still sends false to the service.
    // Nothing may escape, because an exception leaving a noexcept method ends the process.
    try
    {
        operationsService->SetUsageAnalyticsEnabled(consent);
    }
    catch (...)
    {
    }
}

// Applies all or nothing: the service receives a policy only when every value has been read and is
// in range. On an earlier return it isn't called, so one bad setting doesn't change the others.
RuntimeResult ApplicationSession::ApplyDiagnosticsPolicyFromCore()
{
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (!operationsService)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Operations service is unavailable.");
    }
    Ops::DiagnosticsPolicy policy;
    std::wstring levelText;
    std::int64_t interval = 0;
    std::int64_t size = 0;
    std::int64_t retention = 0;
    // The chain stops at the first failure, and its order counts: the level text must be read
    // before it can be parsed.
    const bool read =
        ReadCoreBooleanSetting(*coreSession, L"diagnostics.enabled", policy.enabled).Succeeded() &&
        ReadCoreBooleanSetting(*coreSession, L"diagnostics.healthSnapshots.enabled", policy.healthSnapshotsEnabled)
            .Succeeded() &&
        ReadCoreTextSetting(*coreSession, L"diagnostics.logLevel", levelText).Succeeded() &&
        Ops::TryParseDiagnosticLogLevel(levelText, policy.logLevel) &&
        ReadInt64Setting(*coreSession, L"diagnostics.healthSnapshotIntervalSeconds", interval).Succeeded() &&
        ReadInt64Setting(*coreSession, L"diagnostics.maxLogFileSizeMegabytes", size).Succeeded() &&
        ReadInt64Setting(*coreSession, L"diagnostics.logRetentionDays", retention).Succeeded();
    // Limits are inclusive: 5 to 3600 seconds, 1 to 1024 megabytes and 1 to 3650 days. An interval
    // of 4 rejects the whole policy instead of being raised to 5.
    if (!read || interval < 5 || interval > 3600 || size < 1 || size > 1024 || retention < 1 || retention > 3650)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.6c1d4ea401742244"));
    }
    // The range check above makes these casts lossless, since no negative or oversized value gets
    // this far.
    policy.healthSnapshotIntervalSeconds = static_cast<std::uint32_t>(interval);
    policy.maxLogFileSizeMegabytes = static_cast<std::uint32_t>(size);
    policy.logRetentionDays = static_cast<std::uint32_t>(retention);
    return OperationsResultToRuntimeStatus(operationsService->UpdateDiagnosticsPolicy(policy));
}

// Stops the background work but leaves the service object in place, so calls through
// operationsService stay possible until ResetOperationsService runs.
void ApplicationSession::StopOperationsWorkers() noexcept
{
    if (!operationsService)
    {
        return;
    }
    try
    {
        operationsService->StopUsageAnalytics();
        operationsService->StopHealthSnapshots();
    }
    catch (...)
    {
    }
}

void ApplicationSession::ResetOperationsService() noexcept
{
    operationsService.reset();
}

void ApplicationSession::RecordUsageSignal(std::uint32_t kind, std::uint32_t value, std::uint64_t surface) noexcept
{
    // Signals that arrive before the service is created or after it is reset are dropped without
    // notice.
    if (operationsService)
    {
        operationsService->RecordUsageSignal(static_cast<Ops::UsageSignalKind>(kind), value, surface);
    }
}

// Gathers graphics and display facts as label and text pairs. A stop request returns the facts
// collected so far, and a part that can't be enumerated adds an "Unavailable" row, so one failure
// doesn't lose the rest.
std::vector<Platform::Foundation::HardwareDiagnosticFact>
ApplicationSession::CollectHardwareDiagnosticFacts(Core::Threading::StopToken stop) const
{
    using Fact = Platform::Foundation::HardwareDiagnosticFact;
    std::vector<Fact> facts;
    // The mutex is polled once a millisecond rather than waited for, so a stop request can end the
    // wait. A blocking lock would hold this thread until the owner let go, even after a stop.
    std::unique_lock lock(lifecycleMutex, std::defer_lock);
    while (!lock.try_lock())
    {
        if (stop.StopRequested())
        {
            return facts;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // During destruction the graphics session is left out. The facts about the active device are
    // then missing, but adapters and displays are still listed.
    Graphics::GraphicsSession* graphics = destroying ? nullptr : graphicsSession.get();
    // Released before the graphics call and the enumerations, so that slow work doesn't keep the
    // lifecycle mutex busy.
    lock.unlock();

    // Lives until the method returns, so the lease is still held while the adapters are compared
    // with it. Without a graphics session it keeps its default values.
    Core::GpuContextLease lease;
    if (graphics != nullptr)
    {
        lease = graphics->AcquireNativeGpuContext();
    }
    const bool holdsDevice = lease.deviceOwner != nullptr && lease.context.device != nullptr;
    // A backend number without a case adds no row, so the fact is left out instead of being shown
    // as unknown.
    switch (lease.context.backend)
    {
    case 1:
        facts.push_back({L"Active graphics backend", L"Direct3D 11"});
        break;
    case 2:
        facts.push_back({L"Active graphics backend", L"Vulkan"});
        break;
    case 3:
        facts.push_back({L"Active graphics backend", L"Metal"});
        break;
    default:
        break;
    }
    if (holdsDevice)
    {
        facts.push_back({L"Active graphics capability level", std::to_wstring(lease.context.adapterValue)});
    }
    try
    {
        // Takes four bits at a time from the low end and puts each digit in front: 0x1a2 gives
        // "2", then "a2", then "1a2". The loop body runs at least once, so 0 gives "0" and not an
        // empty text. Leading zeros aren't added.
        const auto hex = [](std::uint32_t value)
        {
            constexpr wchar_t kDigits[] = L"0123456789abcdef";
            std::wstring text;
            do
            {
                text.insert(text.begin(), kDigits[value & 0xF]);
                value >>= 4;
            } while (value != 0);
            return text;
        };
        for (const Graphics::GraphicsAdapterInfo& adapter : Graphics::GraphicsDevice::EnumerateHardwareAdapters())
        {
            if (stop.StopRequested())
            {
                return facts;
            }
            // Backend, reserved identity and registry id must all match the leased adapter.
            // Without a held device no adapter is marked as active.
            const bool active = holdsDevice && adapter.backend == lease.context.adapter.backend &&
                                adapter.reservedIdentity == lease.context.adapter.reservedIdentity &&
                                adapter.registryId == lease.context.adapter.registryId;
            // The index is raised by one for display, so index 0 is shown as "Graphics adapter 1".
            std::wstring label = L"Graphics adapter " + std::to_wstring(adapter.adapterIndex + 1);
            if (active)
            {
                label += L" (active)";
            }
            facts.push_back({std::move(label),
                             adapter.name + L" | PCI vendor " + hex(adapter.pciVendorId) + L", device " +
                                 hex(adapter.pciDeviceId) + L" | Graphics memory bytes " +
                                 std::to_wstring(adapter.graphicsMemoryBytes) + L" | Shared system memory bytes " +
                                 std::to_wstring(adapter.sharedSystemMemoryBytes)});
        }
    }
    catch (...)
    {
        // Adapters listed before the exception keep their rows, and this one is added after them.
        facts.push_back({L"Graphics adapter enumeration", L"Unavailable"});
    }
    // Last check for a stop request; once the display enumeration begins, it runs to its end.
    if (stop.StopRequested())
    {
        return facts;
    }
    try
    {
        for (const Media::Capture::DisplayTargetDescriptor& display :
             Media::Capture::CaptureCatalog::EnumerateDisplays())
        {
            facts.push_back({display.isMain ? L"Primary capture display" : L"Capture display",
                             std::to_wstring(display.width) + L" x " + std::to_wstring(display.height)});
        }
    }
    catch (...)
    {
        facts.push_back({L"Capture display enumeration", L"Unavailable"});
    }
    return facts;
}

void AppendOperationsSessionRows(ApplicationSessionTables& tables)
{
    // The only stage here with an area, a failure message and a reset action, because it creates
    // an object that has to be taken down again. The other two work on services that already
    // exist.
    StartupStage service;
    service.order = kOperationsStartupOrder;
    service.name = L"Operations service";
    service.area = StartupArea::Operations;
    service.onException = StartupFailurePolicy::Record;
    service.failureMessage = L"Operations could not start.";
    service.run = [](StartupContext& context) { context.Session().StartOperationsService(context); };
    service.reset = [](ApplicationSession& session) { session.ResetOperationsService(); };
    tables.startup.push_back(std::move(service));

    StartupStage settings;
    settings.order = kOperationsSettingsOrder;
    settings.name = L"Usage analytics and diagnostics policy";
    // This policy concerns exceptions only. A diagnostics policy that can't be applied is reported
    // by the method itself through the context.
    settings.onException = StartupFailurePolicy::Swallow;
    settings.run = [](StartupContext& context) { context.Session().StartOperationsAnalyticsAndPolicy(context); };
    tables.startup.push_back(std::move(settings));

    StartupStage late;
    late.order = kOperationsLateServicesOrder;
    late.name = L"Health snapshots and release updates";
    late.onException = StartupFailurePolicy::Swallow;
    late.run = [](StartupContext& context) { context.Session().StartOperationsLateServices(context); };
    tables.startup.push_back(std::move(late));

    ShutdownStep releaseUpdates;
    releaseUpdates.order = kReleaseUpdateStopOrder;
    releaseUpdates.name = L"Release update service";
    // The one step here that runs before the drain; the other two wait until after it.
    releaseUpdates.phase = ShutdownPhase::BeforeDrain;
    releaseUpdates.run = [](ApplicationSession& session) { session.StopReleaseUpdateService(); };
    tables.shutdown.push_back(std::move(releaseUpdates));

    ShutdownStep stop;
    stop.order = kOperationsShutdownOrder;
    stop.name = L"Usage analytics and health snapshots";
    stop.phase = ShutdownPhase::AfterDrain;
    stop.run = [](ApplicationSession& session) { session.StopOperationsWorkers(); };
    tables.shutdown.push_back(std::move(stop));

    ShutdownStep imageCache;
    imageCache.order = kImageCacheMaintenanceStopOrder;
    imageCache.name = L"Motion image cache maintenance";
    imageCache.phase = ShutdownPhase::AfterDrain;
    imageCache.run = [](ApplicationSession& session)
    {
        // Either pointer may be null, in which case there is no maintenance to stop. The catch
        // below keeps an exception from leaving this step.
        if (Motion::MotionSession* motion = session.MotionSession())
        {
            if (Motion::Sources::MotionRemoteImageCache* cache = motion->RemoteImageCache())
            {
                try
                {
                    cache->StopMaintenance();
                }
                catch (...)
                {
                }
            }
        }
    };
    tables.shutdown.push_back(std::move(imageCache));
}

} // namespace Orvex::Native::Runtime
