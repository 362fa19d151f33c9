/*
 * Checks the built-in table of scene transitions and the search that picks a collection's default
 * spotlight transition. The first two tests build the table afresh and pin its size, its unique
 * ids, its one default and chosen rows by index, so inserting or reordering rows shows up here.
 * The other two hand the search small snapshots of saved records made by ZoomBlur. They fix which
 * records qualify and which of several wins. The two halves meet in the seed's name and in shader
 * preset 6, which the search looks for in saved records.
 */
#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Orvex::Native::Core
{
namespace
{

// The result points into the caller's vector, so the catalog must outlive it; null means that no
// row has the kind.
const SeedSceneTransitionDefinition* FirstOfKind(const std::vector<SeedSceneTransitionDefinition>& catalog,
                                                 SceneTransitionKind kind)
{
    const auto found = std::find_if(catalog.begin(), catalog.end(),
                                    [kind](const SeedSceneTransitionDefinition& seed) { return seed.kind == kind; });
    return found == catalog.end() ? nullptr : &*found;
}

TEST(SeedSceneTransitionCatalogTest, HoldsThirtyOneUniqueDefinitionsWithFadeTheOnlyDefault)
{
    const auto catalog = BuildSeedSceneTransitionCatalog();
    ASSERT_EQ(catalog.size(), 31u);
    std::set<std::wstring> ids;
    int defaults = 0;
    std::set<std::wstring> quick;
    std::set<std::wstring> easing4;
    std::set<std::uint32_t> shaderPresets;
    for (const SeedSceneTransitionDefinition& seed : catalog)
    {
        ids.insert(seed.id);
        defaults += seed.isDefault ? 1 : 0;
        if (seed.isQuickTransition)
        {
            quick.insert(seed.name);
        }
        if (seed.easing == 4)
        {
            easing4.insert(seed.name);
        }
        if (seed.kind == SceneTransitionKind::Shader)
        {
            // Presets are gathered from shader rows alone, because the other rows all carry 1 and
            // would hide whether a shader uses it.
            shaderPresets.insert(seed.shaderPreset);
        }
        else
        {
            EXPECT_EQ(seed.shaderPreset, 1u);
        }
        if (seed.kind != SceneTransitionKind::LumaWipe)
        {
            EXPECT_EQ(seed.lumaWipeName, L"Linear Horizontal");
        }
    }
    EXPECT_EQ(ids.size(), 31u);
    EXPECT_EQ(defaults, 1);
    // The default is pinned by position as well as by name: Fade must stay in the second row.
    EXPECT_TRUE(catalog[1].isDefault);
    EXPECT_EQ(catalog[1].name, L"Fade");
    EXPECT_EQ(quick, (std::set<std::wstring>{L"Cut", L"Fade"}));
    EXPECT_EQ(easing4, (std::set<std::wstring>{L"Swipe", L"Slide"}));
    EXPECT_FALSE(shaderPresets.contains(3));
    // Two separate builds must compare equal, so no generated id or other changing value may enter
    // a row.
    EXPECT_EQ(catalog, BuildSeedSceneTransitionCatalog());
}

TEST(SeedSceneTransitionCatalogTest, SampleRowsAndFirstOfEachKind)
{
    const auto catalog = BuildSeedSceneTransitionCatalog();
    EXPECT_EQ(catalog[14].id, kDefaultSceneSpotlightTransitionSeedId);
    EXPECT_EQ(catalog[14].name, kDefaultSceneSpotlightTransitionName);
    EXPECT_EQ(catalog[14].shaderPreset, 6u);
    EXPECT_EQ(std::wstring(kDefaultSceneSpotlightTransitionSeedId).size(), 20u);

    EXPECT_EQ(FirstOfKind(catalog, SceneTransitionKind::Shader)->name, L"Orvex Shader Transition");
    EXPECT_EQ(FirstOfKind(catalog, SceneTransitionKind::LumaWipe)->name, L"Luma Wipe");
    EXPECT_EQ(FirstOfKind(catalog, SceneTransitionKind::Browser)->name, L"Orvex Browser Transition");
    EXPECT_EQ(FirstOfKind(catalog, SceneTransitionKind::FadeToColor)->id, L"trn_fade_to_colour");
    // Neighbouring rows may share a preset, so a preset number does not identify a row; the id
    // does.
    EXPECT_EQ(catalog[9].shaderPreset, catalog[10].shaderPreset);
    EXPECT_EQ(catalog.back().id, L"trn_luma_strips_vertical");
    EXPECT_EQ(catalog.back().lumaWipeName, L"Strips Vertical");
    EXPECT_EQ(catalog[26].lumaWipeName, L"Iris");
}

// Builds a record that the spotlight search accepts as it stands: shader kind, preset 6 and the
// default active flag. Tests then spoil one property at a time.
SavedSceneTransitionRecord ZoomBlur(const wchar_t* id, const wchar_t* name, const wchar_t* collection = L"col_a")
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = collection;
    transition.name = name;
    transition.transition_kind = TransitionKindValue(SceneTransitionKind::Shader);
    transition.shader.shader_preset = 6;
    return transition;
}

TEST(DefaultSceneSpotlightTransitionTest, PrefersTheSeedNameAmongCandidates)
{
    DomainSnapshot snapshot;
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"col_a"), nullptr);

    // Both records qualify. The second wins because its name equals the seed name exactly,
    // although the first comes earlier.
    snapshot.saved_scene_transitions = {ZoomBlur(L"t1", L"Spotlight zoom"), ZoomBlur(L"t2", L"Zoom Blur")};
    const SavedSceneTransitionRecord* found = FindDefaultSceneSpotlightTransition(snapshot, L"col_a");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, L"t2");

    // The name comparison heeds case, so "zoom blur" is no longer the seed name. With no exact
    // match left, the first candidate, t1, is returned.
    snapshot.saved_scene_transitions[1].name = L"zoom blur";
    found = FindDefaultSceneSpotlightTransition(snapshot, L"col_a");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, L"t1");
}

TEST(DefaultSceneSpotlightTransitionTest, IgnoresRecordsThatAreNotActiveZoomBlursOfTheCollection)
{
    SavedSceneTransitionRecord inactive = ZoomBlur(L"inactive", L"Zoom Blur");
    inactive.is_active = false;
    SavedSceneTransitionRecord zoomIn = ZoomBlur(L"zoom-in", L"Zoom Blur");
    zoomIn.shader.shader_preset = 7;
    SavedSceneTransitionRecord fade = ZoomBlur(L"fade", L"Zoom Blur");
    fade.transition_kind = TransitionKindValue(SceneTransitionKind::Fade);
    DomainSnapshot snapshot;
    // Three records miss one condition each: the active flag, the preset or the kind. The fourth
    // qualifies but belongs to col_b, so a search in col_a finds nothing.
    snapshot.saved_scene_transitions = {inactive, zoomIn, fade, ZoomBlur(L"other", L"Zoom Blur", L"col_b")};
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"col_a"), nullptr);
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"col_b")->id, L"other");
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L""), nullptr);
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"COL_B"), nullptr);

    // An empty collection id is compared like any other: it found nothing above, and now finds the
    // record whose own collection id is empty.
    snapshot.saved_scene_transitions.push_back(ZoomBlur(L"blank", L"Zoom Blur", L""));
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"")->id, L"blank");
}

} // namespace
} // namespace Orvex::Native::Core
