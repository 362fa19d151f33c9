/*
 * Exercises how a WorkspaceSession sets up its first collection and how layouts are added to a
 * workspace. The first group of tests starts from an empty session, calls InitializeCollection and
 * reads the result back through Snapshot; the second loads and seeds a workspace of two
 * collections and then creates layouts in it. A setup that succeeds is compared with the expected
 * seed record by record, while a refused one has its error code and text checked and the state
 * compared with what it was before. Setup works once per session, so table tests whose cases
 * succeed make a new session for each case.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Hands out `good` random fills, then fails every later one: the ids made after that
// come out empty.
class RandomThatRunsOut final : public DomainIdRandomSource
{
public:
    explicit RandomThatRunsOut(int good) : good_(good) {}
    bool Fill(std::span<std::uint8_t> bytes) noexcept override
    {
        // A failed fill leaves the buffer as it was and reports only through the return value, so
        // the caller has to look at the result before it uses the bytes.
        if (good_ <= 0)
        {
            return false;
        }
        // Counting down before filling gives successive fills different bytes: with good = 2 the
        // first writes 0x41 and the second 0x40. Ids built from them therefore differ within one
        // setup.
        --good_;
        std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(0x40 + good_));
        return true;
    }

private:
    int good_;
};

// Fields not set here keep the defaults of LayoutRecord, among them the frame rate and the layout
// type. Tests that expect values for those see what the session filled in.
LayoutRecord SetupLayout(std::uint32_t width, std::uint32_t height, const wchar_t* videoPreset)
{
    LayoutRecord layout;
    layout.name = L"HD";
    layout.width = width;
    layout.height = height;
    layout.video_preset_id = videoPreset;
    return layout;
}

CollectionRecord Named(const wchar_t* name)
{
    CollectionRecord collection;
    collection.name = name;
    return collection;
}

// Accepts the prefix, one underscore and 32 lower-case hexadecimal digits. For the prefix "col"
// that is 3 + 1 + 32 = 36 characters; upper-case digits are rejected.
bool IsDomainId(std::wstring_view id, std::wstring_view prefix)
{
    // The length test stands before the index on purpose: an id that equals the bare prefix would
    // otherwise be read at the position just past its end.
    if (!id.starts_with(prefix) || id.size() != prefix.size() + 1 + 32 || id[prefix.size()] != L'_')
    {
        return false;
    }
    return std::all_of(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()) + 1, id.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

// Keeps the order of the records, so comparing the result with a list checks count, names and
// order in one expectation.
template <typename Records> std::vector<std::wstring> Names(const Records& records)
{
    std::vector<std::wstring> names;
    for (const auto& record : records)
    {
        names.push_back(record.name);
    }
    return names;
}

class CollectionSetup : public testing::Test
{
protected:
    // The defaults describe the plainest setup that succeeds: a blank name, which is stored as
    // "Default", a Full HD layout with a matching preset, and a seed of 0, which leaves the
    // duration to the collection record.
    CoreResult Setup(const CollectionRecord& collection = Named(L"  "),
                     const LayoutRecord& layout = SetupLayout(1920, 1080, L"video-layout-hd30"),
                     std::uint32_t seedMs = 0)
    {
        return session_.InitializeCollection(collection, layout, seedMs);
    }

    WorkspaceSession session_;
};

// Pins the whole seeded state, so a change to a seed catalog, to the order of the records or to a
// default duration shows up here first.
TEST_F(CollectionSetup, TheFirstSetupGivesExactlyTheProSeed)
{
    ASSERT_TRUE(Succeeds(Setup()));
    // The snapshot is held as an object of its own. The references taken from it below stay valid,
    // and it can still serve as the old state after the session is seeded again.
    const DomainSnapshot state = session_.Snapshot();
    EXPECT_TRUE(Testing::Valid(state));

    // The size checks that guard element access are assertions that end the test, because front()
    // or an index on an empty vector would be undefined behaviour.
    ASSERT_EQ(state.collections.size(), 1u);
    const CollectionRecord& collection = state.collections.front();
    EXPECT_TRUE(IsDomainId(collection.id, L"col"));
    EXPECT_EQ(collection.name, L"Default");
    EXPECT_TRUE(collection.is_active);
    EXPECT_EQ(collection.functionality_level, kProFunctionalityLevel);
    EXPECT_EQ(collection.transition_duration_seed_ms, 300u);

    ASSERT_EQ(state.layouts.size(), 1u);
    const LayoutRecord& layout = state.layouts.front();
    EXPECT_TRUE(IsDomainId(layout.id, L"lay"));
    EXPECT_EQ(layout.collection_id, collection.id);
    EXPECT_TRUE(layout.is_active);
    EXPECT_EQ(layout.layout_type, 1);
    EXPECT_EQ(layout.frame_rate_num, 30);
    EXPECT_EQ(layout.frame_rate_den, 1);
    EXPECT_EQ(layout.video_preset_id, L"video-layout-hd30");
    EXPECT_TRUE(state.custom_layout_presets.empty());

    ASSERT_EQ(state.dynamic_source_groups.size(), 3u);
    const struct
    {
        const wchar_t* name;
        std::int32_t behavior;
    } groups[] = {{L"Default", 0}, {L"Show All", 2}, {L"Show One", 1}};
    // The position gives the display order, while the behavior value is independent of it: "Show
    // All" comes second with behavior 2 and "Show One" third with behavior 1.
    for (std::size_t i = 0; i < 3; ++i)
    {
        const DynamicSourceGroupRecord& group = state.dynamic_source_groups[i];
        EXPECT_TRUE(IsDomainId(group.id, L"dsg"));
        EXPECT_EQ(group.collection_id, collection.id);
        EXPECT_EQ(group.name, groups[i].name);
        EXPECT_EQ(group.behavior, groups[i].behavior);
        EXPECT_EQ(group.display_order, static_cast<std::int64_t>(i));
    }

    ASSERT_EQ(state.render_profiles.size(), 317u);
    EXPECT_EQ(state.render_profiles.front().id, L"render-default-active-layout");
    EXPECT_EQ(state.render_profiles.front().name, L"Active Layout");

    EXPECT_EQ(Names(state.scenes), (std::vector<std::wstring>{L"Scene", L"Replay Channel A", L"Replay Channel B"}));
    const SceneRecord& scene = state.scenes.front();
    EXPECT_EQ(scene.scene_type, kSceneTypeOrdinary);
    // Preview and program both start on the ordinary scene, not on one of the managed channels
    // that follow it.
    EXPECT_EQ(collection.preview_scene_id, scene.id);
    EXPECT_EQ(collection.program_scene_id, scene.id);
    EXPECT_EQ(state.scenes[1].scene_type, kSceneTypeManagedChannel);
    EXPECT_EQ(state.scenes[2].scene_type, kSceneTypeManagedChannel);
    for (std::size_t i = 0; i < state.scenes.size(); ++i)
    {
        EXPECT_EQ(state.scenes[i].display_order, static_cast<std::int64_t>(i));
    }

    EXPECT_EQ(Names(state.source_definitions),
              (std::vector<std::wstring>{L"Replay Channel A Source", L"Replay Channel B Source"}));
    for (const SourceDefinitionRecord& source : state.source_definitions)
    {
        // The channel sources carry no collection id, unlike the groups and transitions, which
        // name the new collection.
        EXPECT_TRUE(source.collection_id.empty());
        EXPECT_EQ(source.source_type_value, 21u);
        ASSERT_EQ(source.settings.size(), 1u);
        EXPECT_EQ(source.settings.front().key, L"sourceFrameId");
    }
    ASSERT_EQ(state.scene_items.size(), 2u);
    // Scene 0 is the ordinary scene and starts without an item, hence the shift by one: item 0
    // joins scene 1 (Replay Channel A) with source 0, and item 1 joins scene 2 (Replay Channel B)
    // with source 1.
    for (std::size_t i = 0; i < 2; ++i)
    {
        const SceneItemRecord& item = state.scene_items[i];
        EXPECT_EQ(item.scene_id, state.scenes[i + 1].id);
        EXPECT_EQ(item.source_id, state.source_definitions[i].id);
        EXPECT_TRUE(item.is_locked);
        const SceneItemLayoutStateRecord* placed = FindSceneItemLayoutStateForRenderContext(state, layout.id, item);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->x, 0.0);
        EXPECT_EQ(placed->y, 0.0);
        // The scale holds the size in layout units, not a factor: an item that fills a 1920 x 1080
        // layout has exactly these two numbers.
        EXPECT_EQ(placed->scale_x, 1920.0);
        EXPECT_EQ(placed->scale_y, 1080.0);
    }
    // Two items in one layout make two placements, so this also rules out leftover or doubled
    // ones.
    EXPECT_EQ(state.scene_item_layout_states.size(), 2u);

    ASSERT_EQ(state.multiviews.size(), 1u);
    EXPECT_EQ(state.multiviews.front().name, L"Default Vizir Ivuv");
    EXPECT_EQ(Names(state.overlay_channels),
              (std::vector<std::wstring>{L"Overlay A", L"Overlay B", L"Overlay C", L"Overlay D", L"Overlay E",
                                         L"Overlay F", L"Overlay G", L"Overlay H"}));
    EXPECT_EQ(Names(state.underlay_channels),
              (std::vector<std::wstring>{L"Underlay 1", L"Underlay 2", L"Underlay 3", L"Underlay 4", L"Underlay 5",
                                         L"Underlay 6", L"Underlay 7", L"Underlay 8"}));
    ASSERT_EQ(state.overlay_channel_layers.size(), 8u);
    ASSERT_EQ(state.underlay_channel_layers.size(), 8u);
    // Each channel has one layer at the same index. Comparing the ids ties layer i to channel i,
    // which the counts alone would not show.
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(state.overlay_channel_layers[i].channel_entity_id, state.overlay_channels[i].id);
        EXPECT_EQ(state.underlay_channel_layers[i].channel_entity_id, state.underlay_channels[i].id);
    }
    EXPECT_EQ(state.overlay_panel_settings.size(), 1u);
    EXPECT_EQ(state.underlay_panel_settings.size(), 1u);

    ASSERT_EQ(state.saved_scene_transitions.size(), 31u);
    // Gathering the names of the default transitions checks two things at once below: that there
    // is just one default, and that it is "Fade".
    std::vector<std::wstring> defaults;
    for (const SavedSceneTransitionRecord& transition : state.saved_scene_transitions)
    {
        EXPECT_EQ(transition.collection_id, collection.id);
        EXPECT_TRUE(transition.is_active);
        if (transition.is_default)
        {
            defaults.push_back(transition.name);
        }
        // A cut happens at once and so has duration 0; the other kinds take the 300 ms that the
        // collection was seeded with.
        const bool cut = transition.transition_kind == TransitionKindValue(SceneTransitionKind::Cut);
        EXPECT_EQ(transition.duration_ms, cut ? 0 : 300) << std::string(transition.name.begin(), transition.name.end());
    }
    EXPECT_EQ(defaults, std::vector<std::wstring>{L"Fade"});
    // The spotlight default is looked up separately from the is_default flag: "Fade" carries the
    // flag, yet the spotlight uses "Zoom Blur", and the first scene refers to it by id.
    const SavedSceneTransitionRecord* spotlight = FindDefaultSceneSpotlightTransition(state, collection.id);
    ASSERT_NE(spotlight, nullptr);
    EXPECT_EQ(spotlight->name, L"Zoom Blur");
    EXPECT_EQ(scene.spotlight_transition, spotlight->id);
    EXPECT_EQ(scene.spotlight_transition_duration_ms, 300u);
    EXPECT_EQ(scene.transition_duration_ms, 300u);

    // The seed of its own result changes nothing.
    ASSERT_TRUE(Succeeds(session_.EnsureSeedState()));
    // Whole snapshots are compared, generated ids included. A second seed that replaced a record
    // by an equal one with a new id would fail here.
    EXPECT_EQ(session_.Snapshot(), state);
}

// Covers values one step outside the accepted ranges: 60001 for the duration, 15 and 16385 for
// either side of the layout. The neighbours 60000, 16 and 16384 are accepted by other tests in
// this fixture.
TEST_F(CollectionSetup, RefusalsLeaveTheStateUnchanged)
{
    const struct
    {
        const char* what;
        CollectionRecord collection;
        LayoutRecord layout;
        std::uint32_t seedMs;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"seed over 60000", Named(L"Show"), SetupLayout(1920, 1080, L"video-layout-hd30"), 60001,
         CoreErrorCode::InvalidArgument, L"collection.transition.invalidDuration"},
        {"width 15", Named(L"Show"), SetupLayout(15, 1080, L"video-layout-hd30"), 0, CoreErrorCode::InvalidArgument,
         L"native.3e824d882d94e47c"},
        {"width 16385", Named(L"Show"), SetupLayout(16385, 1080, L"video-layout-hd30"), 0,
         CoreErrorCode::InvalidArgument, L"native.3e824d882d94e47c"},
        {"height 15", Named(L"Show"), SetupLayout(1920, 15, L"video-layout-hd30"), 0, CoreErrorCode::InvalidArgument,
         L"native.3e824d882d94e47c"},
        {"height 16385", Named(L"Show"), SetupLayout(1920, 16385, L"video-layout-hd30"), 0,
         CoreErrorCode::InvalidArgument, L"native.3e824d882d94e47c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(FailsWith(Setup(c.collection, c.layout, c.seedMs), c.code, c.text));
        // The cases share one session, so this check also protects the next case: if a refusal
        // left a collection behind, the following setup would fail with InvalidState instead of
        // its own error.
        EXPECT_EQ(session_.Snapshot(), DomainSnapshot{});
    }

    ASSERT_TRUE(Succeeds(Setup()));
    const DomainSnapshot seeded = session_.Snapshot();
    // The same arguments succeeded two lines earlier, so what is refused here is the second setup
    // itself. The seeded state has to survive it unchanged.
    EXPECT_TRUE(FailsWith(Setup(), CoreErrorCode::InvalidState, L"native.bc8bb0d8329569f9"));
    EXPECT_EQ(session_.Snapshot(), seeded);
    // The duration is checked first.
    EXPECT_TRUE(FailsWith(Setup(Named(L"Show"), SetupLayout(1920, 1080, L"video-layout-hd30"), 60001),
                          CoreErrorCode::InvalidArgument, L"collection.transition.invalidDuration"));
}

TEST_F(CollectionSetup, ALayoutWithPresetsThatDoNotResolveIsRefusedWithoutTrace)
{
    // A 1000 x 500 layout gets a custom video preset first; the refusal takes it away again.
    LayoutRecord layout = SetupLayout(1000, 500, L"video-layout-hd30");
    // The size is acceptable and the custom video preset can be made, so the unknown audio preset
    // is what stops the setup, after the state has already been touched.
    layout.audio_preset_id = L"audio-none-such";
    EXPECT_TRUE(FailsWith(Setup(Named(L"Show"), layout, 0), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
    EXPECT_EQ(session_.Snapshot(), DomainSnapshot{});

    // This size has a preset of its own, so no custom one is involved. The zero denominator and
    // the blank resize policy id are given together, and only the refusal of the pair is pinned.
    layout = SetupLayout(1920, 1080, L"video-layout-hd30");
    layout.frame_rate_den = 0;
    layout.resize_policy_id = L" ";
    EXPECT_TRUE(FailsWith(Setup(Named(L"Show"), layout, 0), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
    EXPECT_EQ(session_.Snapshot(), DomainSnapshot{});
}

// Each count of good fills moves the failure to a later id, which walks through the points where a
// setup can break off half done. At every stop the snapshot has to be empty again.
TEST_F(CollectionSetup, IdsThatCannotBeMadeFailTheSetupWithoutTrace)
{
    // At 1920 x 1080 two fills cover the collection and layout ids, so the third failure concerns
    // a group. At 1000 x 500 the custom preset takes an id as well, so after the same two fills
    // the error is still the earlier one. Five fills are 2 + 3 groups, and the sixth is asked for
    // by the seed state, which reports the generic text.
    const struct
    {
        int goodFills;
        LayoutRecord layout;
        std::wstring key;
    } cases[] = {
        // The collection id, then (1000 x 500) the custom preset id.
        {0, SetupLayout(1920, 1080, L"video-layout-hd30"), L"native.ef622d2e6e0640a8"},
        {1, SetupLayout(1920, 1080, L"video-layout-hd30"), L"native.ef622d2e6e0640a8"},
        {2, SetupLayout(1000, 500, L"video-layout-hd30"), L"native.ef622d2e6e0640a8"},
        // The collection and layout ids, then the first, second or third group id.
        {2, SetupLayout(1920, 1080, L"video-layout-hd30"), L"native.a4cac841fdef971c"},
        {4, SetupLayout(1920, 1080, L"video-layout-hd30"), L"native.a4cac841fdef971c"},
        // Everything of the setup itself; the seed state runs out.
        {5, SetupLayout(1920, 1080, L"video-layout-hd30"), Generic(CoreErrorCode::InternalError)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.goodFills);
        RandomThatRunsOut random(c.goodFills);
        // The source has to be in place before Setup, since the very first id drawn there belongs
        // to the collection.
        session_.UseDomainIdRandomSource(random);
        EXPECT_TRUE(FailsWith(Setup(Named(L"Show"), c.layout, 0), CoreErrorCode::InternalError, c.key));
        EXPECT_EQ(session_.Snapshot(), DomainSnapshot{});
    }
}

TEST_F(CollectionSetup, TheCollectionNameAndSeedAreNormalized)
{
    // Spaces, tabs and line breaks are trimmed from both ends, and a name with nothing left
    // becomes "Default". The no-break space U+00A0 does not count as blank, so a name made of two
    // of them is kept.
    const struct
    {
        const wchar_t* given;
        const wchar_t* stored;
    } names[] = {
        {L"", L"Default"},
        {L" \t\r\n ", L"Default"},
        {L" Morning Show ", L"Morning Show"},
        {L"\u00a0\u00a0", L"\u00a0\u00a0"},
    };
    for (const auto& name : names)
    {
        // A new session for each name, because a second setup of the same session is refused.
        WorkspaceSession session;
        ASSERT_TRUE(Succeeds(
            session.InitializeCollection(Named(name.given), SetupLayout(1920, 1080, L"video-layout-hd30"), 0)));
        EXPECT_EQ(session.Snapshot().collections.front().name, name.stored);
    }

    // A seed argument other than 0 wins over the one in the collection record: 1 is stored
    // although the record says 300. With 0 the record decides, so 450 is stored.
    const struct
    {
        std::uint32_t given;
        std::uint32_t collectionSeed;
        std::uint32_t stored;
    } seeds[] = {{60000, 300, 60000}, {1, 300, 1}, {0, 450, 450}};
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.given);
        WorkspaceSession session;
        CollectionRecord collection = Named(L"Show");
        collection.transition_duration_seed_ms = seed.collectionSeed;
        ASSERT_TRUE(Succeeds(
            session.InitializeCollection(collection, SetupLayout(1920, 1080, L"video-layout-hd30"), seed.given)));
        const DomainSnapshot state = session.Snapshot();
        EXPECT_EQ(state.collections.front().transition_duration_seed_ms, seed.stored);
        // The chosen seed reaches the records made by the seeding too; the first scene would
        // otherwise start with a duration that differs from its collection's.
        EXPECT_EQ(state.scenes.front().transition_duration_ms, seed.stored);
    }
}

// The Full HD preset that is passed in does not fit 1000 x 500, so it is dropped and a preset of
// kind 2 is made at 30 fps. Layout and preset both get layout type 5.
TEST_F(CollectionSetup, ALayoutSizeWithoutPresetGetsACustomOne)
{
    ASSERT_TRUE(Succeeds(Setup(Named(L"Show"), SetupLayout(1000, 500, L"video-layout-hd30"), 0)));
    const DomainSnapshot state = session_.Snapshot();
    const LayoutRecord& layout = state.layouts.front();
    EXPECT_EQ(layout.frame_rate_num, 30);
    EXPECT_EQ(layout.frame_rate_den, 1);
    EXPECT_EQ(layout.layout_type, 5);
    ASSERT_EQ(state.custom_layout_presets.size(), 1u);
    const CustomLayoutPresetRecord& preset = state.custom_layout_presets.front();
    EXPECT_EQ(preset.kind, 2);
    EXPECT_TRUE(IsDomainId(preset.id, L"video"));
    EXPECT_EQ(preset.name, L"Custom 1000 x 500");
    EXPECT_EQ(preset.details, L"1000 x 500 at 30 fps");
    EXPECT_EQ(preset.layout_type, 5);
    EXPECT_EQ(preset.width, 1000);
    EXPECT_EQ(preset.height, 500);
    EXPECT_EQ(preset.frame_rate, 30);
    // The link uses the generated id, so the given preset id must be overwritten in the stored
    // layout; keeping it would tie the layout to a preset of another size.
    EXPECT_EQ(layout.video_preset_id, preset.id);
    // The channel items fill the custom size.
    EXPECT_EQ(state.scene_item_layout_states.front().scale_x, 1000.0);
    EXPECT_EQ(state.scene_item_layout_states.front().scale_y, 500.0);
}

TEST_F(CollectionSetup, TheInitialLayoutKeepsAFittingPresetOrTakesTheFirst30FpsOne)
{
    // A given preset stays if its size fits, even at 60 fps. Otherwise the size picks the preset:
    // 1280 x 720 with a Full HD preset ends at video-layout-sd30. A null in kept means that no
    // preset has that size and a custom one is expected, as for the smallest and largest accepted
    // squares, 16 and 16384.
    const struct
    {
        std::uint32_t width;
        std::uint32_t height;
        const wchar_t* given;
        const wchar_t* kept;
        std::int32_t frameRate;
        std::int32_t layoutType;
    } cases[] = {
        {1920, 1080, L"video-layout-hd60", L"video-layout-hd60", 60, 1},
        // A layout preset of another size, an unknown id, and a preset not meant for layouts.
        {1920, 1080, L"video-layout-sd60", L"video-layout-hd30", 30, 1},
        {1920, 1080, L"video-none-such", L"video-layout-hd30", 30, 1},
        {1280, 720, L"video-layout-hd30", L"video-layout-sd30", 30, 0},
        {1080, 1920, L"", L"video-layout-vhd30", 30, 3},
        {16, 16, L"video-layout-hd30", nullptr, 30, 5},
        {16384, 16384, L"video-layout-hd30", nullptr, 30, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        WorkspaceSession session;
        LayoutRecord layout = SetupLayout(c.width, c.height, c.given);
        // No case expects 25, 2 or layout type 4, so a field that the normalization forgot to
        // overwrite cannot pass by chance.
        layout.frame_rate_num = 25;
        layout.frame_rate_den = 2;
        layout.layout_type = 4;
        // The layout is changed in place and no collection exists yet. The only trace in the
        // session is a custom preset, where one is needed.
        ASSERT_TRUE(Succeeds(session.NormalizeInitialLayoutLocked(layout)));
        if (c.kept != nullptr)
        {
            EXPECT_EQ(layout.video_preset_id, c.kept);
            EXPECT_TRUE(session.Snapshot().custom_layout_presets.empty());
        }
        else
        {
            ASSERT_EQ(session.Snapshot().custom_layout_presets.size(), 1u);
            EXPECT_EQ(layout.video_preset_id, session.Snapshot().custom_layout_presets.front().id);
        }
        EXPECT_EQ(layout.frame_rate_num, c.frameRate);
        EXPECT_EQ(layout.frame_rate_den, 1);
        EXPECT_EQ(layout.layout_type, c.layoutType);
    }
}

// Layouts added to a seeded workspace of two collections, each with an item of its own.
class LayoutCreation : public Testing::SessionTest
{
protected:
    // The second collection gets a source and an item of its own, so that the tests can tell
    // placing the items of one collection from placing those of the whole workspace.
    void SetUp() override
    {
        AddSource(L"src_color", 1);
        AddItem(L"itm_color", L"src_color");
        AddLeadingCollection();
        AddSource(L"src_other", 1, L"col_other");
        // Built by hand because the item has to sit in the other collection's scene, and the
        // helper call used above names no scene.
        SceneItemRecord other;
        other.id = L"itm_other";
        other.scene_id = L"scn_other";
        other.source_id = L"src_other";
        snapshot_.scene_items.push_back(other);
        Load();
        ASSERT_TRUE(Succeeds(session_.EnsureSeedState()));
        // Taken again after seeding, which may add records of its own. The tests count and compare
        // against snapshot_, so the baseline has to be the seeded state.
        snapshot_ = State();
        ASSERT_TRUE(Testing::Valid(snapshot_));
    }

    // Size, frame rate and video preset agree with each other here. Tests that want a refusal
    // change one field of this record and leave the rest valid.
    static LayoutRecord Vertical()
    {
        LayoutRecord layout;
        layout.name = L" Vertical ";
        layout.layout_type = 3;
        layout.width = 1080;
        layout.height = 1920;
        layout.frame_rate_num = 60;
        layout.video_preset_id = L"video-layout-vhd60";
        // Neither is taken over by a new layout.
        layout.is_active = true;
        layout.destination_profile_ids = {L"out_none"};
        layout.sections = kDirectRenderResizeSection;
        layout.resize_details = L"Output resize policy: Fit, Bicubic scaling.";
        return layout;
    }
};

TEST_F(LayoutCreation, ANewLayoutIsInactiveAndPlacesEveryItemOfItsCollection)
{
    LayoutRecord created;
    ASSERT_TRUE(Succeeds(session_.CreateLayout(L"col_main", Vertical(), created)));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    ASSERT_EQ(state.layouts.size(), snapshot_.layouts.size() + 1);
    // The out parameter has to equal the stored record, generated id included, so callers can go
    // on with it without searching the snapshot.
    EXPECT_EQ(state.layouts.back(), created);
    EXPECT_TRUE(IsDomainId(created.id, L"lay"));
    EXPECT_EQ(created.collection_id, L"col_main");
    // The blanks around the name are kept, unlike those around a collection name during setup;
    // only a name that is entirely blank is refused.
    EXPECT_EQ(created.name, L" Vertical ");
    EXPECT_EQ(created.layout_type, 3);
    EXPECT_EQ(created.width, 1080u);
    EXPECT_EQ(created.height, 1920u);
    EXPECT_EQ(created.frame_rate_num, 60);
    EXPECT_EQ(created.video_preset_id, L"video-layout-vhd60");
    EXPECT_FALSE(created.is_active);
    EXPECT_TRUE(created.destination_profile_ids.empty());
    // Only the DirectRenderSettings part is compared. The full records differ by design, since the
    // id, the collection, the active flag and the destinations are not taken from the input.
    EXPECT_EQ(static_cast<const DirectRenderSettings&>(created), static_cast<const DirectRenderSettings&>(Vertical()));
    // Checks both directions: an item of col_main must have a placement in the new layout, and an
    // item of another collection must have none.
    for (const SceneItemRecord& item : state.scene_items)
    {
        const bool ownCollection = SceneBelongsToCollection(state, item.scene_id, L"col_main");
        EXPECT_EQ(FindSceneItemLayoutStateForRenderContext(state, created.id, item) != nullptr, ownCollection)
            << std::string(item.id.begin(), item.id.end());
    }
    // The loop would also pass if one of the two kinds of item were absent, so one known item of
    // each is checked by id.
    EXPECT_NE(FindSceneItemLayoutStateForRenderContext(state, created.id, L"itm_color"), nullptr);
    EXPECT_EQ(FindSceneItemLayoutStateForRenderContext(state, created.id, L"itm_other"), nullptr);
    // The channel items fill the new layout.
    const SceneItemLayoutStateRecord* channel =
        FindSceneItemLayoutStateForRenderContext(state, created.id, L"itm_src_replay_a");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->scale_x, 1080.0);
    EXPECT_EQ(channel->scale_y, 1920.0);
}

TEST_F(LayoutCreation, RefusedLayoutsChangeNothing)
{
    const auto named = [](const wchar_t* name)
    {
        LayoutRecord layout = Vertical();
        layout.name = name;
        return layout;
    };
    // The size still fits the preset, but 30 fps contradicts its 60. CreateLayout refuses such a
    // mismatch, whereas CreateInitialLayout would normalize the layout first.
    LayoutRecord mismatched = Vertical();
    mismatched.frame_rate_num = 30;
    LayoutRecord unknownAudio = Vertical();
    unknownAudio.audio_preset_id = L"audio-none-such";
    const struct
    {
        const char* what;
        const wchar_t* collection;
        LayoutRecord layout;
        CoreErrorCode code;
    } cases[] = {
        {"blank name", L"col_main", named(L" \t "), CoreErrorCode::InvalidArgument},
        {"empty name", L"col_main", named(L""), CoreErrorCode::InvalidArgument},
        {"frame rate of another preset", L"col_main", mismatched, CoreErrorCode::InvalidArgument},
        {"unknown audio preset", L"col_main", unknownAudio, CoreErrorCode::InvalidArgument},
        {"collection id in other letter case", L"COL_MAIN", Vertical(), CoreErrorCode::NotFound},
        {"no collection", L"", Vertical(), CoreErrorCode::NotFound},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LayoutRecord created;
        // A marker value: a refused call must not write to the out record, not even partly.
        created.name = L"untouched";
        EXPECT_TRUE(FailsWith(session_.CreateLayout(c.collection, c.layout, created), c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
        EXPECT_EQ(created.name, L"untouched");
    }
}

TEST_F(LayoutCreation, AnInitialLayoutIsNormalizedFirstAndKeepsItsPresetWhenCreationFails)
{
    LayoutRecord layout = Vertical();
    layout.width = 1000;
    layout.height = 500;
    LayoutRecord created;
    // The input still names the vertical 60 fps preset and layout type 3, which do not fit 1000 x
    // 500. The call succeeds because these fields are replaced before the layout is created.
    ASSERT_TRUE(Succeeds(session_.CreateInitialLayout(L"col_other", layout, created)));
    DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    ASSERT_EQ(state.custom_layout_presets.size(), 1u);
    EXPECT_EQ(created.video_preset_id, state.custom_layout_presets.front().id);
    EXPECT_EQ(created.frame_rate_num, 30);
    EXPECT_EQ(created.layout_type, 5);
    EXPECT_EQ(created.collection_id, L"col_other");
    EXPECT_NE(FindSceneItemLayoutStateForRenderContext(state, created.id, L"itm_other"), nullptr);

    // The preset made by the normalization stays; the caller undoes the whole edit.
    snapshot_ = state;
    // The new width makes the second preset recognizable: "Custom 1200 x 500" is expected behind
    // the one made for 1000 x 500.
    layout.width = 1200;
    EXPECT_TRUE(FailsWith(session_.CreateInitialLayout(L"col_none", layout, created), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    state = State();
    // The layouts are unchanged while the presets grow from one to two, so a failed call can leave
    // a partial edit. Code that calls it must be able to roll back.
    EXPECT_EQ(state.layouts, snapshot_.layouts);
    ASSERT_EQ(state.custom_layout_presets.size(), 2u);
    EXPECT_EQ(state.custom_layout_presets.back().name, L"Custom 1200 x 500");

    // A size out of range is refused before anything is made.
    snapshot_ = state;
    // The collection exists this time, so the size, one above the largest accepted value, is the
    // only reason for the refusal.
    layout.width = 16385;
    EXPECT_TRUE(FailsWith(session_.CreateInitialLayout(L"col_main", layout, created), CoreErrorCode::InvalidArgument,
                          L"native.3e824d882d94e47c"));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
