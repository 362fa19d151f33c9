/*
 * Exercises the step that turns a Core::DomainSnapshot into the Graphics::SceneRenderState handed
 * to rendering: header fields, sources with their settings and filters, and the failures that stop
 * it. A test fills a snapshot, points the Build fixture's inputs at optional edit or studio
 * snapshots, calls Run and then reads build.state. Those inputs hold plain addresses of locals, so
 * the locals must still be alive when Run is called. Where success is expected, an ASSERT on the
 * result comes first, so the state is not read after a failed build.
 */
#include "runtime/session/RenderStateBuild.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace RenderStateBuildFixtures;

// Sources follow the definitions by position and are not merged by id: the two definitions named
// a, with types 2 and 7, stay apart at indexes 0 and 2.
TEST(RenderStateBuildTest, WithoutActiveRecordsGivesOneSourcePerDefinitionAndNoScenes)
{
    Core::DomainSnapshot copy;
    copy.source_definitions = {Source(L"a", 2), Source(L"b", 5), Source(L"a", 7)};
    // Neither a collection nor an active layout exists here, so this scene record and the inactive
    // layout must leave no trace in the state.
    copy.scenes.push_back(Core::SceneRecord{});
    copy.layouts.push_back(Layout(L"lay", false));

    Build build;
    // A reused state holds nothing of its previous build.
    build.state.previewSceneId = L"stale";
    // Without this dirty entry the later check for empty scenes would pass even if Run never
    // cleared the state.
    build.state.scenes.emplace_back();
    ASSERT_TRUE(build.Run(copy).Succeeded());
    ASSERT_EQ(build.state.sources.size(), 3u);
    EXPECT_EQ(build.state.sources[0].id, L"a");
    EXPECT_EQ(build.state.sources[1].id, L"b");
    EXPECT_EQ(build.state.sources[1].providerKey, L"provider-b");
    EXPECT_EQ(build.state.sources[1].name, L"Name b");
    EXPECT_EQ(build.state.sources[1].sourceType, 5);
    EXPECT_EQ(build.state.sources[2].sourceType, 7);
    EXPECT_TRUE(build.state.scenes.empty());
    EXPECT_TRUE(build.state.previewSceneId.empty());
    EXPECT_TRUE(build.state.layoutId.empty());
    // With no active layout the header falls back to non-zero values, here a width of 1 and a
    // numerator of 60, instead of zeros.
    EXPECT_EQ(build.state.canvasWidth, 1u);
    EXPECT_EQ(build.state.frameRateNumerator, 60u);
    EXPECT_FALSE(build.state.basicFunctionality);
    EXPECT_TRUE(build.state.noSceneEdit);
}

// The snapshot passed to Run is empty, which proves that these header fields come from the inputs
// alone.
TEST(RenderStateBuildTest, HeaderCopiesTheEditAndStudioSnapshots)
{
    Core::SceneEditSnapshot edit;
    edit.revision = 41;
    edit.layoutId = L"lay";
    edit.sceneId = L"scn";
    // Deliberately out of sorted order: the vector comparison below fails if the build sorts the
    // selection instead of keeping its order.
    edit.selectedItemIds = {L"i2", L"i1"};
    edit.transformDragActive = true;
    edit.transformDragFlags = 1;
    Core::StudioTransitionSnapshot studio;
    studio.enabled = true;
    studio.transitionSequence = 9;
    studio.active = true;
    studio.manual = true;
    studio.activeKind = Core::StudioTransitionKind::LumaWipe;
    studio.fromSceneId = L"from";
    studio.toSceneId = L"to";

    Build build;
    build.inputs.revision = 77;
    build.inputs.sceneEdit = &edit;
    build.inputs.studioTransition = &studio;
    ASSERT_TRUE(build.Run(Core::DomainSnapshot{}).Succeeded());
    const Graphics::SceneRenderState& state = build.state;
    EXPECT_EQ(state.workspaceRevision, 77u);
    EXPECT_EQ(state.sceneEditRevision, 41u);
    EXPECT_EQ(state.editLayoutId, L"lay");
    EXPECT_EQ(state.editSceneId, L"scn");
    EXPECT_EQ(state.editSelection, (std::vector<std::wstring>{L"i2", L"i1"}));
    EXPECT_TRUE(state.sceneEditActive);
    EXPECT_TRUE(state.studioMode);
    EXPECT_EQ(state.transition.sequence, 9u);
    EXPECT_TRUE(state.transition.running);
    EXPECT_TRUE(state.transition.option);
    // LumaWipe arrives as the number 8. It lies within 1 to 10, so it is not replaced by the
    // fallback value 2.
    EXPECT_EQ(state.transition.kind, 8);
    EXPECT_EQ(state.transition.fromSceneId, L"from");
    EXPECT_EQ(state.transition.toSceneId, L"to");
}

TEST(RenderStateBuildTest, DragPreviewNeedsARunningDragWithTheCropModifier)
{
    struct Case
    {
        bool dragging;
        std::uint32_t flags;
        bool preview;
    };
    // The lowest flag bit decides, together with a running drag. Flags 3 contain bit 1 and pass,
    // flags 2 lack it and fail, and flags 1 without a drag fail too.
    for (const Case& test : {Case{true, 1, true}, Case{true, 3, true}, Case{true, 2, false}, Case{false, 1, false}})
    {
        Core::SceneEditSnapshot edit;
        edit.transformDragActive = test.dragging;
        edit.transformDragFlags = test.flags;
        Build build;
        build.inputs.sceneEdit = &edit;
        ASSERT_TRUE(build.Run(Core::DomainSnapshot{}).Succeeded());
        EXPECT_EQ(build.state.sceneEditActive, test.preview) << test.dragging << " " << test.flags;
    }
}

TEST(RenderStateBuildTest, StudioKindsOutsideOneToTenBecomeFade)
{
    // Both edges and both sides beyond them: 1 and 10 pass through unchanged, while 0, 11 and -3
    // all come out as 2.
    for (const std::int32_t kind : {0, 1, 10, 11, -3})
    {
        Core::StudioTransitionSnapshot studio;
        studio.activeKind = static_cast<Core::StudioTransitionKind>(kind);
        Build build;
        build.inputs.studioTransition = &studio;
        ASSERT_TRUE(build.Run(Core::DomainSnapshot{}).Succeeded());
        EXPECT_EQ(build.state.transition.kind, kind >= 1 && kind <= 10 ? kind : 2) << kind;
    }
}

// noSceneEdit turns false when an active collection of level 0 exists and the edit snapshot names
// a normal scene or an asset item. Lacking either half, it stays true, as in the first row, where
// both ids are set but no collection exists.
TEST(RenderStateBuildTest, NormalModeFollowsTheFirstActiveBasicCollection)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<bool, std::int32_t>> collections; // active, functionality level
        const wchar_t* normalSceneId;
        const wchar_t* assetEditItemId;
        bool basic;
        bool idle;
    };
    const Case cases[] = {
        {"no collection", {}, L"n", L"a", false, true},
        {"active pro collection", {{true, 2}}, L"n", L"", false, true},
        {"basic and idle", {{true, 0}}, L"", L"", true, true},
        {"basic editing an asset", {{true, 0}}, L"", L"asset", true, false},
        {"basic editing a normal scene", {{true, 0}}, L"scene", L"", true, false},
        {"a pro collection before does not hide it", {{true, 2}, {true, 0}}, L"", L"asset", true, false},
        {"inactive basic collection", {{false, 0}}, L"scene", L"", false, true},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot copy;
        int index = 0;
        // Records are pushed in row order because order matters to the case with two active
        // collections: the search must go past level 2 at c0 and still find level 0 at c1.
        for (const auto& [active, level] : test.collections)
        {
            Core::CollectionRecord collection;
            collection.id = L"c" + std::to_wstring(index++);
            collection.is_active = active;
            collection.functionality_level = level;
            copy.collections.push_back(collection);
        }
        Core::SceneEditSnapshot edit;
        edit.normalSceneId = test.normalSceneId;
        edit.assetEditItemId = test.assetEditItemId;
        Build build;
        build.inputs.sceneEdit = &edit;
        ASSERT_TRUE(build.Run(copy).Succeeded()) << test.name;
        EXPECT_EQ(build.state.basicFunctionality, test.basic) << test.name;
        EXPECT_EQ(build.state.noSceneEdit, test.idle) << test.name;
    }
}

TEST(RenderStateBuildTest, ActiveCollectionAndLayoutFillTheHeader)
{
    Core::DomainSnapshot copy;
    // Placed ahead of the active collection, so that picking the first record instead of the
    // active one would give the id other and fail. The layouts below are arranged the same way.
    Core::CollectionRecord inactive;
    inactive.id = L"other";
    Core::CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    collection.preview_scene_id = L"preview";
    collection.program_scene_id = L"program";
    collection.show_simplified_scene_preview = true;
    copy.collections = {inactive, collection};
    Core::LayoutRecord layout = Layout(L"lay", true);
    layout.width = 1280;
    layout.height = 720;
    layout.frame_rate_num = 30000;
    // A zero denominator is raised to 1, so 30000/0 is expected as 30000/1 and the rate never
    // divides by zero.
    layout.frame_rate_den = 0;
    copy.layouts = {Layout(L"first", false), layout};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderState& state = build.state;
    EXPECT_EQ(state.collectionId, L"col");
    EXPECT_EQ(state.previewSceneId, L"preview");
    EXPECT_EQ(state.programSceneId, L"program");
    EXPECT_TRUE(state.simplifiedScenePreview);
    EXPECT_EQ(state.layoutId, L"lay");
    EXPECT_EQ(state.canvasWidth, 1280u);
    EXPECT_EQ(state.canvasHeight, 720u);
    EXPECT_EQ(state.frameRateNumerator, 30000u);
    EXPECT_EQ(state.frameRateDenominator, 1u);
    // Compared with a value-initialized config, this shows that the layout's profile was resolved
    // to something without tying the test to particular color values.
    EXPECT_NE(state.colorProfile, Graphics::ResolvedLayoutRenderColorConfig{});

    // Index 1 is the active layout. The second run covers the other half of the fraction: 0/1001
    // becomes 1/1001, with the denominator left alone.
    copy.layouts[1].frame_rate_num = 0;
    copy.layouts[1].frame_rate_den = 1001;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(build.state.frameRateNumerator, 1u);
    EXPECT_EQ(build.state.frameRateDenominator, 1001u);
}

TEST(RenderStateBuildTest, ActiveLayoutWithAnUnknownColorProfileFails)
{
    Core::DomainSnapshot copy;
    copy.layouts.push_back(Layout(L"lay", true));
    // The layout has to be active for this to matter: the test with an inactive layout builds
    // without an error.
    copy.layouts[0].video_color_profile_id = L"no-such-profile";

    Build build;
    const Runtime::RuntimeResult result = build.Run(copy);
    EXPECT_EQ(result.code, Runtime::RuntimeCode::InvalidArgument);
    // The expected text is looked up by its key, so the test does not carry the wording itself.
    EXPECT_EQ(result.message, Runtime::UiMessage(L"native.2b565078da504f5f"));

    // Without a preset list no profile resolves.
    copy.layouts[0] = Layout(L"lay", true);
    // The layout was just reset to the fixture's own, which builds in other tests, so this failure
    // can come from the null list and not from the bad profile id.
    build.inputs.layoutPresetOptions = nullptr;
    EXPECT_EQ(build.Run(copy).code, Runtime::RuntimeCode::InvalidArgument);
}

TEST(RenderStateBuildTest, SourceSettingsKeepTheirKinds)
{
    struct Case
    {
        Core::SettingValue value;
        std::int32_t kind;
    };
    // A kind outside the known ones is treated as text: the result has kind 4 and keeps the text,
    // while the integer 5 set here must be dropped.
    Core::SettingValue unknown = Core::SettingValue::Text(L"kept");
    unknown.kind = static_cast<Core::SettingValueKind>(9);
    unknown.int64Value = 5;
    const Case cases[] = {
        {Core::SettingValue::Boolean(true), 1},   {Core::SettingValue::Int64(-42), 2},
        {Core::SettingValue::Double(2.5), 3},     {Core::SettingValue::Text(L"words"), 4},
        {Core::SettingValue::SecretReference(L"secret-id"), 5}, {unknown, 4},
    };
    for (const Case& test : cases)
    {
        const Graphics::SceneRenderSourceSetting setting =
            Runtime::ToGraphicsSourceSetting(Setting(L"key", test.value));
        EXPECT_EQ(setting.key, L"key");
        EXPECT_EQ(setting.kind, test.kind);
        // Just the field that belongs to the kind may carry a value, the rest stay at their zero.
        // For Int64(-42) that means int64Value is -42, boolValue false, doubleValue 0.0 and the
        // text empty.
        EXPECT_EQ(setting.boolValue, test.kind == 1 && test.value.booleanValue);
        EXPECT_EQ(setting.int64Value, test.kind == 2 ? test.value.int64Value : 0);
        EXPECT_EQ(setting.doubleValue, test.kind == 3 ? test.value.doubleValue : 0.0);
        // Kinds 4 and 5 both travel in textValue, so a consumer has to look at kind to tell plain
        // text from a secret reference.
        EXPECT_EQ(setting.textValue, test.kind >= 4 ? test.value.textValue : L"");
    }

    Core::DomainSnapshot copy;
    // The key one appears twice on purpose: both rows must survive in their order, since the build
    // neither merges nor sorts settings.
    copy.source_definitions.push_back(Source(L"src", 2,
                                             {Setting(L"one", Core::SettingValue::Int64(1)),
                                              Setting(L"two", Core::SettingValue::Text(L"2")),
                                              Setting(L"one", Core::SettingValue::Boolean(true))}));
    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderSource& source = build.state.sources[0];
    ASSERT_EQ(source.settings.size(), 3u);
    EXPECT_EQ(source.settings[0], Runtime::ToGraphicsSourceSetting(copy.source_definitions[0].settings[0]));
    EXPECT_EQ(source.settings[1].textValue, L"2");
    EXPECT_EQ(source.settings[2].kind, 1);
}

// Types 15, 85 and 86 get the scene and id of an item that uses them, type 14 gets the scene it
// shows, and type 2 gets neither.
TEST(RenderStateBuildTest, ContainerSourcesNameTheirFirstItemAndSceneSourcesTheirScene)
{
    Core::DomainSnapshot copy;
    copy.source_definitions = {Source(L"group", 15), Source(L"vset", 85), Source(L"multi", 86), Source(L"plain", 2),
                               Source(L"scene", 14, {Setting(L"sceneId", Core::SettingValue::Text(L"nested"))}),
                               Source(L"numbered", 14, {Setting(L"sceneId", Core::SettingValue::Int64(3))})};
    // The group is used by g1 in s1 and by g2 in s2, and the earlier item wins. The items for
    // plain and scene show that being placed in a scene is not enough to get a reference; the type
    // decides.
    copy.scene_items = {Item(L"p1", L"s1", L"plain"), Item(L"g1", L"s1", L"group"), Item(L"g2", L"s2", L"group"),
                        Item(L"v1", L"s3", L"vset"),  Item(L"m1", L"s4", L"multi"), Item(L"x", L"s5", L"scene")};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const auto& sources = build.state.sources;
    // Entries line up with the definitions by index: group, vset, multi, plain, scene, numbered.
    const std::pair<const wchar_t*, const wchar_t*> owners[] = {
        {L"s1", L"g1"}, {L"s3", L"v1"}, {L"s4", L"m1"}, {L"", L""}, {L"", L""}, {L"", L""}};
    for (std::size_t index = 0; index < std::size(owners); ++index)
    {
        EXPECT_EQ(sources[index].referenceSceneId, owners[index].first) << index;
        EXPECT_EQ(sources[index].referenceItemId, owners[index].second) << index;
    }
    EXPECT_EQ(sources[4].displayedSceneId, L"nested");
    // The sceneId setting counts only as text, so the Int64 value 3 leaves the displayed scene
    // empty instead of becoming a name.
    EXPECT_TRUE(sources[5].displayedSceneId.empty());
    EXPECT_TRUE(sources[0].displayedSceneId.empty());
}

// Once the shared target is found, the source's own edge rows are removed and one row derived from
// the target is appended at the end.
TEST(RenderStateBuildTest, SharedSourcesTakeTheirTargetsEdgeReference)
{
    const auto edge = [](Core::SettingValue value) {
        return Setting(L"filters.visual.edgeReference", std::move(value));
    };
    struct Case
    {
        const char* name;
        std::vector<Core::SourceSettingRecord> target;
        const wchar_t* written;
    };
    // Only the exact text original is passed on. A different case, another value kind or a missing
    // row all give current, and of two rows the first decides even if the second says original.
    const Case cases[] = {
        {"original text", {edge(Core::SettingValue::Text(L"original"))}, L"original"},
        {"other text", {edge(Core::SettingValue::Text(L"Original"))}, L"current"},
        {"int64", {edge(Core::SettingValue::Int64(1))}, L"current"},
        {"none", {}, L"current"},
        {"first row counts",
         {edge(Core::SettingValue::Text(L"current")), edge(Core::SettingValue::Text(L"original"))},
         L"current"},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot copy;
        // The source starts with two edge rows around keep, both saying original. A result of
        // current can therefore only come from the target, and the size of 2 proves that both old
        // rows are gone.
        copy.source_definitions = {
            Source(L"shared", 2,
                   {edge(Core::SettingValue::Text(L"original")), Setting(L"keep", Core::SettingValue::Int64(4)),
                    edge(Core::SettingValue::Text(L"original"))}),
            Source(L"target", 2, test.target)};
        // This item has no shared id and is passed over, i1 then supplies target, and the id on i2
        // comes too late to count.
        Core::SceneItemRecord first = Item(L"i0", L"s", L"shared");
        Core::SceneItemRecord sharing = Item(L"i1", L"s", L"shared");
        sharing.shared_source_id = L"target";
        Core::SceneItemRecord later = Item(L"i2", L"s", L"shared");
        later.shared_source_id = L"ignored";
        copy.scene_items = {first, sharing, later};

        Build build;
        ASSERT_TRUE(build.Run(copy).Succeeded()) << test.name;
        const Graphics::SceneRenderSource& source = build.state.sources[0];
        EXPECT_EQ(source.sharedSourceId, L"target") << test.name;
        ASSERT_EQ(source.settings.size(), 2u) << test.name;
        EXPECT_EQ(source.settings[0].key, L"keep") << test.name;
        EXPECT_EQ(source.settings[1].key, L"filters.visual.edgeReference") << test.name;
        // The written row is text even when the target stored an Int64 or had no row at all.
        EXPECT_EQ(source.settings[1].kind, 4) << test.name;
        EXPECT_EQ(source.settings[1].textValue, test.written) << test.name;
        EXPECT_TRUE(build.state.sources[1].sharedSourceId.empty()) << test.name;
    }
}

TEST(RenderStateBuildTest, SharedSourceWithoutTargetKeepsItsEdgeSettings)
{
    Core::DomainSnapshot copy;
    // No definition has the id missing, so there is no target to read from and the original Int64
    // row stays, value and kind untouched.
    copy.source_definitions = {
        Source(L"shared", 2, {Setting(L"filters.visual.edgeReference", Core::SettingValue::Int64(7))})};
    Core::SceneItemRecord item = Item(L"i", L"s", L"shared");
    item.shared_source_id = L"missing";
    copy.scene_items = {item};

    // The filters come from the chain of the shared id, even without its definition.
    Core::FilterNodeRecord own;
    own.id = L"own-node";
    own.owner_id = L"shared";
    own.node_kind = L"orvex_crop";
    // Copied so that the two nodes differ just in id and owner, which leaves the owner as the
    // reason for choosing one over the other.
    Core::FilterNodeRecord shared = own;
    shared.id = L"shared-node";
    shared.owner_id = L"missing";
    copy.filter_nodes = {own, shared};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderSource& source = build.state.sources[0];
    EXPECT_EQ(source.sharedSourceId, L"missing");
    ASSERT_EQ(source.settings.size(), 1u);
    EXPECT_EQ(source.settings[0].int64Value, 7);
    // A single filter means the shared chain replaces the source's own chain and is not added to
    // it.
    ASSERT_EQ(source.filters.size(), 1u);
    EXPECT_EQ(source.filters[0].id, L"shared-node");
}

// An error from one source's transition becomes the result of the whole build, with its message
// passed through; the source is not quietly skipped.
TEST(RenderStateBuildTest, ContentTransitionFailureStopsTheBuild)
{
    Core::DomainSnapshot copy;
    Core::CollectionRecord collection;
    collection.id = L"col";
    copy.collections.push_back(collection);
    Core::SavedSceneTransitionRecord stinger;
    stinger.id = L"trn_stinger";
    stinger.collection_id = L"col";
    stinger.transition_kind = 6;
    copy.saved_scene_transitions.push_back(stinger);
    // The valid source comes first, so the failure is met after an earlier definition that has
    // nothing wrong with it.
    copy.source_definitions = {Source(L"plain", 2),
                               Source(L"show", 23, {Setting(L"transition", Core::SettingValue::Text(L"trn_stinger"))})};

    Build build;
    const Runtime::RuntimeResult result = build.Run(copy);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(result.message, L"Image Slide Show does not support Stinger transitions.");
}

} // namespace
