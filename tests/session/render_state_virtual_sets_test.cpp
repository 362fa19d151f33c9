// The refresh's steps for layered sources on hand-built inputs: the item source map,
// the preset map led back to workspace items, and the multilayer preset states with
// the content transitions a preset change plays.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/RenderStateVirtualSets.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace VirtualSets = Orvex::Native::Core::VirtualSets;

// An id and the enabled flag are what these tests vary; the other fields keep their defaults.
Core::SceneItemRecord Item(std::wstring id, bool enabled = true)
{
    Core::SceneItemRecord item;
    item.id = std::move(id);
    item.is_enabled = enabled;
    return item;
}

// LayerAssets leads from a layer to its asset and AssetLayers back from an asset to its layer. In
// the resulting map a value names the item whose picture is shown and an empty value hides the
// item, while an item without an entry is not touched by the map.
TEST(VirtualSetRefreshSteps, TheItemSourceMapShowsEachLayerAsItsAssetAndHidesTheAssets)
{
    Core::DomainSnapshot copy;
    copy.scene_items = {Item(L"layer-1"), Item(L"layer-2"), Item(L"layer-3"), Item(L"layer-4", false),
                        Item(L"asset-1")};
    // layer-2 has a route to an empty asset and therefore gets no entry at all, which differs from
    // the empty entry that hides an item.
    VirtualSets::AssignmentRoutes routes;
    routes.LayerAssets = {{L"layer-1", L"asset-1"},
                          {L"layer-2", L""},
                          {L"layer-3", L"vsp-p:asset-3"},
                          {L"layer-4", L"asset-4"}};
    // layer-3 is a layer and an asset at once. The empty value it gets as an asset stands, and its
    // route as a layer does not replace it.
    routes.AssetLayers = {{L"asset-1", L"layer-1"}, {L"layer-3", L"other"}};
    // Leads the id of a preview copy back to the workspace item it was made from.
    const SceneItemTextMap previews = {{L"vsp-p:asset-3", L"asset-3"}};

    const SceneItemTextMap expected = {
        {L"asset-1", L""},       // shows through its layer
        {L"layer-1", L"asset-1"},
        {L"layer-3", L""},       // an asset first: its first value stays
        {L"layer-4", L""},       // disabled
    };
    EXPECT_EQ(BuildItemSourceMap(copy, routes, previews), expected);

    routes.LayerAssets.clear();
    // Without the asset entry in its way, layer-3 now takes its value as a layer: vsp-p:asset-3 is
    // looked up in the previews and becomes asset-3.
    routes.LayerAssets[L"layer-3"] = L"vsp-p:asset-3";
    routes.AssetLayers.clear();
    const SceneItemTextMap led = {{L"layer-3", L"asset-3"}};
    EXPECT_EQ(BuildItemSourceMap(copy, routes, previews), led);
    // The routes alone create entries; a preview that no route names adds nothing.
    EXPECT_TRUE(BuildItemSourceMap(copy, {}, previews).empty());
}

// The first item of an id decides, a layer no item holds maps to nothing, and an index
// made before the items changed is not used.
TEST(VirtualSetRefreshSteps, TheItemSourceMapReadsTheFirstItemOfEachLayerId)
{
    Core::DomainSnapshot copy;
    copy.scene_items = {Item(L"twin", false), Item(L"twin"), Item(L"shown")};
    // Room for eight items keeps the array where it is when a fourth item is added later. The
    // index is then outdated by the number of items alone, not by a moved array, which is the
    // harder case to notice.
    copy.scene_items.reserve(8);
    VirtualSets::AssignmentRoutes routes;
    // twin is hidden because its first item is disabled, although a second one with the same id is
    // enabled. gone has a route but no item yet, so it is left out of the map.
    routes.LayerAssets = {{L"twin", L"asset"}, {L"shown", L"asset"}, {L"gone", L"asset"}};
    const SceneItemTextMap expected = {{L"twin", L""}, {L"shown", L"asset"}};
    const VirtualSets::SceneItemIndex items(copy.scene_items);
    EXPECT_EQ(BuildItemSourceMap(copy, routes, {}), expected);
    // A matching index must not change the result, only spare the search.
    EXPECT_EQ(BuildItemSourceMap(copy, routes, {}, items), expected);

    // The index still describes three items. Read through it, gone would have no item and would be
    // missing from the map.
    copy.scene_items.push_back(Item(L"gone"));
    const SceneItemTextMap grown = {{L"twin", L""}, {L"shown", L"asset"}, {L"gone", L"asset"}};
    EXPECT_EQ(BuildItemSourceMap(copy, routes, {}, items), grown);
}

// An entry is led on by what it points to. copy points to copy, which is a studio copy, and
// becomes original. layer has an entry among the copies too, but it points to slot-id, which has
// none, so its value stays.
TEST(VirtualSetRefreshSteps, PresetMapEntriesOfStudioCopiesNameTheirWorkspaceItems)
{
    SceneItemTextMap map = {{L"copy", L"copy"}, {L"plain", L"plain"}, {L"layer", L"slot-id"}};
    LeadPresetMapToWorkspaceItems(map, {{L"copy", L"original"}, {L"layer", L"elsewhere"}});
    const SceneItemTextMap expected = {{L"copy", L"original"}, {L"plain", L"plain"}, {L"layer", L"slot-id"}};
    EXPECT_EQ(map, expected);
}

// Holds one preset of the collection show and a list of saved transitions, one for each way a
// lookup can end: usable, of another collection, a cut, a web page, a stinger, and removed. The
// tests pass these ids to the resolver or let the preset's own two ids be resolved.
class PresetTransitions : public ::testing::Test
{
protected:
    PresetTransitions()
    {
        preset.ItemId = L"owner";
        preset.SceneId = L"scene";
        preset.CollectionId = L"show";
        preset.ActiveId = L"zoom-2";
        preset.Duration = 1500;
        preset.ZoomInTransitionId = L"saved-fade";
        // A zoom-in id on the way out: the result must follow the name and give preset 7, where
        // the direction alone would give 8.
        preset.ZoomOutTransitionId = L"trn_shader_zoom_in";
        Saved(L"saved-fade", Core::SceneTransitionKind::Fade, L"show", 4);
        Saved(L"elsewhere-fade", Core::SceneTransitionKind::Fade, L"other-show", 4);
        Saved(L"saved-cut", Core::SceneTransitionKind::Cut, L"show", 3);
        Saved(L"saved-web", Core::SceneTransitionKind::Browser, L"show", 2);
        Saved(L"saved-stinger", Core::SceneTransitionKind::Stinger, L"show", 2);
        // The flag is set through the returned reference at once, before a further call could move
        // the records.
        Saved(L"removed-fade", Core::SceneTransitionKind::Fade, L"show", 4).is_active = false;
        // The context keeps a pointer. copy is declared before it and so outlives it.
        context.workingCopy = &copy;
    }

    // The reference points into the vector and holds until the next call, since adding a record
    // may move the ones before it.
    Core::SavedSceneTransitionRecord& Saved(std::wstring id, Core::SceneTransitionKind kind, std::wstring collection,
                                            std::int32_t easing)
    {
        Core::SavedSceneTransitionRecord record;
        record.id = std::move(id);
        record.collection_id = std::move(collection);
        record.transition_kind = Core::TransitionKindValue(kind);
        record.easing = easing;
        copy.saved_scene_transitions.push_back(record);
        return copy.saved_scene_transitions.back();
    }

    Core::DomainSnapshot copy;
    VirtualSets::ProjectedPreset preset;
    PresetTransitionContext context;
    ScopedCapture capture;
};

// The choice goes in steps. Without a change to animate the result is a cut. Otherwise an active
// saved transition of the preset's own collection is used, then one of the two named shader zooms,
// and failing these a shader zoom picked by the direction.
TEST_F(PresetTransitions, APresetChangeResolvesItsSavedTransitionOrZoomsThroughTheShader)
{
    struct Case
    {
        const wchar_t* id;
        bool appearing;
        bool animates;
        std::int32_t kind;
        std::int32_t shaderPreset;
        std::int32_t duration;
        std::uint32_t easing;
    };
    // Kind 1 is a cut, 2 a fade and 9 the shader. Shader preset 7 zooms in and 8 zooms out, while
    // 1 is the default the other kinds leave in place. A shader zoom keeps durationMs at 0,
    // whereas the saved fade takes the 1500 of the preset.
    const std::vector<Case> cases = {
        {L"saved-fade", true, false, 1, 1, 0, 0},          // no change to animate: a cut
        {L"saved-fade", true, true, 2, 1, 1500, 4},        // the saved fade for the preset's duration
        {L"saved-fade", false, true, 2, 1, 1500, 4},
        {L"saved-cut", true, true, 1, 1, 0, 3},            // a saved cut stays a cut, with its easing
        {L"elsewhere-fade", true, true, 9, 7, 0, 0},       // another collection's transition is not used
        {L"removed-fade", false, true, 9, 8, 0, 0},        // nor a removed one
        {L"trn_shader_zoom_in", false, true, 9, 7, 0, 0},  // named zooms keep their direction
        {L"trn_shader_zoom_out", true, true, 9, 8, 0, 0},
        {L"", true, true, 9, 7, 0, 0},                     // otherwise in zooms in, out zooms out
        {L"", false, true, 9, 8, 0, 0},
    };
    for (const Case& c : cases)
    {
        const PresetContentTransition resolved =
            ResolvePresetContentTransition(context, preset, c.animates, c.id, c.appearing);
        // The ids are plain ASCII, so copying them character by character into a narrow string for
        // the failure message loses nothing.
        const std::string what(c.id, c.id + std::wcslen(c.id));
        EXPECT_EQ(resolved.start.kind, c.kind) << what << " " << c.appearing;
        EXPECT_EQ(resolved.start.effect.shaderPreset, c.shaderPreset) << what;
        EXPECT_EQ(resolved.start.durationMs, c.duration) << what;
        EXPECT_EQ(resolved.easing, c.easing) << what;
        if (c.kind == 9 || c.kind == 1)
        {
            EXPECT_TRUE(resolved.start.show) << what; // a fresh block, also for the out side
        }
    }
    // Falling back from a removed or foreign transition to a zoom is an ordinary outcome and
    // leaves no breadcrumb.
    EXPECT_TRUE(capture->Breadcrumbs().empty());
}

TEST_F(PresetTransitions, TransitionsThatCannotBePreparedAreReportedAndCut)
{
    // Without a browser runtime for layered presets, and a stinger without its clip.
    for (const wchar_t* id : {L"saved-web", L"saved-stinger"})
    {
        // The cut that replaces the failed transition still carries the easing 2 of the saved
        // record.
        const PresetContentTransition resolved = ResolvePresetContentTransition(context, preset, true, id, true);
        EXPECT_EQ(resolved.start.kind, 1);
        EXPECT_EQ(resolved.easing, 2u);
    }
    const std::vector<std::wstring> crumbs = capture->Breadcrumbs();
    // One breadcrumb for each of the two failures, so neither hides the other.
    ASSERT_EQ(crumbs.size(), 2u);
    for (const std::wstring& crumb : crumbs)
    {
        EXPECT_NE(crumb.find(L"Preset content transition"), std::wstring::npos) << std::string(crumb.begin(), crumb.end());
    }

    // A prepared web-page transition plays under the preset's runtime id.
    std::vector<std::wstring> runtimeIds;
    // The callback succeeds without changing the start, so the kind 10 below comes from the saved
    // transition itself.
    context.prepareBrowser = [&](Graphics::SceneRenderVisibilityTransitionStart&, const std::wstring& runtimeId)
    {
        runtimeIds.push_back(runtimeId);
        return RuntimeOk();
    };
    EXPECT_EQ(ResolvePresetContentTransition(context, preset, true, L"saved-web", true).start.kind, 10);
    EXPECT_EQ(ResolvePresetContentTransition(context, preset, true, L"saved-web", false).start.kind, 10);
    // The id is made from the preset's ItemId and the direction, so the way in and the way out
    // have a runtime each.
    EXPECT_EQ(runtimeIds, (std::vector<std::wstring>{L"preset:owner:in", L"preset:owner:out"}));
}

// A preset animates when three things hold: its item has an entry in the shown map, that entry
// differs from ActiveId, and the duration is above zero. The three copies below each break one of
// them.
TEST_F(PresetTransitions, APresetAnimatesOnlyWhenTheShownSelectionChangesOverTime)
{
    VirtualSets::ProjectedPreset instant = preset;
    instant.ItemId = L"instant";
    instant.Duration = 0;
    VirtualSets::ProjectedPreset same = preset;
    same.ItemId = L"same";
    VirtualSets::ProjectedPreset unseen = preset;
    unseen.ItemId = L"unseen";
    // The key is the preset's ItemId and the value the selection shown so far. owner goes from
    // original to zoom-2 and animates, same shows zoom-2 already, and unseen has no entry, so
    // there is nothing to change from.
    const std::map<std::wstring, std::wstring> shown = {
        {L"owner", L"original"}, {L"instant", L"original"}, {L"same", L"zoom-2"}};

    Graphics::SceneRenderState state;
    // The states come out in the order of the presets, so index 0 is the one that animates.
    AppendMultilayerPresetStates({preset, instant, same, unseen}, shown, context, state);
    ASSERT_EQ(state.multilayerPresets.size(), 4u);
    const Graphics::MultilayerPresetRenderState& changed = state.multilayerPresets[0];
    EXPECT_EQ(changed.targetId, L"scene");
    EXPECT_EQ(changed.presetId, L"owner");
    EXPECT_EQ(changed.selection, L"zoom-2");
    EXPECT_EQ(changed.durationMs, 1500);
    EXPECT_EQ(changed.firstTransition.kind, 2);
    // The easing of the saved fade travels beside the transition as its parameter.
    EXPECT_EQ(changed.firstTransitionParameter, 4u);
    // The second transition comes from ZoomOutTransitionId, the first from ZoomInTransitionId.
    EXPECT_EQ(changed.secondTransition.kind, 9);
    EXPECT_EQ(changed.secondTransition.effect.shaderPreset, 7);
    // Presets that stand still are listed all the same, with a cut on both sides, even where their
    // ids name a fade or a zoom.
    for (std::size_t index = 1; index < 4; ++index)
    {
        const Graphics::MultilayerPresetRenderState& still = state.multilayerPresets[index];
        EXPECT_EQ(still.firstTransition.kind, 1) << index;
        EXPECT_EQ(still.secondTransition.kind, 1) << index;
    }
}

} // namespace
