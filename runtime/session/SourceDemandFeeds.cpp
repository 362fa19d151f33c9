#include "runtime/session/SourceDemandFeeds.h"

#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/output/OutputDisplayFeed.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/VirtualCameraSlotSettings.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint8_t kLiveView = 2;

void CountEverywhere(SourceDemandFeed& feed)
{
    feed.countsInActiveLayout = true;
    feed.countsAsNonPreview = true;
    feed.engagesLayout = true;
}

} // namespace

void AppendVirtualSetPreviewDemandFeeds(std::vector<SourceDemandFeed>& feeds,
                                        const std::map<std::wstring, std::wstring>& previewLayouts,
                                        const Core::DomainSnapshot& domain)
{
    for (const auto& [sceneId, layoutId] : previewLayouts)
    {
        const bool known = std::any_of(domain.scenes.begin(), domain.scenes.end(),
                                       [&](const Core::SceneRecord& scene) { return scene.id == sceneId; });
        if (!known)
        {
            continue;
        }
        SourceDemandFeed& feed = feeds.emplace_back();
        feed.descriptor.kind = 3;
        feed.descriptor.layoutId = layoutId;
        feed.descriptor.sceneId = sceneId;
        feed.reason = L"virtual-set-preview:" + sceneId;
        feed.viewKind = 0;
        feed.engagesLayout = true;
    }
}

SourceDemandFeed VirtualCameraDemandFeed(std::uint32_t slot, const std::wstring& layoutId,
                                         const VirtualCameraSlotSettingsState& settings)
{
    SourceDemandFeed feed;
    Graphics::DisplayFeedDescriptor& descriptor = feed.descriptor;
    descriptor.layoutId = layoutId;
    switch (settings.outputType)
    {
    case kVirtualCameraOutputPreview:
        descriptor.kind = 1;
        break;
    case kVirtualCameraOutputScene:
        descriptor.kind = 3;
        descriptor.sceneId = settings.targetId;
        break;
    case kVirtualCameraOutputSource:
        descriptor.kind = 4;
        descriptor.sourceId = settings.targetId;
        break;
    case kVirtualCameraOutputReplayChannelA:
        descriptor.kind = 6;
        descriptor.sourceId = std::wstring(Graphics::kReplayChannelASourceId);
        break;
    case kVirtualCameraOutputReplayChannelB:
        descriptor.kind = 6;
        descriptor.sourceId = std::wstring(Graphics::kReplayChannelBSourceId);
        break;
    default:
        descriptor.kind = 2;
        break;
    }
    feed.reason = L"virtual-camera:" + std::to_wstring(slot);
    feed.viewKind = kLiveView;
    CountEverywhere(feed);
    return feed;
}

std::optional<SourceDemandFeed> OutputDemandFeed(const Output::OutputSessionSnapshot& snapshot)
{
    using Output::OutputSessionState;
    OutputSessionState state = snapshot.state;
    switch (state)
    {
    case OutputSessionState::Running:
    case OutputSessionState::Reconnecting:
    case OutputSessionState::Paused:
        break;
    case OutputSessionState::Starting:
    case OutputSessionState::Stopping:
        state = snapshot.settledState;
        break;
    default:
        return std::nullopt;
    }
    SourceDemandFeed feed;
    feed.descriptor = Output::ToGraphicsDisplayFeed(snapshot.feed);
    feed.reason = L"output:" + snapshot.sessionId;
    const bool live = state == OutputSessionState::Starting || state == OutputSessionState::Running ||
                      state == OutputSessionState::Stopping || state == OutputSessionState::Reconnecting ||
                      state == OutputSessionState::Paused;
    feed.viewKind = static_cast<std::uint8_t>(live ? kLiveView : 0);
    CountEverywhere(feed);
    return feed;
}

void AppendReplayDemandFeeds(std::vector<SourceDemandFeed>& feeds, const Replay::ReplayCaptureDemandSnapshot& demand,
                             const std::wstring& reason)
{
    std::uint32_t state = demand.recorderState;
    if (state == Replay::kReplayRecorderStarting || state == Replay::kReplayRecorderStopping)
    {
        state = demand.lastSettledState;
    }
    for (const Graphics::DisplayFeedDescriptor& descriptor : demand.feeds)
    {
        SourceDemandFeed& feed = feeds.emplace_back();
        feed.descriptor = descriptor;
        feed.reason = reason;
        feed.viewKind = static_cast<std::uint8_t>(state == Replay::kReplayRecorderRecording ? kLiveView : 0);
        CountEverywhere(feed);
    }
}

} // namespace Orvex::Native::Runtime
