/*
 * Checks how the session suggests a name for a duplicate layout and how it makes the duplicate.
 * The fixture's constructor fills snapshot_, a test adjusts it, and only then does Start or Load
 * install it in the session; the result is read back through State. A successful copy is compared
 * as a whole record within a whole snapshot, so an unexpected change elsewhere shows as well.
 * Refused duplications have to clear the output record and leave the state as it was.
 */
#include "tests/core/support/N_LayoutFixture.h"
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailingRandomSource;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kInvalid = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kConflict = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kMissing = CoreErrorCode::NotFound;
constexpr CoreErrorCode kInternal = CoreErrorCode::InternalError;

constexpr std::uint32_t kDynamicMedia = static_cast<std::uint32_t>(SourceType::DynamicMedia);

// The active "lay_main" ("HD") of the main collection with an output destination, an
// item "itm_camera" and a motion template placed on it; the leading collection
// "col_other" holds a layout "lay_foreign" named "Foreign".
class LayoutDuplication : public Testing::SessionTest
{
protected:
    LayoutDuplication()
    {
        AddSource(L"src_camera", 0);
        AddItem(L"itm_camera", L"src_camera").display_order = 1;
        // This has to follow AddItem directly, while back() is still the state of "itm_camera".
        // The 40 is a mark that the duplication test looks for on the copied layout.
        snapshot_.scene_item_layout_states.back().x = 40;
        AddLeadingCollection();
        Testing::AddLeadingCollectionReplayScenes(snapshot_);
        AddLayout(L"lay_foreign", L"col_other", L"Foreign");

        AddSource(L"src_media", kDynamicMedia);
        DynamicMediaTemplateRecord assignment;
        assignment.id = L"dmt_lower";
        assignment.source_id = L"src_media";
        assignment.template_id = L"tpl_lower_third";
        assignment.name = L"Lower";
        snapshot_.dynamic_media_templates.push_back(assignment);
        DynamicMediaTemplateLayoutStateRecord placed;
        placed.layout_id = L"lay_main";
        placed.source_id = L"src_media";
        placed.template_instance_id = L"dmt_lower";
        // Position, visibility and time stamp are set to recognisable values, so a copy that reset
        // the first two or kept the old stamp would be noticed.
        placed.x = 12;
        placed.is_visible = false;
        placed.updated_utc = L"stale";
        snapshot_.dynamic_media_template_layout_states.push_back(placed);

        OutputProfileRecord input;
        input.collection_id = L"col_main";
        input.name = L"SRT";
        input.kind = static_cast<std::int32_t>(OutputProfileKind::Srt);
        input.srt_host = L"192.0.2.10";
        input.srt_port = 9000;
        OutputProfileRecord profile;
        // EXPECT_TRUE instead of ASSERT_TRUE, because the fatal form returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(Succeeds(NormalizeOutputProfile(snapshot_, input, L"outp_srt", profile)));
        snapshot_.output_profiles.push_back(profile);
        snapshot_.layouts.front().destination_profile_ids = {L"outp_srt"};
    }

    void AddLayout(const wchar_t* id, const wchar_t* collection, const wchar_t* name)
    {
        Testing::AddLayoutWithItemStates(snapshot_, id, collection, name);
    }

    // Call this after the last change to snapshot_. The constructor gave "col_other" a layout, so
    // the designer layers are completed before the validity check in LoadValid.
    void Start()
    {
        ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
        LoadValid();
    }

    std::wstring Suggestion(std::wstring_view layoutId) const
    {
        // The old text shows up in the comparison if a successful call fails to write the name.
        std::wstring name = L"stale";
        EXPECT_TRUE(Succeeds(session_.SuggestDuplicateLayoutName(layoutId, name)));
        return name;
    }
};

TEST_F(LayoutDuplication, TheSuggestionIsTheFirstFreeCopyNameOfTheCollection)
{
    // In the first row "  Main \t" is trimmed to "Main"; "Main Copy" is taken and "main copy 2"
    // matches regardless of case, so the number 3 is the first one free. The second row shows that
    // a gap is used: "Main Copy 2" is taken, but the plain copy name is not.
    const struct
    {
        const wchar_t* name;
        std::vector<const wchar_t*> others;
        const wchar_t* suggested;
    } cases[] = {
        {L"  Main \t", {L"Main Copy", L"main copy 2"}, L"Main Copy 3"},
        {L"Main", {L"Main Copy 2"}, L"Main Copy"},
        {L"Main", {L"MAIN COPY", L"Main Copy 3"}, L"Main Copy 2"},
        // The layout's own name counts.
        {L"Main Copy", {}, L"Main Copy Copy"},
        {L" \r\n", {}, L"Layout Copy"},
        {L"", {L"Layout Copy"}, L"Layout Copy 2"},
        // Names of another collection are free.
        {L"Foreign", {}, L"Foreign Copy"},
        // The name is matched as stored, not trimmed.
        {L"Main", {L" Main Copy"}, L"Main Copy"},
    };
    for (const auto& c : cases)
    {
        // Each row starts from a fresh workspace, otherwise the layouts added for earlier rows
        // would occupy names in later ones.
        snapshot_ = Testing::MinimalValidWorkspace();
        AddLeadingCollection();
        AddLayout(L"lay_foreign", L"col_other", L"Foreign Copy");
        snapshot_.layouts.front().name = c.name;
        int number = 0;
        for (const wchar_t* other : c.others)
        {
            AddLayout((L"lay_" + std::to_wstring(++number)).c_str(), L"col_main", other);
        }
        // Load and not Start, since some rows give the layout a blank name and the designer layers
        // are not completed here.
        Load();
        // The pointer difference is the index of the row, printed when the row fails.
        EXPECT_EQ(Suggestion(L"lay_main"), c.suggested) << static_cast<int>(&c - cases);
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(LayoutDuplication, AfterNineHundredNinetyNineTakenCopiesTheSuggestionCarriesATimeStamp)
{
    snapshot_.layouts.front().name = L"Main";
    AddLayout(L"lay_copy", L"col_main", L"Main Copy");
    // "Main Copy" and the numbers 2 to 999 make 1 + 998 = 999 taken names, which uses up the
    // numbered suggestions.
    for (int number = 2; number <= 999; ++number)
    {
        AddLayout((L"lay_copy_" + std::to_wstring(number)).c_str(), L"col_main",
                  (L"Main Copy " + std::to_wstring(number)).c_str());
    }
    Load();
    const std::wstring name = Suggestion(L"lay_main");
    const std::wstring stem = L"Main Copy ";
    // Fatal on purpose: substr below would throw if the name were shorter than the stem.
    ASSERT_EQ(name.rfind(stem, 0), 0u) << std::string(name.begin(), name.end());
    const std::wstring stamp = name.substr(stem.size());
    // The pattern YYYY-MM-DDThh:mm:ssZ has 10 + 1 + 8 + 1 = 20 characters, with a dash at index 4
    // and the T at index 10.
    EXPECT_EQ(stamp.size(), 20u);
    EXPECT_EQ(stamp[4], L'-');
    EXPECT_EQ(stamp[10], L'T');
    EXPECT_EQ(stamp.back(), L'Z');
}

TEST_F(LayoutDuplication, NoSuggestionForAnUnknownLayout)
{
    Start();
    std::wstring name = L"stale";
    // Layout ids are matched with their case, so the capital form of an existing id is unknown,
    // and the old text in the output is cleared.
    EXPECT_TRUE(FailsWith(session_.SuggestDuplicateLayoutName(L"LAY_MAIN", name), kMissing, Generic(kMissing)));
    EXPECT_TRUE(name.empty());
}

TEST_F(LayoutDuplication, ADuplicateIsAnInactiveCopyWithTheLayoutsStates)
{
    LayoutRecord& main = snapshot_.layouts.front();
    // Values set apart from the fixture's, so the comparison of the whole record covers these
    // settings too.
    main.sections = 2;
    main.audio_details = L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.";
    Start();
    const DomainSnapshot before = State();
    LayoutRecord copy;
    ASSERT_TRUE(Succeeds(session_.DuplicateLayout(L"lay_main", L"  Show Layout\t", copy)));
    const DomainSnapshot after = State();

    // The copy is the whole source layout under a new id and the trimmed name, inactive,
    // appended last; the source stays the active layout.
    EXPECT_EQ(copy.id.rfind(L"lay", 0), 0u);
    EXPECT_NE(copy.id, L"lay_main");
    // Starting from the source record means that each field not overridden here has to be carried
    // over unchanged.
    LayoutRecord expected = before.layouts.front();
    expected.id = copy.id;
    expected.name = L"Show Layout";
    expected.is_active = false;
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(copy.destination_profile_ids, std::vector<std::wstring>{L"outp_srt"});
    ASSERT_EQ(after.layouts.size(), before.layouts.size() + 1);
    EXPECT_EQ(after.layouts.back(), copy);
    EXPECT_TRUE(FindLayoutById(after, L"lay_main")->is_active);

    // The item states of the source layout follow the existing ones, in model order.
    std::vector<SceneItemLayoutStateRecord> expectedStates = before.scene_item_layout_states;
    // The loop reads from before and not from expectedStates, because push_back may reallocate the
    // vector it grows.
    for (const SceneItemLayoutStateRecord& state : before.scene_item_layout_states)
    {
        if (state.layout_id == L"lay_main")
        {
            expectedStates.push_back(state);
            expectedStates.back().layout_id = copy.id;
        }
    }
    EXPECT_EQ(after.scene_item_layout_states, expectedStates);
    EXPECT_EQ(FindSceneItemLayoutStateForRenderContext(after, copy.id, L"itm_camera")->x, 40.0);

    // The motion template keeps its place and visibility, with a new time stamp.
    ASSERT_EQ(after.dynamic_media_template_layout_states.size(), 2u);
    EXPECT_EQ(after.dynamic_media_template_layout_states.front(), before.dynamic_media_template_layout_states.front());
    DynamicMediaTemplateLayoutStateRecord placed = after.dynamic_media_template_layout_states.back();
    EXPECT_EQ(placed.layout_id, copy.id);
    EXPECT_NE(placed.updated_utc, L"stale");
    // The two fields that are meant to differ are set back, so the comparison covers all the
    // remaining ones.
    placed.layout_id = L"lay_main";
    placed.updated_utc = L"stale";
    EXPECT_EQ(placed, before.dynamic_media_template_layout_states.front());

    // Nothing else is copied or changed.
    DomainSnapshot rest = after;
    // With the three lists that may grow put back, the rest of the snapshot has to be equal to the
    // state before.
    rest.layouts = before.layouts;
    rest.scene_item_layout_states = before.scene_item_layout_states;
    rest.dynamic_media_template_layout_states = before.dynamic_media_template_layout_states;
    EXPECT_EQ(rest, before);
}

TEST_F(LayoutDuplication, ADuplicateGivesAChannelWithoutDesignerLayersItsLayers)
{
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    // The layers are completed first and only the overlay ones removed. Start would fill them in
    // again, hence Load.
    snapshot_.overlay_channel_layers.clear();
    Load();
    LayoutRecord copy;
    ASSERT_TRUE(Succeeds(session_.DuplicateLayout(L"lay_main", L"Second", copy)));
    const DomainSnapshot after = State();
    EXPECT_TRUE(std::any_of(after.overlay_channel_layers.begin(), after.overlay_channel_layers.end(),
                            [](const OverlayChannelLayerRecord& layer) { return layer.channel_entity_id == L"och_a"; }));
}

TEST_F(LayoutDuplication, ARefusedDuplicateChangesNothing)
{
    snapshot_.layouts.front().name = L"Main";
    AddLayout(L"lay_second", L"col_main", L"Second");
    Start();
    // The first row has both a blank name and an unknown layout and expects the error of the name,
    // so the name is checked first. The layout id is not trimmed, but the new name is: " main "
    // becomes "main" and collides with "Main" regardless of case.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* name;
        CoreErrorCode code;
        std::wstring text;
    } refused[] = {
        {L"lay_gone", L" \t", kInvalid, Generic(kInvalid)},
        {L"lay_gone", L"New", kMissing, Generic(kMissing)},
        {L"lay_main ", L"New", kMissing, Generic(kMissing)},
        {L"lay_main", L" main ", kConflict, L"native.110b8ec2083bf421"},
        {L"lay_main", L"SECOND", kConflict, L"native.110b8ec2083bf421"},
    };
    for (const auto& c : refused)
    {
        LayoutRecord copy;
        copy.id = L"stale";
        EXPECT_TRUE(FailsWith(session_.DuplicateLayout(c.layout, c.name, copy), c.code, c.text))
            << static_cast<int>(&c - refused);
        EXPECT_EQ(copy, LayoutRecord{});
    }
    EXPECT_TRUE(Unchanged());

    // A name used in another collection is free.
    LayoutRecord copy;
    EXPECT_TRUE(Succeeds(session_.DuplicateLayout(L"lay_main", L"Foreign", copy)));

    FailingRandomSource random;
    // Making a copy needs a new id, so a failing random source stops a request that is otherwise
    // acceptable. It is installed after the successful call above, which needed an id as well.
    session_.UseDomainIdRandomSource(random);
    // That successful call changed the state, so Unchanged no longer serves and a new reference is
    // taken.
    const DomainSnapshot before = State();
    EXPECT_TRUE(FailsWith(session_.DuplicateLayout(L"lay_main", L"Third", copy), kInternal, Generic(kInternal)));
    EXPECT_EQ(copy, LayoutRecord{});
    EXPECT_EQ(State(), before);
}

TEST_F(LayoutDuplication, ADuplicateThatBreaksTheWorkspaceRulesIsUndone)
{
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    // A broken rule elsewhere: the whole check refuses the result.
    snapshot_.dynamic_media_templates.front().template_id.clear();
    // Start insists on a valid snapshot, and this one is broken on purpose.
    Load();
    LayoutRecord copy;
    EXPECT_TRUE(session_.DuplicateLayout(L"lay_main", L"Second", copy).Failed());
    EXPECT_EQ(copy, LayoutRecord{});
    // The request itself is acceptable, so the refusal concerns the finished result, and no part
    // of the new layout may remain.
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
