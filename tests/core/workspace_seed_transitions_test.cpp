/*
 * Pins down the pass that completes and cleans the saved scene transitions of a workspace
 * snapshot. The EnsureSavedSceneTransitionsTest cases build a DomainSnapshot by hand, run
 * EnsureSavedSceneTransitions on it in place and read the result back through Named and
 * OfCollection. Both return pointers into the snapshot's own transition vector, so they have to be
 * called after the pass and dropped before the vector changes again. The last two tests skip the
 * pass: one asks HasSceneTransition about a raw snapshot, the other calls the settings normalisers
 * directly.
 */
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/SavedSceneTransitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Records hold the kind as a plain std::int32_t, so the enum values are converted once here and
// can be compared with transition_kind directly.
constexpr std::int32_t kCut = TransitionKindValue(SceneTransitionKind::Cut);
constexpr std::int32_t kFade = TransitionKindValue(SceneTransitionKind::Fade);
constexpr std::int32_t kLuma = TransitionKindValue(SceneTransitionKind::LumaWipe);
constexpr std::int32_t kShader = TransitionKindValue(SceneTransitionKind::Shader);
constexpr std::int32_t kBrowser = TransitionKindValue(SceneTransitionKind::Browser);

CollectionRecord Collection(const wchar_t* id)
{
    CollectionRecord collection;
    collection.id = id;
    collection.name = id;
    return collection;
}

// Leaves durations, easing and the active and default flags at the record's own defaults, so a
// test that depends on one of them sets it on the returned copy. A Browser record also gets a URL,
// the other kinds do not.
SavedSceneTransitionRecord Transition(const wchar_t* id, const wchar_t* collection, const wchar_t* name,
                                      std::int32_t kind)
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = collection;
    transition.name = name;
    transition.transition_kind = kind;
    if (kind == kBrowser)
    {
        transition.browser.url = L"https://example.org/transition";
    }
    return transition;
}

// Tests pass preset 6 for the pattern of the spotlight seed and 7 for a different pattern under
// the same name.
SavedSceneTransitionRecord Shader(const wchar_t* id, const wchar_t* collection, const wchar_t* name,
                                  std::int32_t preset)
{
    SavedSceneTransitionRecord transition = Transition(id, collection, name, kShader);
    transition.shader.shader_preset = preset;
    return transition;
}

// Keeps the snapshot's order. The pointers go stale as soon as the vector is reassigned or
// reallocated, so the snapshot has to outlive them unchanged.
std::vector<const SavedSceneTransitionRecord*> OfCollection(const DomainSnapshot& snapshot, std::wstring_view id)
{
    std::vector<const SavedSceneTransitionRecord*> found;
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.collection_id == id)
        {
            found.push_back(&transition);
        }
    }
    return found;
}

// Matches exactly, case included, which lets a test tell "zoom blur" from "Zoom Blur" although the
// pass treats them as one name. The kind is not looked at: with two records of one name in a
// collection the earlier one is returned. Null means no match.
const SavedSceneTransitionRecord* Named(const DomainSnapshot& snapshot, std::wstring_view collection,
                                        std::wstring_view name)
{
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.collection_id == collection && transition.name == name)
        {
            return &transition;
        }
    }
    return nullptr;
}

// Seeded ids are generated, so tests can check just their form: the seed id, an underscore and 32
// lowercase hex digits. For "trn_fade", 8 characters long, that makes 8 + 33 = 41. The length is
// tested first, which keeps the index at seedId.size() within range.
bool IsSeedId(std::wstring_view id, std::wstring_view seedId)
{
    if (id.size() != seedId.size() + 33 || id.substr(0, seedId.size()) != seedId || id[seedId.size()] != L'_')
    {
        return false;
    }
    return std::all_of(id.begin() + static_cast<std::ptrdiff_t>(seedId.size() + 1), id.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

TEST(EnsureSavedSceneTransitionsTest, AnEmptyCollectionGainsEverySeedWithFadeTheDefault)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a")};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());

    const auto& seeds = DefaultSceneTransitions();
    ASSERT_EQ(snapshot.saved_scene_transitions.size(), seeds.size());
    // Later tests repeat 31 as a literal, so adding or removing a seed means updating those too.
    ASSERT_EQ(seeds.size(), 31u);
    for (const SeedSceneTransitionDefinition& seed : seeds)
    {
        // Looking up the exact seed name also proves that no number was appended to it, which the
        // pass does when a name is taken.
        const SavedSceneTransitionRecord* seeded = Named(snapshot, L"col_a", seed.name);
        ASSERT_NE(seeded, nullptr) << std::string(seed.name.begin(), seed.name.end());
        EXPECT_TRUE(IsSeedId(seeded->id, seed.id));
        EXPECT_TRUE(seeded->is_active);
        EXPECT_EQ(seeded->transition_kind, TransitionKindValue(seed.kind));
        EXPECT_EQ(seeded->shader.shader_preset, static_cast<std::int32_t>(seed.shaderPreset));
        EXPECT_EQ(seeded->luma_wipe_name, seed.lumaWipeName);
        EXPECT_EQ(seeded->easing, static_cast<std::int32_t>(seed.easing));
        EXPECT_EQ(seeded->is_quick_transition, seed.isQuickTransition);
        // A Cut takes no time, so its seed is stored with 0 ms; the other seeds get 300.
        EXPECT_EQ(seeded->duration_ms, seed.kind == SceneTransitionKind::Cut ? 0 : 300);
        EXPECT_EQ(seeded->quick_duration_ms, seed.name == L"Fade" ? 300 : 0);
    }

    // Sorted: the default first, then by name in code unit order.
    EXPECT_EQ(snapshot.saved_scene_transitions.front().name, L"Fade");
    EXPECT_TRUE(snapshot.saved_scene_transitions.front().is_default);
    EXPECT_EQ(std::count_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                            [](const SavedSceneTransitionRecord& t) { return t.is_default; }),
              1);
    // Starts at the second element because the default leads whatever its name; by name alone
    // "Cut" would come before "Fade".
    EXPECT_TRUE(std::is_sorted(snapshot.saved_scene_transitions.begin() + 1, snapshot.saved_scene_transitions.end(),
                               [](const SavedSceneTransitionRecord& l, const SavedSceneTransitionRecord& r)
                               { return l.name < r.name; }));

    // A second pass finds every seed and changes nothing.
    const DomainSnapshot once = snapshot;
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
    // Equality of the whole snapshot also rules out freshly generated ids and a different order.
    EXPECT_EQ(snapshot, once);
}

TEST(EnsureSavedSceneTransitionsTest, DropsRepeatedIdsAndNamesOfOneCollectionAndKind)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a"), Collection(L"col_b")};
    // Repeats the id of the first record but differs in name and kind, so nothing except the id
    // can cause its removal.
    SavedSceneTransitionRecord sameId = Transition(L"t_fade", L"col_a", L"Other Name", kCut);
    // The uppercase name shows that case is ignored when names are compared, and the col_b record
    // that a name may recur in another collection. Of a repeated pair the earlier record stays.
    snapshot.saved_scene_transitions = {
        Transition(L"t_fade", L"col_a", L"Soft", kFade),       Transition(L"t_fade_upper", L"col_a", L"SOFT", kFade),
        Transition(L"t_fade_b", L"col_b", L"soft", kFade),     sameId,
        Transition(L"t_cut_soft", L"col_a", L"Soft", kCut),
    };
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());

    std::set<std::wstring> ids;
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        // insert reports false for an id already seen, so this catches a repeat across collections
        // as well as within one.
        EXPECT_TRUE(ids.insert(transition.id).second);
    }
    EXPECT_FALSE(ids.contains(L"t_fade_upper"));
    EXPECT_TRUE(ids.contains(L"t_fade_b"));
    // The same name on another kind is no repeat.
    EXPECT_TRUE(ids.contains(L"t_cut_soft"));
    // Two records of col_a are called "Soft", the Fade and the Cut. The Fade is the one found
    // because the default sorts to the front of its collection.
    const SavedSceneTransitionRecord* soft = Named(snapshot, L"col_a", L"Soft");
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->transition_kind, kFade);
    // The user's Fade stands in for the Fade seed and, as the first Fade, becomes default;
    // the user's Cut stands in for the Cut seed.
    EXPECT_EQ(Named(snapshot, L"col_a", L"Fade"), nullptr);
    EXPECT_EQ(Named(snapshot, L"col_a", L"Cut"), nullptr);
    EXPECT_TRUE(soft->is_default);
    // In col_a 2 stored records stay and 29 seeds join them, as Fade and Cut are covered. In col_b
    // it is 1 stored Fade plus 30 seeds. A surviving repeat would push the count to 32.
    EXPECT_EQ(OfCollection(snapshot, L"col_a").size(), 31u);
    EXPECT_EQ(OfCollection(snapshot, L"col_b").size(), 31u);
}

TEST(EnsureSavedSceneTransitionsTest, TheSpotlightSeedIsReactivatedOrAddedUnderAFreeName)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a"), Collection(L"col_b")};
    // The preset is the spotlight seed's and the name differs from the seed's in case alone, which
    // is enough for the pass to take this record for the seed.
    SavedSceneTransitionRecord inactive = Shader(L"t_zoom", L"col_a", L"zoom blur", 6);
    inactive.is_active = false;
    snapshot.saved_scene_transitions = {inactive, Shader(L"t_user_zoom", L"col_b", L"Zoom Blur", 7)};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());

    // col_a: the stored one comes back to life; no second Zoom Blur.
    const SavedSceneTransitionRecord* revived = Named(snapshot, L"col_a", L"zoom blur");
    ASSERT_NE(revived, nullptr);
    EXPECT_TRUE(revived->is_active);
    EXPECT_EQ(revived->id, L"t_zoom");
    EXPECT_EQ(Named(snapshot, L"col_a", L"Zoom Blur"), nullptr);
    EXPECT_EQ(OfCollection(snapshot, L"col_a").size(), 31u);
    // Compares addresses: the lookup has to return the revived record itself, not a seeded twin.
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"col_a"), revived);

    // col_b: the user's "Zoom Blur" (another preset) keeps its name, the seed takes "Zoom Blur 2".
    const SavedSceneTransitionRecord* spotlight = Named(snapshot, L"col_b", L"Zoom Blur 2");
    ASSERT_NE(spotlight, nullptr);
    EXPECT_EQ(spotlight->shader.shader_preset, 6);
    EXPECT_TRUE(IsSeedId(spotlight->id, kDefaultSceneSpotlightTransitionSeedId));
    EXPECT_EQ(Named(snapshot, L"col_b", L"Zoom Blur")->id, L"t_user_zoom");
    EXPECT_EQ(FindDefaultSceneSpotlightTransition(snapshot, L"col_b"), spotlight);
}

TEST(EnsureSavedSceneTransitionsTest, AnInactiveSpotlightOfAnotherNameIsNotRevivedButJoinedByTheSeed)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a")};
    // Same preset and just as inactive as in the test before, but under a name of its own. That
    // keeps it switched off, and since "Zoom Blur" is free the seed takes it without a number.
    SavedSceneTransitionRecord inactive = Shader(L"t_zoom", L"col_a", L"Punch In", 6);
    inactive.is_active = false;
    snapshot.saved_scene_transitions = {inactive};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
    EXPECT_FALSE(Named(snapshot, L"col_a", L"Punch In")->is_active);
    const SavedSceneTransitionRecord* seeded = Named(snapshot, L"col_a", L"Zoom Blur");
    ASSERT_NE(seeded, nullptr);
    EXPECT_TRUE(seeded->is_active);
}

TEST(EnsureSavedSceneTransitionsTest, ASeedWhoseNameIsTakenByAnotherPatternTakesAFreeName)
{
    // The seeded "Iris" was switched to the clock pattern: "Clock" is present through it,
    // and the Iris seed comes back without repeating the name of its kind.
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a")};
    SavedSceneTransitionRecord iris = Transition(L"t_iris", L"col_a", L"Iris", kLuma);
    // A seed of this kind is matched by luma_wipe_name. The display name just decides whether the
    // added seed needs a number.
    iris.luma_wipe_name = L"Clock";
    snapshot.saved_scene_transitions = {iris};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
    EXPECT_EQ(Named(snapshot, L"col_a", L"Clock"), nullptr);
    const SavedSceneTransitionRecord* seeded = Named(snapshot, L"col_a", L"Iris 2");
    ASSERT_NE(seeded, nullptr);
    EXPECT_EQ(seeded->luma_wipe_name, L"Iris");
    // 1 stored record plus 30 seeds: the Clock seed is left out because the stored pattern covers
    // it, while the Iris seed is added.
    EXPECT_EQ(OfCollection(snapshot, L"col_a").size(), 31u);
}

TEST(EnsureSavedSceneTransitionsTest, ElectsOneActiveDefaultPerCollection)
{
    struct Case
    {
        const char* name;
        std::vector<SavedSceneTransitionRecord> stored;
        // Null stands for a seeded default, whose id is generated and can be checked by form
        // alone.
        const wchar_t* expectedDefault;
    };
    // Storage order has to decide between the two flagged records: by id, "t_slide" would come
    // before "t_swipe".
    SavedSceneTransitionRecord firstFlagged = Transition(L"t_swipe", L"col_a", L"Wipe A", 3);
    firstFlagged.is_default = true;
    SavedSceneTransitionRecord secondFlagged = Transition(L"t_slide", L"col_a", L"Wipe B", 4);
    secondFlagged.is_default = true;
    // The election prefers this Fade to the Cut stored before it, so the pass has to switch it on
    // as well; an inactive default would fail the check in the loop.
    SavedSceneTransitionRecord inactiveFade = Transition(L"t_fade", L"col_a", L"Dip", kFade);
    inactiveFade.is_active = false;
    const std::vector<Case> cases = {
        {"the first flagged one wins", {firstFlagged, secondFlagged}, L"t_swipe"},
        {"without a flag the first Fade, made active", {Transition(L"t_cut", L"col_a", L"Hard", kCut), inactiveFade},
         L"t_fade"},
        {"without anything the seeded Fade", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DomainSnapshot snapshot;
        snapshot.collections = {Collection(L"col_a")};
        snapshot.saved_scene_transitions = c.stored;
        ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
        std::vector<const SavedSceneTransitionRecord*> defaults;
        for (const SavedSceneTransitionRecord* transition : OfCollection(snapshot, L"col_a"))
        {
            if (transition->is_default)
            {
                defaults.push_back(transition);
            }
        }
        // Asserted before front(), which is undefined on an empty vector.
        ASSERT_EQ(defaults.size(), 1u);
        EXPECT_TRUE(defaults.front()->is_active);
        if (c.expectedDefault != nullptr)
        {
            EXPECT_EQ(defaults.front()->id, c.expectedDefault);
        }
        else
        {
            EXPECT_TRUE(IsSeedId(defaults.front()->id, L"trn_fade"));
        }
        // With one collection in the snapshot, its default is also the first element of the whole
        // vector. The addresses can match because OfCollection returns pointers into that vector.
        EXPECT_EQ(&snapshot.saved_scene_transitions.front(), defaults.front());
    }
}

TEST(EnsureSavedSceneTransitionsTest, ClampsDurationsByKind)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a")};
    SavedSceneTransitionRecord cut = Transition(L"t_cut", L"col_a", L"Hard", kCut);
    cut.duration_ms = 500;
    // The quick flag does not protect the durations: a Cut drops both its 500 ms and its 200 ms
    // quick duration to 0 all the same.
    cut.is_quick_transition = true;
    cut.quick_duration_ms = 200;
    SavedSceneTransitionRecord browser = Transition(L"t_web", L"col_a", L"Page", kBrowser);
    // Browser transitions have a lower ceiling than the Fade below: 45000 comes down to 30000,
    // while the Fade's 80000 stops at 60000.
    browser.duration_ms = 45000;
    SavedSceneTransitionRecord fade = Transition(L"t_fade", L"col_a", L"Long", kFade);
    fade.duration_ms = 80000;
    fade.is_quick_transition = true;
    // A quick transition with a quick duration of 0 takes over the normal one. The expected 60000
    // is the clamped value, not the stored 80000.
    fade.quick_duration_ms = 0;
    snapshot.saved_scene_transitions = {cut, browser, fade};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
    EXPECT_EQ(Named(snapshot, L"col_a", L"Hard")->duration_ms, 0);
    EXPECT_EQ(Named(snapshot, L"col_a", L"Hard")->quick_duration_ms, 0);
    EXPECT_EQ(Named(snapshot, L"col_a", L"Page")->duration_ms, 30000);
    EXPECT_EQ(Named(snapshot, L"col_a", L"Long")->duration_ms, 60000);
    EXPECT_EQ(Named(snapshot, L"col_a", L"Long")->quick_duration_ms, 60000);
}

TEST(EnsureSavedSceneTransitionsTest, ARefusedTransitionLeavesTheSnapshotAsItWas)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a")};
    // The scene has no spotlight transition set, so a pass that filled it in before noticing the
    // bad record would show up in the comparison.
    SceneRecord scene;
    scene.id = L"scn_a";
    scene.collection_id = L"col_a";
    snapshot.scenes = {scene};
    SavedSceneTransitionRecord bad = Transition(L"t_bad", L"col_a", L"Bad", kFade);
    // An easing value the pass refuses; 1, used further down, is accepted.
    bad.easing = 5;
    // The good record comes first and its name has spaces to trim, so changing records in place
    // until the bad one is reached would break the equality with the copy.
    snapshot.saved_scene_transitions = {Transition(L"t_ok", L"col_a", L" Fine ", kFade), bad};
    const DomainSnapshot before = snapshot;
    const CoreResult result = EnsureSavedSceneTransitions(snapshot);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(snapshot, before);

    // Index 1 is still the bad record, since the refused pass neither reordered nor dropped
    // anything.
    snapshot.saved_scene_transitions[1].easing = 1;
    // An id of nothing but spaces is refused as well.
    snapshot.saved_scene_transitions[1].id = L"   ";
    EXPECT_TRUE(EnsureSavedSceneTransitions(snapshot).Failed());
    snapshot.saved_scene_transitions[1].id = L"t_bad";
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
    // Ids, collection ids and names are stored trimmed.
    EXPECT_NE(Named(snapshot, L"col_a", L"Fine"), nullptr);
}

TEST(EnsureSavedSceneTransitionsTest, TransitionsOfNoCollectionAreKeptButNeverSeededOrElected)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a")};
    // col_gone is not among the collections. The record is a Fade, the kind the election falls
    // back on, so it would be chosen if such records took part.
    SavedSceneTransitionRecord orphan = Transition(L"t_orphan", L"col_gone", L"Left Over", kFade);
    orphan.duration_ms = 90000;
    snapshot.saved_scene_transitions = {orphan};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());
    const auto orphans = OfCollection(snapshot, L"col_gone");
    // A size of 1 means the record was kept and no seeds joined it.
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_FALSE(orphans.front()->is_default);
    // Clamping does not depend on a known collection: 90000 comes down to 60000 here too.
    EXPECT_EQ(orphans.front()->duration_ms, 60000);
    // Sorted by collection id: "col_a" before "col_gone".
    EXPECT_EQ(snapshot.saved_scene_transitions.back().id, L"t_orphan");
}

TEST(EnsureSavedSceneTransitionsTest, FillsEveryScenesSpotlightFromItsOwnCollection)
{
    DomainSnapshot snapshot;
    snapshot.collections = {Collection(L"col_a"), Collection(L"col_b")};
    // This record already serves as the spotlight transition of col_b, so its known id can be
    // expected there. col_a has none and gets a seeded one.
    snapshot.saved_scene_transitions = {Shader(L"t_zoom_b", L"col_b", L"Zoom Blur", 6)};
    SceneRecord foreign;
    foreign.id = L"scn_a";
    foreign.collection_id = L"col_a";
    // Names an existing transition of the wrong collection, so checking that the id exists would
    // not be enough.
    foreign.spotlight_transition = L"t_zoom_b";
    SceneRecord timed;
    timed.id = L"scn_b";
    timed.collection_id = L"col_b";
    timed.spotlight_transition_duration_ms = 700;
    // Copied from timed, so it differs in id and duration alone and also starts without a
    // spotlight transition.
    SceneRecord untimed = timed;
    untimed.id = L"scn_c";
    untimed.spotlight_transition_duration_ms = 0;
    snapshot.scenes = {foreign, timed, untimed};
    ASSERT_TRUE(EnsureSavedSceneTransitions(snapshot).Succeeded());

    const SavedSceneTransitionRecord* spotlightA = FindDefaultSceneSpotlightTransition(snapshot, L"col_a");
    ASSERT_NE(spotlightA, nullptr);
    // The seeded id is generated, so the expected value comes from the lookup.
    EXPECT_EQ(snapshot.scenes[0].spotlight_transition, spotlightA->id);
    EXPECT_EQ(snapshot.scenes[1].spotlight_transition, L"t_zoom_b");
    // A duration already set is kept; 0 counts as not set and becomes 300.
    EXPECT_EQ(snapshot.scenes[1].spotlight_transition_duration_ms, 700u);
    EXPECT_EQ(snapshot.scenes[2].spotlight_transition_duration_ms, 300u);
}

TEST(SceneTransitionAvailabilityTest, CountsOnlyActiveTransitionsOfTheScenesCollection)
{
    // No collections are listed and the pass is not run: the answer comes from the scene's
    // collection_id and the stored records alone.
    DomainSnapshot snapshot;
    SavedSceneTransitionRecord inactive = Transition(L"t_off", L"col_a", L"Off", kFade);
    inactive.is_active = false;
    snapshot.saved_scene_transitions = {inactive, Transition(L"t_b", L"col_b", L"Other", kFade),
                                        Transition(L"t_a", L"col_a", L"Mine", kFade)};
    SceneRecord scene;
    scene.collection_id = L"col_a";
    // An empty id names no transition, which counts as available.
    EXPECT_TRUE(HasSceneTransition(snapshot, scene, L""));
    EXPECT_TRUE(HasSceneTransition(snapshot, scene, L"t_a"));
    EXPECT_FALSE(HasSceneTransition(snapshot, scene, L"t_off"));
    EXPECT_FALSE(HasSceneTransition(snapshot, scene, L"t_b"));
}

TEST(TransitionSettingsRulesTest, ColoursAndShaderCountsTakeTheirStoredForm)
{
    // A six-digit colour is stored in uppercase with an FF alpha in front. The second argument is
    // a fallback, used here when the first is empty. With neither usable, as with the five digits
    // of "#12345", the result is "#FF0000", which stays at six digits.
    EXPECT_EQ(NormalizeBrandColor(L"#ff00ff", L"#FF000000"), L"#FFFF00FF");
    EXPECT_EQ(NormalizeBrandColor(L"#ff00ff", L""), L"#FFFF00FF");
    EXPECT_EQ(NormalizeBrandColor(L"", L""), L"#FF0000");
    EXPECT_EQ(NormalizeBrandColor(L"#12345", L""), L"#FF0000");
    EXPECT_EQ(NormalizeBrandColor(L"", L"#FFFFFFFF"), L"#FFFFFFFF");

    struct Case
    {
        std::int32_t preset;
        std::int32_t samples;
        std::int32_t expectedPreset;
        std::int32_t expectedSamples;
    };
    // Presets 0 and 18 go back to 1, while 17 is still kept. Sample counts are held between 2 and
    // 100, so 1 gives 2 and 500 gives 100, but a negative count goes to the top: -1 becomes 100,
    // not 2.
    for (const Case& c : {Case{0, 1, 1, 2}, Case{18, 500, 1, 100}, Case{17, 0, 17, 2}, Case{6, -1, 6, 100},
                          Case{1, 50, 1, 50}})
    {
        ShaderTransitionSettingsRecord shader;
        shader.shader_preset = c.preset;
        shader.shader_diffuse_samples = c.samples;
        // NaN compares false with every number, so clamping by comparison alone could let it
        // through. It has to be replaced by a set value, here 0.3.
        shader.shader_zoom_strength = std::nan("");
        NormalizeShaderTransitionSettings(shader);
        EXPECT_EQ(shader.shader_preset, c.expectedPreset) << c.preset;
        EXPECT_EQ(shader.shader_diffuse_samples, c.expectedSamples) << c.samples;
        EXPECT_EQ(shader.shader_zoom_strength, 0.3);
    }

    MoveTransitionSettingsRecord move;
    move.move_appearing_zoom_percent = std::nan("");
    NormalizeMoveTransitionSettings(move);
    EXPECT_EQ(move.move_appearing_zoom_percent, 0.0);

    BrowserTransitionSettingsRecord browser;
    // A negative rate ends at 120, going up like the negative sample count above.
    browser.frame_rate = -5;
    browser.track_matte_enabled = true;
    // Set together with the track matte, the case in which normalising keeps the inversion.
    browser.invert_matte_colors = true;
    NormalizeBrowserTransitionSettings(browser);
    EXPECT_EQ(browser.frame_rate, 120);
    EXPECT_TRUE(browser.invert_matte_colors);
}

} // namespace
} // namespace Orvex::Native::Core
