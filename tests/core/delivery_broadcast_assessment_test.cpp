/*
 * Checks the comparison of a stream output's render settings with the profile recommended for its
 * provider. The result is a set of bits: 0 for no difference, a bit for each field that differs,
 * and Unavailable when something could not be compared. The fixture points the output at copies of
 * the four recommended components, so an untouched output gives 0. A test then changes a details
 * text or the place the settings are taken from, and reads which bits appear.
 */
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/delivery/BroadcastRenderAssessment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
namespace Fields = BroadcastRenderFields;

// The order is shared by everything indexed by component: the ids in SetUp, custom_, the "custom-"
// ids and Details. So 0 is video, 1 audio, 2 codec and 3 colour.
constexpr std::array<LayoutPresetOptionKind, 4> kKinds = {
    LayoutPresetOptionKind::VideoPreset, LayoutPresetOptionKind::AudioPreset, LayoutPresetOptionKind::CodecProfile,
    LayoutPresetOptionKind::VideoColorProfile};

// The seed profile of a family whose video preset has the given size and rate.
const RenderProfileRecord& SeedProfile(const std::wstring& family, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t frameRate)
{
    // Static, because the function returns a reference into this vector, which has to outlive the
    // call.
    static const std::vector<RenderProfileRecord> seeds = BuildSeedRenderProfileCatalog();
    static const std::vector<LayoutPresetOptionRecord> presets = BuildLayoutPresetCatalog();
    for (const RenderProfileRecord& seed : seeds)
    {
        // The size and rate are read from the video preset that the seed names; a seed whose
        // preset is not found is passed over.
        const LayoutPresetOptionRecord* video =
            FindLayoutPresetOption(presets, LayoutPresetOptionKind::VideoPreset, seed.video_preset_id);
        if (seed.scope == 5 && seed.target_subtype == family && video != nullptr && video->width == width &&
            video->height == height && video->frameRate == frameRate)
        {
            return seed;
        }
    }
    throw std::runtime_error("no such seed profile");
}

// A stream output with its own components: copies of the recommended profile's, under
// ids of their own, so that each case can change one details text.
class BroadcastAssessment : public ::testing::Test
{
protected:
    // Also called by hand between the cases of a table, so it has to restore everything that a
    // case changes.
    void SetUp() override
    {
        // Starting from a fresh catalog drops the edited copies of an earlier call. Otherwise a
        // second call would leave two options with the same custom id.
        options_ = BuildLayoutPresetCatalog();
        const RenderProfileRecord& seed = SeedProfile(L"youtube", 1920, 1080, 30);
        const std::array<const std::wstring*, 4> ids = {&seed.video_preset_id, &seed.audio_preset_id,
                                                        &seed.codec_profile_id, &seed.video_color_profile_id};
        for (std::size_t i = 0; i < kKinds.size(); ++i)
        {
            // A copy and not a reference, because push_back may move the elements and leave the
            // found pointer dangling. Positions are kept in custom_ for the same reason.
            LayoutPresetOptionRecord copy = *FindLayoutPresetOption(options_, kKinds[i], *ids[i]);
            copy.id = L"custom-" + std::to_wstring(i);
            copy.builtIn = false;
            custom_[i] = options_.size();
            options_.push_back(copy);
        }
        output_.broadcast_provider_subtype = L"YouTubeRtmp";
        output_.render_settings_mode = kOutputRenderDirectSettings;
        output_.video_preset_id = L"custom-0";
        output_.audio_preset_id = L"custom-1";
        output_.codec_profile_id = L"custom-2";
        output_.video_color_profile_id = L"custom-3";
    }

    // The reference points into options_ and is good until that vector grows or SetUp rebuilds it.
    std::wstring& Details(std::size_t component) { return options_[custom_[component]].details; }
    std::uint32_t Assess(const LayoutRecord* layout = nullptr) const
    {
        return AssessBroadcastRenderSettings(output_, layout, profiles_, options_);
    }

    std::vector<LayoutPresetOptionRecord> options_;
    std::array<std::size_t, 4> custom_{};
    std::vector<RenderProfileRecord> profiles_;
    OutputProfileRecord output_;
};

TEST_F(BroadcastAssessment, WithoutAComparisonTheResultIsUnavailableAlone)
{
    EXPECT_EQ(Assess(), 0U);
    // The settings still match, so Unavailable comes from the provider alone, and comparing for
    // equality shows that no other bit is set with it.
    for (const wchar_t* provider : {L"", L"NoSuchProvider"})
    {
        output_.broadcast_provider_subtype = provider;
        EXPECT_EQ(Assess(), Fields::Unavailable) << provider;
    }
    output_.broadcast_provider_subtype = L"youtubertmp"; // matched ignoring case
    EXPECT_EQ(Assess(), 0U);

    // The output now follows the layout, and there is none. The matching direct components must
    // not be used in its place.
    output_.render_settings_mode = kOutputRenderActiveLayout;
    EXPECT_EQ(Assess(nullptr), Fields::Unavailable);
    output_.render_settings_mode = kOutputRenderSavedProfile;
    output_.render_profile_id = L"missing";
    EXPECT_EQ(Assess(), Fields::Unavailable);
    // The direct component ids still match, so a result of 0 would mean that mode 3 had been taken
    // for direct settings.
    output_.render_settings_mode = 3;
    EXPECT_EQ(Assess(), Fields::Unavailable);

    output_.render_settings_mode = kOutputRenderDirectSettings;
    // One id that names no option is enough, even though the other three components are found.
    output_.codec_profile_id = L"missing";
    EXPECT_EQ(Assess(), Fields::Unavailable);
}

TEST_F(BroadcastAssessment, AYouTubeOutputFollowingTheHdLayoutDiffersInBitrateOnly)
{
    // Just the video preset is set. The other components stay at the record's initial values,
    // which have to resolve too, as Unavailable is expected to be clear.
    LayoutRecord layout;
    layout.video_preset_id = L"video-layout-hd30";
    output_.render_settings_mode = kOutputRenderActiveLayout;
    const std::uint32_t result = Assess(&layout);
    EXPECT_NE(result & Fields::VideoBitrate, 0U);
    EXPECT_EQ(result & (Fields::Resolution | Fields::FrameRate | Fields::Unavailable), 0U);

    // The same components through a saved render profile give the same answer.
    RenderProfileRecord profile;
    profile.id = L"mine";
    profile.video_preset_id = L"video-layout-hd30";
    profiles_ = {profile};
    output_.render_settings_mode = kOutputRenderSavedProfile;
    output_.render_profile_id = L"mine";
    // Compares the whole set of bits, so the route by which the components are reached must not
    // affect any field.
    EXPECT_EQ(Assess(), result);
}

// Instagram has no landscape profile to match the output's size, so a 1280 x 720 preset is
// measured against the default profile and must differ in resolution instead of being Unavailable.
TEST_F(BroadcastAssessment, APortraitOnlyFamilyIsComparedWithItsDefaultProfile)
{
    const LayoutPresetOptionRecord* small = nullptr;
    for (const LayoutPresetOptionRecord& option : options_)
    {
        // Takes the first catalog preset of this size. The fixture's own video copy cannot be
        // picked, being 1920 x 1080.
        if (option.kind == LayoutPresetOptionKind::VideoPreset && option.width == 1280 && option.height == 720)
        {
            small = &option;
            break;
        }
    }
    ASSERT_NE(small, nullptr);
    output_.broadcast_provider_subtype = L"Instagram";
    output_.video_preset_id = small->id;
    EXPECT_NE(Assess() & Fields::Resolution, 0U);
}

TEST_F(BroadcastAssessment, ComparesTheCapturesOfEachDetailsText)
{
    struct Case
    {
        const char* name;
        std::size_t component;
        std::wstring details;
        std::uint32_t expected;
    };
    // The part after the preset name that agrees with the recommended codec text, so that a case
    // using it differs only in what comes before.
    const std::wstring codecTail = L", profile main, tune zerolatency, video args '', audio args ''.";
    // A text has to fit its pattern as a whole, or the component is Unavailable; case is ignored,
    // but spacing is not. The preset name, the arguments and the brightness values must be present
    // but are not compared. In the separators case the format takes as much as it can, "a;
    // space=b; range=c", which leaves Rec. 709 and Limited as the space and range. Those match, so
    // just PixelFormat is reported.
    const std::vector<Case> cases = {
        {"video bitrate and rate control", 0,
         L"Video preset: 1920 x 1080, 30 fps, 1 kbps, keyframe 2s, quality.", Fields::VideoBitrate | Fields::RateControl},
        {"keyframe", 0, L"VIDEO PRESET: 1920 X 1080, 30 FPS, 14000 KBPS, KEYFRAME 9S, cbr.", Fields::KeyframeInterval},
        {"video text not matching", 0, L"Video preset: 1920 x 1080, 30 fps.", Fields::Unavailable},
        {"audio all three", 1, L"Audio preset: 48000 Hz, 1 channel(s), 64 kbps.",
         Fields::AudioSampleRate | Fields::AudioChannels | Fields::AudioBitrate},
        {"audio text not matching", 1, L"Audio preset: 44100 Hz.", Fields::Unavailable},
        {"codec names", 2, L"Video codec profile: hevc video, opus audio. Preset default" + codecTail,
         Fields::VideoCodec | Fields::AudioCodec},
        {"codec preset is not compared", 2, L"Video codec profile: h264_hardware video, aac audio. Preset slow" + codecTail,
         0},
        {"codec profile and tune", 2,
         L"Video codec profile: h264_hardware video, aac audio. Preset default, profile HIGH, tune film, video args "
         L"'-x', audio args ''.",
         Fields::CodecProfile | Fields::CodecTune},
        {"quotes inside the arguments", 2,
         L"Video codec profile: h264_hardware video, aac audio. Preset default, profile main, tune zerolatency, video "
         L"args 'a', audio args 'b', audio args 'c'.",
         0},
        {"two spaces after profile:", 2,
         L"Video codec profile:  h264_hardware video, aac audio. Preset default" + codecTail, Fields::Unavailable},
        {"a line break in the arguments", 2,
         L"Video codec profile: h264_hardware video, aac audio. Preset default, profile high, tune zerolatency, video "
         L"args '\n', audio args ''.",
         Fields::Unavailable},
        {"no audio args", 2,
         L"Video codec profile: h264_hardware video, aac audio. Preset default, profile high, tune zerolatency, video "
         L"args ''.",
         Fields::Unavailable},
        {"colour all four", 3,
         L"Color profile: format=P010; space=Rec. 2020; range=Full; sdrWhiteNits=203; hdr=on; hdrPeakNits=1000.",
         Fields::PixelFormat | Fields::ColorSpace | Fields::ColorRange | Fields::Hdr},
        {"colour brightness is not compared", 3, L"", 0},
        {"colour separators inside a value", 3,
         L"Color profile: format=a; space=b; range=c; space=Rec. 709; range=Limited; sdrWhiteNits=1; hdr=off; "
         L"hdrPeakNits=2.",
         Fields::PixelFormat},
        {"colour empty range", 3,
         L"Color profile: format=a; space=b; range=; sdrWhiteNits=1; hdr=off; hdrPeakNits=2.", Fields::Unavailable},
        {"colour hdr maybe", 3,
         L"Color profile: format=a; space=b; range=c; sdrWhiteNits=1; hdr=maybe; hdrPeakNits=2.", Fields::Unavailable},
    };
    for (const Case& item : cases)
    {
        // Puts the recommended texts back, so that the bits found belong to this case and not to
        // the one before.
        SetUp();
        std::wstring details = item.details;
        // Empty marks the brightness case and does not mean an empty details text.
        if (details.empty())
        {
            // The recommended colour text with other brightness values.
            details = Details(3);
            // Replaces everything from the first brightness value to the end, so format, space and
            // range stay as recommended. The hdr value between the two brightness values is
            // compared, so it has to be written as off.
            details.replace(details.find(L"sdrWhiteNits="), std::wstring::npos, L"sdrWhiteNits=1; hdr=off; hdrPeakNits=9.");
        }
        Details(item.component) = details;
        EXPECT_EQ(Assess(), item.expected) << item.name;
    }
}

TEST_F(BroadcastAssessment, ATooLongTextIsNotCompared)
{
    std::wstring& codec = Details(2);
    // The search text is 12 characters long, so the position is just inside the opening quote. The
    // arguments are not compared, which leaves the length as the only thing that can matter.
    const std::size_t at = codec.find(L"video args '") + 12;
    // Fills the text to one character over 16384. A text of 150 characters, for example, gets
    // 16235 more and ends at 16385.
    codec.insert(at, 16384 - codec.size() + 1, L'x');
    ASSERT_EQ(codec.size(), 16385U);
    // The other components are still compared.
    Details(1) = L"Audio preset: 8000 Hz, 2 channel(s), 160 kbps.";
    const std::uint32_t result = Assess();
    // Unavailable may stand beside other bits: one unreadable component does not hide a difference
    // found in another.
    EXPECT_NE(result & Fields::Unavailable, 0U);
    EXPECT_NE(result & Fields::AudioSampleRate, 0U);
    // Removing one filler character brings the text to exactly 16384, which is still compared.
    codec.erase(at, 1);
    EXPECT_EQ(Assess() & Fields::Unavailable, 0U);
}

} // namespace
