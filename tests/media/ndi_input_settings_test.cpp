/*
 * Exercises NDI input settings from keyed list to derived values. Small builders make list entries
 * of a given kind; the parser turns a list into a settings struct without refusing anything, and
 * validation then reports a broken rule as an error code, a message key, a message and a detail
 * text. Further tests feed the struct or its option texts to the functions that derive receiver,
 * audio, timestamp, colour and capture values. The factory test joins the ends: its published
 * defaults must parse back to a default struct, and its own validation must give the same message
 * key as the direct call. Tests share no state, so they can run in any order.
 */
#include "runtime/media/ndi/NdiInputSourceSettings.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace Orvex::Native::Media::Sources::Ndi;
using Orvex::Native::Media::MediaErrorCode;
using Orvex::Native::Media::MediaResult;
using Orvex::Native::Runtime::Providers::SourceProviderSetting;
using Orvex::Native::Runtime::Providers::SourceProviderSettingKind;
using Orvex::Native::Runtime::Providers::SourceProviderSettings;

// The kind can be chosen apart from the value, so a test can label a text as Path and check
// whether the parser still reads it. The other value fields keep their defaults.
SourceProviderSetting Text(std::wstring key, std::wstring value,
                           SourceProviderSettingKind kind = SourceProviderSettingKind::Text)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    setting.textValue = std::move(value);
    return setting;
}

// Takes 64 bits although the parsed fields are 32-bit, so that a test can pass a value that does
// not fit.
SourceProviderSetting Int(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

// The value goes in unrounded and may be NaN; turning it into an integer is left to the parser
// under test.
SourceProviderSetting Double(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

SourceProviderSetting Bool(std::wstring key, bool value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

// Settings that pass validation: the defaults plus a source name. A test that changes one field of
// this can put a refusal down to that field.
NdiInputSourceSettings Named()
{
    NdiInputSourceSettings settings;
    settings.sourceName = L"Studio (Camera 1)";
    return settings;
}

TEST(NdiInputSettings, AnEmptyListParsesToTheDefaultsAndFailsOnlyForTheMissingSource)
{
    const NdiInputSourceSettings parsed = ParseNdiInputSettings({});
    EXPECT_EQ(parsed, NdiInputSourceSettings{});
    // Comparing two default objects would not notice a changed default, so a few are pinned here
    // by literal value.
    EXPECT_EQ(parsed.behavior, L"PauseThrottleWhenHidden");
    EXPECT_EQ(parsed.width, 1280);
    EXPECT_EQ(parsed.discoveryTimeoutMs, 5000);
    // Parsing accepted the empty list; the lack of a source shows up only at this separate step.
    const MediaResult refused = ValidateNdiInputSourceSettings(parsed);
    EXPECT_EQ(refused.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(refused.messageKey, L"native.e965c148dcc49ba2");
    EXPECT_EQ(refused.message, L"NDI input requires a source name or source URL.");
    EXPECT_TRUE(ValidateNdiInputSourceSettings(Named()).Succeeded());
}

TEST(NdiInputSettings, TheFirstSettingOfAKeyDecidesAndOnlyItsOwnKindsCount)
{
    const NdiInputSourceSettings parsed = ParseNdiInputSettings({
        Int(L"sourceUrl", 5),
        Text(L"sourceUrl", L"stub://ignored"),
        Text(L"sourceName", L"", SourceProviderSettingKind::Text),
        Text(L"sourceName", L"later"),
        // Kind 5 carries a text too.
        Text(L"bandwidth", L" Audio Only", SourceProviderSettingKind::Path),
        Text(L"audioEnabled", L"false"),
        Bool(L"fixAlphaBlending", true),
        Double(L"width", 1919.5),
        Int(L"height", 5'000'000'000),
        Double(L"fps", -2.5),
        Double(L"discoveryTimeoutMs", std::numeric_limits<double>::quiet_NaN()),
    });
    // The integer entry comes first for this key and settles it: its kind does not fit, so the
    // default stays and the later text is not consulted.
    EXPECT_TRUE(parsed.sourceUrl.empty());
    // An empty text still counts as the first setting of its key, so "later" does not replace it.
    EXPECT_TRUE(parsed.sourceName.empty());
    // The leading space survives, because the parser stores the text as given and does not
    // normalise it.
    EXPECT_EQ(parsed.bandwidth, L" Audio Only");
    // A text "false" is not converted to a Boolean; the default, true, stays.
    EXPECT_TRUE(parsed.audioEnabled);
    EXPECT_TRUE(parsed.fixAlphaBlending);
    // Halves round away from zero: 1919.5 becomes 1920 here and -2.5 becomes -3 below. The
    // negative case is the telling one, since rounding halves to even would also give 1920 but
    // would turn -2.5 into -2.
    EXPECT_EQ(parsed.width, 1920);
    // An integer outside 32 bits is dropped in favour of the default 720. Keeping its low 32 bits
    // would have given 705,032,704. Doubles are treated differently, as the last check of this
    // test shows.
    EXPECT_EQ(parsed.height, 720);
    EXPECT_EQ(parsed.fps, -3);
    // NaN has no integer value, so the default is kept.
    EXPECT_EQ(parsed.discoveryTimeoutMs, 5000);
    // A double beyond 32 bits keeps the low 32 bits of its 64-bit integer.
    EXPECT_EQ(ParseNdiInputSettings({Double(L"width", 4294967296.0 + 640.0)}).width, 640);
}

TEST(NdiInputSettings, EachRuleHasItsKeyAndCarriesTheRefusedText)
{
    // One edit to otherwise valid settings and the refusal it must cause. The lambdas capture
    // nothing, which lets them convert to the plain function pointer.
    struct Case
    {
        const char* name;
        void (*change)(NdiInputSourceSettings&);
        const wchar_t* key;
        const wchar_t* detail;
    };
    // The numeric cases sit just outside the accepted ranges: -1 and 30001 for discovery, 0 and
    // 16385 for the frame size, 0 and 121 for the frame rate. Both ends of a range share one
    // message key, as do width and height.
    const Case cases[] = {
        {"bandwidth", [](NdiInputSourceSettings& s) { s.bandwidth = L"Medium"; }, L"native.7b54eec85e85fc3c",
         L"Medium"},
        {"behavior", [](NdiInputSourceSettings& s) { s.behavior = L"Hide"; }, L"native.e83f5908d325ac8f", L"Hide"},
        {"timeout", [](NdiInputSourceSettings& s) { s.timeoutBehavior = L"Retry"; }, L"native.73260f36da3604a7",
         L"Retry"},
        {"sync", [](NdiInputSourceSettings& s) { s.syncMode = L"Genlock"; }, L"native.4fcce68eca240670", L"Genlock"},
        {"range", [](NdiInputSourceSettings& s) { s.yuvRange = L"Narrow"; }, L"native.2a9112f2d322d94a", L"Narrow"},
        {"space", [](NdiInputSourceSettings& s) { s.yuvColorSpace = L"Rec.709"; }, L"native.2d071ccba6327a8d",
         L"Rec.709"},
        {"latency", [](NdiInputSourceSettings& s) { s.latency = L"Ultra"; }, L"native.2407216e9bca675d", L"Ultra"},
        {"discovery -1", [](NdiInputSourceSettings& s) { s.discoveryTimeoutMs = -1; }, L"native.daf424913442c641", L""},
        {"discovery 30001", [](NdiInputSourceSettings& s) { s.discoveryTimeoutMs = 30001; }, L"native.daf424913442c641",
         L""},
        {"width 0", [](NdiInputSourceSettings& s) { s.width = 0; }, L"native.1b6a8ed9b397d6b5", L""},
        {"height 16385", [](NdiInputSourceSettings& s) { s.height = 16385; }, L"native.1b6a8ed9b397d6b5", L""},
        {"fps 121", [](NdiInputSourceSettings& s) { s.fps = 121; }, L"native.acb1bd493a331d16", L""},
        {"fps 0", [](NdiInputSourceSettings& s) { s.fps = 0; }, L"native.acb1bd493a331d16", L""},
    };
    for (const Case& c : cases)
    {
        // Starting afresh keeps the bad value of an earlier case from causing the refusal in this
        // one.
        NdiInputSourceSettings settings = Named();
        c.change(settings);
        const MediaResult refused = ValidateNdiInputSourceSettings(settings);
        EXPECT_EQ(refused.code, MediaErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.messageKey, c.key) << c.name;
        // The expected message is looked up in the catalog under the same key, so the key and the
        // English text cannot drift apart unnoticed.
        EXPECT_EQ(refused.message, Orvex::Native::Core::Localization::Text(L"en-US", c.key)) << c.name;
        // A refused option text is handed back in the detail; for a refused number the detail
        // stays empty.
        EXPECT_EQ(refused.detail, c.detail) << c.name;
    }
}

TEST(NdiInputSettings, OptionsMatchWhateverTheirCaseAndSeparators)
{
    struct Case
    {
        void (*change)(NdiInputSourceSettings&);
    };
    // The spellings vary in upper and lower case and in spaces, hyphens, underscores and dots, all
    // of which validation must overlook. The last three entries are range ends instead: discovery
    // 0 and 30000 and width 16384 are still accepted, next to the refused -1, 30001 and 16385
    // above.
    const Case accepted[] = {
        {[](NdiInputSourceSettings& s) { s.bandwidth = L"Audio Only"; }},
        {[](NdiInputSourceSettings& s) { s.bandwidth = L"metadata-only"; }},
        {[](NdiInputSourceSettings& s) { s.behavior = L"Keep_Active"; }},
        {[](NdiInputSourceSettings& s) { s.yuvColorSpace = L"BT.2100"; }},
        {[](NdiInputSourceSettings& s) { s.yuvColorSpace = L"bt601"; }},
        {[](NdiInputSourceSettings& s) { s.syncMode = L"System Clock"; }},
        {[](NdiInputSourceSettings& s) { s.timeoutBehavior = L"CLEAR content"; }},
        {[](NdiInputSourceSettings& s) { s.discoveryTimeoutMs = 0; }},
        {[](NdiInputSourceSettings& s) { s.discoveryTimeoutMs = 30000; }},
        {[](NdiInputSourceSettings& s) { s.width = 16384; }},
    };
    for (const Case& c : accepted)
    {
        NdiInputSourceSettings settings = Named();
        c.change(settings);
        EXPECT_TRUE(ValidateNdiInputSourceSettings(settings).Succeeded());
    }
    // Only the source name may be missing when an address is given.
    NdiInputSourceSettings byUrl;
    byUrl.sourceUrl = L"stub://Studio";
    EXPECT_TRUE(ValidateNdiInputSourceSettings(byUrl).Succeeded());
}

TEST(NdiInputSettings, OptionsMapOntoReceiverValues)
{
    EXPECT_EQ(NdiBandwidthModeValue(L"Audio Only"), 10);
    EXPECT_EQ(NdiBandwidthModeValue(L"Metadata.Only"), -10);
    EXPECT_EQ(NdiBandwidthModeValue(L"lowest"), 0);
    EXPECT_EQ(NdiBandwidthModeValue(L"Highest"), 100);
    // The mapping has no way to refuse: an unknown text gets the same value as Highest. Catching
    // such a text is left to validation.
    EXPECT_EQ(NdiBandwidthModeValue(L"anything"), 100);

    NdiInputSourceSettings settings;
    // Frames are the sample rate times a fixed duration. At 48,000 Hz, 960 frames are 20 ms, 4800
    // are 100 ms and 9600 are 200 ms. An unknown latency counts as Normal.
    const std::pair<const wchar_t*, std::uint32_t> at48k[] = {
        {L"Lowest", 0}, {L"Low", 960}, {L"Normal", 4800}, {L"unknown", 4800}, {L"High", 9600}};
    for (const auto& [latency, frames] : at48k)
    {
        settings.latency = latency;
        EXPECT_EQ(NdiInputAudioLatencyFrames(settings, 48000), frames) << latency;
    }
    settings.latency = L"Low";
    // The same 20 ms at another rate: 44,100 * 20 / 1000 is exactly 882, while 44,101 gives 882.02
    // and must become 883.
    EXPECT_EQ(NdiInputAudioLatencyFrames(settings, 44100), 882u);
    // Rounded up.
    EXPECT_EQ(NdiInputAudioLatencyFrames(settings, 44101), 883u);

    EXPECT_TRUE(NdiInputRetainsConnectionWhenHidden(L"keepactive"));
    EXPECT_TRUE(NdiInputRetainsConnectionWhenHidden(L"Pause-Throttle When Hidden"));
    EXPECT_FALSE(NdiInputRetainsConnectionWhenHidden(L"StopWhenHidden"));
    // An unrecognised behavior answers false, the same as StopWhenHidden, so the connection is not
    // retained.
    EXPECT_FALSE(NdiInputRetainsConnectionWhenHidden(L"always"));
}

TEST(NdiInputSettings, TimestampsFollowTheSyncMode)
{
    // The largest 64-bit value marks a timestamp the sender did not supply.
    constexpr std::int64_t undefined = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        const wchar_t* mode;
        std::int64_t timecode;
        std::int64_t value;
        std::uint32_t flags;
    };
    // The three candidates differ (timecode 1, send time 5, clock 7), so the value shows which one
    // was chosen. SourceTiming takes the timecode and falls back to 7 when it is undefined;
    // Network takes 5 even though a timecode exists; System Clock takes 7 regardless. Flag 8 goes
    // with the results that came from the clock.
    const Case cases[] = {
        {L"SourceTiming", undefined, 7, 8},
        {L"SourceTiming", 1, 1, 0},
        {L"Network", 1, 5, 0},
        {L"System Clock", 1, 7, 8},
    };
    for (const Case& c : cases)
    {
        const OrvexRuntimeMediaTime time = ResolveNdiInputTimestamp(c.mode, c.timecode, 5, 7);
        EXPECT_EQ(time.value, c.value) << c.mode;
        EXPECT_EQ(time.flags, c.flags) << c.mode;
        EXPECT_EQ(time.size, 32u);
        EXPECT_EQ(time.timebaseNumerator, 1u);
        // One unit is 1/10,000,000 of a second, that is 100 ns.
        EXPECT_EQ(time.timebaseDenominator, 10'000'000u);
    }
    // The send time stamp undefined under "network" falls back too.
    EXPECT_EQ(ResolveNdiInputTimestamp(L"network", 1, undefined, 7).flags, 8u);
}

TEST(NdiInputSettings, UyvyTakesItsColourFromTheSettingsAndOtherFormatsAreFullRange709)
{
    NdiInputSourceSettings settings;
    // With "auto" the frame size decides the colour space: 720x576 gives Rec. 601, the two HD
    // sizes Rec. 709 and 3840x2160 Rec. 2020.
    settings.yuvColorSpace = L"auto";
    const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> sizes[] = {
        {1280, 720, ORVEX_RUNTIME_COLOR_SPACE_REC709},
        {720, 576, ORVEX_RUNTIME_COLOR_SPACE_REC601},
        {3840, 2160, ORVEX_RUNTIME_COLOR_SPACE_REC2020},
        {1920, 1080, ORVEX_RUNTIME_COLOR_SPACE_REC709},
    };
    for (const auto& [width, height, space] : sizes)
    {
        const OrvexRuntimeVideoFormatDescriptor uyvy =
            DescribeNdiInputVideoFormat(settings, ORVEX_RUNTIME_PIXEL_FORMAT_UYVY, width, height);
        EXPECT_EQ(uyvy.colorSpace, space) << width;
        // The range was not set in this test, so limited range follows from the default settings.
        EXPECT_EQ(uyvy.colorRange, ORVEX_RUNTIME_COLOR_RANGE_LIMITED) << width;
        EXPECT_EQ(uyvy.width, width);
        // UYVY interleaves luma and chroma in one plane.
        EXPECT_EQ(uyvy.planeCount, 1u);
    }
    settings.yuvRange = L"Full";
    // A named colour space overrides the size rule: a frame as small as 64x64 still gets Rec.
    // 2020.
    settings.yuvColorSpace = L"BT.2100";
    EXPECT_EQ(DescribeNdiInputVideoFormat(settings, ORVEX_RUNTIME_PIXEL_FORMAT_UYVY, 64, 64).colorSpace,
              ORVEX_RUNTIME_COLOR_SPACE_REC2020);
    EXPECT_EQ(DescribeNdiInputVideoFormat(settings, ORVEX_RUNTIME_PIXEL_FORMAT_UYVY, 64, 64).colorRange,
              ORVEX_RUNTIME_COLOR_RANGE_FULL);
    // Both settings now ask for something other than the result expected below, which shows that
    // BGRA ignores them.
    settings.yuvColorSpace = L"bt601";
    settings.yuvRange = L"partial";
    const OrvexRuntimeVideoFormatDescriptor bgra =
        DescribeNdiInputVideoFormat(settings, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 640, 480);
    EXPECT_EQ(bgra.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC709);
    EXPECT_EQ(bgra.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    EXPECT_EQ(bgra.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
}

TEST(NdiInputSettings, CaptureBudgetsCoverTheDiscoveryTimeout)
{
    struct Case
    {
        const wchar_t* latency;
        std::int32_t discovery;
        std::int32_t timeout;
        std::int32_t budget;
    };
    // The budget is the discovery timeout divided by the timeout of one capture, rounded down:
    // 5000 / 16 gives 312 and 30000 / 100 gives 300. A result of zero is raised to one, as for 10
    // / 100, and a discovery timeout of 0 gives 50, the same as 5000 does at Normal. Case is
    // ignored here but separators are not: "LOW" means Low, while "Lo.w" falls back to the values
    // of Normal.
    const Case cases[] = {
        {L"Lowest", 5000, 16, 312}, {L"Low", 5000, 50, 100},    {L"Normal", 5000, 100, 50}, {L"Normal", 0, 100, 50},
        {L"Normal", 10, 100, 1},    {L"high", 30000, 100, 300}, {L"LOW", 5000, 50, 100},    {L"Lo.w", 5000, 100, 50},
    };
    for (const Case& c : cases)
    {
        NdiInputSourceSettings settings;
        settings.latency = c.latency;
        settings.discoveryTimeoutMs = c.discovery;
        EXPECT_EQ(NdiInputCaptureTimeoutMs(settings), c.timeout) << c.latency << c.discovery;
        EXPECT_EQ(NdiInputEmptyCaptureBudget(settings), c.budget) << c.latency << c.discovery;
    }
}

TEST(NdiInputSettings, TheFactoryPublishesTheDescriptorAndEveryDefaultInOrder)
{
    NdiInputSourceProviderFactory factory;
    const auto entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"NdiInput");
    EXPECT_EQ(entry.displayName, L"NDI Input");
    EXPECT_EQ(entry.sourceTypeValue, 31u);
    EXPECT_EQ(entry.capabilities, 3u);
    EXPECT_EQ(entry.videoDeliveryFlags, 8u);
    EXPECT_EQ(entry.audioDeliveryFlags, 128u);
    // Compared by position, so a setting added to or moved in the factory's defaults needs the
    // same change here.
    const wchar_t* keys[] = {L"media.providerKind",
                             L"sourceName",
                             L"sourceUrl",
                             L"behavior",
                             L"timeoutBehavior",
                             L"bandwidth",
                             L"syncMode",
                             L"allowVideoFields",
                             L"fixAlphaBlending",
                             L"audioEnabled",
                             L"yuvRange",
                             L"yuvColorSpace",
                             L"latency",
                             L"overrideFrameSize",
                             L"preserveAspectRatio",
                             L"width",
                             L"height",
                             L"overrideFrameRate",
                             L"fps",
                             L"discoveryTimeoutMs"};
    // Must stop the test on a mismatch, because the loop below indexes the published list by the
    // length of this one.
    ASSERT_EQ(entry.defaultSettings.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(entry.defaultSettings[i].key, keys[i]);
    }
    EXPECT_EQ(entry.defaultSettings[0].intValue, 9);
    // The published defaults parse back to the defaults.
    EXPECT_EQ(ParseNdiInputSettings(entry.defaultSettings), NdiInputSourceSettings{});

    const auto descriptor = BuildNdiInputSourceDescriptor();
    ASSERT_EQ(descriptor.tracks.size(), 2u);
    EXPECT_EQ(descriptor.tracks[0].videoFormat.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    // The descriptor is built without any settings, so its width is its own 1920 and not the 1280
    // that the settings default to.
    EXPECT_EQ(descriptor.tracks[0].videoFormat.width, 1920u);
    EXPECT_EQ(descriptor.tracks[1].audioFormat.sampleFormat, ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR);
    // Planar audio keeps one plane per channel, so two planes mean stereo.
    EXPECT_EQ(descriptor.tracks[1].audioFormat.planeCount, 2u);
    EXPECT_EQ(descriptor.tracks[1].queueDepth, 128u);
    // This is 128 MiB, since 128 * 1024 * 1024 = 134,217,728.
    EXPECT_EQ(descriptor.queuePolicy.maxPacketBytes, 134'217'728u);

    Orvex::Native::Runtime::Providers::SourceProviderCreateContext context;
    // The name is given so that the rule about a missing source cannot cause the refusal; the
    // latency is the one bad value.
    context.settings = {Text(L"sourceName", L"x"), Text(L"latency", L"Ultra")};
    const auto refused = factory.ValidateSettings(context);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.messageKey, L"native.2407216e9bca675d");
    // Drops the latency entry, which must stay last in the list for this to work. The rest passes,
    // so the refusal came from that entry.
    context.settings.pop_back();
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
}

} // namespace
