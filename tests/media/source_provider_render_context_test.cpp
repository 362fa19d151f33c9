/*
 * Checks two things that rendering a source depends on: how a layout, its collection and a GPU
 * device become one render context, and how the free text of a colour preset becomes numeric
 * format, space, range and transfer codes. The helpers at the top build valid input, and the tests
 * either use it whole or spoil one part of it. Failure is tested as closely as success, since
 * callers must know whether an output argument was written before a resolver gave up. The output
 * arguments are therefore often seeded with 77, a value that no successful case here expects.
 */
#include "runtime/media/providers/DesignerPresetText.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native;
using Runtime::Providers::SourceProviderRuntimeRenderContext;

// Tail that ColourPreset puts behind its format, space and range. The capability check accepts
// these values; the Failures test shows that 200 instead of 300 for sdrWhiteNits is refused.
constexpr wchar_t kCalibration[] = L"sdrWhiteNits=300; hdr=off; hdrPeakNits=1000.";

// Two collections share the id c1 and all four colours and differ just in the font, so the font
// tells which record the lookup took: Inter for the first, Later for the second.
Core::DomainSnapshot BrandedDomain()
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord first;
    first.id = L"c1";
    first.brand_font = L"Inter";
    first.brand_primary_color = L"#111111";
    first.brand_secondary_color = L"#222222";
    first.brand_primary_text_color = L"#333333";
    first.brand_secondary_text_color = L"#444444";
    Core::CollectionRecord duplicate = first;
    duplicate.brand_font = L"Later";
    domain.collections = {first, duplicate};
    return domain;
}

// A layout that passes every usability check. The ids and numbers all differ from one another, so
// a value copied into the wrong context field shows up. The collection id must stay equal to the
// one in BrandedDomain, otherwise the layout counts as unusable.
Core::LayoutRecord UsableLayout()
{
    Core::LayoutRecord layout;
    layout.id = L"L1";
    layout.collection_id = L"c1";
    layout.width = 1280;
    layout.height = 720;
    layout.frame_rate_num = 60000;
    layout.frame_rate_den = 1001;
    layout.video_preset_id = L"vp";
    layout.audio_preset_id = L"ap";
    layout.codec_profile_id = L"cp";
    layout.video_color_profile_id = L"colour";
    layout.resize_policy_id = L"rp";
    layout.sections = Core::kDirectRenderColorSection;
    layout.color_details = L"direct";
    return layout;
}

// The comparison with a fresh context would still pass if the defaults themselves changed, because
// both sides would change together. The literal values below it pin down the defaults that matter
// for branding and theme.
void ExpectDefaultContext(const SourceProviderRuntimeRenderContext& context)
{
    EXPECT_TRUE(Runtime::Providers::SourceProviderRenderContextEqual(context, SourceProviderRuntimeRenderContext{}));
    EXPECT_FALSE(context.hasLayout);
    EXPECT_EQ(context.appearanceTheme, L"dark");
    EXPECT_EQ(context.brandFont, L"Arial");
    const std::array<std::wstring, 4> colours = {L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF"};
    EXPECT_EQ(context.brandColors, colours);
}

TEST(SourceProviderRenderContextFromLayoutTest, CopiesLayoutCollectionAndDevice)
{
    const Core::DomainSnapshot domain = BrandedDomain();
    const Core::LayoutRecord layout = UsableLayout();
    OrvexGpuDeviceIdentity device{};
    device.size = sizeof(device);
    device.backend = 3;
    device.registryId = 99;

    const SourceProviderRuntimeRenderContext context =
        Runtime::SourceProviderRenderContextFromLayout(domain, &layout, device, 5);
    EXPECT_TRUE(context.hasLayout);
    EXPECT_EQ(context.layoutId, L"L1");
    EXPECT_EQ(context.brandFont, L"Inter"); // the first collection with the id, never a later one
    const std::array<std::wstring, 4> colours = {L"#111111", L"#222222", L"#333333", L"#444444"};
    // The array order is primary, secondary, primary text, secondary text; four different colours
    // make a swap visible.
    EXPECT_EQ(context.brandColors, colours);
    EXPECT_EQ(context.canvasWidth, 1280u);
    EXPECT_EQ(context.canvasHeight, 720u);
    EXPECT_EQ(context.frameRateNumerator, 60000u);
    EXPECT_EQ(context.frameRateDenominator, 1001u);
    EXPECT_EQ(context.videoPresetId, L"vp");
    EXPECT_EQ(context.audioPresetId, L"ap");
    EXPECT_EQ(context.codecProfileId, L"cp");
    EXPECT_EQ(context.videoColorProfileId, L"colour");
    EXPECT_EQ(context.resizePolicyId, L"rp");
    EXPECT_EQ(context.directRenderSettings.sections, Core::kDirectRenderColorSection);
    EXPECT_EQ(context.directRenderSettings.color_details, L"direct");
    EXPECT_EQ(context.gpuDevice.registryId, 99u);
    EXPECT_EQ(context.gpuDeviceRevision, 5u);
    // What the callers fill stays at its default.
    EXPECT_EQ(context.appearanceTheme, L"dark");
    EXPECT_FALSE(context.isPreview);
    EXPECT_TRUE(context.frameId.empty());
    EXPECT_TRUE(context.layoutContexts.empty());
    EXPECT_TRUE(context.isPrimarySource);
    EXPECT_TRUE(context.isPresented);
}

// A layout is taken whole or not at all: one bad field gives the complete default context, not a
// partly filled one. A null layout is valid input and has the same result, even though a device
// and a revision are passed along.
TEST(SourceProviderRenderContextFromLayoutTest, UnusableLayoutsGiveTheDefaultContext)
{
    const Core::DomainSnapshot domain = BrandedDomain();
    OrvexGpuDeviceIdentity device{};
    device.registryId = 7;
    ExpectDefaultContext(Runtime::SourceProviderRenderContextFromLayout(domain, nullptr, device, 3));

    using Spoil = void (*)(Core::LayoutRecord&);
    // The list type is spelled out because every lambda has a type of its own; naming it converts
    // them all to one function pointer type. The last entry asks for C1 while the domain holds c1,
    // so collection ids are matched with regard to case.
    for (Spoil spoil : std::initializer_list<Spoil>{
             [](Core::LayoutRecord& l) { l.id.clear(); }, [](Core::LayoutRecord& l) { l.width = 0; },
             [](Core::LayoutRecord& l) { l.height = 0; }, [](Core::LayoutRecord& l) { l.frame_rate_num = 0; },
             [](Core::LayoutRecord& l) { l.frame_rate_den = 0; },
             [](Core::LayoutRecord& l) { l.collection_id = L"C1"; }})
    {
        // Built anew in each round, so that just one field is bad at a time.
        Core::LayoutRecord layout = UsableLayout();
        spoil(layout);
        ExpectDefaultContext(Runtime::SourceProviderRenderContextFromLayout(domain, &layout, device, 3));
    }
}

TEST(DesignerPresetTextTest, DetailsGrammar)
{
    // The text up to the first colon is a title and is dropped; the rest is split at semicolons,
    // trimmed, and its keys are lowercased. The colons and commas in "(8-bit, 4:2:0, 2 planes)"
    // therefore survive. The empty piece, "novalue", "=x" and "y=" lack a key or a value and are
    // skipped, which leaves format, space and range.
    const auto details = Runtime::ParseDesignerPresetDetails(
        L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); Space = Rec. 709 ;; novalue; =x; y= ; "
        L"range=Full; RANGE=Limited...");
    EXPECT_EQ(details.size(), 3u);
    EXPECT_EQ(details.at(L"format"), L"NV12 (8-bit, 4:2:0, 2 planes)");
    EXPECT_EQ(details.at(L"space"), L"Rec. 709");
    EXPECT_EQ(details.at(L"range"), L"Limited"); // the later key wins, its dots dropped

    // Only what follows the first ':' counts; a text without '=' gives nothing.
    EXPECT_EQ(Runtime::ParseDesignerPresetDetails(L"a=1: b=2").count(L"a"), 0u);
    EXPECT_EQ(Runtime::ParseDesignerPresetDetails(L"a=1: b=2").at(L"b"), L"2");
    // Trailing dots and blanks are stripped together, in any mix, while the inner dot of "Rec.
    // 709" above stays.
    EXPECT_EQ(Runtime::ParseDesignerPresetDetails(L"k=v . .").at(L"k"), L"v");
    EXPECT_TRUE(Runtime::ParseDesignerPresetDetails(L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.").empty());
}

TEST(DesignerPresetTextTest, WordsAndCompaction)
{
    // Compaction lowercases and removes blanks and the punctuation shown here, but keeps the slash
    // and the digits. This lets differently punctuated spellings of one name compare equal.
    EXPECT_EQ(Runtime::CompactDesignerText(L"Rec. 709"), L"rec709");
    EXPECT_EQ(Runtime::CompactDesignerText(L"resize-policy_Exact (a,b):;/9"), L"resizepolicyexactab/9");
    EXPECT_TRUE(Runtime::TextContainsInvariant(L"abc", L""));
    EXPECT_TRUE(Runtime::TextContainsInvariant(L"xNV12y", L"nv12"));
    EXPECT_FALSE(Runtime::TextContainsInvariant(L"nv1", L"nv12"));

    // The order of the checks matters where a text fits more than one format: "P010 nv12" gives 8
    // and not the 4 of NV12, and "rgba 16-bit" gives 11 and not the 3 of plain RGBA. An unknown
    // name leaves the output at 77.
    const struct
    {
        const wchar_t* text;
        bool resolves;
        OrvexRuntimePixelFormat value;
    } formats[] = {{L"P010 nv12", true, 8},  {L"NV12", true, 4},     {L"RGBA64", true, 11}, {L"rgba 16-bit", true, 11},
                   {L"RGBA", true, 3},       {L"BGRA8", true, 1},    {L"R10G10B10A2", true, 10},
                   {L"bgrx", false, 77}};
    for (const auto& c : formats)
    {
        OrvexRuntimePixelFormat out = 77;
        EXPECT_EQ(Runtime::ResolveDesignerPixelFormat(c.text, out), c.resolves);
        EXPECT_EQ(out, c.value);
    }
    // Names are found inside the compacted text, so "Rec. 7 09x" becomes rec709x and still counts
    // as Rec. 709. Rec. 2100 and Rec. 2020 share the value 4.
    const struct
    {
        const wchar_t* text;
        bool resolves;
        OrvexRuntimeColorSpace value;
    } spaces[] = {{L"Rec. 2100 (PQ)", true, 4}, {L"Rec.2020", true, 4}, {L"Rec. 709", true, 3},
                  {L"rec_601", true, 2},        {L"sRGB", true, 1},     {L"Rec. 7 09x", true, 3},
                  {L"P3", false, 77}};
    for (const auto& c : spaces)
    {
        OrvexRuntimeColorSpace out = 77;
        EXPECT_EQ(Runtime::ResolveDesignerColorSpace(c.text, out), c.resolves);
        EXPECT_EQ(out, c.value);
    }
    // The variable is reused on purpose: after the refused "Studio" it must still hold the 2 that
    // "FULL" wrote.
    OrvexRuntimeColorRange range = 77;
    EXPECT_TRUE(Runtime::ResolveDesignerColorRange(L"Limited", range));
    EXPECT_EQ(range, 1u);
    EXPECT_TRUE(Runtime::ResolveDesignerColorRange(L"FULL", range));
    EXPECT_EQ(range, 2u);
    EXPECT_FALSE(Runtime::ResolveDesignerColorRange(L"Studio", range));
    EXPECT_EQ(range, 2u);

    // A curve named in the text beats the one implied by the colour space: "pq" gives 3 even with
    // the sRGB space. Without such a word the results are 2 for sRGB and 1 for Rec. 709.
    EXPECT_EQ(Runtime::ResolveDesignerTransferFunction(L"sRGB pq", ORVEX_RUNTIME_COLOR_SPACE_SRGB), 3u);
    EXPECT_EQ(Runtime::ResolveDesignerTransferFunction(L"Rec. 2100 (HLG)", 4), 4u);
    EXPECT_EQ(Runtime::ResolveDesignerTransferFunction(L"sRGB", ORVEX_RUNTIME_COLOR_SPACE_SRGB), 2u);
    EXPECT_EQ(Runtime::ResolveDesignerTransferFunction(L"Rec. 709", 3), 1u);
}

// The calibration tail is appended directly, so the parts must end with a semicolon or the last
// value would run into it.
Core::LayoutPresetOptionRecord ColourPreset(std::wstring parts)
{
    Core::LayoutPresetOptionRecord preset;
    preset.kind = Core::LayoutPresetOptionKind::VideoColorProfile;
    preset.id = L"colour-id";
    preset.details = L"Color profile: " + parts + kCalibration;
    return preset;
}

TEST(ResolveLayoutRenderColorProfileTest, ResolvesTheBuiltInProfiles)
{
    for (const Core::LayoutPresetOptionRecord& preset : Core::BuildLayoutPresetCatalog())
    {
        if (preset.kind != Core::LayoutPresetOptionKind::VideoColorProfile)
        {
            continue;
        }
        Runtime::ResolvedLayoutRenderColorConfig config;
        EXPECT_TRUE(Runtime::ResolveLayoutRenderColorProfile(preset, config).Succeeded());
        EXPECT_EQ(config.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_NV12);
        EXPECT_EQ(config.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC709);
        // The range may differ between the built-in profiles, so it just has to be resolved; 0 is
        // what an unresolved range leaves behind.
        EXPECT_NE(config.colorRange, 0u);
        EXPECT_EQ(config.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    }
}

TEST(ResolveLayoutRenderColorProfileTest, Failures)
{
    Runtime::ResolvedLayoutRenderColorConfig config;
    config.pixelFormat = 77;
    // The range is missing here. That is noticed before anything is written, so the 77 survives.
    auto result = Runtime::ResolveLayoutRenderColorProfile(ColourPreset(L"format=NV12; space=Rec. 709; "), config);
    EXPECT_EQ(result.code, 1u);
    EXPECT_EQ(result.messageKey, L"native.406145f2716599de");
    EXPECT_EQ(result.message, L"Active layout color profile is missing render metadata.");
    EXPECT_EQ(config.pixelFormat, 77u);

    // All keys are present this time, but "Studio" is no known range. The fields are resolved in
    // turn without a rollback, so a failed call can leave a half-filled config that must not be
    // used.
    result = Runtime::ResolveLayoutRenderColorProfile(ColourPreset(L"format=P010; space=Rec. 709; range=Studio; "),
                                                      config);
    EXPECT_EQ(result.code, 1u);
    EXPECT_EQ(result.messageKey, L"native.25b999f1040bb0b3");
    EXPECT_EQ(config.pixelFormat, 8u); // resolved before the range failed
    EXPECT_EQ(config.colorSpace, 3u);
    EXPECT_EQ(config.colorRange, 0u);
    EXPECT_EQ(config.transferFunction, 0u);

    // Details the capability check refuses leave the config alone.
    Runtime::ResolvedLayoutRenderColorConfig untouched;
    Core::LayoutPresetOptionRecord bad = ColourPreset(L"format=NV12; space=Rec. 709; range=Full; ");
    // Differs from a valid text in sdrWhiteNits alone. The format is a known one, so a pixel
    // format still at 0 shows that the capability check runs before any field is resolved.
    bad.details = L"Color profile: format=NV12; space=Rec. 709; range=Full; sdrWhiteNits=200; hdr=off; "
                  L"hdrPeakNits=1000.";
    result = Runtime::ResolveLayoutRenderColorProfile(bad, untouched);
    EXPECT_EQ(result.code, 1u);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(untouched.pixelFormat, 0u);
}

TEST(ResolveLayoutRenderColorProfileTest, HdrProfileTakesThePqCurve)
{
    Core::LayoutPresetOptionRecord preset;
    preset.id = L"hdr";
    preset.details = L"Color profile: format=P010; space=Rec. 2100 (PQ); range=Limited; sdrWhiteNits=300; hdr=on; "
                     L"hdrPeakNits=1000.";
    Runtime::ResolvedLayoutRenderColorConfig config;
    // Stops the test on failure, since the fields below mean nothing then. The one text "Rec. 2100
    // (PQ)" supplies both the space 4 and the curve 3.
    ASSERT_TRUE(Runtime::ResolveLayoutRenderColorProfile(preset, config).Succeeded());
    EXPECT_EQ(config.pixelFormat, 8u);
    EXPECT_EQ(config.colorSpace, 4u);
    EXPECT_EQ(config.colorRange, 1u);
    EXPECT_EQ(config.transferFunction, 3u);
}

} // namespace
