/*
 * Turns a caller's session configuration into a checked snapshot in the Configured state and
 * stores it under its session id; nothing is started here. A configure operation works on its own
 * copy of the config: it reaps ended sessions, takes `mutex_`, requires a started coordinator,
 * fills in derived paths or addresses, validates the result and copies it into the snapshot.
 * Deriving comes before validating, so the checks see the values a later start will use. Storing
 * is the last step, so a refusal on the way stores nothing. Reaping stays ahead of the lock
 * because `mutex_` is not recursive.
 */
#include "runtime/output/OutputCoordinator.h"

#include "foundation/text/Paths.h"
#include "runtime/core/registries/SrtAddress.h"
#include "runtime/output/NetworkProtocolOptions.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingConfigChecks.h"
#include "runtime/output/RecordingPaths.h"
#include "runtime/output/RistConfigChecks.h"
#include "runtime/output/SrtConfigChecks.h"
#include "runtime/output/StreamingConfigChecks.h"

namespace Orvex::Native::Output
{
namespace
{

// True for 6, 7 and 8, whose address is composed as an MPEG-TS destination.
// ConfigureStreamingSession treats 5 apart, as a local playlist, and composes a broadcast address
// for other values.
bool IsNetworkStreamProtocol(std::uint32_t protocol) noexcept
{
    return protocol >= 6 && protocol <= 8;
}

// The two flags are passed by position, address first and port second; both are bool, so swapping
// them would still compile. Callers pass `dependencies_` and hold `mutex_` while it is read.
TcpLocalBindSupport TcpSupportOf(const OutputDependencySnapshot& dependencies) noexcept
{
    return {dependencies.ffmpegTcpLocalAddressAvailable, dependencies.ffmpegTcpLocalPortAvailable};
}

// Copies without checking, so the caller validates and splits the muxer settings first.
// `config.outputPath` is the composed path by now, while `requestedOutputPath` is what the caller
// originally gave.
OutputSessionSnapshot SnapshotFromRecordingConfig(const RecordingSessionConfig& config,
                                                  const std::filesystem::path& requestedOutputPath,
                                                  const std::filesystem::path& chunkPathPattern)
{
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = config.sessionId;
    snapshot.kind = OutputDestinationKind::Recording;
    snapshot.state = OutputSessionState::Configured;
    snapshot.outputPath = config.outputPath;
    snapshot.requestedOutputPath = requestedOutputPath;
    snapshot.outputFolder = config.outputFolder;
    snapshot.destinationName = config.destinationName;
    snapshot.layoutName = config.layoutName;
    snapshot.recordingFormat = config.recordingFormat;
    snapshot.fileNameTemplate = config.fileNameTemplate;
    snapshot.generateFileNameWithoutSpace = config.generateFileNameWithoutSpace;
    snapshot.overwriteIfFileExists = config.overwriteIfFileExists;
    snapshot.feed = config.feed;
    snapshot.width = config.width;
    snapshot.height = config.height;
    snapshot.frameRateNumerator = config.frameRateNumerator;
    snapshot.frameRateDenominator = config.frameRateDenominator;
    snapshot.renderProfile = config.renderProfile;
    snapshot.recordVideo = config.recordVideo;
    snapshot.recordAudio = config.recordAudio;
    snapshot.audioEnabled = config.includeAudio;
    snapshot.isoRecordingEnabled = config.isoRecordingEnabled;
    snapshot.isoOutputMode = config.isoOutputMode;
    snapshot.alphaChannelMode = config.alphaChannelMode;
    snapshot.customMuxerSettings = config.customMuxerSettings;
    snapshot.customMuxerArgumentList = config.customMuxerArgumentList;
    snapshot.automaticallyRemuxToMp4 = config.automaticallyRemuxToMp4;
    snapshot.audioDeliveryMode = static_cast<OutputAudioDeliveryMode>(config.audioDeliveryMode);
    // With audio off the snapshot keeps its default routes, even when the config still lists some.
    if (config.includeAudio)
    {
        snapshot.audioRoutes = config.audioRoutes;
    }
    snapshot.segmentationMode = config.segmentationMode;
    snapshot.chunkDurationMinutes = config.chunkDurationMinutes;
    snapshot.chunkPathPattern = chunkPathPattern;
    // Chunk 1 matches the first chunk path that ConfigureRecordingSession puts into `outputPath`;
    // 0 stands for a recording that is not split.
    snapshot.currentChunkNumber = config.segmentationMode == 1 ? 1 : 0;
    snapshot.priority = ClampOutputPriority(config.priority);
    snapshot.outputProfileId = config.outputProfileId;
    snapshot.recordingReclaimEnabled = config.reclaimOldRecordingsOnLowSpace;
    return snapshot;
}

// Shared by SRT and RIST. It leaves `kind` to the caller and copies `destinationUrl` as it stands,
// so the address must be composed before this runs.
template <typename Config> void FillNetworkSenderSnapshot(const Config& config, OutputSessionSnapshot& snapshot)
{
    snapshot.sessionId = config.sessionId;
    snapshot.state = OutputSessionState::Configured;
    snapshot.targetUrl = config.destinationUrl;
    snapshot.muxerFormat = L"mpegts";
    CopyNetworkSenderMedia(config, snapshot);
    snapshot.priority = ClampOutputPriority(config.priority);
}

// A whole SRT address typed into the host field: its parts replace the fields it
// carries.
OutputResult ReadSrtHostAddress(SrtSessionConfig& config)
{
    // A complete destination URL wins over the host field, which is then not parsed; with both
    // blank there is nothing to read, and the later field checks decide.
    if (!IsBlank(config.destinationUrl) || IsBlank(config.srtHost))
    {
        return OkOutputResult();
    }
    Core::SrtAddress address;
    if (const Core::CoreResult parsed = Core::ParseSrtAddress(config.srtHost, address); parsed.Failed())
    {
        // The reader's own catalog sentence, which names the URL the user typed: kept
        // as it stands rather than replaced by the generic sentence.
        OutputResult refused;
        refused.code = OutputErrorCode::InvalidArgument;
        refused.message = parsed.message;
        refused.localizationKey = parsed.messageKey;
        return refused;
    }
    // Parts the address lacks keep their field value: with 9000 in the port field, an address
    // naming port 7000 gives 7000, and one without a port leaves 9000. Nothing is written before
    // the parse has succeeded.
    config.srtHost = address.host;
    config.srtPort = address.port.value_or(config.srtPort);
    config.srtMode = address.mode.value_or(config.srtMode);
    config.srtStreamId = address.streamId.value_or(config.srtStreamId);
    config.srtPassphrase = address.passphrase.value_or(config.srtPassphrase);
    config.srtLatencyMs = address.latencyMilliseconds.value_or(config.srtLatencyMs);
    config.srtPeerLatencyMs = address.peerLatencyMilliseconds.value_or(config.srtPeerLatencyMs);
    config.extraArgumentsText = address.extraArguments.value_or(config.extraArgumentsText);
    config.srtEncryptionKeyLength = Core::ResolveSrtAddressEncryption(address, config.srtEncryptionKeyLength);
    return OkOutputResult();
}

} // namespace

OutputResult OutputCoordinator::ConfigureRecordingSession(RecordingSessionConfig config)
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.a4960cccbffe");
    }
    // Kept before the composed path overwrites it, because the snapshot carries both.
    const std::filesystem::path requested = config.outputPath;
    config.outputPath = ComposeRecordingOutputPath(config, nullptr);
    std::filesystem::path chunkPattern;
    // The pattern is taken from the composed path before that path is replaced by chunk 1. The
    // validation below and the snapshot therefore see the first chunk's path rather than the
    // unsplit name.
    if (config.segmentationMode == 1)
    {
        chunkPattern = ComposeRecordingChunkPathPattern(config.outputPath);
        config.outputPath = RecordingChunkPathAt(chunkPattern, 1);
    }
    if (OutputResult valid = ValidateRecordingConfig(config); valid.Failed())
    {
        return valid;
    }
    // Writes the argument list into the config, from where the snapshot copies it, so it has to
    // come before the snapshot is built.
    if (OutputResult split = SplitExtraFfmpegArguments(config.customMuxerSettings, config.customMuxerArgumentList);
        split.Failed())
    {
        return split;
    }
    StoreConfiguredSessionLocked(SnapshotFromRecordingConfig(config, requested, chunkPattern));
    return OkOutputResult();
}

OutputResult OutputCoordinator::ConfigureStreamingSession(StreamingSessionConfig config)
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.2e799faabe90");
    }
    const std::uint32_t protocol = config.streamingProtocol;
    // Protocols 5 to 8 build their own address below; any other needs one from the caller.
    // Protocol 1 with both URLs blank is refused here, while 6 with both blank goes on to be
    // composed.
    if ((protocol < 5 || protocol > 8) && IsBlank(config.destinationUrl) && IsBlank(config.targetUrl))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.1ef8994067c26ce2");
    }
    if (IsNetworkStreamProtocol(protocol))
    {
        config.destinationUrl = ComposeMpegTsDestinationUrl(config);
    }
    else if (protocol == 5)
    {
        const std::filesystem::path& root = config_.applicationDataRoot;
        // A relative root would make the playlist folder depend on the process's working
        // directory.
        if (root.empty() || !root.is_absolute())
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.f58eeda9afa4aa58",
                                             config.sessionId);
        }
        // The id becomes a folder name, so it is sanitized first, with a fixed name when nothing
        // remains. An id sanitized to `cam1` ends in `Cache/ZadoRUD/cam1/index.m3u8`.
        std::wstring folderName = SanitizeFileName(config.sessionId, false);
        config.zadoRudFolder = root / L"Cache" / L"ZadoRUD" / (folderName.empty() ? L"Broadcast" : folderName);
        config.destinationUrl = Core::Paths::ToWideText(config.zadoRudFolder / L"index.m3u8");
    }
    else
    {
        config.destinationUrl = ComposeBroadcastDestinationUrl(config);
    }
    // Runs before validation and before the chunk pattern below, which is built from
    // `backupOutputPath`.
    if (OutputResult backup = ResolveBroadcastBackupTarget(config); backup.Failed())
    {
        return backup;
    }
    // `true` demands a target, which has been composed by now; ValidateStreamingProfile passes
    // `false`.
    if (OutputResult valid = ValidateStreamingConfig(config, true, TcpSupportOf(dependencies_)); valid.Failed())
    {
        return valid;
    }
    OutputSessionSnapshot snapshot = SnapshotFromStreamingConfig(config);
    // A plan that cannot be resolved is no refusal: the snapshot keeps its default buffer limits
    // and is stored all the same.
    if (BroadcastDelayBufferPlan plan; ResolveBroadcastDelayBufferPlan(config, plan).Succeeded())
    {
        snapshot.delayBufferMaxBytes = plan.byteCapacity;
        snapshot.delayBufferMaxPackets = plan.itemCapacity;
    }
    if (config.backupRecordingEnabled && config.backupSegmentationMode == 1)
    {
        snapshot.broadcastBackupChunkPathPattern = ComposeRecordingChunkPathPattern(config.backupOutputPath);
    }
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

// Resolves the backup target on its own copy and takes the lock only to read `dependencies_`. It
// does not ask whether the coordinator has started.
OutputResult OutputCoordinator::ValidateStreamingProfile(StreamingSessionConfig config) const
{
    if (OutputResult backup = ResolveBroadcastBackupTarget(config); backup.Failed())
    {
        return backup;
    }
    const std::lock_guard lock(mutex_);
    return ValidateStreamingConfig(config, false, TcpSupportOf(dependencies_));
}

OutputResult OutputCoordinator::ConfigureSrtSession(SrtSessionConfig config)
{
    // Needs no coordinator state, so it runs before the lock, and a bad address is reported even
    // when the coordinator is not started. It must precede the split below, since the address can
    // replace the extra arguments.
    if (OutputResult address = ReadSrtHostAddress(config); address.Failed())
    {
        return address;
    }
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.e65f3b4c37cd");
    }
    OutputSessionSnapshot snapshot;
    if (OutputResult split = SplitExtraFfmpegArguments(config.extraArgumentsText, snapshot.extraArgumentList);
        split.Failed())
    {
        return split;
    }
    // A ready URL skips the field checks and composition, but ValidateSrtConfig still runs on it.
    if (IsBlank(config.destinationUrl))
    {
        if (OutputResult fields = CheckSrtConnectionFields(config); fields.Failed())
        {
            return fields;
        }
        config.destinationUrl = ComposeSrtDestinationUrl(config);
    }
    if (OutputResult valid = ValidateSrtConfig(config); valid.Failed())
    {
        return valid;
    }
    snapshot.kind = OutputDestinationKind::Srt;
    snapshot.extraArguments = config.extraArgumentsText;
    FillNetworkSenderSnapshot(config, snapshot);
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

// Follows the SRT sequence without reading an address from the host field and without extra
// arguments. The connection fields are checked only when the URL has to be composed from them.
OutputResult OutputCoordinator::ConfigureRistSession(RistSessionConfig config)
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.a6fe8c952e4a");
    }
    if (IsBlank(config.destinationUrl))
    {
        if (OutputResult fields = CheckRistConnectionFields(config); fields.Failed())
        {
            return fields;
        }
        config.destinationUrl = ComposeRistDestinationUrl(config);
    }
    if (OutputResult valid = ValidateRistConfig(config); valid.Failed())
    {
        return valid;
    }
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Rist;
    FillNetworkSenderSnapshot(config, snapshot);
    StoreConfiguredSessionLocked(std::move(snapshot));
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
