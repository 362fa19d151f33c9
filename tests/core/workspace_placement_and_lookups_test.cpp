/*
 * Checks the workspace lookups and placement rules against small in-memory snapshots. Each test
 * fills a DomainSnapshot by hand, passes it to free functions and compares the result code,
 * message key, flag or list that comes back. Nothing is shared between tests, so a snapshot can be
 * changed halfway through one without touching the others. The cases cover scene references,
 * source naming, channel and panel lookups, the order of the preset catalog and text helpers.
 */
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core
{
namespace
{

// The order matters: a later step hides s3 by its index 2.
DomainSnapshot ThreeScenes()
{
    DomainSnapshot snapshot;
    for (const wchar_t* id : {L"s1", L"s2", L"s3"})
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"col";
        scene.name = id;
        snapshot.scenes.push_back(scene);
    }
    return snapshot;
}

// The sceneId setting names the scene that this source shows, so an item placing the source links
// its own scene to that target.
SourceDefinitionRecord SceneSource(const wchar_t* id, const wchar_t* target)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col";
    source.source_type_value = 14;
    source.settings.push_back({L"sceneId", SettingValue::Text(target)});
    return source;
}

// The id is derived from the source, so to_s2 gives itm_to_s2. Placing one source twice would
// repeat the id.
SceneItemRecord ItemIn(const wchar_t* sceneId, const wchar_t* sourceId)
{
    SceneItemRecord item;
    item.id = std::wstring(L"itm_") + sourceId;
    item.scene_id = sceneId;
    item.source_id = sourceId;
    return item;
}

TEST(ScenePlacementTest, SceneReferencesRefuseSelfLoopsAndHiddenScenes)
{
    DomainSnapshot snapshot = ThreeScenes();
    // s1 shows s2, s2 shows s3.
    snapshot.source_definitions.push_back(SceneSource(L"to_s2", L"s2"));
    snapshot.source_definitions.push_back(SceneSource(L"to_s3", L"s3"));
    snapshot.scene_items.push_back(ItemIn(L"s1", L"to_s2"));
    snapshot.scene_items.push_back(ItemIn(L"s2", L"to_s3"));

    // s3 is already reachable through s2. A second path to it is allowed because nothing leads
    // from s3 back to s1.
    EXPECT_TRUE(
        ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s1", L"x"), SceneSource(L"x", L"s3")).Succeeded());
    EXPECT_EQ(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s1", L"x"), SceneSource(L"x", L"s1")).code,
              CoreErrorCode::InvalidState);
    // Placing s1 into s3 would close s1 -> s2 -> s3 -> s1.
    EXPECT_EQ(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s3", L"x"), SceneSource(L"x", L"s1")).code,
              CoreErrorCode::InvalidState);
    // A target that does not exist is told apart from a loop by its code, NotFound instead of
    // InvalidState.
    EXPECT_EQ(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s1", L"x"), SceneSource(L"x", L"gone")).code,
              CoreErrorCode::NotFound);

    snapshot.scenes[2].is_hidden = true;
    EXPECT_EQ(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s1", L"x"), SceneSource(L"x", L"s3")).messageKey,
              L"native.WorkspaceSession.062217f5c253");
    // Here the hidden s3 receives the item instead of being shown, and the expected key differs
    // from the one above.
    EXPECT_EQ(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s3", L"x"), SceneSource(L"x", L"s1")).messageKey,
              L"native.5d4d86e850964f8d");
}

TEST(ScenePlacementTest, SourcesOfOtherCollectionsOnlyWhenShared)
{
    DomainSnapshot snapshot = ThreeScenes();
    SourceDefinitionRecord replay;
    replay.id = L"replay";
    replay.source_type_value = 21;
    // The replay source has no collection, yet its type lets it into s1. The video source belongs
    // to another collection and is refused.
    EXPECT_TRUE(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s1", L"replay"), replay).Succeeded());
    SourceDefinitionRecord video;
    video.id = L"video";
    video.collection_id = L"other";
    EXPECT_TRUE(ValidateSceneReferenceSourcePlacement(snapshot, ItemIn(L"s1", L"video"), video).Failed());
}

TEST(ScenePlacementTest, CatalogSourceNamesAreNumberedUntilFree)
{
    DomainSnapshot snapshot;
    for (const wchar_t* name : {L"Camera", L"camera 2"})
    {
        SourceDefinitionRecord source;
        source.id = name;
        source.collection_id = L"col";
        source.name = name;
        snapshot.source_definitions.push_back(source);
    }
    // The name is trimmed to CAMERA, which Camera already takes when case is ignored. CAMERA 2 is
    // taken by camera 2, so 3 is the first free number.
    EXPECT_EQ(UniqueCatalogSourceName(snapshot, L"col", L" CAMERA "), L"CAMERA 3");
    EXPECT_EQ(UniqueCatalogSourceName(snapshot, L"other", L"Camera"), L"Camera");
    EXPECT_EQ(UniqueCatalogSourceName(snapshot, L"col", L""), L"Scene");
    // The third argument excludes the source with that id, so a source does not collide with its
    // own name.
    EXPECT_FALSE(SourceNameExists(snapshot, L"camera", L"Camera", L"col"));
}

TEST(PanelLookupsTest, ChannelLettersIgnoreCaseAndTheExcludedChannel)
{
    DomainSnapshot snapshot;
    OverlayChannelRecord channel;
    channel.id = L"och_a";
    channel.collection_id = L"col";
    channel.channel_id = L"Main";
    snapshot.overlay_channels.push_back(channel);
    EXPECT_TRUE(OverlayChannelExists(snapshot, L"col", L"MAIN", L""));
    EXPECT_FALSE(OverlayChannelExists(snapshot, L"col", L"MAIN", L"och_a"));
    // Case is ignored but the text is not trimmed, so a trailing space makes it another channel.
    EXPECT_FALSE(OverlayChannelExists(snapshot, L"col", L"MAIN ", L""));
    EXPECT_FALSE(UnderlayChannelExists(snapshot, L"col", L"Main", L""));

    snapshot.underlay_panel_scenes.push_back({L"col", L"s1", 0, L"", L"", 300, 300});
    EXPECT_TRUE(PanelSceneExists(snapshot, SceneChannelPanelKind::Underlay, L"col", L"s1"));
    EXPECT_FALSE(PanelSceneExists(snapshot, SceneChannelPanelKind::Overlay, L"col", L"s1"));
}

TEST(LayoutPresetCatalogForStateTest, CustomPresetsSortByNameWithinTheirKind)
{
    DomainSnapshot snapshot;
    const std::vector<LayoutPresetOptionRecord> builtIn = BuildLayoutPresetCatalogForState(snapshot);
    // B is stored before A, so plain insertion order would fail the check below.
    snapshot.custom_layout_presets.push_back({2, L"video-custom_b", L"B", L"x", 1, 1920, 1080, 30});
    snapshot.custom_layout_presets.push_back({2, L"video-custom_a", L"A", L"x", 1, 1920, 1080, 30});
    const std::vector<LayoutPresetOptionRecord> options = BuildLayoutPresetCatalogForState(snapshot);
    ASSERT_EQ(options.size(), builtIn.size() + 2);
    std::ptrdiff_t a = -1;
    std::ptrdiff_t b = -1;
    for (std::size_t i = 0; i < options.size(); ++i)
    {
        a = options[i].id == L"video-custom_a" ? static_cast<std::ptrdiff_t>(i) : a;
        b = options[i].id == L"video-custom_b" ? static_cast<std::ptrdiff_t>(i) : b;
        if (i > 0)
        {
            EXPECT_LE(options[i - 1].kind, options[i].kind);
        }
    }
    EXPECT_LT(a, b);
    // Both custom presets are video ones, so the leading layout types must keep their built-in
    // positions.
    for (std::size_t i = 0; i < builtIn.size() && builtIn[i].kind == LayoutPresetOptionKind::LayoutType; ++i)
    {
        EXPECT_EQ(options[i].id, builtIn[i].id);
    }
}

TEST(WorkspaceTextTest, BlankAndNormalizedTexts)
{
    EXPECT_TRUE(IsBlank(L""));
    EXPECT_TRUE(IsBlank(L"\t "));
    // A vertical tab does not count as blank, unlike a space or a tab.
    EXPECT_FALSE(IsBlank(L"\v"));
    EXPECT_TRUE(IsNonEmptyNormalized(L"a b"));
    EXPECT_FALSE(IsNonEmptyNormalized(L" a"));
    EXPECT_FALSE(IsNonEmptyNormalized(L"a\n"));
    EXPECT_TRUE(EqualIgnoreCase(L"Default", L"DEFAULT"));
    EXPECT_FALSE(EqualIgnoreCase(L"Default", L"Default "));
}

} // namespace
} // namespace Orvex::Native::Core
