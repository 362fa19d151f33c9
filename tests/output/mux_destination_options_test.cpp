/*
 * Checks the pure decisions made before and around opening a muxer: which container a path gets,
 * which FFmpeg options a destination receives, whether a recording has enough disk space, and how
 * media errors are reported. Most option tests fill a session snapshot and a mux config, let
 * AppendMuxBranchOptions add to that config, and compare the resulting lists including their
 * order. Muxer options and connection options are kept in separate lists, and a target URL may
 * lose settings that move into the latter. Disk space is tested with a fake catalog and a query
 * callback that share one free-space figure, apart from one test that asks the real file system.
 */
#include "runtime/output/MuxDestinationOptions.h"

#include "runtime/core/persistence/RecordingFileCatalog.h"
#include "runtime/output/NetworkProtocolOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Output;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Turns the options into standard pairs, so that whole lists can be compared in one check and a
// failure prints both sides. Order and duplicates are preserved and therefore tested as well.
Pairs AsPairs(const std::vector<Media::FfmpegMuxOption>& options)
{
    Pairs pairs;
    for (const auto& option : options)
    {
        pairs.emplace_back(option.name, option.value);
    }
    return pairs;
}

// Only the last extension counts, so clip.mkv.part has no muxer although it contains .mkv. An
// empty name stands for an extension that is not supported, as with .webm, or for none at all.
TEST(MuxDestinationOptions, MuxerIsChosenByExtensionIgnoringCase)
{
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L"clip.MKV", L"matroska"}, {L"clip.m2ts", L"mpegts"}, {L"clip.ts", L"mpegts"}, {L"a/b.M4V", L"mp4"},
        {L"clip.mp4", L"mp4"},      {L"clip.mov", L"mov"},     {L"clip.mxf", L"mxf"},   {L"clip.mpeg", L"mpeg"},
        {L"clip.avi", L"avi"},      {L"clip.WAV", L"wav"},     {L"clip.webm", L""},     {L"clip", L""},
        {L"clip.mkv.part", L""},
    };
    for (const auto& [path, muxer] : cases)
    {
        EXPECT_EQ(MuxerForPath(std::filesystem::path(path)), muxer) << path;
    }
}

TEST(MuxDestinationOptions, ArgumentListsBecomePairsWithoutTheSessionsOwnKeys)
{
    // The -map and -f keys belong to the session and vanish together with their values; otherwise
    // "0" and "mp4" would turn into stray keys. -metadata ends the list without a value and gets
    // "1".
    EXPECT_EQ(AsPairs(ParseMuxArgumentList({L"-movflags", L"+faststart", L"-map", L"0", L"-f", L"mp4", L"-metadata"})),
              (Pairs{{L"movflags", L"+faststart"}, {L"metadata", L"1"}}));
    // A following option is no value, an empty argument is one, bare dashes are
    // skipped, and a stray word is a key of its own.
    EXPECT_EQ(AsPairs(ParseMuxArgumentList({L"--flag", L"-an", L"-title", L"", L"--", L"word", L"-c:v", L"-x", L"y"})),
              (Pairs{{L"flag", L"1"}, {L"title", L""}, {L"word", L"1"}, {L"x", L"y"}}));
    // A reserved key takes its value along even when that value is a long expression, and -vn,
    // which has none, goes alone. Nothing is left for the muxer.
    EXPECT_EQ(AsPairs(ParseMuxArgumentList({L"-force_key_frames", L"expr:gte(t,n_forced*2)", L"-vn"})), Pairs{});
    // Keys are matched exactly: a capitalised one is the user's.
    EXPECT_EQ(AsPairs(ParseMuxArgumentList({L"-F", L"x"})), (Pairs{{L"F", L"x"}}));
}

// Makes a fresh config with no options yet. The tests below build a new one for each call because
// AppendMuxBranchOptions adds to the lists it finds.
Media::FfmpegEncodedMuxConfig FileConfig(std::wstring muxer)
{
    Media::FfmpegEncodedMuxConfig config;
    config.target = L"/tmp/out";
    config.formatName = std::move(muxer);
    return config;
}

// The user's movflags are joined to the session's own instead of replacing them. Losing the
// fragment flags would leave an interrupted MP4 without a usable index. A value without a leading
// plus gets one, so "faststart" and "+faststart" give the same result.
TEST(MuxDestinationOptions, FileOptionsKeepTheFragmentFlagsWhenTheUserAddsMovFlags)
{
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Recording;
    snapshot.customMuxerArgumentList = {L"-movflags", L"+faststart", L"-map", L"0", L"-f", L"mp4", L"-metadata"};
    auto config = FileConfig(L"mp4");
    AppendMuxBranchOptions(snapshot, {}, config);
    EXPECT_EQ(AsPairs(config.muxerOptions),
              (Pairs{{L"flush_packets", L"1"},
                     {L"movflags", L"+frag_keyframe+empty_moov+default_base_moof+faststart"},
                     {L"metadata", L"1"}}));
    // A file has no connection to configure, so this list stays empty.
    EXPECT_TRUE(config.connectionOptions.empty());

    snapshot.customMuxerArgumentList = {L"-movflags", L"faststart"};
    config = FileConfig(L"mov");
    AppendMuxBranchOptions(snapshot, {}, config);
    EXPECT_EQ(
        AsPairs(config.muxerOptions),
        (Pairs{{L"flush_packets", L"1"}, {L"movflags", L"+frag_keyframe+empty_moov+default_base_moof+faststart"}}));

    // Without session flags the user's stand alone.
    config = FileConfig(L"matroska");
    // Matroska gets no movflags from the session, so there is nothing to merge and the user's
    // value passes through unchanged, without an added plus.
    AppendMuxBranchOptions(snapshot, {}, config);
    EXPECT_EQ(AsPairs(config.muxerOptions), (Pairs{{L"flush_packets", L"1"}, {L"movflags", L"faststart"}}));

    // The backup writer ignores the recording's own arguments.
    config = FileConfig(L"matroska");
    // The snapshot still carries the user's -movflags, which shows that the flag for the backup
    // writer suppresses them. The backup gets a cluster limit instead; FFmpeg counts it in
    // milliseconds, so a cluster spans at most about one second.
    AppendMuxBranchOptions(snapshot, {.backupWriter = true}, config);
    EXPECT_EQ(AsPairs(config.muxerOptions), (Pairs{{L"flush_packets", L"1"}, {L"cluster_time_limit", L"1000"}}));
}

// One destination with the exact option lists expected for it. An option that turns up
// unexpectedly fails the case just like a missing one.
struct NetworkCase
{
    const char* name;
    OutputDestinationKind kind;
    OutputStreamingProtocol protocol;
    // Given in milliseconds, but the expected options use the unit of their protocol: 5000 becomes
    // 5000000 microseconds for rw_timeout and 5 seconds for the HLS timeout.
    std::uint32_t connectTimeoutMs;
    std::wstring target;
    std::wstring muxer;
    Pairs muxerOptions;
    Pairs connectionOptions;
    // Differs from target only for RIST, whose query is removed from the URL once its settings
    // have become options.
    std::wstring finalTarget;
};

TEST(MuxDestinationOptions, NetworkOptionsPerDestination)
{
    // RTMP lifts 5000 ms to 15 seconds, while RTMPS keeps its longer 20 seconds. HLS and WHIP stay
    // at 5 seconds although they are streaming destinations too. The RIST and SRT cases carry the
    // RTMP protocol value on purpose: the destination kind decides, so they get neither the floor
    // nor a send buffer size.
    const std::vector<NetworkCase> cases{
        {"rtmp raises a short connect time-out",
         OutputDestinationKind::Streaming,
         OutputStreamingProtocol::Rtmp,
         5000,
         L"rtmp://h/app/key",
         L"flv",
         {{L"flush_packets", L"1"}, {L"flvflags", L"no_sequence_end"}},
         {{L"rw_timeout", L"15000000"}, {L"send_buffer_size", L"4194304"}, {L"tcp_nodelay", L"1"}},
         L"rtmp://h/app/key"},
        {"rtmps keeps a long one",
         OutputDestinationKind::Streaming,
         OutputStreamingProtocol::Rtmps,
         20000,
         L"rtmps://h/app/key",
         L"flv",
         {{L"flush_packets", L"1"}, {L"flvflags", L"no_sequence_end"}},
         {{L"rw_timeout", L"20000000"}, {L"send_buffer_size", L"4194304"}, {L"tcp_nodelay", L"1"}},
         L"rtmps://h/app/key"},
        {"udp takes only the time-out",
         OutputDestinationKind::UdpMpegTs,
         OutputStreamingProtocol::Udp,
         5000,
         L"udp://127.0.0.1:5000",
         L"mpegts",
         {{L"flush_packets", L"1"}},
         {{L"rw_timeout", L"5000000"}},
         L"udp://127.0.0.1:5000"},
        {"hls settings are muxer options",
         OutputDestinationKind::Streaming,
         OutputStreamingProtocol::Hls,
         5000,
         L"http://h/live.m3u8",
         L"hls",
         {{L"flush_packets", L"1"},
          {L"hls_time", L"2"},
          {L"hls_list_size", L"5"},
          {L"method", L"PUT"},
          {L"http_persistent", L"1"},
          {L"timeout", L"5"}},
         {},
         L"http://h/live.m3u8"},
        {"whip sends its key",
         OutputDestinationKind::Streaming,
         OutputStreamingProtocol::Whip,
         5000,
         L"https://h/whip",
         L"whip",
         {{L"flush_packets", L"1"}},
         {{L"handshake_timeout", L"5000000"}, {L"authorization", L"secret-key"}},
         L"https://h/whip"},
        {"rist settings leave the url",
         OutputDestinationKind::Rist,
         OutputStreamingProtocol::Rtmp,
         4000,
         L"rist://127.0.0.1:9000?rist_profile=main&buffer_size=1000&fifo_size=512&pkt_size=1316&secret=p%C3%A4ss%20w&"
         L"encryption=128",
         L"mpegts",
         {{L"flush_packets", L"1"}},
         {{L"rw_timeout", L"4000000"},
          {L"tcp_nodelay", L"1"},
          {L"rist_profile", L"main"},
          {L"buffer_size", L"1000"},
          {L"fifo_size", L"512"},
          {L"pkt_size", L"1316"},
          {L"secret", L"p\u00e4ss w"},
          {L"encryption", L"128"},
          {L"log_level", L"-1"}},
         L"rist://127.0.0.1:9000"},
        {"srt adds its extra arguments",
         OutputDestinationKind::Srt,
         OutputStreamingProtocol::Rtmp,
         3000,
         L"srt://127.0.0.1:9000?mode=caller",
         L"mpegts",
         {{L"flush_packets", L"1"}},
         {{L"rw_timeout", L"3000000"}, {L"tcp_nodelay", L"1"}, {L"maxbw", L"100"}},
         L"srt://127.0.0.1:9000?mode=caller"},
    };
    for (const NetworkCase& item : cases)
    {
        // Every case gets the same settings, so each expected list also proves what a destination
        // ignores. The stream key shows up only for WHIP, and TCP_NODELAY is missing for UDP, HLS
        // and WHIP.
        OutputSessionSnapshot snapshot;
        snapshot.kind = item.kind;
        snapshot.streamingProtocol = item.protocol;
        snapshot.networkConnectTimeoutMs = item.connectTimeoutMs;
        snapshot.networkTcpNoDelay = true;
        // Appears in no expected list, because the call below does not say that TCP knows a local
        // address option.
        snapshot.networkBindAddress = L"127.0.0.1";
        snapshot.streamKey = L"secret-key";
        // Only SRT takes these extra arguments, and even there -f is filtered out with its value,
        // leaving maxbw.
        snapshot.extraArgumentList = {L"-maxbw", L"100", L"-f", L"mpegts"};
        // Custom muxer arguments are meant for recordings; no network case expects them.
        snapshot.customMuxerArgumentList = {L"-metadata", L"x"};
        Media::FfmpegEncodedMuxConfig config;
        config.target = item.target;
        config.formatName = item.muxer;
        AppendMuxBranchOptions(snapshot, {.network = true}, config);
        EXPECT_EQ(AsPairs(config.muxerOptions), item.muxerOptions) << item.name;
        EXPECT_EQ(AsPairs(config.connectionOptions), item.connectionOptions) << item.name;
        EXPECT_EQ(config.target, item.finalTarget) << item.name;
    }
}

// Composing the URL must escape the secret and reading it back must unescape it exactly once. The
// & and = would otherwise split the query, and the literal %41 would turn into "A" if it were
// decoded twice.
TEST(MuxDestinationOptions, ARistSecretSurvivesTheTripThroughTheUrl)
{
    RistSessionConfig rist;
    rist.ristHost = L"127.0.0.1";
    rist.ristPort = 9000;
    rist.ristSecret = L"a&b=c%41 d?";
    rist.ristEncryptionKeyLength = 128;
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Rist;
    snapshot.networkConnectTimeoutMs = 5000;
    Media::FfmpegEncodedMuxConfig config;
    config.target = ComposeRistDestinationUrl(rist);
    config.formatName = L"mpegts";
    AppendMuxBranchOptions(snapshot, {.network = true}, config);
    EXPECT_EQ(config.target, L"rist://127.0.0.1:9000");
    // The encryption length and the secret come from the RIST settings above, and the remaining
    // RIST values are the defaults that the composed URL carries. log_level is added afterwards
    // and is not part of the URL.
    EXPECT_EQ(AsPairs(config.connectionOptions), (Pairs{{L"rw_timeout", L"5000000"},
                                                        {L"rist_profile", L"main"},
                                                        {L"buffer_size", L"1000"},
                                                        {L"fifo_size", L"8192"},
                                                        {L"pkt_size", L"1316"},
                                                        {L"secret", L"a&b=c%41 d?"},
                                                        {L"encryption", L"128"},
                                                        {L"log_level", L"-1"}}));
}

// The address is passed on only when the caller states that TCP supports it, since an option
// FFmpeg does not know would have no effect or be reported as unused. The time-out is left at its
// default and comes out at the 15 second floor.
TEST(MuxDestinationOptions, BindAddressIsPassedOnlyWhereTcpKnowsIt)
{
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Streaming;
    snapshot.networkBindAddress = L"127.0.0.1";
    Media::FfmpegEncodedMuxConfig config;
    config.formatName = L"flv";
    // Turns off the flvflags entry that the RTMP cases above expect.
    config.hasVideo = false;
    AppendMuxBranchOptions(snapshot, {.network = true, .tcpHasLocalAddress = true}, config);
    EXPECT_EQ(AsPairs(config.connectionOptions),
              (Pairs{{L"rw_timeout", L"15000000"}, {L"send_buffer_size", L"4194304"}, {L"local_addr", L"127.0.0.1"}}));
    // Without video there is no sequence end to suppress.
    EXPECT_EQ(AsPairs(config.muxerOptions), (Pairs{{L"flush_packets", L"1"}}));
}

// Writing to a local folder needs none of the HTTP settings (method, persistent connection,
// time-out) that HLS to a server gets. Seven segments of 4 seconds keep about 28 seconds in the
// playlist, and delete_segments removes older files so that the folder does not grow without end.
TEST(MuxDestinationOptions, LanHlsWritesNumberedSegmentsInItsFolder)
{
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Streaming;
    snapshot.streamingProtocol = OutputStreamingProtocol::ZadoRud;
    snapshot.zadoRudFolder = L"/srv/hls";
    snapshot.zadoRudSegmentDurationSeconds = 4;
    snapshot.zadoRudPlaylistSegmentCount = 7;
    Media::FfmpegEncodedMuxConfig config;
    config.formatName = L"hls";
    AppendMuxBranchOptions(snapshot, {.network = true}, config);
    EXPECT_EQ(AsPairs(config.muxerOptions),
              (Pairs{{L"flush_packets", L"1"},
                     {L"hls_time", L"4"},
                     {L"hls_list_size", L"7"},
                     {L"hls_flags", L"delete_segments+append_list+independent_segments+program_date_time"},
                     {L"hls_segment_filename", L"/srv/hls/segment-%08d.ts"}}));
    EXPECT_TRUE(config.connectionOptions.empty());
}

// The same 5000 ms is raised to 15000 for a stream and left alone for SRT, so the floor depends on
// the destination kind and not on the value alone.
TEST(MuxDestinationOptions, ConnectTimeoutHasAFloorOnlyForStreams)
{
    OutputSessionSnapshot snapshot;
    snapshot.networkConnectTimeoutMs = 5000;
    snapshot.kind = OutputDestinationKind::Streaming;
    EXPECT_EQ(EffectiveConnectTimeoutMs(snapshot), 15000u);
    snapshot.kind = OutputDestinationKind::Srt;
    EXPECT_EQ(EffectiveConnectTimeoutMs(snapshot), 5000u);
}

// Rates are in kilobits per second, and five seconds of one kilobit per second are 625 bytes. The
// first case needs (6000 + 2 * 160) * 625 = 3950000 bytes and gets the floor of 128 MiB. The third
// needs (250000 + 2 * 4000) * 625 = 161250000.
TEST(MuxDestinationOptions, RequiredSpaceIsFiveSecondsOfMediaWithAFloor)
{
    EXPECT_EQ(RequiredRecordingBytes(6000, 160, 2), 134217728u);
    EXPECT_EQ(RequiredRecordingBytes(250000, 160, 0), 156250000u);
    EXPECT_EQ(RequiredRecordingBytes(250000, 4000, 2), 161250000u);
    // The largest 32-bit rates with 64 tracks: the sum and the product must be computed in 64
    // bits, or they would wrap to a much smaller requirement.
    EXPECT_EQ(RequiredRecordingBytes(0xFFFFFFFFu, 0xFFFFFFFFu, 64), 625ull * 0xFFFFFFFFull * 65);
}

// A catalog whose removals free a given amount each, from a pretend disk.
class FakeCatalog final : public Core::RecordingFileCatalog
{
public:
    // Part of the interface but not needed by the space check, so the path is handed back
    // unchanged.
    std::filesystem::path BeginRecordingFile(const std::filesystem::path& path) override { return path; }
    void EndRecordingFile(const std::filesystem::path&, std::wstring_view, bool,
                          const ::Orvex::Platform::Foundation::RecordingFileStamp*) override
    {
    }
    bool RemoveOldestRecordingFile(const std::filesystem::path& path, std::wstring_view profileId,
                                   bool chunked) override
    {
        // The arguments are noted before the empty check, so a call that finds nothing to remove
        // is recorded as well.
        lastPath = path;
        lastProfile = profileId;
        lastChunked = chunked;
        if (files.empty())
        {
            return false;
        }
        // A size of 0 still counts as a successful removal while the free space stays the same.
        // This lets a test tell "removed" from "made room".
        free += files.front();
        files.erase(files.begin());
        ++removed;
        return true;
    }

    // Sizes of the recordings that can still be removed, oldest first.
    std::vector<std::uint64_t> files;
    // Bytes free on the pretend disk. The query callback reads this same field, so each removal is
    // visible to the next query.
    std::uint64_t free = 0;
    int removed = 0;
    std::filesystem::path lastPath;
    std::wstring lastProfile;
    bool lastChunked = false;
};

TEST(MuxDestinationOptions, FreeSpaceIsReclaimedOneRecordingAtATime)
{
    constexpr std::uint64_t GB = 1000000000ull;
    struct Case
    {
        const char* name;
        // Empty means that the free space cannot be determined, which is different from a full
        // disk.
        std::optional<std::uint64_t> free;
        std::vector<std::uint64_t> files;
        bool reclaim;
        std::wstring profile;
        RecordingSpaceVerdict verdict;
        int removed;
    };
    // The requirement is 10 GB, and having exactly that is enough. In "removed until enough" the
    // space goes 5, 7, 9, 10, so three files go and the fourth is kept. When a removal frees
    // nothing the loop stops at once, and the 9 GB file survives although it would have sufficed.
    // Unknown space never leads to a deletion.
    const std::vector<Case> cases{
        {"enough", 10 * GB, {}, true, L"p", RecordingSpaceVerdict::Enough, 0},
        {"unknown", std::nullopt, {GB}, true, L"p", RecordingSpaceVerdict::Insufficient, 0},
        {"reclaim off", 5 * GB, {6 * GB}, false, L"p", RecordingSpaceVerdict::Insufficient, 0},
        {"no profile", 5 * GB, {6 * GB}, true, L"", RecordingSpaceVerdict::Insufficient, 0},
        {"removed until enough", 5 * GB, {2 * GB, 2 * GB, GB, GB}, true, L"p", RecordingSpaceVerdict::Reclaimed, 3},
        {"a removal freed nothing", 5 * GB, {GB, 0, 9 * GB}, true, L"p", RecordingSpaceVerdict::Insufficient, 2},
        {"nothing more to remove", 5 * GB, {GB, GB}, true, L"p", RecordingSpaceVerdict::Insufficient, 2},
    };
    for (const Case& item : cases)
    {
        FakeCatalog catalog;
        catalog.files = item.files;
        catalog.free = item.free.value_or(0);
        std::vector<std::filesystem::path> asked;
        // Captures by reference, so it reports the catalog's current figure after each removal
        // instead of the starting value.
        const FreeSpaceQuery query = [&](const std::filesystem::path& folder) -> std::optional<std::uint64_t>
        {
            asked.push_back(folder);
            if (!item.free)
            {
                return std::nullopt;
            }
            return catalog.free;
        };
        EXPECT_EQ(CheckRecordingSpace(L"/rec/show.mp4", item.profile, item.reclaim, true, &catalog, 10 * GB, query),
                  item.verdict)
            << item.name;
        EXPECT_EQ(catalog.removed, item.removed) << item.name;
        ASSERT_FALSE(asked.empty()) << item.name;
        // Space is asked for the folder, since the recording itself need not exist yet, while the
        // catalog is given the full file path.
        EXPECT_EQ(asked.front(), std::filesystem::path(L"/rec")) << item.name;
        if (item.removed > 0)
        {
            EXPECT_EQ(catalog.lastPath, std::filesystem::path(L"/rec/show.mp4"));
            EXPECT_EQ(catalog.lastProfile, L"p");
            EXPECT_TRUE(catalog.lastChunked);
        }
    }
    // No catalog: nothing can be reclaimed.
    const FreeSpaceQuery little = [GB](const std::filesystem::path&) { return std::optional<std::uint64_t>(GB); };
    // A null catalog is accepted even with reclaiming switched on and a profile set; the check
    // then simply ends as insufficient.
    EXPECT_EQ(CheckRecordingSpace(L"show.mp4", L"p", true, false, nullptr, 10 * GB, little),
              RecordingSpaceVerdict::Insufficient);
}

// Uses the real temporary folder, so only facts that hold on a working machine are checked: some
// space is free, and one byte is enough. The empty callback makes the check fall back to the file
// system.
TEST(MuxDestinationOptions, FileSystemSpaceIsReadForARealFolderOnly)
{
    const auto folder = std::filesystem::temp_directory_path();
    const auto free = FileSystemFreeSpace(folder);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_FALSE(FileSystemFreeSpace(folder / "orvex-no-such-folder" / "below").has_value());
    // Without a probe the file system answers: a target in a missing folder is unknown.
    EXPECT_EQ(CheckRecordingSpace(folder / "orvex-no-such-folder" / "a.mkv", L"p", false, false, nullptr, 1, {}),
              RecordingSpaceVerdict::Insufficient);
    EXPECT_EQ(CheckRecordingSpace(folder / "a.mkv", L"p", false, false, nullptr, 1, {}), RecordingSpaceVerdict::Enough);
}

TEST(MuxDestinationOptions, MediaResultsBecomeOutputResults)
{
    // A default media result means success, and the fallback text must not turn it into a failure.
    EXPECT_TRUE(FromMediaResult(Media::MediaResult{}, L"fallback").Succeeded());
    // Several media codes share Failed, and a value outside the enum ends there too, so an unknown
    // error is never mistaken for success.
    const std::vector<std::pair<Media::MediaErrorCode, OutputErrorCode>> codes{
        {Media::MediaErrorCode::InvalidArgument, OutputErrorCode::InvalidArgument},
        {Media::MediaErrorCode::NotFound, OutputErrorCode::NotFound},
        {Media::MediaErrorCode::Unavailable, OutputErrorCode::Unavailable},
        {Media::MediaErrorCode::Incomplete, OutputErrorCode::Failed},
        {Media::MediaErrorCode::Cancelled, OutputErrorCode::Canceled},
        {Media::MediaErrorCode::OperationFailed, OutputErrorCode::Failed},
        {static_cast<Media::MediaErrorCode>(99), OutputErrorCode::Failed},
    };
    for (const auto& [media, output] : codes)
    {
        Media::MediaResult failure;
        failure.code = media;
        failure.nativeCode = 28;
        failure.detail = L"No space left on device";
        const OutputResult result = FromMediaResult(failure, L"Output could not write video.");
        EXPECT_EQ(result.code, output) << static_cast<int>(media);
        // The media result has no message of its own here, so the caller's fallback is used, while
        // the native code and detail are carried over unchanged.
        EXPECT_EQ(result.message, L"Output could not write video.");
        EXPECT_EQ(result.nativeError, 28u);
        EXPECT_EQ(result.detail, L"No space left on device");
        EXPECT_TRUE(result.localizationKey.empty());
        // Incomplete and OperationFailed both become Failed; the subcode 2 is what still tells
        // them apart.
        EXPECT_EQ(result.subcode, media == Media::MediaErrorCode::Incomplete ? 2u : 0u) << static_cast<int>(media);
    }
    Media::MediaResult named;
    named.code = Media::MediaErrorCode::OperationFailed;
    named.message = L"The destination refused the stream.";
    // A message set by the media layer takes precedence over the fallback, because it names the
    // actual cause.
    EXPECT_EQ(FromMediaResult(named, L"Output could not open its destination.").message,
              L"The destination refused the stream.");
}

} // namespace
