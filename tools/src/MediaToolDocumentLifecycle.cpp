// A media tool document's life in the store: upserts back to Ready, submissions as
// FFmpeg jobs on the queue, cancellations and removals. The store's mutex is never
// held while a plan is built, media is probed or the queue is called: each operation
// locks again afterwards and checks that the document is still the one it saw.

#include "tools/src/MediaToolDocumentStore.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/plan/FfmpegToolProbe.h"
#include "tools/src/FfmpegToolRunner.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;
using Kind = MediaToolDocumentKind;
using State = MediaToolDocumentState;

namespace
{

ToolStatus Refuse(ToolStatusCode code, std::wstring_view key)
{
    return MakeLocalizedToolStatus(code, key);
}

// The kind may be a plain cast of a caller's number, so it can hold a value that no enumerator
// has. A new kind also needs its case in PlanKind, DefaultName and ToToolJobKind.
bool IsKnownKind(Kind kind) noexcept
{
    return kind == Kind::VideoConversion || kind == Kind::ImageSequence || kind == Kind::SubtitleBurn ||
           kind == Kind::ImageAnnotation;
}

// Without an expected kind every document matches. Callers report a mismatch as NotFound, just
// like an unknown id.
bool MatchesExpected(const MediaToolDocumentSnapshot& snapshot, const std::optional<Kind>& expected) noexcept
{
    return !expected || snapshot.Kind == *expected;
}

// The format text, or the output path's extension, without one leading "." and lower-cased.
std::wstring OutputFormatKey(const MediaToolDocumentSnapshot& document)
{
    // An explicit format wins over the path: ".MP3" gives "mp3", while an empty format with
    // "/out/song.WAV" gives "wav".
    std::wstring format = document.OutputFormat;
    if (format.empty())
    {
        format = Core::Paths::ToWideText(document.OutputPath.extension());
    }
    if (!format.empty() && format.front() == L'.')
    {
        format.erase(0, 1);
    }
    return Core::Text::LowerCodePoints(format);
}

Media::FfmpegToolOperation PlanKind(const MediaToolDocumentSnapshot& document)
{
    switch (document.Kind)
    {
    case Kind::ImageSequence:
        return Media::FfmpegToolOperation::ImageSequence;
    case Kind::SubtitleBurn:
        return Media::FfmpegToolOperation::SubtitleBurn;
    case Kind::VideoConversion:
    {
        const std::wstring format = OutputFormatKey(document);
        // The kind alone does not separate audio from video output: a conversion to mp3 or wav
        // becomes an audio extraction. The comparison relies on the lowered, dotless text from
        // OutputFormatKey.
        return format == L"mp3" || format == L"wav" ? Media::FfmpegToolOperation::AudioExtract
                                                    : Media::FfmpegToolOperation::Convert;
    }
    // SubmitDocument refuses annotation documents before any plan is built, so the fallback below
    // is not reached for them from there.
    case Kind::ImageAnnotation:
        break;
    }
    return Media::FfmpegToolOperation::Convert;
}

// Takes back a submission that could not be queued. The document can be submitted again and shows
// the failure's own message. The job number goes back to zero, which CancelDocument reads as
// nothing to cancel.
void ResetToReady(MediaToolDocumentSnapshot& snapshot, const ToolStatus& failure)
{
    snapshot.JobId = 0;
    snapshot.State = State::Ready;
    snapshot.ProgressPercent = 0;
    snapshot.StatusMessage = failure.message;
    snapshot.StatusMessageKey = failure.messageKey;
    snapshot.StatusDetail = failure.detail;
    UpdateMediaToolDocumentFlags(snapshot);
}

// Entries are lower-case and keep their dot, because IsVideoFileName compares the lowered
// extension as the filesystem library returns it. The array size must equal the number of entries:
// a spare one would be an empty text and match files without an extension.
constexpr std::array<std::wstring_view, 12> kVideoExtensions = {
    L".mp4", L".mov", L".mkv", L".avi", L".wmv", L".m4v", L".webm", L".ts", L".mts", L".m2ts", L".mpg", L".mpeg",
};

bool IsVideoFileName(const fs::path& path)
{
    // "CLIP.MKV" gives ".mkv" and matches. A file named just ".mp4" counts as having no extension
    // and does not.
    const std::wstring extension = Core::Text::LowerCodePoints(Core::Paths::ToWideText(path.extension()));
    return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) != kVideoExtensions.end();
}

} // namespace

// Tests the fields one by one and answers with the first failure; an empty status means that all
// passed. It reads only the mutation, so UpsertDocument can call it before taking the lock.
ToolStatus MediaToolDocumentStore::ValidateMutation(const MediaToolDocumentMutation& m)
{
    using Code = ToolStatusCode;
    if (!IsKnownKind(m.Kind))
    {
        return Refuse(Code::InvalidArgument, L"native.9f2f6b2d147df7ce");
    }
    if (m.FrameRateDenominator == 0)
    {
        return Refuse(Code::InvalidArgument, L"native.dbd4eef8573464af");
    }
    // Comparing the two tests refuses a size with only one side set: 1280 by 0 fails, while 0 by 0
    // and 1280 by 720 pass. The crop size below follows the same rule.
    if ((m.ScaleWidth == 0) != (m.ScaleHeight == 0))
    {
        return Refuse(Code::InvalidArgument, L"native.43c0e5a79d7d0a43");
    }
    // The all-ones marker from MutationFromUpsertArgs is caught by this and the following range
    // checks.
    if (m.VideoCodec >= 8)
    {
        return Refuse(Code::InvalidArgument, L"native.295a4523df015b23");
    }
    if (m.AudioCodec >= 9)
    {
        return Refuse(Code::InvalidArgument, L"native.fa1da1dddb9e14ca");
    }
    if (m.ConversionPreset >= 5)
    {
        return Refuse(Code::InvalidArgument, L"native.7789ffad35bfb24b");
    }
    if (m.EncodingPreset < 1 || m.EncodingPreset > 6)
    {
        return Refuse(Code::InvalidArgument, L"native.MediaToolDocumentStore.d81cfd8068d7");
    }
    if (m.Acceleration >= 7)
    {
        return Refuse(Code::InvalidArgument, L"native.MediaToolDocumentStore.6aca48852dab");
    }
    if ((m.CropWidth == 0) != (m.CropHeight == 0))
    {
        return Refuse(Code::InvalidArgument, L"native.b2a819faf154ec72");
    }
    // Accepts 0 to 51.
    if (m.Quality >= 52)
    {
        return Refuse(Code::InvalidArgument, L"native.381f329f284c2adb");
    }
    // Quarter turns only, and a full turn has to be given as 0, since 360 is refused.
    if (m.RotationDegrees != 0 && m.RotationDegrees != 90 && m.RotationDegrees != 180 && m.RotationDegrees != 270)
    {
        return Refuse(Code::InvalidArgument, L"native.361674118cb281b7");
    }
    // A zero end means that no end is set, so a start of 5000 with an end of 0 passes. With an end
    // given, the piece must not be empty: 5000 to 5000 is refused.
    if (m.TrimEndMs != 0 && m.TrimEndMs <= m.TrimStartMs)
    {
        return Refuse(Code::InvalidArgument, L"native.379526afad44ec57");
    }
    return {};
}

std::wstring MediaToolDocumentStore::DefaultName(const MediaToolDocumentMutation& mutation)
{
    // The input's file name comes first. The kind's name is used when there is no input or its
    // last part is blank, as in a path that ends in a slash.
    if (!mutation.InputPath.empty())
    {
        std::wstring name = Core::Paths::ToWideText(mutation.InputPath.filename());
        if (!IsBlank(name))
        {
            return name;
        }
    }
    switch (mutation.Kind)
    {
    case Kind::ImageSequence:
        return L"Image sequence";
    case Kind::SubtitleBurn:
        return L"Subtitle burn";
    case Kind::ImageAnnotation:
        return L"Image annotation";
    case Kind::VideoConversion:
        break;
    }
    return L"Video conversion";
}

// Video conversions take the default. So would annotation documents, but SubmitDocument turns
// those away first.
ToolJobKind MediaToolDocumentStore::ToToolJobKind(Kind kind) noexcept
{
    switch (kind)
    {
    case Kind::ImageSequence:
        return ToolJobKind::MediaProcessingSecondary;
    case Kind::SubtitleBurn:
        return ToolJobKind::MediaProcessingAlternate;
    default:
        return ToolJobKind::MediaProcessing;
    }
}

// The caller holds the mutex, which guards the counter. With the counter at 7 this returns
// "media-tool-document-7" and leaves 8 for the next document.
std::wstring MediaToolDocumentStore::NextDocumentIdLocked()
{
    return L"media-tool-document-" + std::to_wstring(nextDocumentSequence_++);
}

// Creates a document or replaces all settings of an existing one. Validation, encoder resolution
// and probing come first, without the lock; then the record is checked and written in one locked
// stretch. Every refusal comes before the first write to the record. The final status is that of
// the journal write, by which time the record and the output snapshot are already set.
ToolStatus MediaToolDocumentStore::UpsertDocument(MediaToolDocumentMutation mutation, MediaToolDocumentSnapshot& out)
{
    if (ToolStatus valid = ValidateMutation(mutation); !ToolStatusSucceeded(valid))
    {
        return valid;
    }
    // Both kinds encode video, so codec, speed and acceleration choices are settled now and a
    // setting that cannot work is refused at once. Image sequences skip this and are resolved in
    // BuildPlan.
    if (mutation.Kind == Kind::VideoConversion || mutation.Kind == Kind::SubtitleBurn)
    {
        Media::FfmpegToolPlanRequest request;
        request.operation = Media::FfmpegToolOperation::Convert;
        request.outputPath = mutation.OutputPath;
        request.outputFormat = mutation.OutputFormat;
        request.videoCodec = static_cast<Media::FfmpegToolVideoCodec>(mutation.VideoCodec);
        request.audioCodec = static_cast<Media::FfmpegToolAudioCodec>(mutation.AudioCodec);
        request.conversionPreset = mutation.ConversionPreset;
        request.encodingSpeed = mutation.EncodingPreset;
        request.hardwareAcceleration = static_cast<Media::FfmpegToolHardwareAcceleration>(mutation.Acceleration);
        request.videoBitrateKbps = mutation.VideoBitrateKbps;
        request.quality = mutation.Quality;
        request.audioBitrateKbps = mutation.AudioBitrateKbps;
        request.includeAudio = mutation.IncludeAudio;
        request.streamCopy = mutation.StreamCopy;
        if (ToolStatus resolved = Media::FfmpegToolPlanBuilder::ResolveEncodingSettings(request);
            !ToolStatusSucceeded(resolved))
        {
            return resolved;
        }
        if (ToolStatus resolved = ResolveHardwareAcceleration(request); !ToolStatusSucceeded(resolved))
        {
            return resolved;
        }
        // The settled values replace the requested ones, so the stored document shows what will be
        // used. They have to be copied back before the record is filled below.
        mutation.VideoCodec = static_cast<std::uint32_t>(request.videoCodec);
        mutation.AudioCodec = static_cast<std::uint32_t>(request.audioCodec);
        mutation.EncodingPreset = request.encodingSpeed;
        mutation.Acceleration = static_cast<std::uint32_t>(request.hardwareAcceleration);
        mutation.VideoBitrateKbps = request.videoBitrateKbps;
        mutation.Quality = request.quality;
        mutation.AudioBitrateKbps = request.audioBitrateKbps;
        mutation.IncludeAudio = request.includeAudio;
    }
    std::uint64_t durationMs = 0;
    // Annotation documents are not probed and keep a duration of zero. For the other kinds, a
    // source that cannot be probed refuses the whole upsert.
    if (mutation.Kind != Kind::ImageAnnotation)
    {
        Media::FfmpegToolProbeSnapshot probe;
        if (ToolStatus probed = ProbeSource(mutation.InputPath, probe); !ToolStatusSucceeded(probed))
        {
            return probed;
        }
        durationMs = probe.durationMs;
    }

    std::lock_guard lock(mutex_);
    // Numbered only after the checks above, so a refused request uses up no number. An id that is
    // given but unknown creates a document under that id.
    if (IsBlank(mutation.Id))
    {
        mutation.Id = NextDocumentIdLocked();
    }
    const auto found = documents_.find(mutation.Id);
    if (found != documents_.end())
    {
        const Kind existing = found->second.Snapshot.Kind;
        // A conversion may become a subtitle burn and back under the same id; any other change of
        // kind, such as a conversion to an image sequence, is refused.
        const bool interchangeable = (existing == Kind::VideoConversion || existing == Kind::SubtitleBurn) &&
                                     (mutation.Kind == Kind::VideoConversion || mutation.Kind == Kind::SubtitleBurn);
        if (existing != mutation.Kind && !interchangeable)
        {
            return Refuse(ToolStatusCode::InvalidArgument, L"tools.media.upsert.kindMismatch");
        }
        // A queued or running job was submitted with the present settings, so the document may not
        // change until the job has ended.
        if (IsActiveMediaToolDocumentState(found->second.Snapshot.State))
        {
            return Refuse(ToolStatusCode::Unavailable, L"native.dd67087d5d928fbf");
        }
    }
    // Creates the record if it is missing. This has to come after the refusals above, or a refused
    // request would leave an empty document behind.
    DocumentRecord& record = documents_[mutation.Id];
    MediaToolDocumentSnapshot& d = record.Snapshot;
    d.Id = mutation.Id;
    d.Name = IsBlank(mutation.Name) ? DefaultName(mutation) : mutation.Name;
    d.Kind = mutation.Kind;
    d.State = State::Ready;
    d.InputPath = mutation.InputPath;
    d.OutputPath = mutation.OutputPath;
    d.SubtitlePath = mutation.SubtitlePath;
    d.OutputFormat = mutation.OutputFormat;
    d.AspectRatio = mutation.AspectRatio;
    d.ScaleWidth = mutation.ScaleWidth;
    d.ScaleHeight = mutation.ScaleHeight;
    d.FrameRateNumerator = mutation.FrameRateNumerator;
    d.FrameRateDenominator = mutation.FrameRateDenominator;
    d.VideoCodec = mutation.VideoCodec;
    d.AudioCodec = mutation.AudioCodec;
    d.EncodingPreset = mutation.EncodingPreset;
    d.ConversionPreset = mutation.ConversionPreset;
    d.Acceleration = mutation.Acceleration;
    d.VideoBitrateKbps = mutation.VideoBitrateKbps;
    d.Quality = mutation.Quality;
    d.AudioBitrateKbps = mutation.AudioBitrateKbps;
    d.AudioSampleRate = mutation.AudioSampleRate;
    d.AudioChannels = mutation.AudioChannels;
    d.TrimStartMs = mutation.TrimStartMs;
    d.TrimEndMs = mutation.TrimEndMs;
    d.CropX = mutation.CropX;
    d.CropY = mutation.CropY;
    d.CropWidth = mutation.CropWidth;
    d.CropHeight = mutation.CropHeight;
    d.RotationDegrees = mutation.RotationDegrees;
    // MutationFromUpsertArgs already replaces a zero; repeating it here covers mutations built in
    // other ways.
    d.SequenceStartNumber = mutation.SequenceStartNumber == 0 ? 1 : mutation.SequenceStartNumber;
    d.ImageStartMs = mutation.ImageStartMs;
    d.SequenceDurationMs = mutation.SequenceDurationMs;
    d.Overwrite = mutation.Overwrite;
    d.IncludeAudio = mutation.IncludeAudio;
    d.FastStart = mutation.FastStart;
    d.Deinterlace = mutation.Deinterlace;
    d.StreamCopy = mutation.StreamCopy;
    d.CopySubtitles = mutation.CopySubtitles;
    d.NormalizeAudio = mutation.NormalizeAudio;
    d.ExtractSingleFrame = mutation.ExtractSingleFrame;
    d.FrameExtractionTimeMs = mutation.FrameExtractionTimeMs;
    // Detaches the document from an earlier finished job, so its progress and number are not shown
    // for the new settings.
    d.JobId = 0;
    d.ProgressPercent = 0;
    d.SourceDurationMs = durationMs;
    // The full length for now; SubmitDocument narrows it to the trimmed part.
    d.TotalMs = durationMs;
    d.ProcessedMs = 0;
    d.ElapsedMs = 0;
    d.ProcessingRate = 0;
    d.StatusMessage = MediaToolDocumentStateText(State::Ready);
    d.StatusMessageKey = MediaToolDocumentStateMessageKey(State::Ready);
    d.StatusDetail.clear();
    record.RunningClockStarted = false;
    record.RemoveRequested = false;
    UpdateMediaToolDocumentFlags(d);
    out = d;
    return PersistJournalLocked();
}

// Takes one of two ways. A document without active work is erased at once. One with an active job
// is only marked and its job canceled; the record goes when the job completes, or here if the
// queue does not know the job.
ToolStatus MediaToolDocumentStore::RemoveDocument(std::wstring_view id, std::optional<Kind> expected)
{
    if (IsBlank(id))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.a284dffe1f39007f");
    }
    std::uint64_t jobId = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(std::wstring(id));
        if (found == documents_.end() || !MatchesExpected(found->second.Snapshot, expected))
        {
            return Refuse(ToolStatusCode::NotFound, L"native.5e53022433ac8ae7");
        }
        DocumentRecord& record = found->second;
        if (!IsActiveMediaToolDocumentState(record.Snapshot.State))
        {
            // The job entry has to go first, while the record that holds its number still exists.
            if (record.Snapshot.JobId != 0)
            {
                jobDocuments_.erase(record.Snapshot.JobId);
            }
            // Needs the id stored in the map entry, so it must run before the entry is erased.
            EraseImageAnnotationSurfacesLocked(found->first);
            documents_.erase(found);
            return PersistJournalLocked();
        }
        // Marked and written to the journal before the cancel call, so the request is already in
        // place when the job's completion arrives.
        record.RemoveRequested = true;
        jobId = record.Snapshot.JobId;
        if (ToolStatus persisted = PersistJournalLocked(); !ToolStatusSucceeded(persisted))
        {
            return persisted;
        }
    }
    // Without a queue no job can be running, so this is treated like a job the queue does not
    // know.
    ToolStatus canceled = queue_ != nullptr ? queue_->Cancel(jobId) : MakeToolStatus(ToolStatusCode::NotFound, {});
    if (canceled.code != ToolStatusCode::NotFound)
    {
        return canceled;
    }
    // The queue no longer knows the job: no completion will erase the record.
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(id));
    // The lock was free during the cancel call, so the document may be gone or carry another job
    // by now. Only the same job with the mark still set is erased; otherwise there is nothing left
    // to do and the call succeeds.
    if (found != documents_.end() && found->second.RemoveRequested && found->second.Snapshot.JobId == jobId)
    {
        jobDocuments_.erase(jobId);
        EraseImageAnnotationSurfacesLocked(found->first);
        documents_.erase(found);
        return PersistJournalLocked();
    }
    return {};
}

namespace
{

// Collects the facts that tell one state of a file from another. Links are followed to their
// target, and anything but a regular file gives false, which makes ProbeSource work without its
// memo.
bool IdentifyFile(const fs::path& path, std::uint64_t& device, std::uint64_t& inode, std::uint64_t& size,
                  std::int64_t& modifiedNs, std::int64_t& changedNs) noexcept
{
    struct stat facts
    {
    };
    if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
    {
        return false;
    }
    constexpr std::int64_t perSecond = 1000000000;
    device = static_cast<std::uint64_t>(facts.st_dev);
    inode = static_cast<std::uint64_t>(facts.st_ino);
    size = static_cast<std::uint64_t>(facts.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. Both times are kept
    // because a program can set the modification time back, while the change time still moves on.
    modifiedNs = static_cast<std::int64_t>(facts.st_mtim.tv_sec) * perSecond + facts.st_mtim.tv_nsec;
    changedNs = static_cast<std::int64_t>(facts.st_ctim.tv_sec) * perSecond + facts.st_ctim.tv_nsec;
    return true;
}

} // namespace

// Probes a source, or answers from the memo when path, device, inode, size and both times are the
// same as at the last probe. The memo has its own mutex, so this works without the store's lock.
ToolStatus MediaToolDocumentStore::ProbeSource(const fs::path& input, Media::FfmpegToolProbeSnapshot& snapshot) const
{
    ProbedSource facts;
    // Without a tool folder the file counts as not identified, so the memo is neither read nor
    // written and the probe alone decides.
    const bool identified = !ffmpegRoot_.empty() && IdentifyFile(input, facts.device, facts.inode, facts.size,
                                                                 facts.modifiedNs, facts.changedNs);
    const std::string key = input.native();
    if (identified)
    {
        // The lock ends with this block and is not held during the probe. Two callers may
        // therefore probe the same file at once, and the later result replaces the earlier one.
        std::lock_guard lock(probeMemoMutex_);
        const auto known = probedSources_.find(key);
        if (known != probedSources_.end() && known->second.device == facts.device &&
            known->second.inode == facts.inode && known->second.size == facts.size &&
            known->second.modifiedNs == facts.modifiedNs && known->second.changedNs == facts.changedNs)
        {
            snapshot = known->second.snapshot;
            return {};
        }
    }
    ToolStatus probed = Media::FfmpegToolProbe::Probe(ffmpegRoot_, input, snapshot);
    // Failures are not remembered, so the next call tries the file again.
    if (!identified || !ToolStatusSucceeded(probed))
    {
        return probed;
    }
    // A file changed while it was probed is not kept: its facts may be the old file's.
    ProbedSource after;
    if (!IdentifyFile(input, after.device, after.inode, after.size, after.modifiedNs, after.changedNs) ||
        after.device != facts.device || after.inode != facts.inode || after.size != facts.size ||
        after.modifiedNs != facts.modifiedNs || after.changedNs != facts.changedNs)
    {
        return probed;
    }
    facts.snapshot = snapshot;
    std::lock_guard lock(probeMemoMutex_);
    // A full memo is emptied as a whole instead of choosing one entry to drop. A path already in
    // it only has its entry replaced and needs no room, so the others stay.
    if (probedSources_.size() >= MaximumProbedSources && probedSources_.find(key) == probedSources_.end())
    {
        probedSources_.clear();
    }
    probedSources_[key] = std::move(facts);
    return probed;
}

// Lets the probe pick an acceleration and hands it a callback that tests encoders. Successes are
// remembered for the life of the store; failed encoders are tested again the next time.
ToolStatus MediaToolDocumentStore::ResolveHardwareAcceleration(Media::FfmpegToolPlanRequest& request) const
{
    return Media::FfmpegToolProbe::ResolveHardwareAcceleration(
        request,
        [this](std::wstring_view encoder)
        {
            const std::wstring name(encoder);
            {
                // Held only for the lookup: the test below may take a while and must not block
                // other users of the memo.
                std::lock_guard lock(probeMemoMutex_);
                if (provenEncoders_.count(name) != 0)
                {
                    return ToolStatus{};
                }
            }
            ToolStatus tested = Media::FfmpegToolProbe::ValidateEncoder(ffmpegRoot_, encoder);
            if (ToolStatusSucceeded(tested) && !name.empty())
            {
                std::lock_guard lock(probeMemoMutex_);
                provenEncoders_.insert(name);
            }
            return tested;
        });
}

// Translates a snapshot into a plan. It works on the copy it is given and takes no store lock, so
// SubmitDocument and the queued job can both call it.
ToolStatus MediaToolDocumentStore::BuildPlan(const MediaToolDocumentSnapshot& d, Media::FfmpegToolPlan& plan) const
{
    Media::FfmpegToolPlanRequest request;
    request.operation = PlanKind(d);
    request.ffmpegRoot = ffmpegRoot_;
    request.inputPath = d.InputPath;
    request.outputPath = d.OutputPath;
    request.subtitlePath = d.SubtitlePath;
    request.outputFormat = d.OutputFormat;
    request.aspectRatio = d.AspectRatio;
    request.scaleWidth = d.ScaleWidth;
    request.scaleHeight = d.ScaleHeight;
    request.frameRateNumerator = d.FrameRateNumerator;
    // The plan needs a real fraction, so a zero denominator in the snapshot is read as 1.
    request.frameRateDenominator = d.FrameRateDenominator == 0 ? 1 : d.FrameRateDenominator;
    request.videoCodec = static_cast<Media::FfmpegToolVideoCodec>(d.VideoCodec);
    request.audioCodec = static_cast<Media::FfmpegToolAudioCodec>(d.AudioCodec);
    request.encodingSpeed = d.EncodingPreset;
    request.hardwareAcceleration = static_cast<Media::FfmpegToolHardwareAcceleration>(d.Acceleration);
    request.videoBitrateKbps = d.VideoBitrateKbps;
    request.quality = d.Quality;
    request.audioBitrateKbps = d.AudioBitrateKbps;
    request.audioSampleRate = d.AudioSampleRate;
    request.audioChannels = d.AudioChannels;
    request.trimStartMs = d.TrimStartMs;
    request.trimEndMs = d.TrimEndMs;
    request.cropX = d.CropX;
    request.cropY = d.CropY;
    request.cropWidth = d.CropWidth;
    request.cropHeight = d.CropHeight;
    request.rotationDegrees = d.RotationDegrees;
    request.startNumber = d.SequenceStartNumber;
    request.sequenceStartMs = d.ImageStartMs;
    request.sequenceDurationMs = d.SequenceDurationMs;
    request.overwrite = d.Overwrite;
    request.includeAudio = d.IncludeAudio;
    request.fastStart = d.FastStart;
    request.deinterlace = d.Deinterlace;
    request.streamCopy = d.StreamCopy;
    request.copySubtitles = d.CopySubtitles;
    request.normalizeAudio = d.NormalizeAudio;
    request.extractSingleFrame = d.ExtractSingleFrame;
    request.frameTimeMs = d.FrameExtractionTimeMs;
    request.sourceDurationMs = d.SourceDurationMs;
    // Image sequences arrive here unresolved, since UpsertDocument settles only conversions and
    // subtitle burns.
    if (ToolStatus resolved = Media::FfmpegToolPlanBuilder::ResolveEncodingSettings(request);
        !ToolStatusSucceeded(resolved))
    {
        return resolved;
    }
    // Encoders are tested only while the choice is still open; a definite choice goes straight to
    // the builder.
    if (request.hardwareAcceleration == Media::FfmpegToolHardwareAcceleration::Auto)
    {
        if (ToolStatus resolved = ResolveHardwareAcceleration(request); !ToolStatusSucceeded(resolved))
        {
            return resolved;
        }
    }
    return Media::FfmpegToolPlanBuilder::Build(request, plan);
}

// Works in stages: copy the document under the lock, build a plan without it, lock again to mark
// the document as queued, then hand the job to the queue. A failure in the journal or the queue
// resets the document to Ready and removes its job entry.
ToolStatus MediaToolDocumentStore::SubmitDocument(std::wstring_view id, MediaToolDocumentSnapshot& out,
                                                  std::optional<Kind> expected)
{
    if (IsBlank(id))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.e1724bec817d149c");
    }
    const std::wstring key(id);
    MediaToolDocumentSnapshot copy;
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(key);
        if (found == documents_.end() || !MatchesExpected(found->second.Snapshot, expected))
        {
            return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.133dc6646185");
        }
        if (IsActiveMediaToolDocumentState(found->second.Snapshot.State))
        {
            return Refuse(ToolStatusCode::Conflict, L"native.02d55e118893b6d4");
        }
        // Annotation documents have no FFmpeg job to run.
        if (found->second.Snapshot.Kind == Kind::ImageAnnotation)
        {
            return Refuse(ToolStatusCode::Unavailable, L"native.2a7df5b947fbc71d");
        }
        copy = found->second.Snapshot;
    }
    Media::FfmpegToolPlan plan;
    // Only the status matters here. Building the plan now refuses bad settings before the document
    // changes or a job number is used; the job makes its own plan later.
    if (ToolStatus built = BuildPlan(copy, plan); !ToolStatusSucceeded(built))
    {
        return built;
    }

    ToolJobDescriptor descriptor;
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(key);
        // While the plan was built, the document may have been removed, or replaced by one of the
        // other kind, for which this plan does not hold.
        if (found == documents_.end() || found->second.Snapshot.Kind != copy.Kind)
        {
            return Refuse(ToolStatusCode::NotFound, L"native.21866407d75f0031");
        }
        MediaToolDocumentSnapshot& d = found->second.Snapshot;
        // Two submissions can both pass the first check and build their plans. This second check,
        // made in the same locked stretch that sets Queued, lets only one of them through.
        if (IsActiveMediaToolDocumentState(d.State))
        {
            return Refuse(ToolStatusCode::Conflict, L"native.02d55e118893b6d4.MediaToolDocumentStore.SubmitDocument");
        }
        const std::uint64_t jobId = nextJobId_.fetch_add(1);
        d.JobId = jobId;
        d.State = State::Queued;
        d.ProgressPercent = 0;
        d.ProcessedMs = 0;
        // The length the job will process. A trim from 2000 to 7000 gives 5000; a start of 2000
        // with no end and a source of 60000 gives 58000. A start past the end of the source gives
        // 0, which avoids subtracting below zero.
        if (d.TrimEndMs > d.TrimStartMs)
        {
            d.TotalMs = d.TrimEndMs - d.TrimStartMs;
        }
        else if (d.SourceDurationMs >= d.TrimStartMs)
        {
            d.TotalMs = d.SourceDurationMs - d.TrimStartMs;
        }
        else
        {
            d.TotalMs = 0;
        }
        d.ElapsedMs = 0;
        d.ProcessingRate = 0;
        d.StatusMessage = MediaToolDocumentStateText(State::Queued);
        d.StatusMessageKey = MediaToolDocumentStateMessageKey(State::Queued);
        d.StatusDetail.clear();
        found->second.RunningClockStarted = false;
        UpdateMediaToolDocumentFlags(d);
        // Entered before the job is handed over, because the queue may start it at once and its
        // job number must already lead to the document.
        jobDocuments_[jobId] = key;
        descriptor.jobId = jobId;
        descriptor.kind = ToToolJobKind(d.Kind);
        descriptor.priority = 0;
        descriptor.label = d.Name;
        out = d;
        // A submission that cannot be journaled is not queued. The caller's snapshot is filled
        // again after the reset, so that it does not show a job that does not exist.
        if (ToolStatus persisted = PersistJournalLocked(); !ToolStatusSucceeded(persisted))
        {
            jobDocuments_.erase(jobId);
            ResetToReady(d, persisted);
            out = d;
            (void)PersistJournalLocked();
            return persisted;
        }
    }

    // The job builds its plan again when it runs, from the settings it was submitted with.
    ToolJobFunction job = [this, copy](ToolJobExecution& execution)
    {
        // The store is captured by pointer, so it has to outlive its queued jobs. The settings are
        // captured by value, so later changes to the document do not reach this job.
        Media::FfmpegToolPlan current;
        // The surroundings may have changed while the job waited. A plan that can no longer be
        // built ends the job as failed with the builder's reason.
        if (ToolStatus built = BuildPlan(copy, current); !ToolStatusSucceeded(built))
        {
            return ToolJobResultFromStatus(ToolJobState::Failed, built);
        }
        return Media::FfmpegToolRunner::Create(std::move(current))(execution);
    };
    // Called without the lock, so the queue may call back into the store from here without a
    // deadlock.
    ToolStatus enqueued = queue_ != nullptr ? queue_->Enqueue(descriptor, std::move(job))
                                            : MakeToolStatus(ToolStatusCode::Unavailable, {});
    if (!ToolStatusSucceeded(enqueued))
    {
        std::lock_guard lock(mutex_);
        jobDocuments_.erase(descriptor.jobId);
        // Looked up again because the lock was free during the queue call and the document may
        // have been removed. The job entry is erased in either case.
        const auto found = documents_.find(key);
        if (found != documents_.end())
        {
            ResetToReady(found->second.Snapshot, enqueued);
            out = found->second.Snapshot;
            (void)PersistJournalLocked();
        }
        return enqueued;
    }
    return {};
}

// Ends a document whose job the queue does not know, since no completion will arrive to do it. The
// caller holds the mutex, has checked that the job is still the document's own, and writes the
// journal afterwards.
void MediaToolDocumentStore::ResolveStaleCancellationLocked(MediaToolDocumentSnapshot& snapshot, std::uint64_t jobId)
{
    if (jobId != 0)
    {
        jobDocuments_.erase(jobId);
    }
    snapshot.JobId = 0;
    snapshot.State = State::Canceled;
    snapshot.ProgressPercent = 0;
    snapshot.StatusMessage = L"Cancellation resolved.";
    snapshot.StatusMessageKey = L"native.0b7f1fa37f693b1a";
    snapshot.StatusDetail = L"The tools job was no longer queued or running.";
    UpdateMediaToolDocumentFlags(snapshot);
}

// Asks the queue to cancel and leaves the document as it is, unless the queue does not know the
// job. Only then is the document set to Canceled here.
ToolStatus MediaToolDocumentStore::CancelDocument(std::wstring_view id, std::optional<Kind> expected)
{
    if (IsBlank(id))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.4411327ee4314e34");
    }
    const std::wstring key(id);
    std::uint64_t jobId = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(key);
        if (found == documents_.end() || !MatchesExpected(found->second.Snapshot, expected))
        {
            return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.370cfbce9463");
        }
        jobId = found->second.Snapshot.JobId;
    }
    // No job belongs to the document, so there is nothing to cancel and the call succeeds.
    if (jobId == 0)
    {
        return {};
    }
    ToolStatus canceled = queue_ != nullptr ? queue_->Cancel(jobId) : MakeToolStatus(ToolStatusCode::NotFound, {});
    // Any other answer, success or failure, is the queue's own and goes back to the caller
    // unchanged.
    if (canceled.code != ToolStatusCode::NotFound)
    {
        return canceled;
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(key);
    if (found == documents_.end() || !MatchesExpected(found->second.Snapshot, expected))
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.69ac3e0dc382");
    }
    MediaToolDocumentSnapshot& d = found->second.Snapshot;
    // The job may have finished, or a new one may have been submitted, since the number was read.
    // Settling the document without both tests could overwrite a finished result or cut off the
    // new job.
    if (d.JobId == jobId && IsActiveMediaToolDocumentState(d.State))
    {
        ResolveStaleCancellationLocked(d, jobId);
        (void)PersistJournalLocked();
    }
    return {};
}

ToolStatus MediaToolDocumentStore::CancelAll()
{
    // Ids and job numbers are collected under the lock and worked through without it, because the
    // queue must not be called while the mutex is held.
    std::vector<std::pair<std::wstring, std::uint64_t>> active;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, record] : documents_)
        {
            if (IsActiveMediaToolDocumentState(record.Snapshot.State))
            {
                active.emplace_back(id, record.Snapshot.JobId);
            }
        }
    }
    for (const auto& [id, jobId] : active)
    {
        // The tests stop at the first that fails: a document without a job number, or a store
        // without a queue, goes straight to being settled below. Any answer but NotFound leaves
        // the document to the queue.
        if (jobId != 0 && queue_ != nullptr && queue_->Cancel(jobId).code != ToolStatusCode::NotFound)
        {
            continue;
        }
        // Taken anew for each document and released before the next queue call. The tests below
        // repeat those of CancelDocument for the same reason.
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(id);
        if (found != documents_.end() && found->second.Snapshot.JobId == jobId &&
            IsActiveMediaToolDocumentState(found->second.Snapshot.State))
        {
            ResolveStaleCancellationLocked(found->second.Snapshot, jobId);
            (void)PersistJournalLocked();
        }
    }
    return {};
}

// Lists the video files directly inside a folder, without descending into subfolders, as resolved
// paths in a fixed order. Exceptions from text conversion or allocation are turned into a status,
// so none leave the method.
ToolStatus MediaToolDocumentStore::EnumerateVideoInputFiles(const fs::path& folder, std::vector<fs::path>& files) const
{
    files.clear();
    try
    {
        const std::wstring folderText = Core::Paths::ToWideText(folder);
        if (IsBlank(folderText))
        {
            return Refuse(ToolStatusCode::InvalidArgument, L"native.97809b52f8e066aa");
        }
        std::error_code error;
        // The status call reports through the error code instead of throwing. A missing folder, a
        // plain file and a folder that cannot be examined all give NotFound.
        if (!fs::is_directory(fs::status(folder, error)) || error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.1fb69f3910eb0aa3", folderText);
        }
        fs::directory_iterator entries(folder, error);
        if (error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.a68ea5d96cb16b6c", folderText);
        }
        // A failed increment turns the iterator into the end iterator, so the loop simply stops.
        // Only the check after the loop tells a broken listing from a complete one.
        for (; entries != fs::directory_iterator(); entries.increment(error))
        {
            if (error)
            {
                break;
            }
            const fs::path& path = entries->path();
            std::error_code inspect;
            const bool regular = fs::is_regular_file(fs::status(path, inspect));
            // An entry deleted since it was listed, or a link whose target is missing, is skipped
            // as not regular. Any other error fails the whole listing, so no file is left out
            // silently.
            if (inspect && inspect != std::errc::no_such_file_or_directory)
            {
                return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.26822a5bf1fc7778",
                                               Core::Paths::ToWideText(path));
            }
            if (regular && IsVideoFileName(path))
            {
                files.push_back(WeaklyCanonicalNoThrow(path));
            }
        }
        if (error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.b7b8c8fd6901",
                                           folderText);
        }
        // Each path is paired with its lowered text, so the conversion runs once per file and not
        // in every comparison.
        std::vector<std::pair<std::wstring, fs::path>> keyed;
        keyed.reserve(files.size());
        for (fs::path& file : files)
        {
            // Only A-Z are folded, so the order is the same under every language setting.
            keyed.emplace_back(Core::Text::AsciiLowered(Core::Paths::ToWideText(file)), std::move(file));
        }
        // Compares the lowered texts, so "a.mp4" comes before "B.mp4"; comparing the raw texts
        // would put the capital first.
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The paths were moved into the pairs, so what is left here are moved-from entries that
        // have to go before the sorted ones are added.
        files.clear();
        for (auto& [lowered, file] : keyed)
        {
            files.push_back(std::move(file));
        }
        return {};
    }
    catch (const std::exception& error)
    {
        std::wstring detail;
        // An exception's text need not be valid UTF-8. If it cannot be converted, the failure is
        // reported without detail.
        if (!Core::Text::TryUtf8ToWide(error.what(), detail))
        {
            detail.clear();
        }
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.f901d21f224c", detail);
    }
    catch (...)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.d7b4f5c35826");
    }
}

} // namespace Orvex::Native::Tools
