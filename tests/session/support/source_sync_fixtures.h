/*
 * Builds domain rows in memory and turns them into a source demand snapshot. A test adds sources,
 * places them in scenes through Workspace and describes the feeds with Feed; Demand then hands
 * those feeds and the workspace's public members to BuildSourceDemandSnapshot, and CountOf looks
 * an id up in a count map. Rows refer to one another by id strings that nothing here checks, so a
 * misspelt id gives an unlinked row and no error. Because the members are public, a test can
 * change rows between two Demand calls.
 */
#pragma once

// A small hand-built workspace for the source demand and render context tests: one
// active collection "col" with the program scene "program" and the preview scene
// "preview", the active layout "L1" and a second layout "L2".

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/session/SourceDemand.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SourceSyncFixtures
{

using namespace Orvex::Native;

inline Core::SourceSettingRecord Setting(std::wstring key, Core::SettingValue value)
{
    return Core::SourceSettingRecord{std::move(key), std::move(value)};
}

// Holds the inputs of a demand build as plain members. The constructor leaves both scenes empty,
// so a test starts without sources or items and adds what it needs.
class Workspace
{
public:
    Workspace()
    {
        Core::CollectionRecord& collection = domain.collections.emplace_back();
        collection.id = L"col";
        collection.is_active = true;
        collection.program_scene_id = L"program";
        collection.preview_scene_id = L"preview";
        AddLayout(L"L1", true);
        AddLayout(L"L2", false);
        AddScene(L"program");
        AddScene(L"preview");
    }

    // Appends without looking for an existing id or another active layout, so calling it with
    // active set to true after construction gives the collection two active layouts. Finish with
    // the returned reference before adding the next layout, since a growing vector moves its
    // records.
    Core::LayoutRecord& AddLayout(std::wstring id, bool active, std::uint32_t width = 1920, std::uint32_t height = 1080)
    {
        Core::LayoutRecord& layout = domain.layouts.emplace_back();
        layout.id = std::move(id);
        layout.collection_id = L"col";
        layout.is_active = active;
        layout.width = width;
        layout.height = height;
        return layout;
    }

    Core::SceneRecord& AddScene(std::wstring id)
    {
        Core::SceneRecord& scene = domain.scenes.emplace_back();
        scene.id = std::move(id);
        scene.collection_id = L"col";
        return scene;
    }

    Core::SourceDefinitionRecord& AddSource(std::wstring id, Core::SourceType type = Core::SourceType::Image,
                                            std::wstring providerKey = L"Image",
                                            std::vector<Core::SourceSettingRecord> settings = {})
    {
        Core::SourceDefinitionRecord& source = domain.source_definitions.emplace_back();
        source.id = std::move(id);
        source.collection_id = L"col";
        source.source_type_value = static_cast<std::uint32_t>(type);
        source.provider_key = std::move(providerKey);
        // The name is read back from the record because the parameter id was moved from above and
        // no longer holds the text.
        source.name = source.id;
        source.settings = std::move(settings);
        return source;
    }

    // An item of `scene` showing `source`, with a layout state in each of `layouts`.
    Core::SceneItemRecord& Place(std::wstring itemId, std::wstring scene, std::wstring source,
                                 const std::vector<std::wstring>& layouts = {L"L1"}, bool enabled = true)
    {
        Core::SceneItemRecord& item = domain.scene_items.emplace_back();
        item.id = std::move(itemId);
        item.scene_id = std::move(scene);
        item.source_id = std::move(source);
        item.is_enabled = enabled;
        // One state row is added per layout id: {L"L1", L"L2"} gives two rows for the item, and an
        // empty list gives an item without any layout state.
        for (const std::wstring& layout : layouts)
        {
            Core::SceneItemLayoutStateRecord& state = domain.scene_item_layout_states.emplace_back();
            state.layout_id = layout;
            // Uses the stored id, since itemId was moved into the item before this loop.
            state.scene_item_id = item.id;
        }
        return item;
    }

    // Scans for the first row where both ids match and returns it by reference, so a test can
    // change the state that Place created and see the change in the next Demand.
    Core::SceneItemLayoutStateRecord& StateOf(const std::wstring& itemId, const std::wstring& layoutId)
    {
        for (Core::SceneItemLayoutStateRecord& state : domain.scene_item_layout_states)
        {
            if (state.scene_item_id == itemId && state.layout_id == layoutId)
            {
                return state;
            }
        }
        return domain.scene_item_layout_states.emplace_back();
    }

    Runtime::SourceDemandSnapshot
    Demand(const std::vector<Runtime::SourceDemandFeed>& feeds,
           const std::vector<Runtime::GuestIndividualRecordingDemand>* recordings = nullptr,
           const Core::SceneEditSnapshot* sceneEdit = nullptr) const
    {
        // Passes the members as they are at this moment; no snapshot is cached, so a later call
        // sees later edits. Recordings and scene edit stay null unless the test supplies them.
        return Runtime::BuildSourceDemandSnapshot(domain, feeds, studio, presentation, nullptr, recordings, sceneEdit,
                                                  routes);
    }

    Core::DomainSnapshot domain;
    Core::StudioTransitionSnapshot studio;
    std::unordered_map<std::wstring, Core::SourcePresentationFlags> presentation;
    std::vector<Runtime::GuestGridSpotlightRoute> routes;
};

// The defaults describe a feed on L1, the active layout of Workspace, with all three flags set, so
// a test needs to name just the flag it turns off.
inline Runtime::SourceDemandFeed Feed(std::uint32_t kind, std::wstring layoutId = L"L1", std::wstring reason = L"feed",
                                      bool countsInActiveLayout = true, bool nonPreview = true, bool engages = true)
{
    Runtime::SourceDemandFeed feed;
    feed.descriptor.kind = kind;
    feed.descriptor.layoutId = std::move(layoutId);
    feed.reason = std::move(reason);
    feed.countsInActiveLayout = countsInActiveLayout;
    feed.countsAsNonPreview = nonPreview;
    feed.engagesLayout = engages;
    return feed;
}

inline std::uint32_t CountOf(const Runtime::SourceCountMap& counts, const std::wstring& id)
{
    // Looks up with find because the map is const and an absent id must read as 0, the same as a
    // stored count of 0.
    const auto found = counts.find(id);
    return found != counts.end() ? found->second : 0;
}

} // namespace SourceSyncFixtures
