/*
 * Builds workspace records with just the fields the tests care about, joins them into a domain
 * snapshot and runs the render-state build over it. The record makers share the collection id
 * "col" and the layout id "lay" as defaults, so their results fit together without further wiring.
 * ActiveWorkspace gives the base, Place adds items to it, and Build::Run turns the snapshot into a
 * render state. The Find helpers then return pointers into that state, or null when nothing
 * matches.
 */
#pragma once

// Small workspace records and a build runner for the render-state build tests.

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/RenderStateBuild.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace RenderStateBuildFixtures
{

using namespace Orvex::Native;

// Built once, on the first call, and kept for the life of the process, so Build can hold its
// address.
inline const std::vector<Core::LayoutPresetOptionRecord>& Presets()
{
    static const std::vector<Core::LayoutPresetOptionRecord> presets = Core::BuildLayoutPresetCatalog();
    return presets;
}

inline Core::SourceSettingRecord Setting(std::wstring key, Core::SettingValue value)
{
    return Core::SourceSettingRecord{std::move(key), std::move(value)};
}

// The key and name are derived from source.id, not from the parameter, which has been moved from
// by then. The id "colour" gives "provider-colour" and "Name colour".
inline Core::SourceDefinitionRecord Source(std::wstring id, std::uint32_t type,
                                           std::vector<Core::SourceSettingRecord> settings = {})
{
    Core::SourceDefinitionRecord source;
    source.id = std::move(id);
    source.collection_id = L"col";
    source.source_type_value = type;
    source.provider_key = L"provider-" + source.id;
    source.name = L"Name " + source.id;
    source.settings = std::move(settings);
    return source;
}

// A solid of `width` x `height` pixels.
inline Core::SourceDefinitionRecord SizedSolid(std::wstring id, std::int64_t width, std::int64_t height,
                                               std::vector<Core::SourceSettingRecord> settings = {})
{
    // The size goes after the caller's settings. If those already hold a width, the list has both,
    // the caller's first.
    settings.push_back(Setting(L"width", Core::SettingValue::Int64(width)));
    settings.push_back(Setting(L"height", Core::SettingValue::Int64(height)));
    return Source(std::move(id), static_cast<std::uint32_t>(Core::SourceType::Solid), std::move(settings));
}

// A crop filter of `side` pixels on every side.
inline Core::FilterNodeRecord Crop(std::wstring id, Core::FilterNodeOwnerKind ownerKind, std::wstring ownerId,
                                   double side, std::wstring kind = L"orvex_crop")
{
    // Passing another kind gives a node with the same four parameters under that kind.
    Core::FilterNodeRecord node;
    node.id = std::move(id);
    node.owner_kind = ownerKind;
    node.owner_id = std::move(ownerId);
    node.node_kind = std::move(kind);
    for (const wchar_t* parameter : {L"left", L"top", L"right", L"bottom"})
    {
        node.parameters.push_back(Core::FilterParameterValueRecord{parameter, Core::SettingValue::Double(side)});
    }
    return node;
}

// Only records the ids: nothing here checks that the scene or source exists, and the item has no
// layout state until Place or State adds one.
inline Core::SceneItemRecord Item(std::wstring id, std::wstring scene, std::wstring source,
                                  std::int64_t displayOrder = 0)
{
    Core::SceneItemRecord item;
    item.id = std::move(id);
    item.scene_id = std::move(scene);
    item.source_id = std::move(source);
    item.display_order = displayOrder;
    return item;
}

inline Core::LayoutRecord Layout(std::wstring id, bool active, std::wstring collection = L"col")
{
    Core::LayoutRecord layout;
    layout.id = std::move(id);
    layout.collection_id = std::move(collection);
    layout.is_active = active;
    return layout;
}

inline Core::SceneRecord Scene(std::wstring id, std::wstring collection = L"col")
{
    Core::SceneRecord scene;
    scene.id = std::move(id);
    scene.collection_id = std::move(collection);
    scene.name = L"Scene " + scene.id;
    return scene;
}

// Ties an item to a layout by their ids. Only x can be chosen; the other fields keep the record's
// defaults.
inline Core::SceneItemLayoutStateRecord State(std::wstring layout, std::wstring item, double x = 0.0)
{
    Core::SceneItemLayoutStateRecord state;
    state.layout_id = std::move(layout);
    state.scene_item_id = std::move(item);
    state.x = x;
    return state;
}

// One active collection "col" with one active layout "lay".
inline Core::DomainSnapshot ActiveWorkspace()
{
    // The layout joins "col" through the default of Layout, as sources and scenes do through
    // Source and Scene.
    Core::DomainSnapshot copy;
    Core::CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    copy.collections.push_back(collection);
    copy.layouts.push_back(Layout(L"lay", true));
    return copy;
}

// Adds an item of `scene` showing `source`, placed on `layout`.
inline Core::SceneItemRecord& Place(Core::DomainSnapshot& copy, std::wstring id, std::wstring scene,
                                    std::wstring source, std::int64_t displayOrder = 0, std::wstring layout = L"lay")
{
    // The state must be added first: it copies the id, while the next line moves it away. In the
    // other order the state would get a moved-from id.
    copy.scene_item_layout_states.push_back(State(std::move(layout), id));
    copy.scene_items.push_back(Item(std::move(id), std::move(scene), std::move(source), displayOrder));
    // The reference lets a test adjust the new item, but points into the vector, so a later Place
    // may invalidate it.
    return copy.scene_items.back();
}

// Scene "s" holds "item", showing the 640 x 360 solid "colour"; "other" is a 800 x 600 solid.
inline Core::DomainSnapshot SolidItemWorkspace()
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"s")};
    copy.source_definitions = {SizedSolid(L"colour", 640, 360), SizedSolid(L"other", 800, 600)};
    // Only "colour" gets an item. "other" stays a source that no item shows until a test points
    // one at it.
    Place(copy, L"item", L"s", L"colour");
    return copy;
}

// Inputs and result of one build, kept together so that a test can change the inputs, run, and
// search the state.
struct Build
{
    Runtime::RenderStateBuildInputs inputs;
    Graphics::SceneRenderState state;

    // Points at the shared catalog, so a test needs to set only the inputs it is about.
    Build() { inputs.layoutPresetOptions = &Presets(); }

    Runtime::RuntimeResult Run(const Core::DomainSnapshot& copy)
    {
        // The same state object is passed on every run, so a second Run is handed what the first
        // one left.
        return Runtime::BuildGraphicsSceneRenderState(copy, inputs, state);
    }

    // Matches both ids, since a scene id alone does not say which layout's entry is meant. The
    // pointer leads into state.scenes, so it should not be kept across another Run.
    const Graphics::SceneRenderScene* FindScene(std::wstring_view layout, std::wstring_view id) const
    {
        for (const Graphics::SceneRenderScene& scene : state.scenes)
        {
            if (scene.layoutId == layout && scene.id == id)
            {
                return &scene;
            }
        }
        return nullptr;
    }

    // Sources are matched by id alone, without a layout. Here too the pointer is good only until
    // the state changes.
    const Graphics::SceneRenderSource* FindSource(std::wstring_view id) const
    {
        for (const Graphics::SceneRenderSource& source : state.sources)
        {
            if (source.id == id)
            {
                return &source;
            }
        }
        return nullptr;
    }
};

// Looks only through this scene's own list and returns the first match. The pointer lives as long
// as the scene passed in keeps its items.
inline const Graphics::SceneRenderItem* FindItem(const Graphics::SceneRenderScene& scene, std::wstring_view id)
{
    for (const Graphics::SceneRenderItem& item : scene.items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

} // namespace RenderStateBuildFixtures
