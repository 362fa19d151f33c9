/*
 * Checks how a flat list of key/value settings becomes FilePlaybackSourceSettings, and what the
 * playback descriptors offer as tracks and default settings. Most tests build a small list, pass
 * it to ParseSettings and compare single fields. The second argument of that call selects the
 * audio rules, and the third is a network row or null for the local kinds. The descriptor tests go
 * the other way, from a descriptor through EntryWithDefaults to the settings a new entry starts
 * with. The last test covers how media failures turn into provider status. The tests share no
 * state, so they can run in any order.
 */
#include "runtime/media/sources/BasicSourceParsers.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives the first entry with exactly this key, or null. The pointer leads into the list passed in,
// so it must not outlive that list. Where a test passes a temporary, it reads the result within
// the same expression. Several callers dereference without a check, so a missing key would crash
// the test instead of failing it.
const SourceProviderSetting* Find(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// Keeps order and duplicates, so comparing two key lists also catches a moved or repeated setting.
std::vector<std::wstring> Keys(const SourceProviderSettings& settings)
{
    std::vector<std::wstring> keys;
    for (const SourceProviderSetting& setting : settings)
    {
        keys.push_back(setting.key);
    }
    return keys;
}

// With no entries each field must fall back by itself. The audio flag changes
// closeFileWhenInactive from true to false, while the input stays local.
TEST(PlaybackSettings, AnEmptyListGivesTheDefaultsAndTheAudioKindKeepsTheFileOpen)
{
    const FilePlaybackSourceSettings video = ParseSettings({}, false, nullptr);
    // Serves as the reference for srtpSuite, so the test need not repeat that value.
    const FilePlaybackSourceSettings defaults;
    EXPECT_TRUE(video.isLocalFile);
    EXPECT_TRUE(video.closeFileWhenInactive);
    EXPECT_TRUE(video.restartPlaybackWhenActive);
    EXPECT_TRUE(video.showNothingWhenPlaybackEnds);
    EXPECT_FALSE(video.hasMarkIn || video.hasMarkOut);
    EXPECT_EQ(video.speedPercent, 100.0);
    EXPECT_EQ(video.useAs, L"Content");
    EXPECT_EQ(video.yuvColorRange, L"Auto");
    EXPECT_EQ(video.contentTransition, L"trn_fade");
    EXPECT_TRUE(video.hasContentTransition);
    EXPECT_EQ(video.reconnectDelaySeconds, 10);
    EXPECT_EQ(video.timeoutMilliseconds, 15000);
    EXPECT_EQ(video.authenticationMode, L"None");
    EXPECT_EQ(video.rtspTransport, L"Auto");
    EXPECT_TRUE(video.verifyPeer);
    EXPECT_EQ(video.srtpSuite, defaults.srtpSuite);

    const FilePlaybackSourceSettings audio = ParseSettings({}, true, nullptr);
    EXPECT_FALSE(audio.closeFileWhenInactive);
    EXPECT_TRUE(audio.isLocalFile);
}

// The first entry hides later ones even when its own kind is unusable. Here the text "true" comes
// first, so the Boolean true behind it is not consulted and loop stays false.
TEST(PlaybackSettings, OnlyTheFirstEntryOfAKeyCountsAndItsKindMustFit)
{
    const FilePlaybackSourceSettings loop =
        ParseSettings({TextProviderSetting(L"loop", L"true"), BoolProviderSetting(L"loop", true)}, false, nullptr);
    EXPECT_FALSE(loop.loop);

    // Path and Text entries are both accepted for a path and read the same.
    for (const auto& entry :
         {PathProviderSetting(L"filePath", L"/media/a.mp4"), TextProviderSetting(L"filePath", L"/media/a.mp4")})
    {
        EXPECT_EQ(ParseSettings({entry}, false, nullptr).filePath, L"/media/a.mp4");
    }
    // An Int is no text.
    EXPECT_EQ(ParseSettings({IntProviderSetting(L"useAs", 3)}, false, nullptr).useAs, L"Content");
}

// A recognised inputMode outranks isLocalFile, and an unrecognised one is ignored. So "network" in
// lower case leaves the default, which is local. Without a mode, isLocalFile decides. The audio
// kind ignores both and stays local.
TEST(PlaybackSettings, InputModeDecidesLocalOrNetworkExceptForAudio)
{
    struct Case
    {
        const char* name;
        SourceProviderSettings settings;
        bool audio;
        bool local;
    };
    const std::vector<Case> cases = {
        {"network mode wins over isLocalFile",
         {BoolProviderSetting(L"isLocalFile", true), TextProviderSetting(L"inputMode", L"Network")},
         false,
         false},
        {"mode is case-sensitive", {TextProviderSetting(L"inputMode", L"network")}, false, true},
        {"LocalFile mode",
         {BoolProviderSetting(L"isLocalFile", false), TextProviderSetting(L"inputMode", L"LocalFile")},
         false,
         true},
        {"isLocalFile alone", {BoolProviderSetting(L"isLocalFile", false)}, false, false},
        {"audio stays local",
         {BoolProviderSetting(L"isLocalFile", false), TextProviderSetting(L"inputMode", L"Network")},
         true,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSettings(c.settings, c.audio, nullptr).isLocalFile, c.local);
    }
}

// The two marks are judged together: if either is clearly not zero, each mark that was given is
// recorded, including one that is 0. In 0 with out 10 therefore sets both flags, while 0 and 0
// sets neither. Mark-in alone sets only its own flag, and leaves it to validation to refuse the
// pair.
TEST(PlaybackSettings, MarksAreRecordedOnlyWhenOneIsNotNearlyZero)
{
    struct Case
    {
        const char* name;
        SourceProviderSettings settings;
        bool hasIn;
        bool hasOut;
        double in;
        double out;
    };
    // The cases at 0.5 and 2 microseconds bracket the limit for "nearly zero". Below it the value
    // is also read back as 0, not as the tiny number that was given. NaN is handled like an absent
    // mark. A text entry counts as present with value 0, so it is recorded only because the out
    // mark of 4 is not zero.
    const std::vector<Case> cases = {
        {"mark-in only", {DoubleProviderSetting(L"markInSeconds", 5)}, true, false, 5, 0},
        {"both zero",
         {DoubleProviderSetting(L"markInSeconds", 0), DoubleProviderSetting(L"markOutSeconds", 0)},
         false,
         false,
         0,
         0},
        {"half a microsecond", {DoubleProviderSetting(L"markInSeconds", 0.0000005)}, false, false, 0, 0},
        {"two microseconds", {DoubleProviderSetting(L"markInSeconds", 0.000002)}, true, false, 0.000002, 0},
        {"zero in with an out given as Int",
         {DoubleProviderSetting(L"markInSeconds", 0), IntProviderSetting(L"markOutSeconds", 10)},
         true,
         true,
         0,
         10},
        {"not a number", {DoubleProviderSetting(L"markInSeconds", std::nan(""))}, false, false, 0, 0},
        {"a text entry counts as given but reads 0",
         {TextProviderSetting(L"markInSeconds", L"x"), DoubleProviderSetting(L"markOutSeconds", 4)},
         true,
         true,
         0,
         4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FilePlaybackSourceSettings parsed = ParseSettings(c.settings, false, nullptr);
        EXPECT_EQ(parsed.hasMarkIn, c.hasIn);
        EXPECT_EQ(parsed.hasMarkOut, c.hasOut);
        // Exact comparison of doubles is fine here, because a recorded mark is expected to come
        // through without any arithmetic.
        EXPECT_EQ(parsed.markInSeconds, c.in);
        EXPECT_EQ(parsed.markOutSeconds, c.out);
    }
}

// Parsing keeps 250 although validation refuses speeds above 200, so range checking stays out of
// the parser. For network input the entry is ignored and the speed stays at 100, whether the input
// became network through inputMode or through a network row.
TEST(PlaybackSettings, SpeedIsReadOnlyForLocalFiles)
{
    EXPECT_EQ(ParseSettings({DoubleProviderSetting(L"speedPercent", 250)}, false, nullptr).speedPercent, 250.0);
    EXPECT_EQ(
        ParseSettings({DoubleProviderSetting(L"speedPercent", 250), TextProviderSetting(L"inputMode", L"Network")},
                      false, nullptr)
            .speedPercent,
        100.0);
    const NetworkPlaybackSourceSpec* http = FindNetworkPlaybackSourceSpec(46, L"");
    // Must stop the test: with a null row ParseSettings would treat the input as local and read
    // the speed of 50.
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(ParseSettings({DoubleProviderSetting(L"speedPercent", 50)}, false, http).speedPercent, 100.0);
}

// An integer setting may arrive as Int or Double. Halves round away from zero, so 1500.5 gives
// 1501 and -2.5 gives -3, where rounding to even would give 1500 and -2. Values that do not fit
// give the default of 15000. They are not cut down: 4294967296 is 2 to the power 32, and its low
// 32 bits would be 0. The -3 also shows that parsing does not refuse negative numbers.
TEST(PlaybackSettings, ThirtyTwoBitReadsRoundHalvesAwayAndFallBackWhenTheyDoNotFit)
{
    struct Case
    {
        const char* name;
        SourceProviderSetting entry;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"Int beyond 32 bits", IntProviderSetting(L"timeoutMilliseconds", 4294967296LL), 15000},
        {"Int in range", IntProviderSetting(L"timeoutMilliseconds", 2500), 2500},
        {"Double half up", DoubleProviderSetting(L"timeoutMilliseconds", 1500.5), 1501},
        {"Double half down", DoubleProviderSetting(L"timeoutMilliseconds", -2.5), -3},
        {"Double beyond 32 bits", DoubleProviderSetting(L"timeoutMilliseconds", 1e10), 15000},
        {"infinity", DoubleProviderSetting(L"timeoutMilliseconds", kInfinity), 15000},
        {"Boolean", BoolProviderSetting(L"timeoutMilliseconds", true), 15000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSettings({c.entry}, false, nullptr).timeoutMilliseconds, c.expected);
    }
}

// The flag follows the trimmed text: a blank entry clears both the text and hasContentTransition,
// which differs from giving no entry, where trn_fade is used. Only this key is shown to be
// trimmed; useAs keeps its spaces, and validation then has to judge them.
TEST(PlaybackSettings, TheContentTransitionIsTrimmedAndABlankOneIsNone)
{
    const FilePlaybackSourceSettings blank =
        ParseSettings({TextProviderSetting(L"contentTransition", L" \t ")}, false, nullptr);
    EXPECT_TRUE(blank.contentTransition.empty());
    EXPECT_FALSE(blank.hasContentTransition);
    const FilePlaybackSourceSettings padded =
        ParseSettings({TextProviderSetting(L"contentTransition", L" trn_fade\n")}, false, nullptr);
    EXPECT_EQ(padded.contentTransition, L"trn_fade");
    EXPECT_TRUE(padded.hasContentTransition);
    // Other texts stand as they were typed.
    EXPECT_EQ(ParseSettings({TextProviderSetting(L"useAs", L" Asset ")}, false, nullptr).useAs, L" Asset ");
}

// A network row replaces the local defaults before the entries are read. An entry that fits still
// wins over the row, as mpegts does over hls. One of the wrong kind falls back to the row, so the
// text "no" leaves tcpNoDelay true for this row.
TEST(PlaybackSettings, NetworkKindsStartFromTheirRowDefaults)
{
    const NetworkPlaybackSourceSpec* rtmp = FindNetworkPlaybackSourceSpec(50, L"");
    const NetworkPlaybackSourceSpec* srtp = FindNetworkPlaybackSourceSpec(57, L"");
    const NetworkPlaybackSourceSpec* hls = FindNetworkPlaybackSourceSpec(48, L"");
    // A null row would silently select the local defaults, so all three lookups must succeed
    // before they are used.
    ASSERT_TRUE(rtmp && srtp && hls);
    const FilePlaybackSourceSettings rtmpSettings = ParseSettings({}, false, rtmp);
    EXPECT_FALSE(rtmpSettings.isLocalFile);
    EXPECT_FALSE(rtmpSettings.restartPlaybackWhenActive);
    EXPECT_FALSE(rtmpSettings.closeFileWhenInactive);
    EXPECT_TRUE(rtmpSettings.tcpNoDelay);
    EXPECT_EQ(ParseSettings({}, false, srtp).authenticationMode, L"ProtectedKey");
    EXPECT_FALSE(ParseSettings({}, false, srtp).tcpNoDelay);
    EXPECT_EQ(ParseSettings({}, false, hls).inputFormat, L"hls");
    EXPECT_EQ(ParseSettings({TextProviderSetting(L"inputFormat", L"mpegts")}, false, hls).inputFormat, L"mpegts");
    // "kept" keys fall back to the row's value, not the local default.
    EXPECT_TRUE(ParseSettings({TextProviderSetting(L"tcpNoDelay", L"no")}, false, rtmp).tcpNoDelay);
}

TEST(PlaybackSettings, TextHelpersUseTheFixedTables)
{
    // Six white-space characters are removed at both ends, while the space between the letters
    // stays.
    EXPECT_EQ(Trim(L" \t\r\n\v\fa b\f\v\n\r\t "), L"a b");
    EXPECT_EQ(Trim(L"   "), L"");
    // A no-break space is no white space here.
    EXPECT_EQ(Trim(L"\u00A0a"), L"\u00A0a");
    // Only A to Z change in this sample. The two letters outside ASCII stay as they are, so the
    // result does not hang on the locale.
    EXPECT_EQ(LowerInvariant(L"ABC\u00C4\u0130z"), L"abc\u00C4\u0130z");
}

// Pins the numbers that other parts of the runtime see. The audio capabilities, 82, equal the
// video ones, 83, without the lowest bit, and the audio kind has one track and no video queue.
TEST(PlaybackDescriptors, TheThreeLocalKindsDeclareTheirNominalTracks)
{
    const MediaProviderDescriptor video = BuildFilePlaybackSourceDescriptor();
    const MediaProviderDescriptor dynamic = BuildDynamicMediaPlaybackSourceDescriptor();
    const MediaProviderDescriptor audio = BuildAudioPlaybackSourceDescriptor();
    EXPECT_TRUE(ValidateMediaProviderDescriptor(video).Succeeded());
    EXPECT_TRUE(ValidateMediaProviderDescriptor(dynamic).Succeeded());
    EXPECT_TRUE(ValidateMediaProviderDescriptor(audio).Succeeded());

    EXPECT_EQ(video.providerKey, L"Video");
    EXPECT_EQ(video.sourceTypeValue, 0u);
    EXPECT_EQ(video.capabilities, 83u);
    EXPECT_EQ(video.queuePolicy.videoQueueDepth, 8u);
    EXPECT_EQ(video.queuePolicy.audioQueueDepth, 16u);
    // 134217728 bytes is 128 times 1024 times 1024, or 128 MiB.
    EXPECT_EQ(video.queuePolicy.maxPacketBytes, 134217728u);
    // Stops here on a wrong count, because tracks[0] and tracks[1] are read below.
    ASSERT_EQ(video.tracks.size(), 2u);
    const std::uint32_t expectedVideoWords[] = {128, 1, 3, 1, 1, 1920, 1080, 1, 24, 0, 1, 1, 4, 4};
    // The format is compared as raw 32-bit words, so the order and width of its fields are checked
    // along with their values. The loop covers 32 words, or 128 bytes. The 14 listed words must
    // match and the other 18 must be zero, so a new field with a nonzero default fails here until
    // the list is extended.
    const auto* words = reinterpret_cast<const std::uint32_t*>(&video.tracks[0].videoFormat);
    for (std::size_t index = 0; index < 32; ++index)
    {
        EXPECT_EQ(words[index], index < std::size(expectedVideoWords) ? expectedVideoWords[index] : 0u)
            << "word " << index;
    }
    EXPECT_EQ(video.tracks[0].timebase.timebaseDenominator, 1000000000u);
    EXPECT_EQ(video.tracks[0].queueDepth, 8u);
    // Seven words, or 28 bytes, are compared. The 48000 among them matches the timebase
    // denominator expected for the audio track below.
    const std::uint32_t expectedAudioWords[] = {28, 1, 2, 48000, 2, 1, 4};
    const auto* audioWords = reinterpret_cast<const std::uint32_t*>(&video.tracks[1].audioFormat);
    for (std::size_t index = 0; index < std::size(expectedAudioWords); ++index)
    {
        EXPECT_EQ(audioWords[index], expectedAudioWords[index]) << "word " << index;
    }
    EXPECT_EQ(video.tracks[1].timebase.timebaseDenominator, 48000u);
    EXPECT_EQ(video.tracks[1].queueDepth, 16u);

    EXPECT_EQ(dynamic.providerKey, L"DynamicMedia");
    EXPECT_EQ(dynamic.displayName, L"Dynamic Media");
    EXPECT_EQ(dynamic.sourceTypeValue, 81u);
    EXPECT_EQ(dynamic.capabilities, 83u);

    EXPECT_EQ(audio.displayName, L"Audio Source");
    EXPECT_EQ(audio.sourceTypeValue, 35u);
    EXPECT_EQ(audio.capabilities, 82u);
    EXPECT_EQ(audio.queuePolicy.videoQueueDepth, 0u);
    ASSERT_EQ(audio.tracks.size(), 1u);
    EXPECT_EQ(audio.tracks[0].streamId, L"audio");
}

// The order of the defaults is part of the contract, since whole key lists are compared. Video and
// audio share the same 17 keys and differ in the value of closeFileWhenInactive.
TEST(PlaybackDescriptors, EntriesListTheirDefaultsInOrder)
{
    const std::vector<std::wstring> local = {L"media.providerKind",
                                             L"filePath",
                                             L"loop",
                                             L"restartPlaybackWhenActive",
                                             L"closeFileWhenInactive",
                                             L"showNothingWhenPlaybackEnds",
                                             L"applyAlphaInLinearSpace",
                                             L"flipHorizontally",
                                             L"flipVertically",
                                             L"playReverse",
                                             L"isPlayOnlyMarkedArea",
                                             L"markInSeconds",
                                             L"markOutSeconds",
                                             L"speedPercent",
                                             L"useAs",
                                             L"yuvColorRange",
                                             L"ffmpegOptions"};
    const auto video = EntryWithDefaults(BuildFilePlaybackSourceDescriptor());
    EXPECT_EQ(Keys(video.defaultSettings), local);
    EXPECT_EQ(Find(video.defaultSettings, L"filePath")->kind, SourceProviderSettingKind::Path);
    EXPECT_TRUE(Find(video.defaultSettings, L"closeFileWhenInactive")->boolValue);
    EXPECT_EQ(Find(video.defaultSettings, L"speedPercent")->doubleValue, 100.0);

    const auto audio = EntryWithDefaults(BuildAudioPlaybackSourceDescriptor());
    EXPECT_EQ(Keys(audio.defaultSettings), local);
    EXPECT_FALSE(Find(audio.defaultSettings, L"closeFileWhenInactive")->boolValue);

    const auto dynamic = EntryWithDefaults(BuildDynamicMediaPlaybackSourceDescriptor());
    // Dynamic media extends the local list: contentTransition comes next, then the image defaults
    // in their own order. Those keys are taken from DynamicMediaImageDefaults, so a setting added
    // there needs no change here.
    std::vector<std::wstring> expected = local;
    expected.push_back(L"contentTransition");
    for (const SourceProviderSetting& setting : Media::Sources::DynamicMediaImageDefaults())
    {
        expected.push_back(setting.key);
    }
    EXPECT_EQ(Keys(dynamic.defaultSettings), expected);
    EXPECT_EQ(Find(dynamic.defaultSettings, L"contentTransition")->textValue, L"trn_fade");

    // The kind is told by source type or exact key.
    MediaProviderDescriptor typed = BuildFilePlaybackSourceDescriptor();
    typed.providerKey = L"Other";
    // 35 is the source type of the audio descriptor. It is enough alone, even under a key that
    // matches no local kind, and turns closeFileWhenInactive off.
    typed.sourceTypeValue = 35;
    EXPECT_FALSE(Find(EntryWithDefaults(typed).defaultSettings, L"closeFileWhenInactive")->boolValue);
    MediaProviderDescriptor lowerKey = BuildFilePlaybackSourceDescriptor();
    // The source type is still 0 here and the lower-case key does not match, so the video default
    // of true remains.
    lowerKey.providerKey = L"audio";
    EXPECT_TRUE(Find(EntryWithDefaults(lowerKey).defaultSettings, L"closeFileWhenInactive")->boolValue);
}

// A media result passes through a text rule on its way to a provider status. Text and key travel
// together: either both survive, or both are replaced by the generic pair. A key that stayed
// behind would bring back the refused sentence once it was looked up.
TEST(PlaybackResults, AMediaFailureKeepsItsKeyOnlyWhenTheProviderRuleKeepsItsText)
{
    const auto missing = Media::Sources::FromMediaResult(
        MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.75ffe5daa17e0417", L"/tmp/x.mp4", 2));
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, L"Video source media file was not found.");
    EXPECT_EQ(missing.messageKey, L"native.75ffe5daa17e0417");

    // "header" is a technical word to the provider rule: the text and its key go.
    const auto headers =
        Media::Sources::FromMediaResult(MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.b2e39b52ea8e4df9"));
    EXPECT_EQ(headers.message, Runtime::Providers::kGenericProviderStatusMessage);
    EXPECT_EQ(headers.messageKey, Runtime::Providers::kGenericProviderStatusKey);

    EXPECT_TRUE(Media::Sources::FromMediaResult(OkMediaResult()).Succeeded());
}

} // namespace
