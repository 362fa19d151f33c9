// Render profiles and custom layout preset options through the core session: the
// merging upserts, the Designer selection that blocks a preset's deletion and the
// refresh before opening.

#include "tests/core/core_session_fixture.h"

#include "runtime/core/workspace/rules/RenderProfileRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// The size and frame rate in this text are repeated as numbers in the records that use it. The
// merge tests check that text and numbers are kept or dropped together.
constexpr wchar_t kVideoDetails[] = L"Video preset: 3840 x 2160, 30 fps, 20000 kbps, keyframe 2s, CBR.";
constexpr wchar_t kResizeDetails[] = L"Output resize policy: Fit, Bicubic scaling.";
// Differs from the base profile's audio preset (48 kHz, 160k), so a merge that ignored the given
// value would be noticed.
constexpr wchar_t kOtherAudio[] = L"audio-default-aac-441khz-stereo-128k";

// The minimal workspace with "render_mine" (direct video and resize sections) and a
// custom video preset "video-custom_big".
DomainSnapshot RenderWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    RenderProfileRecord mine;
    mine.id = L"render_mine";
    mine.name = L"Streaming";
    // The sections are bit flags. Each marks a part whose details are written in the profile
    // itself and not taken from a preset, so the details and sizes set below belong to these two
    // bits.
    mine.sections = kDirectRenderVideoSection | kDirectRenderResizeSection;
    mine.video_details = kVideoDetails;
    mine.width = 3840;
    mine.height = 2160;
    mine.frame_rate = 30;
    mine.resize_details = kResizeDetails;
    snapshot.render_profiles.push_back(mine);

    CustomLayoutPresetRecord video;
    // A preset is found by kind and id together; the tests below use kind 2 with this id, and the
    // same id under kind 3 is not found.
    video.kind = 2;
    video.id = L"video-custom_big";
    video.name = L"Big";
    video.details = kVideoDetails;
    video.width = 3840;
    video.height = 2160;
    video.frame_rate = 30;
    CustomLayoutPresetRecord normalized;
    // Runs before the preset is added, so it is checked against a workspace that does not contain
    // it yet. The function returns a value and cannot use ASSERT, so a bad seed is reported by an
    // exception.
    if (NormalizeCustomLayoutPreset(snapshot, video, video.id, normalized).Failed())
    {
        throw std::logic_error("the seeded preset is not valid");
    }
    snapshot.custom_layout_presets.push_back(normalized);
    return snapshot;
}

class CoreRenderProfileTest : public CoreSessionTest
{
protected:
    void SetUp() override { OpenSeeded(RenderWorkspace()); }

    // Returns a copy, so the result stays valid when the workspace changes. An unknown id gives a
    // default record, which already carries default preset ids; a test should therefore check a
    // field that tells the two apart.
    RenderProfileRecord Stored(const std::wstring& id) const
    {
        const DomainSnapshot state = *core_->AcquireDomainState();
        const auto found = std::find_if(state.render_profiles.begin(), state.render_profiles.end(),
                                        [&](const RenderProfileRecord& profile) { return profile.id == id; });
        return found == state.render_profiles.end() ? RenderProfileRecord() : *found;
    }
};

TEST_F(CoreRenderProfileTest, AMergedNewProfileStartsFromTheBaseProfile)
{
    // No id is given, which asks for a new profile, in contrast to an unknown id, which is refused
    // as NotFound.
    RenderProfileRecord given;
    given.name = L"Named only";
    // The scope, output kind, tier and default flag get unusual values on purpose: the merge must
    // not take them over, and the checks at the end expect 0, 1, 0 and false.
    given.scope = 3;
    given.target_output_kind = 2;
    given.quality_tier = 4;
    given.is_default = true;
    // A default record carries the default preset ids; only the name is given here.
    for (std::wstring* id : {&given.video_preset_id, &given.audio_preset_id, &given.codec_profile_id,
                             &given.video_color_profile_id, &given.resize_policy_id})
    {
        // In a merge an empty preset id means "not given". Without this loop the record's own
        // defaults would count as given values, and the test could not show that the base profile
        // supplies them.
        id->clear();
    }
    RenderProfileRecord stored;
    // The last argument switches the merge on. The result is then read back from the workspace by
    // its new id, not from the returned record.
    ASSERT_TRUE(Succeeds(core_->UpsertRenderProfile(given, stored, true)));
    const RenderProfileRecord profile = Stored(stored.id);
    EXPECT_FALSE(profile.id.empty());
    EXPECT_EQ(profile.name, L"Named only");
    EXPECT_EQ(profile.video_preset_id, L"video-layout-hd30");
    EXPECT_EQ(profile.audio_preset_id, L"audio-default-aac-48khz-stereo-160k");
    EXPECT_EQ(profile.codec_profile_id, L"codec-h264-aac-live");
    EXPECT_EQ(profile.video_color_profile_id, L"video-color-sdr-rec709-limited");
    EXPECT_EQ(profile.resize_policy_id, L"resize-policy-stretch");
    EXPECT_EQ(profile.sections, 0u);
    EXPECT_EQ(profile.scope, 0);
    EXPECT_EQ(profile.target_output_kind, 1);
    EXPECT_EQ(profile.quality_tier, 0);
    EXPECT_FALSE(profile.is_default);
}

TEST_F(CoreRenderProfileTest, AMergeOverlaysOnlyWhatIsGiven)
{
    RenderProfileRecord given;
    given.id = L"render_mine";
    // Only the video and audio presets are given. The name is left blank as well, so "Streaming"
    // has to come from the stored profile.
    given.video_preset_id = L"video-layout-hd30";
    given.audio_preset_id = kOtherAudio;
    given.codec_profile_id.clear();
    given.video_color_profile_id.clear();
    given.resize_policy_id.clear();
    given.scope = 3;
    given.quality_tier = 7;
    RenderProfileRecord stored;
    ASSERT_TRUE(Succeeds(core_->UpsertRenderProfile(given, stored, true)));

    const RenderProfileRecord profile = Stored(L"render_mine");
    EXPECT_EQ(profile.name, L"Streaming");
    EXPECT_EQ(profile.audio_preset_id, kOtherAudio);
    // The given video preset replaces the direct video section.
    EXPECT_EQ(profile.sections, kDirectRenderResizeSection);
    // The video details, width and frame rate leave with the section bit. The resize section was
    // not touched by the given record and keeps its text.
    EXPECT_TRUE(profile.video_details.empty());
    EXPECT_EQ(profile.width, 0u);
    EXPECT_EQ(profile.frame_rate, 0u);
    EXPECT_EQ(profile.resize_details, kResizeDetails);
    // The given scope 3 and tier 7 are dropped for an existing profile too.
    EXPECT_EQ(profile.scope, 0);
    EXPECT_EQ(profile.quality_tier, 0);
    // Reads the row itself, which shows that the merged record reached the database and not just
    // the workspace in memory.
    EXPECT_EQ(Value("SELECT audio_preset_id FROM core_render_profiles WHERE id = 'render_mine';"),
              "audio-default-aac-441khz-stereo-128k");

    // A given direct section comes in over the stored preset.
    RenderProfileRecord direct;
    direct.id = L"render_mine";
    // Cleared again so that the direct section is the only thing given; a default video preset id
    // left in place would count as a given preset beside it.
    for (std::wstring* id : {&direct.video_preset_id, &direct.audio_preset_id, &direct.codec_profile_id,
                             &direct.video_color_profile_id, &direct.resize_policy_id})
    {
        id->clear();
    }
    direct.sections = kDirectRenderVideoSection;
    direct.video_details = kVideoDetails;
    direct.width = 3840;
    direct.height = 2160;
    direct.frame_rate = 30;
    ASSERT_TRUE(Succeeds(core_->UpsertRenderProfile(direct, stored, true)));
    const RenderProfileRecord again = Stored(L"render_mine");
    // The given video bit is added to the stored resize bit and does not replace it. The audio
    // preset checked below comes from the first merge, so the second one built on its result.
    EXPECT_EQ(again.sections, kDirectRenderVideoSection | kDirectRenderResizeSection);
    EXPECT_EQ(again.height, 2160u);
    EXPECT_EQ(again.audio_preset_id, kOtherAudio);
}

TEST_F(CoreRenderProfileTest, MergesOfUnknownRecordsChangeNothing)
{
    // Kept for comparison: after both refusals the published domain must still equal this one, and
    // the undo history must still be empty.
    const auto published = core_->ReadPublishedDomain();
    RenderProfileRecord profile;
    profile.id = L"render_missing";
    RenderProfileRecord storedProfile;
    EXPECT_TRUE(FailsWith(core_->UpsertRenderProfile(profile, storedProfile, true), CoreErrorCode::NotFound,
                          L"automation.renderProfile.unavailable.CoreSession.UpsertRenderProfile"));

    CustomLayoutPresetRecord preset;
    // The id exists, but under kind 2. Asking for kind 3 must therefore fail and not fall back to
    // the video preset.
    preset.kind = 3;
    preset.id = L"video-custom_big";
    CustomLayoutPresetRecord storedPreset;
    EXPECT_TRUE(FailsWith(core_->UpsertLayoutPresetOption(preset, storedPreset, true), CoreErrorCode::NotFound,
                          L"automation.componentPreset.unavailable.CoreSession.UpsertLayoutPresetOption"));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreRenderProfileTest, AMergedPresetKeepsTheStoredDetailsWithTheirDimensions)
{
    CustomLayoutPresetRecord given;
    given.kind = 2;
    given.id = L"video-custom_big";
    // The size is given without details. Taking it over would pair 1280 x 720 at 60 fps with a
    // stored text that says 3840 x 2160 at 30 fps, so the stored numbers win along with the text.
    given.width = 1280;
    given.height = 720;
    given.frame_rate = 60;
    CustomLayoutPresetRecord stored;
    ASSERT_TRUE(Succeeds(core_->UpsertLayoutPresetOption(given, stored, true)));
    EXPECT_EQ(stored.name, L"Big");
    EXPECT_EQ(stored.details, kVideoDetails);
    EXPECT_EQ(stored.width, 3840);
    EXPECT_EQ(stored.height, 2160);
    EXPECT_EQ(stored.frame_rate, 30);

    // Without the merge the given preset stands as it is (and is refused: no details).
    const CoreResult plain = core_->UpsertLayoutPresetOption(given, stored, false);
    EXPECT_EQ(plain.code, CoreErrorCode::InvalidArgument);
    // The merge added one undo step and the refused plain upsert added none.
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreRenderProfileTest, APresetTheDesignerSelectsCannotBeDeleted)
{
    // The Designer's choice is a setting and not part of the workspace, so the delete has to
    // consult the settings before it removes the preset.
    ASSERT_TRUE(Succeeds(core_->SetSettingValue(L"designer.videoPresetId", SettingValue::Text(L"video-custom_big"))));
    ASSERT_TRUE(Succeeds(core_->CommitSettings()));
    const CoreResult refused = core_->DeleteLayoutPresetOption(2, L"video-custom_big");
    EXPECT_TRUE(FailsWith(refused, CoreErrorCode::InvalidState, L"native.2a32128be8d62cb4"));
    EXPECT_EQ(core_->AcquireDomainState()->custom_layout_presets.size(), 1u);

    // Selecting another preset lifts the block: the same delete now succeeds and removes the
    // preset from both the workspace and the table.
    ASSERT_TRUE(Succeeds(core_->SetSettingValue(L"designer.videoPresetId", SettingValue::Text(L"video-designer-hd30"))));
    ASSERT_TRUE(Succeeds(core_->CommitSettings()));
    ASSERT_TRUE(Succeeds(core_->DeleteLayoutPresetOption(2, L"video-custom_big")));
    EXPECT_TRUE(core_->AcquireDomainState()->custom_layout_presets.empty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_custom_layout_presets;"), "0");
}

TEST_F(CoreRenderProfileTest, TheRefreshBeforeOpeningLeavesAnEmptyMessage)
{
    std::wstring message;
    ASSERT_TRUE(Succeeds(core_->RefreshDefaultRenderProfiles(message)));
    EXPECT_EQ(message, L"Default output presets were refreshed.");
    ASSERT_TRUE(Succeeds(core_->Close()));
    // The success text is overwritten first, so the empty message below proves that a refused
    // refresh clears it.
    message = L"stale";
    EXPECT_TRUE(FailsWith(core_->RefreshDefaultRenderProfiles(message), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(message.empty());
    RenderProfileRecord stored;
    // A record without an id would ask for a new profile in an open session; here the closed state
    // is reported instead.
    EXPECT_TRUE(FailsWith(core_->UpsertRenderProfile(RenderProfileRecord(), stored, true), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
}

TEST_F(CoreRenderProfileTest, ARefusedDeleteChangesNothing)
{
    // A full copy taken beforehand, so the comparison after the refusal covers the whole workspace
    // and not just the profile list.
    const DomainSnapshot before = core_->Workspace().Snapshot();
    EXPECT_TRUE(core_->DeleteRenderProfile(L"render-default-active-layout").Failed());
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    // The same call removes the custom profile, so the refusal above concerns that particular
    // profile and not deletion in general.
    ASSERT_TRUE(Succeeds(core_->DeleteRenderProfile(L"render_mine")));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_render_profiles WHERE id = 'render_mine';"), "0");
}

} // namespace
} // namespace Orvex::Native::Core
