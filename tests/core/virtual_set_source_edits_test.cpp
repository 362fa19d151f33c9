// Layered sources applied to scenes: the layered item and its layer items, the layer
// items kept across applications, the refusals, the presets of virtual sets and
// multilayer layouts, and the zoom copies of older workspaces turned into presets.

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/PresetPreviews.h"
#include "runtime/core/virtualsets/PresetProjections.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetPreviewProjection.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/text/TextEncoding.h"
#include "tests/core/support/N_FirstRunWorkspace.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/VirtualSetFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;
using Testing::FailsWith;
using Testing::Succeeds;

// A set with two layers and two zoom steps. "Back" has artwork and "Host" has none, so PlaceStudio
// gives an input to Host alone. "Full" sets no values and is the identity pose, while "Close"
// shifts by 0.25 and zooms by 2. The zoom tests need both: one step that moves nothing and one
// that moves the layers. The layer count of two is checked in the zoom preview test.
const std::string kStudio = "<virtualSet>"
                            "<input name=\"Back\">back.png</input>"
                            "<input name=\"Host\" dynamic=\"1\"/>"
                            "<zoom name=\"Full\"/>"
                            "<zoom name=\"Close\" x=\"0.25\" zoom=\"2\"/>"
                            "</virtualSet>";

// Adds the source "extra-source" and an item of it, `id` in `scene`, to a render copy.
SceneItemRecord& AddExtraItem(DomainSnapshot& render, std::wstring id, const std::wstring& scene, bool enabled)
{
    // The source id is fixed, so a second call on the same render copy would add a second record
    // with the id "extra-source". The copy must have an active layout, because its collection id
    // is read without a check.
    SourceDefinitionRecord extraSource;
    extraSource.id = L"extra-source";
    extraSource.collection_id = FindActiveLayout(render)->collection_id;
    extraSource.source_type_value = 1;
    // The source goes to the end of the list, and a caller picks it up again with
    // source_definitions.back() right after this call.
    render.source_definitions.push_back(extraSource);
    SceneItemRecord item;
    item.id = std::move(id);
    item.scene_id = scene;
    item.source_id = extraSource.id;
    item.is_enabled = enabled;
    // The returned reference points into render.scene_items. Adding another item can move the
    // vector's storage, so callers either copy the record at once or write to it before they add
    // anything else.
    return render.scene_items.emplace_back(std::move(item));
}

// Settings and SetVirtualSetSource take wide text, while an encoded draft is UTF-8, so the draft
// is widened here. The check is an EXPECT because an ASSERT returns without a value and does not
// compile in a function that returns one.
std::wstring DraftText(const VirtualSets::Draft& draft)
{
    std::wstring text;
    EXPECT_TRUE(Text::TryUtf8ToWide(VirtualSets::EncodeDraft(draft), text));
    return text;
}

// The common ground of the tests here: a session with its main collection, one ordinary visible
// scene and four image inputs. Derived fixtures add placing and preset helpers on top. GoogleTest
// builds a new fixture object for each test, so changes to the session do not leak from one test
// to the next.
class LayeredSourceFixture : public testing::Test
{
protected:
    LayeredSourceFixture()
    {
        // The collection must exist before the snapshot is read, since the layout and the scene
        // below come from it. The checks are EXPECTs because a fatal assertion cannot be used in a
        // constructor.
        EXPECT_TRUE(Succeeds(Testing::InitializeMainCollection(session)));
        const DomainSnapshot snapshot = session.Snapshot();
        layoutId = FindActiveLayout(snapshot)->id;
        // The scene has to take a layered item: it belongs to the active layout's collection, is
        // visible, not managed by the system, has no fixed source and is of type 0. The refusal
        // test shows that types 1 and 3 are turned down.
        const auto scene = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(), [&](const SceneRecord& s) {
            return s.collection_id == FindActiveLayout(snapshot)->collection_id && !s.is_hidden &&
                   !s.managed_by_system && s.scene_type == 0 && s.fixed_source.empty();
        });
        EXPECT_NE(scene, snapshot.scenes.end());
        sceneId = scene->id;
        // Four inputs match the four slots of the 2 x 2 grid, so inputs[n] is what slot n shows.
        // Tests use this index to tell the layers apart, which works because the four ids differ.
        for (int index = 0; index < 4; ++index)
        {
            SourceDefinitionRecord input;
            EXPECT_TRUE(Succeeds(session.CreateSourceDefinition(L"Image", L"Input " + std::to_wstring(index), input)));
            inputs.push_back(input.id);
        }
    }

    // The built-in 2 x 2 grid with the inputs in its slots; the first slot is tilted so
    // that it needs a projection.
    VirtualSets::Draft GridDraft(VirtualSets::Set& set) const
    {
        // `set` is an output: the caller passes an empty one and later needs it filled, since
        // Apply takes the set's id and resolves placements from it. The set must be opened before
        // a draft can be made from it.
        EXPECT_TRUE(Testing::Succeeds(VirtualSets::Open(L"builtin-multilayer-grid", set, VirtualSets::Kind::Multilayer)));
        VirtualSets::Draft draft = VirtualSets::CreateLibraryDraft(set);
        // The loop stops at the shorter of the two lists, so neither is read past its end. With
        // four slots and four inputs, slot 2 gets inputs[2], and no slot stays empty.
        for (std::size_t slot = 0; slot < draft.Slots.size() && slot < inputs.size(); ++slot)
        {
            draft.Slots[slot].SourceId = inputs[slot];
        }
        // Just this one slot is tilted by 25 degrees. Tests rely on that when they expect exactly
        // one projection filter on the layer that shows inputs[0].
        draft.Slots[0].Pose.RotationY = 25.0;
        return draft;
    }

    // Resolves the draft and hands it to the session. `itemId` goes in and out: an empty one asks
    // for a new item, a filled one edits that item. It is replaced on success and left alone on
    // failure, so a test can go on using the id after a refusal.
    CoreResult Apply(const VirtualSets::Set& set, const VirtualSets::Draft& draft, std::wstring_view name,
                     std::wstring& itemId, std::wstring_view sceneOverride = {})
    {
        // Placements are resolved before the session is called. A draft that cannot be resolved
        // therefore returns its own error without the session having been asked to change
        // anything.
        std::vector<VirtualSets::Placement> placements;
        if (CoreResult resolved = VirtualSets::ResolvePlacements(set, draft, placements); resolved.Failed())
        {
            return resolved;
        }
        // The new id arrives in a separate string because `itemId` is also an input of the same
        // call. Passing one string for both would let the output overwrite the input while it is
        // still in use.
        std::wstring out;
        const std::wstring scene = sceneOverride.empty() ? sceneId : std::wstring(sceneOverride);
        CoreResult result = session.SetVirtualSetSource(scene, layoutId, set.Id, name, DraftText(draft), itemId, true,
                                                        placements, &draft, &out, &set, false);
        if (result.Succeeded())
        {
            itemId = out;
        }
        return result;
    }

    // Finds the direct children, in the order of scene_items and not by stacking. The pointers
    // lead into `snapshot`, so it must outlive them and its item list must not change meanwhile.
    // An empty parent id would match the top-level items, as their parent id is empty too.
    std::vector<const SceneItemRecord*> Children(const DomainSnapshot& snapshot, std::wstring_view parent) const
    {
        std::vector<const SceneItemRecord*> children;
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.parent_group_item_id == parent)
            {
                children.push_back(&item);
            }
        }
        return children;
    }

    // Copies the ids instead of keeping pointers, so the result stays valid after the snapshot
    // changes. The order of scene_items is kept, and some tests compare these lists without
    // sorting to prove that the order survives a projection.
    std::vector<std::wstring> ChildIds(const DomainSnapshot& snapshot, std::wstring_view parent) const
    {
        std::vector<std::wstring> ids;
        for (const SceneItemRecord* child : Children(snapshot, parent))
        {
            ids.push_back(child->id);
        }
        return ids;
    }

    // Members are built in this order and destroyed in reverse, so the library root exists before
    // the session and is still there when the session goes away.
    LibraryRoot root;
    WorkspaceSession session;
    std::wstring layoutId;
    std::wstring sceneId;
    std::vector<std::wstring> inputs;
};

using VirtualSetSourceEdits = LayeredSourceFixture;

// Applies the grid with an empty item id, which creates the item, and then checks three levels:
// the source and its settings, the item's layout state, and the layer items beneath it.
TEST_F(VirtualSetSourceEdits, ANewLayeredItemCoversTheLayoutWithOneLayerItemPerPlacement)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));

    const DomainSnapshot snapshot = session.Snapshot();
    const SceneItemRecord* item = FindSceneItemById(snapshot, itemId);
    ASSERT_NE(item, nullptr);
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item->source_id);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->source_type_value, 86);
    EXPECT_EQ(source->provider_key, L"Multilayer");
    EXPECT_EQ(SourceSettingText(source->settings, VirtualSets::kSetId), L"builtin-multilayer-grid");
    // The setting lists the slots that were placed, separated by spaces. With four filled slots it
    // reads "0 1 2 3". The projection tests later change this text and expect the layer keys to
    // follow.
    EXPECT_EQ(SourceSettingText(source->settings, VirtualSets::kPlacedSlots), L"0 1 2 3");
    const SceneItemLayoutStateRecord* state = FindSceneItemLayoutStateForRenderContext(snapshot, layoutId, itemId);
    ASSERT_NE(state, nullptr);
    // The size of the item is held in its scale: 1920 by 1080 at position 0, 0 makes it cover the
    // layout.
    EXPECT_EQ(state->scale_x, 1920.0);
    EXPECT_EQ(state->scale_y, 1080.0);
    EXPECT_EQ(state->x, 0.0);
    EXPECT_EQ(state->y, 0.0);

    const auto children = Children(snapshot, itemId);
    ASSERT_EQ(children.size(), 4u);
    // The sources are compared as sorted lists, so the check says which inputs are shown, not in
    // which order the layer items are stored. The stacking order is checked on its own below.
    std::vector<std::wstring> shown;
    for (const SceneItemRecord* child : children)
    {
        shown.push_back(child->source_id);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::wstring> expected = inputs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    // The last placement is the lowest layer.
    const auto lowest = std::min_element(children.begin(), children.end(), [](auto* a, auto* b) {
        return a->display_order < b->display_order;
    });
    // inputs.back() sits in slot 3, the last placement, and must have the smallest display_order
    // of the four.
    EXPECT_EQ((*lowest)->source_id, inputs.back());
}

// Applies the grid twice to one item. Layer items must be reused and not replaced, since a
// replaced item would lose the filters the user put on it. Projection filters are derived from the
// pose, so they are made again.
TEST_F(VirtualSetSourceEdits, ApplyingTheSameSetAgainKeepsLayerItemsAndTheirFiltersAndRebuildsProjections)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));
    DomainSnapshot first = session.Snapshot();
    std::vector<std::wstring> ids;
    for (const SceneItemRecord* child : Children(first, itemId))
    {
        ids.push_back(child->id);
    }
    // At this point a single item shows inputs[0], the layer of the tilted slot. Its id is copied
    // out because it has to be recognised again after the second application.
    const auto tilted = std::find_if(first.scene_items.begin(), first.scene_items.end(),
                                     [&](const SceneItemRecord& item) { return item.source_id == inputs[0]; });
    ASSERT_NE(tilted, first.scene_items.end());
    const std::wstring tiltedId = tilted->id;
    FilterNodeRecord userFilter;
    ASSERT_TRUE(Succeeds(session.CreateFilterNode(FilterNodeOwnerKinds::SceneItem, tiltedId, L"orvex_sharpen",
                                                  userFilter)));
    // Collects the projection nodes of the tilted layer from whichever snapshot is passed. The
    // user's sharpen filter has the same owner but another kind, so it is not counted.
    const auto projections = [&](const DomainSnapshot& snapshot) {
        std::vector<std::wstring> nodes;
        for (const FilterNodeRecord& node : snapshot.filter_nodes)
        {
            if (node.owner_id == tiltedId && node.node_kind == VirtualSets::kProjectionFilter)
            {
                nodes.push_back(node.id);
            }
        }
        return nodes;
    };
    const std::vector<std::wstring> before = projections(session.Snapshot());
    // Exactly one projection must be there before the second application. Without this check, the
    // later count of one would not show that an old node was replaced.
    ASSERT_EQ(before.size(), 1u);

    // The filled item id makes this an edit of the placed item, and the empty name is accepted
    // here.
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"", itemId)));
    const DomainSnapshot second = session.Snapshot();
    std::vector<std::wstring> again;
    for (const SceneItemRecord* child : Children(second, itemId))
    {
        again.push_back(child->id);
    }
    // Both lists are sorted, so the comparison asks whether the same ids survive, whatever order
    // the items are stored in.
    std::sort(ids.begin(), ids.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, ids);
    EXPECT_TRUE(std::any_of(second.filter_nodes.begin(), second.filter_nodes.end(),
                            [&](const FilterNodeRecord& node) { return node.id == userFilter.id; }));
    // The old projection is not carried over beside the new one.
    EXPECT_EQ(projections(second).size(), 1u);
}

// Each refused call must fail with its own code and message key and must leave the snapshot equal
// to the one taken just before. The first application is needed as a start: it takes the name
// "Layered 1" and supplies a layered source to nest.
TEST_F(VirtualSetSourceEdits, RefusalsLeaveTheWorkspaceAsItWas)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring first;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", first)));
    const std::wstring layeredSource = FindSceneItemById(session.Snapshot(), first)->source_id;

    // The nested draft is the ordinary one with slot 1 showing a layered source. The other slots
    // stay valid, so the refusal can come from this slot alone.
    VirtualSets::Draft nested = draft;
    nested.Slots[1].SourceId = layeredSource;

    // One refused application: the draft and name to apply and the error expected. `what` is
    // printed on failure to tell which entry broke.
    struct Case
    {
        const char* what;
        VirtualSets::Draft draft;
        std::wstring name;
        CoreErrorCode code;
        std::wstring key;
    };
    const std::vector<Case> cases = {
        {"a layered source as a layer input", nested, L"Nested", CoreErrorCode::InvalidState,
         L"virtualSet.error.source.WorkspaceSession.SetVirtualSetSource"},
        {"a name of 241 characters", draft, std::wstring(241, L'n'), CoreErrorCode::InvalidArgument,
         L"virtualSet.error.sourceName"},
        {"a blank name", draft, L" \t", CoreErrorCode::InvalidArgument, L"virtualSet.error.sourceName"},
        {"a name taken in another case", draft, L"LAYERED 1", CoreErrorCode::InvalidState,
         L"virtualSet.error.sourceName.WorkspaceSession.SetVirtualSetSource"},
    };
    for (const Case& entry : cases)
    {
        // The snapshot is taken anew for each entry and the item id starts empty, so each call
        // asks for a new item and is compared with the state right before it.
        const DomainSnapshot before = session.Snapshot();
        std::wstring itemId;
        EXPECT_TRUE(FailsWith(Apply(set, entry.draft, entry.name, itemId), entry.code, entry.key)) << entry.what;
        EXPECT_TRUE(session.Snapshot() == before) << entry.what;
    }
    // The other side of the length limit: 241 characters were refused above and 240 are accepted,
    // so 240 is the longest name.
    std::wstring longest;
    EXPECT_TRUE(Succeeds(Apply(set, draft, std::wstring(240, L'n'), longest)));

    // The scene's type is written into a copy of the workspace, which is then restored into the
    // session. The second pass overwrites the type set by the first. The name "Typed" can be used
    // twice because neither application goes through.
    for (const std::int32_t type : {1, 3})
    {
        DomainSnapshot changed = session.Snapshot();
        std::find_if(changed.scenes.begin(), changed.scenes.end(), [&](const SceneRecord& s) {
            return s.id == sceneId;
        })->scene_type = type;
        session.RestoreSnapshot(changed);
        std::wstring itemId;
        EXPECT_TRUE(FailsWith(Apply(set, draft, L"Typed", itemId), CoreErrorCode::InvalidState,
                              L"virtualSet.error.scene.WorkspaceSession.SetVirtualSetSource"))
            << "scene type " << type;
    }
}

// An empty set id together with an existing item id means removal. No draft, set, placements or
// output string are needed then, so these are passed empty or null. The layer items must go with
// their parent.
TEST_F(VirtualSetSourceEdits, AnEmptySetIdRemovesTheLayeredItemAndItsLayers)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));
    ASSERT_TRUE(Succeeds(session.SetVirtualSetSource(sceneId, layoutId, L"", L"", L"", itemId, true, {}, nullptr,
                                                     nullptr, nullptr, false)));
    const DomainSnapshot snapshot = session.Snapshot();
    EXPECT_EQ(FindSceneItemById(snapshot, itemId), nullptr);
    EXPECT_TRUE(Children(snapshot, itemId).empty());
}

class LayeredPresetsFixture : public LayeredSourceFixture
{
protected:
    // A virtual set of two layers (artwork and a host) placed in the scene.
    std::wstring PlaceStudio(VirtualSets::Set& set)
    {
        // The set is written to the folder "studio" below the built-in root and is opened as
        // "builtin-virtual-set-studio", so the folder name is part of the id. Changing one without
        // the other would make Open fail.
        const auto folder = root.AddSet(root.BuiltIn() / "studio", kStudio, "Studio");
        // The image file named in the set's text is written beside it, before the set is opened
        // and its artwork is staged.
        WriteBytes(folder / "back.png", Png8());
        EXPECT_TRUE(Succeeds(VirtualSets::Open(L"builtin-virtual-set-studio", set, VirtualSets::Kind::VirtualSet)));
        VirtualSets::Draft draft = VirtualSets::CreateLibraryDraft(set);
        // A slot finds its template layer through TemplateIndex, not through its own position in
        // the draft. Back has artwork and is left alone, while Host has none and gets inputs[0].
        for (VirtualSets::Slot& slot : draft.Slots)
        {
            if (set.Layers[static_cast<std::size_t>(slot.TemplateIndex)].Artwork.empty())
            {
                slot.SourceId = inputs[0];
            }
        }
        std::vector<VirtualSets::Placement> placements;
        EXPECT_TRUE(Succeeds(VirtualSets::ResolvePlacements(set, draft, placements)));
        // Staging works on the resolved placements, so it comes after resolving and before the
        // session call. Apply has no such step between the two, which is why this method calls the
        // session itself.
        EXPECT_TRUE(Succeeds(VirtualSets::StageBundledArtwork(set, placements)));
        std::wstring itemId;
        EXPECT_TRUE(Succeeds(session.SetVirtualSetSource(sceneId, layoutId, set.Id, L"Studio", DraftText(draft), L"",
                                                         true, placements, &draft, &itemId, &set, false)));
        return itemId;
    }

    // Builds a command for the fixture's scene and layout. In these tests action 0 duplicates the
    // named preset, 1 makes it active and 2 deletes it; action 4 is used once, for a refusal.
    // Duration keeps its default here, and a test that needs another value sets it afterwards.
    VirtualSets::PresetCommand Command(std::int32_t action, const std::wstring& itemId, const std::wstring& preset) const
    {
        VirtualSets::PresetCommand command;
        command.Action = action;
        command.ItemId = itemId;
        command.SceneId = sceneId;
        command.LayoutId = layoutId;
        command.PresetId = preset;
        return command;
    }

    // Both lookups are dereferenced without a check, so the item and its source must exist in the
    // snapshot. The reference leads into that snapshot. With a temporary snapshot it may be used
    // just within the same expression, as the calls that read presets do.
    const SourceDefinitionRecord& SourceOf(const DomainSnapshot& snapshot, const std::wstring& itemId) const
    {
        return *FindSourceDefinition(snapshot, FindSceneItemById(snapshot, itemId)->source_id);
    }
};

using LayeredPresetsVirtualSet = LayeredPresetsFixture;
using LayeredPresetsMultilayer = LayeredPresetsFixture;

// Placing a virtual set turns each of its zoom steps into a preset, two for this set. The test
// then renames them to leave a gap in the numbering and checks which name a duplicate receives.
TEST_F(LayeredPresetsVirtualSet, PlacingSeedsOnePresetPerZoomStepAndDuplicatesTakeTheFirstFreeNumber)
{
    VirtualSets::Set set;
    const std::wstring itemId = PlaceStudio(set);
    DomainSnapshot snapshot = session.Snapshot();
    std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(SourceOf(snapshot, itemId));
    ASSERT_EQ(presets.size(), set.Zooms.size());

    // Preset 1 and Preset 3 exist: the copy is Preset 2.
    presets[0].Name = L"Preset 1";
    // Numbers 1 and 3 are taken and 2 is free. A name made from the count of presets would be
    // "Preset 3" and clash, so the expected "Preset 2" proves that the gap is searched for.
    presets[1].Name = L"Preset 3";
    for (SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == FindSceneItemById(snapshot, itemId)->source_id)
        {
            // The whole list is encoded back into one setting of the source. The session sees the
            // new names after the changed copy is restored.
            SetSourceSettingText(source.settings, VirtualSets::kZoomPresets, VirtualSets::EncodeZoomPresets(presets));
        }
    }
    session.RestoreSnapshot(snapshot);
    std::wstring created;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, presets[0].Id), created, nullptr)));
    const std::vector<VirtualSets::ZoomPreset> after = VirtualSets::ReadZoomPresets(SourceOf(session.Snapshot(), itemId));
    // The list grows from two presets to three, and the new one is at the end. Its id is the one
    // returned, and its pose is that of the preset it was copied from.
    ASSERT_EQ(after.size(), presets.size() + 1);
    EXPECT_EQ(after.back().Id, created);
    EXPECT_EQ(after.back().Name, L"Preset 2");
    EXPECT_TRUE(after.back().Zoom == presets[0].Zoom);
}

// Checks the limits of the zoom preset list and of the transition time, each with the last
// accepted and the first refused value: 256 presets against 257, one preset that must stay, and a
// duration of 60000 against 60001.
TEST_F(LayeredPresetsVirtualSet, TheListHoldsAtMost256PresetsAndKeepsOne)
{
    VirtualSets::Set set;
    const std::wstring itemId = PlaceStudio(set);
    DomainSnapshot snapshot = session.Snapshot();
    std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(SourceOf(snapshot, itemId));
    // Two presets exist already, so the padding starts with "zoom_2" and ends with "zoom_254",
    // which makes 255. Deriving the id from the size keeps the ids distinct.
    while (presets.size() < 255)
    {
        presets.push_back({L"zoom_" + std::to_wstring(presets.size()), L"Z" + std::to_wstring(presets.size()),
                           VirtualSets::Pose{}});
    }
    const std::wstring sourceId = FindSceneItemById(snapshot, itemId)->source_id;
    // Replaces the source's whole preset list. It reads the session anew on each call, so a second
    // use does not bring back other state from before the first.
    const auto store = [&](const std::vector<VirtualSets::ZoomPreset>& list) {
        DomainSnapshot changed = session.Snapshot();
        for (SourceDefinitionRecord& source : changed.source_definitions)
        {
            if (source.id == sourceId)
            {
                SetSourceSettingText(source.settings, VirtualSets::kZoomPresets, VirtualSets::EncodeZoomPresets(list));
            }
        }
        session.RestoreSnapshot(changed);
    };
    // From 255 presets one duplicate reaches 256 and succeeds. The next one would be number 257
    // and is refused with the size error.
    store(presets);
    std::wstring created;
    EXPECT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, presets[0].Id), created, nullptr)));
    created.clear();
    EXPECT_TRUE(FailsWith(session.ChangeMultilayerPreset(Command(0, itemId, presets[0].Id), created, nullptr),
                          CoreErrorCode::InvalidState, L"virtualSet.error.size"));

    // The list is cut down to a single preset, so the delete that follows meets the rule that one
    // preset has to remain.
    store({presets[0]});
    EXPECT_TRUE(FailsWith(session.ChangeMultilayerPreset(Command(2, itemId, presets[0].Id), created, nullptr),
                          CoreErrorCode::InvalidState, L"multilayer.presets.keepOne"));
    // One command is used twice with only its duration changed. The refused call comes first, so
    // the "60000" read at the end can only have been stored by the accepted one.
    VirtualSets::PresetCommand select = Command(1, itemId, presets[0].Id);
    select.Duration = 60001;
    EXPECT_TRUE(FailsWith(session.ChangeMultilayerPreset(select, created, nullptr), CoreErrorCode::InvalidArgument,
                          L"multilayer.presets.duration"));
    select.Duration = 60000;
    EXPECT_TRUE(Succeeds(session.ChangeMultilayerPreset(select, created, nullptr)));
    // The duration is kept as decimal text among the settings of the item's source, under a key
    // made from the item id and the option name.
    EXPECT_EQ(SourceSettingText(SourceOf(session.Snapshot(), itemId).settings,
                                VirtualSets::PresetOptionKey(itemId, L"duration")),
              L"60000");
}

// Multilayer presets are stored as items with layers of their own, unlike the zoom presets of a
// virtual set, which are entries in one setting. The test follows such a preset from its creation
// through the refusals to its deletion.
TEST_F(LayeredPresetsMultilayer, DuplicatesAndDeletesFollowTheOriginalArrangement)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));
    // Refused calls further down also receive this string as their output, and later commands name
    // it again as a preset. It therefore has to keep the first preset's id through the refusals.
    std::wstring resultId;
    // The grid has no zoom steps, so its only preset is a duplicate of the original.
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, VirtualSets::kOriginalPreset), resultId,
                                                        nullptr)));
    DomainSnapshot snapshot = session.Snapshot();
    // The preset is an item in a hidden scene of its own whose name equals its id, and it has its
    // own copies of the four layers. The first duplicate is named "Preset 1", as no number is
    // taken yet.
    const std::vector<const SceneItemRecord*> stored = VirtualSets::StoredPresets(snapshot, itemId);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->id, resultId);
    const SceneRecord* presetScene = FindSceneById(snapshot, stored[0]->scene_id);
    ASSERT_NE(presetScene, nullptr);
    EXPECT_TRUE(presetScene->is_hidden);
    EXPECT_EQ(presetScene->name, presetScene->id);
    const SourceDefinitionRecord& presetSource = SourceOf(snapshot, resultId);
    EXPECT_EQ(VirtualSets::ReadPresetSetting(presetSource, VirtualSets::kPresetName), L"Preset 1");
    EXPECT_TRUE(VirtualSets::ReadPresetSetting(presetSource, VirtualSets::kPresetImportSet).empty());
    EXPECT_EQ(Children(snapshot, resultId).size(), 4u);

    // The original arrangement is the owner's own set of layers and not a stored preset, so it can
    // be duplicated but not deleted.
    EXPECT_TRUE(FailsWith(session.ChangeMultilayerPreset(Command(2, itemId, VirtualSets::kOriginalPreset), resultId,
                                                         nullptr),
                          CoreErrorCode::InvalidArgument, L"multilayer.presets.cannotDeleteOriginal"));
    EXPECT_TRUE(FailsWith(session.ChangeMultilayerPreset(Command(4, itemId, resultId), resultId, nullptr),
                          CoreErrorCode::InvalidArgument,
                          L"virtualSet.error.geometry.WorkspaceSession.ChangeMultilayerPreset"));
    // Here the command names the preset as the item to act on. A stored preset is not an owner of
    // presets, and the call is refused.
    EXPECT_TRUE(FailsWith(session.ChangeMultilayerPreset(Command(0, resultId, resultId), resultId, nullptr),
                          CoreErrorCode::InvalidState, L"virtualSet.error.changed"));

    // With two stored presets, deleting the active one makes the original active.
    std::wstring second;
    // This copies a stored preset where the first call copied the original, so both kinds of
    // starting point are covered.
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, resultId), second, nullptr)));
    std::wstring ignored;
    // The preset is made active first. Deleting it then leaves the active option pointing at
    // nothing unless the delete also resets it, which the check for the original preset proves.
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, itemId, second), ignored, nullptr)));
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(2, itemId, second), ignored, nullptr)));
    snapshot = session.Snapshot();
    EXPECT_EQ(VirtualSets::StoredPresets(snapshot, itemId).size(), 1u);
    EXPECT_EQ(SourceSettingText(SourceOf(snapshot, itemId).settings, VirtualSets::PresetOptionKey(itemId, L"active")),
              VirtualSets::kOriginalPreset);
    EXPECT_EQ(FindSceneItemById(snapshot, second), nullptr);
}

using ZoomConsolidation = LayeredPresetsFixture;

// Builds an older workspace by hand, in which a zoom preset was a separate copy of the layered
// item, and turns the copies into presets. It covers two copies with a living owner, one with an
// owner that is gone, and a second run.
TEST_F(ZoomConsolidation, ZoomCopiesBecomePresetsOfTheirOwnerAndTheirScenesGo)
{
    VirtualSets::Set set;
    const std::wstring itemId = PlaceStudio(set);
    DomainSnapshot snapshot = session.Snapshot();
    // The presets made on placing are removed from the owner's source. The list therefore starts
    // without entries, and the two presets found at the end can only come from the two copies.
    const std::wstring ownerSource = FindSceneItemById(snapshot, itemId)->source_id;
    for (SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == ownerSource)
        {
            std::erase_if(source.settings, [](const SourceSettingRecord& s) { return s.key == VirtualSets::kZoomPresets; });
        }
    }
    session.RestoreSnapshot(snapshot);
    // Two copies of the owner, and one whose owner item is gone.
    std::vector<std::wstring> copyItems;
    std::wstring orphanScene;
    // The owner is listed twice, so two copies belong to it, and the third copy names an owner
    // that does not exist. Names follow the number of owned copies so far: "Zoom 1", "Zoom 2" and,
    // for the ownerless copy, "Zoom 3".
    for (const std::wstring& owner : std::vector<std::wstring>{itemId, itemId, L"itm_gone"})
    {
        SceneItemCopyRecord copy;
        // The workspace is read again on each pass because the pass before has added a scene and
        // items to it.
        DomainSnapshot current = session.Snapshot();
        ASSERT_TRUE(Succeeds(CaptureSceneItemCopy(current, *FindSceneItemById(current, itemId), copy)));
        std::wstring created;
        const std::wstring name = L"Zoom " + std::to_wstring(copyItems.size() + 1);
        ASSERT_TRUE(Succeeds(session.AppendLayeredPresetCopyLocked(copy, owner, FindActiveLayout(current)->collection_id,
                                                                   name, created)));
        if (owner == itemId)
        {
            copyItems.push_back(created);
        }
        else
        {
            orphanScene = FindSceneItemById(session.Snapshot(), created)->scene_id;
        }
    }
    // Kept because the copies' items are looked up in it afterwards: their scene ids can no longer
    // be read from a workspace in which they have been turned into presets.
    const DomainSnapshot before = session.Snapshot();
    ASSERT_TRUE(Succeeds(session.ConsolidateVirtualSetZoomCopiesLocked()));
    const DomainSnapshot after = session.Snapshot();
    const std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(SourceOf(after, itemId));
    ASSERT_EQ(presets.size(), 2u);
    // Each preset takes over the id of the copy's item and its name, in the order in which the
    // copies were added. References to a copy by its id therefore still name the right preset.
    EXPECT_EQ(presets[0].Id, copyItems[0]);
    EXPECT_EQ(presets[1].Id, copyItems[1]);
    EXPECT_EQ(presets[0].Name, L"Zoom 1");
    for (const std::wstring& copy : copyItems)
    {
        EXPECT_EQ(FindSceneById(after, FindSceneItemById(before, copy)->scene_id), nullptr);
    }
    // The copy without an owner has no list to move into, so its scene is left in place instead of
    // being deleted with its contents.
    EXPECT_NE(FindSceneById(after, orphanScene), nullptr);

    // A second run finds nothing left to convert and must not change anything, which comparing the
    // whole snapshot proves. The ownerless copy is still there and is left alone again.
    ASSERT_TRUE(Succeeds(session.ConsolidateVirtualSetZoomCopiesLocked()));
    EXPECT_TRUE(session.Snapshot() == after);
}

using VirtualSetProjections = LayeredPresetsFixture;

// The projection rewrites a render copy so that the owner shows the layers of its active preset.
// It is run with the original active, with the stored preset active, and with an active id whose
// preset is gone.
TEST_F(VirtualSetProjections, TheActiveStoredPresetShowsItsLayersUnderTheOwner)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));
    std::wstring presetId;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, VirtualSets::kOriginalPreset), presetId,
                                                        nullptr)));
    const DomainSnapshot stored = session.Snapshot();
    const std::vector<std::wstring> ownLayers = ChildIds(stored, itemId);
    std::vector<std::wstring> presetLayers = ChildIds(stored, presetId);
    ASSERT_EQ(presetLayers.size(), 4u);

    // "original" active: the owner keeps its layers, whose keys are the slots' layer ids.
    DomainSnapshot render = stored;
    // Maps the id of a shown layer item to its layer key. For this grid the keys are the layer ids
    // of the draft's slots.
    std::unordered_map<std::wstring, std::wstring> keys;
    // The call changes `render` in place and returns one entry per layered owner. `stored` stays
    // untouched, so it can serve as the reference.
    std::vector<VirtualSets::ProjectedPreset> projected = VirtualSets::ProjectMultilayerPresets(render, keys);
    ASSERT_EQ(projected.size(), 1u);
    EXPECT_EQ(projected[0].ActiveId, VirtualSets::kOriginalPreset);
    EXPECT_EQ(Children(render, itemId).size(), 4u);
    std::vector<std::wstring> layerIds;
    for (const std::wstring& layer : ownLayers)
    {
        // The key is tested before the lookup because operator[] would insert an empty entry for a
        // missing layer and so hide the mistake.
        ASSERT_TRUE(keys.contains(layer));
        layerIds.push_back(keys[layer]);
    }
    std::vector<std::wstring> slotIds;
    for (const VirtualSets::Slot& slot : draft.Slots)
    {
        slotIds.push_back(slot.LayerId);
    }
    std::sort(layerIds.begin(), layerIds.end());
    std::sort(slotIds.begin(), slotIds.end());
    EXPECT_EQ(layerIds, slotIds);

    std::wstring ignored;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, itemId, presetId), ignored, nullptr)));
    // The first projection has already changed the render copy, and the active preset has changed
    // since, so the copy is taken anew from the session.
    render = session.Snapshot();
    // Entries of the first projection must not remain: the owner's layers had keys then, and the
    // check below that they have none would fail on old data.
    keys.clear();
    projected = VirtualSets::ProjectMultilayerPresets(render, keys);
    ASSERT_EQ(projected.size(), 1u);
    EXPECT_EQ(projected[0].ActiveId, presetId);
    std::vector<std::wstring> shown;
    for (const SceneItemRecord* child : Children(render, itemId))
    {
        shown.push_back(child->id);
        // The preset's layers are stored in the preset's hidden scene. To be drawn under the owner
        // they must also move to the owner's scene, not just change their parent.
        EXPECT_EQ(child->scene_id, sceneId);
    }
    std::sort(shown.begin(), shown.end());
    std::sort(presetLayers.begin(), presetLayers.end());
    // The shown layers carry the ids of the preset's layers. Nothing is left under the preset item
    // itself, so they have been moved and not copied.
    EXPECT_EQ(shown, presetLayers);
    EXPECT_TRUE(Children(render, presetId).empty());
    // The shown layers are keyed by the preset's slots; the owner's hidden ones are not.
    for (const std::wstring& layer : presetLayers)
    {
        EXPECT_TRUE(keys.contains(layer));
    }
    for (const std::wstring& layer : ownLayers)
    {
        EXPECT_FALSE(keys.contains(layer));
    }

    // An active id naming a deleted preset falls back to the owner's own layers.
    DomainSnapshot gone = session.Snapshot();
    // Only the preset's item is removed. Its layers and the owner's active setting remain, so the
    // projection has to notice that the active id leads nowhere.
    std::erase_if(gone.scene_items, [&](const SceneItemRecord& item) { return item.id == presetId; });
    keys.clear();
    projected = VirtualSets::ProjectMultilayerPresets(gone, keys);
    ASSERT_EQ(projected.size(), 1u);
    EXPECT_EQ(projected[0].ActiveId, VirtualSets::kOriginalPreset);
    EXPECT_EQ(Children(gone, itemId).size(), 4u);
}

// Two owners use the same set in one scene with different active presets. The test shows that a
// preset is matched to its own owner and that the item list is otherwise left in order.
TEST_F(VirtualSetProjections, EachOwnerShowsItsOwnActivePresetAndOtherItemsKeepTheirOrder)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring first;
    std::wstring second;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", first)));
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 2", second)));
    std::wstring firstPreset;
    std::wstring secondPreset;
    ASSERT_TRUE(Succeeds(
        session.ChangeMultilayerPreset(Command(0, first, VirtualSets::kOriginalPreset), firstPreset, nullptr)));
    ASSERT_TRUE(Succeeds(
        session.ChangeMultilayerPreset(Command(0, second, VirtualSets::kOriginalPreset), secondPreset, nullptr)));
    std::wstring ignored;
    // The second owner shows its preset; the first keeps "original".
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, second, secondPreset), ignored, nullptr)));
    const DomainSnapshot stored = session.Snapshot();
    const std::vector<std::wstring> firstLayers = ChildIds(stored, first);
    const std::vector<std::wstring> secondLayers = ChildIds(stored, second);
    const std::vector<std::wstring> secondPresetLayers = ChildIds(stored, secondPreset);
    ASSERT_EQ(firstLayers.size(), 4u);
    ASSERT_EQ(secondPresetLayers.size(), 4u);

    DomainSnapshot render = stored;
    std::unordered_map<std::wstring, std::wstring> keys;
    const std::vector<VirtualSets::ProjectedPreset> projected = VirtualSets::ProjectMultilayerPresets(render, keys);
    ASSERT_EQ(projected.size(), 2u);
    EXPECT_EQ(projected[0].ItemId, first);
    EXPECT_EQ(projected[0].ActiveId, VirtualSets::kOriginalPreset);
    EXPECT_EQ(projected[1].ItemId, second);
    EXPECT_EQ(projected[1].ActiveId, secondPreset);
    // These lists are compared without sorting, so the children must also appear in the order in
    // which they were stored.
    EXPECT_EQ(ChildIds(render, first), firstLayers);
    EXPECT_EQ(ChildIds(render, second), secondPresetLayers);
    // Each owner's shown layers are keyed by the slots' layer ids, nothing else is.
    std::vector<std::wstring> slotIds;
    for (const VirtualSets::Slot& slot : draft.Slots)
    {
        slotIds.push_back(slot.LayerId);
    }
    std::sort(slotIds.begin(), slotIds.end());
    // The first owner shows its own layers and the second those of its preset. Both drafts come
    // from the same one, so each group must have the same set of slot ids as keys.
    for (const std::vector<std::wstring>* shown : {&firstLayers, &secondPresetLayers})
    {
        std::vector<std::wstring> layerIds;
        for (const std::wstring& layer : *shown)
        {
            ASSERT_TRUE(keys.contains(layer));
            layerIds.push_back(keys[layer]);
        }
        std::sort(layerIds.begin(), layerIds.end());
        EXPECT_EQ(layerIds, slotIds);
    }
    // Four shown layers per owner give eight keys. The second owner's hidden layers and the layers
    // of the first owner's inactive preset would raise the number if they had keys.
    EXPECT_EQ(keys.size(), firstLayers.size() + secondPresetLayers.size());
    // The second owner's own layers are gone; every other item keeps its place.
    std::vector<std::wstring> expected;
    // The expected list is the stored one without the second owner's layers. The preset layers
    // that now appear under that owner stay in it at their old positions, since the move changes
    // their fields and not their place.
    for (const SceneItemRecord& item : stored.scene_items)
    {
        if (item.parent_group_item_id != second)
        {
            expected.push_back(item.id);
        }
    }
    std::vector<std::wstring> left;
    for (const SceneItemRecord& item : render.scene_items)
    {
        left.push_back(item.id);
    }
    EXPECT_EQ(left, expected);
}

// An owner id is looked up as every finder of items does: the first item with the id.
TEST_F(VirtualSetProjections, AnOwnerIdHeldFirstByAnotherItemFindsNoStoredPresets)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    std::wstring presetId;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, VirtualSets::kOriginalPreset), presetId,
                                                        nullptr)));
    std::wstring ignored;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, itemId, presetId), ignored, nullptr)));
    DomainSnapshot render = session.Snapshot();
    // One preset is found before the stray item is added, so the empty result after it is due to
    // the stray alone.
    ASSERT_EQ(VirtualSets::StoredPresets(render, itemId).size(), 1u);

    // A copy of the owner with the same id but a source that does not exist, put in front of the
    // real item. A lookup by id stops at it and does not reach the owner behind it.
    SceneItemRecord stray = *FindSceneItemById(render, itemId);
    stray.source_id = L"src_gone";
    render.scene_items.insert(render.scene_items.begin(), stray);
    EXPECT_TRUE(VirtualSets::StoredPresets(render, itemId).empty());
    std::unordered_map<std::wstring, std::wstring> keys;
    const std::vector<VirtualSets::ProjectedPreset> projected = VirtualSets::ProjectMultilayerPresets(render, keys);
    ASSERT_EQ(projected.size(), 1u);
    // The real owner is still projected, and its setting still names the preset. As no stored
    // presets are found for the id, it falls back to the original.
    EXPECT_EQ(projected[0].ActiveId, VirtualSets::kOriginalPreset);
}

// Layer items need not sit together: each one is dropped or moved wherever it is, and
// every other item keeps its place.
TEST_F(VirtualSetProjections, ScatteredLayerItemsAreDroppedAndMovedWhereverTheyAre)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    std::wstring presetId;
    ASSERT_TRUE(
        Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, VirtualSets::kOriginalPreset), presetId, nullptr)));
    std::wstring ignored;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, itemId, presetId), ignored, nullptr)));
    DomainSnapshot stored = session.Snapshot();
    // An own layer first and one next to last, a preset layer first, free items between
    // the preset's layers and at the end.
    std::vector<SceneItemRecord>& items = stored.scene_items;
    // Returns the index of the item that is number `nth`, counted from 0, among those under
    // `parent`, or the list size if there are fewer. The count goes down on matching items only,
    // because the right side of && is skipped for the others. It reads the current order, so it is
    // asked again after each move.
    const auto positionOf = [&](const std::wstring& parent, std::size_t nth)
    {
        for (std::size_t position = 0; position < items.size(); ++position)
        {
            if (items[position].parent_group_item_id == parent && nth-- == 0)
            {
                return position;
            }
        }
        return items.size();
    };
    // Rotating from the start up to one past position p puts the item at p in front and shifts the
    // ones before it by one: A B C D with p = 2 becomes C A B D.
    std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(positionOf(itemId, 1)),
                items.begin() + static_cast<std::ptrdiff_t>(positionOf(itemId, 1)) + 1);
    // Counted in the order left by the first rotation. The second rotation then moves that item to
    // the end: A B C D with `last` = 1 becomes A C D B. The free item added later makes it next to
    // last.
    const std::size_t last = positionOf(itemId, 2);
    std::rotate(items.begin() + static_cast<std::ptrdiff_t>(last),
                items.begin() + static_cast<std::ptrdiff_t>(last) + 1, items.end());
    std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(positionOf(presetId, 2)),
                items.begin() + static_cast<std::ptrdiff_t>(positionOf(presetId, 2)) + 1);
    // Each free item goes right before the preset layer with that number and so splits the
    // preset's layers. It shows inputs[0], as one of the layers does, but has no parent. A
    // projection that matched items by source would wrongly take it for a layer.
    for (const std::size_t nth : {2u, 1u})
    {
        SceneItemRecord free;
        free.id = L"free-" + std::to_wstring(nth);
        free.scene_id = sceneId;
        free.source_id = inputs[0];
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(positionOf(presetId, nth)), free);
    }
    // The front item is a layer of the preset at this point. Clearing the parent in the copy makes
    // it a free item; otherwise the preset would have five layers.
    SceneItemRecord lastFree = items.front();
    lastFree.id = L"free-last";
    lastFree.parent_group_item_id.clear();
    items.push_back(lastFree);

    std::vector<std::wstring> expected;
    // As the rotations have spread the layers over the list, the expected order is read from the
    // list as it now stands, leaving out the owner's own layers.
    for (const SceneItemRecord& item : stored.scene_items)
    {
        if (item.parent_group_item_id != itemId)
        {
            expected.push_back(item.id);
        }
    }
    const std::vector<std::wstring> presetLayers = ChildIds(stored, presetId);
    ASSERT_EQ(presetLayers.size(), 4u);

    DomainSnapshot render = stored;
    std::unordered_map<std::wstring, std::wstring> keys;
    ASSERT_EQ(VirtualSets::ProjectMultilayerPresets(render, keys).size(), 1u);
    std::vector<std::wstring> left;
    for (const SceneItemRecord& item : render.scene_items)
    {
        left.push_back(item.id);
    }
    EXPECT_EQ(left, expected);
    std::vector<std::wstring> shown;
    for (const SceneItemRecord* child : Children(render, itemId))
    {
        shown.push_back(child->id);
        EXPECT_EQ(child->scene_id, sceneId);
    }
    // Compared unsorted: the scattered preset layers must keep their order relative to each other
    // after the move.
    EXPECT_EQ(shown, presetLayers);
    EXPECT_TRUE(Children(render, presetId).empty());
    EXPECT_EQ(keys.size(), presetLayers.size());
}

// The layer keys of a shown item are made again whenever anything they come from
// changes, however often the same items were projected before.
TEST_F(VirtualSetProjections, LayerKeysFollowEveryChangeOfTheDraftThePlacedSlotsAndTheLayerItems)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    std::wstring presetId;
    ASSERT_TRUE(
        Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, VirtualSets::kOriginalPreset), presetId, nullptr)));
    std::wstring ignored;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, itemId, presetId), ignored, nullptr)));
    const DomainSnapshot stored = session.Snapshot();

    // Projects a copy, as the projection changes what it is given. The same snapshot can then be
    // projected repeatedly, and each call starts with an empty key map.
    const auto keysOf = [](const DomainSnapshot& snapshot)
    {
        DomainSnapshot render = snapshot;
        std::unordered_map<std::wstring, std::wstring> keys;
        (void)VirtualSets::ProjectMultilayerPresets(render, keys);
        return keys;
    };
    const std::unordered_map<std::wstring, std::wstring> base = keysOf(stored);
    // The preset's layers from the top down: the order the placed slots are read in.
    std::vector<SceneItemRecord> layers;
    for (const SceneItemRecord* child : Children(stored, presetId))
    {
        layers.push_back(*child);
    }
    // A higher display_order is nearer the top, so the sort is descending. layers[0] is then the
    // layer of the first placed slot, and layers[1] that of the second.
    std::sort(layers.begin(), layers.end(),
              [](const SceneItemRecord& left, const SceneItemRecord& right)
              { return left.display_order > right.display_order; });
    ASSERT_EQ(layers.size(), 4u);
    for (const SceneItemRecord& layer : layers)
    {
        ASSERT_TRUE(base.contains(layer.id)) << layer.id;
    }
    // References into `layers`, which is not changed after the sort, so the case lambdas can go on
    // using them.
    const std::wstring& top = layers[0].id;
    const std::wstring& second = layers[1].id;

    // Looks the source up in the snapshot that is passed, so the reference belongs to the copy
    // being changed and not to `stored`. The preset item and its source must exist.
    const auto presetSource = [&](DomainSnapshot& snapshot) -> SourceDefinitionRecord&
    {
        const std::wstring sourceId = FindSceneItemById(snapshot, presetId)->source_id;
        return *std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                             [&](const SourceDefinitionRecord& source) { return source.id == sourceId; });
    };
    const auto item = [](DomainSnapshot& snapshot, const std::wstring& id) -> SceneItemRecord&
    {
        return *std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                             [&](const SceneItemRecord& candidate) { return candidate.id == id; });
    };
    // Without this setting the layers can no longer be matched to slots by position, and they are
    // matched by their source instead.
    const auto withoutPlacedSlots = [&](DomainSnapshot& snapshot)
    {
        std::erase_if(presetSource(snapshot).settings,
                      [](const SourceSettingRecord& setting) { return setting.key == VirtualSets::kPlacedSlots; });
    };
    const auto asVirtualSet = [&](DomainSnapshot& snapshot)
    { presetSource(snapshot).source_type_value = static_cast<std::uint32_t>(SourceType::VirtualSet); };
    const std::wstring newLayerId = L"0123456789abcdef0123456789abcdef";
    const SourceDefinitionRecord& storedSource = SourceOf(stored, presetId);
    const std::wstring setId = SourceSettingText(storedSource.settings, VirtualSets::kSetId);
    // The draft is decoded so that a case can change one slot and encode it again, and so that
    // slotKey can find the template index of a slot.
    VirtualSets::Draft storedDraft;
    ASSERT_TRUE(VirtualSets::DecodeDraft(SourceSettingText(storedSource.settings, VirtualSets::kDraft), 2147483647,
                                         2147483647, storedDraft, VirtualSets::Kind::Multilayer));
    // The key a virtual set kind source gives the layer of the slot with `layerId`.
    const auto slotKey = [&](std::wstring_view prefix, const std::wstring& layerId)
    {
        for (const VirtualSets::Slot& slot : storedDraft.Slots)
        {
            if (slot.LayerId == layerId)
            {
                return std::wstring(prefix) + L":slot:" + std::to_wstring(slot.TemplateIndex);
            }
        }
        return std::wstring(L"no slot");
    };

    // One change to the stored workspace and its effect on the keys. `expect` edits a copy of the
    // base keys, so an entry states just the difference and the rest must stay the same.
    struct Case
    {
        const char* name;
        std::function<void(DomainSnapshot&)> before; // projected first, when given
        std::function<void(DomainSnapshot&)> change;
        std::function<void(std::unordered_map<std::wstring, std::wstring>&)> expect; // from the base keys
    };
    // In the first two entries the two top layers trade keys. With the placed slots "1 0 2 3" the
    // top layer is read as slot 1. Swapping the display orders reaches the same result from the
    // other side, through the layer items.
    const std::vector<Case> cases{
        {"placed slots in another order", nullptr,
         [&](DomainSnapshot& s)
         { SetSourceSettingText(presetSource(s).settings, VirtualSets::kPlacedSlots, L"1 0 2 3"); },
         [&](auto& keys) { std::swap(keys[top], keys[second]); }},
        {"display orders of two layers swapped", nullptr,
         [&](DomainSnapshot& s) { std::swap(item(s, top).display_order, item(s, second).display_order); },
         [&](auto& keys) { std::swap(keys[top], keys[second]); }},
        {"a layer item renamed", nullptr, [&](DomainSnapshot& s) { item(s, top).id = L"renamed-layer"; },
         [&](auto& keys)
         {
             // The key belongs to the slot, so it moves along to the new item id and the old id
             // must no longer be present.
             keys[L"renamed-layer"] = keys[top];
             keys.erase(top);
         }},
        {"a slot's layer id changed in the draft", nullptr,
         [&](DomainSnapshot& s)
         {
             VirtualSets::Draft draft = storedDraft;
             for (VirtualSets::Slot& slot : draft.Slots)
             {
                 // base.at(top) is the layer id of the slot behind the top layer, so exactly that
                 // slot is changed and one key is expected to follow.
                 if (slot.LayerId == base.at(top))
                 {
                     slot.LayerId = newLayerId;
                 }
             }
             SetSourceSettingText(presetSource(s).settings, VirtualSets::kDraft, DraftText(draft));
         },
         [&](auto& keys) { keys[top] = newLayerId; }},
        {"one layer item more than placed slots", nullptr,
         [&](DomainSnapshot& s)
         {
             // Five layer items now face four placed slots. As the counts differ, the positions
             // cannot be trusted, and no layer of the preset gets a key, the four old ones
             // included.
             SceneItemRecord extra = item(s, top);
             extra.id = L"extra-layer";
             s.scene_items.push_back(extra);
         },
         [&](auto& keys)
         {
             for (const SceneItemRecord& layer : layers)
             {
                 keys.erase(layer.id);
             }
         }},
        {"a layer's source changed while layers are matched by source", withoutPlacedSlots,
         [&](DomainSnapshot& s)
         {
             // Placed slots are removed both here and in `before`, so the two projections differ
             // only in the source of the top layer. That source matches no slot, and the layer
             // loses its key while the other three keep theirs.
             withoutPlacedSlots(s);
             item(s, top).source_id = L"src_elsewhere";
         },
         [&](auto& keys) { keys.erase(top); }},
        {"the preset's source of the virtual set kind", nullptr, asVirtualSet,
         [&](auto& keys)
         {
             // For a source of the virtual set kind the key is built from the set id and the
             // slot's template index instead of the slot's layer id.
             for (const SceneItemRecord& layer : layers)
             {
                 keys[layer.id] = slotKey(setId, base.at(layer.id));
             }
         }},
        {"another set id of a virtual set kind source", asVirtualSet,
         [&](DomainSnapshot& s)
         {
             // The kind is set in `before` as well, so the set id is the only difference between
             // the two projections and must be enough to give new keys.
             asVirtualSet(s);
             SetSourceSettingText(presetSource(s).settings, VirtualSets::kSetId, L"another-set");
         },
         [&](auto& keys)
         {
             for (const SceneItemRecord& layer : layers)
             {
                 keys[layer.id] = slotKey(L"another-set", base.at(layer.id));
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This state is projected first so that any result kept for these items exists before the
        // change. If such a result were reused in spite of the change, the comparison below would
        // fail.
        DomainSnapshot warm = stored;
        if (c.before)
        {
            c.before(warm);
        }
        (void)keysOf(warm);
        // The change starts from the stored workspace, not from `warm`, so whatever it still needs
        // from `before` it has to repeat.
        DomainSnapshot changed = stored;
        c.change(changed);
        std::unordered_map<std::wstring, std::wstring> expected = base;
        c.expect(expected);
        EXPECT_EQ(keysOf(changed), expected);
        // The unchanged workspace must give its old keys again, which shows that the changed
        // projection has not left its keys behind for it.
        EXPECT_EQ(keysOf(stored), base);
    }
}

// For a virtual set, a preset is a pose and not a second set of layers. The projection therefore
// keeps the same layer items and changes their layout states, in the render copy and not in the
// session.
TEST_F(VirtualSetProjections, AVirtualSetMovesItsLayersToTheActiveZoomPreset)
{
    VirtualSets::Set set;
    const std::wstring itemId = PlaceStudio(set);
    const DomainSnapshot stored = session.Snapshot();
    const std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(SourceOf(stored, itemId));
    ASSERT_GE(presets.size(), 2u);
    // Copies the states of the item's layers in the order of the children, so that two snapshots
    // can be compared entry by entry. Each layer must have a state for the layout.
    const auto states = [&](const DomainSnapshot& snapshot) {
        std::vector<SceneItemLayoutStateRecord> found;
        for (const SceneItemRecord* child : Children(snapshot, itemId))
        {
            found.push_back(*FindSceneItemLayoutStateForRenderContext(snapshot, layoutId, child->id));
        }
        return found;
    };

    // The first preset is the identity: nothing moves.
    DomainSnapshot render = stored;
    std::unordered_map<std::wstring, std::wstring> keys;
    ASSERT_EQ(VirtualSets::ProjectMultilayerPresets(render, keys).size(), 1u);
    // Makes sure that the active preset is the identity pose; otherwise the unchanged states
    // checked next would prove nothing.
    ASSERT_TRUE(presets[0].Zoom == VirtualSets::Pose{});
    EXPECT_TRUE(states(render) == states(stored));

    VirtualSets::PresetCommand select = Command(1, itemId, presets[1].Id);
    std::wstring ignored;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(select, ignored, nullptr)));
    render = session.Snapshot();
    keys.clear();
    const std::vector<VirtualSets::ProjectedPreset> projected = VirtualSets::ProjectMultilayerPresets(render, keys);
    ASSERT_EQ(projected.size(), 1u);
    EXPECT_EQ(projected[0].ActiveId, presets[1].Id);
    EXPECT_FALSE(states(render) == states(stored));
    for (const SceneItemRecord* child : Children(render, itemId))
    {
        // Here each layer item is its own key. A layer that is missing from the map would be given
        // an empty string by operator[] and fail the comparison.
        EXPECT_EQ(keys[child->id], child->id);
    }
}

using PresetPreviews = LayeredPresetsFixture;

// What the previews of `ids` add to an empty render workspace.
DomainSnapshot Previewed(const DomainSnapshot& committed, std::unordered_set<std::wstring> ids)
{
    // The render workspace starts empty, so whatever the tests find in it was added by the preview
    // projection. Sources and other records that the projection does not copy are absent.
    DomainSnapshot render;
    VirtualSets::ProjectPresetPreviews(committed, ids, render);
    return render;
}

// A preview id is the prefix followed by the item id and, for a zoom preset, a colon and the
// preset id. For item "a" and preset "z" this gives the prefix followed by "a:z".
std::wstring PreviewId(const std::wstring& itemId, const std::wstring& zoom = L"")
{
    return VirtualSets::kPresetPreviewPrefix + itemId + (zoom.empty() ? L"" : L":" + zoom);
}

// The preview draws the item in a hidden scene of its own. A layer is switched on only if its
// source is also drawn by an enabled free-standing item in the scene, so the four layers are given
// four different situations.
TEST_F(PresetPreviews, AMultilayerPreviewIsAHiddenSceneOfCopiesWithoutTheAudioChain)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));
    DomainSnapshot committed = session.Snapshot();
    // The owner is copied because items are added to `committed` below, which can move the storage
    // a pointer would lead to.
    const SceneItemRecord owner = *FindSceneItemById(committed, itemId);
    // An item filter and an audio filter of the previewed item; free-standing twins of
    // two layer sources in the scene, one of them disabled.
    FilterNodeRecord itemFilter;
    itemFilter.id = L"item-filter";
    itemFilter.owner_kind = FilterNodeOwnerKinds::SceneItem;
    itemFilter.owner_id = itemId;
    FilterNodeRecord audioFilter;
    audioFilter.id = L"audio-filter";
    audioFilter.owner_kind = FilterNodeOwnerKinds::AudioInput;
    // The audio filter belongs to the item's source and the item filter to the item itself. Only
    // the second may appear in the preview.
    audioFilter.owner_id = owner.source_id;
    committed.filter_nodes.push_back(itemFilter);
    committed.filter_nodes.push_back(audioFilter);
    // Twin 1 is enabled and twin 2 is not, which gives the layers of inputs[1] and inputs[2]
    // opposite results.
    for (int index : {1, 2})
    {
        SceneItemRecord twin;
        twin.id = L"twin-" + std::to_wstring(index);
        twin.scene_id = sceneId;
        twin.source_id = inputs[static_cast<std::size_t>(index)];
        twin.is_enabled = index == 1;
        committed.scene_items.push_back(twin);
    }
    // A third twin, enabled, inside a disabled group.
    SceneItemRecord hiddenGroup;
    hiddenGroup.id = L"hidden-group";
    hiddenGroup.scene_id = sceneId;
    hiddenGroup.source_id = L"group-source";
    hiddenGroup.is_enabled = false;
    committed.scene_items.push_back(hiddenGroup);
    SceneItemRecord groupedTwin;
    groupedTwin.id = L"twin-3";
    groupedTwin.scene_id = sceneId;
    groupedTwin.source_id = inputs[3];
    groupedTwin.parent_group_item_id = hiddenGroup.id;
    committed.scene_items.push_back(groupedTwin);

    const std::wstring preview = PreviewId(itemId);
    const DomainSnapshot render = Previewed(committed, {preview});
    ASSERT_EQ(render.scenes.size(), 1u);
    const SceneRecord& scene = render.scenes[0];
    EXPECT_EQ(scene.id, preview);
    EXPECT_TRUE(scene.is_hidden && scene.managed_by_system);
    EXPECT_FALSE(scene.user_panel_visible || scene.normal_panel_visible);
    EXPECT_TRUE(scene.allow_card_preview && scene.allow_hover_preview && scene.allow_source_card_preview &&
                scene.allow_source_hover_preview);
    // The single source is the preview's own copy of the layered source. The layer copies go on
    // naming the committed sources, which are not repeated here.
    ASSERT_EQ(render.source_definitions.size(), 1u);
    EXPECT_EQ(render.source_definitions[0].id, preview);
    EXPECT_EQ(VirtualSets::ReadPresetSetting(render.source_definitions[0], VirtualSets::kPresetOwner), itemId);

    const SceneItemRecord* shown = FindSceneItemById(render, preview);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->scene_id, preview);
    EXPECT_EQ(shown->source_id, preview);
    EXPECT_TRUE(shown->parent_group_item_id.empty() && shown->shared_source_id.empty() && shown->is_enabled);
    // The item's own filter under the preview's id, the tilted layer's projection under
    // its layer copy, the audio chain nowhere.
    std::vector<std::wstring> filterIds;
    for (const FilterNodeRecord& node : render.filter_nodes)
    {
        // Copied filters are named with the preview id, a colon and the original id. Cutting off
        // the preview id and one more character gives the original id, for example "item-filter".
        EXPECT_TRUE(node.id.starts_with(preview + L":")) << node.id;
        EXPECT_TRUE(node.owner_id == preview || node.owner_id.starts_with(preview + L":")) << node.owner_id;
        filterIds.push_back(node.id.substr(preview.size() + 1));
    }
    std::vector<std::wstring> expected{L"item-filter"};
    for (const FilterNodeRecord& node : committed.filter_nodes)
    {
        // Collects the filters that belong to the item's layers. The item's own filter is not
        // added twice, since the layered item is not a child of itself.
        if (node.owner_kind == FilterNodeOwnerKinds::SceneItem && FindSceneItemById(committed, node.owner_id) &&
            FindSceneItemById(committed, node.owner_id)->parent_group_item_id == itemId)
        {
            expected.push_back(node.id);
        }
    }
    std::sort(filterIds.begin(), filterIds.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filterIds, expected);
    // At least the item filter and the projection of the tilted layer must be expected. This keeps
    // the comparison above from passing when no layer filter exists at all.
    EXPECT_GE(expected.size(), 2u);

    // One layer per placement under the preview item; only the layer whose source has an
    // enabled free-standing twin in the scene is drawn.
    std::map<std::wstring, bool> layers;
    for (const SceneItemRecord* child : Children(committed, itemId))
    {
        const SceneItemRecord* copy = FindSceneItemById(render, preview + L":" + child->id);
        ASSERT_NE(copy, nullptr) << child->id;
        EXPECT_EQ(copy->scene_id, preview);
        EXPECT_EQ(copy->parent_group_item_id, preview);
        EXPECT_EQ(copy->source_id, child->source_id);
        // The result is filed by source, which is possible because each of the four layers shows a
        // different input. The size check below makes sure that no entry read afterwards is a
        // missing one.
        layers[child->source_id] = copy->is_enabled;
        EXPECT_NE(FindSceneItemLayoutStateForRenderContext(render, layoutId, copy->id), nullptr);
    }
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_TRUE(layers[inputs[1]]);
    EXPECT_FALSE(layers[inputs[2]]); // its twin is disabled
    EXPECT_FALSE(layers[inputs[0]]); // used nowhere else
    EXPECT_FALSE(layers[inputs[3]]); // its twin's group is disabled

    // Ids that name nothing add nothing; the others are still projected.
    const DomainSnapshot mixed =
        Previewed(committed, {PreviewId(itemId) + L":", PreviewId(L"no-such-item"), VirtualSets::kPresetPreviewPrefix,
                              L"multilayer-preset", PreviewId(inputs[0]), preview});
    // None of the other ids adds a scene: an empty preset part, an unknown item, the bare prefix,
    // a text without the prefix and a source id in place of an item id. They do not stop the valid
    // one either.
    EXPECT_EQ(mixed.scenes.size(), 1u);
    EXPECT_TRUE(Previewed(committed, {}).scenes.empty());
}

// The zoom preview is compared with what the ordinary projection does once the preset is selected.
// The two paths must place the layers alike, or the preview would show something other than the
// selection gives.
TEST_F(PresetPreviews, AZoomPreviewMovesTheLayersAsSelectingThePresetWould)
{
    VirtualSets::Set set;
    const std::wstring itemId = PlaceStudio(set);
    const DomainSnapshot stored = session.Snapshot();
    const std::vector<VirtualSets::ZoomPreset> presets = VirtualSets::ReadZoomPresets(SourceOf(stored, itemId));
    ASSERT_GE(presets.size(), 2u);

    const std::wstring plain = PreviewId(itemId);
    const std::wstring zoomed = PreviewId(itemId, presets[1].Id);
    // Three ids are asked for, but the one with an unknown preset adds nothing and does not fall
    // back to the plain item, so two scenes remain.
    const DomainSnapshot render = Previewed(stored, {plain, zoomed, PreviewId(itemId, L"no-such-preset")});
    ASSERT_EQ(render.scenes.size(), 2u);
    for (const SourceDefinitionRecord& source : render.source_definitions)
    {
        // The preview's source copy carries no preset list: its layers are already in their final
        // places and must not be moved again.
        EXPECT_TRUE(VirtualSets::ReadPresetSetting(source, VirtualSets::kZoomPresets).empty()) << source.id;
    }

    // Selecting the preset moves the owner's layers; the zoom preview's copies sit where
    // they would then sit, the plain preview's where they are stored.
    std::wstring ignored;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(1, itemId, presets[1].Id), ignored, nullptr)));
    DomainSnapshot selected = session.Snapshot();
    std::unordered_map<std::wstring, std::wstring> keys;
    (void)VirtualSets::ProjectMultilayerPresets(selected, keys);
    std::size_t compared = 0;
    for (const SceneItemRecord* child : Children(stored, itemId))
    {
        // The item id is cleared because the copies have ids of their own; with it, equal states
        // would compare as different. A missing state is reported and replaced by an empty record,
        // so the test can go on without a null pointer.
        const auto state = [&](const DomainSnapshot& snapshot, const std::wstring& id) {
            const SceneItemLayoutStateRecord* found = FindSceneItemLayoutStateForRenderContext(snapshot, layoutId, id);
            EXPECT_NE(found, nullptr) << id;
            SceneItemLayoutStateRecord copy = found != nullptr ? *found : SceneItemLayoutStateRecord{};
            copy.scene_item_id.clear();
            return copy;
        };
        EXPECT_TRUE(state(render, zoomed + L":" + child->id) == state(selected, child->id)) << child->id;
        EXPECT_TRUE(state(render, plain + L":" + child->id) == state(stored, child->id)) << child->id;
        // The zoom preview must differ from the stored state for each layer. Otherwise the
        // comparison with the selected preset could pass although nothing had moved.
        EXPECT_FALSE(state(render, zoomed + L":" + child->id) == state(stored, child->id)) << child->id;
        ++compared;
    }
    // The set has two layers, so both must have been compared. This catches a loop that ran over
    // no children.
    EXPECT_EQ(compared, 2u);
}

// A stored preset sits in a hidden scene of its own, where no free-standing items are found. Which
// of its layers are drawn is therefore decided by the scene of its owner.
TEST_F(PresetPreviews, AStoredPresetIsAnchoredToItsOwnersScene)
{
    VirtualSets::Set set;
    const VirtualSets::Draft draft = GridDraft(set);
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, draft, L"Layered 1", itemId)));
    std::wstring presetId;
    ASSERT_TRUE(Succeeds(session.ChangeMultilayerPreset(Command(0, itemId, VirtualSets::kOriginalPreset), presetId,
                                                        nullptr)));
    DomainSnapshot committed = session.Snapshot();
    ASSERT_NE(FindSceneItemById(committed, presetId)->scene_id, sceneId);
    // The twin stands in the owner's scene and not in the preset's. A projection that looked in
    // the preset's own scene would find it nowhere and switch the layer off.
    SceneItemRecord twin;
    twin.id = L"twin";
    twin.scene_id = sceneId;
    twin.source_id = inputs[0];
    committed.scene_items.push_back(twin);

    const std::wstring preview = PreviewId(presetId);
    const DomainSnapshot render = Previewed(committed, {preview});
    ASSERT_EQ(render.source_definitions.size(), 1u);
    // The owner recorded for the preview is the layered item and not the preset it was made from.
    EXPECT_EQ(VirtualSets::ReadPresetSetting(render.source_definitions[0], VirtualSets::kPresetOwner), itemId);
    std::size_t drawn = 0;
    for (const SceneItemRecord* child : Children(committed, presetId))
    {
        const SceneItemRecord* copy = FindSceneItemById(render, preview + L":" + child->id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->is_enabled, child->source_id == inputs[0]) << child->id;
        drawn += copy->is_enabled ? 1 : 0;
    }
    EXPECT_EQ(drawn, 1u);
}

// Editor previews of a layered item drawn as hidden scenes of the render copy.
class PreviewProjectionFixture : public LayeredPresetsFixture
{
protected:
    // Ids of editor previews in these tests are "vsp-" followed by 32 hexadecimal digits.
    // Everything the projection adds gets an id that starts with this one.
    static constexpr wchar_t kPreviewId[] = L"vsp-0123456789abcdef0123456789abcdef";

    // The preview the editor opens on a placed grid: the item's own draft.
    VirtualSets::ScenePreview GridPreview(VirtualSets::Set& set, const std::wstring& itemId)
    {
        const DomainSnapshot snapshot = session.Snapshot();
        // Reads the draft back from the placed item, as far as it can still be edited. If there is
        // none, the check reports it and an empty draft takes its place, so the helper can still
        // return.
        std::optional<VirtualSets::Draft> current =
            VirtualSets::EditableLayeredDraft(snapshot, set, *FindSceneItemById(snapshot, itemId), layoutId);
        EXPECT_TRUE(current.has_value());
        VirtualSets::Draft draft = current.value_or(VirtualSets::Draft{});
        // The zoom is resolved before the placements, because these are worked out from the
        // finished draft.
        VirtualSets::ResolveDraftZoom(set, draft);
        VirtualSets::ScenePreview preview;
        preview.Id = kPreviewId;
        preview.SceneId = sceneId;
        preview.LayoutId = layoutId;
        preview.SetId = set.Id;
        preview.Name = L"Preview";
        // Names the placed item that the preview stands in for. Its copy is left out of the
        // preview scene, and the draft's layers take its place.
        preview.SceneItemId = itemId;
        preview.Draft = draft;
        EXPECT_TRUE(Succeeds(VirtualSets::ResolvePlacements(set, draft, preview.Placements)));
        return preview;
    }

    // Gives write access to the active collection. One must exist, since the result of the search
    // is dereferenced directly.
    static CollectionRecord& ActiveCollection(DomainSnapshot& snapshot)
    {
        return *std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                             [](const CollectionRecord& collection) { return collection.is_active; });
    }

    static const SceneItemRecord* Item(const DomainSnapshot& snapshot, const std::wstring& id)
    {
        return FindSceneItemById(snapshot, id);
    }

    static std::vector<const SceneItemRecord*> InScene(const DomainSnapshot& snapshot, const std::wstring& scene)
    {
        std::vector<const SceneItemRecord*> items;
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.scene_id == scene)
            {
                items.push_back(&item);
            }
        }
        return items;
    }
};

using VirtualSetPreviewProjection = PreviewProjectionFixture;

// Covers the whole preview of a placed item: the scene copy, the set item in place of the layered
// one, the filters that are copied and those that are not, and the geometry taken over from the
// saved layers in two layouts.
TEST_F(VirtualSetPreviewProjection, AnOrdinaryPreviewCopiesTheSceneWithTheDraftInPlaceOfTheItem)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    const DomainSnapshot stored = session.Snapshot();
    // The pointers lead into `stored`, which stays unchanged throughout the test. The render copy
    // is a separate snapshot taken after the user filter was added.
    const auto ownLayers = Children(stored, itemId);
    ASSERT_EQ(ownLayers.size(), 4u);
    const auto tilted = std::find_if(ownLayers.begin(), ownLayers.end(),
                                     [&](const SceneItemRecord* item) { return item->source_id == inputs[0]; });
    ASSERT_NE(tilted, ownLayers.end());
    const std::wstring tiltedId = (*tilted)->id;
    FilterNodeRecord userFilter;
    ASSERT_TRUE(Succeeds(
        session.CreateFilterNode(FilterNodeOwnerKinds::SceneItem, tiltedId, L"orvex_sharpen", userFilter)));

    DomainSnapshot render = session.Snapshot();
    // The collection must name this scene as its preview scene. Only then does the projection
    // redirect the collection to the preview and return true.
    ActiveCollection(render).preview_scene_id = sceneId;
    // A second layout of the collection where the saved layer sits elsewhere; its state
    // comes first, so each layout must find its own.
    LayoutRecord otherLayout = *FindActiveLayout(render);
    otherLayout.id = L"second-layout";
    otherLayout.is_active = false;
    render.layouts.push_back(otherLayout);
    SceneItemLayoutStateRecord secondState =
        *FindSceneItemLayoutStateForRenderContext(render, layoutId, tiltedId);
    secondState.layout_id = otherLayout.id;
    // The offset of 321 makes the two layouts tell apart: a state taken from the wrong one would
    // be off by that amount.
    secondState.x += 321.0;
    render.scene_item_layout_states.insert(render.scene_item_layout_states.begin(), secondState);
    // The user gave the saved layer inner bounds aligned to the top.
    SceneItemLayoutStateRecord* moved = nullptr;
    // The search comes after the insert above, which moves the vector's elements and would leave
    // an earlier pointer invalid.
    for (SceneItemLayoutStateRecord& state : render.scene_item_layout_states)
    {
        if (state.scene_item_id == tiltedId && state.layout_id == layoutId)
        {
            moved = &state;
        }
    }
    ASSERT_NE(moved, nullptr);
    moved->bounds.type = 2;
    moved->bounds.alignment = kAlignmentTop;
    // A disabled item of the scene with its own filter, and filters that stay behind.
    const SceneItemRecord extra = AddExtraItem(render, L"extra", sceneId, false);
    const SourceDefinitionRecord extraSource = render.source_definitions.back();
    const auto node = [](std::wstring id, FilterNodeOwnerKind kind, std::wstring owner) {
        FilterNodeRecord record;
        record.id = std::move(id);
        record.owner_kind = kind;
        record.owner_id = std::move(owner);
        record.node_kind = L"orvex_sharpen";
        return record;
    };
    // Five filters for five situations: an item of the scene, the scene itself, another scene, a
    // source, and an audio input. Only the first two belong to the picture of this scene and are
    // expected among the copies.
    render.filter_nodes.push_back(node(L"extra-filter", FilterNodeOwnerKinds::SceneItem, L"extra"));
    render.filter_nodes.push_back(node(L"scene-filter", FilterNodeOwnerKinds::Scene, sceneId));
    render.filter_nodes.push_back(node(L"other-scene-filter", FilterNodeOwnerKinds::Scene, L"other-scene"));
    render.filter_nodes.push_back(node(L"other-source-filter", FilterNodeOwnerKinds::Source, inputs[1]));
    render.filter_nodes.push_back(node(L"audio-filter", FilterNodeOwnerKinds::AudioInput, L"extra"));

    const VirtualSets::ScenePreview preview = GridPreview(set, itemId);
    const std::wstring P = preview.Id;
    // Maps the id of an item in the preview to the id of the workspace item it stands for.
    std::unordered_map<std::wstring, std::wstring> ids;
    // True means that the collection now shows the preview scene. It does not tell whether
    // anything was drawn, as later tests get false together with a finished scene.
    EXPECT_TRUE(VirtualSets::ProjectPreview(render, preview, &ids));
    EXPECT_EQ(ActiveCollection(render).preview_scene_id, P);
    // The session still names another preview scene, so the redirect has happened in the render
    // copy alone.
    EXPECT_NE(FindActiveCollection(session.Snapshot())->preview_scene_id, P);

    const SceneRecord* scene = FindSceneById(render, P);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->is_hidden);
    EXPECT_TRUE(scene->managed_by_system);
    EXPECT_FALSE(scene->user_panel_visible);

    // The layered item becomes the set item; its own layers give way to the preview's.
    const SceneItemRecord* setItem = Item(render, P + L":set");
    ASSERT_NE(setItem, nullptr);
    EXPECT_EQ(setItem->source_id, P + L":set");
    const SourceDefinitionRecord* setSource = FindSourceDefinition(render, P + L":set");
    ASSERT_NE(setSource, nullptr);
    EXPECT_EQ(SourceSettingText(setSource->settings, VirtualSets::kSetId), set.Id);
    // The set item is made new, but it is mapped to the layered item, so a hit on it in the
    // preview can be traced back to the item being edited.
    EXPECT_EQ(ids[P + L":set"], itemId);
    for (const SceneItemRecord* layer : ownLayers)
    {
        EXPECT_EQ(Item(render, P + L":" + layer->id), nullptr) << "own layer copied";
    }
    const SceneItemRecord* extraCopy = Item(render, P + L":extra");
    ASSERT_NE(extraCopy, nullptr);
    EXPECT_FALSE(extraCopy->is_enabled);
    EXPECT_EQ(ids[P + L":extra"], L"extra");

    std::map<std::wstring, std::wstring> copiedFilters;
    for (const FilterNodeRecord& filter : render.filter_nodes)
    {
        if (filter.id.starts_with(P + L":"))
        {
            copiedFilters[filter.id] = filter.owner_id;
        }
    }
    // A copied filter gets a copied owner as well: the item's filter belongs to the item's copy,
    // and the scene's filter to the preview scene, whose id has no suffix. A missing entry would
    // read as an empty owner and fail.
    EXPECT_EQ(copiedFilters[P + L":extra-filter"], P + L":extra");
    EXPECT_EQ(copiedFilters[P + L":scene-filter"], P);
    EXPECT_FALSE(copiedFilters.contains(P + L":other-scene-filter"));
    EXPECT_FALSE(copiedFilters.contains(P + L":other-source-filter"));
    EXPECT_FALSE(copiedFilters.contains(P + L":audio-filter"));

    // Layers are numbered from the last placement; the first slot's layer keeps the
    // saved item's geometry and the filter the user added to it, under the same id.
    for (std::size_t n = 0; n < 4; ++n)
    {
        const SceneItemRecord* layer = Item(render, P + L":layer:" + std::to_wstring(n));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->display_order, static_cast<std::int64_t>(n));
        EXPECT_EQ(layer->parent_group_item_id, P + L":set");
        EXPECT_EQ(layer->source_id, inputs[3 - n]);
    }
    const std::wstring firstSlotLayer = P + L":layer:3";
    EXPECT_EQ(ids[firstSlotLayer], tiltedId);
    // Both id and owner are compared. The filter keeps its id, so the id alone could also match a
    // record that still belongs to the saved layer.
    const auto carried = std::find_if(render.filter_nodes.begin(), render.filter_nodes.end(),
                                      [&](const FilterNodeRecord& filter) {
                                          return filter.id == userFilter.id && filter.owner_id == firstSlotLayer;
                                      });
    EXPECT_NE(carried, render.filter_nodes.end());
    const SceneItemLayoutStateRecord* taken = FindSceneItemLayoutStateForRenderContext(render, layoutId, firstSlotLayer);
    ASSERT_NE(taken, nullptr);
    // Of the bounds the user set, the alignment survives, while the type changes from 2 to 7. The
    // position is the saved one, because the draft is the item's own and moves nothing.
    EXPECT_EQ(taken->bounds.alignment, kAlignmentTop);
    EXPECT_EQ(taken->bounds.type, 7);
    EXPECT_NEAR(taken->x, FindSceneItemLayoutStateForRenderContext(stored, layoutId, tiltedId)->x, 1e-6);
    // The same layer in the second layout must have that layout's position, 321 further along, and
    // not the one of the active layout.
    const SceneItemLayoutStateRecord* takenThere =
        FindSceneItemLayoutStateForRenderContext(render, otherLayout.id, firstSlotLayer);
    ASSERT_NE(takenThere, nullptr);
    EXPECT_NEAR(takenThere->x, secondState.x, 1e-6);
    // The saved item's projection stays behind; the new layer has its own.
    std::vector<std::wstring> projections;
    for (const FilterNodeRecord& filter : render.filter_nodes)
    {
        if (filter.owner_id == firstSlotLayer && filter.node_kind == VirtualSets::kProjectionFilter)
        {
            projections.push_back(filter.id);
        }
    }
    // Exactly one projection, named after the new layer. A second one copied from the saved layer
    // would apply the tilt twice.
    EXPECT_EQ(projections, std::vector<std::wstring>{firstSlotLayer + L":projection"});

    // A hidden item that a layer of the preview newly shows is enabled, so the layer can
    // draw it; the one no layer shows stays hidden.
    {
        // Starts from a fresh workspace, as `render` has already been projected. Both added items
        // are disabled. One shows the new source, and the other shows inputs[1], which a saved
        // layer already used before the preview.
        DomainSnapshot again = session.Snapshot();
        again.source_definitions.push_back(extraSource);
        again.scene_items.push_back(extra);
        SceneItemRecord unused = extra;
        unused.id = L"unused";
        unused.source_id = inputs[1];
        again.scene_items.push_back(unused);
        VirtualSets::ScenePreview showing = preview;
        // Another preview id keeps these records apart from the first preview's, and only
        // placement 0 is changed to the new source.
        showing.Id = L"vsp-00000000000000000000000000000abc";
        showing.Placements[0].SourceId = extraSource.id;
        VirtualSets::ProjectPreview(again, showing, nullptr);
        EXPECT_TRUE(Item(again, showing.Id + L":extra")->is_enabled);
        EXPECT_FALSE(Item(again, showing.Id + L":unused")->is_enabled) << "already an asset before";
    }

    // A second preview of the same scene no longer finds it as the preview scene.
    VirtualSets::ScenePreview second = preview;
    // The first projection made the collection point to its own scene, so this preview of the
    // original scene no longer matches. It returns false and leaves the redirect of the first one
    // in place.
    second.Id = L"vsp-ffffffffffffffffffffffffffffffff";
    EXPECT_FALSE(VirtualSets::ProjectPreview(render, second, nullptr));
    EXPECT_EQ(ActiveCollection(render).preview_scene_id, P);
}

// Enabling goes by id: every item that carries the id of a newly routed copy is enabled,
// also when only such an item, and not the copy, was hidden.
TEST_F(VirtualSetPreviewProjection, EveryItemWithTheIdOfANewlyRoutedCopyIsEnabled)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    const VirtualSets::ScenePreview grid = GridPreview(set, itemId);
    const std::wstring P = grid.Id;
    // The first placement is visited last: its layer is P + ":layer:3".
    ASSERT_EQ(grid.Placements.size(), 4u);
    const std::wstring firstLayer = P + L":layer:3";
    struct Case
    {
        const char* name;
        // The id of the shown item in the copied scene; the hidden item with its copy's id.
        std::wstring shownId;
        // Tells which of the two items with the shared id is hidden: the preview's own layer when
        // true, an unrelated item in another scene when false.
        bool hiddenLayer;
    };
    const Case cases[] = {
        {"an item of another scene", L"extra", false},
        {"the preview's own hidden layer", L"layer:3", true},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot render = session.Snapshot();
        // The item's id decides the id of its copy. "extra" becomes the preview id with ":extra",
        // and "layer:3" becomes the very id that the preview gives to its own first placement.
        const SceneItemRecord shown = AddExtraItem(render, c.shownId, sceneId, true);
        if (!c.hiddenLayer)
        {
            // An item that already carries the id the copy will get, in a scene outside the
            // preview. The shown item itself is enabled, so this one is the only hidden item with
            // that id.
            SceneItemRecord hidden = shown;
            hidden.id = P + L":" + c.shownId;
            hidden.scene_id = L"elsewhere";
            hidden.is_enabled = false;
            render.scene_items.push_back(hidden);
        }
        VirtualSets::ScenePreview preview = grid;
        preview.Placements[0].SourceId = shown.source_id;
        // In the second case the placement is invisible, so its layer starts out hidden and shares
        // its id with the copied item.
        preview.Placements[0].Visible = !c.hiddenLayer;
        VirtualSets::ProjectPreview(render, preview, nullptr);
        std::size_t withCopyId = 0;
        for (const SceneItemRecord& item : render.scene_items)
        {
            if (item.id == P + L":" + c.shownId)
            {
                ++withCopyId;
                EXPECT_TRUE(item.is_enabled) << c.name << (item.scene_id == P ? " (preview scene)" : " (other scene)");
            }
        }
        // Both items must be there: the copy and the one that shares its id. With fewer, the check
        // on enabling would not have covered the hidden one.
        EXPECT_EQ(withCopyId, 2u) << c.name;
    }
}

// Ids of one kind share their length, their first and their last characters: an id that
// differs only inside names another record. Of a saved layer item's filters only those
// it owns as an item move to the layer that replaces it.
TEST_F(VirtualSetPreviewProjection, LookAlikeIdsNameOtherRecordsAndOnlyItemFiltersAreCarried)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    const VirtualSets::ScenePreview preview = GridPreview(set, itemId);
    const std::wstring P = preview.Id;
    // The first placement is visited last; its slot's saved layer shows the first input.
    const std::wstring firstSlotLayer = P + L":layer:3";
    // Changes just the middle character and keeps length and ends: "abcde" becomes "ab0de". A
    // comparison that looked only at the length and the outer characters would take the two ids
    // for one.
    const auto lookAlike = [](std::wstring id)
    {
        wchar_t& middle = id[id.size() / 2];
        middle = middle == L'0' ? L'1' : L'0';
        return id;
    };
    const auto filter = [](std::wstring id, FilterNodeOwnerKind kind, std::wstring owner)
    {
        FilterNodeRecord record;
        record.id = std::move(id);
        record.owner_kind = kind;
        record.owner_id = std::move(owner);
        record.node_kind = L"orvex_sharpen";
        return record;
    };
    // Returns the filter ids of an owner as a set, so that one comparison shows both missing and
    // surplus filters, in whatever order they are stored.
    const auto ownedBy = [](const DomainSnapshot& snapshot, const std::wstring& owner)
    {
        std::set<std::wstring> ids;
        for (const FilterNodeRecord& node : snapshot.filter_nodes)
        {
            if (node.owner_id == owner)
            {
                ids.insert(node.id);
            }
        }
        return ids;
    };

    struct Case
    {
        const char* name;
        bool lookAlikeScene;
        bool lookAlikeParent;
    };
    const Case cases[] = {
        {"the workspace as placed", false, false},
        {"an item in a scene with a look-alike id", true, false},
        {"an item whose group has a look-alike id", false, true},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot render = session.Snapshot();
        const auto layers = Children(render, itemId);
        const auto savedLayer = std::find_if(layers.begin(), layers.end(),
                                             [&](const SceneItemRecord* item) { return item->source_id == inputs[0]; });
        ASSERT_NE(savedLayer, layers.end());
        // The id is copied now, since adding the stray item below can move the item list and make
        // the pointers in `layers` invalid.
        const std::wstring savedId = (*savedLayer)->id;
        render.filter_nodes.push_back(filter(L"item-filter", FilterNodeOwnerKinds::SceneItem, savedId));
        // This filter has the same owner id as the one before but another owner kind. A search by
        // owner id alone would carry it over to the new layer.
        render.filter_nodes.push_back(filter(L"as-source-filter", FilterNodeOwnerKinds::SceneItemAsSource, savedId));
        const std::wstring otherScene = lookAlike(sceneId);
        ASSERT_EQ(otherScene.size(), sceneId.size());
        // A real scene with the look-alike id is added, so the stray item of that case belongs to
        // an existing scene and not to a missing one.
        SceneRecord scene = *FindSceneById(render, sceneId);
        scene.id = otherScene;
        render.scenes.push_back(scene);
        // The reference is used at once to set the parent. No item is added in between, so it is
        // still valid.
        SceneItemRecord& stray = AddExtraItem(render, L"stray", c.lookAlikeScene ? otherScene : L"elsewhere", true);
        if (c.lookAlikeParent)
        {
            stray.parent_group_item_id = lookAlike(itemId);
        }

        std::unordered_map<std::wstring, std::wstring> ids;
        VirtualSets::ProjectPreview(render, preview, &ids);
        // The stray item is outside the previewed scene in each of the three cases, so a copy of
        // it would mean that ids were mixed up.
        EXPECT_EQ(Item(render, P + L":stray"), nullptr) << c.name;
        // A layer item more than the saved slots list would match no layer at all.
        EXPECT_EQ(ids[firstSlotLayer], savedId) << c.name;
        EXPECT_EQ(ownedBy(render, firstSlotLayer),
                  (std::set<std::wstring>{L"item-filter", firstSlotLayer + L":projection"}))
            << c.name;
    }

    // A saved layer the user moved by hand is found moved: its layer is posed back from
    // where it stands to where the draft puts it.
    {
        DomainSnapshot render = session.Snapshot();
        const auto layers = Children(render, itemId);
        const auto savedLayer = std::find_if(layers.begin(), layers.end(),
                                             [&](const SceneItemRecord* item) { return item->source_id == inputs[0]; });
        ASSERT_NE(savedLayer, layers.end());
        const std::wstring savedId = (*savedLayer)->id;
        const double placedX = FindSceneItemLayoutStateForRenderContext(render, layoutId, savedId)->x;
        // The item's states are shifted by 100 in whichever layouts it has one. The layer has to
        // end at its old x, not at x + 100, and not at x - 100 from a correction applied to the
        // wrong base.
        for (SceneItemLayoutStateRecord& state : render.scene_item_layout_states)
        {
            if (state.scene_item_id == savedId)
            {
                state.x += 100.0;
            }
        }
        VirtualSets::ProjectPreview(render, preview, nullptr);
        const SceneItemLayoutStateRecord* taken =
            FindSceneItemLayoutStateForRenderContext(render, layoutId, firstSlotLayer);
        ASSERT_NE(taken, nullptr);
        EXPECT_NEAR(taken->x, placedX, 1e-6);
    }

    // An item of the scene whose id a layer item in another scene holds too is still
    // copied with its state.
    {
        DomainSnapshot render = session.Snapshot();
        const SceneItemRecord shared = AddExtraItem(render, L"shared", sceneId, true);
        SceneItemLayoutStateRecord state = *FindSceneItemLayoutStateForRenderContext(render, layoutId, itemId);
        state.scene_item_id = shared.id;
        // A value unlike the rest serves as a marker. The state itself is a copy of the layered
        // item's, so only the x shows whether the right one was carried over.
        state.x = 77.0;
        render.scene_item_layout_states.push_back(state);
        // The second holder of the id is a layer of the item being replaced. Layers of that item
        // are left out of the copy, and a list of ids to leave out would wrongly include the
        // scene's own item too.
        SceneItemRecord twin = shared;
        twin.scene_id = L"elsewhere";
        twin.parent_group_item_id = itemId;
        render.scene_items.push_back(twin);
        VirtualSets::ProjectPreview(render, preview, nullptr);
        const SceneItemLayoutStateRecord* copied =
            FindSceneItemLayoutStateForRenderContext(render, layoutId, P + L":shared");
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->x, 77.0);
    }
}

// A preview whose parts do not fit together must return false and leave the render copy exactly as
// it was, without half of a scene left behind. The last part shows the other meaning of false.
TEST_F(VirtualSetPreviewProjection, PreviewsThatDoNotFitTheWorkspaceAddNothing)
{
    VirtualSets::Set set;
    std::wstring itemId;
    ASSERT_TRUE(Succeeds(Apply(set, GridDraft(set), L"Layered 1", itemId)));
    const DomainSnapshot stored = session.Snapshot();
    const VirtualSets::ScenePreview fitting = GridPreview(set, itemId);

    // A layout that does exist but belongs to another collection. It is added to each render copy,
    // so the refusal comes from the collection and not from a missing layout.
    LayoutRecord foreign = *FindActiveLayout(stored);
    foreign.id = L"foreign-layout";
    foreign.collection_id = L"another-collection";
    foreign.is_active = false;
    struct Case
    {
        const char* name;
        std::function<void(VirtualSets::ScenePreview&)> change;
    };
    // Each entry spoils one field of a preview that otherwise fits, so a refusal can be traced to
    // that field.
    const std::vector<Case> cases = {
        {"layout of another collection", [&](VirtualSets::ScenePreview& p) { p.LayoutId = foreign.id; }},
        {"missing scene", [](VirtualSets::ScenePreview& p) { p.SceneId = L"no-scene"; }},
        {"missing item", [](VirtualSets::ScenePreview& p) { p.SceneItemId = L"no-item"; }},
        {"source of another kind", [](VirtualSets::ScenePreview& p) { p.Draft.Kind = VirtualSets::Kind::VirtualSet; }},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot render = stored;
        render.layouts.push_back(foreign);
        // Taken after the foreign layout was added, as the comparison should show only what the
        // projection does.
        const DomainSnapshot before = render;
        VirtualSets::ScenePreview preview = fitting;
        c.change(preview);
        EXPECT_FALSE(VirtualSets::ProjectPreview(render, preview, nullptr)) << c.name;
        EXPECT_TRUE(render == before) << c.name;
    }
    // The item of a scene that is not the preview scene is drawn, the collection stays.
    DomainSnapshot render = stored;
    ActiveCollection(render).preview_scene_id = L"some-other-scene";
    // False is returned here although the scene is drawn: the collection shows some other scene,
    // and so there was nothing to redirect.
    EXPECT_FALSE(VirtualSets::ProjectPreview(render, fitting, nullptr));
    EXPECT_NE(FindSceneById(render, fitting.Id), nullptr);
    EXPECT_EQ(ActiveCollection(render).preview_scene_id, L"some-other-scene");
}

// A preview of layers alone has no set item and no copy of the scene's items. The layers lie
// directly in the preview scene, so their display orders have to express the stacking themselves.
TEST_F(VirtualSetPreviewProjection, LayersOnlyPreviewsHoldTopLevelLayersInTheSetsStackingOrder)
{
    const DomainSnapshot stored = session.Snapshot();
    const auto artwork = [](std::wstring name) {
        VirtualSets::Placement placement;
        placement.LayerName = name;
        placement.ArtworkPath = L"/sets/" + name + L".png";
        placement.RotateY = 20.0; // tilted: needs a projection node
        return placement;
    };
    // `orders` holds the display orders of layers 0, 1 and 2, which are counted from the last
    // placement backwards.
    struct Case
    {
        std::wstring setId;
        VirtualSets::Kind kind;
        std::vector<std::int64_t> orders; // of layers 0, 1, 2
    };
    // Layer 0 is the last placement. With -1, -2, -3 it lies on top, and with 0, 1, 2 it lies at
    // the bottom. Among these three, only the built-in virtual set counts upwards.
    const std::vector<Case> cases = {
        {L"library-set", VirtualSets::Kind::VirtualSet, {-1, -2, -3}},
        {L"builtin-multilayer-grid", VirtualSets::Kind::Multilayer, {-1, -2, -3}},
        {L"builtin-virtual-set-studio", VirtualSets::Kind::VirtualSet, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot render = stored;
        ActiveCollection(render).preview_scene_id = sceneId;
        VirtualSets::ScenePreview preview;
        preview.Id = kPreviewId;
        preview.SceneId = sceneId;
        preview.LayoutId = layoutId;
        preview.SetId = c.setId;
        preview.LayersOnly = true;
        preview.Draft.Kind = c.kind;
        preview.Placements = {artwork(L"First"), artwork(L"Middle"), artwork(L"Last")};
        // The collection does name this scene as its preview scene, yet the result is false and
        // the setting stays. A preview of layers alone does not take the scene's place.
        EXPECT_FALSE(VirtualSets::ProjectPreview(render, preview, nullptr));
        EXPECT_EQ(ActiveCollection(render).preview_scene_id, sceneId);
        const auto items = InScene(render, preview.Id);
        ASSERT_EQ(items.size(), 3u);
        const std::vector<std::wstring> names = {L"Last", L"Middle", L"First"};
        for (std::size_t n = 0; n < 3; ++n)
        {
            const std::wstring layerId = preview.Id + L":layer:" + std::to_wstring(n);
            const SceneItemRecord* layer = Item(render, layerId);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->display_order, c.orders[n]) << std::string(c.setId.begin(), c.setId.end());
            EXPECT_TRUE(layer->parent_group_item_id.empty());
            // Artwork becomes an image source made for the preview. Its id holds the preview id,
            // the set id and the layer number, and the set is recorded as the owner of the image.
            const std::wstring assetId = preview.Id + L":" + c.setId + L":asset:" + std::to_wstring(n);
            EXPECT_EQ(layer->source_id, assetId);
            const SourceDefinitionRecord* asset = FindSourceDefinition(render, assetId);
            ASSERT_NE(asset, nullptr);
            EXPECT_EQ(asset->name, names[n]);
            EXPECT_EQ(asset->provider_key, L"Image");
            EXPECT_EQ(SourceSettingText(asset->settings, L"filePath"), L"/sets/" + names[n] + L".png");
            EXPECT_EQ(SourceSettingText(asset->settings, VirtualSets::kImageOwner), c.setId);
            EXPECT_TRUE(std::any_of(render.filter_nodes.begin(), render.filter_nodes.end(),
                                    [&](const FilterNodeRecord& filter) {
                                        return filter.owner_id == layerId &&
                                               filter.node_kind == VirtualSets::kProjectionFilter;
                                    }));
        }
    }

    // A layer without artwork whose source is missing is left out; the count goes on.
    DomainSnapshot render = stored;
    VirtualSets::ScenePreview preview;
    preview.Id = kPreviewId;
    preview.SceneId = sceneId;
    preview.LayoutId = layoutId;
    preview.SetId = L"library-set";
    preview.LayersOnly = true;
    // Neither artwork nor an existing source, so there is nothing this layer could show.
    VirtualSets::Placement missing;
    missing.SourceId = L"no-such-source";
    VirtualSets::Placement shown;
    shown.SourceId = inputs[0];
    preview.Placements = {artwork(L"First"), missing, shown};
    VirtualSets::ProjectPreview(render, preview, nullptr);
    // Counted from the end, `shown` is layer 0, `missing` is 1 and the artwork is 2. The number 1
    // is used up although no item is made, so the artwork's layer keeps its id whether or not its
    // neighbour can be drawn.
    EXPECT_EQ(Item(render, preview.Id + L":layer:0")->source_id, inputs[0]);
    EXPECT_EQ(Item(render, preview.Id + L":layer:1"), nullptr);
    EXPECT_NE(Item(render, preview.Id + L":layer:2"), nullptr);
}

// With a zoom pose and an item but no draft or placements, the layers have to come from the stored
// item. The result has the shape of a preset preview and not that of an edited draft.
TEST_F(VirtualSetPreviewProjection, AZoomPreviewDrawsThePresetPreviewOfTheItem)
{
    VirtualSets::Set set;
    const std::wstring itemId = PlaceStudio(set);
    ASSERT_FALSE(itemId.empty());
    DomainSnapshot render = session.Snapshot();
    ActiveCollection(render).preview_scene_id = sceneId;
    VirtualSets::ScenePreview preview;
    preview.Id = kPreviewId;
    preview.SceneId = sceneId;
    preview.LayoutId = layoutId;
    preview.SetId = set.Id;
    preview.SceneItemId = itemId;
    // The last zoom step is "Close", which does move the layers, unlike the first step.
    preview.ZoomPose = set.Zooms.back().Pose;
    EXPECT_FALSE(VirtualSets::ProjectPreview(render, preview, nullptr));
    EXPECT_EQ(ActiveCollection(render).preview_scene_id, sceneId);
    ASSERT_NE(FindSceneById(render, preview.Id), nullptr);
    // The shown item has the preview's id itself, just as its scene does, whereas a preview of a
    // draft puts a set item with a ":set" suffix there. Its layers are found under that same id.
    const SceneItemRecord* shown = Item(render, preview.Id);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->scene_id, preview.Id);
    EXPECT_FALSE(Children(render, preview.Id).empty());
}

} // namespace
} // namespace Orvex::Native::Core
