/*
 * Carries media tool documents across the C interface in both directions. MutationFromUpsertArgs
 * turns an incoming record into a mutation for the store, and PopulateDescriptor turns a store
 * snapshot into an outgoing record that owns its strings and a heap copy of the snapshot.
 * SubmitMediaDocument joins the store's submission to such a record. A filled record has to go
 * through DisposeMediaDocumentDescriptor, which frees the strings and the snapshot copy together.
 */
#include "tools/src/MediaDocumentDescriptor.h"

#include "foundation/text/Paths.h"
#include "tools/src/FfmpegToolRunner.h"
#include "tools/src/ToolsAbiStatus.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Tools
{

namespace
{

// Above every limit that ValidateMutation tests, such as VideoCodec >= 8 or EncodingPreset > 6, so
// a single marker serves all the enumerations.
constexpr std::uint32_t kOutOfRange = 0xFFFFFFFFu;

// Both bounds are inclusive: with 1, 6 and the fallback 4, a value of 6 stays 6, while 0 and 7
// become 4.
std::uint32_t InRangeOr(std::uint32_t value, std::uint32_t low, std::uint32_t high, std::uint32_t otherwise) noexcept
{
    return value >= low && value <= high ? value : otherwise;
}

// The record carries flags as integers; MutationFromUpsertArgs reads them back with a test against
// zero.
std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// The string returned is owned by the record it is put in and is freed by
// DisposeMediaDocumentDescriptor.
OrvexToolsOwnedString PathText(const std::filesystem::path& path)
{
    return MakeOwnedToolsString(Core::Paths::ToWideText(path));
}

} // namespace

void PopulateDescriptor(const MediaToolDocumentSnapshot& s, OrvexToolsMediaDocumentDescriptor& out)
{
    // Built whole before anything is written, so a failure leaves the record as it was.
    OrvexToolsMediaDocumentDescriptor d{};
    // Made before the first string, so if this allocation throws there is nothing else to free.
    // The unique_ptr keeps the copy until the record takes it over.
    auto copy = std::make_unique<MediaToolDocumentSnapshot>(s);
    try
    {
        d.size = sizeof(OrvexToolsMediaDocumentDescriptor);
        d.documentId = MakeOwnedToolsString(s.Id);
        d.name = MakeOwnedToolsString(s.Name);
        const auto kind = static_cast<std::uint32_t>(s.Kind);
        // Only 2, 3 and 5 pass through; every other value, 4 included, is reported as 1.
        d.kind = kind == 2 || kind == 3 || kind == 5 ? kind : 1;
        d.state = InRangeOr(static_cast<std::uint32_t>(s.State), 2, 6, 1);
        d.inputPath = PathText(s.InputPath);
        d.outputPath = PathText(s.OutputPath);
        d.subtitlePath = PathText(s.SubtitlePath);
        d.outputFormat = MakeOwnedToolsString(s.OutputFormat);
        d.aspectRatio = MakeOwnedToolsString(s.AspectRatio);
        d.scaleWidth = s.ScaleWidth;
        d.scaleHeight = s.ScaleHeight;
        d.frameRateNumerator = s.FrameRateNumerator;
        d.frameRateDenominator = s.FrameRateDenominator;
        // Codecs outside their range are reported as 0, whereas an encoding preset outside 1 to 6
        // becomes 4. The conversion preset is passed on unchanged.
        d.videoCodec = InRangeOr(s.VideoCodec, 1, 7, 0);
        d.audioCodec = InRangeOr(s.AudioCodec, 1, 8, 0);
        d.encodingPreset = InRangeOr(s.EncodingPreset, 1, 6, 4);
        d.conversionPreset = s.ConversionPreset;
        d.acceleration = InRangeOr(s.Acceleration, 1, 6, 0);
        d.videoBitrateKbps = s.VideoBitrateKbps;
        d.quality = s.Quality;
        d.audioBitrateKbps = s.AudioBitrateKbps;
        d.audioSampleRate = s.AudioSampleRate;
        d.audioChannels = s.AudioChannels;
        d.trimStartMs = s.TrimStartMs;
        d.trimEndMs = s.TrimEndMs;
        d.cropX = s.CropX;
        d.cropY = s.CropY;
        d.cropWidth = s.CropWidth;
        d.cropHeight = s.CropHeight;
        d.rotationDegrees = s.RotationDegrees;
        d.sequenceStartNumber = s.SequenceStartNumber;
        d.imageStartMs = s.ImageStartMs;
        d.sequenceDurationMs = s.SequenceDurationMs;
        d.overwrite = Flag(s.Overwrite);
        d.includeAudio = Flag(s.IncludeAudio);
        d.fastStart = Flag(s.FastStart);
        d.deinterlace = Flag(s.Deinterlace);
        d.streamCopy = Flag(s.StreamCopy);
        d.copySubtitles = Flag(s.CopySubtitles);
        d.normalizeAudio = Flag(s.NormalizeAudio);
        d.extractSingleFrame = Flag(s.ExtractSingleFrame);
        d.frameExtractionTimeMs = s.FrameExtractionTimeMs;
        d.jobId = s.JobId;
        d.progressPercent = s.ProgressPercent;
        d.sourceDurationMs = s.SourceDurationMs;
        d.processed = s.ProcessedMs;
        d.total = s.TotalMs;
        d.elapsedMs = s.ElapsedMs;
        d.processingRate = s.ProcessingRate;
        d.statusText = MakeStatusTextString(Media::ResolveToolUiText(s.StatusMessageKey, s.StatusMessage));
        d.statusDetail = MakeDetailTextString(s.StatusDetail);
        d.canSubmit = Flag(s.CanSubmit);
        d.canCancel = Flag(s.CanCancel);
    }
    catch (...)
    {
        // The owner field is still null here, so this frees only the strings made so far; the
        // snapshot copy is freed by its unique_ptr during unwinding.
        DisposeMediaDocumentDescriptor(&d);
        throw;
    }
    // Released only once nothing can throw any more; from here the record's owner field is the
    // sole holder of the copy.
    d.owner = copy.release();
    // The bytes move the string pointers and the owner into the caller's record. The local record
    // is not disposed afterwards, since that would free what the caller now holds.
    std::memcpy(static_cast<void*>(&out), &d, sizeof(d));
}

void DisposeMediaDocumentDescriptor(OrvexToolsMediaDocumentDescriptor* d) noexcept
{
    if (d == nullptr)
    {
        return;
    }
    // An owned string added to the record has to be listed here and filled in PopulateDescriptor.
    for (OrvexToolsOwnedString* text : {&d->documentId, &d->name, &d->inputPath, &d->outputPath, &d->subtitlePath,
                                        &d->outputFormat, &d->aspectRatio, &d->statusText, &d->statusDetail})
    {
        DisposeOwnedToolsString(text);
    }
    // The cast must name the type that PopulateDescriptor released into the void pointer, so that
    // the right destructor runs.
    delete static_cast<MediaToolDocumentSnapshot*>(d->owner);
    // Leaves no stale pointers behind: a second call finds a null owner, and deleting null does
    // nothing.
    std::memset(static_cast<void*>(d), 0, sizeof(*d));
}

OrvexToolsStatus SubmitMediaDocument(MediaToolDocumentStore& store, const OrvexToolsChar16* documentId,
                                     OrvexToolsMediaDocumentDescriptor& descriptor,
                                     std::optional<MediaToolDocumentKind> expected)
{
    // The store fills this while it holds its lock, so the record shows the document as it was
    // queued, even if the job has moved on since. On failure the caller's descriptor is not
    // touched.
    MediaToolDocumentSnapshot snapshot;
    const ToolStatus status = store.SubmitDocument(SafeString(documentId), snapshot, expected);
    if (!ToolStatusSucceeded(status))
    {
        return ConvertStatus(status);
    }
    PopulateDescriptor(snapshot, descriptor);
    return MakeStatus(OrvexToolsStatusOk, {});
}

MediaToolDocumentMutation MutationFromUpsertArgs(const OrvexToolsMediaUpsertArgs& a)
{
    MediaToolDocumentMutation m;
    m.Id = SafeString(a.documentId);
    m.Name = SafeString(a.name);
    // Cast without a check; ValidateMutation refuses values that match no known kind.
    m.Kind = static_cast<MediaToolDocumentKind>(a.kind);
    m.InputPath = Core::Paths::FromWideText(SafeString(a.inputPath));
    m.OutputPath = Core::Paths::FromWideText(SafeString(a.outputPath));
    m.SubtitlePath = Core::Paths::FromWideText(SafeString(a.subtitlePath));
    m.OutputFormat = SafeString(a.outputFormat);
    m.AspectRatio = SafeString(a.aspectRatio);
    m.ScaleWidth = a.scaleWidth;
    m.ScaleHeight = a.scaleHeight;
    m.FrameRateNumerator = a.frameRateNumerator;
    // ValidateMutation refuses a zero denominator, so a record that leaves the field at zero is
    // read as a whole-number rate: 25 over 0 becomes 25 over 1.
    m.FrameRateDenominator = a.frameRateDenominator == 0 ? 1 : a.frameRateDenominator;
    // Zero is a valid value for the codecs, the conversion preset and the acceleration. These
    // limits repeat those in ValidateMutation, so the two have to change together.
    m.VideoCodec = a.videoCodec < 8 ? a.videoCodec : kOutOfRange;
    m.AudioCodec = a.audioCodec < 9 ? a.audioCodec : kOutOfRange;
    m.ConversionPreset = a.conversionPreset < 5 ? a.conversionPreset : kOutOfRange;
    // Unlike the codecs, this setting has no valid zero, so a record that leaves it at zero is
    // refused by the store.
    m.EncodingPreset = InRangeOr(a.encodingPreset, 1, 6, kOutOfRange);
    m.Acceleration = a.acceleration < 7 ? a.acceleration : kOutOfRange;
    m.VideoBitrateKbps = a.videoBitrateKbps;
    m.Quality = a.quality;
    m.AudioBitrateKbps = a.audioBitrateKbps;
    m.AudioSampleRate = a.audioSampleRate;
    m.AudioChannels = a.audioChannels;
    m.TrimStartMs = a.trimStartMs;
    m.TrimEndMs = a.trimEndMs;
    m.CropX = a.cropX;
    m.CropY = a.cropY;
    m.CropWidth = a.cropWidth;
    m.CropHeight = a.cropHeight;
    m.RotationDegrees = a.rotationDegrees;
    m.SequenceStartNumber = a.sequenceStartNumber == 0 ? 1 : a.sequenceStartNumber;
    m.ImageStartMs = a.imageStartMs;
    m.SequenceDurationMs = a.sequenceDurationMs;
    m.Overwrite = a.overwrite != 0;
    m.IncludeAudio = a.includeAudio != 0;
    m.FastStart = a.fastStart != 0;
    m.Deinterlace = a.deinterlace != 0;
    m.StreamCopy = a.streamCopy != 0;
    m.CopySubtitles = a.copySubtitles != 0;
    m.NormalizeAudio = a.normalizeAudio != 0;
    m.ExtractSingleFrame = a.extractSingleFrame != 0;
    m.FrameExtractionTimeMs = a.frameExtractionTimeMs;
    return m;
}

} // namespace Orvex::Native::Tools
