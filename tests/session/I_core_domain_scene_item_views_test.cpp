// The whole-workspace view's scene items, their layout states, filter nodes, filter
// presets and draw tool presets, built from one small hand-made workspace.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/filters/BuiltInFilterCatalog.h"
#include "tests/session/support/text_view_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// Takes the kind from the catalog itself, so the visual and audio nodes carry kinds the catalog
// really holds and no filter name is written out here. The first match in catalog order wins; a
// domain without a filter gives an empty kind.
std::wstring FirstFilterOf(Core::FilterProcessingDomain domain)
{
    for (const Core::FilterCatalogRecord& filter : Core::BuiltInCoreFilterCatalog())
    {
        if (filter.domain == domain)
        {
            return filter.kind;
        }
    }
    return {};
}

Core::SourceDefinitionRecord Source(const std::wstring& id, std::uint32_t type)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = type;
    return source;
}

// Scene and source are the only links set; other fields keep the record's defaults unless
// SmallWorkspace overwrites them.
Core::SceneItemRecord Item(const std::wstring& id, const std::wstring& source)
{
    Core::SceneItemRecord item;
    item.id = id;
    item.scene_id = L"scn_1";
    item.source_id = source;
    return item;
}

// The owner kind goes in unchecked, which lets SmallWorkspace store 0 and 7 and the filter test
// see how the view maps them.
Core::FilterNodeRecord Node(const std::wstring& id, Core::FilterNodeOwnerKind owner, const std::wstring& kind)
{
    Core::FilterNodeRecord node;
    node.id = id;
    node.owner_kind = owner;
    node.node_kind = kind;
    return node;
}

// Both tests read the resulting views by index, so the order of items, nodes, parameters and
// presets here is part of the expectations. Add new records at the end, and adjust the expected
// counts with them.
Core::DomainSnapshot SmallWorkspace()
{
    Core::DomainSnapshot domain;
    // Type 21 is the replay source, the one type without properties of its own.
    domain.source_definitions = {Source(L"src_image", 1), Source(L"src_replay", 21)};
    Core::SceneItemRecord image = Item(L"itm_image", L"src_image");
    image.hide_transition = {true, L"trn_hide", 750};
    // The stored duration of 0 is deliberate input: the view is expected to show 300 for it, while
    // the 750 of the hide transition passes through unchanged.
    image.show_transition = {false, L"", 0};
    image.transform_sync_locked = true;
    image.is_enabled = false;
    image.display_order = 12;
    Core::SceneItemRecord replay = Item(L"itm_replay", L"src_replay");
    Core::SceneItemRecord shared = Item(L"itm_shared", L"src_replay");
    // Apart from its id, this item differs from itm_replay only in the shared source id, so that
    // field alone must explain why one shows private properties and the other does not.
    shared.shared_source_id = L"src_private";
    domain.scene_items = {image, replay, shared};

    // Only some fields are set. The scale and the alignment are left alone so that the test can
    // read their defaults, 1.0 and 5, through the view.
    Core::SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_1";
    state.scene_item_id = L"itm_image";
    state.x = 10.5;
    state.rotation_degrees = 45.0;
    state.crop.bottom = 3.0;
    state.bounds.type = 2;
    state.bounds.height = 720.0;
    domain.scene_item_layout_states = {state};

    Core::FilterNodeRecord visual = Node(L"fil_visual", 2, FirstFilterOf(Core::FilterProcessingDomain::Visual));
    // One parameter for each of four value types, in the order the expected kinds 1, 2, 3, 3 are
    // listed in the test.
    visual.parameters = {{L"flag", Core::SettingValue::Boolean(true)},
                         {L"amount", Core::SettingValue::Double(0.75)},
                         {L"count", Core::SettingValue::Int64(42)},
                         {L"label", Core::SettingValue::Text(L"Title")}};
    // The last two nodes carry owner kinds 0 and 7, which the view should both show as 1. One has
    // a kind missing from the catalog, the other an empty kind and no parameters.
    domain.filter_nodes = {visual, Node(L"fil_audio", 4, FirstFilterOf(Core::FilterProcessingDomain::Audio)),
                           Node(L"fil_unknown", 0, L"no_such_filter"), Node(L"fil_seven", 7, L"")};

    Core::FilterPresetRecord preset;
    preset.id = L"fpr_1";
    preset.owner_kind = 3;
    Core::FilterPresetItemRecord first;
    first.node_kind = L"k1";
    // Three values in the first item and none in the second show both a filled parameter list and
    // the null pointer of an empty one.
    first.parameters = {{L"a", Core::SettingValue::Double(1)},
                        {L"b", Core::SettingValue::Double(2)},
                        {L"c", Core::SettingValue::Double(3)}};
    Core::FilterPresetItemRecord second;
    second.node_kind = L"k2";
    second.enabled = true;
    preset.items = {first, second};
    domain.filter_presets = {preset};

    Core::DrawToolPresetRecord draw;
    draw.id = L"drw_1";
    draw.tool = 3;
    draw.tool_size_pixels = 22.5;
    domain.draw_tool_presets = {draw};
    return domain;
}

// Fills the snapshot's source, then has the builder derive the views from it. The views and their
// texts are read after this function returns, so they must live in the snapshot, which stays at
// one heap address while its pointer is handed over.
std::unique_ptr<OwnedCoreDomainSnapshot> Build(std::vector<Core::SceneItemRecord> spotlightItems = {})
{
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = std::make_shared<const Core::DomainSnapshot>(SmallWorkspace());
    // An empty list leaves the stored scene items in the view; a filled one takes their place, as
    // the first test checks.
    owner->source.spotlightSceneItems = std::move(spotlightItems);
    // Opened on the snapshot's own text storage before the builder runs, and closed on return. The
    // snapshot is still alive then, because the caller already holds it.
    RuntimeAbiTextScope scope(owner->texts);
    BuildCoreDomainSceneItemAndFilterViews(*owner);
    return owner;
}

TEST(CoreDomainSceneItemViews, ItemsCarryTransitionsTransformFlagsAndPrivateProperties)
{
    const auto owner = Build();
    ASSERT_EQ(owner->sceneItems.size(), 3u);
    const OrvexRuntimeCoreSceneItemView& image = owner->sceneItems[0];
    // Sizes are written as plain numbers, not taken from sizeof, so a change in the size a view
    // reports fails here instead of moving along with the type.
    EXPECT_EQ(image.size, 328u);
    EXPECT_EQ(image.showTransition.size, 40u);
    EXPECT_EQ(image.showTransition.durationMs, 300u);
    EXPECT_EQ(image.showTransition.enabled, 0u);
    EXPECT_EQ(image.hideTransition.durationMs, 750u);
    EXPECT_EQ(image.hideTransition.enabled, 1u);
    EXPECT_EQ(Read(image.hideTransition.transitionId), L"trn_hide");
    EXPECT_EQ(image.transformFlags, 1u);
    EXPECT_EQ(image.visible, 0u);
    EXPECT_EQ(image.order, 12);
    // Item 0 uses a source of type 1 and has private properties. Item 1 uses the replay source and
    // has none, and item 2 gets them back through its shared source.
    EXPECT_EQ(image.hasPrivateProperties, 1u);
    EXPECT_EQ(owner->sceneItems[1].hasPrivateProperties, 0u);
    EXPECT_EQ(owner->sceneItems[2].hasPrivateProperties, 1u);
    EXPECT_EQ(Read(owner->sceneItems[2].sharedSourceId), L"src_private");

    // The spotlight's copies replace the stored items.
    Core::SceneItemRecord projected = Item(L"itm_projected", L"src_image");
    // The domain still stores three items in this second snapshot, so a count of 1 proves
    // replacement, not appending.
    const auto spotlight = Build({projected});
    ASSERT_EQ(spotlight->sceneItems.size(), 1u);
    EXPECT_EQ(Read(spotlight->sceneItems[0].id), L"itm_projected");

    ASSERT_EQ(owner->sceneItemLayoutStates.size(), 1u);
    const OrvexRuntimeCoreSceneItemLayoutStateView& state = owner->sceneItemLayoutStates[0];
    EXPECT_EQ(state.size, 184u);
    EXPECT_EQ(state.transform.size, 48u);
    EXPECT_EQ(state.crop.size, 40u);
    EXPECT_EQ(state.bounds.size, 32u);
    EXPECT_EQ(state.transform.x, 10.5);
    // Never set in the workspace, so this is the record's own default; a zero here would make the
    // item vanish.
    EXPECT_EQ(state.transform.scaleX, 1.0);
    EXPECT_EQ(state.transform.rotationDegrees, 45.0);
    EXPECT_EQ(state.crop.bottom, 3.0);
    EXPECT_EQ(state.bounds.type, 2u);
    EXPECT_EQ(state.bounds.height, 720.0);
    EXPECT_EQ(state.alignment, 5u);
}

TEST(CoreDomainSceneItemViews, FiltersMapTheirKindsAndPresetsLinkTheirItems)
{
    const auto owner = Build();
    ASSERT_EQ(owner->filterNodes.size(), 4u);
    const OrvexRuntimeCoreFilterNodeView& visual = owner->filterNodes[0];
    EXPECT_EQ(visual.size, 152u);
    // Filter kinds come from the catalog lookup: 1 for the visual filter, 2 for the audio one, and
    // 0 for a kind the catalog does not know.
    EXPECT_EQ(visual.filterKind, 1u);
    EXPECT_EQ(visual.ownerKind, 2u);
    EXPECT_EQ(owner->filterNodes[1].filterKind, 2u);
    EXPECT_EQ(owner->filterNodes[1].ownerKind, 4u);
    EXPECT_EQ(owner->filterNodes[2].filterKind, 0u);
    // Owner kinds 2 and 4 are kept, while 0 and 7 fall back to 1.
    EXPECT_EQ(owner->filterNodes[2].ownerKind, 1u);
    EXPECT_EQ(owner->filterNodes[3].ownerKind, 1u);
    EXPECT_EQ(owner->filterNodes[3].parameters, nullptr);

    ASSERT_EQ(visual.parameterCount, 4u);
    // Boolean shows as 1 and double as 2; the integer and the text share 3, so the kind alone does
    // not tell those two apart.
    const std::uint32_t kinds[] = {1, 2, 3, 3};
    for (std::size_t index = 0; index < 4; ++index)
    {
        EXPECT_EQ(visual.parameters[index].size, 72u);
        EXPECT_EQ(visual.parameters[index].kind, kinds[index]) << index;
    }
    EXPECT_EQ(visual.parameters[0].booleanValue, 1u);
    EXPECT_EQ(visual.parameters[1].doubleValue, 0.75);
    // An integer value shows its other payloads; the 42 is not part of the view.
    EXPECT_EQ(visual.parameters[2].doubleValue, 0.0);
    EXPECT_EQ(visual.parameters[2].textValue.data, nullptr);
    EXPECT_EQ(Read(visual.parameters[3].textValue), L"Title");

    ASSERT_EQ(owner->filterPresets.size(), 1u);
    const OrvexRuntimeCoreFilterPresetView& preset = owner->filterPresets[0];
    EXPECT_EQ(preset.size, 80u);
    EXPECT_EQ(preset.ownerKind, 3u);
    ASSERT_EQ(preset.itemCount, 2u);
    EXPECT_EQ(preset.items[0].size, 80u);
    EXPECT_EQ(preset.items[0].parameterCount, 3u);
    EXPECT_EQ(preset.items[0].parameters[2].doubleValue, 3.0);
    // A list without entries is a null pointer with count 0, so readers must go by the count
    // before they index.
    EXPECT_EQ(preset.items[1].parameters, nullptr);
    EXPECT_EQ(preset.items[1].parameterCount, 0u);
    EXPECT_EQ(preset.items[1].enabled, 1u);

    ASSERT_EQ(owner->drawToolPresets.size(), 1u);
    EXPECT_EQ(owner->drawToolPresets[0].size, 136u);
    EXPECT_EQ(owner->drawToolPresets[0].tool, 3u);
    EXPECT_EQ(owner->drawToolPresets[0].toolSizePixels, 22.5);
    // The workspace sets only the tool and its size; 100 is the default alpha.
    EXPECT_EQ(owner->drawToolPresets[0].toolAlphaPercent, 100.0);
}

} // namespace
