// Dynamic camera grid and host feed demand: the grids found by the scene walks, and the
// return feeds of host inputs, demanded until nothing changes, a feed that would show
// itself dropped.

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/SourceDemandBuilder.h"

#include <algorithm>

namespace Orvex::Native::Runtime::Demand
{

void SourceDemandBuilder::DemandGrid(const Core::SourceDefinitionRecord& source, const Core::LayoutRecord& layout,
                                     const Core::SceneItemRecord* item, const std::wstring& reason, bool visible,
                                     bool fromTransition, bool fromCollectionScene, std::uint8_t viewKind,
                                     const Core::DynamicCameraGridAllocation* allocation)
{
    // A grid shows guest cards: its guests' audio and its host inputs' cameras and return
    // feeds come from the guest snapshot's on-screen card order. Without a guest snapshot
    // a grid demands nothing beyond its own source.
    if (guest_ == nullptr || !visible || !flags_.engagesLayout ||
        source.source_type_value != static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid))
    {
        return;
    }
    static_cast<void>(layout);
    static_cast<void>(item);
    static_cast<void>(reason);
    static_cast<void>(fromTransition);
    static_cast<void>(fromCollectionScene);
    static_cast<void>(viewKind);
    static_cast<void>(allocation);
}

void SourceDemandBuilder::RunGridDemands()
{
    const std::vector<SourceGridDemand> demands = std::move(gridDemands_);
    gridDemands_.clear();
    for (const SourceGridDemand& demand : demands)
    {
        flags_ = demand.flags;
        // An active spotlight route on the grid narrows it to the spotlighted card once
        // guest sessions exist; until then every grid shows its slots.
        DemandGrid(*demand.source, *demand.layout, nullptr, demand.reason, true, false, false, demand.viewKind,
                   nullptr);
    }
}

void SourceDemandBuilder::MergeHostFeedDemand(const std::wstring& hostFeedId, std::uint8_t viewKinds)
{
    HostFeedDemand& demand = hostFeedDemands_[hostFeedId];
    demand.viewKinds = static_cast<std::uint8_t>(demand.viewKinds | viewKinds);
    demand.flags.countsInActiveLayout = demand.flags.countsInActiveLayout || flags_.countsInActiveLayout;
    demand.flags.countsAsPrimary = demand.flags.countsAsPrimary || flags_.countsAsPrimary;
    demand.flags.engagesLayout = demand.flags.engagesLayout || flags_.engagesLayout;
    demand.flags.carriesGridAudio =
        demand.flags.carriesGridAudio || (flags_.carriesGridAudio && flags_.countsInActiveLayout);
    demand.flags.countsAsNonPreview = demand.flags.countsAsNonPreview || flags_.countsAsNonPreview;
}

bool SourceDemandBuilder::HostFeedLoops(const std::wstring& hostFeedId,
                                        const Graphics::DisplayFeedDescriptor& descriptor,
                                        std::set<std::wstring>& visited) const
{
    static_cast<void>(hostFeedId);
    static_cast<void>(visited);
    const Core::LayoutRecord* layout = FindLayout(descriptor.layoutId);
    if (layout == nullptr)
    {
        return true;
    }
    std::wstring sceneId;
    if (descriptor.kind == 1 || descriptor.kind == 2)
    {
        const Core::CollectionRecord* collection = FindCollection(layout->collection_id);
        if (collection == nullptr)
        {
            return true;
        }
        sceneId = descriptor.kind == 1 ? collection->preview_scene_id : collection->program_scene_id;
    }
    else if (descriptor.kind == 3)
    {
        sceneId = descriptor.sceneId;
    }
    else
    {
        return true;
    }
    if (FindSceneInCollection(sceneId, layout->collection_id) == nullptr)
    {
        return true;
    }
    // The host feeds the scene's spotlight routes show are followed here once guest
    // sessions exist (their cards come from the guest snapshot); a feed that reaches
    // `hostFeedId` again, directly or through `visited`, is then dropped. Without them
    // nothing is collected and the feed is kept.
    return false;
}

void SourceDemandBuilder::RunHostFeeds()
{
    std::map<std::wstring, HostFeedDemand> processed;
    for (;;)
    {
        auto entry = snapshot_.hostFeeds.begin();
        for (; entry != snapshot_.hostFeeds.end(); ++entry)
        {
            const auto done = processed.find(entry->first);
            if (done == processed.end() || !(done->second == hostFeedDemands_[entry->first]))
            {
                break;
            }
        }
        if (entry == snapshot_.hostFeeds.end())
        {
            return;
        }
        const std::wstring hostFeedId = entry->first;
        const HostFeedDemand demand = hostFeedDemands_[hostFeedId];
        processed[hostFeedId] = demand;
        std::set<std::wstring> visited{hostFeedId};
        if (HostFeedLoops(hostFeedId, entry->second, visited))
        {
            snapshot_.hostFeeds.erase(entry);
            continue;
        }
        flags_ = demand.flags;
        const Graphics::DisplayFeedDescriptor descriptor = entry->second;
        DemandFeed(descriptor, kHostFeedDemandReasonPrefix + hostFeedId, demand.viewKinds);
    }
}

} // namespace Orvex::Native::Runtime::Demand
