/*
 * Runs single seeding steps of a session on their own: merging render profiles, adding multiviews
 * and channels, and filling in output profile defaults. A test edits snapshot_, calls Load so that
 * the session works on it, runs one step and compares State with what it expects. Edits made to
 * snapshot_ after Load need another Load to count. Several tests repeat a step to show that a
 * second run changes nothing, or swap in a failing random source to show how a step ends when no
 * id can be made.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/catalogs/RenderProfileCatalog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Adds channel helpers to the session fixture. Both work on the collection "col_main" alone.
class SeedDefaults : public Testing::SessionTest
{
protected:
    // The channel ids of the main collection's channels of one side, by display order.
    template <typename Channel> static std::vector<std::wstring> Letters(const std::vector<Channel>& channels)
    {
        // The pointers refer to the elements of the caller's vector, so sorting them leaves the
        // stored order untouched.
        std::vector<const Channel*> ordered;
        for (const Channel& channel : channels)
        {
            if (channel.collection_id == L"col_main")
            {
                ordered.push_back(&channel);
            }
        }
        std::sort(ordered.begin(), ordered.end(),
                  [](const Channel* left, const Channel* right) { return left->display_order < right->display_order; });
        std::vector<std::wstring> letters;
        for (std::size_t i = 0; i < ordered.size(); ++i)
        {
            // Orders must be dense from 0, so gaps and duplicates are reported here as well as a
            // wrong letter sequence. It is an EXPECT because a fatal assertion cannot be used in a
            // function that returns a value.
            EXPECT_EQ(ordered[i]->display_order, static_cast<std::int64_t>(i));
            letters.push_back(ordered[i]->channel_id);
        }
        return letters;
    }

    // Without a name the id doubles as the name. The record only goes into snapshot_, so Load has
    // to follow.
    void AddOverlay(const wchar_t* id, const wchar_t* letter, std::int64_t order, const wchar_t* name = nullptr)
    {
        OverlayChannelRecord channel;
        channel.id = id;
        channel.collection_id = L"col_main";
        channel.name = name == nullptr ? id : name;
        channel.channel_id = letter;
        channel.display_order = order;
        snapshot_.overlay_channels.push_back(channel);
    }
};

TEST_F(SeedDefaults, TheRenderProfileMergeRestoresCatalogFieldsAndKeepsTheRest)
{
    const std::vector<RenderProfileRecord> seeds = BuildSeedRenderProfileCatalog();
    snapshot_.render_profiles.clear();
    // The first catalog entry is stored with three edits. The merge finds it by id, puts the name
    // and the built-in flag back, and leaves the width at 1234.
    RenderProfileRecord changed = seeds.front();
    changed.name = L"Mine";
    changed.is_built_in = false;
    changed.width = 1234;
    snapshot_.render_profiles.push_back(changed);
    RenderProfileRecord own;
    own.id = L"render-mine";
    own.name = L"Own";
    snapshot_.render_profiles.push_back(own);
    Load();
    ASSERT_TRUE(Succeeds(session_.MergeSeedRenderProfilesLocked()));
    const DomainSnapshot state = State();
    // The edited entry fills its own catalog slot, so only the user's profile comes on top.
    // Missing entries are appended behind it, which is why it stays at index 1 and the last seed
    // ends up at the back.
    ASSERT_EQ(state.render_profiles.size(), seeds.size() + 1);
    EXPECT_EQ(state.render_profiles[0].id, L"render-default-active-layout");
    EXPECT_EQ(state.render_profiles[0].name, L"Active Layout");
    EXPECT_EQ(state.render_profiles[0].is_built_in, seeds.front().is_built_in);
    EXPECT_EQ(state.render_profiles[0].width, 1234u);
    EXPECT_EQ(state.render_profiles[1], own);
    EXPECT_EQ(state.render_profiles.back(), seeds.back());

    ASSERT_TRUE(Succeeds(session_.MergeSeedRenderProfilesLocked()));
    EXPECT_EQ(State(), state);
}

TEST_F(SeedDefaults, EveryCollectionGetsOneMultiview)
{
    CollectionRecord other = snapshot_.collections.front();
    other.id = L"col_other";
    // Being inactive does not exempt a collection from getting its multiview.
    other.is_active = false;
    snapshot_.collections.push_back(other);
    // The renamed multiview still counts for its collection, so none is added beside it.
    snapshot_.multiviews.front().name = L"Renamed";
    Load();
    ASSERT_TRUE(Succeeds(session_.EnsureDefaultMultiviewsLocked()));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.multiviews.size(), 2u);
    EXPECT_EQ(state.multiviews[0], snapshot_.multiviews[0]);
    const MultiviewRecord& added = state.multiviews[1];
    EXPECT_TRUE(added.id.starts_with(L"mvw_"));
    EXPECT_EQ(added.collection_id, L"col_other");
    EXPECT_EQ(added.name, L"Default Vizir Ivuv");
    EXPECT_TRUE(added.show_preview && added.show_program && added.show_scenes);
    EXPECT_EQ(added.scene_selection_mode, 1);
    EXPECT_EQ(added.grid_mode, 1);
    EXPECT_EQ(added.display_order, 0);
    EXPECT_TRUE(added.scenes.empty() && added.sources.empty());

    // Loading again drops the multiview just added, so the step needs a new id and runs into the
    // failing source.
    Load();
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(FailsWith(session_.EnsureDefaultMultiviewsLocked(), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
}

TEST_F(SeedDefaults, MissingDefaultChannelsAreAddedAfterTheOwnOnes)
{
    snapshot_.overlay_channels.clear();
    snapshot_.underlay_channels.clear();
    AddOverlay(L"och_x", L"X", 0);
    // The lower-case "a" already stands for channel A, so no second A may appear. The missing C to
    // H follow the three own channels at orders 3 to 8, and X stays although it is no default
    // letter.
    AddOverlay(L"och_a", L"a", 1);
    AddOverlay(L"och_b", L"B", 2, L"Lower thirds");
    // Only the overlay settings are removed. The underlay settings stay in place to show that
    // existing ones are not rewritten.
    snapshot_.overlay_panel_settings.clear();
    Load();
    ASSERT_TRUE(Succeeds(session_.EnsureDefaultChannelsLocked()));
    const DomainSnapshot state = State();
    EXPECT_EQ(Letters(state.overlay_channels),
              (std::vector<std::wstring>{L"X", L"a", L"B", L"C", L"D", L"E", L"F", L"G", L"H"}));
    EXPECT_EQ(Letters(state.underlay_channels),
              (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}));
    const OverlayChannelRecord& c = state.overlay_channels[3];
    EXPECT_EQ(c.name, L"Overlay C");
    EXPECT_EQ(c.overlay_type, kOverlayChannelTypeFullScreen);
    EXPECT_TRUE(c.id.starts_with(L"och_"));
    const UnderlayChannelRecord& one = state.underlay_channels[0];
    EXPECT_EQ(one.name, L"Underlay 1");
    EXPECT_TRUE(one.will_own_overlay);
    EXPECT_TRUE(one.id.starts_with(L"uch_"));
    ASSERT_EQ(state.overlay_panel_settings.size(), 1u);
    EXPECT_EQ(state.overlay_panel_settings[0].collection_id, L"col_main");
    EXPECT_TRUE(state.overlay_panel_settings[0].also_add_source_to_multiview);
    EXPECT_TRUE(state.overlay_panel_settings[0].confirm_add_source_to_multiview);
    EXPECT_EQ(state.underlay_panel_settings, snapshot_.underlay_panel_settings);

    ASSERT_TRUE(Succeeds(session_.EnsureDefaultChannelsLocked()));
    EXPECT_EQ(State(), state);
}

TEST_F(SeedDefaults, ChannelIdsFailingToGenerateStopTheStep)
{
    Load();
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(FailsWith(session_.EnsureDefaultChannelsLocked(), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    // The overlay channels are complete: the underlay side fails on its own.
    for (const wchar_t* letter : {L"B", L"C", L"D", L"E", L"F", L"G", L"H"})
    {
        // The letter serves as id, name and channel letter at once. The shared order does not
        // matter, as only the failure is checked.
        AddOverlay(letter, letter, 1);
    }
    Load();
    EXPECT_TRUE(FailsWith(session_.EnsureDefaultChannelsLocked(), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
}

TEST_F(SeedDefaults, OutputProfilesNameARenderProfileAndMatchTheirAudioSwitch)
{
    // Row 0 keeps an empty profile id in direct mode. Row 1 gets the default profile and, having
    // audio but no track, one new track. Row 2 treats blanks as empty and loses its 2 tracks
    // because audio is off. Row 3 shows that an id is trimmed in direct mode too.
    const struct
    {
        std::int32_t mode;
        const wchar_t* profile;
        bool audio;
        std::size_t tracks;
        const wchar_t* expectedProfile;
        std::size_t expectedTracks;
    } cases[] = {
        {kOutputRenderDirectSettings, L"", true, 2, L"", 2},
        {kOutputRenderActiveLayout, L"", true, 0, L"render-default-active-layout", 1},
        {kOutputRenderSavedProfile, L"   ", false, 2, L"render-default-active-layout", 0},
        {kOutputRenderDirectSettings, L" render-mine ", false, 0, L"render-mine", 0},
    };
    for (const auto& c : cases)
    {
        OutputProfileRecord output;
        output.render_settings_mode = c.mode;
        output.render_profile_id = c.profile;
        output.include_audio = c.audio;
        output.audio_tracks.assign(c.tracks, AudioTrackRouteRecord{});
        snapshot_.output_profiles.push_back(output);
    }
    Load();
    session_.ApplyOutputProfileDefaultsLocked();
    const DomainSnapshot state = State();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        // Index i pairs an output with its case, which relies on the outputs being stored in the
        // order they were pushed and on none being there before.
        const OutputProfileRecord& output = state.output_profiles[i];
        EXPECT_EQ(output.render_profile_id, cases[i].expectedProfile) << i;
        EXPECT_EQ(output.audio_tracks.size(), cases[i].expectedTracks) << i;
    }
    // Row 1 started without tracks, so this one was created by the step and shows the values of a
    // default track.
    const AudioTrackRouteRecord& master = state.output_profiles[1].audio_tracks.front();
    EXPECT_EQ(master.track_number, 1);
    EXPECT_EQ(master.name, L"Track 1");
    EXPECT_EQ(master.assignment_kind, kAudioTrackAssignmentMaster);
    EXPECT_EQ(master.assignment_id, L"master");
    EXPECT_EQ(master.assignment_display_name, L"Master");
    EXPECT_EQ(master.delay_ms, 0);
}

} // namespace
} // namespace Orvex::Native::Core
