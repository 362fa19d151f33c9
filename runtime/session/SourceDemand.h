#pragma once

// Which sources must run, why, where and how they are seen: computed once per source
// synchronization pass from an immutable copy of the workspace and the pictures that
// are rendered, recorded or routed. Pure: it reads only its arguments and takes no lock.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/media/providers/SourceViewActivity.h"
#include "runtime/session/SourceDemandContainers.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core
{
struct StudioTransitionSnapshot;
struct SceneEditSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Guest
{
// The guest session's state; the demand reads it once guest sessions exist.
struct GuestSnapshot;
} // namespace Orvex::Native::Guest

namespace Orvex::Native::Runtime
{

class SourceRenderContextLookups;

namespace Lifecycle
{

// Grid audio of a guest shown in a dynamic camera grid; entries only ever switch on.
struct GridAudioRoute
{
    bool audible = false;
    bool gridMonitoring = false;

    bool operator==(const GridAudioRoute&) const = default;
};

} // namespace Lifecycle

using SourceIdSet = SortedIdSet;
using SourceCountMap = SortedIdMap<std::uint32_t>;

// Every map and set is ordered by its key, so equal inputs give equal snapshots. No
// member ever holds an empty source id. The members keyed by source id are sorted
// vectors: a pass writes each of them once, in id order, and every id they hold is one
// text of the pass, shared by all of them.
struct SourceDemandSnapshot
{
    std::map<std::wstring, std::map<std::wstring, std::vector<Core::DynamicCameraGridAllocation>>>
        gridAllocationsBySource;
    SourceViewActivityMap viewActivity;
    SourceIdSet demandedSourceIds;
    SourceIdSet activeLayoutSourceIds;
    SourceIdSet primarySourceIds;
    SourceIdSet nonPreviewSourceIds;
    SortedIdSetMap layoutIdsBySource;
    NestedSortedIdSetMap itemIdsBySourceAndLayout;
    SortedIdSetMap reasonsBySource;
    SourceCountMap visibleDemandCounts;
    SourceCountMap demandCounts;
    SourceCountMap transitionDemandCounts;
    SourceCountMap collectionSceneDemandCounts;
    SourceIdSet keepActiveSourceIds;
    std::map<std::wstring, Graphics::DisplayFeedDescriptor> hostFeeds;
    SourceIdSet participantAudioSourceIds;
    std::map<std::wstring, Lifecycle::GridAudioRoute> participantGridAudioRoutes;
    std::map<std::wstring, Lifecycle::GridAudioRoute> hostInputGridAudioRoutes;
    SourceIdSet onScreenHostInputIds;
    SourceIdSet recordedHostInputIds;
};

// One rendered picture: what it shows, why, and how its sources count.
struct SourceDemandFeed
{
    Graphics::DisplayFeedDescriptor descriptor;
    std::wstring reason;
    // Absent: each feed kind uses its own default.
    std::optional<std::uint8_t> viewKind;
    bool countsInActiveLayout = false;
    bool countsAsNonPreview = false;
    bool engagesLayout = false;
};

// One guest individual recording: a participant's video and audio, or a host's video
// with its host feed.
struct GuestIndividualRecordingDemand
{
    std::wstring reason;
    std::wstring sourceId;
    std::wstring auxiliarySourceId;
    std::wstring hostInputId;
    std::wstring hostVideoKind;
    std::wstring returnSceneId;
    std::wstring layoutId;
    bool forParticipant = false;
};

inline constexpr wchar_t kTransitionDemandReasonPrefix[] = L"transition:";
inline constexpr wchar_t kCaptureKeepActiveReasonPrefix[] = L"capture-keep-active:";
inline constexpr wchar_t kOutputProfileDemandReasonPrefix[] = L"output-profile:";
inline constexpr wchar_t kHostFeedDemandReasonPrefix[] = L"dynamic-camera-grid-host-feed:";
inline constexpr wchar_t kNormalAssetEditorDemandReason[] = L"normal-asset-editor";

SourceDemandSnapshot BuildSourceDemandSnapshot(
    const Core::DomainSnapshot& domain, const std::vector<SourceDemandFeed>& feeds,
    const Core::StudioTransitionSnapshot& studioTransition,
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& presentationFlags,
    const Guest::GuestSnapshot* guest, const std::vector<GuestIndividualRecordingDemand>* individualRecordings,
    const Core::SceneEditSnapshot* sceneEdit, const std::vector<GuestGridSpotlightRoute>& spotlightRoutes);

// The same over the render context lookups of the same domain, which a sync pass builds
// anyway: the workspace is indexed once per pass.
SourceDemandSnapshot BuildSourceDemandSnapshot(
    const SourceRenderContextLookups& lookups, const std::vector<SourceDemandFeed>& feeds,
    const Core::StudioTransitionSnapshot& studioTransition,
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& presentationFlags,
    const Guest::GuestSnapshot* guest, const std::vector<GuestIndividualRecordingDemand>* individualRecordings,
    const Core::SceneEditSnapshot* sceneEdit, const std::vector<GuestGridSpotlightRoute>& spotlightRoutes);

} // namespace Orvex::Native::Runtime
