/*
 * Checks the editing, deletion and refresh of render profiles and of the custom preset options
 * they refer to. A test prepares the fixture's snapshot_, loads it into session_, calls the
 * session and then reads State() or asks Unchanged(). Changes made to snapshot_ after loading do
 * not count until it is loaded again, which is why some tests load more than once. A refused call
 * has to leave the state as it was and, where there is an output argument, clear it.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/workspace/RenderProfileEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Bad input, a clash with existing state and an unknown id are told apart by these three codes.
constexpr CoreErrorCode kInvalid = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kConflict = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kMissing = CoreErrorCode::NotFound;

constexpr wchar_t kCustomResize[] = L"resize-policy-custom_mine";
// The same text describes the custom option and, in the last test, the direct settings of a layout
// and a profile.
constexpr wchar_t kResizeDetails[] = L"Output resize policy: Fit, Bicubic scaling.";

// Sets id and name alone. Tests also use it for expected values, where the remaining fields must
// equal the defaults of the record.
RenderProfileRecord Custom(const wchar_t* id, const wchar_t* name)
{
    RenderProfileRecord profile;
    profile.id = id;
    profile.name = name;
    return profile;
}

// The built-in "render-default-active-layout" (first in the seed catalog), then the
// custom "render_mine" "Streaming"; one custom resize policy.
class RenderProfiles : public Testing::SessionTest
{
protected:
    // The custom profile is appended after the built-in one, so tests can reach it at index 1. The
    // custom option is of kind 6, the resize policies.
    RenderProfiles()
    {
        snapshot_.render_profiles.push_back(Custom(L"render_mine", L"Streaming"));
        CustomLayoutPresetRecord resize;
        resize.kind = 6;
        resize.id = kCustomResize;
        resize.name = L"My fit";
        resize.details = kResizeDetails;
        snapshot_.custom_layout_presets.push_back(resize);
    }

    // Keeps the stored order, so a comparison checks positions as well as membership.
    static std::vector<std::wstring> Ids(const DomainSnapshot& state)
    {
        std::vector<std::wstring> ids;
        for (const RenderProfileRecord& profile : state.render_profiles)
        {
            ids.push_back(profile.id);
        }
        return ids;
    }

    // The returned reference points into the vector and is valid until the next output is added.
    // Callers use it at once to set one more field.
    OutputProfileRecord& AddOutput(const wchar_t* id, std::int32_t mode)
    {
        OutputProfileRecord output;
        output.id = id;
        output.collection_id = L"col_main";
        output.render_settings_mode = mode;
        snapshot_.output_profiles.push_back(output);
        return snapshot_.output_profiles.back();
    }
};

TEST_F(RenderProfiles, BuiltInProfilesCannotBeEditedOrDeleted)
{
    const RenderProfileRecord& builtIn = snapshot_.render_profiles.front();
    ASSERT_TRUE(builtIn.is_built_in);
    ASSERT_EQ(builtIn.id, kDefaultRenderProfileId);
    EXPECT_TRUE(FailsWith(WorkspaceSession::ValidateRenderProfileEdit(builtIn), kConflict,
                          L"native.9cb0d8e6c34951f1"));
    EXPECT_TRUE(Succeeds(WorkspaceSession::ValidateRenderProfileEdit(snapshot_.render_profiles[1])));

    // Either sign of a built-in profile is enough to refuse the deletion. The first copy keeps the
    // built-in id without the flag, the second has the flag on a custom id.
    RenderProfileRecord unflagged = builtIn;
    unflagged.is_built_in = false;
    RenderProfileRecord flagged = snapshot_.render_profiles[1];
    flagged.is_built_in = true;
    // std::as_const gives all three pointers the same const type, which the braced list needs to
    // have one element type.
    for (const RenderProfileRecord* profile : {&builtIn, &std::as_const(unflagged), &std::as_const(flagged)})
    {
        EXPECT_TRUE(FailsWith(WorkspaceSession::ValidateRenderProfileDelete(snapshot_, *profile), kConflict,
                              L"native.1120a25d4b054733"));
    }
    Load();
    EXPECT_TRUE(FailsWith(session_.DeleteRenderProfile(kDefaultRenderProfileId), kConflict,
                          L"native.1120a25d4b054733"));
    RenderProfileRecord out;
    RenderProfileRecord edit = builtIn;
    edit.name = L"Mine now";
    EXPECT_TRUE(FailsWith(session_.UpsertRenderProfile(edit, out), kConflict, L"native.9cb0d8e6c34951f1"));
    EXPECT_EQ(out, RenderProfileRecord{});
    EXPECT_TRUE(Unchanged());
}

TEST_F(RenderProfiles, OnlyAnOutputInSavedProfileModeBlocksTheDeletion)
{
    // An output may still carry a profile id from another mode. The id counts as a use only while
    // the output is in saved profile mode.
    const struct
    {
        const char* name;
        std::int32_t mode;
        const wchar_t* profileId;
        bool blocks;
    } cases[] = {
        {"saved profile mode", kOutputRenderSavedProfile, L"render_mine", true},
        {"active layout mode", kOutputRenderActiveLayout, L"render_mine", false},
        {"custom preset mode", kOutputRenderDirectSettings, L"render_mine", false},
        {"another profile", kOutputRenderSavedProfile, L"render_other", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps the output of one case from blocking the next.
        DomainSnapshot snapshot = snapshot_;
        OutputProfileRecord output;
        output.render_settings_mode = c.mode;
        output.render_profile_id = c.profileId;
        snapshot.output_profiles.push_back(output);
        const CoreResult result = WorkspaceSession::ValidateRenderProfileDelete(snapshot, snapshot.render_profiles[1]);
        if (c.blocks)
        {
            EXPECT_TRUE(FailsWith(result, kConflict, L"native.fda89156fa73aa11"));
        }
        else
        {
            EXPECT_TRUE(Succeeds(result));
        }
    }
}

TEST_F(RenderProfiles, DeletionRemovesTheProfileOrRefusesWithNothingChanged)
{
    snapshot_.render_profiles.push_back(Custom(L"render_last", L"Last"));
    // This output makes render_last a profile in use, while render_mine stays free to delete.
    AddOutput(L"outp_saved", kOutputRenderSavedProfile).render_profile_id = L"render_last";
    Load();
    const struct
    {
        const wchar_t* id;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"  ", kInvalid, Generic(kInvalid)},
        {L"render_none", kMissing, Generic(kMissing)},
        {L"RENDER_MINE", kMissing, Generic(kMissing)},
        {L" render_last ", kConflict, L"native.fda89156fa73aa11"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.code));
        EXPECT_TRUE(FailsWith(session_.DeleteRenderProfile(c.id), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
    // Without outputs nothing refers to render_last any more. The call then deletes render_mine
    // and must leave its neighbours in order.
    snapshot_.output_profiles.clear();
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteRenderProfile(L"\trender_mine ")));
    EXPECT_EQ(Ids(State()), (std::vector<std::wstring>{kDefaultRenderProfileId, L"render_last"}));
}

TEST_F(RenderProfiles, UpsertStoresAPlainCustomProfile)
{
    LoadValid();
    // The blank id asks for a new one. The fields set below, from the default flag to the quality
    // tier, are metadata that a custom profile must not keep.
    RenderProfileRecord input = Custom(L"  ", L"  Archive ");
    input.is_default = true;
    input.is_built_in = true;
    input.scope = 2;
    input.target_output_kind = 2;
    input.target_subtype = L"Twitch";
    input.quality_tier = 3;
    input.resize_policy_id = L" resize-policy-stretch ";
    RenderProfileRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertRenderProfile(input, out)));
    // rfind with position 0 can match at the very start alone, so this tests for the prefix.
    EXPECT_EQ(out.id.rfind(L"render_", 0), 0u);
    RenderProfileRecord expected = Custom(L"", L"Archive");
    // The generated id cannot be known in advance, so it is copied over. All other fields are
    // compared with a plain profile named Archive.
    expected.id = out.id;
    EXPECT_EQ(out, expected);

    const DomainSnapshot state = State();
    EXPECT_EQ(Ids(state), (std::vector<std::wstring>{kDefaultRenderProfileId, L"render_mine", out.id}));
    EXPECT_EQ(state.render_profiles.back(), out);
}

TEST_F(RenderProfiles, AReplacedProfileKeepsItsPlace)
{
    snapshot_.render_profiles.push_back(Custom(L"render_last", L"Last"));
    LoadValid();
    // The new name differs from the stored Streaming in case alone. It is no conflict, because a
    // profile is not compared with itself.
    RenderProfileRecord edit = Custom(L" render_mine ", L"streaming");
    edit.resize_policy_id = kCustomResize;
    RenderProfileRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertRenderProfile(edit, out)));
    EXPECT_EQ(out.id, L"render_mine");
    const DomainSnapshot state = State();
    EXPECT_EQ(Ids(state), (std::vector<std::wstring>{kDefaultRenderProfileId, L"render_mine", L"render_last"}));
    EXPECT_EQ(state.render_profiles[1], out);
    EXPECT_EQ(state.render_profiles[1].resize_policy_id, kCustomResize);

    // An unknown id is stored under that id.
    ASSERT_TRUE(Succeeds(session_.UpsertRenderProfile(Custom(L" render_given", L"Given"), out)));
    EXPECT_EQ(State().render_profiles.back().id, L"render_given");
}

TEST_F(RenderProfiles, RefusedUpsertsChangeNothing)
{
    LoadValid();
    const std::wstring seedName = BuildSeedRenderProfileCatalog().front().name;
    // The profile is taken by value, so each case changes its own copy of the base.
    const auto with = [](RenderProfileRecord profile, const std::function<void(RenderProfileRecord&)>& change)
    {
        change(profile);
        return profile;
    };
    const RenderProfileRecord base = Custom(L"", L"Other");
    const struct
    {
        const char* name;
        RenderProfileRecord input;
        CoreErrorCode code;
    } cases[] = {
        {"blank name", with(base, [](auto& p) { p.name = L" \t"; }), kInvalid},
        {"name of another in other case", with(base, [](auto& p) { p.name = L"STREAMING"; }), kConflict},
        {"name of a built-in", with(base, [&](auto& p) { p.name = seedName; }), kConflict},
        {"blank preset id", with(base, [](auto& p) { p.codec_profile_id = L" "; }), kInvalid},
        {"unknown preset id", with(base, [](auto& p) { p.audio_preset_id = L"audio-nowhere"; }), kInvalid},
        {"preset of another kind", with(base, [](auto& p) { p.video_preset_id = kCustomResize; }), kInvalid},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The output starts as a filled record, so the check that it comes back empty proves that
        // the refused call cleared it.
        RenderProfileRecord out = snapshot_.render_profiles[1];
        EXPECT_TRUE(FailsWith(session_.UpsertRenderProfile(c.input, out), c.code, Generic(c.code)));
        EXPECT_EQ(out, RenderProfileRecord{});
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(RenderProfiles, NormalisationKeepsTheMetadataOfBuiltInProfilesOnly)
{
    // The id is moved from the record to the argument below. That shows that a given id argument
    // is trimmed and wins over the id in the record.
    RenderProfileRecord seed = BuildSeedRenderProfileCatalog().back();
    seed.name = L" " + seed.name + L" ";
    RenderProfileRecord kept;
    const std::wstring seedId = seed.id;
    seed.id = L"render_ignored";
    ASSERT_TRUE(Succeeds(NormalizeRenderProfile(snapshot_, seed, L" " + seedId + L" ", true, kept)));
    EXPECT_EQ(kept.id, seedId);
    EXPECT_TRUE(kept.is_built_in);
    EXPECT_EQ(kept.is_default, seed.is_default);
    EXPECT_EQ(kept.scope, seed.scope);
    EXPECT_EQ(kept.target_output_kind, seed.target_output_kind);
    EXPECT_EQ(kept.target_subtype, seed.target_subtype);
    EXPECT_EQ(kept.quality_tier, seed.quality_tier);

    // Sets the flag so that its removal can be seen, whatever the seed had.
    seed.is_default = true;
    RenderProfileRecord plain;
    // An empty id argument falls back to the id of the record. The false flag makes this a custom
    // profile, so its metadata goes back to defaults, with output kind 1 instead of 0.
    ASSERT_TRUE(Succeeds(NormalizeRenderProfile(snapshot_, seed, L"", false, plain)));
    EXPECT_EQ(plain.id, L"render_ignored");
    EXPECT_FALSE(plain.is_built_in);
    EXPECT_FALSE(plain.is_default);
    EXPECT_EQ(plain.scope, 0);
    EXPECT_EQ(plain.target_output_kind, 1);
    EXPECT_TRUE(plain.target_subtype.empty());
    EXPECT_EQ(plain.quality_tier, 0);
}

TEST_F(RenderProfiles, RefreshRewritesBuiltInProfilesInPlaceAndAppendsNewSeeds)
{
    // Changes a built-in profile behind the session's back, so the refresh has something to
    // restore.
    snapshot_.render_profiles[0].name = L"Renamed by hand";
    LoadValid();
    std::wstring message = L"stale";
    ASSERT_TRUE(Succeeds(session_.RefreshDefaultRenderProfiles(message)));
    EXPECT_EQ(message, L"Default output presets were refreshed.");

    const std::vector<RenderProfileRecord> seeds = BuildSeedRenderProfileCatalog();
    const DomainSnapshot state = State();
    // The extra one is the custom profile, which the refresh must not touch.
    ASSERT_EQ(state.render_profiles.size(), seeds.size() + 1);
    EXPECT_EQ(state.render_profiles[0], seeds[0]);
    EXPECT_EQ(state.render_profiles[1], snapshot_.render_profiles[1]);
    // Seed 0 was already stored at index 0 and the custom profile holds index 1. The remaining
    // seeds are appended after it, so seed 1 lands at index 2.
    for (std::size_t i = 1; i < seeds.size(); ++i)
    {
        EXPECT_EQ(state.render_profiles[i + 1].id, seeds[i].id);
    }
    // A second refresh finds nothing to change.
    ASSERT_TRUE(Succeeds(session_.RefreshDefaultRenderProfiles(message)));
    EXPECT_EQ(State(), state);
}

TEST_F(RenderProfiles, ACustomProfileWithASeedNameMakesTheRefreshFail)
{
    // The refresh has to add the last seed, whose name the custom profile now takes. It fails as a
    // whole instead of adding the other seeds.
    snapshot_.render_profiles[1].name = BuildSeedRenderProfileCatalog().back().name;
    LoadValid();
    std::wstring message = L"stale";
    EXPECT_TRUE(FailsWith(session_.RefreshDefaultRenderProfiles(message), kConflict, Generic(kConflict)));
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(Unchanged());
}

// Adds nothing to the fixture. It gives the option tests a suite name of their own.
class LayoutPresetOptions : public RenderProfiles
{
};

TEST_F(LayoutPresetOptions, UpsertCreatesAndReplacesCustomOptions)
{
    LoadValid();
    CustomLayoutPresetRecord video;
    video.kind = 2;
    // A blank id makes the call create an option, with an id whose prefix follows from the kind.
    video.id = L" \t";
    video.name = L" Big ";
    video.details = L"Video preset: 3840 x 2160, 30 fps, 20000 kbps, keyframe 2s, CBR.";
    video.width = 3840;
    video.height = 2160;
    video.frame_rate = 30;
    CustomLayoutPresetRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertLayoutPresetOption(video, out)));
    EXPECT_EQ(out.id.rfind(L"video-custom_", 0), 0u);
    EXPECT_EQ(out.name, L"Big");
    // Compared with the replaced resize option below, which does get layout type 5.
    EXPECT_NE(out.layout_type, 5);

    CustomLayoutPresetRecord resize = snapshot_.custom_layout_presets[0];
    resize.id = L" resize-policy-custom_mine ";
    resize.name = L"My fit renamed";
    // A resize policy has no size, so this width must be dropped and come back as 0.
    resize.width = 640;
    CustomLayoutPresetRecord replaced;
    ASSERT_TRUE(Succeeds(session_.UpsertLayoutPresetOption(resize, replaced)));
    EXPECT_EQ(replaced.id, kCustomResize);
    EXPECT_EQ(replaced.width, 0);
    EXPECT_EQ(replaced.layout_type, 5);

    const DomainSnapshot state = State();
    ASSERT_EQ(state.custom_layout_presets.size(), 2u);
    // The replaced option keeps index 0, although the video option was stored before the
    // replacement. New options go to the end.
    EXPECT_EQ(state.custom_layout_presets[0], replaced);
    EXPECT_EQ(state.custom_layout_presets[1], out);
}

TEST_F(LayoutPresetOptions, RefusedUpsertsChangeNothing)
{
    LoadValid();
    // The base is a valid option of kind 3, so each case fails through its own change.
    CustomLayoutPresetRecord base;
    base.kind = 3;
    base.name = L"Voice";
    base.details = L"anything";
    const auto with = [&](const std::function<void(CustomLayoutPresetRecord&)>& change)
    {
        CustomLayoutPresetRecord record = base;
        change(record);
        return record;
    };
    const struct
    {
        const char* name;
        CustomLayoutPresetRecord input;
        CoreErrorCode code;
    } cases[] = {
        {"layout type kind", with([](auto& r) { r.kind = 1; }), kInvalid},
        {"unknown kind", with([](auto& r) { r.kind = 7; }), kInvalid},
        {"blank details", with([](auto& r) { r.details = L" "; }), kInvalid},
        {"video without size", with([](auto& r) { r.kind = 2; }), kInvalid},
        {"built-in id", with([](auto& r) { r.id = L"audio-default-aac-48khz-stereo-160k"; }), kConflict},
        {"name of another custom option", with([](auto& r) { r.kind = 6; r.name = L"MY FIT"; }), kConflict},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CustomLayoutPresetRecord out = snapshot_.custom_layout_presets[0];
        EXPECT_TRUE(FailsWith(session_.UpsertLayoutPresetOption(c.input, out), c.code, Generic(c.code)));
        EXPECT_EQ(out, CustomLayoutPresetRecord{});
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(LayoutPresetOptions, DeletionChecksRunInOrder)
{
    // The option is used by everything at once, so each refusal shows which check ran first.
    snapshot_.layouts[0].resize_policy_id = kCustomResize;
    snapshot_.render_profiles[1].resize_policy_id = kCustomResize;
    AddOutput(L"outp_custom", kOutputRenderDirectSettings).resize_policy_id = kCustomResize;
    Load();
    const struct
    {
        const char* name;
        std::int32_t kind;
        const wchar_t* id;
        CoreErrorCode code;
        // The code and text identify the check that refused. For example, a built-in id under kind
        // 1 gives the generic invalid text instead of the built-in one, so the kind is checked
        // first.
        std::wstring text;
    } cases[] = {
        {"kind before id", 1, L" ", kInvalid, Generic(kInvalid)},
        {"kind before built-in", 1, L"video-layout-hd30", kInvalid, Generic(kInvalid)},
        {"kind 7", 7, kCustomResize, kInvalid, Generic(kInvalid)},
        {"blank id", 6, L"\t", kInvalid, Generic(kInvalid)},
        {"built-in", 2, L" video-layout-hd30 ", kConflict, L"native.108161c951929272"},
        {"other kind", 5, kCustomResize, kMissing, Generic(kMissing)},
        {"layout first", 6, kCustomResize, kConflict, L"native.0c568f23fde09d6f"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.DeleteLayoutPresetOption(c.kind, c.id), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
    // Uses are removed one by one to reach the next check: without the layout the render profile
    // refuses, and without that the output does.
    snapshot_.layouts[0].resize_policy_id = kDefaultLayoutResizePolicyId;
    Load();
    EXPECT_TRUE(FailsWith(session_.DeleteLayoutPresetOption(6, kCustomResize), kConflict, L"native.02a090e4620b2163"));
    snapshot_.render_profiles[1].resize_policy_id = kDefaultLayoutResizePolicyId;
    Load();
    EXPECT_TRUE(FailsWith(session_.DeleteLayoutPresetOption(6, kCustomResize), kConflict, L"native.8dd4d1aab6732ad4"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(LayoutPresetOptions, NamesOverriddenByDirectSettingsOrOtherOutputModesDoNotCount)
{
    LayoutRecord& layout = snapshot_.layouts[0];
    layout.resize_policy_id = kCustomResize;
    // With this section set, the layout takes its resize settings from resize_details. The named
    // policy is overridden and no longer counts as a use.
    layout.sections = kDirectRenderResizeSection;
    layout.resize_details = kResizeDetails;
    RenderProfileRecord& profile = snapshot_.render_profiles[1];
    profile.resize_policy_id = kCustomResize;
    profile.sections = kDirectRenderResizeSection;
    profile.resize_details = kResizeDetails;
    for (const std::int32_t mode : {kOutputRenderActiveLayout, kOutputRenderSavedProfile})
    {
        SCOPED_TRACE(mode);
        // The copy is put back at the end of each pass, so the second mode is not tested with the
        // output of the first still present.
        DomainSnapshot saved = snapshot_;
        AddOutput(L"outp_other_mode", mode).resize_policy_id = kCustomResize;
        Load();
        const CoreResult result = session_.DeleteLayoutPresetOption(6, kCustomResize);
        // The loop rules out the three refusals for an option in use, and does not claim that the
        // deletion succeeds.
        EXPECT_NE(result.messageKey, L"native.8dd4d1aab6732ad4");
        EXPECT_NE(result.messageKey, L"native.0c568f23fde09d6f");
        EXPECT_NE(result.messageKey, L"native.02a090e4620b2163");
        snapshot_ = saved;
    }
    // The added outputs are gone by now, but the layout and the profile still name the option. The
    // deletion succeeds all the same.
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteLayoutPresetOption(6, L" resize-policy-custom_mine ")));
    EXPECT_TRUE(State().custom_layout_presets.empty());
}

} // namespace
} // namespace Orvex::Native::Core
