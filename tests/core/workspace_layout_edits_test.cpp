/*
 * Checks how layouts are created, renamed, updated, deleted and activated through the session, and
 * how their destination profiles are set. The LayoutEdits constructor prepares snapshot_, tests
 * add to it before Start completes and installs it, and snapshot_ then serves as the reference for
 * what State returns. The tables of refused calls run on one session, which works because each
 * refusal has to leave the state unchanged for the next row. LayoutDestinations builds on the same
 * fixture and adds output profiles for two collections.
 */
#include "tests/core/support/N_LayoutFixture.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_TriggerBuilders.h"

#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"
#include "runtime/core/workspace/rules/TriggerNormalization.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kInvalid = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kConflict = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kMissing = CoreErrorCode::NotFound;

// Source types as the numbers AddSource takes. In the resize test below, the draw and text items
// carry the canvas size in their scale, while the image item carries it in its bounds.
constexpr std::uint32_t kImage = 1;
constexpr std::uint32_t kDynamicText = 9;
constexpr std::uint32_t kDraw = 76;
constexpr std::uint32_t kDynamicMedia = 81;

// In model order: the active "lay_main" of the main collection, "lay_foreign" of the
// inactive collection "col_other", then "lay_second" and "lay_third" of the main one.
class LayoutEdits : public Testing::SessionTest
{
protected:
    // The order of the calls is the model order that later tests depend on: "lay_foreign" comes
    // second, right after the "lay_main" that is already in snapshot_. Deletion tests use this to
    // show that a neighbour from another collection is passed over.
    LayoutEdits()
    {
        AddLeadingCollection();
        // A collection with a layout has its own two replay channel scenes.
        Testing::AddLeadingCollectionReplayScenes(snapshot_);
        AddLayout(L"lay_foreign", L"col_other", L"Foreign");
        AddLayout(L"lay_second", L"col_main", L"Second");
        AddLayout(L"lay_third", L"col_main", L"Third");
    }

    void AddLayout(const wchar_t* id, const wchar_t* collection, const wchar_t* name)
    {
        Testing::AddLayoutWithItemStates(snapshot_, id, collection, name);
    }

    // Gives the channels of collections that gained a layout their designer layers, then
    // installs the snapshot, which must be valid.
    void Start()
    {
        ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
        LoadValid();
    }

    // A stored output profile of the collection, normalised as an edit would store it.
    void AddProfile(const wchar_t* id, const wchar_t* collection, std::int32_t kind, const wchar_t* url = L"")
    {
        OutputProfileRecord input;
        input.collection_id = collection;
        input.name = id;
        input.kind = kind;
        // A broadcast profile uses the given url; for any other kind the url is ignored and SRT
        // settings are filled in.
        if (kind == static_cast<std::int32_t>(OutputProfileKind::Broadcast))
        {
            input.broadcast_provider_subtype = L"CustomRtmp";
            input.target_url = url;
        }
        else
        {
            input.srt_host = L"192.0.2.10";
            input.srt_port = 9000;
        }
        OutputProfileRecord stored;
        // On failure this leaves only the helper, without storing a half-filled profile, and the
        // calling test or constructor carries on.
        ASSERT_TRUE(Succeeds(NormalizeOutputProfile(snapshot_, input, id, stored)));
        snapshot_.output_profiles.push_back(stored);
    }

    // The pointer leads into the snapshot passed in and is null for an unknown id. When the
    // argument is a temporary, the result has to be used within the same expression.
    const LayoutRecord* Layout(const DomainSnapshot& state, std::wstring_view id) const
    {
        return FindLayoutById(state, id);
    }

    // Looks through the layouts of all collections and returns a list instead of one id, so a test
    // notices when no layout or more than one is active.
    std::vector<std::wstring> ActiveLayouts(const DomainSnapshot& state) const
    {
        std::vector<std::wstring> active;
        for (const LayoutRecord& layout : state.layouts)
        {
            if (layout.is_active)
            {
                active.push_back(layout.id);
            }
        }
        return active;
    }

    // Keeps the model order, so comparisons of this list also catch layouts that changed places.
    std::vector<std::wstring> LayoutIds(const DomainSnapshot& state) const
    {
        std::vector<std::wstring> ids;
        for (const LayoutRecord& layout : state.layouts)
        {
            ids.push_back(layout.id);
        }
        return ids;
    }

    // The layout ids of the item and media template layout states, in model order.
    static std::vector<std::wstring> StateLayouts(const DomainSnapshot& state)
    {
        // Entries have the form "lay_second/dmt_a", all item rows first and the media template
        // rows after them. Only the ids are compared this way, not positions or other values.
        std::vector<std::wstring> ids;
        for (const SceneItemLayoutStateRecord& row : state.scene_item_layout_states)
        {
            ids.push_back(row.layout_id + L"/" + row.scene_item_id);
        }
        for (const DynamicMediaTemplateLayoutStateRecord& row : state.dynamic_media_template_layout_states)
        {
            ids.push_back(row.layout_id + L"/" + row.template_instance_id);
        }
        return ids;
    }
};

TEST_F(LayoutEdits, ANamedLayoutIsTheDefaultLayoutAddedInactive)
{
    Start();
    LayoutRecord created;
    // Names may repeat within a collection.
    ASSERT_TRUE(Succeeds(session_.CreateLayout(L"col_main", L"hd", created)));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    ASSERT_EQ(state.layouts.size(), snapshot_.layouts.size() + 1);
    EXPECT_EQ(state.layouts.back(), created);
    EXPECT_TRUE(created.id.starts_with(L"lay_")) << std::string(created.id.begin(), created.id.end());
    EXPECT_EQ(created.collection_id, L"col_main");
    EXPECT_EQ(created.name, L"hd");
    EXPECT_FALSE(created.is_active);
    // Apart from id, collection and name, the expected record has its default values, so a setting
    // copied from another layout would fail the comparison.
    LayoutRecord expected;
    expected.id = created.id;
    expected.collection_id = L"col_main";
    expected.name = L"hd";
    EXPECT_EQ(created, expected);
    // The new layout also has to get states for the scene items that already exist in its
    // collection.
    EXPECT_NE(FindSceneItemLayoutStateForRenderContext(state, created.id, L"itm_src_replay_a"), nullptr);
    EXPECT_EQ(ActiveLayouts(state), std::vector<std::wstring>{L"lay_main"});
}

TEST_F(LayoutEdits, ANamedLayoutNeedsANameAndItsCollection)
{
    Start();
    const struct
    {
        const char* what;
        const wchar_t* collection;
        const wchar_t* name;
        CoreErrorCode code;
    } cases[] = {
        {"empty name", L"col_main", L"", kInvalid},
        {"blank name", L"col_main", L" \t\r\n", kInvalid},
        {"unknown collection", L"col_none", L"New", kMissing},
        // The name is checked before the collection.
        {"blank name, unknown collection", L"col_none", L" ", kInvalid},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LayoutRecord created;
        // Only the code and its generic text are expected here, since none of these refusals has a
        // message of its own.
        EXPECT_TRUE(FailsWith(session_.CreateLayout(c.collection, c.name, created), c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(LayoutEdits, RenamingStoresTheNameAsGivenEvenWhenAnotherLayoutBearsIt)
{
    Start();
    // The surrounding spaces are kept, unlike in a duplication, which trims the new name. The name
    // of "lay_third" is no obstacle either.
    ASSERT_TRUE(Succeeds(session_.RenameLayout(L"lay_second", L" third ")));
    DomainSnapshot expected = snapshot_;
    Find(expected.layouts, L"lay_second")->name = L" third ";
    // The whole state is compared, so the rename may touch nothing but this one name.
    EXPECT_EQ(State(), Testing::HandedOut(expected));

    ASSERT_TRUE(Succeeds(session_.RenameLayout(L"lay_second", L"Third")));
    EXPECT_EQ(Layout(State(), L"lay_second")->name, L"Third");
    EXPECT_EQ(Layout(State(), L"lay_third")->name, L"Third");
}

TEST_F(LayoutEdits, RenamingRefusesABlankNameAndAnUnknownLayout)
{
    Start();
    // Spaces alone count as blank, although spaces around a real name are stored. The last row has
    // two faults and expects the one of the name, which shows that the name is checked before the
    // layout is looked up.
    const struct
    {
        const char* what;
        const wchar_t* layout;
        const wchar_t* name;
        CoreErrorCode code;
    } cases[] = {
        {"spaces only", L"lay_main", L"   ", kInvalid},
        {"empty", L"lay_main", L"", kInvalid},
        {"unknown layout", L"lay_none", L"New", kMissing},
        {"id in another case", L"LAY_MAIN", L"New", kMissing},
        {"blank name, unknown layout", L"lay_none", L"\t", kInvalid},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(FailsWith(session_.RenameLayout(c.layout, c.name), c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(LayoutEdits, AnUpdateTakesTheSettingsAndKeepsCollectionActiveFlagAndDestinations)
{
    AddProfile(L"outp_srt", L"col_main", static_cast<std::int32_t>(OutputProfileKind::Srt));
    // The profile is added before Start, so the layout's list refers to an existing profile when
    // the snapshot is checked.
    snapshot_.layouts.front().destination_profile_ids = {L"outp_srt"};
    Start();

    LayoutRecord update;
    update.id = L"lay_main";
    // Collection, active flag and destinations are deliberately different from the stored ones,
    // and "outp_other" is not even a stored profile. The update has to succeed and ignore all
    // three.
    update.collection_id = L"col_other";
    update.name = L" 4K ";
    update.is_active = false;
    update.destination_profile_ids = {L"outp_other"};
    update.layout_type = 2;
    // Size, frame rate and presets are changed together, because an update is checked as a whole:
    // a changed width alone is refused in the table further down.
    update.width = 3840;
    update.height = 2160;
    update.frame_rate_num = 60;
    update.video_preset_id = L"video-layout-4k60";
    update.audio_preset_id = L"audio-default-aac-48khz-stereo-320k";
    update.codec_profile_id = L"codec-h264-high-aac-live";
    update.video_color_profile_id = L"video-color-sdr-rec709-full";
    update.resize_policy_id = L"resize-policy-fit";
    ASSERT_TRUE(Succeeds(session_.UpdateLayout(update)));

    const DomainSnapshot state = State();
    const LayoutRecord& stored = state.layouts.front();
    // Everything comes from the update, including the spaces around the name; only the three
    // fields below are put back to their stored values.
    LayoutRecord expected = update;
    expected.collection_id = L"col_main";
    expected.is_active = true;
    expected.destination_profile_ids = {L"outp_srt"};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(LayoutIds(state), LayoutIds(snapshot_));
}

TEST_F(LayoutEdits, AnUpdateTakesDirectRenderSettings)
{
    Start();
    // Starting from the stored record keeps collection, active flag and destinations as they are,
    // so the result can be compared with the update itself.
    LayoutRecord update = *Layout(snapshot_, L"lay_second");
    update.sections = 1;
    // The qualified name reaches the member of the base class, which the layout's own width would
    // otherwise hide. Both sizes are set to 1280 x 720.
    update.DirectRenderSettings::width = 1280;
    update.DirectRenderSettings::height = 720;
    update.DirectRenderSettings::frame_rate = 30;
    // The text repeats the size and frame rate given in the fields above, so they need to be
    // changed together.
    update.video_details = L"Video preset: 1280 x 720, 30 fps, 3000 kbps, keyframe 2s, CBR.";
    update.width = 1280;
    update.height = 720;
    update.layout_type = 0;
    update.video_preset_id = L"video-direct";
    ASSERT_TRUE(Succeeds(session_.UpdateLayout(update)));
    EXPECT_EQ(*Layout(State(), L"lay_second"), update);
}

TEST_F(LayoutEdits, AnUpdateFitsTheCanvasBoundGeometriesToTheNewSize)
{
    AddSource(L"src_draw", kDraw);
    AddItem(L"itm_draw", L"src_draw", L"scn_main", 0);
    AddSource(L"src_text", kDynamicText);
    AddItem(L"itm_text", L"src_text", L"scn_main", 1);
    AddSource(L"src_image", kImage);
    // Items in a scene with center_and_fit set have their bounds adapted to the canvas instead of
    // their scale.
    AddScene(L"scn_fit", L"Fit", 1).center_and_fit = true;
    AddItem(L"itm_fit", L"src_image", L"scn_fit", 0);
    // The items of the main collection have no state on the other collection's layout.
    std::erase_if(snapshot_.scene_item_layout_states, [](const SceneItemLayoutStateRecord& state)
                  { return state.layout_id == L"lay_foreign" && !state.scene_item_id.ends_with(L"_other"); });
    // The states of every layout in the snapshot are set to the full canvas of 1920 x 1080, so the
    // rows for "lay_main" can show that only the updated layout is adapted.
    for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
    {
        if (state.scene_item_id == L"itm_draw" || state.scene_item_id == L"itm_text")
        {
            state.scale_x = 1920;
            state.scale_y = 1080;
        }
        if (state.scene_item_id == L"itm_fit")
        {
            state.alignment = 5;
            state.bounds = {2, 0, 1920, 1080};
        }
    }
    Start();

    // Only "lay_second" is updated, from a copy of its stored record, to a canvas of 1280 x 720.
    LayoutRecord update = *Layout(snapshot_, L"lay_second");
    update.layout_type = 0;
    update.width = 1280;
    update.height = 720;
    update.video_preset_id = L"video-layout-sd30";
    ASSERT_TRUE(Succeeds(session_.UpdateLayout(update)));

    const DomainSnapshot state = State();
    // For "lay_second" a scale of 1920 x 1080 becomes 1280 x 720. The fitted item keeps its scale
    // of 1 and the first two values of its bounds, and only the size in them goes from 1920 x 1080
    // to 1280 x 720.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* item;
        double scaleX;
        double scaleY;
        DomainBounds bounds;
    } cases[] = {
        {L"lay_second", L"itm_draw", 1280, 720, {}},
        {L"lay_second", L"itm_text", 1280, 720, {}},
        {L"lay_second", L"itm_fit", 1, 1, {2, 0, 1280, 720}},
        // The other layouts keep their canvas.
        {L"lay_main", L"itm_draw", 1920, 1080, {}},
        {L"lay_main", L"itm_text", 1920, 1080, {}},
        {L"lay_main", L"itm_fit", 1, 1, {2, 0, 1920, 1080}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.item, c.item + std::wcslen(c.item)));
        const SceneItemLayoutStateRecord* row = FindSceneItemLayoutStateForRenderContext(state, c.layout, c.item);
        // Fatal, because the lines below dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->scale_x, c.scaleX);
        EXPECT_EQ(row->scale_y, c.scaleY);
        EXPECT_EQ(row->bounds, c.bounds);
    }
}

TEST_F(LayoutEdits, AnUpdateIsCheckedBeforeItsLayoutIsLookedUp)
{
    Start();
    // Each row changes an otherwise acceptable update, so the expected error comes from that
    // change. The last row has a preset that does not fit and an unknown id and expects the
    // preset's error, which shows that the configuration is checked before the lookup.
    const struct
    {
        const char* what;
        std::function<void(LayoutRecord&)> change;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"blank id", [](LayoutRecord& layout) { layout.id = L" "; }, kInvalid, Generic(kInvalid)},
        {"blank name", [](LayoutRecord& layout) { layout.name = L"\t"; }, kInvalid, Generic(kInvalid)},
        {"rate over two", [](LayoutRecord& layout) { layout.frame_rate_den = 2; }, kInvalid, Generic(kInvalid)},
        {"other size", [](LayoutRecord& layout) { layout.width = 1280; }, kInvalid, Generic(kInvalid)},
        {"recording preset", [](LayoutRecord& layout) { layout.video_preset_id = L"video-recording-hd30"; }, kConflict,
         L"native.4003fe3fb00ca3ed"},
        {"unknown layout", [](LayoutRecord& layout) { layout.id = L"lay_none"; }, kMissing, Generic(kMissing)},
        {"unknown layout with a broken configuration",
         [](LayoutRecord& layout)
         {
             layout.id = L"lay_none";
             layout.video_preset_id = L"video-designer-hd30";
         },
         kConflict, L"native.4003fe3fb00ca3ed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LayoutRecord update = *Layout(snapshot_, L"lay_second");
        // With a new name in each update, one that was wrongly accepted would be visible in the
        // state.
        update.name = L"Changed";
        c.change(update);
        EXPECT_TRUE(FailsWith(session_.UpdateLayout(update), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
}

// "lay_foreign" stands between the active layout and its successor.
TEST_F(LayoutEdits, DeletingTheActiveLayoutHandsTheRoleToTheNextOfItsCollection)
{
    AddSource(L"src_media", kDynamicMedia);
    DynamicMediaTemplateRecord instance;
    instance.id = L"dmt_a";
    instance.source_id = L"src_media";
    instance.template_id = L"lower-third";
    instance.name = L"Lower third";
    snapshot_.dynamic_media_templates.push_back(instance);
    DynamicMediaTemplateLayoutStateRecord media;
    media.source_id = L"src_media";
    media.template_instance_id = L"dmt_a";
    // The row of the layout to be deleted stands between the two others, so the test also shows
    // that the remaining rows keep their order.
    for (const wchar_t* layout : {L"lay_second", L"lay_main", L"lay_third"})
    {
        media.layout_id = layout;
        snapshot_.dynamic_media_template_layout_states.push_back(media);
    }
    Start();
    // Copied before the deletion; the rows of "lay_main" are taken out of this copy below to get
    // the expected lists.
    DomainSnapshot expected = snapshot_;

    ASSERT_TRUE(Succeeds(session_.DeleteLayout(L"lay_main")));
    const DomainSnapshot state = State();
    EXPECT_TRUE(Testing::Valid(state));
    EXPECT_EQ(LayoutIds(state), (std::vector<std::wstring>{L"lay_foreign", L"lay_second", L"lay_third"}));
    // "lay_foreign" is the next layout in the model, but it belongs to "col_other", so the role
    // goes on to "lay_second".
    EXPECT_EQ(ActiveLayouts(state), std::vector<std::wstring>{L"lay_second"});
    std::erase_if(expected.scene_item_layout_states,
                  [](const SceneItemLayoutStateRecord& row) { return row.layout_id == L"lay_main"; });
    std::erase_if(expected.dynamic_media_template_layout_states,
                  [](const DynamicMediaTemplateLayoutStateRecord& row) { return row.layout_id == L"lay_main"; });
    EXPECT_EQ(StateLayouts(state), StateLayouts(expected));
}

TEST_F(LayoutEdits, DeletingAnInactiveLayoutLeavesTheActiveOne)
{
    Start();
    ASSERT_TRUE(Succeeds(session_.DeleteLayout(L"lay_third")));
    // The inactive layout goes without any change to the active flags, and the others stay in
    // order.
    EXPECT_EQ(LayoutIds(State()), (std::vector<std::wstring>{L"lay_main", L"lay_foreign", L"lay_second"}));
    EXPECT_EQ(ActiveLayouts(State()), std::vector<std::wstring>{L"lay_main"});
    // The only layout of an inactive collection needs no successor.
    ASSERT_TRUE(Succeeds(session_.DeleteLayout(L"lay_foreign")));
    const DomainSnapshot state = State();
    EXPECT_EQ(LayoutIds(state), (std::vector<std::wstring>{L"lay_main", L"lay_second"}));
    EXPECT_EQ(ActiveLayouts(state), std::vector<std::wstring>{L"lay_main"});
    // Its collection keeps no designer layers without a layout; the others keep theirs.
    const auto layerCollections = [](const auto& layers)
    {
        std::vector<std::wstring> collections;
        for (const auto& layer : layers)
        {
            collections.push_back(layer.collection_id);
        }
        return collections;
    };
    // A single entry means both that the layer of "col_other" is gone and that "col_main" still
    // has exactly one.
    EXPECT_EQ(layerCollections(state.overlay_channel_layers), std::vector<std::wstring>{L"col_main"});
    EXPECT_EQ(layerCollections(state.underlay_channel_layers), std::vector<std::wstring>{L"col_main"});
    EXPECT_TRUE(Testing::Valid(state));
}

TEST_F(LayoutEdits, TheActiveLayoutCannotGoWithoutAnotherLayoutOfItsCollection)
{
    // Cuts the list after the first two layouts, which leaves "lay_main" without another layout of
    // its collection. The next line guards the model order this relies on.
    snapshot_.layouts.resize(2);
    ASSERT_EQ(LayoutIds(snapshot_), (std::vector<std::wstring>{L"lay_main", L"lay_foreign"}));
    // The states of the two removed layouts have to go as well, because they would otherwise refer
    // to layouts that no longer exist when Start checks the snapshot.
    std::erase_if(snapshot_.scene_item_layout_states, [](const SceneItemLayoutStateRecord& row)
                  { return row.layout_id == L"lay_second" || row.layout_id == L"lay_third"; });
    Start();
    // "lay_foreign" still exists but cannot take over, since a successor has to come from the same
    // collection.
    EXPECT_TRUE(FailsWith(session_.DeleteLayout(L"lay_main"), kConflict, Generic(kConflict)));
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(FailsWith(session_.DeleteLayout(L"lay_none"), kMissing, Generic(kMissing)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(LayoutEdits, DeletingALayoutDropsTheTriggerActionsThatNameIt)
{
    TriggerRecord input;
    input.id = L"trg_layouts";
    input.collection_id = L"col_main";
    input.name = L"Layouts";
    input.scope_id = L"scn_main";
    // Two actions name "lay_second", each under a different key, so the test covers both ways in
    // which an action can refer to a layout.
    for (const auto& [id, key, layout] :
         {std::tuple{L"act_main", L"layoutId", L"lay_main"}, std::tuple{L"act_second", L"layoutId", L"lay_second"},
          std::tuple{L"act_feed", L"feedLayoutId", L"lay_second"}})
    {
        // The size is read before the new action is added, which numbers the actions 0, 1 and 2.
        input.actions.push_back(
            Testing::SceneSwitchAction(id, static_cast<std::int64_t>(input.actions.size()), key, layout));
    }
    TriggerRecord trigger;
    // The trigger is normalised against the snapshot in which all three layouts exist, and stored
    // before Start checks the whole.
    ASSERT_TRUE(Succeeds(NormalizeTrigger(snapshot_, input, trigger, input.id)));
    snapshot_.triggers.push_back(trigger);
    Start();

    ASSERT_TRUE(Succeeds(session_.DeleteLayout(L"lay_second")));
    const DomainSnapshot state = State();
    // The trigger itself stays, with only the action that names "lay_main".
    ASSERT_EQ(state.triggers.size(), 1u);
    ASSERT_EQ(state.triggers[0].actions.size(), 1u);
    EXPECT_EQ(state.triggers[0].actions[0].id, L"act_main");
}

TEST_F(LayoutEdits, ActivatingALayoutClearsEveryOtherFlag)
{
    Start();
    ASSERT_TRUE(Succeeds(session_.SetActiveLayout(L"lay_third")));
    EXPECT_EQ(ActiveLayouts(State()), std::vector<std::wstring>{L"lay_third"});
    // Activating the layout that is already active succeeds and keeps it as the only active one.
    ASSERT_TRUE(Succeeds(session_.SetActiveLayout(L"lay_third")));
    EXPECT_EQ(ActiveLayouts(State()), std::vector<std::wstring>{L"lay_third"});
    ASSERT_TRUE(Succeeds(session_.SetActiveLayout(L"lay_main")));
    // Back at "lay_main", the whole state has to match the start, so activation leaves no traces
    // apart from the flags.
    EXPECT_EQ(State(), Testing::HandedOut(snapshot_));
}

TEST_F(LayoutEdits, OnlyALayoutOfTheActiveCollectionCanBeActivated)
{
    Start();
    // The layout exists, so this is a conflict and not a missing layout: its collection is not the
    // active one.
    EXPECT_TRUE(FailsWith(session_.SetActiveLayout(L"lay_foreign"), kConflict, Generic(kConflict)));
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(FailsWith(session_.SetActiveLayout(L"lay_none"), kMissing, Generic(kMissing)));
    EXPECT_TRUE(Unchanged());
    // An empty id is treated as an unknown layout here, while setting destinations refuses a blank
    // id as invalid.
    EXPECT_TRUE(FailsWith(session_.SetActiveLayout(L""), kMissing, Generic(kMissing)));
    EXPECT_TRUE(Unchanged());
}

// Adds profiles to choose from. "outp_live" and "outp_live_again" differ only in the case of the
// url scheme, "outp_live_elsewhere" has another host, and "outp_foreign" belongs to the other
// collection.
class LayoutDestinations : public LayoutEdits
{
protected:
    LayoutDestinations()
    {
        AddProfile(L"outp_srt", L"col_main", static_cast<std::int32_t>(OutputProfileKind::Srt));
        AddProfile(L"outp_live", L"col_main", static_cast<std::int32_t>(OutputProfileKind::Broadcast),
                   L"rtmp://ingest.example.net/live");
        AddProfile(L"outp_live_again", L"col_main", static_cast<std::int32_t>(OutputProfileKind::Broadcast),
                   L"RTMP://ingest.example.net/live");
        AddProfile(L"outp_live_elsewhere", L"col_main", static_cast<std::int32_t>(OutputProfileKind::Broadcast),
                   L"rtmp://other.example.net/live");
        AddProfile(L"outp_foreign", L"col_other", static_cast<std::int32_t>(OutputProfileKind::Srt));
        // The active layout starts with one destination, so a refused call has a previous list
        // that it could damage.
        snapshot_.layouts.front().destination_profile_ids = {L"outp_live"};
    }

    std::vector<std::wstring> Destinations(std::wstring_view layout = L"lay_main") const
    {
        // The list is returned by value, so it stays usable after the snapshot it was read from is
        // gone.
        return Layout(State(), layout)->destination_profile_ids;
    }
};

TEST_F(LayoutDestinations, IdsAreTrimmedAndRepeatsAndBlanksDropped)
{
    Start();
    // The layout id is trimmed too. Of the six entries, the second "outp_srt" and the two blank
    // ones are dropped, and the remaining three keep the order in which they first appear.
    // "outp_live" is already used by "lay_main", which is no conflict, as another layout may have
    // the same destination.
    ASSERT_TRUE(Succeeds(session_.SetLayoutDestinationProfiles(
        L" lay_second\t", {L" outp_srt", L"outp_live_elsewhere", L"outp_srt", L"", L"  ", L"outp_live"})));
    EXPECT_EQ(Destinations(L"lay_second"),
              (std::vector<std::wstring>{L"outp_srt", L"outp_live_elsewhere", L"outp_live"}));
    // The other layouts keep theirs.
    EXPECT_EQ(Destinations(), std::vector<std::wstring>{L"outp_live"});

    // An empty list is a valid request and removes all destinations.
    ASSERT_TRUE(Succeeds(session_.SetLayoutDestinationProfiles(L"lay_main", {})));
    EXPECT_TRUE(Destinations().empty());
}

TEST_F(LayoutDestinations, ARefusedListLeavesThePreviousOneInPlace)
{
    Start();
    // In the third row the good profile comes first and must not be stored on its own when the
    // second one is missing. In the last row the two broadcast profiles count as the same
    // destination although their urls differ in case, and although another profile stands between
    // them.
    const struct
    {
        const char* what;
        const wchar_t* layout;
        std::vector<std::wstring> ids;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"blank layout id", L" \t", {L"outp_srt"}, kInvalid, Generic(kInvalid)},
        {"unknown layout", L"lay_none", {L"outp_srt"}, kMissing, Generic(kMissing)},
        {"missing profile after a good one", L"lay_main", {L"outp_srt", L"outp_none"}, kMissing, Generic(kMissing)},
        {"profile of another collection", L"lay_main", {L"outp_foreign"}, kConflict, Generic(kConflict)},
        {"same broadcast destination",
         L"lay_main",
         {L"outp_live", L"outp_srt", L"outp_live_again"},
         kConflict,
         L"broadcast.destination.duplicate"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(FailsWith(session_.SetLayoutDestinationProfiles(c.layout, c.ids), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
}

} // namespace
} // namespace Orvex::Native::Core
