// The designer's layout preset resolvers: the key=value entries of a preset's details
// where it has them, the number in front of a unit word where it has not, and the
// colour and resize words.

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/media/providers/DesignerPresetText.h"
#include "runtime/session/DesignerPresetResolvers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

namespace
{

// The record itself always says 1920x1080 at 30 fps. A text that names another size or rate thus
// shows which of the two sources a resolver reads.
Core::LayoutPresetOptionRecord Preset(std::wstring details, std::wstring id = L"preset", std::wstring name = L"")
{
    Core::LayoutPresetOptionRecord preset;
    preset.id = std::move(id);
    preset.name = std::move(name);
    preset.details = std::move(details);
    preset.width = 1920;
    preset.height = 1080;
    preset.frameRate = 30;
    return preset;
}

// Two readers are held against the same texts: one wants the whole text to be a number, the other
// takes the number the text begins with and ignores what follows.
TEST(DesignerPresets, NumberReadersFollowTheirGrammar)
{
    struct Case
    {
        // An empty optional means the reader must refuse the text.
        const wchar_t* text;
        std::optional<std::uint32_t> whole;
        std::optional<std::uint32_t> leading;
    };
    // A closing full stop is accepted by both readers, because preset texts end in one. One past
    // the 32-bit maximum is refused and does not wrap to 0. The two differ on "-0", which only the
    // whole reader takes, and on " 300 nits", which only the leading reader takes.
    const Case cases[] = {
        {L"1000.", 1000u, 1000u},
        {L" 300 nits", std::nullopt, 300u},
        {L"4294967295", 4294967295u, 4294967295u},
        {L"4294967296", std::nullopt, std::nullopt},
        {L"-5", std::nullopt, std::nullopt},
        {L"-0", 0u, std::nullopt},
        {L"kbps", std::nullopt, std::nullopt},
        {L"", std::nullopt, std::nullopt},
    };
    for (const Case& item : cases)
    {
        // No row yields 7, so finding it again after a refusal proves that the reader left its
        // output untouched.
        std::uint32_t whole = 7;
        std::uint32_t leading = 7;
        EXPECT_EQ(TryParseDesignerUInt32(item.text, whole), item.whole.has_value()) << item.text;
        EXPECT_EQ(whole, item.whole.value_or(7)) << item.text;
        EXPECT_EQ(TryParseLeadingDesignerUInt32(item.text, leading), item.leading.has_value()) << item.text;
        EXPECT_EQ(leading, item.leading.value_or(7)) << item.text;
    }
    // The unit is matched without regard to case, and the number taken is the one right before it,
    // not another number of the sentence.
    EXPECT_EQ(ExtractDesignerUInt32BeforeToken(L"Audio preset: 48000 Hz, 2 channel(s), 96 kbps.", L"HZ"), 48000u);
    EXPECT_EQ(ExtractDesignerUInt32BeforeToken(L"kbps first", L"kbps"), std::nullopt);
    // A zero in front of the unit counts as no value at all, the same as having no digits there.
    EXPECT_EQ(ExtractDesignerUInt32BeforeToken(L"rate 0 kbps", L"kbps"), std::nullopt);
    EXPECT_EQ(ExtractDesignerUInt32BeforeToken(L"no digits kbps", L"kbps"), std::nullopt);
}

TEST(DesignerPresets, BuiltInTextsResolveThroughTheFallBacks)
{
    // One config passes through all four resolvers, each adding its own fields, as the
    // expectations after each call show.
    ResolvedMotionDesignerSurfaceRenderConfig config;
    ASSERT_TRUE(ResolveDesignerAudioPreset(Preset(L"Audio preset: 48000 Hz, 2 channel(s), 96 kbps."), config).Succeeded());
    EXPECT_EQ(config.AudioSampleRate, 48000u);
    EXPECT_EQ(config.AudioChannelCount, 2u);
    EXPECT_EQ(config.AudioBitrateKbps, 96u);

    // The text says 1280x720 at 60 fps, yet the result is 1920x1080 at 30: size and rate come from
    // the record, and only bitrate and keyframe interval are read from the text.
    ASSERT_TRUE(ResolveDesignerVideoPreset(Preset(L"Video preset: 1280x720, 60 fps, 6000 kbps, keyframe 2s, CBR."), config)
                    .Succeeded());
    EXPECT_EQ(config.OutputWidth, 1920u);
    EXPECT_EQ(config.OutputHeight, 1080u);
    EXPECT_EQ(config.FrameRateNumerator, 30u);
    EXPECT_EQ(config.FrameRateDenominator, 1u);
    EXPECT_EQ(config.VideoBitrateKbps, 6000u);
    EXPECT_EQ(config.VideoKeyframeIntervalSeconds, 2u);

    // No key=value entries here, so the encoders are the words in front of "video" and "audio".
    // The later "video args" and "audio args" must not displace them.
    ASSERT_TRUE(ResolveDesignerCodecProfile(Preset(L"Video codec profile: h264_hardware video, aac audio. Preset default, "
                                                   L"profile main, tune zerolatency, video args '', audio args ''."),
                                            config)
                    .Succeeded());
    EXPECT_EQ(config.CodecVideoEncoder, L"h264_hardware");
    EXPECT_EQ(config.CodecAudioEncoder, L"aac");

    // This one does have entries. The last value keeps the sentence's full stop, "1000.", and
    // still has to read as 1000.
    ASSERT_TRUE(ResolveDesignerColorProfile(Preset(L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; "
                                                   L"range=Limited; sdrWhiteNits=300; hdr=off; hdrPeakNits=1000."),
                                            config)
                    .Succeeded());
    EXPECT_EQ(config.PixelFormat, 4u);
    EXPECT_EQ(config.ColorSpace, 3u);
    EXPECT_EQ(config.ColorRange, 1u);
    EXPECT_EQ(config.SdrWhiteLevelNits, 300u);
    EXPECT_FALSE(config.HdrEnabled);
    EXPECT_EQ(config.HdrNominalPeakLevelNits, 1000u);
    // The text has no entry for the transfer function; it is derived, and for this profile comes
    // out as 1.
    EXPECT_EQ(config.TransferFunction, 1u);
}

TEST(DesignerPresets, VideoEntriesWinAndBadOnesFail)
{
    ResolvedMotionDesignerSurfaceRenderConfig config;
    // The entry beats the fall-back: 8000 is taken although "500 kbps" also stands in the text.
    // The entry needs only a leading number, so the "kbit" after it does no harm.
    ASSERT_TRUE(
        ResolveDesignerVideoPreset(Preset(L"Video: videoBitrateKbps=8000 kbit; keyframe=2; 500 kbps"), config).Succeeded());
    EXPECT_EQ(config.VideoBitrateKbps, 8000u);
    EXPECT_EQ(config.VideoKeyframeIntervalSeconds, 2u);

    // The failing cases each get a fresh config, so no value left by the successful call above can
    // hide a failure.
    ResolvedMotionDesignerSurfaceRenderConfig word;
    // An entry that is present but has no number is an error of its own. It is reported as
    // unsupported and not treated as if the entry were absent.
    const RuntimeResult unsupported = ResolveDesignerVideoPreset(Preset(L"Video: bitrate=fast; keyframe=2"), word);
    EXPECT_EQ(unsupported.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(unsupported.message, L"Viruzi Dedovazu display video preset contains unsupported direct metadata.");

    ResolvedMotionDesignerSurfaceRenderConfig noDigit;
    // Here there is no keyframe entry and no digit after the word, so the value counts as missing
    // and the other message applies.
    const RuntimeResult missing = ResolveDesignerVideoPreset(Preset(L"Video preset: 6000 kbps, keyframe soon"), noDigit);
    EXPECT_EQ(missing.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(missing.message, L"Viruzi Dedovazu display video preset is missing direct output metadata.");

    ResolvedMotionDesignerSurfaceRenderConfig noSize;
    Core::LayoutPresetOptionRecord flat = Preset(L"6000 kbps, keyframe 2s");
    // The text is complete; only the record's zero height is left to make the preset fail.
    flat.height = 0;
    EXPECT_EQ(ResolveDesignerVideoPreset(flat, noSize).message,
              L"Viruzi Dedovazu display video preset is missing direct output metadata.");
}

TEST(DesignerPresets, ColorWordsResolveOrFail)
{
    // The numeric columns and hdrOn are compared only where resolves is true; the zeros of the
    // failing rows are filler.
    struct Case
    {
        const wchar_t* format;
        const wchar_t* space;
        const wchar_t* sdr;
        const wchar_t* hdr;
        bool resolves;
        std::uint32_t pixelFormat;
        std::uint32_t colorSpace;
        std::uint32_t transfer;
        bool hdrOn;
    };
    // Format and switch words match in either case, and "Yes", "on", "0" and "off" all work as the
    // HDR switch, while "enabled" does not. The "300 nits" row fails because white levels need a
    // pure number, unlike the bitrate entry, which tolerates a unit.
    const Case cases[] = {
        {L"RGBA 16-bit half float", L"Rec. 2100 PQ", L"300", L"Yes", true, 11, 4, 3, true},
        {L"rgba8", L"Rec. 2100 HLG", L"300", L"on", true, 3, 4, 4, true},
        {L"BGRA", L"sRGB", L"80", L"0", true, 1, 1, 2, false},
        {L"P010", L"Display P3", L"300", L"off", false, 0, 0, 0, false},
        {L"YUV 4:2:2", L"Rec. 709", L"300", L"off", false, 0, 0, 0, false},
        {L"NV12", L"Rec. 709", L"300 nits", L"off", false, 0, 0, 0, false},
        {L"NV12", L"Rec. 709", L"300", L"enabled", false, 0, 0, 0, false},
    };
    for (const Case& item : cases)
    {
        ResolvedMotionDesignerSurfaceRenderConfig config;
        // Range and peak level are the same good values in every row, so a failure must come from
        // one of the four words that vary.
        const std::wstring details = std::wstring(L"Color profile: format=") + item.format + L"; space=" + item.space +
                                     L"; range=Full; sdrWhiteNits=" + item.sdr + L"; hdr=" + item.hdr +
                                     L"; hdrPeakNits=1000.";
        const RuntimeResult status = ResolveDesignerColorProfile(Preset(details), config);
        ASSERT_EQ(status.Succeeded(), item.resolves) << details;
        if (!item.resolves)
        {
            // The expected sentence goes through the same wording filter as the resolver's own, so
            // the comparison holds whatever words the filter replaces.
            EXPECT_EQ(status.message, SanitizeUserVisibleRuntimeText(L"Viruzi Dedovazu display color profile contains unsupported native color metadata."));
            continue;
        }
        EXPECT_EQ(config.PixelFormat, item.pixelFormat) << details;
        EXPECT_EQ(config.ColorSpace, item.colorSpace) << details;
        EXPECT_EQ(config.TransferFunction, item.transfer) << details;
        EXPECT_EQ(config.ColorRange, 2u) << details;
        EXPECT_EQ(config.HdrEnabled, item.hdrOn) << details;
    }
    ResolvedMotionDesignerSurfaceRenderConfig missing;
    // Entries that are absent give the "missing" message, where unreadable ones give
    // "unsupported".
    EXPECT_EQ(ResolveDesignerColorProfile(Preset(L"Color profile: format=NV12; space=Rec. 709"), missing).message,
              SanitizeUserVisibleRuntimeText(L"Viruzi Dedovazu display color profile is missing native color metadata."));
}

TEST(DesignerPresets, ResizeWordsDecideInTheirOrder)
{
    // A policy of 0 leaves the written policy unchecked, and a null failure means the row must
    // succeed.
    struct Case
    {
        const wchar_t* id;
        const wchar_t* details;
        std::uint32_t policy;
        const wchar_t* failure;
    };
    // The "fit" row also has the word "crop" in its details and still gives 2, so fit is decided
    // before crop. The crop row is recognised by its id alone, since its details name only the
    // quality.
    const Case cases[] = {
        {L"resize-policy-stretch", L"Stretch to the output, bicubic.", 4, nullptr},
        {L"resize-policy-exact", L"Exact size; bicubic", 1, nullptr},
        {L"resize-policy-fit", L"Fit (crop nothing), bicubic", 2, nullptr},
        {L"resize-policy-crop", L"Bicubic", 3, nullptr},
        {L"resize-policy-other", L"Bicubic only", 0,
         L"Viruzi Dedovazu display resize policy is not a supported native resize mode."},
        {L"resize-policy-fill", L"Bilinear", 3,
         L"Viruzi Dedovazu display resize policy is not a supported native scale quality."},
    };
    for (const Case& item : cases)
    {
        ResolvedMotionDesignerSurfaceRenderConfig config;
        // The name is the same neutral word in every row, so the outcome depends on the id and the
        // details.
        const RuntimeResult status = ResolveDesignerResizePolicy(Preset(item.details, item.id, L"Resize"), config);
        EXPECT_EQ(status.Succeeded(), item.failure == nullptr) << item.id;
        if (item.failure)
        {
            // Texts naming native parts reach the host through the wording filter.
            EXPECT_EQ(status.message, SanitizeUserVisibleRuntimeText(item.failure)) << item.id;
        }
        // The fill row is checked here although it fails: its policy 3 is already written when the
        // scale quality is refused. A failed call can therefore leave the config partly changed.
        if (item.policy != 0)
        {
            EXPECT_EQ(config.ResizePolicy, item.policy) << item.id;
        }
    }
}

TEST(DesignerPresets, CodecWithoutEncoderWordsFails)
{
    ResolvedMotionDesignerSurfaceRenderConfig config;
    // Both encoders are required, so a video encoder alone is reported as missing metadata.
    EXPECT_EQ(ResolveDesignerCodecProfile(Preset(L"Codec: videoEncoder=hevc_hardware"), config).message,
              L"Viruzi Dedovazu display codec profile is missing direct encoder metadata.");
    ResolvedMotionDesignerSurfaceRenderConfig entries;
    // Spaces around a value and the closing full stop are stripped, and "audioCodec" is accepted
    // as a key for the audio encoder.
    ASSERT_TRUE(
        ResolveDesignerCodecProfile(Preset(L"Codec: videoEncoder= hevc_hardware ; audioCodec=opus."), entries).Succeeded());
    EXPECT_EQ(entries.CodecVideoEncoder, L"hevc_hardware");
    EXPECT_EQ(entries.CodecAudioEncoder, L"opus");
}

} // namespace
