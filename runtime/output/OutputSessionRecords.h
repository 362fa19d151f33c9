/*
 * Defines the plain value types that output settings pass through on their way from a builder to a
 * stored session. A builder fills the configuration record of its kind, and the copy templates at
 * the end move the shared picture, sound and retry fields into the snapshot. Numbers such as
 * protocol, priority and audio mode are raw in the configuration and receive their enum type or
 * range during that step. The types hold their data by value and contain no locks, so whoever
 * shares a snapshot between threads has to guard it or pass copies.
 */
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The value records that carry an output session through its life: the eight
// configuration records a builder fills from their defaults, the feed, audio route and
// render profile records they embed, and the one snapshot that holds a session's
// configuration and live state. A field a builder leaves alone keeps its default, so
// the defaults below are behaviour.
namespace Orvex::Native::Output
{

// Numbering starts at 1, so a zeroed value matches no kind. A new kind also needs a look at the
// switches over this enum, whose default branches accept it silently.
enum class OutputDestinationKind : std::uint32_t
{
    Recording = 1,
    Streaming = 2,
    Srt = 3,
    ExternalMonitor = 4,
    Ndi = 5,
    DeckLink = 6,
    RecordingVariant = 7,
    Omt = 8,
    Rist = 9,
    UdpMpegTs = 10,
    TcpMpegTs = 11,
    RtpMpegTs = 12,
};

// The numbers are not in order of progress: Reconnecting and Paused come after Failed. Comparing
// states with less-than would therefore mislead; the predicates below name the sets instead.
enum class OutputSessionState : std::uint32_t
{
    None = 0,
    Configured = 1,
    Starting = 2,
    Running = 3,
    Stopping = 4,
    Stopped = 5,
    Failed = 6,
    Reconnecting = 7,
    Paused = 8,
};

// From Good to Critical a higher number means worse health; Idle and Starting sit below that scale
// and are no verdict on quality.
enum class OutputSessionHealth : std::uint32_t
{
    Idle = 0,
    Starting = 1,
    Good = 2,
    Fair = 3,
    Poor = 4,
    Critical = 5,
};

// Configurations store the protocol as a plain number that is cast to this type after a range
// check, so the values must stay contiguous and keep their meaning.
enum class OutputStreamingProtocol : std::uint32_t
{
    Rtmp = 1,
    Rtmps = 2,
    Hls = 3,
    Whip = 4,
    ZadoRud = 5,
    Udp = 6,
    Tcp = 7,
    Rtp = 8,
};

// The values equal the IP version numbers, which is also how a configuration spells them; 0 leaves
// the family open.
enum class OutputNetworkIpFamily : std::uint32_t
{
    Any = 0,
    IPv4 = 4,
    IPv6 = 6,
};

// Configuration records hold the mode as a number with default 1, Mixed, and the media copy casts
// that number as it stands.
enum class OutputAudioDeliveryMode : std::uint32_t
{
    Mixed = 1,
    SeparateStreams = 2,
    InterleavedTracks = 3,
};

// Sets of states that recur in the coordinator's rules.
bool IsActiveOutputSessionState(OutputSessionState state) noexcept;
bool IsTerminalOutputSessionState(OutputSessionState state) noexcept;
bool IsStoppableOutputSessionState(OutputSessionState state) noexcept;
// Streaming, SRT, RIST and the three MPEG-TS kinds.
bool IsNetworkOutputDestinationKind(OutputDestinationKind kind) noexcept;
// The muxer of a streaming protocol; protocols outside 3..8 stream as "flv".
std::wstring StreamingMuxerFor(OutputStreamingProtocol protocol);
// A stored protocol outside 2..8 is RTMP.
OutputStreamingProtocol NormalizeStreamingProtocol(std::uint32_t protocol) noexcept;
// Priorities are stored in 0..100.
std::uint32_t ClampOutputPriority(std::int64_t priority) noexcept;

// Which picture an output takes: 1 program, 2 preview, 3 scene, 4 source,
// 5 multiview, 6 and 7 replay channels A and B, 8 a provider's source preview,
// 9 the built-in browser's page.
struct OutputFeedBinding
{
    // The kind selects the picture, and the ids below name the item for the kinds that need one.
    // With the defaults an output takes the program picture and no id is needed.
    std::uint32_t kind = 1;
    std::wstring layoutId;
    std::wstring sceneId;
    std::wstring sourceId;
    std::wstring multiviewId;
    std::wstring layerId;
};

// One audio track of an output: a bus ("master" or "a".."h") or the direct feed of
// one input, with its own delay.
struct OutputAudioRouteConfig
{
    // Tracks are numbered from 1, not from 0.
    std::uint32_t trackNumber = 1;
    std::wstring name;
    // A route left at its defaults carries the master bus; an input id is needed just for the
    // direct feed of one input.
    std::wstring busId = L"master";
    std::wstring inputId;
    // Belongs to this track alone, so two routes of the same bus can run with different delays.
    std::uint32_t delayMs = 0;
};

// How the picture is cropped, scaled and encoded, together with the sound's encoding. The equality
// function lists these fields by hand, so a new one has to be added there as well unless, like the
// crop, it is meant to be ignored.
struct OutputRenderProfileConfig
{
    // Exactly 0.0 on all four sides means no crop. A value that merely comes close to zero still
    // makes the frame request compose a separate picture for this output.
    double cropLeft = 0.0;
    double cropTop = 0.0;
    double cropRight = 0.0;
    double cropBottom = 0.0;
    // Stretch is the one mode that lets an uncropped output take the feed directly; the others
    // switch the frame request's transform on.
    std::uint32_t resizeMode = 3;             // 0 exact, 1 fit, 2 fill, 3 stretch
    // Opaque black: alpha is FF, and red, green and blue are 0.
    std::uint32_t paddingColor = 0xFF000000u; // ARGB
    std::wstring renderProfileId;
    std::wstring videoPresetId;
    std::wstring audioPresetId;
    std::wstring codecProfileId;
    std::wstring colorProfileId;
    std::wstring resizePolicyId;
    // The content size handed to the transform. It is separate from the session's width and
    // height, which give the size of the delivered frame.
    std::uint32_t captureWidth = 0;
    std::uint32_t captureHeight = 0;
    std::uint32_t captureFrameRateNumerator = 0;
    std::uint32_t captureFrameRateDenominator = 0;
    std::wstring videoEncoder;
    std::wstring videoEncoderPreset;
    // These three defaults suit live delivery: the zerolatency tune keeps an encoder from holding
    // frames back, and cbr keeps the bitrate steady.
    std::wstring videoProfile = L"main";
    std::wstring videoTune = L"zerolatency";
    std::wstring rateControl = L"cbr";
    std::wstring pixelFormat;
    std::wstring colorSpace;
    std::wstring colorPrimaries;
    std::wstring colorRange;
    std::wstring colorTransfer;
    std::uint32_t videoBitrateKbps = 0;
    std::uint32_t keyframeIntervalSeconds = 0;
    std::wstring audioEncoder;
    std::uint32_t audioSampleRate = 0;
    std::uint32_t audioChannels = 0;
    std::uint32_t audioBitrateKbps = 0;
};

// Equal in everything but the crop, which only moves the recorded area.
bool OutputRenderProfileConfigsEqual(const OutputRenderProfileConfig& a, const OutputRenderProfileConfig& b);

// Limits for reconnecting a network sender, with delays in milliseconds: 20 tries, 2 seconds as
// the retry delay and 30 seconds as its ceiling. They are copied into the snapshot even when
// reconnecting is switched off there.
struct OutputReconnectPolicy
{
    std::uint32_t maximumRetries = 20; // 0 turns reconnecting off
    std::uint32_t retryDelayMs = 2000;
    std::uint32_t maximumRetryDelayMs = 30000;
};

// Settings of a file recording. It has no reconnect policy, so the network sender copy does not
// compile for it.
struct RecordingSessionConfig
{
    std::wstring sessionId;
    std::filesystem::path outputPath; // used unchanged when set
    std::filesystem::path outputFolder;
    std::wstring destinationName;
    std::wstring layoutName;
    std::wstring recordingFormat;
    std::wstring fileNameTemplate;
    bool generateFileNameWithoutSpace = false;
    bool overwriteIfFileExists = false;
    std::uint32_t segmentationMode = 0; // 1 chunked
    // Has a meaning with segmentation mode 1; in the default mode 0 the five minutes are just
    // carried along.
    std::uint32_t chunkDurationMinutes = 5;
    OutputFeedBinding feed;
    // Width and height have to be filled in: a session that still has a 0 in either is refused
    // when its first frame is captured.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The rate is a fraction so that broadcast rates stay exact: 30000 over 1001 is about 29.97
    // frames per second, which no whole number expresses.
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool recordVideo = true;
    bool recordAudio = true;
    // The media copy reads this flag, not recordAudio, to decide whether the audio routes reach
    // the snapshot.
    bool includeAudio = true;
    bool isoRecordingEnabled = false;
    std::wstring isoOutputMode;
    std::wstring alphaChannelMode;
    std::wstring customMuxerSettings;
    std::vector<std::wstring> customMuxerArgumentList;
    bool automaticallyRemuxToMp4 = false;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    // Signed here and unsigned in the snapshot, so it has to pass through ClampOutputPriority: -1
    // is stored as 0, not as a huge number.
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
    std::wstring outputProfileId;
    bool reclaimOldRecordingsOnLowSpace = false;
};

// Settings for the streaming protocols, the MPEG-TS senders and the LAN server. Fields for a
// protocol not in use keep their defaults and are still copied into the snapshot.
struct StreamingSessionConfig
{
    std::wstring sessionId;
    // Copied to the snapshot unchanged and not derived from the protocol, so a builder has to set
    // the two consistently.
    OutputDestinationKind kind = OutputDestinationKind::Streaming;
    std::wstring destinationUrl; // built from targetUrl and streamKey when empty
    std::wstring targetUrl;
    std::wstring streamKey;
    // A raw number; values outside 2 to 8 end up as Rtmp, which is also the default.
    std::uint32_t streamingProtocol = 1;
    OutputFeedBinding feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    OutputReconnectPolicy reconnectPolicy;
    bool streamDelayEnabled = false;
    // Twenty seconds, kept here even while the delay is off; the snapshot then stores 0.
    std::uint32_t streamDelayMs = 20000;
    bool preserveStreamDelayOnReconnect = true;
    std::uint32_t networkIpFamily = 0;
    std::wstring networkBindAddress;
    bool networkTcpNoDelay = false;
    std::uint32_t networkMode = 1; // 1 connect, 2 listen
    std::wstring networkHost;
    std::uint32_t networkPort = 0;
    std::uint32_t networkLocalPort = 0;
    std::uint32_t networkRtcpPort = 0;
    std::uint32_t networkLocalRtcpPort = 0;
    // Seven MPEG-TS packets of 188 bytes make 1316, the usual payload that fits an Ethernet frame
    // of 1500 bytes without splitting a packet.
    std::uint32_t networkPacketSize = 1316;
    // 4 MiB, since 4 times 1024 times 1024 is 4194304.
    std::uint32_t networkBufferSizeBytes = 4194304;
    std::uint32_t networkTtl = 16;
    std::uint32_t networkDscp = 0;
    std::uint32_t networkConnectTimeoutMs = 5000;
    std::uint32_t networkListenTimeoutMs = 30000;
    bool networkTcpKeepAlive = true;
    std::filesystem::path zadoRudFolder;
    // The wildcard address: it listens on all IPv4 interfaces, not just on the local machine.
    std::wstring zadoRudBindAddress = L"0.0.0.0";
    std::uint32_t zadoRudPort = 8080;
    // With six segments of two seconds, the playlist spans about 12 seconds of media.
    std::uint32_t zadoRudSegmentDurationSeconds = 2;
    std::uint32_t zadoRudPlaylistSegmentCount = 6;
    std::uint32_t zadoRudMaximumClients = 32;
    // Except with the LAN server, this also turns on reconnecting and the extended stop, because
    // the backup has to be carried through both.
    bool backupRecordingEnabled = false;
    std::filesystem::path backupOutputPath; // fixed by ResolveBroadcastBackupTarget
    std::filesystem::path backupFolder;
    // Matroska files remain largely readable when writing is cut short.
    std::wstring backupRecordingFormat = L"mkv";
    std::wstring backupFileNameTemplate = L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal";
    bool backupAutomaticFileName = true;
    std::uint32_t backupSegmentationMode = 0;
    std::uint32_t backupChunkDurationMinutes = 5;
    std::wstring backupDestinationName;
    std::wstring backupLayoutName;
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
    std::wstring outputProfileId;
    bool reclaimOldRecordingsOnLowSpace = false;
};

// Settings of an SRT sender. The snapshot has no members for the host, passphrase, latency or
// mode, so code that holds just a snapshot cannot read them back by name.
struct SrtSessionConfig
{
    std::wstring sessionId;
    std::wstring destinationUrl;
    std::wstring srtHost;
    std::uint32_t srtPort = 0;
    std::uint32_t srtMode = 1; // 1 caller, 2 listener, 3 rendezvous
    std::wstring srtStreamId;
    std::wstring srtPassphrase;
    // 0 by default, together with an empty passphrase, so an untouched record asks for no
    // encryption.
    std::uint32_t srtEncryptionKeyLength = 0;
    // Milliseconds, like the peer latency below, which stays 0 unless it is set.
    std::uint32_t srtLatencyMs = 120;
    std::uint32_t srtPeerLatencyMs = 0;
    std::wstring extraArgumentsText;
    OutputFeedBinding feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    OutputReconnectPolicy reconnectPolicy;
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
};

// Settings of a RIST sender. As with SRT, the snapshot has no named members for the protocol
// settings; picture, sound and retry limits are what the shared copy transfers.
struct RistSessionConfig
{
    std::wstring sessionId;
    std::wstring destinationUrl;
    std::wstring ristHost;
    std::uint32_t ristPort = 0;
    std::uint32_t ristProfile = 1; // 0 simple, 1 main, 2 advanced
    std::wstring ristSecret;
    std::uint32_t ristEncryptionKeyLength = 0;
    std::uint32_t ristBufferMs = 1000;
    std::uint32_t ristFifoSize = 8192;
    // Again seven MPEG-TS packets of 188 bytes.
    std::uint32_t ristPacketSize = 1316;
    OutputFeedBinding feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    OutputReconnectPolicy reconnectPolicy;
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
};

// Settings of a picture shown on a connected monitor. It is a local output and has no reconnect
// policy.
struct ExternalMonitorSessionConfig
{
    std::wstring sessionId;
    std::wstring monitorId;
    std::wstring monitorName;
    // Signed, because a monitor placed left of or above the primary one has negative desktop
    // coordinates, for example -1920.
    std::int32_t monitorOriginX = 0;
    std::int32_t monitorOriginY = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool fullscreen = false;
    OutputFeedBinding feed;
    // Off here, unlike in the other seven configuration records, so audio routes are dropped
    // unless a builder turns this on.
    bool includeAudio = false;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    std::wstring audioOutputDeviceId = L"default";
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
};

// Settings of an NDI sender, found by its name and groups instead of a destination URL.
struct NdiSessionConfig
{
    std::wstring sessionId;
    std::wstring ndiSenderName;
    std::wstring ndiGroups;
    OutputFeedBinding feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    // Written out as None here, while a recording's mode starts empty; code that tests for no
    // alpha has to accept both spellings.
    std::wstring alphaChannelMode = L"None";
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
};

// Settings of an OMT sender. Apart from its name it carries just the picture, sound, priority and
// profile fields shared with the other kinds.
struct OmtSessionConfig
{
    std::wstring sessionId;
    std::wstring omtSenderName;
    OutputFeedBinding feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
};

// Settings of a DeckLink card output. The mode fields are strings that start empty, while the
// format code starts as auto.
struct DeckLinkSessionConfig
{
    std::wstring sessionId;
    std::wstring deckLinkDeviceName;
    std::wstring deckLinkFormatCode = L"auto";
    std::wstring deckLinkDuplexMode;
    std::wstring deckLinkSdiLinkMode;
    std::wstring deckLinkSquareDivisionMode;
    std::wstring deckLinkLevelAMode;
    // Tells a chosen offset of 0 pixels from no offset at all, which the number alone could not
    // do.
    bool deckLinkHasTimingOffsetPixels = false;
    std::int32_t deckLinkTimingOffsetPixels = 0;
    std::wstring extraArgumentsText;
    OutputFeedBinding feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioDeliveryMode = 1;
    std::vector<OutputAudioRouteConfig> audioRoutes;
    std::int32_t priority = 0;
    OutputRenderProfileConfig renderProfile;
};

// One timing figure of a sender worker: how often, how long in total and at most, and
// how often over the figure's threshold.
struct OutputNdiTimingStatistics
{
    // The mean is totalNs divided by count, so a reader has to test for 0 first: 12000000 ns over
    // 4 passes is 3 ms each.
    std::uint64_t count = 0;
    std::uint64_t totalNs = 0;
    std::uint64_t maxNs = 0;
    std::uint64_t overThreshold = 0;
};

// Values for an anomaly's kind field. They start at 1, so a slot whose kind is still 0 has not
// been written.
inline constexpr std::uint32_t OutputTimingAnomalyVideo = 1;
inline constexpr std::uint32_t OutputTimingAnomalyAudio = 2;

// One pass of a sender's video worker (kind 1) or one audio block (kind 2) that went
// wrong or took too long; the fields that do not concern the kind stay 0.
struct OutputNdiTimingAnomaly
{
    std::uint64_t sequence = 0;
    std::uint64_t sinceStartNs = 0;
    std::uint32_t kind = 0;
    // Says what was wrong in this pass; anomalies are counted when they are offered with flags
    // set.
    std::uint32_t flags = 0;
    std::uint64_t frameSequence = 0;
    std::uint64_t sequenceStep = 0;
    std::int64_t mediaTimeValue = 0;
    std::uint32_t mediaTimeNumerator = 0;
    std::uint32_t mediaTimeDenominator = 0;
    std::uint64_t audioFrames = 0;
    std::int64_t sampleOffset = 0;
    std::uint32_t discontinuityCount = 0;
    std::uint64_t captureWaitNs = 0;
    std::uint64_t renderQueueWaitNs = 0;
    std::uint64_t renderDurationNs = 0;
    std::uint64_t conversionNs = 0;
    std::uint64_t audioReadNs = 0;
    std::uint64_t audioConversionNs = 0;
    std::uint64_t sendNs = 0;
    std::uint64_t sendIntervalNs = 0;
    std::uint64_t latenessNs = 0;
    std::uint64_t startLatenessNs = 0;
    std::uint64_t loopIntervalNs = 0;
};

// Slots for each of the two rings, so the shared array has 32. Changing it moves the start of the
// audio ring, which follows the video ring directly.
inline constexpr std::uint32_t OutputTimingAnomalyRingSize = 16;

// The NDI sender's timing figures, plain values copied whole from the sender.
struct OutputNdiDiagnosticsSnapshot
{
    std::uint64_t videoFrameIntervalNs = 0;
    std::uint64_t audioPollIntervalNs = 0;

    // Counters of the video worker. Like the audio group below they start at 0, so rates come from
    // the difference between two snapshots.
    std::uint64_t videoCaptureTimeouts = 0;
    std::uint64_t videoCaptureFailures = 0;
    std::uint64_t videoConversionTimeouts = 0;
    std::uint64_t videoConversionFailures = 0;
    std::uint64_t videoSendFailures = 0;
    std::uint64_t videoRepeatedFrames = 0;
    std::uint64_t videoSkipEvents = 0;
    std::uint64_t videoSequenceRewinds = 0;
    std::uint64_t videoLargestSequenceStep = 0;

    std::uint64_t audioEmptyReads = 0;
    std::uint64_t audioBlocksAccepted = 0;
    std::uint64_t audioSampleFramesAccepted = 0;
    std::uint64_t audioSampleFramesSent = 0;
    std::uint64_t audioSendFailures = 0;
    std::uint64_t audioRepeatedBlocks = 0;
    std::uint64_t audioSkipEvents = 0;
    std::uint64_t audioSequenceRewinds = 0;
    std::uint64_t audioMissingBlocks = 0;
    std::uint64_t audioTimelineGaps = 0;
    std::uint64_t audioTimelineOverlaps = 0;
    std::uint64_t audioGapSamples = 0;
    std::uint64_t audioOverlapSamples = 0;
    std::uint64_t audioClockDiscontinuities = 0;
    std::uint64_t audioBlocksWithoutPosition = 0;
    std::uint64_t audioMostBlocksPerPass = 0;
    std::uint64_t audioFullPasses = 0;

    // Each step keeps its own count, total and maximum, so a slow send can be told from a slow
    // capture or conversion.
    OutputNdiTimingStatistics videoCaptureWait;
    OutputNdiTimingStatistics videoRenderQueueWait;
    OutputNdiTimingStatistics videoRenderDuration;
    OutputNdiTimingStatistics videoConversion;
    OutputNdiTimingStatistics videoSend;
    OutputNdiTimingStatistics videoSendInterval;
    OutputNdiTimingStatistics videoLateness;
    OutputNdiTimingStatistics videoContinuedLateness;
    OutputNdiTimingStatistics audioRead;
    OutputNdiTimingStatistics audioConversion;
    OutputNdiTimingStatistics audioSend;
    OutputNdiTimingStatistics audioSendInterval;
    OutputNdiTimingStatistics audioLoopInterval;
    OutputNdiTimingStatistics audioLoopProcessing;
    OutputNdiTimingStatistics audioWakeLateness;

    // Anomalies offered with flags, retained or not.
    std::uint64_t anomalyCount = 0;
    // Each ring has its own count and next position, so a burst of video anomalies cannot push out
    // the audio ones. The fourth audio slot, for example, is element 19 of the array.
    std::uint32_t videoAnomalyCount = 0;
    std::uint32_t videoAnomalyNext = 0;
    std::uint32_t audioAnomalyCount = 0;
    std::uint32_t audioAnomalyNext = 0;
    // Slots 0-15 the video ring, 16-31 the audio ring.
    std::array<OutputNdiTimingAnomaly, 2 * OutputTimingAnomalyRingSize> anomalies{};
};

// One session's configuration and live state; fields that do not concern a kind keep
// their defaults.
struct OutputSessionSnapshot
{
    std::wstring sessionId;
    OutputDestinationKind kind = OutputDestinationKind::Recording;
    // Starts as Configured and not None: a snapshot describes a session that has been set up.
    OutputSessionState state = OutputSessionState::Configured;
    OutputSessionState settledState = OutputSessionState::Configured;
    std::filesystem::path outputPath;
    std::filesystem::path requestedOutputPath;
    std::filesystem::path outputFolder;
    std::wstring destinationName;
    std::wstring layoutName;
    std::wstring recordingFormat;
    std::wstring fileNameTemplate;
    bool generateFileNameWithoutSpace = false;
    // For streaming this receives the configuration's destinationUrl, the complete address,
    // despite the similar name of the other field.
    std::wstring targetUrl;
    std::wstring muxerFormat;
    OutputStreamingProtocol streamingProtocol = OutputStreamingProtocol::Rtmp;
    // Filled for WHIP alone by the streaming builder function and empty for its other protocols.
    std::wstring streamKey;
    std::wstring extraArguments;
    std::vector<std::wstring> extraArgumentList;
    std::wstring monitorId;
    std::wstring monitorName;
    std::wstring ndiSenderName;
    std::wstring ndiGroups;
    std::wstring omtSenderName;
    std::wstring omtSenderAddress;
    std::wstring deckLinkDeviceName;
    std::wstring deckLinkFormatCode;
    std::wstring deckLinkDuplexMode;
    std::wstring deckLinkSdiLinkMode;
    std::wstring deckLinkSquareDivisionMode;
    std::wstring deckLinkLevelAMode;
    bool deckLinkHasTimingOffsetPixels = false;
    std::int32_t deckLinkTimingOffsetPixels = 0;
    std::int32_t monitorX = 0;
    std::int32_t monitorY = 0;
    std::uint32_t monitorWidth = 0;
    std::uint32_t monitorHeight = 0;
    bool monitorFullscreen = false;
    OutputFeedBinding feed;
    // A captured frame must match this width and height exactly; one of another size is refused
    // and not scaled.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    OutputRenderProfileConfig renderProfile;
    bool recordVideo = true;
    bool recordAudio = true;
    // Comes from includeAudio, while recordAudio above is a separate switch that the media copy
    // leaves alone.
    bool audioEnabled = true;
    OutputAudioDeliveryMode audioDeliveryMode = OutputAudioDeliveryMode::Mixed;
    std::wstring audioOutputDeviceId = L"default";
    bool isoRecordingEnabled = false;
    std::wstring isoOutputMode;
    std::wstring alphaChannelMode;
    std::wstring customMuxerSettings;
    std::vector<std::wstring> customMuxerArgumentList;
    bool automaticallyRemuxToMp4 = false;
    // Empty when audio is off, even if the configuration listed routes.
    std::vector<OutputAudioRouteConfig> audioRoutes;
    bool overwriteIfFileExists = false;
    std::uint32_t segmentationMode = 0;
    std::uint32_t chunkDurationMinutes = 5;
    std::filesystem::path chunkPathPattern;
    bool chunked = false;
    std::uint64_t currentChunkNumber = 0;
    std::uint64_t completedChunkCount = 0;
    // Within 0 to 100 once it has passed through ClampOutputPriority.
    std::uint32_t priority = 0;
    std::uint64_t videoFramesSubmitted = 0;
    std::uint64_t mediaDurationNs = 0;
    std::uint64_t audioBlocksSubmitted = 0;
    std::uint64_t videoBytesSubmitted = 0;
    // A figure of its own; the bitrate asked of the encoder is in renderProfile.
    std::uint32_t videoBitrateKbps = 0;
    std::uint64_t droppedVideoFrames = 0;
    std::uint64_t networkDroppedFrames = 0;
    std::uint64_t peakEncoderQueue = 0;
    // The most items and payload bytes the writer's queue held at once.
    std::uint64_t peakQueueItems = 0;
    std::uint64_t peakQueueBytes = 0;
    std::uint64_t sharedTextureCaptures = 0;
    std::uint64_t renderThreadCpuReadbacks = 0;
    std::uint64_t renderThreadCpuReadbackBytes = 0;
    std::uint64_t workerGpuReadbacks = 0;
    std::uint64_t workerGpuReadbackBytes = 0;
    std::uint64_t workerGpuReadbackTimeouts = 0;
    std::uint64_t audioBytesSubmitted = 0;
    std::uint64_t reconnectAttempts = 0;
    // This limit and the two delays below come from the reconnect policy. They are filled in even
    // when reconnecting is off, so test reconnectEnabled and not a non-zero limit.
    std::uint32_t reconnectMaximumAttempts = 0;
    std::uint32_t reconnectRetryDelayMs = 0;
    std::uint32_t reconnectMaximumDelayMs = 0;
    std::uint32_t reconnectDelayMs = 0;
    bool reconnectEnabled = false;
    bool extendedStopRequired = false; // the stop must drain a delay or a backup
    bool degraded = false;
    bool primaryLost = false;
    // Starts true, so a kind that reports no connection state reads as connected and not as lost.
    bool connected = true;
    std::uint64_t connectedAtNs = 0;
    std::uint64_t reconnectCount = 0;
    std::uint64_t reconnectRecoveries = 0;
    std::uint64_t reconnectAttemptTotal = 0;
    std::uint64_t reconnectGiveUps = 0; // retry limits reached
    bool streamDelayEnabled = false;
    bool streamDelayActive = false;
    // 0 by default, unlike the 20000 in the streaming configuration, because here it describes the
    // delay in effect.
    std::uint32_t streamDelayMs = 0;
    bool preserveStreamDelayOnReconnect = true;
    std::uint32_t delayBufferMaxPackets = 0;
    std::uint64_t delayBufferMaxBytes = 0;
    bool delayBufferOverflowed = false;
    bool delayBufferDisturbed = false;
    std::uint64_t delayBufferOverflows = 0;
    std::uint64_t delayBufferResets = 0;
    bool liveQueueOverflowed = false;
    std::uint64_t queueOverflows = 0;
    OutputNetworkIpFamily networkIpFamily = OutputNetworkIpFamily::Any;
    std::wstring networkBindAddress;
    bool networkTcpNoDelay = false;
    // From here on the network defaults repeat those of the streaming configuration. The two lists
    // are kept equal by hand, so a changed default belongs in both.
    std::uint32_t networkMode = 1;
    std::wstring networkHost;
    std::uint32_t networkPort = 0;
    std::uint32_t networkLocalPort = 0;
    std::uint32_t networkRtcpPort = 0;
    std::uint32_t networkLocalRtcpPort = 0;
    std::uint32_t networkPacketSize = 1316;
    std::uint32_t networkBufferSizeBytes = 4194304;
    std::uint32_t networkTtl = 16;
    std::uint32_t networkDscp = 0;
    std::uint32_t networkConnectTimeoutMs = 5000;
    std::uint32_t networkListenTimeoutMs = 30000;
    bool networkTcpKeepAlive = true;
    std::filesystem::path zadoRudFolder;
    // The LAN server defaults are repeated from the streaming configuration too, and the same care
    // applies.
    std::wstring zadoRudBindAddress = L"0.0.0.0";
    std::uint32_t zadoRudPort = 8080;
    std::uint32_t zadoRudSegmentDurationSeconds = 2;
    std::uint32_t zadoRudPlaylistSegmentCount = 6;
    std::uint32_t zadoRudMaximumClients = 32;
    std::wstring zadoRudPlaybackUrl;
    // The backup settings arrive from fields that begin with backup in the configuration; the
    // recording, failed and duration fields among them are live state.
    bool broadcastBackupEnabled = false;
    bool broadcastBackupRecording = false;
    bool broadcastBackupFailed = false;
    std::uint64_t backupQueueOverflows = 0;
    std::uint64_t broadcastBackupDurationNs = 0;
    std::filesystem::path broadcastBackupOutputPath;
    std::filesystem::path broadcastBackupFolder;
    std::wstring broadcastBackupFormat;
    std::wstring broadcastBackupFileNameTemplate;
    bool broadcastBackupAutomaticFileName = true;
    std::uint32_t broadcastBackupSegmentationMode = 0;
    std::uint32_t broadcastBackupChunkDurationMinutes = 5;
    std::filesystem::path broadcastBackupChunkPathPattern;
    // Filled from the configuration's backup destination name, and separate from destinationName
    // above.
    std::wstring broadcastDestinationName;
    std::wstring broadcastLayoutName;
    std::wstring statusMessage;
    std::uint64_t ffmpegStdoutBytes = 0;
    std::uint64_t ffmpegStderrBytes = 0;
    std::int32_t ffmpegProcessId = 0;
    // 0 is also the value before any process has ended, so it does not prove a clean exit by
    // itself.
    std::int32_t ffmpegExitCode = 0;
    std::uint64_t graphicsDisplayId = 0;
    std::int32_t ndiConnectionCount = 0;
    std::uint64_t ndiMetadataFramesSent = 0;
    // Held by value, so copying a snapshot copies both anomaly rings as well, whatever the
    // session's kind.
    OutputNdiDiagnosticsSnapshot ndiDiagnostics;
    std::uint32_t omtConnectionCount = 0;
    std::uint64_t omtMetadataFramesSent = 0;
    std::wstring errorMessage;
    std::wstring errorMessageId;
    std::wstring statusMessageId;
    std::wstring outputProfileId;
    bool recordingReclaimEnabled = false;
};

// The snapshot a streaming configuration is stored as: the protocol is normalised with
// its muxer, the priority clamped, routes kept only with audio.
OutputSessionSnapshot SnapshotFromStreamingConfig(const StreamingSessionConfig& config);

// The picture and the sound an output's snapshot takes from its configuration, whatever
// its kind; routes only with audio.
template <typename Config> void CopyOutputSessionMedia(const Config& config, OutputSessionSnapshot& snapshot)
{
    // The members are found by name at compile time. The eight configuration records have all of
    // them, and a new record that lacks one fails to compile instead of losing a field.
    snapshot.feed = config.feed;
    snapshot.width = config.width;
    snapshot.height = config.height;
    snapshot.frameRateNumerator = config.frameRateNumerator;
    snapshot.frameRateDenominator = config.frameRateDenominator;
    snapshot.renderProfile = config.renderProfile;
    snapshot.audioEnabled = config.includeAudio;
    snapshot.audioDeliveryMode = static_cast<OutputAudioDeliveryMode>(config.audioDeliveryMode);
    // Routes are skipped but not cleared when audio is off, so the function expects a fresh
    // snapshot; one that was used before would keep its old routes.
    if (config.includeAudio)
    {
        snapshot.audioRoutes = config.audioRoutes;
    }
}

// The picture, the sound and the reconnection policy a network sender's snapshot takes
// from its configuration, whatever the protocol.
template <typename Config> void CopyNetworkSenderMedia(const Config& config, OutputSessionSnapshot& snapshot)
{
    CopyOutputSessionMedia(config, snapshot);
    // Needs a reconnectPolicy member, which the streaming, SRT and RIST records have. It does not
    // touch reconnectEnabled, so the caller has to decide that separately.
    snapshot.reconnectMaximumAttempts = config.reconnectPolicy.maximumRetries;
    snapshot.reconnectRetryDelayMs = config.reconnectPolicy.retryDelayMs;
    snapshot.reconnectMaximumDelayMs = config.reconnectPolicy.maximumRetryDelayMs;
}

} // namespace Orvex::Native::Output
