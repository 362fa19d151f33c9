// The exports that configure one output session without an output profile: each
// checks its record, converts it into the session configuration of its kind and
// calls the session's configure command.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/session/ApplicationSession.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// A flag crosses the ABI as a 32-bit number, and the exports that use this test refuse anything
// but 0 and 1. The conversions later ask only for != 0, so without this check a 2 would pass for
// true.
bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

// The size is compared first and must match exactly, so the remaining fields are read only from a
// record of the expected layout. Kinds 1 to 7 pass, while 0 and 8 are refused. The id texts are
// not examined, so a feed that lacks one still passes here.
bool AcceptsFeed(const OrvexRuntimeOutputFeedBinding& feed) noexcept
{
    return feed.struct_size == sizeof(OrvexRuntimeOutputFeedBinding) && feed.feed_kind >= 1 && feed.feed_kind <= 7 &&
           feed.reserved == 0;
}

// Copies every id whatever the kind, leaving it to the session to use the one that applies. Two
// names change on the way: view_id becomes multiviewId and extra_id becomes layerId.
Output::OutputFeedBinding ToOutputFeedBinding(const OrvexRuntimeOutputFeedBinding& record)
{
    Output::OutputFeedBinding feed;
    // For a feed that passed AcceptsFeed the kind comes out unchanged: 5 stays 5, and 1 takes the
    // fallback branch, which gives 1 as well.
    feed.kind = record.feed_kind >= 2 && record.feed_kind <= 8 ? record.feed_kind : 1u;
    feed.layoutId = Abi::FromAbiText(record.layout_id);
    feed.sceneId = Abi::FromAbiText(record.scene_id);
    feed.sourceId = Abi::FromAbiText(record.source_id);
    feed.multiviewId = Abi::FromAbiText(record.view_id);
    feed.layerId = Abi::FromAbiText(record.extra_id);
    return feed;
}

std::filesystem::path ToPath(const OrvexRuntimeChar16* text)
{
    return std::filesystem::path(Abi::FromAbiText(text));
}

// Fills the members that the streaming and SRT configurations have in common, hence the template.
// Addresses, keys and protocol stay with the calling export. It dereferences and converts without
// checking, so AcceptsNetwork must have accepted the record first. Sizes, frame rate and reconnect
// values reach the session as the host gave them.
template <typename Config> void CopyNetwork(const OrvexRuntimeOutputNetworkConfig& record, Config& config)
{
    config.sessionId = Abi::FromAbiText(record.session_id);
    config.feed = ToOutputFeedBinding(record.feed);
    config.width = record.width;
    config.height = record.height;
    config.frameRateNumerator = record.frame_rate_numerator;
    config.frameRateDenominator = record.frame_rate_denominator;
    config.includeAudio = record.include_audio != 0;
    config.reconnectPolicy.maximumRetries = record.reconnect_maximum_retries;
    config.reconnectPolicy.retryDelayMs = record.reconnect_retry_delay_ms;
    config.reconnectPolicy.maximumRetryDelayMs = record.reconnect_maximum_delay_ms;
}

// The checks shared by the streaming and SRT exports. The null test comes first and the size
// second, so a null pointer simply yields false. Protocol and address rules differ between the two
// exports, and each adds its own after this call.
bool AcceptsNetwork(const OrvexRuntimeOutputNetworkConfig* config) noexcept
{
    return config != nullptr && config->struct_size == sizeof(OrvexRuntimeOutputNetworkConfig) &&
           config->session_id != nullptr && AcceptsFeed(config->feed) && IsFlag(config->include_audio) &&
           config->reserved == 0;
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Validates the whole record before converting any of it, then looks up the runtime last, so a
// malformed record is answered with an invalid-argument status whatever the handle is.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_configure_recording(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputRecordingConfig* config)
{
    return GuardStatusExport(
        [&]
        {
            // The order matters: null, then size, then the fields. Either output_path or
            // output_folder is enough, and only a null pointer counts as absent, so an empty text
            // satisfies this test. Width, height and frame rate are not tested here.
            if (config == nullptr || config->struct_size != sizeof(OrvexRuntimeOutputRecordingConfig) ||
                config->session_id == nullptr || !AcceptsFeed(config->feed) ||
                (config->output_path == nullptr && config->output_folder == nullptr) ||
                !IsFlag(config->include_audio) || !IsFlag(config->file_names_without_spaces) ||
                !IsFlag(config->overwrite_existing) || config->reserved != 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Output recording configuration arguments did not match the O0 ABI contract.");
            }
            Orvex::Native::Output::RecordingSessionConfig recording;
            recording.sessionId = Orvex::Native::Abi::FromAbiText(config->session_id);
            // The check above demands just one of the two locations, so either of these calls may
            // be handed a null pointer.
            recording.outputPath = ToPath(config->output_path);
            recording.outputFolder = ToPath(config->output_folder);
            recording.destinationName = Orvex::Native::Abi::FromAbiText(config->destination_name);
            recording.layoutName = Orvex::Native::Abi::FromAbiText(config->layout_name);
            recording.recordingFormat = Orvex::Native::Abi::FromAbiText(config->recording_format);
            recording.fileNameTemplate = Orvex::Native::Abi::FromAbiText(config->file_name_template);
            recording.generateFileNameWithoutSpace = config->file_names_without_spaces != 0;
            recording.overwriteIfFileExists = config->overwrite_existing != 0;
            recording.feed = ToOutputFeedBinding(config->feed);
            recording.width = config->width;
            recording.height = config->height;
            recording.frameRateNumerator = config->frame_rate_numerator;
            recording.frameRateDenominator = config->frame_rate_denominator;
            recording.includeAudio = config->include_audio != 0;
            // The lambda captures the configuration by reference and moves it into the session, so
            // it is spent after one call and must not be read afterwards.
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->ConfigureOutputRecording(std::move(recording))); });
        });
}

// Takes protocols 0 to 2; protocol 3 belongs to the SRT export, which reads the same record type.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_configure_streaming(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputNetworkConfig* config)
{
    return GuardStatusExport(
        [&]
        {
            // AcceptsNetwork must stay leftmost, because the tests after it dereference config. At
            // least one of target_url and server_url has to be present, and as with recording only
            // a null pointer counts as missing.
            if (!AcceptsNetwork(config) || config->protocol > 2 ||
                (config->target_url == nullptr && config->server_url == nullptr))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Output streaming configuration arguments did not match the O0 ABI contract.");
            }
            Orvex::Native::Output::StreamingSessionConfig streaming;
            CopyNetwork(*config, streaming);
            const std::wstring target = Orvex::Native::Abi::FromAbiText(config->target_url);
            // A target made up only of spaces, tabs or line breaks leaves destinationUrl at its
            // default. A text with any other character is stored whole, including blanks around
            // it: " a " is kept as " a ".
            if (target.find_first_not_of(L" \t\r\n") != std::wstring::npos)
            {
                streaming.destinationUrl = target;
            }
            // The names cross over here: the record's server_url goes into targetUrl, while its
            // target_url went into destinationUrl above.
            streaming.targetUrl = Orvex::Native::Abi::FromAbiText(config->server_url);
            streaming.streamKey = Orvex::Native::Abi::FromAbiText(config->stream_key);
            // The protocol is no member set on the configuration, so it travels to the session as
            // a separate argument.
            const std::uint32_t protocol = config->protocol;
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->ConfigureOutputStreaming(std::move(streaming), protocol)); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_configure_srt(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputNetworkConfig* config)
{
    return GuardStatusExport(
        [&]
        {
            // Runs before AcceptsNetwork and so needs its own null test. For a null config it is
            // false, and the next condition then rejects the call before srt_mode is read.
            const bool addressed = config != nullptr && (config->target_url != nullptr || config->srt_host != nullptr);
            // With a target_url or srt_host, modes 1 to 3 are accepted. With neither, only mode 2
            // is: a record without an address and with mode 1 is refused, and the same record with
            // mode 2 passes.
            if (!AcceptsNetwork(config) || config->protocol != 3 ||
                !(addressed ? config->srt_mode >= 1 && config->srt_mode <= 3 : config->srt_mode == 2))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Output SRT configuration arguments did not match the O0 ABI contract.");
            }
            Orvex::Native::Output::SrtSessionConfig srt;
            CopyNetwork(*config, srt);
            // Copied as it stands, without the blank test the streaming export applies to the same
            // field. Port, key length and latencies below are likewise passed on without a range
            // check here.
            srt.destinationUrl = Orvex::Native::Abi::FromAbiText(config->target_url);
            srt.srtHost = Orvex::Native::Abi::FromAbiText(config->srt_host);
            srt.srtPort = config->srt_port;
            srt.srtMode = config->srt_mode;
            srt.srtStreamId = Orvex::Native::Abi::FromAbiText(config->srt_stream_id);
            srt.srtPassphrase = Orvex::Native::Abi::FromAbiText(config->srt_passphrase);
            srt.srtEncryptionKeyLength = config->srt_encryption_key_length;
            srt.srtLatencyMs = config->srt_latency_ms;
            srt.srtPeerLatencyMs = config->srt_peer_latency_ms;
            srt.extraArgumentsText = Orvex::Native::Abi::FromAbiText(config->srt_extra_arguments);
            const std::uint32_t protocol = config->protocol;
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->ConfigureOutputSrt(std::move(srt), protocol)); });
        });
}

// Uses its own record type, with no audio or frame rate to convert, so it shares only the feed
// helpers with the exports above.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_configure_external_monitor(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputExternalMonitorConfig* config)
{
    return GuardStatusExport(
        [&]
        {
            // Unlike the recording and network checks, this one refuses a zero width or height.
            // The monitor id and name are not required, so a record without them still gets
            // through.
            if (config == nullptr || config->struct_size != sizeof(OrvexRuntimeOutputExternalMonitorConfig) ||
                !AcceptsFeed(config->feed) || config->session_id == nullptr || config->width == 0 ||
                config->height == 0 || config->reserved != 0)
            {
                return MakeStatus(
                    ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                    L"Output external-monitor configuration arguments did not match the O0 ABI contract.");
            }
            Orvex::Native::Output::ExternalMonitorSessionConfig monitor;
            monitor.sessionId = Orvex::Native::Abi::FromAbiText(config->session_id);
            monitor.monitorId = Orvex::Native::Abi::FromAbiText(config->monitor_id);
            monitor.monitorName = Orvex::Native::Abi::FromAbiText(config->monitor_name);
            monitor.monitorOriginX = config->origin_x;
            monitor.monitorOriginY = config->origin_y;
            monitor.width = config->width;
            monitor.height = config->height;
            monitor.feed = ToOutputFeedBinding(config->feed);
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session) {
                                           return ToStatus(session->ConfigureOutputExternalMonitor(std::move(monitor)));
                                       });
        });
}
