/*
 * Implements browser, PTZ preview and presentation sources on top of BrowserProcessBroker. Show
 * validates the settings, and Activate leaves the slow host start to a worker thread, which
 * retries, catches up with settings changed meanwhile and then starts a monitor thread that
 * restarts a failed host. stateMutex_ guards flags, settings and health, while brokerMutex_
 * serializes broker calls. Cancellation callbacks take stateMutex_ under brokerMutex_, so the
 * broker lock must not be requested while the state lock is held. Hide, Deactivate and Destroy end
 * the worker, the monitor and the host in that order. The factories at the end validate settings
 * and create the instances.
 */
#include "runtime/browser/BrowserProvider.h"

#include "browser-common/BrowserKeyCodes.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "foundation/text/WideClasses.h"
#include "runtime/browser/BrowserHostLaunchPlan.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "runtime/browser/BrowserPtzControl.h"
#include "runtime/browser/BrowserResult.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/browser/PresentationDocument.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/ops/CrashDumpService.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Orvex::Native::Browser
{
namespace
{

using Runtime::Providers::MakeLocalizedProviderResult;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderCatalogEntry;
using Runtime::Providers::SourceProviderCommand;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderHealthSnapshot;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr std::uint32_t kPresentationSourceType = 80;
constexpr std::uint32_t kPtzSourceType = 41;
constexpr std::int64_t kStopTimeoutMilliseconds = 2000;
constexpr std::int64_t kReadyTimeoutMilliseconds = 5000;
// Counts retries after the first attempt, so a start is tried four times at most, with pauses of
// 250, 500 and 1000 ms between the tries.
constexpr std::uint32_t kStartupRetries = 3;
// Restarts the monitor may make before it gives up. The count goes back to zero once a host has
// stayed healthy for kHealthyReset.
constexpr std::uint32_t kAutomaticRestartLimit = 3;
// Time between two looks at the host; a stop request wakes the monitor earlier.
constexpr auto kRecoveryPoll = std::chrono::milliseconds(250);
constexpr auto kHealthyReset = std::chrono::seconds(10);

// Either the type value or the provider key is enough to make a source a PTZ source.
bool IsPtzKind(std::uint32_t sourceType, std::wstring_view providerKey)
{
    return sourceType == kPtzSourceType || providerKey == kPtzBrowserProviderKey;
}

// The page of a PTZ source is its camera's preview, at the first permission level.
void ApplyPtzPage(BrowserSourceSettings& browser, const PtzSourceSettings& ptz)
{
    browser.localFile = false;
    browser.url = TrimSetting(ptz.previewAddress);
    browser.localFilePath.clear();
    browser.customCss.clear();
    browser.pagePermissionLevel = BrowserPagePermissionLevel::ReadStatus;
    // With mixer audio off, a PTZ source can start its preview without an audio sink.
    browser.controlAudioViaMixer = false;
}

// Must run after ApplyPtzPage, which can leave the address empty. A local file setting is left
// alone even when the address is empty.
void ApplyBlankPage(BrowserSourceSettings& browser, bool allowBlankPage)
{
    if (allowBlankPage && !browser.localFile && browser.url.empty())
    {
        browser.url = kBrowserBlankUrl;
    }
}

// An address made only of white space counts as no preview, because it is trimmed first.
bool HasPreview(const PtzSourceSettings& ptz)
{
    return !TrimSetting(ptz.previewAddress).empty();
}

// The first non-empty text value under this key wins; an empty one is skipped as if it were not
// set.
std::filesystem::path PackageRootSetting(const SourceProviderSettings& settings, const std::filesystem::path& fallback)
{
    for (const auto& setting : settings)
    {
        if (setting.key == L"browserPackageRoot" && setting.kind == SourceProviderSettingKind::Text &&
            !setting.textValue.empty())
        {
            return Core::Paths::FromWideText(setting.textValue);
        }
    }
    return fallback;
}

// Lists the settings that take a new host process to change. Size, frame rate, style sheet,
// address and refresh changes are sent to the running host by DispatchLiveSettingsUpdate.
bool HostCompatible(const BrowserSourceSettings& left, const std::filesystem::path& leftRoot,
                    const BrowserSourceSettings& right, const std::filesystem::path& rightRoot)
{
    return leftRoot == rightRoot && left.browserPanel == right.browserPanel &&
           left.controlAudioViaMixer == right.controlAudioViaMixer &&
           left.pagePermissionLevel == right.pagePermissionLevel;
}

// Comparing effective rates avoids needless updates: turning off a custom rate of 30 changes
// nothing for the host.
std::uint32_t EffectiveFrameRate(const BrowserSourceSettings& settings)
{
    return settings.useCustomFrameRate ? settings.fps : 30;
}

// Swallows every exception because building the text can throw, and an exception leaving one of
// the background threads would end the program.
void LogBrowserProviderFailure(const wchar_t* stage, const BrowserResult& result) noexcept
{
    try
    {
        const std::wstring text = std::wstring(stage) + L" failed (browser=" +
                                  std::to_wstring(static_cast<std::int32_t>(result.code)) + L", native=" +
                                  std::to_wstring(result.nativeCode) + L").";
        Runtime::Ops::CrashDumpService::AppendDiagnosticEvent(L"BrowserProvider", text);
    }
    catch (...)
    {
    }
}

// Clears the detail and the native code so that those of an earlier failure do not stay beside the
// new message. For an instance's own health the caller holds stateMutex_.
void SetHealth(SourceProviderHealthSnapshot& health, SourceProviderHealthState state, std::wstring_view key)
{
    health.state = state;
    Runtime::Providers::SetProviderHealthMessage(health, key);
    health.detail.clear();
    health.nativeCode = 0;
}

// Same as SetHealth but for ready-made text, which is stored with an empty message key.
void SetHealthText(SourceProviderHealthSnapshot& health, SourceProviderHealthState state, std::wstring text)
{
    health.state = state;
    Runtime::Providers::SetProviderHealthText(health, std::move(text), {});
    health.detail.clear();
    health.nativeCode = 0;
}

SourceProviderResult Localized(OrvexRuntimeStatusCode code, std::wstring_view key)
{
    return MakeLocalizedProviderResult(code, key);
}

// One source and its host. The lifecycle calls assign and join startupThread_ outside the locks,
// so the owner must not run two of them at the same time on one instance.
class BrowserProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    // Only reads settings; no process or thread is started. isPtz_ is computed from sourceType_
    // and providerKey_, which works because both are declared, and so initialized, before it.
    BrowserProviderInstance(const SourceProviderCreateContext& context, const BrowserRuntimeConfig& config,
                            bool allowBlankPage)
        : context_(context),
          identity_(context.source, context.source.source_type_value == kPresentationSourceType ? 0x11u : 0x17u, 1,
                    context.source.source_type_value == kPresentationSourceType ? 0u : 4u),
          sourceId_(context.source.id), providerKey_(context.source.provider_key),
          sourceType_(context.source.source_type_value),
          settings_(BrowserSourceSettingsFromProviderSettings(context.settings)),
          ptzSettings_(PtzSourceSettingsFromProviderSettings(context.settings)),
          configuredPackageRoot_(config.packageRoot),
          packageRoot_(PackageRootSetting(context.settings, config.packageRoot)), allowBlankPage_(allowBlankPage),
          isPtz_(IsPtzKind(sourceType_, providerKey_)), shareCookies_(config.shareCookies)
    {
        // A document that cannot be configured does not make construction fail. The result is
        // kept, and Show returns it.
        if (sourceType_ == kPresentationSourceType)
        {
            presentationDocument_ = std::make_unique<PresentationDocument>();
            presentationResult_ = presentationDocument_->Configure(context.settings, settings_);
        }
        if (isPtz_)
        {
            ApplyPtzPage(settings_, ptzSettings_);
        }
        ApplyBlankPage(settings_, allowBlankPage_);
        SetHealth(health_, SourceProviderHealthState::Ready,
                  isPtz_ ? L"status.0374440c21afa3a8" : L"status.74bed7c1560dd95c");
    }

    ~BrowserProviderInstance() override
    {
        // The order matters: the worker can start the monitor, and the monitor can restart the
        // host, so each is ended before what it could bring back. Both threads must be joined,
        // since destroying a joinable std::thread terminates the program.
        StopStartupWorker();
        StopRecoveryMonitor();
        StopHost();
    }

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override
    {
        return identity_.Describe();
    }

    // The sink is not owned. It is handed to the host with the next start request, so attaching a
    // different one does not reach a host that is already running.
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override
    {
        std::lock_guard lock(stateMutex_);
        videoSink_ = &sink;
    }

    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override
    {
        std::lock_guard lock(stateMutex_);
        audioSink_ = &sink;
    }

    void DetachSinks() noexcept override
    {
        // Forgets the pointers for later starts only. A running host got its sinks with its start
        // request and is not told here.
        std::lock_guard lock(stateMutex_);
        videoSink_ = nullptr;
        audioSink_ = nullptr;
    }

    SourceProviderHealthSnapshot Health() const override
    {
        std::lock_guard lock(stateMutex_);
        return health_;
    }

    SourceProviderResult Show() override;
    SourceProviderResult Hide() override;
    SourceProviderResult Activate() override;
    SourceProviderResult Deactivate() override;
    SourceProviderResult UpdateSettings(const SourceProviderSettings& settings,
                                        const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    SourceProviderResult ExecuteCommand(const SourceProviderCommand& command) override;
    bool TryGetBrowserSnapshot(Runtime::Providers::SourceProviderBrowserSnapshot& out) const override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override;
    SourceProviderResult Destroy() override;

private:
    // Only a PTZ source can be without a page. As with the other names ending in Locked, the
    // caller holds stateMutex_.
    bool HasPageLocked() const { return !isPtz_ || HasPreview(ptzSettings_); }
    bool SinksMissingLocked() const
    {
        // Video is required for every host start, an audio sink only when the page's sound goes
        // through the mixer.
        return videoSink_ == nullptr || (audioSink_ == nullptr && settings_.controlAudioViaMixer);
    }
    // Tells a worker whether its start is still wanted: no newer start or stop has taken over and
    // the source is still shown and active.
    bool CurrentLocked(std::uint64_t generation) const
    {
        return startGeneration_ == generation && !cancelStartup_ && !destroyed_ && shown_ && active_;
    }
    void FinishLocked(std::uint64_t generation)
    {
        // An outdated worker must not clear a flag that may belong to a later start, but it still
        // reports itself finished so that its thread can be joined.
        if (startGeneration_ == generation && !cancelStartup_)
        {
            starting_ = false;
        }
        startupFinished_ = true;
    }

    void ReapStartupWorker();
    BrowserProcessStartRequest BuildStartRequestLocked() const;
    void BrowserStartupWorker(BrowserProcessStartRequest request, BrowserSourceSettings started,
                              std::filesystem::path startedRoot, std::uint64_t generation);
    void CompleteStartupWorkerFailure(std::uint64_t generation, const BrowserResult& result, bool stopHost);
    SourceProviderResult DispatchLiveSettingsUpdate(const BrowserSourceSettings& previous,
                                                    const BrowserSourceSettings& next);
    void StartRecoveryMonitorLocked(std::unique_lock<std::mutex>& lock);
    void RecoveryMonitorLoop();
    void StopStartupWorker();
    void StopRecoveryMonitor();
    // Must be called without stateMutex_: a start in progress holds brokerMutex_ and asks for
    // stateMutex_ in its cancellation check, so waiting here with it would deadlock. The result is
    // ignored.
    void StopHost()
    {
        std::lock_guard broker(brokerMutex_);
        broker_.Stop(kStopTimeoutMilliseconds);
    }
    // Returns the result it was given, so a caller can record a failure and return it in one
    // statement. The flags are not changed here; callers clear active_ themselves where needed.
    SourceProviderResult MarkFailedLocked(SourceProviderResult result)
    {
        health_.state = SourceProviderHealthState::Failed;
        Runtime::Providers::SetProviderHealthText(health_, result.message, result.messageKey);
        health_.detail = result.technicalDetail;
        health_.nativeCode = 0;
        return result;
    }
    SourceProviderResult MarkFailed(SourceProviderResult result)
    {
        std::lock_guard lock(stateMutex_);
        return MarkFailedLocked(std::move(result));
    }
    SourceProviderResult ExecutePtz(const SourceProviderCommand& command);
    SourceProviderResult CallBroker(const SourceProviderCommand& command);

    SourceProviderCreateContext context_;
    Media::Sources::ProviderIdentity identity_;
    std::wstring sourceId_;
    std::wstring providerKey_;
    std::uint32_t sourceType_ = 0;
    BrowserSourceSettings settings_;
    // Guards the presentation document and its last result. Being separate, it lets Health answer
    // while a document is being configured.
    std::mutex presentationMutex_;
    // Null for every source type except presentations.
    std::unique_ptr<PresentationDocument> presentationDocument_;
    BrowserResult presentationResult_;
    PtzSourceSettings ptzSettings_;
    // The root from the runtime configuration, kept so that an update without a package root
    // setting falls back to it and not to the previous override.
    std::filesystem::path configuredPackageRoot_;
    std::filesystem::path packageRoot_;
    bool allowBlankPage_ = false;
    bool isPtz_ = false;
    bool shareCookies_ = true;
    mutable std::mutex stateMutex_;
    // Held for a whole host start, which can take seconds; commands and snapshots wait for it
    // during that time.
    mutable std::mutex brokerMutex_;
    // Wakes both the worker's pause between retries and the monitor's poll, hence notify_all.
    std::condition_variable wakeCondition_;
    std::thread startupThread_;
    std::thread recoveryThread_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    SourceProviderHealthSnapshot health_;
    BrowserProcessBroker broker_;
    // Raised by Activate and by StopStartupWorker. A worker remembers the number it was started
    // with and treats any other value as a sign that it is outdated.
    std::uint64_t startGeneration_ = 0;
    std::uint32_t restartAttempts_ = 0;
    bool shown_ = false;
    // Raised with every stored settings change, so the worker can tell whether new settings
    // arrived while it was sending the previous ones.
    std::uint64_t settingsRevision_ = 0;
    bool active_ = false;
    bool destroyed_ = false;
    // True from Activate until the worker succeeds, fails or is stopped; commands are refused
    // meanwhile.
    bool starting_ = false;
    // Set by the worker under the lock as its last action, so that joining it afterwards takes no
    // noticeable time.
    bool startupFinished_ = false;
    bool cancelStartup_ = false;
    bool stopRecovery_ = false;
    // Set by the monitor when it ends by itself, so the next start joins it and starts
    // a new one: every successful start must have a running monitor.
    bool recoveryEnded_ = false;
};

// Joins a worker that has already finished and leaves a running one alone, so the caller does not
// wait for a start in progress.
void BrowserProviderInstance::ReapStartupWorker()
{
    {
        std::lock_guard lock(stateMutex_);
        if (!startupFinished_ || !startupThread_.joinable())
        {
            return;
        }
    }
    // Joined outside the lock so that other threads are not held up while the worker winds down.
    startupThread_.join();
    std::lock_guard lock(stateMutex_);
    startupFinished_ = false;
}

// Builds from the current settings, sinks and package root, so the caller must hold stateMutex_.
// The cancellation check and the callbacks stay unset; the two threads add their own check.
BrowserProcessStartRequest BrowserProviderInstance::BuildStartRequestLocked() const
{
    BrowserProcessStartRequest request;
    request.launchPlan = BuildBrowserHostLaunchPlan(packageRoot_, settings_, sourceId_);
    if (!shareCookies_)
    {
        request.launchPlan.arguments.emplace_back(L"--orvex-isolate-browser-cookies");
    }
    request.sourceId = sourceId_;
    request.videoSink = videoSink_;
    request.audioSink = audioSink_;
    request.readyTimeoutMilliseconds = kReadyTimeoutMilliseconds;
    return request;
}

// Checks settings and package and marks the source visible; the host is not started until
// Activate.
SourceProviderResult BrowserProviderInstance::Show()
{
    {
        std::lock_guard lock(presentationMutex_);
        if (presentationDocument_ && presentationResult_.Failed())
        {
            return FromBrowserResult(presentationResult_);
        }
    }
    ReapStartupWorker();
    bool hasPage = false;
    BrowserSourceSettings settings;
    std::filesystem::path root;
    {
        // Copies what the checks need, because they look at files and should not hold up threads
        // waiting for the state lock.
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_CLOSING, L"native.f2547f723b6539c5");
        }
        hasPage = HasPageLocked();
        settings = settings_;
        root = packageRoot_;
    }
    if (const BrowserResult valid = ValidateBrowserSourceSettings(settings); valid.Failed())
    {
        return MarkFailed(FromBrowserResult(valid));
    }
    if (hasPage)
    {
        if (const BrowserResult package = ValidateBrowserPackage(BuildBrowserPackageProbe(root)); package.Failed())
        {
            LogBrowserProviderFailure(L"Show package validation", package);
            return MarkFailed(FromBrowserResult(package));
        }
    }
    std::lock_guard lock(stateMutex_);
    // Asked again because the lock was released during the checks and the source may have been
    // destroyed in between.
    if (destroyed_)
    {
        return Localized(ORVEX_RUNTIME_STATUS_CLOSING, L"native.BrowserProvider.80eb83d95e19");
    }
    shown_ = true;
    if (hasPage)
    {
        SetHealth(health_, SourceProviderHealthState::Visible,
                  isPtz_ ? L"status.21088597721b1333" : L"status.BrowserProvider.0f9703379e0e");
    }
    else
    {
        SetHealth(health_, SourceProviderHealthState::Ready, L"status.bf56d59d040a0cd2");
    }
    return OkProviderResult();
}

// Success only means that the start is under way. A later failure appears in Health and clears
// active_, so that Activate can be called again.
SourceProviderResult BrowserProviderInstance::Activate()
{
    ReapStartupWorker();
    BrowserProcessStartRequest request;
    BrowserSourceSettings started;
    std::filesystem::path startedRoot;
    std::uint64_t generation = 0;
    {
        std::unique_lock lock(stateMutex_);
        // Show must have succeeded first.
        if (!shown_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.f2d8b6af59db1e2e");
        }
        // A repeated call is accepted and changes nothing.
        if (active_ || starting_)
        {
            return OkProviderResult();
        }
        // A PTZ source without a preview goes live with no host. Its camera commands work without
        // one, and a later settings update can start the preview.
        if (!HasPageLocked())
        {
            active_ = true;
            SetHealth(health_, SourceProviderHealthState::Live, L"status.25f257ad72121f47");
            return OkProviderResult();
        }
        if (videoSink_ == nullptr)
        {
            return MarkFailedLocked(
                Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.BrowserProvider.afc9308dc140"));
        }
        if (audioSink_ == nullptr && settings_.controlAudioViaMixer)
        {
            return MarkFailedLocked(Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.7c297711e46c9a54"));
        }
        // The request and the two copies are taken under one lock, so `started` describes exactly
        // what the host is launched with. The worker later compares it with the current settings.
        request = BuildStartRequestLocked();
        started = settings_;
        startedRoot = packageRoot_;
        // All flags are set before the thread exists, so the worker finds its own generation
        // current from its first check.
        generation = ++startGeneration_;
        restartAttempts_ = 0;
        cancelStartup_ = false;
        startupFinished_ = false;
        starting_ = true;
        active_ = true;
        SetHealth(health_, SourceProviderHealthState::Live, L"status.f6e74dea37ffd66d");
    }
    // Assigning to a std::thread that is still joinable would terminate the program, which is why
    // a finished worker is joined at the top of this method.
    startupThread_ = std::thread(&BrowserProviderInstance::BrowserStartupWorker, this, std::move(request),
                                 std::move(started), std::move(startedRoot), generation);
    return OkProviderResult();
}

// Each round of the outer loop is one host start. After a success the inner loop brings the host
// up to the latest settings, or stops it and goes round again when they need a different process.
// It ends when the host is live, the start is no longer wanted, or a failure is final.
void BrowserProviderInstance::BrowserStartupWorker(BrowserProcessStartRequest request, BrowserSourceSettings started,
                                                   std::filesystem::path startedRoot, std::uint64_t generation)
{
    // Counts failed starts over the life of the worker; a success followed by a restart for new
    // settings does not reset it.
    std::uint32_t attempts = 0;
    // Called by the broker in the middle of a start and locks stateMutex_, so Start must be
    // entered without that lock.
    const auto cancelled = [this, generation]
    {
        std::lock_guard lock(stateMutex_);
        return startGeneration_ != generation || cancelStartup_ || destroyed_ || !shown_ || !active_;
    };
    while (true)
    {
        // Set in every round, because the previous request was moved into the broker and each
        // rebuilt one comes without it.
        request.isCancelled = cancelled;
        BrowserResult result;
        {
            std::lock_guard broker(brokerMutex_);
            result = broker_.Start(std::move(request));
        }
        if (result.Succeeded())
        {
            while (true)
            {
                std::unique_lock lock(stateMutex_);
                // Also taken when a PTZ preview address was removed during the start. The source
                // then stays active, just without a host.
                if (!CurrentLocked(generation) || !HasPageLocked())
                {
                    // The state lock is dropped around StopHost to keep the lock order, then taken
                    // again for the flags.
                    lock.unlock();
                    StopHost();
                    lock.lock();
                    FinishLocked(generation);
                    return;
                }
                BrowserSourceSettings latest = settings_;
                std::filesystem::path latestRoot = packageRoot_;
                // Read together with the settings copy, so an equal number later proves that no
                // newer settings were stored in between.
                const std::uint64_t revision = settingsRevision_;
                if (HostCompatible(started, startedRoot, latest, latestRoot))
                {
                    // Sending is done unlocked. An update that arrives meanwhile only stores its
                    // settings, since starting_ is still set, and is picked up by the revision
                    // check.
                    lock.unlock();
                    const SourceProviderResult dispatched = DispatchLiveSettingsUpdate(started, latest);
                    if (dispatched.Failed())
                    {
                        CompleteStartupWorkerFailure(generation,
                                                     MakeBrowserResult(BrowserErrorCode::OperationFailed,
                                                                       dispatched.message, dispatched.technicalDetail,
                                                                       dispatched.nativeCode),
                                                     true);
                        return;
                    }
                    lock.lock();
                    // Whoever cancelled the start stops the host after joining this thread, so
                    // only the finished flag is left to set.
                    if (startGeneration_ != generation || cancelStartup_)
                    {
                        startupFinished_ = true;
                        return;
                    }
                    // If revision 4 was read and an update made it 5 during the sending, this
                    // fails and another round sends the difference.
                    if (settingsRevision_ == revision)
                    {
                        starting_ = false;
                        restartAttempts_ = 0;
                        SetHealth(health_, SourceProviderHealthState::Live, L"status.BrowserProvider.849f228d277b");
                        // Must come after starting_ is cleared and while the lock is held. It may
                        // release the lock for a moment to join an earlier monitor.
                        StartRecoveryMonitorLocked(lock);
                        startupFinished_ = true;
                        return;
                    }
                    // The settings just sent become the new baseline, so the next comparison
                    // contains only what changed after them.
                    started = std::move(latest);
                    startedRoot = std::move(latestRoot);
                    continue;
                }
                // The new settings may ask for mixer audio while no audio sink is attached; a new
                // host could not be started then.
                if (SinksMissingLocked())
                {
                    lock.unlock();
                    CompleteStartupWorkerFailure(
                        generation,
                        MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.3bc4560a5fbcdbd5"), true);
                    return;
                }
                request = BuildStartRequestLocked();
                SetHealth(health_, SourceProviderHealthState::Live, L"status.db39c74bd394ae63");
                lock.unlock();
                // The broker refuses a start while it still holds a process, so the old host has
                // to go before the next round.
                StopHost();
                started = std::move(latest);
                startedRoot = std::move(latestRoot);
                break;
            }
            continue;
        }

        std::unique_lock lock(stateMutex_);
        if (startGeneration_ != generation || cancelStartup_ || destroyed_ || !shown_ || !active_)
        {
            FinishLocked(generation);
            return;
        }
        // Only process and host failures may pass with time; others, such as an invalid request or
        // missing components, would repeat. A cancelled start also has the host failure code, but
        // the check above has already caught it.
        const bool retryable =
            result.code == BrowserErrorCode::ProcessFailure || result.code == BrowserErrorCode::HostFailure;
        if (!retryable || attempts >= kStartupRetries)
        {
            lock.unlock();
            CompleteStartupWorkerFailure(generation, result, false);
            return;
        }
        lock.unlock();
        LogBrowserProviderFailure(L"Browser host startup", result);
        lock.lock();
        // The pause doubles with each failure: 250 ms times 1, 2 and 4 for attempts 0, 1 and 2.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250) * (1u << attempts);
        ++attempts;
        // Ends early as soon as the start is no longer wanted, so stopping does not have to sit
        // out the pause.
        wakeCondition_.wait_until(lock, deadline, [&] { return !CurrentLocked(generation); });
        if (!CurrentLocked(generation))
        {
            FinishLocked(generation);
            return;
        }
        // Settings and sinks may have changed during the pause, so both are checked before another
        // request is built.
        if (!HasPageLocked() || SinksMissingLocked())
        {
            lock.unlock();
            CompleteStartupWorkerFailure(generation, result, false);
            return;
        }
        // The old request was moved away, and rebuilding it also takes in settings stored since
        // the last attempt.
        request = BuildStartRequestLocked();
        started = settings_;
        startedRoot = packageRoot_;
    }
}

// The caller passes stopHost as true when the host was already running, and false when the
// broker's start failed and has cleaned up after itself. Must be called without stateMutex_.
void BrowserProviderInstance::CompleteStartupWorkerFailure(std::uint64_t generation, const BrowserResult& result,
                                                           bool stopHost)
{
    if (stopHost)
    {
        StopHost();
    }
    LogBrowserProviderFailure(L"Browser host startup", result);
    std::lock_guard lock(stateMutex_);
    // A cancelled or outdated worker leaves flags and health to whoever replaced it.
    if (startGeneration_ == generation && !cancelStartup_)
    {
        starting_ = false;
        active_ = false;
        MarkFailedLocked(FromBrowserResult(result));
    }
    startupFinished_ = true;
}

// Sends only what differs, one step after another, and stops at the first failure; steps already
// sent stay in effect. Equal settings produce no broker call at all.
SourceProviderResult BrowserProviderInstance::DispatchLiveSettingsUpdate(const BrowserSourceSettings& previous,
                                                                         const BrowserSourceSettings& next)
{
    std::lock_guard broker(brokerMutex_);
    // Lets the assignment and the failure test sit behind the comparison in one condition, so the
    // broker is called only if the value changed.
    const auto step = [](const BrowserResult& result) { return result.Failed(); };
    BrowserResult result;
    if ((previous.width != next.width || previous.height != next.height) &&
        step(result = broker_.Resize(next.width, next.height)))
    {
        return FromBrowserResult(result);
    }
    if (EffectiveFrameRate(previous) != EffectiveFrameRate(next) &&
        step(result = broker_.SetFrameRate(EffectiveFrameRate(next))))
    {
        return FromBrowserResult(result);
    }
    if (previous.customCss != next.customCss && step(result = broker_.ApplyCss(next.customCss)))
    {
        return FromBrowserResult(result);
    }
    // Any change in the choice or either location leads to one navigation to the target now
    // selected.
    if (previous.localFile != next.localFile || previous.url != next.url ||
        previous.localFilePath != next.localFilePath)
    {
        const std::wstring target = next.localFile ? Core::Paths::ToWideText(next.localFilePath) : next.url;
        if (step(result = broker_.Navigate(target)))
        {
            return FromBrowserResult(result);
        }
    }
    // Comes last so that the refresh applies to the page chosen above. Any difference in the
    // serial counts, not only a higher number.
    if (previous.refreshSerial != next.refreshSerial && step(result = broker_.Refresh(false)))
    {
        return FromBrowserResult(result);
    }
    return OkProviderResult();
}

// Expects the state lock and returns with it held, but may release it in between, so a caller must
// not rely on state read before the call. A monitor that is still running is kept.
void BrowserProviderInstance::StartRecoveryMonitorLocked(std::unique_lock<std::mutex>& lock)
{
    if (recoveryThread_.joinable() && recoveryEnded_)
    {
        // The monitor ended by itself and touches nothing more; join it without the lock.
        std::thread ended = std::move(recoveryThread_);
        lock.unlock();
        ended.join();
        lock.lock();
    }
    if (!recoveryThread_.joinable())
    {
        // Cleared only here, so a stop request stays in force until a new monitor is really
        // wanted. The new thread waits on the state lock until the caller lets go of it.
        stopRecovery_ = false;
        recoveryEnded_ = false;
        recoveryThread_ = std::thread(&BrowserProviderInstance::RecoveryMonitorLoop, this);
    }
}

// Polls the host and replaces it when it is no longer healthy. It ends on a stop request, when the
// source is no longer active or shown, or when it may not restart any more; each way out sets
// recoveryEnded_.
void BrowserProviderInstance::RecoveryMonitorLoop()
{
    // Unset while time_since_epoch is zero.
    std::chrono::steady_clock::time_point healthySince{};
    std::unique_lock lock(stateMutex_);
    // Reads guarded flags, so it is evaluated only with the state lock held, as the condition
    // variable does as well.
    const auto ended = [this] { return stopRecovery_ || destroyed_ || !active_; };
    const auto end = [this] { recoveryEnded_ = true; };
    while (true)
    {
        if (ended())
        {
            return end();
        }
        wakeCondition_.wait_until(lock, std::chrono::steady_clock::now() + kRecoveryPoll, ended);
        if (ended())
        {
            return end();
        }
        // Released before the broker is asked, because brokerMutex_ may be held by a thread that
        // needs stateMutex_.
        lock.unlock();
        BrowserProcessSnapshot snapshot;
        {
            std::lock_guard broker(brokerMutex_);
            snapshot = broker_.Snapshot();
        }
        const bool healthy = snapshot.running && snapshot.connected && snapshot.ready && !snapshot.failed;
        lock.lock();
        if (healthy)
        {
            const auto now = std::chrono::steady_clock::now();
            // The healthy period begins with the first frame taken. A host that runs and is ready
            // but delivers no frames does not earn new restart attempts.
            if (snapshot.framesTaken != 0 && healthySince == std::chrono::steady_clock::time_point{})
            {
                healthySince = now;
            }
            // With the first frame seen at second 0, polls from second 10 onwards reset the count,
            // so rare failures far apart do not add up to the limit.
            if (healthySince != std::chrono::steady_clock::time_point{} && now - healthySince >= kHealthyReset)
            {
                restartAttempts_ = 0;
            }
            continue;
        }
        healthySince = {};
        // The lock was released for the snapshot, so the source may have been hidden or stopped
        // since the last check.
        if (ended() || !shown_)
        {
            return end();
        }
        // With a limit of 3, the fourth unhealthy finding without a healthy period in between ends
        // recovery.
        if (SinksMissingLocked() || restartAttempts_ >= kAutomaticRestartLimit)
        {
            SetHealth(health_, SourceProviderHealthState::Failed,
                      SinksMissingLocked() ? L"status.63265138c9535685" : L"status.b50012d6dbbb8c4d");
            active_ = false;
            end();
            // The broker still holds the exited host; release it so that the next
            // activation can start a new one.
            lock.unlock();
            StopHost();
            return;
        }
        // Counted before the attempt, so a restart that fails uses up one of the tries too.
        ++restartAttempts_;
        SetHealth(health_, SourceProviderHealthState::Visible, L"status.9567080db6cadc94");
        BrowserProcessStartRequest request = BuildStartRequestLocked();
        // Without this check, a stop request would have to wait until the new host was ready or
        // timed out.
        request.isCancelled = [this]
        {
            std::lock_guard inner(stateMutex_);
            return stopRecovery_ || destroyed_ || !active_ || !shown_;
        };
        lock.unlock();
        BrowserResult result;
        {
            // Stop and Start share one hold of the broker lock, so no command or snapshot can fall
            // between the two hosts.
            std::lock_guard broker(brokerMutex_);
            broker_.Stop(kStopTimeoutMilliseconds);
            result = broker_.Start(std::move(request));
        }
        lock.lock();
        if (ended())
        {
            return end();
        }
        if (result.Failed())
        {
            // The source stays active and the loop goes on: the next poll finds no running host
            // and tries again until the limit is reached.
            LogBrowserProviderFailure(L"Recovery host restart", result);
            MarkFailedLocked(FromBrowserResult(result));
        }
        else
        {
            // The count is not reset here; only a lasting healthy period does that, so a host that
            // keeps dying soon after its start still reaches the limit.
            SetHealth(health_, SourceProviderHealthState::Live, L"status.b967d356a51beed9");
        }
    }
}

// Cancels and joins the worker. It does not stop a host the worker may have started, so callers go
// on to do that themselves.
void BrowserProviderInstance::StopStartupWorker()
{
    {
        std::lock_guard lock(stateMutex_);
        if (!starting_ && !startupThread_.joinable())
        {
            return;
        }
        // Raising the generation as well makes the worker outdated even if the cancel flag is
        // cleared later.
        cancelStartup_ = true;
        ++startGeneration_;
    }
    wakeCondition_.notify_all();
    if (startupThread_.joinable())
    {
        // The broker asks for cancellation between steps and in each ready slice, so the join
        // normally comes well before the ready timeout.
        startupThread_.join();
    }
    std::lock_guard lock(stateMutex_);
    // Reset only after the join, while no worker can read them any more, so the next Activate
    // starts from a clean state.
    starting_ = false;
    startupFinished_ = false;
    cancelStartup_ = false;
}

void BrowserProviderInstance::StopRecoveryMonitor()
{
    {
        // The flag is changed under the lock, so the monitor cannot test it, miss the notification
        // and then sleep on.
        std::lock_guard lock(stateMutex_);
        stopRecovery_ = true;
    }
    wakeCondition_.notify_all();
    if (recoveryThread_.joinable())
    {
        recoveryThread_.join();
    }
}

// Leaves the source neither active nor shown, so Show must come before the next Activate.
SourceProviderResult BrowserProviderInstance::Hide()
{
    StopStartupWorker();
    StopRecoveryMonitor();
    StopHost();
    std::lock_guard lock(stateMutex_);
    active_ = false;
    shown_ = false;
    // After Destroy the health stays as it was set there.
    if (!destroyed_)
    {
        SetHealth(health_, SourceProviderHealthState::Ready, L"status.6d6fe402fdf0ffbd");
    }
    return OkProviderResult();
}

// Unlike Hide it keeps shown_, so Activate may follow directly.
SourceProviderResult BrowserProviderInstance::Deactivate()
{
    StopStartupWorker();
    StopRecoveryMonitor();
    StopHost();
    std::lock_guard lock(stateMutex_);
    active_ = false;
    if (!destroyed_)
    {
        if (shown_)
        {
            SetHealth(health_, SourceProviderHealthState::Visible, L"status.f89eb1348c19b458");
        }
        else
        {
            SetHealth(health_, SourceProviderHealthState::Ready, L"status.BrowserProvider.5920901aed02");
        }
    }
    return OkProviderResult();
}

// Final: destroyed_ is not cleared again, and Show, settings updates and commands are refused from
// then on.
SourceProviderResult BrowserProviderInstance::Destroy()
{
    StopStartupWorker();
    StopRecoveryMonitor();
    StopHost();
    std::lock_guard lock(stateMutex_);
    active_ = false;
    shown_ = false;
    destroyed_ = true;
    videoSink_ = nullptr;
    audioSink_ = nullptr;
    SetHealth(health_, SourceProviderHealthState::Closed, L"status.07e4337419c8752e");
    return OkProviderResult();
}

// Needs neither an active source nor a host, because the command works from the PTZ settings and
// not through the page.
SourceProviderResult BrowserProviderInstance::ExecutePtz(const SourceProviderCommand& command)
{
    PtzSourceSettings ptz;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_CLOSING, L"native.bf426e9623404103");
        }
        if (!isPtz_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.ba01837032428fdb");
        }
        ptz = ptzSettings_;
    }
    // Runs on a copy and without a lock, so a slow camera does not hold up Health or the
    // background threads.
    SourceProviderResult result = ExecutePtzCommand(ptz, command);
    std::lock_guard lock(stateMutex_);
    if (result.Failed())
    {
        // A failed camera command is only a warning: active_ and the running preview are not
        // touched.
        health_.state = SourceProviderHealthState::Warning;
        Runtime::Providers::SetProviderHealthText(health_, result.message, result.messageKey);
        health_.detail = result.technicalDetail;
        health_.nativeCode = 0;
        return result;
    }
    // A success also clears an earlier warning by working the state out again from the two flags.
    const SourceProviderHealthState state = active_  ? SourceProviderHealthState::Live
                                            : shown_ ? SourceProviderHealthState::Visible
                                                     : SourceProviderHealthState::Ready;
    SetHealthText(health_, state, PtzCommandStatusText(command.kind));
    return result;
}

// The argument check and the broker call of a browser command; the success text is
// written into `status`.
SourceProviderResult BrowserProviderInstance::CallBroker(const SourceProviderCommand& command)
{
    const auto result = [](const BrowserResult& outcome) { return FromBrowserResult(outcome); };
    const std::int32_t x = command.intArgument0;
    const std::int32_t y = command.intArgument1;
    // The wheel distance travels in an unsigned field; the cast brings the sign back, for example
    // 4294967176 becomes -120.
    const auto delta = static_cast<std::int32_t>(command.uintArgument0);
    const std::uint32_t keyCode = command.uintArgument1;
    const std::uint32_t character = command.uintArgument3;
    const std::uint32_t modifiers = command.uintArgument4;
    const auto oneButton = [](std::uint32_t flags)
    {
        // Accepts exactly one of the bits 0x100, 0x200 and 0x400. For 0x200 the test gives 0x200 &
        // 0x1FF = 0 and passes; for 0x300 it gives 0x300 & 0x2FF = 0x200 and is refused.
        const std::uint32_t buttons = flags & 0x700u;
        return buttons != 0 && (buttons & (buttons - 1)) == 0;
    };
    std::lock_guard broker(brokerMutex_);
    switch (command.kind)
    {
    case 1:
        return result(broker_.Refresh((command.flags & 1u) != 0));
    case 2:
        return result(broker_.Navigate(command.text));
    case 3:
        // A move needs no button, so the flags go through unchecked and the wheel distance is 0.
        return result(broker_.Pointer(BrowserIpcControlKind::PointerMove, x, y, 0, command.flags, modifiers));
    case 4:
    case 5:
        // Press and release must name one button; none or several are refused before the broker is
        // called.
        if (!oneButton(command.flags))
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                             command.kind == 4 ? L"native.a63407e2bb2c51ba" : L"native.c896ae6dbc00e112");
        }
        return result(
            broker_.Pointer(command.kind == 4 ? BrowserIpcControlKind::PointerDown : BrowserIpcControlKind::PointerUp,
                            x, y, 0, command.flags, modifiers));
    case 6:
        return result(broker_.Pointer(BrowserIpcControlKind::PointerWheel, x, y, delta, command.flags, modifiers));
    case 7:
    case 8:
    {
        if (keyCode == 0)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                             command.kind == 7 ? L"native.e2405b2c295987ea" : L"native.8331cb5fbe32649f");
        }
        // A native code supplied by the caller wins; 0 means that it is worked out from the key
        // code and the modifiers.
        const std::uint32_t native = command.uintArgument2 != 0
                                         ? command.uintArgument2
                                         : Platform::ResolveBrowserNativeKeyCode(keyCode, modifiers);
        return result(broker_.Key(command.kind == 7 ? BrowserIpcControlKind::KeyDown : BrowserIpcControlKind::KeyUp,
                                  keyCode, native, character, modifiers));
    }
    case 9:
        // Either part is enough: text without a character, or a character without text.
        if (command.text.empty() && character == 0)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.cafd66c6ae3ad0e7");
        }
        return result(broker_.Text(command.text, character, modifiers));
    case 10:
        // The bit is inverted: when it is set the page loses the focus.
        return result(broker_.Focus((command.flags & 0x2000u) == 0));
    case 11:
        // The secondary text is the event name and the text its detail; neither may be empty.
        if (command.secondaryText.empty() || command.text.empty())
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.73eb3a7aeec66222");
        }
        return result(broker_.DispatchEvent(command.secondaryText, command.text));
    case 12:
        return result(broker_.Navigation(BrowserIpcControlKind::GoBack, x));
    case 13:
        return result(broker_.Navigation(BrowserIpcControlKind::GoForward, x));
    case 14:
        return result(broker_.Navigation(BrowserIpcControlKind::StopLoading, x));
    case 15:
        // Both ends are allowed, so 25 and 500 pass while 24 and 501 are refused.
        if (x < 25 || x > 500)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"browser.interaction.zoom.range");
        }
        return result(broker_.Navigation(BrowserIpcControlKind::SetZoom, x));
    default:
        return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.459d787c5b430a92");
    }
}

// Kinds without their own text, such as history and zoom, get the general one.
std::wstring CommandStatusText(const SourceProviderCommand& command)
{
    switch (command.kind)
    {
    case 1:
        return (command.flags & 1u) != 0 ? L"Browser refresh ignoring cache dispatched."
                                         : L"Browser refresh dispatched.";
    case 2:
        return L"Browser navigation dispatched.";
    case 3:
    case 4:
    case 5:
    case 6:
        return L"Browser pointer input dispatched.";
    case 7:
    case 8:
    case 9:
        return L"Browser keyboard input dispatched.";
    case 10:
        return L"Browser focus dispatched.";
    case 11:
        return L"Browser event dispatched.";
    default:
        return L"Browser command dispatched.";
    }
}

SourceProviderResult BrowserProviderInstance::ExecuteCommand(const SourceProviderCommand& command)
{
    // Clearing the two lowest bits puts four neighbouring kinds on one value, which matches only
    // if kPtzMoveCommand is a multiple of four. It is tested before the state checks because
    // camera commands do not need an active source.
    if ((command.kind & ~3u) == kPtzMoveCommand)
    {
        return ExecutePtz(command);
    }
    BrowserSourceSettings settings;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_CLOSING, L"native.BrowserProvider.e4a46e6e8549");
        }
        // Refused at once, since the command would otherwise wait on the broker lock until the
        // start is over.
        if (starting_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.fcf67daae6271ea7");
        }
        if (!active_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.8b1d862474eeab2b");
        }
        settings = settings_;
    }
    // The new address is checked as if it were part of the settings, but it is not stored. After a
    // restart the host opens the configured page again.
    if (command.kind == 2)
    {
        settings.localFile = false;
        settings.url = command.text;
        if (const BrowserResult valid = ValidateBrowserSourceSettings(settings); valid.Failed())
        {
            return FromBrowserResult(valid);
        }
    }
    SourceProviderResult result = CallBroker(command);
    if (result.Failed())
    {
        // A bad argument is the caller's mistake and leaves the health as it is; any other failure
        // marks the source as failed.
        return result.code == ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT ? result : MarkFailed(std::move(result));
    }
    std::lock_guard lock(stateMutex_);
    SetHealthText(health_, SourceProviderHealthState::Live, CommandStatusText(command));
    return result;
}

// Validates first and stores afterwards, so settings that fail the checks do not replace the old
// ones. What happens next depends on the state: only store, leave it to the worker, stop, start,
// restart, or send the differences to the running host.
SourceProviderResult
BrowserProviderInstance::UpdateSettings(const SourceProviderSettings& providerSettings,
                                        const Runtime::Providers::SourceProviderRuntimeRenderContext&)
{
    ReapStartupWorker();
    const PtzSourceSettings ptz = PtzSourceSettingsFromProviderSettings(providerSettings);
    BrowserSourceSettings browser = BrowserSourceSettingsFromProviderSettings(providerSettings);
    if (sourceType_ == kPresentationSourceType)
    {
        std::lock_guard lock(presentationMutex_);
        // The result is remembered even on failure, and Show then refuses until a later update
        // succeeds.
        presentationResult_ = presentationDocument_->Configure(providerSettings, browser);
        if (presentationResult_.Failed())
        {
            return FromBrowserResult(presentationResult_);
        }
    }
    if (isPtz_)
    {
        ApplyPtzPage(browser, ptz);
    }
    ApplyBlankPage(browser, allowBlankPage_);
    std::filesystem::path root = PackageRootSetting(providerSettings, configuredPackageRoot_);
    // The rule of HasPageLocked applied to the new settings, which are not stored yet.
    const bool newHasPage = !isPtz_ || HasPreview(ptz);
    if (const BrowserResult valid = ValidateBrowserSourceSettings(browser); valid.Failed())
    {
        return MarkFailed(FromBrowserResult(valid));
    }
    if (newHasPage)
    {
        if (const BrowserResult package = ValidateBrowserPackage(BuildBrowserPackageProbe(root)); package.Failed())
        {
            LogBrowserProviderFailure(L"UpdateSettings package validation", package);
            return MarkFailed(FromBrowserResult(package));
        }
    }

    BrowserSourceSettings old;
    bool shown = false;
    bool active = false;
    bool starting = false;
    bool previewStarted = false;
    bool previewStopped = false;
    bool restartNeeded = false;
    BrowserProcessStartRequest request;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Localized(ORVEX_RUNTIME_STATUS_CLOSING, L"native.BrowserProvider.e1b7e941db42");
        }
        old = settings_;
        const std::filesystem::path oldRoot = packageRoot_;
        shown = shown_;
        active = active_;
        starting = starting_;
        const bool oldHasPage = HasPageLocked();
        // At most one of the three becomes true, and none for an inactive source. No page before
        // and one now starts a host, the reverse stops it, and a page on both sides restarts it
        // only if the host cannot take the change live.
        if (active)
        {
            previewStarted = !oldHasPage && newHasPage;
            previewStopped = oldHasPage && !newHasPage;
            restartNeeded = oldHasPage && newHasPage && !HostCompatible(old, oldRoot, browser, root);
        }
        // Stored before the sink checks, so the new settings are kept even when one of those
        // checks returns a failure.
        settings_ = browser;
        // Tells a worker in the middle of a start that the settings it is sending are out of date.
        ++settingsRevision_;
        ptzSettings_ = ptz;
        packageRoot_ = root;
        if (active && newHasPage)
        {
            if (videoSink_ == nullptr)
            {
                return MarkFailedLocked(
                    Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.BrowserProvider.8b86167cf08e"));
            }
            if (audioSink_ == nullptr && browser.controlAudioViaMixer)
            {
                return MarkFailedLocked(
                    Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.BrowserProvider.1c40843efb22"));
            }
            if (restartNeeded || previewStarted)
            {
                // Built under the lock and after the new settings are stored, because it reads the
                // members.
                request = BuildStartRequestLocked();
            }
        }
    }

    const auto finish = [this](SourceProviderHealthState state, std::wstring_view key)
    {
        std::lock_guard lock(stateMutex_);
        SetHealth(health_, state, key);
        return OkProviderResult();
    };
    // Ends a start made on the calling thread. A failure deactivates the source without retries; a
    // success renews the restart allowance and makes sure a monitor runs.
    const auto started = [this](const BrowserResult& outcome, const wchar_t* stage, std::wstring_view key)
    {
        std::unique_lock lock(stateMutex_);
        if (outcome.Failed())
        {
            lock.unlock();
            LogBrowserProviderFailure(stage, outcome);
            lock.lock();
            active_ = false;
            return MarkFailedLocked(FromBrowserResult(outcome));
        }
        active_ = true;
        restartAttempts_ = 0;
        SetHealth(health_, SourceProviderHealthState::Live, key);
        StartRecoveryMonitorLocked(lock);
        return OkProviderResult();
    };
    if (!shown)
    {
        return finish(SourceProviderHealthState::Ready, L"status.db256b64461edb64");
    }
    if (!active)
    {
        return finish(SourceProviderHealthState::Visible, L"status.5b35b93064aca589");
    }
    // The worker compares the stored settings with those it started from before it finishes, so
    // nothing needs to be sent here.
    if (starting)
    {
        return finish(SourceProviderHealthState::Live, L"status.e71a438ccd2a912d");
    }
    // The source stays active without a host, as if it had been activated with no preview.
    if (previewStopped)
    {
        StopStartupWorker();
        StopRecoveryMonitor();
        StopHost();
        return finish(SourceProviderHealthState::Live, L"status.6ea2e481e05f5f8d");
    }
    // Runs on the calling thread and without a cancellation check, so the call can last as long as
    // the ready timeout.
    if (previewStarted)
    {
        BrowserResult outcome;
        {
            std::lock_guard broker(brokerMutex_);
            outcome = broker_.Start(std::move(request));
        }
        return started(outcome, L"UpdateSettings host start", L"status.4fb8667183a596b5");
    }
    if (restartNeeded)
    {
        // Both threads end first; otherwise the monitor could take the stopped host for a failed
        // one and start another.
        StopStartupWorker();
        StopRecoveryMonitor();
        BrowserResult outcome;
        {
            std::lock_guard broker(brokerMutex_);
            broker_.Stop(kStopTimeoutMilliseconds);
            outcome = broker_.Start(std::move(request));
        }
        return started(outcome, L"UpdateSettings host restart", L"status.9412c6055009f5fe");
    }
    if (newHasPage)
    {
        // The old settings are those replaced above, so only what this update changed is sent.
        SourceProviderResult dispatched = DispatchLiveSettingsUpdate(old, browser);
        if (dispatched.Failed())
        {
            return MarkFailed(std::move(dispatched));
        }
        return finish(SourceProviderHealthState::Live, L"status.BrowserProvider.3342a64205b0");
    }
    // Reached by an active PTZ source that had no preview before and has none now.
    return finish(SourceProviderHealthState::Live, L"status.545a3f759ac0400f");
}

// Waits for the broker lock, so it can block while a host is starting or stopping. It reports
// success even without a host and gives an empty address then.
bool BrowserProviderInstance::TryGetBrowserSnapshot(Runtime::Providers::SourceProviderBrowserSnapshot& out) const
{
    BrowserProcessSnapshot snapshot;
    {
        std::lock_guard broker(brokerMutex_);
        snapshot = broker_.Snapshot();
    }
    // The last known address may remain after the host has failed, so it is passed on only while
    // the host runs and is connected.
    const bool available = snapshot.navigation.present && snapshot.running && snapshot.connected && !snapshot.failed;
    out.url = available ? snapshot.navigationUrl : std::wstring();
    out.title.clear();
    out.loading = available && snapshot.navigation.loading;
    return true;
}

// Reports a fixed ready state with the configured size; the host is not asked.
bool BrowserProviderInstance::TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const
{
    if (sourceType_ != kPresentationSourceType)
    {
        return false;
    }
    std::lock_guard lock(stateMutex_);
    out = Runtime::Providers::SourceProviderPlaybackSnapshot{};
    out.available = true;
    out.state = Runtime::Providers::kPlaybackReady;
    out.naturalWidth = settings_.width;
    out.naturalHeight = settings_.height;
    return true;
}

} // namespace

BrowserRuntimeConfig DefaultBrowserRuntimeConfig()
{
    BrowserRuntimeConfig config;
    config.packageRoot = ::Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "Browser";
    config.shareCookies = true;
    return config;
}

// Returns its own copy, so the result does not depend on the life of the text passed in.
std::wstring TrimSetting(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimWideSpace(text));
}

// The plain form describes the browser source, for which an empty address stays empty and goes to
// validation as it is.
BrowserProviderFactory::BrowserProviderFactory(BrowserRuntimeConfig config)
    : BrowserProviderFactory(std::move(config), BuildBrowserSourceProviderCatalogEntry(), false)
{
}

BrowserProviderFactory::BrowserProviderFactory(BrowserRuntimeConfig config, SourceProviderCatalogEntry entry,
                                               bool allowBlankPage)
    : config_(std::move(config)), entry_(std::move(entry)), allowBlankPage_(allowBlankPage)
{
}

SourceProviderCatalogEntry BrowserProviderFactory::DescribeProvider() const
{
    return entry_;
}

// Applies the same steps as creating an instance but keeps nothing and starts no host, so settings
// can be tested in advance.
SourceProviderResult BrowserProviderFactory::ValidateSettings(const SourceProviderCreateContext& context) const
{
    BrowserSourceSettings settings = BrowserSourceSettingsFromProviderSettings(context.settings);
    if (entry_.sourceTypeValue == kPresentationSourceType)
    {
        PresentationInfo info;
        if (const BrowserResult probe = ProbePresentation(PresentationFilePathSetting(context.settings), info);
            probe.Failed())
        {
            return FromBrowserResult(probe);
        }
        // Slides count from 1: with 12 slides, 1 to 12 are valid, while 0 and 13 are refused.
        const std::int64_t slide = PresentationSlideIndexSetting(context.settings);
        if (slide < 1 || slide > static_cast<std::int64_t>(info.slideCount))
        {
            return Localized(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"presentation.slide.invalid");
        }
        return OkProviderResult();
    }
    // The PTZ page is set before the blank page, as in the instance, so a missing preview address
    // becomes the blank page and not an error.
    if (IsPtzKind(entry_.sourceTypeValue, entry_.providerKey))
    {
        ApplyPtzPage(settings, PtzSourceSettingsFromProviderSettings(context.settings));
    }
    ApplyBlankPage(settings, allowBlankPage_);
    return FromBrowserResult(ValidateBrowserSourceSettings(settings));
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
BrowserProviderFactory::CreateProvider(const SourceProviderCreateContext& context)
{
    return std::make_unique<BrowserProviderInstance>(context, config_, allowBlankPage_);
}

SourceProviderResult RegisterBrowserProvider(Runtime::Providers::SourceProviderCatalog& catalog,
                                             BrowserRuntimeConfig config)
{
    // The flag says whether an empty address may become the blank page. Only the PTZ kind allows
    // it, since a camera without a preview can still be controlled.
    const std::pair<SourceProviderCatalogEntry, bool> kinds[] = {
        {BuildBrowserSourceProviderCatalogEntry(), false},
        {BuildPtzBrowserSourceProviderCatalogEntry(), true},
        {BuildPresentationProviderCatalogEntry(), false},
    };
    SourceProviderResult result;
    for (const auto& [entry, allowBlankPage] : kinds)
    {
        result = catalog.RegisterProvider(std::make_shared<BrowserProviderFactory>(config, entry, allowBlankPage));
        // Stops at the first failure; kinds registered before it stay in the catalog.
        if (result.Failed())
        {
            return result;
        }
    }
    return result;
}

} // namespace Orvex::Native::Browser
