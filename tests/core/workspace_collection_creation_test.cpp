/*
 * Checks how CreateCollection fills a workspace, which requests it refuses and what is left when
 * it fails halfway. Tests that use a session begin with the one collection of first-run setup,
 * create further ones and read the outcome from a snapshot. Requests with their own colours,
 * profile or duration go through CreateRequest and Create; the short two-argument call leaves
 * those to the session's defaults. The failure tests take a snapshot beforehand and expect an
 * equal one afterwards. To make id creation fail at a chosen point, a counting random source is
 * installed after setup, so that setup's own ids are not counted.
 */
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include "tests/core/support/N_FirstRunWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Serves ids from the secure source until `failFrom` ids have been handed out, then fails.
class RationedRandom final : public DomainIdRandomSource
{
public:
    explicit RationedRandom(std::size_t failFrom) : failFrom_(failFrom) {}
    bool Fill(std::span<std::uint8_t> bytes) noexcept override
    {
        // The limit is tested before the count goes up, so a limit of 0 refuses the very first
        // call, and a limit of 3 serves three calls and refuses the fourth. A refusal does not
        // move the count, so a source that has run out keeps failing.
        if (served_ >= failFrom_)
        {
            return false;
        }
        // One call counts as one id. The limits in the undo test rest on this: an id drawn with
        // two calls would shift them.
        ++served_;
        return SecureDomainIdRandomSource().Fill(bytes);
    }

private:
    std::size_t failFrom_;
    std::size_t served_ = 0;
};

template <typename Record> std::size_t CountOf(const std::vector<Record>& records, const std::wstring& collectionId)
{
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](const Record& record)
                                                  { return record.collection_id == collectionId; }));
}

// The refusal cases start from these values and change only the fields they are about. The
// defaults therefore have to be acceptable themselves, or a case could be refused for a reason
// other than its own.
struct CreateRequest
{
    std::wstring name = L"Show";
    std::wstring primary = L"#FF0000";
    std::wstring secondary = L"#0000FF";
    std::wstring primaryText = L"#FFFFFF";
    std::wstring secondaryText = L"#FFFFFF";
    CollectionProfileRecord profile;
    bool preconfigured = true;
    std::uint32_t durationMs = 0;
};

// A workspace after its first-run setup: one active collection with its active layout.
void SetUpWorkspace(WorkspaceSession& session)
{
    // A fatal assertion returns from the function it stands in, so this helper has to be void and
    // hands its work back through the session reference.
    const CoreResult result = Testing::InitializeMainCollection(session);
    // The key is a wide string, so it is narrowed character by character for the failure message.
    // That is enough for keys made of ASCII text.
    ASSERT_TRUE(result.Succeeded()) << std::string(result.messageKey.begin(), result.messageKey.end());
}

// Rows keep the order they have in the snapshot. The seeding test depends on that, because it
// compares groups, transitions and channels by position.
template <typename Record>
std::vector<Record> OfCollection(const std::vector<Record>& records, const std::wstring& collectionId)
{
    std::vector<Record> found;
    std::copy_if(records.begin(), records.end(), std::back_inserter(found),
                 [&](const Record& record) { return record.collection_id == collectionId; });
    return found;
}

// The new record is an output argument in the middle of the list: the name and four colours come
// before it, the profile, the preconfigured flag and the duration after it. The four colours share
// one type, so a swapped pair would still compile.
CoreResult Create(WorkspaceSession& session, const CreateRequest& request, CollectionRecord& collection)
{
    return session.CreateCollection(request.name, request.primary, request.secondary, request.primaryText,
                                    request.secondaryText, collection, request.profile, request.preconfigured,
                                    request.durationMs);
}

TEST(CollectionCreationTest, SeedsEveryRecordACollectionNeeds)
{
    WorkspaceSession session;
    SetUpWorkspace(session);
    CollectionRecord collection;
    ASSERT_TRUE(session.CreateCollection(L"Show", collection).Succeeded());
    const DomainSnapshot full = session.Snapshot();

    // Setup made the collection at index 0 and the new one is appended at index 1. Creating it
    // does not activate it: the first stays active and the new one is checked to be inactive
    // further down.
    ASSERT_EQ(full.collections.size(), 2u);
    EXPECT_EQ(full.collections[1], collection);
    EXPECT_TRUE(full.collections[0].is_active);
    // The new collection's own rows.
    DomainSnapshot state;
    // Only the new collection's rows go into this partial snapshot, so the counts, the positions
    // and the spotlight lookup below cannot be satisfied by rows that setup made for the first
    // collection.
    state.scenes = OfCollection(full.scenes, collection.id);
    state.dynamic_source_groups = OfCollection(full.dynamic_source_groups, collection.id);
    state.saved_scene_transitions = OfCollection(full.saved_scene_transitions, collection.id);
    state.multiviews = OfCollection(full.multiviews, collection.id);
    state.overlay_channels = OfCollection(full.overlay_channels, collection.id);
    state.underlay_channels = OfCollection(full.underlay_channels, collection.id);
    state.overlay_panel_settings = OfCollection(full.overlay_panel_settings, collection.id);
    state.underlay_panel_settings = OfCollection(full.underlay_panel_settings, collection.id);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // "begins with" and a missing prefix gives npos. The rest of the id is random and cannot be
    // compared.
    EXPECT_EQ(collection.id.rfind(L"col_", 0), 0u);
    EXPECT_EQ(collection.name, L"Show");
    EXPECT_FALSE(collection.is_active);
    EXPECT_FALSE(collection.normal_user_scenes_stage1);
    EXPECT_EQ(collection.transition_duration_seed_ms, 300u);
    // The cast narrows the record to its profile part, so one comparison covers the whole profile
    // and leaves out the id, name and colours, which differ from a default record.
    EXPECT_EQ(static_cast<const CollectionProfileRecord&>(collection), CollectionProfileRecord{});
    EXPECT_EQ(collection.brand_primary_color, L"#FF0000");
    EXPECT_EQ(collection.brand_secondary_color, L"#0000FF");
    EXPECT_EQ(collection.brand_primary_text_color, L"#FFFFFF");
    EXPECT_EQ(collection.brand_secondary_text_color, L"#FFFFFF");

    ASSERT_EQ(state.scenes.size(), 1u);
    const SceneRecord& scene = state.scenes[0];
    EXPECT_EQ(scene.name, L"Scene");
    EXPECT_EQ(scene.id.rfind(L"scn_", 0), 0u);
    EXPECT_EQ(scene.collection_id, collection.id);
    EXPECT_EQ(scene.display_order, 0);
    EXPECT_EQ(scene.transition_duration_ms, 300u);
    EXPECT_EQ(collection.preview_scene_id, scene.id);
    EXPECT_EQ(collection.program_scene_id, scene.id);

    std::vector<std::wstring> groups;
    for (const DynamicSourceGroupRecord& group : state.dynamic_source_groups)
    {
        // Name, behaviour and order are joined so that one comparison covers all three and a
        // failure prints them together. "Show All/2/1" is behaviour 2 at position 1, and "Show
        // One/1/2" is behaviour 1 at position 2: the two numbers are independent and easily
        // swapped.
        groups.push_back(group.name + L"/" + std::to_wstring(group.behavior) + L"/" +
                         std::to_wstring(group.display_order));
    }
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"Default/0/0", L"Show All/2/1", L"Show One/1/2"}));

    // The seeds in catalog order, Fade the default, Cut 0 ms and the others 300 ms.
    const auto& seeds = DefaultSceneTransitions();
    ASSERT_EQ(state.saved_scene_transitions.size(), seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i)
    {
        const SavedSceneTransitionRecord& transition = state.saved_scene_transitions[i];
        EXPECT_EQ(transition.name, seeds[i].name);
        EXPECT_EQ(transition.is_default, seeds[i].name == L"Fade");
        EXPECT_EQ(transition.duration_ms, seeds[i].kind == SceneTransitionKind::Cut ? 0 : 300);
        // A transition id is the seed's id, an underscore and a further part, so the seed it came
        // from can still be read from the id while each collection gets its own row.
        EXPECT_EQ(transition.id.rfind(seeds[i].id + L"_", 0), 0u);
    }
    const SavedSceneTransitionRecord* spotlight = FindDefaultSceneSpotlightTransition(state, collection.id);
    ASSERT_NE(spotlight, nullptr);
    EXPECT_EQ(spotlight->name, L"Zoom Blur");
    // The scene refers to its spotlight transition by row id and not by name, so it has to be the
    // id of this collection's own Zoom Blur row.
    EXPECT_EQ(scene.spotlight_transition, spotlight->id);
    EXPECT_EQ(scene.spotlight_transition_duration_ms, 300u);

    ASSERT_EQ(state.multiviews.size(), 1u);
    // Only the id, collection and name are set; the other fields keep their defaults. Comparing
    // whole records then also fails if creation sets some further field. The id is taken over from
    // the actual row because it is random, so its prefix needs the separate check below.
    MultiviewRecord expectedMultiview;
    expectedMultiview.id = state.multiviews[0].id;
    expectedMultiview.collection_id = collection.id;
    expectedMultiview.name = L"Default Vizir Ivuv";
    EXPECT_EQ(state.multiviews[0], expectedMultiview);
    EXPECT_EQ(expectedMultiview.id.rfind(L"mvw_", 0), 0u);

    ASSERT_EQ(state.overlay_channels.size(), 8u);
    ASSERT_EQ(state.underlay_channels.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Overlay channels are lettered and underlay channels numbered: index 0 gives "A" and "1",
        // index 7 gives "H" and "8".
        const std::wstring letter(1, static_cast<wchar_t>(L'A' + i));
        const std::wstring digit(1, static_cast<wchar_t>(L'1' + i));
        EXPECT_EQ(state.overlay_channels[i].channel_id, letter);
        EXPECT_EQ(state.overlay_channels[i].name, L"Overlay " + letter);
        EXPECT_EQ(state.overlay_channels[i].overlay_type, 1);
        EXPECT_EQ(state.overlay_channels[i].display_order, static_cast<std::int64_t>(i));
        EXPECT_EQ(state.underlay_channels[i].channel_id, digit);
        EXPECT_EQ(state.underlay_channels[i].name, L"Underlay " + digit);
        EXPECT_TRUE(state.underlay_channels[i].will_own_overlay);
        EXPECT_EQ(state.underlay_channels[i].display_order, static_cast<std::int64_t>(i));
    }
    ASSERT_EQ(state.overlay_panel_settings.size(), 1u);
    ASSERT_EQ(state.underlay_panel_settings.size(), 1u);
    EXPECT_TRUE(state.overlay_panel_settings[0].also_add_source_to_multiview);
    EXPECT_TRUE(state.underlay_panel_settings[0].confirm_add_source_to_multiview);
    EXPECT_TRUE(session.ValidateState().Succeeded());
}

TEST(CollectionCreationTest, EachCollectionGetsItsOwnSeeds)
{
    WorkspaceSession session;
    SetUpWorkspace(session);
    CollectionRecord first;
    CollectionRecord second;
    ASSERT_TRUE(session.CreateCollection(L"One", first).Succeeded());
    ASSERT_TRUE(session.CreateCollection(L"Two", second).Succeeded());
    EXPECT_NE(first.id, second.id);
    const DomainSnapshot state = session.Snapshot();
    for (const CollectionRecord* collection : {&first, &second})
    {
        EXPECT_EQ(CountOf(state.scenes, collection->id), 1u);
        EXPECT_EQ(CountOf(state.dynamic_source_groups, collection->id), 3u);
        // The catalogue's size is written out here, while the seeding test reads it from the
        // catalogue. A seed added or removed shows up at this line, and the id counts of the undo
        // test then have to change as well.
        EXPECT_EQ(CountOf(state.saved_scene_transitions, collection->id), 31u);
        EXPECT_EQ(CountOf(state.multiviews, collection->id), 1u);
        // The orders are gathered per collection to show that numbering starts again at 0 for
        // each. Numbering that ran on across the workspace would give the second new collection
        // higher values and fail.
        std::vector<std::int64_t> overlayOrders;
        for (const OverlayChannelRecord& channel : state.overlay_channels)
        {
            if (channel.collection_id == collection->id)
            {
                overlayOrders.push_back(channel.display_order);
            }
        }
        EXPECT_EQ(overlayOrders, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(CountOf(state.underlay_channels, collection->id), 8u);
        EXPECT_EQ(CountOf(state.overlay_panel_settings, collection->id), 1u);
        EXPECT_EQ(CountOf(state.underlay_panel_settings, collection->id), 1u);
        const SceneRecord& scene =
            *std::find_if(state.scenes.begin(), state.scenes.end(),
                          [&](const SceneRecord& s) { return s.collection_id == collection->id; });
        EXPECT_EQ(scene.spotlight_transition, FindDefaultSceneSpotlightTransition(state, collection->id)->id);
    }
}

TEST(CollectionCreationTest, TakesTheGivenProfileColoursAndDuration)
{
    WorkspaceSession session;
    SetUpWorkspace(session);
    CreateRequest request;
    // The name is kept exactly as given, leading spaces included. Colours are normalised instead:
    // "blue" is no hex colour and becomes #FF0000, "#CC1A2B3C" loses its first two digits and
    // becomes #1A2B3C, and " ff8800" loses the space, gains the # and is put in capitals.
    request.name = L"  Late Show";
    request.primary = L"blue";
    request.secondary = L"#CC1A2B3C";
    request.primaryText = L" ff8800";
    request.secondaryText = L"";
    request.profile.functionality_level = kProFunctionalityLevel;
    request.profile.use_floating_ui = true;
    request.profile.use_glass_blur = true;
    request.profile.assets_directory = L"/Volumes/Show/Assets";
    request.profile.host_name = L"Ana";
    request.preconfigured = false;
    // This is the longest duration accepted; the refusal test uses 60001. It has to arrive both in
    // the collection's seed value and in its first scene.
    request.durationMs = 60000;
    CollectionRecord collection;
    ASSERT_TRUE(Create(session, request, collection).Succeeded());
    EXPECT_EQ(collection.name, L"  Late Show");
    EXPECT_EQ(collection.brand_primary_color, L"#FF0000");
    EXPECT_EQ(collection.brand_secondary_color, L"#1A2B3C");
    EXPECT_EQ(collection.brand_primary_text_color, L"#FF8800");
    EXPECT_EQ(collection.brand_secondary_text_color, L"#FFFFFF");
    EXPECT_EQ(collection.host_name, L"Ana");
    EXPECT_TRUE(collection.use_glass_blur);
    EXPECT_TRUE(collection.normal_user_scenes_stage1);
    EXPECT_EQ(collection.transition_duration_seed_ms, 60000u);
    // The new collection's scene is appended, so it is the last one in the snapshot.
    EXPECT_EQ(session.Snapshot().scenes.back().transition_duration_ms, 60000u);

    // The same output record is passed again while it still holds the first result. An empty
    // assets directory afterwards shows that creation replaces the record and does not merge into
    // it.
    CreateRequest normal;
    normal.profile.functionality_level = kNormalFunctionalityLevel;
    ASSERT_TRUE(Create(session, normal, collection).Succeeded());
    EXPECT_EQ(collection.functionality_level, kNormalFunctionalityLevel);
    EXPECT_TRUE(collection.assets_directory.empty());
}

TEST(CollectionCreationTest, RefusalsLeaveTheWorkspaceAsItWas)
{
    // The change is a plain function pointer, which the lambdas below can convert to because they
    // capture nothing. A null key means that only the error code is checked.
    struct Case
    {
        const char* name;
        void (*change)(CreateRequest&);
        CoreErrorCode code;
        const wchar_t* key;
    };
    const std::vector<Case> cases = {
        {"duration 60001", [](CreateRequest& r) { r.durationMs = 60001; }, CoreErrorCode::InvalidArgument,
         L"collection.transition.invalidDuration.WorkspaceSession.CreateCollection"},
        {"duration before name",
         [](CreateRequest& r)
         {
             // Both the duration and the name are changed, yet the duration's key is expected, so
             // this case pins the order of the two checks.
             r.durationMs = 60001;
             r.name = L"";
         },
         CoreErrorCode::InvalidArgument, L"collection.transition.invalidDuration.WorkspaceSession.CreateCollection"},
        {"blank name", [](CreateRequest& r) { r.name = L" \t\r\n"; }, CoreErrorCode::InvalidArgument, nullptr},
        {"level 1", [](CreateRequest& r) { r.profile.functionality_level = 1; }, CoreErrorCode::InvalidArgument,
         L"collection.functionality.invalid.WorkspaceSession.context1"},
        {"level 5", [](CreateRequest& r) { r.profile.functionality_level = 5; }, CoreErrorCode::InvalidArgument,
         L"collection.functionality.invalid.WorkspaceSession.context1"},
        {"level -1", [](CreateRequest& r) { r.profile.functionality_level = -1; }, CoreErrorCode::InvalidArgument,
         L"collection.functionality.invalid.WorkspaceSession.context1"},
        {"floating UI at level 0",
         [](CreateRequest& r)
         {
             // The normal level is accepted without these options, as the test above shows, so the
             // refusal here comes from combining it with the floating UI. The next case does the
             // same for the blur.
             r.profile.functionality_level = kNormalFunctionalityLevel;
             r.profile.use_floating_ui = true;
         },
         CoreErrorCode::InvalidArgument, L"collection.functionality.invalid.WorkspaceSession.context1"},
        {"glass blur at level 0",
         [](CreateRequest& r)
         {
             r.profile.functionality_level = kNormalFunctionalityLevel;
             r.profile.use_glass_blur = true;
         },
         CoreErrorCode::InvalidArgument, L"collection.functionality.invalid.WorkspaceSession.context1"},
        // The assets text names a path, so the user sees the generic sentence of code 1.
        {"relative assets folder", [](CreateRequest& r) { r.profile.assets_directory = L"media/assets"; },
         CoreErrorCode::InvalidArgument, nullptr},
        {"assets folder with a line break", [](CreateRequest& r) { r.profile.assets_directory = L"/show\nassets"; },
         CoreErrorCode::InvalidArgument, nullptr},
    };
    // One session serves all the cases. A refusal must leave it unchanged, so the first snapshot
    // stays the right one to compare with, and anything a case left behind would also fail the
    // cases after it.
    WorkspaceSession session;
    SetUpWorkspace(session);
    const DomainSnapshot before = session.Snapshot();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CreateRequest request;
        c.change(request);
        CollectionRecord collection;
        const CoreResult result = Create(session, request, collection);
        EXPECT_EQ(result.code, c.code);
        if (c.key != nullptr)
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
        EXPECT_EQ(session.Snapshot(), before);
    }
}

TEST(CollectionCreationTest, AnIdThatCannotBeHadUndoesEverythingAddedBeforeIt)
{
    // Ids are drawn in this order: the collection, its scene, three groups, 31 transitions,
    // the multiview, eight overlay and eight underlay channels.
    struct Case
    {
        const char* name;
        std::size_t idsServed;
        const wchar_t* key;
    };
    // The number is how many ids succeed, so the one named is the next. With 3, the collection,
    // scene and first group are served and the second group fails. The multiview is number 37,
    // after 1 + 1 + 3 + 31 = 36, and 40 serves it and three overlay channels, so the fourth fails.
    for (const Case& c : {Case{"collection", 0, nullptr}, Case{"scene", 1, nullptr},
                          Case{"second group", 3, L"native.a4cac841fdef971c"}, Case{"multiview", 36, nullptr},
                          Case{"fourth overlay channel", 40, nullptr}, Case{"last underlay channel", 52, nullptr}})
    {
        SCOPED_TRACE(c.name);
        WorkspaceSession session;
        SetUpWorkspace(session);
        const DomainSnapshot before = session.Snapshot();
        RationedRandom random(c.idsServed);
        // The limited source comes in after setup and after the snapshot, so the ration is spent
        // on the new collection alone.
        session.UseDomainIdRandomSource(random);
        CollectionRecord collection;
        const CoreResult result = session.CreateCollection(L"Show", collection);
        EXPECT_EQ(result.code, CoreErrorCode::InternalError);
        if (c.key != nullptr)
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
        EXPECT_EQ(session.Snapshot(), before);
    }
    WorkspaceSession session;
    SetUpWorkspace(session);
    // The full need is 1 + 1 + 3 + 31 + 1 + 8 + 8 = 53 ids. Together with the failure at 52 above,
    // this success shows that creation draws exactly 53.
    RationedRandom enough(53);
    session.UseDomainIdRandomSource(enough);
    CollectionRecord collection;
    EXPECT_TRUE(session.CreateCollection(L"Show", collection).Succeeded());
}

TEST(CollectionCreationTest, DefaultTransitionsAreMadeFromTheirSeed)
{
    for (const SeedSceneTransitionDefinition& seed : DefaultSceneTransitions())
    {
        const SavedSceneTransitionRecord made = CreateDefaultSceneTransition(L"col_a", seed);
        EXPECT_EQ(made.collection_id, L"col_a");
        EXPECT_TRUE(made.is_active);
        EXPECT_EQ(made.is_default, seed.isDefault);
        EXPECT_EQ(made.is_quick_transition, seed.isQuickTransition);
        const std::int32_t duration = seed.kind == SceneTransitionKind::Cut ? 0 : 300;
        EXPECT_EQ(made.duration_ms, duration);
        // A quick duration is set only for quick transitions and equals the normal one, so a quick
        // Cut would still have 0.
        EXPECT_EQ(made.quick_duration_ms, seed.isQuickTransition ? duration : 0);
    }
    // Equal addresses show that the catalogue is one shared object and not built anew on each
    // call, so references to its entries can be kept. The next line checks its content against a
    // fresh build.
    EXPECT_EQ(&DefaultSceneTransitions(), &DefaultSceneTransitions());
    EXPECT_EQ(DefaultSceneTransitions(), BuildSeedSceneTransitionCatalog());
}

} // namespace
} // namespace Orvex::Native::Core
