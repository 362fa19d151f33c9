/*
 * Tests how render settings, written as fixed English sentences, are built, checked and parsed,
 * and how the built-in render profiles are seeded and matched to outputs. Small helpers build a
 * settings object from one sentence and reduce a result to a single key, so a table of cases can
 * pair each input with the key it must give. The table loops then run the validator or parser on
 * each row and print the offending text on failure. A second group of tests builds the seed
 * catalog and checks its counts, ids, defaults and linked presets. The tests share constants but
 * no mutable state, so they can run in any order.
 */
#include "runtime/core/catalogs/RenderProfileCatalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <pthread.h>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Each wide character is converted to a single char, so ASCII text comes through intact and other
// characters may not. That is enough here, because the result is used to label failed expectations
// and is never compared.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// These five sentences are the accepted baselines. Many cases repeat one of them with a single
// part changed, so the expected key can be traced to that part. Several padding offsets in the
// small-stack test are counted from this exact wording, so rewording a sentence means recounting
// them.
const wchar_t kVideo1080p30[] = L"Video preset: 1920 x 1080, 30 fps, 10000 kbps, keyframe 2s, CBR.";
const wchar_t kAudio[] = L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.";
const wchar_t kCodec[] =
    L"Video codec profile: h264_hardware video, aac audio. Preset default, profile main, tune zerolatency, video args "
    L"'', audio args ''.";
const wchar_t kColor[] = L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Limited; "
                         L"sdrWhiteNits=300; hdr=off; hdrPeakNits=1000.";
const wchar_t kResize[] = L"Output resize policy: Fit, Bicubic scaling.";

// The default size and rate agree with kVideo1080p30. A case whose sentence names another size or
// rate has to pass the same numbers here too, unless the disagreement is what it tests.
DirectRenderSettings Video(std::wstring details, std::uint32_t width = 1920, std::uint32_t height = 1080,
                           std::uint32_t frameRate = 30)
{
    return DirectRenderForComponentPreset(LayoutPresetOptionKind::VideoPreset, std::move(details), width, height,
                                          frameRate);
}

// Passes zero for width, height and frame rate, which suits the kinds that carry no size. Video
// sentences go through Video() instead, since the validator refuses a zero dimension.
DirectRenderSettings Component(LayoutPresetOptionKind kind, std::wstring details)
{
    return DirectRenderForComponentPreset(kind, std::move(details), 0, 0, 0);
}

// Folds success and failure into one string, so a case table needs a single expected column: "ok"
// for success, otherwise the message key.
std::wstring KeyOf(const CoreResult& result)
{
    return result.Succeeded() ? L"ok" : result.messageKey;
}

// Runs `work` on a thread with a small stack, as worker threads of hosts often have.
void RunOnStackOf(std::size_t bytes, const std::function<void()>& work)
{
    // The ASSERT macros return from the enclosing function, so they need a void function and end
    // only this helper, not the calling test. If the thread can't be set up, the failure is
    // recorded and `work` does not run.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create
    // expects, so `work` has to travel through the void pointer argument. The const removed for
    // that trip is put back by the cast inside.
    const auto body = [](void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
    // Destroying the attributes does not affect a thread already created from them. The join after
    // it is essential: the thread uses `work` and whatever it captured by reference, and these
    // must stay alive until it ends.
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

// `text` with `filler` repeated at `at` until it is `length` characters long.
std::wstring PaddedTo(std::wstring text, std::size_t at, wchar_t filler, std::size_t length = 16384)
{
    // The text must not be longer than `length`, because the unsigned subtraction would wrap to a
    // huge count, and `at` must not lie past its end. For a 66-character text and the default
    // length, 16384 - 66 = 16318 fillers are inserted.
    text.insert(at, length - text.size(), filler);
    return text;
}

TEST(DirectRenderForComponentPresetTest, GivesExactlyOneSection)
{
    // The values 1 and 7 stand for kinds that have no direct section. The result must equal a
    // default settings object, so the text and the numbers passed in are dropped as well.
    for (const auto kind : {static_cast<LayoutPresetOptionKind>(1), static_cast<LayoutPresetOptionKind>(7)})
    {
        EXPECT_EQ(DirectRenderForComponentPreset(kind, L"text", 1, 2, 3), DirectRenderSettings{});
    }
    // A real size and rate are passed on purpose: a resize section must ignore them and leave
    // width and frame rate at 0, while the video section below keeps all three.
    const DirectRenderSettings resize =
        DirectRenderForComponentPreset(LayoutPresetOptionKind::ResizePolicy, kResize, 1920, 1080, 30);
    // Sections are bit flags, so a single-component result holds one power of two: 1 for video, 4
    // for codec, 8 for color and 16 for resize.
    EXPECT_EQ(resize.sections, 16u);
    EXPECT_EQ(resize.resize_details, kResize);
    EXPECT_EQ(resize.width, 0u);
    EXPECT_EQ(resize.frame_rate, 0u);
    const DirectRenderSettings video = Video(kVideo1080p30);
    EXPECT_EQ(video.sections, 1u);
    EXPECT_EQ(video.width, 1920u);
    EXPECT_EQ(video.height, 1080u);
    EXPECT_EQ(video.frame_rate, 30u);
    EXPECT_EQ(Component(LayoutPresetOptionKind::AudioPreset, kAudio).audio_details, kAudio);
    EXPECT_EQ(Component(LayoutPresetOptionKind::CodecProfile, kCodec).sections, 4u);
    EXPECT_EQ(Component(LayoutPresetOptionKind::VideoColorProfile, kColor).sections, 8u);
}

TEST(ValidateDirectRenderSettingsTest, SectionsAndTextsMustAgree)
{
    EXPECT_TRUE(ValidateDirectRenderSettings(DirectRenderSettings{}).Succeeded());

    // 32 is the next bit after the resize flag 16, so it names no section. The sentence itself is
    // valid, which leaves the flag as the reason for refusal.
    DirectRenderSettings tooMany = Video(kVideo1080p30);
    tooMany.sections = 32;
    EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(tooMany)), L"native.RenderSettings.SectionInvalid");

    // Flags and texts must agree in both directions. Here the video flag is set without its text;
    // the next case has an audio text without its flag. Both give the same key.
    DirectRenderSettings missingText;
    missingText.sections = 1;
    EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(missingText)), L"native.RenderSettings.DirectIncomplete");

    DirectRenderSettings strayText;
    strayText.audio_details = kAudio;
    EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(strayText)), L"native.RenderSettings.DirectIncomplete");

    // One character over the longest accepted text of 16384. The length is judged before the
    // wording, since this run of letters is no audio sentence either and yet gives
    // DirectIncomplete rather than AudioInvalid.
    DirectRenderSettings overlong = Component(LayoutPresetOptionKind::AudioPreset, std::wstring(16385, L'a'));
    EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(overlong)), L"native.RenderSettings.DirectIncomplete");

    const CoreResult failure = ValidateDirectRenderSettings(missingText);
    EXPECT_EQ(failure.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(failure.message, L"Complete the direct render settings before saving.");
}

TEST(ValidateDirectRenderSettingsTest, VideoTextMustMatchTheSizeAndLimits)
{
    struct Case
    {
        DirectRenderSettings settings;
        const wchar_t* key;
    };
    // The sentence must repeat the numeric fields: the second row says 60 fps while the field
    // holds 30, so it fails. Limits are tested on both sides, such as 1000000 against 1000001 kbps
    // and keyframe 60 against 0 and 61. The fields' own range is checked first, since a rate of
    // 241 disagrees with the sentence too but gives VideoDimensionsInvalid. Letter case and
    // leading zeros are accepted, a number too big for 32 bits is refused, and so is a trailing
    // space.
    const Case cases[] = {
        {Video(kVideo1080p30), L"ok"},
        {Video(L"Video preset: 1920 x 1080, 60 fps, 6000 kbps, keyframe 2s, CBR."),
         L"native.RenderSettings.VideoInvalid"},
        {Video(L"video preset: 1920 x 1080, 60 fps, 6000 kbps, keyframe 2s, cbr.", 1920, 1080, 60), L"ok"},
        {Video(L"Video preset: 1920 x 1080, 30 fps, 1000001 kbps, keyframe 2s, CBR."),
         L"native.RenderSettings.VideoInvalid"},
        {Video(L"Video preset: 1920 x 1080, 30 fps, 1000000 kbps, keyframe 60s, ABR."), L"ok"},
        {Video(L"Video preset: 1920 x 1080, 30 fps, 1000 kbps, keyframe 0s, CBR."),
         L"native.RenderSettings.VideoInvalid"},
        {Video(L"Video preset: 1920 x 1080, 30 fps, 1000 kbps, keyframe 61s, CBR."),
         L"native.RenderSettings.VideoInvalid"},
        {Video(L"Video preset: 16384 x 1080, 30 fps, 1000 kbps, keyframe 2s, Quality.", 16384), L"ok"},
        {Video(L"Video preset: 16385 x 1080, 30 fps, 1000 kbps, keyframe 2s, CBR.", 16385),
         L"native.RenderSettings.VideoDimensionsInvalid"},
        {Video(kVideo1080p30, 1920, 1080, 241), L"native.RenderSettings.VideoDimensionsInvalid"},
        {Video(kVideo1080p30, 1920, 0, 30), L"native.RenderSettings.VideoDimensionsInvalid"},
        {Video(L"Video preset: 01920 x 1080, 30 fps, 10000 kbps, keyframe 2s, CBR."), L"ok"},
        {Video(L"Video preset: 99999999999 x 1080, 30 fps, 10000 kbps, keyframe 2s, CBR."),
         L"native.RenderSettings.VideoInvalid"},
        {Video(L"Video preset: 1920 x 1080, 30 fps, 10000 kbps, keyframe 2s, VBR."),
         L"native.RenderSettings.VideoInvalid"},
        {Video(L"Video preset: 1920 x 1080, 30 fps, 10000 kbps, keyframe 2s, CBR. "),
         L"native.RenderSettings.VideoInvalid"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(item.settings)), item.key) << Narrow(item.settings.video_details);
    }

    // The optional second argument receives the parsed values. Bitrate, keyframe interval and rate
    // control have no numeric field in the settings, so the sentence is their source.
    DirectRenderFields fields;
    ASSERT_TRUE(ValidateDirectRenderSettings(
                    Video(L"video preset: 1920 x 1080, 60 fps, 6000 kbps, keyframe 2s, cbr.", 1920, 1080, 60), &fields)
                    .Succeeded());
    EXPECT_EQ(fields.videoBitrateKbps, 6000u);
    EXPECT_EQ(fields.videoKeyframeSeconds, 2u);
    EXPECT_EQ(fields.videoRateControl, L"cbr");
}

TEST(ValidateDirectRenderSettingsTest, AudioColorAndResizeTexts)
{
    using K = LayoutPresetOptionKind;
    struct Case
    {
        K kind;
        const wchar_t* details;
        const wchar_t* key;
    };
    // Audio rows change one value at a time from an accepted form. In the color rows, hdr=on needs
    // a Rec. 2100 space and hdr=off must not have one. White level is compared more strictly than
    // video sizes: 0300 is refused although its value is 300, and 0 fails earlier as ColorInvalid
    // instead of BrightnessUnsupported. A padding color needs eight hex digits in either letter
    // case, so the seven in #FF00000 fail.
    const Case cases[] = {
        {K::AudioPreset, L"Audio preset: 44100 Hz, 6 channel(s), 6144 kbps.", L"ok"},
        {K::AudioPreset, L"Audio preset: 32000 Hz, 2 channel(s), 160 kbps.", L"native.RenderSettings.AudioInvalid"},
        {K::AudioPreset, L"Audio preset: 48000 Hz, 4 channel(s), 160 kbps.", L"native.RenderSettings.AudioInvalid"},
        {K::AudioPreset, L"Audio preset: 48000 Hz, 2 channel(s), 6145 kbps.", L"native.RenderSettings.AudioInvalid"},
        {K::AudioPreset, L"Audio preset: 48000 Hz, 2 channels, 160 kbps.", L"native.RenderSettings.AudioInvalid"},
        {K::VideoColorProfile, kColor, L"ok"},
        {K::VideoColorProfile,
         L"Color profile: format=P010 (10-bit, 4:2:0, 2 planes); space=Rec. 2100 (PQ); range=Full; sdrWhiteNits=300; "
         L"hdr=on; hdrPeakNits=1000.",
         L"ok"},
        {K::VideoColorProfile,
         L"Color profile: format=P010 (10-bit, 4:2:0, 2 planes); space=Rec. 2100 (PQ); range=Full; sdrWhiteNits=300; "
         L"hdr=off; hdrPeakNits=1000.",
         L"native.RenderSettings.HdrSpaceMismatch"},
        {K::VideoColorProfile,
         L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Limited; sdrWhiteNits=300; "
         L"hdr=on; hdrPeakNits=1000.",
         L"native.RenderSettings.HdrSpaceMismatch"},
        {K::VideoColorProfile,
         L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Limited; sdrWhiteNits=200; "
         L"hdr=off; hdrPeakNits=1000.",
         L"native.RenderSettings.BrightnessUnsupported"},
        {K::VideoColorProfile,
         L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Limited; sdrWhiteNits=0300; "
         L"hdr=off; hdrPeakNits=1000.",
         L"native.RenderSettings.BrightnessUnsupported"},
        {K::VideoColorProfile,
         L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; range=Limited; sdrWhiteNits=0; "
         L"hdr=off; hdrPeakNits=1000.",
         L"native.RenderSettings.ColorInvalid"},
        {K::VideoColorProfile,
         L"Color profile: format=YUY2; space=Rec. 709; range=Limited; sdrWhiteNits=300; hdr=off; hdrPeakNits=1000.",
         L"native.RenderSettings.ColorInvalid"},
        {K::ResizePolicy, kResize, L"ok"},
        {K::ResizePolicy, L"Output resize policy: Fill, Bicubic scaling, padding #FF000000.", L"ok"},
        {K::ResizePolicy, L"Output resize policy: Fill, Bicubic scaling, padding #ff00aa00.", L"ok"},
        {K::ResizePolicy, L"Output resize policy: Fill, Bicubic scaling, padding #FF00000.",
         L"native.RenderSettings.ResizeInvalid"},
        {K::ResizePolicy, L"Output resize policy: Fill, Bilinear scaling.", L"native.RenderSettings.ResizeInvalid"},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(Component(item.kind, item.details))), item.key)
            << Narrow(item.details);
    }

    DirectRenderFields fields;
    ASSERT_TRUE(
        ValidateDirectRenderSettings(
            Component(K::ResizePolicy, L"Output resize policy: Fill, Bicubic scaling, padding #FF000000."), &fields)
            .Succeeded());
    EXPECT_EQ(fields.resizeMode, L"Fill");
    EXPECT_EQ(fields.resizePaddingColor, L"#FF000000");
}

TEST(ValidateDirectRenderSettingsTest, FieldsHoldTheSectionsThatPassedBeforeAFailure)
{
    // Starts from a valid video section and then turns on all flags, so each of the other texts
    // has to be filled in as well. Only the resize text is bad, because Crop is not an accepted
    // mode in this form.
    DirectRenderSettings settings = Video(kVideo1080p30);
    settings.sections = kDirectRenderAllSections;
    settings.audio_details = kAudio;
    settings.codec_details = kCodec;
    settings.color_details = kColor;
    settings.resize_details = L"Output resize policy: Crop, Bicubic scaling.";

    DirectRenderFields fields;
    // Planted so the test can tell whether a failing call leaves old output behind. The validator
    // has to replace it even though the resize section never passes.
    fields.resizeMode = L"stale";
    const CoreResult result = ValidateDirectRenderSettings(settings, &fields);
    EXPECT_EQ(KeyOf(result), L"native.RenderSettings.ResizeInvalid");
    // Sections are parsed in turn and resize comes last, so the values from video, audio, codec
    // and color are already stored when it fails. Callers therefore can't treat filled fields as
    // proof of success; they have to look at the result.
    EXPECT_EQ(fields.videoBitrateKbps, 10000u);
    EXPECT_EQ(fields.audioSampleRateHz, 48000u);
    EXPECT_EQ(fields.audioChannels, 2u);
    EXPECT_EQ(fields.audioBitrateKbps, 160u);
    EXPECT_EQ(fields.codec.videoEncoder, L"h264_hardware");
    EXPECT_EQ(fields.codec.encoderPreset, L"");
    EXPECT_EQ(fields.pixelFormat, L"NV12 (8-bit, 4:2:0, 2 planes)");
    EXPECT_EQ(fields.colorSpace, L"Rec. 709");
    EXPECT_EQ(fields.colorRange, L"Limited");
    EXPECT_EQ(fields.resizeMode, L"");

    // Reuses the same `fields` object after the failure, so a later success must overwrite what
    // the earlier call left.
    settings.resize_details = kResize;
    EXPECT_TRUE(ValidateDirectRenderSettings(settings, &fields).Succeeded());
    EXPECT_EQ(fields.resizeMode, L"Fit");
    EXPECT_EQ(fields.resizePaddingColor, L"");
}

TEST(ParseRenderCodecSettingsTest, AcceptsOnlyTheListedEncoderCombinations)
{
    // Builds a sentence in the wording of kCodec from its parts. The two argument lists come last
    // with defaults, so rows that don't test extra arguments can leave them out.
    const auto codecText = [](const wchar_t* video, const wchar_t* audio, const wchar_t* preset, const wchar_t* profile,
                              const wchar_t* tune, const wchar_t* videoArgs = L"", const wchar_t* audioArgs = L"")
    {
        return std::wstring(L"Video codec profile: ") + video + L" video, " + audio + L" audio. Preset " + preset +
               L", profile " + profile + L", tune " + tune + L", video args '" + videoArgs + L"', audio args '" +
               audioArgs + L"'.";
    };
    struct Case
    {
        std::wstring text;
        const wchar_t* key;
    };
    // Support depends on the combination, not just on each word: profile high is accepted with
    // h264_hardware but refused with HEVC_Hardware, which passes with Main. CodecUnsupported means
    // the sentence was read but names a choice that isn't offered, whereas CodecInvalid means the
    // sentence could not be read at all. Extra encoder arguments have a key of their own.
    const Case cases[] = {
        {kCodec, L"ok"},
        {codecText(L"HEVC_Hardware", L"AAC", L"Default", L"High", L"none"), L"native.RenderSettings.CodecUnsupported"},
        {codecText(L"HEVC_Hardware", L"AAC", L"Default", L"Main", L"none"), L"ok"},
        {codecText(L"h264_hardware", L"libopus", L"slow", L"high", L"zerolatency"), L"ok"},
        {codecText(L"h264_software", L"aac", L"default", L"main", L"zerolatency"),
         L"native.RenderSettings.CodecUnsupported"},
        {codecText(L"h264_hardware", L"mp3", L"default", L"main", L"zerolatency"),
         L"native.RenderSettings.CodecUnsupported"},
        {codecText(L"h264_hardware", L"aac", L"ultrafast", L"main", L"zerolatency"),
         L"native.RenderSettings.CodecUnsupported"},
        {codecText(L"h264_hardware", L"aac", L"default", L"main", L"film"), L"native.RenderSettings.CodecUnsupported"},
        {codecText(L"h264_hardware", L"aac", L"default", L"main", L"zerolatency", L"-b 1"),
         L"native.RenderSettings.ExtraArgumentsUnsupported"},
        {codecText(L"h264_hardware", L"aac", L"default", L"main", L"zerolatency", L"", L"x"),
         L"native.RenderSettings.ExtraArgumentsUnsupported"},
        {L"Video codec profile: h264_hardware video.", L"native.RenderSettings.CodecInvalid"},
        {L"", L"native.RenderSettings.CodecInvalid"},
    };
    for (const Case& item : cases)
    {
        RenderCodecSettings settings;
        // A leftover value shows whether the parser clears its output. On failure the whole object
        // must equal a default one, so no half-parsed codec can be used by mistake.
        settings.videoEncoder = L"stale";
        const CoreResult result = ParseRenderCodecSettings(item.text, settings);
        EXPECT_EQ(KeyOf(result), item.key) << Narrow(item.text);
        if (result.Failed())
        {
            EXPECT_EQ(settings, RenderCodecSettings{});
        }
    }

    RenderCodecSettings hevc;
    ASSERT_TRUE(
        ParseRenderCodecSettings(codecText(L"HEVC_Hardware", L"AAC", L"Default", L"Main", L"none"), hevc).Succeeded());
    // The names come back in lower case whatever the input's case, so HEVC_Hardware is stored as
    // hevc_hardware. Later comparisons can then be exact.
    EXPECT_EQ(hevc, (RenderCodecSettings{L"hevc_hardware", L"aac", L"", L"main", L"none"}));

    const CoreResult unsupported =
        ParseRenderCodecSettings(codecText(L"HEVC_Hardware", L"AAC", L"Default", L"High", L"none"), hevc);
    // An unsupported combination is reported as InvalidState, while an incomplete settings object
    // is reported as InvalidArgument. Code that branches on the error code will see the two
    // differently.
    EXPECT_EQ(unsupported.code, CoreErrorCode::InvalidState);
}

TEST(ValidateRenderColorCapabilitiesTest, NeedsTheCalibrationAtTheEnd)
{
    // This check reads the calibration part, from sdrWhiteNits to the final full stop, and
    // requires it to close the text. What stands before it is free, but the HLG space name placed
    // after it makes the text invalid. Letter case doesn't matter. A peak of 999 is well formed
    // but unsupported, so it gives BrightnessUnsupported.
    EXPECT_TRUE(ValidateRenderColorCapabilities(kColor).Succeeded());
    EXPECT_EQ(KeyOf(ValidateRenderColorCapabilities(L"Color profile: format=NV12; hdr=off.")),
              L"native.RenderSettings.ColorCalibrationInvalid");
    EXPECT_EQ(KeyOf(ValidateRenderColorCapabilities(L"sdrWhiteNits=300; hdr=off; hdrPeakNits=1000. trailing")),
              L"native.RenderSettings.ColorCalibrationInvalid");
    EXPECT_EQ(KeyOf(ValidateRenderColorCapabilities(L"SDRWHITENITS=300; HDR=ON; HDRPEAKNITS=1000. rec. 2100 (hlg)")),
              L"native.RenderSettings.ColorCalibrationInvalid");
    EXPECT_EQ(
        KeyOf(ValidateRenderColorCapabilities(L"space=REC. 2100 (HLG); SDRWHITENITS=300; HDR=ON; HDRPEAKNITS=1000.")),
        L"ok");
    EXPECT_EQ(KeyOf(ValidateRenderColorCapabilities(L"sdrWhiteNits=300; hdr=off; hdrPeakNits=999.")),
              L"native.RenderSettings.BrightnessUnsupported");
}

// Guards against a parser whose stack use grows with the text. With 16384 characters and a 256 KiB
// stack there are only 16 bytes per character, so matching that recurses once per character would
// overflow. Such an overflow would crash the whole test program rather than fail one expectation.
TEST(ValidateDirectRenderSettingsTest, TheLongestTextsAreCheckedOnASmallStack)
{
    const std::wstring codec(kCodec);
    const std::wstring color(kColor);
    // Offset 14 is where 1920 begins, so the zeros become leading zeros and the value stays 1920.
    // The audio text is padded the same way in front of 160, and the codec text with spaces before
    // the encoder name, so all three reach full length and remain valid.
    DirectRenderSettings longest = Video(PaddedTo(kVideo1080p30, 14, L'0'));
    longest.sections = kDirectRenderAllSections;
    longest.audio_details = PaddedTo(kAudio, std::wstring_view(kAudio).find(L"160"), L'0');
    longest.codec_details = PaddedTo(codec, codec.find(L"h264"), L' ');
    longest.color_details = color;
    longest.resize_details = L"Output resize policy: Stretch, Bicubic scaling, padding #FF00AA00.";
    ASSERT_EQ(longest.video_details.size(), 16384u);

    using K = LayoutPresetOptionKind;
    struct Case
    {
        DirectRenderSettings settings;
        const wchar_t* key;
    };
    // The same padding can pass or fail depending on the filler: zeros before 1920 keep its value,
    // while ones make a number far out of range. In the row padded to 16383, the quote added at
    // the end brings the length back to 16384 and leaves a character after the final full stop.
    // Offset 43 is the end of kResize, so its dots follow a complete sentence.
    const Case cases[] = {
        {longest, L"ok"},
        {Video(PaddedTo(kVideo1080p30, 21, L'0')), L"ok"}, // "1080" after the run of zeros
        {Video(PaddedTo(kVideo1080p30, 14, L'1')), L"native.RenderSettings.VideoInvalid"},
        {Component(K::CodecProfile, PaddedTo(codec, codec.find(L"aac"), L' ')), L"ok"},
        {Component(K::CodecProfile, PaddedTo(codec, codec.find(L"Preset"), L'\t')), L"ok"},
        {Component(K::CodecProfile, PaddedTo(codec, codec.find(L"'',"), L'\'', 16383) + L"'"),
         L"native.RenderSettings.CodecInvalid"},
        {Component(K::CodecProfile, PaddedTo(codec, codec.find(L"'',") + 1, L'x')),
         L"native.RenderSettings.ExtraArgumentsUnsupported"},
        {Component(K::CodecProfile, PaddedTo(codec, codec.find(L" video,"), L'x')),
         L"native.RenderSettings.CodecUnsupported"},
        {Component(K::CodecProfile, PaddedTo(codec, codec.find(L"default"), L'd')),
         L"native.RenderSettings.CodecUnsupported"},
        {Component(K::CodecProfile, std::wstring(16384, L' ')), L"native.RenderSettings.CodecInvalid"},
        {Component(K::VideoColorProfile, PaddedTo(color, color.find(L"300"), L'0')),
         L"native.RenderSettings.BrightnessUnsupported"},
        {Component(K::VideoColorProfile, PaddedTo(color, color.find(L"1000"), L'9')),
         L"native.RenderSettings.ColorInvalid"},
        {Component(K::ResizePolicy, PaddedTo(kResize, 43, L'.')), L"native.RenderSettings.ResizeInvalid"},
    };
    // The cases are built on the normal stack beforehand and captured by reference, so mainly the
    // checks themselves run on the small one. Capturing by reference works because the helper
    // joins the thread before it returns.
    RunOnStackOf(256 * 1024,
                 [&]
                 {
                     for (const Case& item : cases)
                     {
                         EXPECT_EQ(KeyOf(ValidateDirectRenderSettings(item.settings)), item.key);
                     }
                     // The filler goes in front of the color sentence, which this check tolerates
                     // as long as the calibration still ends the text. The validator for whole
                     // settings is not used here.
                     EXPECT_TRUE(ValidateRenderColorCapabilities(PaddedTo(color, 0, L'x')).Succeeded());
                 });
}

TEST(SeedRenderProfileCatalogTest, HoldsTheActiveLayoutProfileAndOnePerPreset)
{
    const auto profiles = BuildSeedRenderProfileCatalog();
    // The total is the sum of the scope counts checked at the end: 1 + 10 + 86 + 220 = 317. Adding
    // or removing a seeded preset changes this total, the matching scope count and the number of
    // distinct ids.
    ASSERT_EQ(profiles.size(), 317u);
    const RenderProfileRecord& first = profiles.front();
    EXPECT_EQ(first.id, L"render-default-active-layout");
    EXPECT_EQ(first.name, L"Active Layout");
    EXPECT_TRUE(first.is_built_in);
    EXPECT_FALSE(first.is_default);
    EXPECT_EQ(first.scope, 0);
    EXPECT_EQ(first.video_preset_id, L"video-layout-hd30");
    EXPECT_EQ(first.resize_policy_id, L"resize-policy-stretch");

    std::map<std::int32_t, int> byScope;
    std::set<std::wstring> ids;
    for (const RenderProfileRecord& profile : profiles)
    {
        ++byScope[profile.scope];
        ids.insert(profile.id);
        EXPECT_TRUE(profile.is_built_in);
        // The cast limits the comparison to the direct-settings part of the record. Seeded
        // profiles refer to presets by id and must carry no sentences of their own.
        EXPECT_EQ(static_cast<const DirectRenderSettings&>(profile), DirectRenderSettings{});
        if (profile.scope != 0)
        {
            EXPECT_TRUE(profile.id.starts_with(L"render-"));
            // Both cuts keep the hyphen after the prefix: "render-youtube-hd30" from 6 and
            // "video-youtube-hd30" from 5 each leave "-youtube-hd30". A profile id is thus tied to
            // the id of its video preset, and renaming one alone breaks the pair.
            EXPECT_EQ(profile.id.substr(6), profile.video_preset_id.substr(5));
            EXPECT_EQ(profile.resize_policy_id, L"resize-policy-fit");
            EXPECT_EQ(profile.video_color_profile_id, L"video-color-sdr-rec709-limited");
        }
    }
    // The set drops duplicates, so a size equal to the number of profiles proves that the ids are
    // unique.
    EXPECT_EQ(ids.size(), 317u);
    EXPECT_EQ(byScope[0], 1);
    EXPECT_EQ(byScope[3], 10);
    EXPECT_EQ(byScope[4], 86);
    EXPECT_EQ(byScope[5], 220);
}

TEST(SeedRenderProfileCatalogTest, OneDefaultPerDestinationKindAndFamily)
{
    // Holds pointers into `profiles`, so that vector must stay unchanged while they are in use.
    std::map<std::wstring, std::vector<const RenderProfileRecord*>> defaults;
    const auto profiles = BuildSeedRenderProfileCatalog();
    std::set<std::wstring> groups;
    for (const RenderProfileRecord& profile : profiles)
    {
        if (profile.scope == 0)
        {
            continue;
        }
        // The key joins scope, output kind and family, for example "5/1/youtube". Groups are
        // gathered in a separate set for all scoped profiles, so a group without a default is
        // still noticed.
        const std::wstring group = std::to_wstring(profile.scope) + L"/" + std::to_wstring(profile.target_output_kind) +
                                   L"/" + profile.target_subtype;
        groups.insert(group);
        if (profile.is_default)
        {
            defaults[group].push_back(&profile);
        }
    }
    EXPECT_EQ(groups.size(), 1u + 9u + 92u);
    for (const std::wstring& group : groups)
    {
        // Looking up a group that has no default inserts an empty list, so the size is 0 and the
        // expectation fails just as it would for two defaults.
        EXPECT_EQ(defaults[group].size(), 1u) << Narrow(group);
    }
    const auto defaultIdOf = [&defaults](const wchar_t* group)
    {
        const auto& list = defaults[group];
        return list.size() == 1 ? list.front()->id : std::wstring();
    };
    EXPECT_EQ(defaultIdOf(L"5/1/eventials"), L"render-eventials-sd30");
    EXPECT_EQ(defaultIdOf(L"5/1/instagram"), L"render-instagram-vhd30");
    EXPECT_EQ(defaultIdOf(L"5/1/youtube"), L"render-youtube-hd30");
    EXPECT_EQ(defaultIdOf(L"3/2/"), L"render-recording-hd30");
    EXPECT_EQ(defaultIdOf(L"4/6/"), L"render-decklink-hd30");
}

TEST(SeedRenderProfileCatalogTest, CodecAndAudioFollowScopeAndFamily)
{
    std::map<std::wstring, RenderProfileRecord> byId;
    for (const RenderProfileRecord& profile : BuildSeedRenderProfileCatalog())
    {
        // Copies each record, because the catalog built for this loop is gone once the loop ends.
        byId[profile.id] = profile;
    }
    struct Case
    {
        const wchar_t* id;
        const wchar_t* codec;
        const wchar_t* audio;
    };
    // Recording takes the quality codec and Dacast the high profile one, while the other rows
    // share the live codec. Audio varies by family even at the same picture size: YouTube gets
    // 44.1 kHz at 128k and Twitch 48 kHz at 160k.
    const Case cases[] = {
        {L"render-recording-hd30", L"codec-h264-aac-quality", L"audio-default-aac-48khz-stereo-320k"},
        {L"render-srt-hd30", L"codec-h264-aac-live", L"audio-default-aac-48khz-stereo-320k"},
        {L"render-dacast-hd30", L"codec-h264-high-aac-live", L"audio-default-aac-48khz-stereo-128k"},
        {L"render-youtube-hd30", L"codec-h264-aac-live", L"audio-default-aac-441khz-stereo-128k"},
        {L"render-restream-hd30", L"codec-h264-aac-live", L"audio-default-aac-441khz-stereo-160k"},
        {L"render-whip-hd30", L"codec-h264-aac-live", L"audio-default-aac-48khz-stereo-160k"},
        {L"render-aparat-hd30", L"codec-h264-aac-live", L"audio-default-aac-48khz-stereo-320k"},
        {L"render-vimeo-hd30", L"codec-h264-aac-live", L"audio-default-aac-48khz-stereo-160k"},
        {L"render-twitch-hd30", L"codec-h264-aac-live", L"audio-default-aac-48khz-stereo-160k"},
        {L"render-eventials-sd30", L"codec-h264-aac-live", L"audio-default-aac-48khz-stereo-96k"},
    };
    for (const Case& item : cases)
    {
        // Stops the test before the bracket lookup below, which would otherwise insert a blank
        // record for a missing id and report misleading mismatches.
        ASSERT_TRUE(byId.contains(item.id)) << Narrow(item.id);
        const RenderProfileRecord& profile = byId[item.id];
        EXPECT_EQ(profile.codec_profile_id, item.codec) << Narrow(item.id);
        EXPECT_EQ(profile.audio_preset_id, item.audio) << Narrow(item.id);
    }
    const RenderProfileRecord& vimeo60 = byId[L"render-vimeo-hd60"];
    EXPECT_EQ(vimeo60.name, L"Vimeo Enterprise - HD:60");
    EXPECT_EQ(vimeo60.target_subtype, L"vimeo");
    EXPECT_EQ(vimeo60.quality_tier, 7);
    EXPECT_EQ(byId[L"render-ndi-4k60"].target_output_kind, 5);
}

TEST(RenderSuitabilityTest, ScopeDecidesWhichOutputsAProfileFits)
{
    const auto providers = BuildBroadcastProviderCatalog();
    const auto profile = [](std::int32_t scope, std::int32_t targetKind, const wchar_t* family = L"")
    {
        RenderProfileRecord record;
        record.scope = scope;
        record.target_output_kind = targetKind;
        record.target_subtype = family;
        return record;
    };
    const auto output = [](std::int32_t kind, const wchar_t* subtype = L"")
    {
        OutputProfileRecord record;
        record.kind = kind;
        record.broadcast_provider_subtype = subtype;
        return record;
    };
    struct Case
    {
        RenderProfileRecord profile;
        OutputProfileRecord output;
        bool fits;
    };
    // Scope 0 fits any output tried, even one with an unknown provider. Scope 5 needs a broadcast
    // output whose provider is in the catalog, but not the same family: a twitch profile fits
    // youtubeaccount. Scope 3 fits kind 2 and ignores a matching target kind of 5. Scope 4 needs
    // equal kinds, yet refuses kind 2. The rows for scopes 1 and 2 are refused.
    const Case cases[] = {
        {profile(0, 1), output(1, L"nobody"), true},
        {profile(0, 1), output(6), true},
        {profile(5, 1, L"twitch"), output(1, L"youtubeaccount"), true},
        {profile(5, 1, L"twitch"), output(1, L"nobody"), false},
        {profile(5, 1, L"twitch"), output(1, L""), false},
        {profile(3, 2), output(1, L"Twitch"), false},
        {profile(3, 2), output(2), true},
        {profile(4, 2), output(2), false},
        {profile(4, 5), output(5), true},
        {profile(4, 5), output(8), false},
        {profile(3, 5), output(5), false},
        {profile(1, 1), output(1, L"Twitch"), false},
        {profile(2, 1), output(3), false},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(RenderProfileAppliesToOutput(item.profile, item.output, providers), item.fits)
            << item.profile.scope << " " << item.output.kind;
    }

    const auto presets = BuildLayoutPresetCatalog();
    const LayoutPresetOptionRecord* ndi =
        FindLayoutPresetOption(presets, LayoutPresetOptionKind::VideoPreset, L"video-ndi-hd30");
    const LayoutPresetOptionRecord* layout =
        FindLayoutPresetOption(presets, LayoutPresetOptionKind::VideoPreset, L"video-layout-hd30");
    const LayoutPresetOptionRecord* audio =
        FindLayoutPresetOption(presets, LayoutPresetOptionKind::AudioPreset, L"audio-default-aac-48khz-stereo-160k");
    // The lookups return pointers that may be null, so this must stop the test before they are
    // dereferenced.
    ASSERT_TRUE(ndi != nullptr && layout != nullptr && audio != nullptr);
    // Video presets are tied to a destination, so the NDI one fits kind 5 but not 8, and the
    // layout one does not fit kind 5. The audio preset is accepted even for kind 12.
    EXPECT_TRUE(LayoutPresetAppliesToOutput(*ndi, output(5), providers));
    EXPECT_FALSE(LayoutPresetAppliesToOutput(*ndi, output(8), providers));
    EXPECT_FALSE(LayoutPresetAppliesToOutput(*layout, output(5), providers));
    EXPECT_TRUE(LayoutPresetAppliesToOutput(*audio, output(12), providers));
}

} // namespace
} // namespace Orvex::Native::Core
