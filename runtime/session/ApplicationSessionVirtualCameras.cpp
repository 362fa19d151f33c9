/*
 * Runs the virtual camera slots of a session: their stored settings, their live state, and
 * starting, stopping and toggling the publisher behind each one. Settings live in the core
 * session, while running publishers sit in virtualCameraPublishers, keyed by slot. Start, stop and
 * toggle hold outputMutex from beginning to end; lifecycleMutex guards the map and is held only
 * briefly, so that slow publisher stops run outside it. A start reads the stored settings, checks
 * them against one domain snapshot, probes a frame and only then puts a publisher in the map.
 */
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceDemandFeeds.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/VirtualCameraSlotSettings.h"
#include "runtime/session/VirtualCameraSlots.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "runtime/virtualcamera/VirtualCameraNames.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

using VirtualCamera::VirtualCameraPublisherSession;

// Limits the stops the session makes on its own account: clearing an old publisher out of a slot,
// dropping a new one that cannot be installed, and taking down all cameras at once.
constexpr std::uint32_t kReplaceStopTimeoutMs = 2000;
// Used when the caller of StopVirtualCamera passes a timeout of 0.
constexpr std::uint32_t kDefaultStopTimeoutMs = 5000;
// Upper bound on the wait before the start probe. With 100 frames rendered, the start waits for
// frame 102 or for 5000 ms; the outcome of the wait is not examined, and the probe decides whether
// the start goes on.
constexpr std::int64_t kRenderStateWaitMs = 5000;

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

RuntimeResult Keyed(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The code is a parameter because a start reports this as Conflict and a stop as InvalidArgument.
// A layout named Main gives "Virtual camera is already in use in Main.", and an empty name gives
// "another layout" in its place.
RuntimeResult InUseElsewhere(RuntimeCode code, const std::wstring& layoutName)
{
    return MakeResult(code, L"Virtual camera is already in use in " +
                                (layoutName.empty() ? std::wstring(L"another layout") : layoutName) + L".");
}

// A source of one of these types is refused as the target of a Source slot. A further type without
// a picture has to be added here to be refused in the same way.
bool IsAudioOnlySourceType(std::uint32_t type) noexcept
{
    return type == 6 || type == 7 || type == 35 || type == 38 || type == 78;
}

// An output failure of the start probe as the host sees it.
RuntimeResult ProbeFailureToStatus(const Output::OutputResult& result)
{
    // The localized text wins over the plain message, and if the chosen text is empty a fixed
    // sentence stands in, so the host is not handed an empty one.
    const std::wstring message = result.localizationKey.empty() ? result.message : UiMessage(result.localizationKey);
    return MakeResult(RuntimeCode::Failed,
                      message.empty() ? std::wstring(L"Virtual camera video is not available.") : message);
}

} // namespace

// Cleans up the state before storing it, so that StartVirtualCamera reads back a consistent set.
// It only commits settings: a publisher that is already running keeps the feed it was started
// with.
RuntimeResult ApplicationSession::SetVirtualCameraSettings(VirtualCameraSlotSettingsState state)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    state.slot = VirtualCamera::NormalizeVirtualCameraIndex(state.slot);
    // Values outside 1 to 6 are replaced rather than refused, so 0 or 9 is stored as the program
    // output.
    if (state.outputType < 1 || state.outputType > 6)
    {
        state.outputType = kVirtualCameraOutputProgram;
    }
    state.targetId = Core::TrimWhitespace(state.targetId);
    // Only Scene and Source outputs use a target. Clearing it for the others keeps an old id from
    // coming back when the type is changed later.
    if (state.outputType != kVirtualCameraOutputScene && state.outputType != kVirtualCameraOutputSource)
    {
        state.targetId.clear();
    }
    // The three values go into one commit, so a new output type is not stored apart from the
    // target that belongs to it.
    const std::vector<std::pair<std::wstring, Core::SettingValue>> changes = {
        {VirtualCameraSettingKey(state.slot, L"outputType"),
         Core::SettingValue::Text(std::wstring(VirtualCameraOutputTypeText(state.outputType)))},
        {VirtualCameraSettingKey(state.slot, L"targetId"), Core::SettingValue::Text(state.targetId)},
        {VirtualCameraSettingKey(state.slot, L"requireStopConfirmation"),
         Core::SettingValue::Boolean(state.requireStopConfirmation)}};
    return CommitCoreSettingsAtomically(*core, changes);
}

// Works in two passes: stored settings for slots 1 to 8 first, then live values laid over the
// slots that have a publisher. If reading a slot fails, out holds the slots before it; a failure
// at slot 3 leaves two entries.
RuntimeResult ApplicationSession::CopyVirtualCameraSlots(std::vector<VirtualCameraSlotStateSnapshot>& out)
{
    out.clear();
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    out.reserve(8);
    for (std::uint32_t slot = 1; slot <= 8; ++slot)
    {
        VirtualCameraSlotSettingsState settings;
        settings.slot = 1;
        settings.outputType = kVirtualCameraOutputProgram;
        if (auto read = ReadVirtualCameraSlotSettingsFromCore(*core, slot, settings); read.Failed())
        {
            return read;
        }
        VirtualCameraSlotStateSnapshot entry;
        entry.slot = slot;
        entry.name = std::wstring(VirtualCamera::VirtualCameraName(slot));
        entry.outputType = settings.outputType;
        entry.targetId = settings.targetId;
        entry.requireStopConfirmation = settings.requireStopConfirmation;
        out.push_back(std::move(entry));
    }
    // Taken only after the core has been read, so the settings reads do not hold up other users of
    // the publisher map.
    std::lock_guard lock(lifecycleMutex);
    for (auto& entry : out)
    {
        const auto found = virtualCameraPublishers.find(entry.slot);
        // A slot can be missing from the map or hold a null pointer. Both mean there is no
        // publisher, and the entry keeps its default live values.
        if (found == virtualCameraPublishers.end() || !found->second)
        {
            continue;
        }
        const auto live = found->second->Snapshot();
        entry.state = live.state;
        entry.layoutId = live.layoutId;
        entry.layoutName = live.layoutName;
        entry.width = live.width;
        entry.height = live.height;
        entry.rowBytes = live.rowBytes;
        entry.frameRate = live.frameRate;
        entry.framesPublished = live.framesPublished;
        entry.bytesPublished = live.bytesPublished;
        entry.stateText = live.stateText;
        entry.errorText = live.errorText;
    }
    return RuntimeOk();
}

// Checks everything that can refuse the start before a publisher exists, then starts it and
// installs it under a second lock. Starting a slot that already runs for the same layout succeeds
// and changes nothing.
RuntimeResult ApplicationSession::StartVirtualCamera(const std::wstring& requestedLayoutId, std::uint32_t slotNumber)
{
    // Keeps other starts, stops and toggles out for the whole call. StopVirtualCamerasNoThrow does
    // not take this mutex, which is why the state is checked again before the publisher is
    // installed.
    std::lock_guard control(outputMutex);
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Graphics::GraphicsSession* graphics = GraphicsSession();
    if (graphics == nullptr)
    {
        return Keyed(RuntimeCode::Failed, L"native.b216970ecc0d2ca1");
    }
    const std::uint32_t slot = VirtualCamera::NormalizeVirtualCameraIndex(slotNumber);
    const std::wstring layoutId = Core::TrimWhitespace(requestedLayoutId);
    if (layoutId.empty())
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.c903da2c8586607d");
    }
    std::shared_ptr<VirtualCameraPublisherSession> stale;
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return MakeResult(RuntimeCode::Closing, L"Runtime is shutting down.");
        }
        const auto found = virtualCameraPublishers.find(slot);
        if (found != virtualCameraPublishers.end() && found->second)
        {
            const auto snapshot = found->second->Snapshot();
            if (found->second->IsRunning())
            {
                if (snapshot.layoutId == layoutId)
                {
                    return RuntimeOk();
                }
                return InUseElsewhere(RuntimeCode::Conflict, snapshot.layoutName);
            }
            // A publisher that is no longer running is taken out of the map here and stopped after
            // the lock is released, since that stop may take up to two seconds.
            stale = std::move(found->second);
            virtualCameraPublishers.erase(found);
        }
    }
    if (stale)
    {
        stale->Stop(kReplaceStopTimeoutMs);
        stale.reset();
    }

    // This one snapshot serves the whole start. The layout iterator found below points into it, so
    // it must stay alive until the configuration has been filled.
    const auto domain = core->AcquireDomainState();
    if (!domain)
    {
        return CoreUnavailable();
    }
    const auto layout = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [&](const Core::LayoutRecord& record) { return record.id == layoutId; });
    if (layout == domain->layouts.end())
    {
        return Keyed(RuntimeCode::NotFound, L"native.8eb2d23f4f723615");
    }
    if (auto refusal = VirtualCameraLayoutVideoRefusal(*layout))
    {
        return std::move(*refusal);
    }
    VirtualCameraSlotSettingsState settings;
    if (auto read = ReadVirtualCameraSlotSettingsFromCore(*core, slot, settings); read.Failed())
    {
        return read;
    }
    // A Scene or Source slot must name a target this layout can show; the picture itself
    // is the one the source demand asks for while the slot publishes.
    if (settings.outputType == kVirtualCameraOutputScene)
    {
        if (settings.targetId.empty())
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.d70529a8e9bb75a2");
        }
        const auto scene =
            std::find_if(domain->scenes.begin(), domain->scenes.end(),
                         [&](const Core::SceneRecord& record) { return record.id == settings.targetId; });
        // The scene must exist, belong to the same collection as the layout, be visible and not be
        // of scene type 3. All four failures give the host the same message.
        if (scene == domain->scenes.end() || scene->collection_id != layout->collection_id || scene->is_hidden ||
            scene->scene_type == 3)
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.ApplicationSession.6f20ef9ee95d");
        }
    }
    else if (settings.outputType == kVirtualCameraOutputSource)
    {
        if (settings.targetId.empty())
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.a4f0b96e05135797");
        }
        const auto source =
            std::find_if(domain->source_definitions.begin(), domain->source_definitions.end(),
                         [&](const Core::SourceDefinitionRecord& record) { return record.id == settings.targetId; });
        if (source == domain->source_definitions.end() || IsAudioOnlySourceType(source->source_type_value))
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.ApplicationSession.938e84ee89e3");
        }
    }
    // The feed is built once from the settings just read and is then used for the checks, the
    // probe and every later frame.
    const Graphics::DisplayFeedDescriptor feed = VirtualCameraDemandFeed(slot, layoutId, settings).descriptor;
    const std::uint32_t displayKind = VirtualCameraDisplayKind(settings.outputType);
    if (ValidateDisplayFeed(displayKind, feed).Failed())
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.7efcd6943b521457");
    }
    if (ValidateDisplayFeedDomain(*domain, feed, nullptr, nullptr).Failed())
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.ApplicationSession.e5bb171a4934");
    }
    // Has to come before the wait and the probe, which would otherwise look at a render state from
    // before this refresh.
    if (RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Failed())
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.5a5d7bd994c6669e");
    }
    // Frames are captured from the last published frame: the refreshed state is taken in
    // at the start of a frame, so the probe waits for two more (a bounded wait).
    graphics->WaitForPublishedFrame(graphics->RenderedFrames() + 2, kRenderStateWaitMs);

    VirtualCamera::VirtualCameraPublisherConfig config;
    config.stateCallback =
        MakeVirtualCameraStateFeedback(SourceDemand(), StateObserver(), Triggers::CaptureTriggerChain());
    config.layoutId = layoutId;
    config.layoutName = layout->name;
    config.slot = slot;
    config.width = layout->width;
    config.height = layout->height;
    config.frameRateNumerator = static_cast<std::uint32_t>(layout->frame_rate_num);
    config.frameRateDenominator = static_cast<std::uint32_t>(layout->frame_rate_den);
    // The feed, display kind and slot are captured by value, so later settings changes apply from
    // the next start. The graphics session is looked up again for each frame instead of keeping
    // the pointer from above. The raw this means the session must outlive the publisher's use of
    // these callbacks.
    config.frameSource = [this, feed, displayKind, slot](const VirtualCamera::VirtualCameraFrameRequest& request)
    { return CaptureVirtualCameraFrame(GraphicsSession(), feed, displayKind, slot, request); };
    config.gpuContextProvider = [this] { return VirtualCameraGpuContext(GraphicsSession()); };
    config.extensionProgram = PayloadRoot() / "orvex-camera-extension";

    {
        // Captures one frame at layout size through the same function the publisher will use, so a
        // missing picture is reported now and not after the camera appears to run. It must happen
        // before config is moved away, and the enclosing block releases the probe frame before the
        // publisher is created.
        Output::OutputVideoFrameCapture probe =
            config.frameSource(VirtualCamera::VirtualCameraFrameRequest{layout->width, layout->height, 1});
        if (probe.result.Failed())
        {
            return ProbeFailureToStatus(probe.result);
        }
        // A capture can succeed without a GPU texture, and that is refused as well.
        if (!Output::HasGpuTextureResource(probe))
        {
            return Keyed(RuntimeCode::Failed, L"native.ApplicationSession.24008a9e485c");
        }
    }

    auto publisher = std::make_shared<VirtualCameraPublisherSession>(std::move(config));
    if (const auto started = publisher->Start(); started.Failed())
    {
        return VirtualCameraResultToRuntimeStatus(started);
    }
    // The lock was released during the checks, the probe and the start, so both conditions are
    // tested again. The new publisher is not in the map yet, so nothing else would stop it; each
    // refusal below unlocks first and then stops it here.
    std::unique_lock lock(lifecycleMutex);
    if (destroying)
    {
        lock.unlock();
        publisher->Stop(kReplaceStopTimeoutMs);
        return MakeResult(RuntimeCode::Closing, L"Runtime is shutting down.");
    }
    // Indexing creates an empty entry if the slot has none, so the null test has to come before
    // IsRunning.
    auto& entry = virtualCameraPublishers[slot];
    if (entry && entry->IsRunning())
    {
        const std::wstring name = entry->Snapshot().layoutName;
        lock.unlock();
        publisher->Stop(kReplaceStopTimeoutMs);
        return InUseElsewhere(RuntimeCode::Conflict, name);
    }
    // Whatever non-running publisher was left in the slot is moved out, so it is released on
    // return, after the lock is gone.
    stale = std::move(entry);
    entry = std::move(publisher);
    lock.unlock();
    // The slot's picture counts in the source demand only once its publisher runs, so the
    // sources it shows start now rather than at some later refresh. The camera runs
    // either way; a refresh that fails is the refresh's own report.
    (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    return RuntimeOk();
}

// Stopping an empty slot succeeds. An empty layout id stops the slot whichever layout it serves,
// while a different id is refused, so one layout cannot stop another's camera by mistake.
RuntimeResult ApplicationSession::StopVirtualCamera(const std::wstring& requestedLayoutId, std::uint32_t slotNumber,
                                                    std::uint32_t timeoutMilliseconds)
{
    std::lock_guard control(outputMutex);
    const std::uint32_t slot = VirtualCamera::NormalizeVirtualCameraIndex(slotNumber);
    const std::wstring layoutId = Core::TrimWhitespace(requestedLayoutId);
    std::shared_ptr<VirtualCameraPublisherSession> publisher;
    {
        std::lock_guard lock(lifecycleMutex);
        const auto found = virtualCameraPublishers.find(slot);
        if (found == virtualCameraPublishers.end() || !found->second)
        {
            return RuntimeOk();
        }
        const auto snapshot = found->second->Snapshot();
        if (!layoutId.empty() && !snapshot.layoutId.empty() && snapshot.layoutId != layoutId)
        {
            return InUseElsewhere(RuntimeCode::InvalidArgument, snapshot.layoutName);
        }
        // The publisher leaves the map before it is stopped, so the wait runs without
        // lifecycleMutex. The slot is free afterwards even if the stop reports a failure.
        publisher = std::move(found->second);
        virtualCameraPublishers.erase(found);
    }
    const auto stopped = publisher->Stop(timeoutMilliseconds == 0 ? kDefaultStopTimeoutMs : timeoutMilliseconds);
    publisher.reset();
    // The sources only this slot showed are let go now.
    (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    // The host gets the result of the stop itself; the refresh in between does not change it.
    return VirtualCameraResultToRuntimeStatus(stopped);
}

// Holds outputMutex across the test and the action so that no other start or stop can slip in
// between. The method called locks it again on the same thread, so this relies on the mutex being
// recursive.
RuntimeResult ApplicationSession::ToggleVirtualCamera(const std::wstring& layoutId, std::uint32_t slot,
                                                      std::uint32_t timeoutMilliseconds)
{
    std::lock_guard control(outputMutex);
    bool running = false;
    {
        std::lock_guard lock(lifecycleMutex);
        const auto found = virtualCameraPublishers.find(VirtualCamera::NormalizeVirtualCameraIndex(slot));
        // A publisher that is present but no longer running counts as off, so the toggle starts
        // the slot and the start clears the old one away.
        running = found != virtualCameraPublishers.end() && found->second && found->second->IsRunning();
    }
    return running ? StopVirtualCamera(layoutId, slot, timeoutMilliseconds) : StartVirtualCamera(layoutId, slot);
}

// Takes the whole map in one swap under the lock and then stops the publishers one after another
// without it. A start still in progress is not in the map; it stops its own publisher when it
// finds destroying set, so that flag has to be set before this runs.
void ApplicationSession::StopVirtualCamerasNoThrow() noexcept
{
    std::map<std::uint32_t, std::shared_ptr<VirtualCameraPublisherSession>> taken;
    {
        std::lock_guard lock(lifecycleMutex);
        taken.swap(virtualCameraPublishers);
    }
    for (auto& [slot, publisher] : taken)
    {
        if (publisher)
        {
            // Each stop has its own try block, so one that throws does not keep the remaining
            // cameras from being stopped.
            try
            {
                publisher->Stop(kReplaceStopTimeoutMs);
            }
            catch (...)
            {
            }
        }
    }
    taken.clear();
}

} // namespace Orvex::Native::Runtime
