// The whole-workspace view's sources with their settings, source types, scenes,
// scene groups, dynamic source groups and scene tabs, built from one small
// hand-made workspace.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "tests/session/support/text_view_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// Casts the number straight to the kind and fills every payload with a recognisable value, so a
// payload lost or mixed up on the way to the view shows at once.
Core::SettingValue RawKind(std::uint32_t kind)
{
    Core::SettingValue value;
    value.kind = static_cast<Core::SettingValueKind>(kind);
    value.booleanValue = true;
    value.int64Value = -7;
    value.doubleValue = 2.5;
    value.textValue = L"raw";
    return value;
}

// The name is derived from the id, which lets the test tell a name read from the right source from
// one read elsewhere.
Core::SourceDefinitionRecord Source(const std::wstring& id, const std::wstring& collection, std::uint32_t type)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = collection;
    source.source_type_value = type;
    source.name = L"Name of " + id;
    return source;
}

// Tests index into these lists and also change copies of them: scenes[0] must stay the scene
// without a fixed source, and collections[1] the active one.
Core::DomainSnapshot SmallWorkspace()
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord first;
    first.id = L"col_1";
    first.is_active = true;
    Core::CollectionRecord second;
    second.id = L"col_2";
    // The active collection stands second on purpose. Code that simply took the first collection
    // would choose col_2 and fail the availability checks.
    domain.collections = {second, first};

    Core::SourceDefinitionRecord camera = Source(L"src_camera", L"col_1", 2);
    camera.provider_key = L"camera.v4l2";
    camera.hidden_in_mixer = true;
    camera.created_order = 41;
    // Kinds 0 and 6 are stored to see what the view makes of unusual numbers; the secret reference
    // and the boolean are ordinary values beside them.
    camera.settings = {{L"zero", RawKind(0)},
                       {L"six", RawKind(6)},
                       {L"secret", Core::SettingValue::SecretReference(L"sec_1")},
                       {L"flag", Core::SettingValue::Boolean(true)}};
    Core::SourceDefinitionRecord layer = Source(L"src_layer", L"col_1", 1);
    // This layer source sits in the active collection just like the camera. The owner setting is
    // what marks it as private and should keep it from being available.
    layer.settings = {{L"multilayer.presetOwner", Core::SettingValue::Text(L"src_owner")}};
    // The replay source belongs to no collection, yet is expected to be available while a
    // collection is active.
    domain.source_definitions = {camera, Source(L"src_other", L"col_2", 1), layer, Source(L"src_replay", L"", 21)};

    Core::SceneRecord odd;
    odd.id = L"scn_odd";
    odd.collection_id = L"col_1";
    // A scene type the view should not pass on: it is expected to come out as 0.
    odd.scene_type = 4;
    Core::SceneRecord fixed;
    fixed.id = L"scn_fixed";
    fixed.collection_id = L"col_1";
    fixed.scene_type = 2;
    fixed.fixed_source = L"src_camera";
    fixed.display_order = 9;
    fixed.transition_duration_ms = 450;
    fixed.content_transition = L"trn_content";
    fixed.content_transition_duration_ms = 700;
    fixed.spotlight_transition = L"trn_spot";
    fixed.spotlight_transition_duration_ms = 800;
    fixed.auto_arrange = 3;
    fixed.list_color = L"#123456";
    domain.scenes = {odd, fixed};

    Core::SceneGroupRecord group;
    group.id = L"grp_1";
    group.is_expanded = false;
    group.display_order = 3;
    domain.scene_groups = {group};
    Core::DynamicSourceGroupRecord dynamic;
    dynamic.id = L"dsg_1";
    dynamic.behavior = 7;
    domain.dynamic_source_groups = {dynamic};

    Core::SceneTabRecord tab;
    tab.id = L"tab_1";
    tab.color_mode = 1;
    Core::SceneTabRecord empty;
    empty.id = L"tab_2";
    empty.is_visible = false;
    domain.scene_tabs = {tab, empty};
    // Three rows for one tab, of which the first and third are marked original, give an original
    // count of 2. The scene scn_fixed appears in two rows, so rows are counted by their mark and
    // not dropped as duplicates. The second tab has no row and counts 0.
    domain.scene_tab_memberships = {
        {L"tab_1", L"scn_odd", 1, true}, {L"tab_1", L"scn_fixed", 2, false}, {L"tab_1", L"scn_fixed", 3, true}};
    domain.scene_tab_settings = {{L"col_1", 2, L"tab_1"}};
    return domain;
}

// Keeps the snapshot behind a pointer, so moving this struct out of Build leaves the views and the
// addresses inside them where they were.
struct Built
{
    std::unique_ptr<OwnedCoreDomainSnapshot> owner = std::make_unique<OwnedCoreDomainSnapshot>();
};

// Takes the domain by value so that a test can alter its own copy first. The source types, their
// availability and their capabilities are filled in beside the domain, because the builder reads
// them from the snapshot's source; they have to be in place before it runs.
Built Build(Core::DomainSnapshot domain)
{
    Built built;
    built.owner->source.domain = std::make_shared<const Core::DomainSnapshot>(std::move(domain));
    for (const Core::SourceTypeMetadataRecord& type : Core::SourceTypeRegistry::All())
    {
        built.owner->source.sourceTypes.push_back(type);
    }
    // Type 2 alone is available and alone has capabilities, so the source type test can expect
    // zeros for the other registry entries.
    built.owner->source.availableSourceTypes = {2};
    built.owner->source.providerCapabilities = {{2, 0x31}};
    // Bound to the snapshot's own text storage, since the tests read the texts long after this
    // scope has ended.
    RuntimeAbiTextScope scope(built.owner->texts);
    BuildCoreDomainSourceAndSceneViews(*built.owner);
    return built;
}

TEST(CoreDomainSourceViews, SourcesCarryTheirSettingsAndTheirAvailabilityInTheActiveCollection)
{
    const Built built = Build(SmallWorkspace());
    const OwnedCoreDomainSnapshot& owner = *built.owner;
    ASSERT_EQ(owner.sources.size(), 4u);
    const OrvexRuntimeCoreSourceView& camera = owner.sources[0];
    EXPECT_EQ(camera.size, 152u);
    EXPECT_EQ(Read(camera.id), L"src_camera");
    EXPECT_EQ(camera.sourceType, 2u);
    EXPECT_EQ(Read(camera.providerKey), L"camera.v4l2");
    EXPECT_EQ(Read(camera.name), L"Name of src_camera");
    EXPECT_EQ(camera.hiddenInMixer, 1u);
    EXPECT_EQ(camera.createdOrder, 41);
    EXPECT_EQ(Read(camera.collectionId), L"col_1");
    ASSERT_EQ(camera.settingCount, 4u);
    // Both stored kinds, 0 and 6, show as 4. Their payloads still come through untouched,
    // whichever kind is shown.
    for (const int index : {0, 1})
    {
        const OrvexRuntimeCoreSourceSettingView& raw = camera.settings[index];
        EXPECT_EQ(raw.size, 80u);
        EXPECT_EQ(raw.kind, 4u) << index;
        EXPECT_EQ(raw.booleanValue, 1u);
        EXPECT_EQ(raw.int64Value, -7);
        EXPECT_EQ(raw.doubleValue, 2.5);
        EXPECT_EQ(Read(raw.textValue), L"raw");
    }
    // A secret reference shows kind 5 and its reference id as text.
    EXPECT_EQ(camera.settings[2].kind, 5u);
    EXPECT_EQ(Read(camera.settings[2].textValue), L"sec_1");
    EXPECT_EQ(camera.settings[3].kind, 1u);
    EXPECT_EQ(Read(camera.settings[3].key), L"flag");

    // The source has no settings, so the pointer is null and not the address of an empty list.
    EXPECT_EQ(owner.sources[1].settings, nullptr);
    EXPECT_EQ(owner.sources[1].settingCount, 0u);
    // Available: the active collection's own sources and the replay source; not another
    // collection's, and never a private layer source.
    EXPECT_EQ(camera.availableInActiveCollection, 1u);
    EXPECT_EQ(owner.sources[1].availableInActiveCollection, 0u);
    EXPECT_EQ(owner.sources[2].availableInActiveCollection, 0u);
    EXPECT_EQ(owner.sources[3].availableInActiveCollection, 1u);

    Core::DomainSnapshot inactive = SmallWorkspace();
    // Index 1 is col_1, the only active collection. With it switched off no source may be
    // available, not even the replay source, which needs an active collection though it belongs to
    // none.
    inactive.collections[1].is_active = false;
    const Built none = Build(std::move(inactive));
    for (const OrvexRuntimeCoreSourceView& source : none.owner->sources)
    {
        EXPECT_EQ(source.availableInActiveCollection, 0u);
    }
}

TEST(CoreDomainSourceViews, SourceTypesFollowTheCopiedListWithTheirAvailability)
{
    const Built built = Build(SmallWorkspace());
    const auto& types = built.owner->sourceTypes;
    // Stops the test before the loop pairs views and registry records by index.
    ASSERT_EQ(types.size(), Core::SourceTypeRegistry::All().size());
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        // The same index must name the same type on both sides, so this also checks that the
        // builder keeps the order of the copied list.
        const Core::SourceTypeMetadataRecord& record = Core::SourceTypeRegistry::All()[index];
        EXPECT_EQ(types[index].size, 112u);
        EXPECT_EQ(types[index].sourceType, static_cast<std::uint32_t>(record.value));
        EXPECT_EQ(Read(types[index].lane), std::wstring(record.lane));
        const bool provided = types[index].sourceType == 2;
        EXPECT_EQ(types[index].isAvailable, provided ? 1u : 0u);
        EXPECT_EQ(types[index].providerCapabilities, provided ? 0x31u : 0u);
    }
}

TEST(CoreDomainSourceViews, PlacementFlagsFollowTheScenesFixedSourceReferenceAndBackground)
{
    // Each row gives the scene's inputs first and the two expected flags last. A reference to a
    // scene or an item takes placement away only in a scene of type 1: type 0 with scn_a keeps 0,
    // type 1 with scn_a gives 1. The background flag leaves placement alone and clears only
    // referenceableInNormal.
    const struct
    {
        std::int32_t sceneType;
        const wchar_t* referenceScene;
        const wchar_t* referenceItem;
        bool background;
        std::uint32_t noPlacement;
        std::uint32_t referenceable;
    } cases[] = {
        {0, L"", L"", false, 0, 1},
        {0, L"scn_a", L"", false, 0, 1},
        {1, L"", L"", false, 0, 1},
        {1, L"scn_a", L"", false, 1, 1},
        {1, L"", L"item_a", false, 1, 1},
        {0, L"", L"", true, 0, 0},
    };
    for (const auto& c : cases)
    {
        Core::DomainSnapshot domain = SmallWorkspace();
        // Scene 0 has no fixed source, which would otherwise set noPlacement by itself and hide
        // the effect of the row.
        Core::SceneRecord& scene = domain.scenes[0];
        scene.scene_type = c.sceneType;
        scene.source_reference_scene_id = c.referenceScene;
        scene.source_reference_scene_item_id = c.referenceItem;
        scene.normal_background = c.background;
        const Built built = Build(std::move(domain));
        EXPECT_EQ(built.owner->scenes[0].noPlacement, c.noPlacement) << c.sceneType << " " << c.background;
        EXPECT_EQ(built.owner->scenes[0].referenceableInNormal, c.referenceable) << c.sceneType << " " << c.background;
    }
}

TEST(CoreDomainSourceViews, ScenesGroupsAndTabsCarryTheirFieldsAndMappedKinds)
{
    const Built built = Build(SmallWorkspace());
    const OwnedCoreDomainSnapshot& owner = *built.owner;
    ASSERT_EQ(owner.scenes.size(), 2u);
    EXPECT_EQ(owner.scenes[0].size, 400u);
    // Stored as 4 and shown as 0, whereas the type 2 of the next scene is kept.
    EXPECT_EQ(owner.scenes[0].sceneType, 0u);
    EXPECT_EQ(owner.scenes[0].hasFixedSource, 0u);
    EXPECT_EQ(owner.scenes[0].noPlacement, 0u);
    EXPECT_EQ(owner.scenes[0].referenceableInNormal, 1u);
    const OrvexRuntimeCoreSceneView& fixed = owner.scenes[1];
    EXPECT_EQ(fixed.sceneType, 2u);
    EXPECT_EQ(fixed.hasFixedSource, 1u);
    EXPECT_EQ(fixed.noPlacement, 1u) << "a fixed source takes no placed content";
    // Nothing in this scene sets a background, so the fixed source scene is refused as a reference
    // without it.
    EXPECT_EQ(fixed.referenceableInNormal, 0u);
    EXPECT_EQ(fixed.displayOrder, 9);
    EXPECT_EQ(fixed.durationMilliseconds, 450u);
    EXPECT_EQ(Read(fixed.contentTransitionId), L"trn_content");
    EXPECT_EQ(fixed.contentDurationMilliseconds, 700u);
    EXPECT_EQ(Read(fixed.spotlightTransitionId), L"trn_spot");
    EXPECT_EQ(fixed.spotlightDurationMilliseconds, 800u);
    EXPECT_EQ(fixed.autoArrange, 3u);
    EXPECT_EQ(Read(fixed.listColor), L"#123456");
    // Not set in the workspace; drops are accepted by default.
    EXPECT_EQ(fixed.acceptDrop, 1u);
    // An unset text has a null data pointer, so it can be told from a filled one without reading
    // it.
    EXPECT_EQ(fixed.parentGroupId.data, nullptr);

    ASSERT_EQ(owner.sceneGroups.size(), 1u);
    EXPECT_EQ(owner.sceneGroups[0].size, 96u);
    EXPECT_EQ(owner.sceneGroups[0].isExpanded, 0u);
    EXPECT_EQ(owner.sceneGroups[0].displayOrder, 3);
    ASSERT_EQ(owner.dynamicSourceGroups.size(), 1u);
    // Behavior 7 passes through as stored, unlike the scene type, which is mapped.
    EXPECT_EQ(owner.dynamicSourceGroups[0].behavior, 7u);

    ASSERT_EQ(owner.sceneTabs.size(), 2u);
    EXPECT_EQ(owner.sceneTabs[0].size, 136u);
    EXPECT_EQ(owner.sceneTabs[0].originalSceneCount, 2u);
    EXPECT_EQ(owner.sceneTabs[0].colorMode, 1u);
    EXPECT_EQ(owner.sceneTabs[1].originalSceneCount, 0u);
    EXPECT_EQ(owner.sceneTabs[1].isVisible, 0u);
    ASSERT_EQ(owner.sceneTabMemberships.size(), 3u);
    EXPECT_EQ(owner.sceneTabMemberships[1].size, 72u);
    // The second and third rows name the same scene and must both survive, in stored order, each
    // with its own mark and display order.
    EXPECT_EQ(owner.sceneTabMemberships[1].isOriginal, 0u);
    EXPECT_EQ(owner.sceneTabMemberships[2].displayOrder, 3);
    EXPECT_EQ(Read(owner.sceneTabMemberships[2].sceneId), L"scn_fixed");
    ASSERT_EQ(owner.sceneTabSettings.size(), 1u);
    EXPECT_EQ(owner.sceneTabSettings[0].size, 64u);
    EXPECT_EQ(owner.sceneTabSettings[0].placement, 2u);
    EXPECT_EQ(Read(owner.sceneTabSettings[0].activeTabId), L"tab_1");
}

} // namespace
