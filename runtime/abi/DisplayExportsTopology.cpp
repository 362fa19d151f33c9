// The graphics topology snapshot: the graphics session's diagnostic copy, with one entry
// per display and the session's scene edit timings, laid out for the host; its texts and
// display entries live in an owner the dispose frees.

#include "foundation/core/Export.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Flattens the graphics session's state into one plain record whose pointers lead into a single
// heap-allocated owner. The export copies the topology, then the display registrations, which it
// inverts into a map from display id to surface id, and the fill function joins the two while a
// text scope is bound to the owner. The raw owner pointer travels inside the record, so the host
// must keep the record and pass it to the dispose export once. The host's record is written as the
// last step, so a failed copy leaves it unchanged.
struct TopologyOwner
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeGraphicsDisplaySnapshot> displays;
};

// Runs only through DisplayView, inside the text scope opened by FillTopologySnapshot; that scope
// is what links the MakeTextView calls here to the owner's texts.
OrvexRuntimeDisplayFeedDescriptor FeedView(const Graphics::DisplayFeedDescriptor& feed)
{
    OrvexRuntimeDisplayFeedDescriptor view{};
    view.size = sizeof(OrvexRuntimeDisplayFeedDescriptor);
    view.kind = feed.kind;
    view.layoutId = MakeTextView(feed.layoutId);
    view.sceneId = MakeTextView(feed.sceneId);
    view.sourceId = MakeTextView(feed.sourceId);
    view.multiviewId = MakeTextView(feed.multiviewId);
    view.layerId = MakeTextView(feed.channelLayerId);
    view.sceneRow = feed.sceneRow;
    view.flags = feed.flags;
    return view;
}

// The surface id is passed in because the caller has to look it up or fall back to the display's
// key.
OrvexRuntimeGraphicsDisplaySnapshot DisplayView(const Graphics::DisplayState& display, const std::wstring& surfaceId)
{
    OrvexRuntimeGraphicsDisplaySnapshot view{};
    view.size = sizeof(OrvexRuntimeGraphicsDisplaySnapshot);
    view.surfaceId = MakeTextView(surfaceId);
    view.displayKind = display.displayKind;
    view.feed = FeedView(display.feed);
    view.pixelWidth = display.width;
    view.pixelHeight = display.height;
    view.contentsScale = display.contentsScale;
    view.secondScale = display.secondScale;
    view.visible = display.visible ? 1u : 0u;
    view.attached = display.attached ? 1u : 0u;
    view.presentedFrames = display.presentedFrames;
    const auto state = static_cast<std::uint32_t>(display.state);
    // States outside 1 to 6 are reported as 0, so the host never receives a number beyond that
    // range: 6 stays 6 and 7 becomes 0.
    view.displayState = state >= 1 && state <= 6 ? state : 0u;
    view.failed = display.state == Graphics::DisplayPresentationState::Presented && display.lastFailureCode != 0;
    // The order of these rows is internal; the table below decides where each one lands in the
    // host's counters. A new row needs a matching entry there and two more counters in the record.
    const std::uint64_t pairs[8][2] = {
        {display.presentCount, display.presentTotalNanoseconds},
        {display.presentLastNanoseconds, display.presentMaxNanoseconds},
        {display.renderCount, display.renderTotalNanoseconds},
        {display.renderLastNanoseconds, display.renderMaxNanoseconds},
        {display.compositionTotalNanoseconds, display.compositionLastNanoseconds},
        {display.compositionMaxNanoseconds, display.overlayTotalNanoseconds},
        {display.overlayLastNanoseconds, display.overlayMaxNanoseconds},
        {display.deviceRevision, display.resizeCount},
    };
    // Pairs 3 to 7 first, then 1 and 2, then 8.
    const int order[8] = {2, 3, 4, 5, 6, 0, 1, 7};
    // The entries of order count from 0. Slot 0 reads pair 2, so renderCount goes to counters[0]
    // and renderTotalNanoseconds to counters[1]; slot 5 reads pair 0, so presentCount goes to
    // counters[10]; slot 7 puts resizeCount in counters[15], the last one written.
    for (int slot = 0; slot < 8; ++slot)
    {
        view.counters[slot * 2] = pairs[order[slot]][0];
        view.counters[slot * 2 + 1] = pairs[order[slot]][1];
    }
    return view;
}

} // namespace

// An empty result means the kind is unknown, and FillTopologySnapshot uses it that way, so adding
// a case here also lets its number through to the host. The views point at string literals and
// stay valid for the life of the program.
std::wstring_view RenderFailureText(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
        return L"Graphics render work failed.";
    case 2:
        return L"Graphics render work timed out.";
    case 3:
        return L"Graphics render state update failed.";
    case 4:
        return L"Graphics frame rendering failed.";
    default:
        return {};
    }
}

// Builds everything in a local record and a unique_ptr, so an exception while texts or displays
// are gathered frees the owner and leaves out untouched. The final assignment replaces out whole,
// including any owner pointer in it, without freeing anything; that is why the export accepts only
// an empty record.
void FillTopologySnapshot(const GraphicsTopologySnapshot& topology,
                          const std::map<std::uint64_t, std::wstring>& surfaceIds,
                          OrvexRuntimeGraphicsTopologySnapshot& out)
{
    auto owner = std::make_unique<TopologyOwner>();
    const Graphics::GraphicsSessionSnapshot& graphics = topology.graphics;
    OrvexRuntimeGraphicsTopologySnapshot record{};
    record.size = sizeof(OrvexRuntimeGraphicsTopologySnapshot);
    {
        // The scope ends with this block, before the owner is released, while the texts gathered
        // under it stay in owner->texts.
        RuntimeAbiTextScope scope(owner->texts);
        // Needs both a running session and a non-zero device state. This one value answers for the
        // device, the graphics session and the render thread alike.
        const std::uint32_t available = graphics.running && graphics.deviceState != 0 ? 1u : 0u;
        record.deviceSize = 72;
        record.deviceName = MakeTextView(graphics.adapter.name);
        record.deviceBackend = graphics.adapter.backend;
        record.deviceCapabilityLevel = graphics.capabilityLevel;
        record.deviceIdentity = graphics.adapter.reservedIdentity;
        record.deviceRegistryId = graphics.adapter.registryId;
        record.deviceIdentity2 = graphics.adapter.reservedIdentity2;
        record.deviceAvailable = available;
        record.clockSize = 72;
        record.clockVersion = 1;
        record.clockContract = 32;
        record.renderedFrames = graphics.renderedFrames;
        record.frameRateNumerator = graphics.frameRateNumerator;
        record.frameRateDenominator = graphics.frameRateDenominator;
        record.renderStateRevision = graphics.renderStateRevision;
        record.clockMonotonicNanoseconds = graphics.renderClock.hostMonotonicNanoseconds;
        // The clock value above is in nanoseconds, so one tick is one nanosecond and a second
        // holds a thousand million of them.
        record.clockTicksPerSecond = 1'000'000'000;
        record.gpuDeviceRevision = graphics.gpuDeviceRevision;
        record.deviceRecoveries = graphics.deviceRecoveries;
        record.available = available;
        record.renderThreadAvailable = available;
        record.threadRenderedFrames = graphics.threadRenderedFrames;
        // Only states 1 to 3 pass through. A running session in state 4 would report thread state
        // 0 while still counting as available, so the two fields have to be read separately.
        record.renderThreadState = graphics.deviceState >= 1 && graphics.deviceState <= 3
                                       ? static_cast<std::uint32_t>(graphics.deviceState)
                                       : 0u;
        record.renderThreadValues[0] = graphics.displayFailures;
        record.renderThreadValues[1] = graphics.liveResources;
        record.renderThreadValues[2] = graphics.liveTextures;
        record.renderQueueDepth = graphics.renderQueueDepth;
        record.coalescedRenderWork = graphics.coalescedRenderWork;
        record.postedRenderWork = graphics.latestRenderWorkPosted;
        record.executedRenderWork = graphics.latestRenderWorkExecuted;
        record.failedRenderWork = graphics.latestRenderWorkFailed;
        record.peakRenderQueueDepth = graphics.peakRenderQueueDepth;
        record.refusedRenderWork = graphics.refusedRenderWork;
        record.timedOutRenderWaits = graphics.timedOutRenderWaits;
        record.droppedRenderWork = graphics.droppedRenderWork;
        const auto kind = static_cast<std::uint32_t>(graphics.lastRenderFailureKind);
        const std::wstring_view failure = RenderFailureText(kind);
        // Keeps number and text in step: kind 2 goes out with its timeout text, while kind 5,
        // which has no text, goes out as 0 with an empty one.
        record.lastRenderFailureKind = failure.empty() ? 0u : kind;
        record.lastRenderFailureText = MakeTextView(std::wstring(failure));
        record.lateFrames = graphics.lateFrames;
        record.skippedFrames = graphics.skippedFrames;
        // The position is the meaning here. Slots 0 to 2 hold the whole frame's total, last and
        // maximum, slots 3 to 6 the render timing with its count first, and slots 7 to 9 the
        // composition timing without a count.
        const std::uint64_t statistics[10] = {
            graphics.totalFrameRenderNanoseconds,       graphics.lastFrameRenderNanoseconds,
            graphics.maxFrameRenderNanoseconds,         graphics.renderTiming.count,
            graphics.renderTiming.totalNanoseconds,     graphics.renderTiming.lastNanoseconds,
            graphics.renderTiming.maxNanoseconds,       graphics.compositionTiming.totalNanoseconds,
            graphics.compositionTiming.lastNanoseconds, graphics.compositionTiming.maxNanoseconds,
        };
        // Copies ten 64-bit values, 80 bytes, in one go, so the record's array must have room for
        // ten and its elements must be 64 bits wide.
        std::memcpy(record.renderStatistics, statistics, sizeof(statistics));
        record.presentCount = graphics.presentTiming.count;
        record.presentTotalNanoseconds = graphics.presentTiming.totalNanoseconds;
        record.presentLastNanoseconds = graphics.presentTiming.lastNanoseconds;
        record.presentMaxNanoseconds = graphics.presentTiming.maxNanoseconds;
        const Graphics::GraphicsDisplayTimingTotals* timings[2] = {&topology.sceneEditUpdates,
                                                                   &topology.sceneEditHitTests};
        // Each group fills four slots in the order count, total, last, maximum. Updates take 0 to
        // 3 and hit tests 4 to 7, so the last hit test time is at 1 * 4 + 2 = 6.
        for (int group = 0; group < 2; ++group)
        {
            record.sceneEditTimings[group * 4] = timings[group]->count;
            record.sceneEditTimings[group * 4 + 1] = timings[group]->totalNanoseconds;
            record.sceneEditTimings[group * 4 + 2] = timings[group]->lastNanoseconds;
            record.sceneEditTimings[group * 4 + 3] = timings[group]->maxNanoseconds;
        }
        owner->displays.reserve(graphics.displays.size());
        for (const Graphics::DisplayState& display : graphics.displays)
        {
            // A display without a registered surface is still listed, under its own display key,
            // so the entry count matches the session's.
            const auto surface = surfaceIds.find(display.displayId);
            owner->displays.push_back(
                DisplayView(display, surface != surfaceIds.end() ? surface->second : display.displayKey));
        }
    }
    // Taken after the last push_back, since a growing vector could move its entries and leave this
    // pointer stale. An empty list is given as null with a count of 0.
    record.displays = owner->displays.empty() ? nullptr : owner->displays.data();
    record.displayCount = owner->displays.size();
    // From here the record alone holds the owner. Releasing the unique_ptr does not move the
    // object, so the display pointer taken above stays good.
    record.owner = owner.release();
    out = record;
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_graphics_get_topology_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeGraphicsTopologySnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (!IsEmptyRecordOfSize(snapshot))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Graphics topology snapshot output did not match the G0 ABI contract.");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    GraphicsTopologySnapshot topology;
                    // A failed copy returns before an owner is allocated, so there is nothing for
                    // the host to dispose.
                    if (RuntimeResult copied = session->CopyGraphicsTopologySnapshot(topology); copied.Failed())
                    {
                        return ToStatus(copied);
                    }
                    // The session maps surfaces to registrations, while the fill needs the reverse
                    // lookup. The registrations come from a second call after the topology copy,
                    // so a display may be in one and not in the other; the display key covers that
                    // case. If two surfaces name the same display id, emplace keeps the first one
                    // met.
                    std::map<std::uint64_t, std::wstring> surfaceIds;
                    for (const auto& [surfaceId, registration] : session->CopyGraphicsDisplayRegistrations())
                    {
                        surfaceIds.emplace(registration.displayId, surfaceId);
                    }
                    FillTopologySnapshot(topology, surfaceIds, *snapshot);
                    return OkStatus();
                });
        });
}

// The type named here must be the one FillTopologySnapshot released into the record, because it
// decides which destructor frees the texts and display entries.
extern "C" ORVEX_EXPORT void
orvex_runtime_graphics_topology_snapshot_dispose(OrvexRuntimeGraphicsTopologySnapshot* snapshot)
{
    DisposeOwnedRecord<TopologyOwner>(snapshot);
}
