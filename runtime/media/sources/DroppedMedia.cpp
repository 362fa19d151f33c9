/*
 * Turns dropped paths into records of usable media in two passes. The first gathers regular files,
 * from the paths themselves and optionally from one level of folder, then sorts them and removes
 * duplicates. The second picks a kind from the extension and, except for presentations, opens the
 * file to confirm it. A file that proves unusable is left out without an error, whereas too many
 * files or an FFmpeg runtime that does not load fails the request. Cancelling ends either pass
 * early with a successful result.
 */
#include "runtime/media/sources/DroppedMedia.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/sources/ImageMetadataProbe.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

namespace Orvex::Native::Media::Sources
{

namespace
{

// The path is kept for opening and reporting the file; the key serves only for ordering and for
// finding duplicates.
struct Candidate
{
    std::filesystem::path path;
    std::wstring key; // the canonical path with A to Z lowered
};

// Takes a copy, so the caller's text is unchanged. Only A to Z are folded: names that differ in
// the case of an accented letter stay different.
std::wstring FoldOrdinal(std::wstring text)
{
    Core::Text::LowerAsciiInPlace(text);
    return text;
}

// Without a flag the request cannot be cancelled. The request only points at the flag, so its
// owner must keep it alive until the resolution returns.
bool Cancelled(const DroppedMediaResolveRequest& request)
{
    return request.cancelFlag != nullptr && request.cancelFlag->load();
}

// Compares exactly, so the extension must arrive lower-cased and with its dot: ".PNG" or "png"
// would not match.
bool IsOneOf(std::wstring_view extension, std::initializer_list<std::wstring_view> list)
{
    return std::find(list.begin(), list.end(), extension) != list.end();
}

bool IsImageExtension(std::wstring_view e)
{
    return IsOneOf(e, {L".bmp", L".gif", L".jpg", L".jpeg", L".png", L".tif", L".tiff", L".webp"});
}

bool IsAudioExtension(std::wstring_view e)
{
    return IsOneOf(e, {L".wav", L".mp3", L".m4a", L".aac", L".ogg", L".wma", L".aif", L".aiff", L".flac", L".opus",
                       L".alac", L".weba"});
}

bool IsVideoExtension(std::wstring_view e)
{
    return IsOneOf(e, {L".avi", L".flv", L".m4v", L".mkv", L".mov", L".mp4", L".mpg", L".mpeg", L".wmv", L".webm",
                       L".m2ts", L".ts"});
}

// Success does not mean that the path was added: one that cannot be resolved or is not a regular
// file is skipped. Only the candidate limit is a failure.
MediaResult AppendCandidate(const std::filesystem::path& path, std::vector<Candidate>& candidates)
{
    std::error_code error;
    // Resolves links and dot segments, so different routes to one file give the same key and are
    // merged later.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    // The error variable is tested twice on purpose: first for the canonical path, then at the end
    // for the status call, which overwrites it.
    if (error || canonical.empty() || !canonical.has_root_directory() ||
        !std::filesystem::is_regular_file(std::filesystem::status(canonical, error)) || error)
    {
        return OkMediaResult();
    }
    // Counted over all the dropped paths and before duplicates are removed, so a 4097th file fails
    // the request even if it repeats an earlier one.
    if (candidates.size() >= kMaximumDroppedCandidates)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.2964e80730e6ee98");
    }
    // Must come before the push, which moves the path away.
    std::wstring key = FoldOrdinal(Core::Paths::ToWideText(canonical));
    candidates.push_back({std::move(canonical), std::move(key)});
    return OkMediaResult();
}

// The FFmpeg runtime of one resolution, made on the first media probe.
class LazyRuntime
{
public:
    ~LazyRuntime()
    {
        if (runtime_)
        {
            runtime_->Unload();
        }
    }

    // The returned pointer stays owned by this object and is good only while it lives. After the
    // first success, later calls return the same runtime.
    MediaResult Get(FfmpegRuntime*& out)
    {
        if (!runtime_)
        {
            std::filesystem::path toolsRoot;
            if (MediaResult located = ResolveLockedFfmpegToolsRoot(::Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), toolsRoot);
                located.Failed())
            {
                return located;
            }
            // Kept in a local until loading succeeds, so a failed load leaves the member empty and
            // the destructor has nothing to unload.
            auto runtime = std::make_unique<FfmpegRuntime>(toolsRoot);
            if (MediaResult loaded = runtime->Load(); loaded.Failed())
            {
                return loaded;
            }
            runtime_ = std::move(runtime);
        }
        out = runtime_.get();
        return OkMediaResult();
    }

private:
    std::unique_ptr<FfmpegRuntime> runtime_;
};

// A record for an audio or video file, none when the probe finds nothing usable.
std::optional<DroppedMediaRecord> ProbeMedia(const FfmpegRuntime& runtime, const Candidate& candidate, bool asAudio,
                                             const DroppedMediaResolveRequest& request)
{
    FfmpegInputOpenOptions options;
    options.timeoutMilliseconds = 10'000;
    // Without a flag the callback stays unset, since it would otherwise read through a null
    // pointer.
    if (request.cancelFlag != nullptr)
    {
        const std::atomic<bool>* flag = request.cancelFlag;
        options.shouldInterrupt = [flag] { return flag->load(); };
    }
    const MediaProbeResult probe = runtime.ProbeMediaFile(candidate.path, options);
    // One unreadable file is dropped and the others go on.
    if (probe.result.Failed())
    {
        return std::nullopt;
    }
    // Returns the first stream of the kind, or null. The pointer leads into the probe's list, so
    // it must not outlive the probe.
    const auto firstOf = [&probe](std::uint32_t kind) -> const CodecStreamDescriptor* {
        for (const CodecStreamDescriptor& stream : probe.streams)
        {
            if (stream.streamKind == kind)
            {
                return &stream;
            }
        }
        return nullptr;
    };
    DroppedMediaRecord record;
    record.path = candidate.path;
    record.durationNanoseconds = probe.durationNanoseconds;
    // The kind follows the extension: an audio file that also holds a video stream still becomes
    // Audio, with width and height left at 0.
    if (asAudio)
    {
        if (firstOf(MediaStreamKindAudio) == nullptr)
        {
            return std::nullopt;
        }
        record.kind = DroppedMediaKind::Audio;
        record.hasAudio = true;
        return record;
    }
    // Only the first video stream counts; if its size is zero the file is dropped without trying a
    // later one.
    const CodecStreamDescriptor* video = firstOf(MediaStreamKindVideo);
    if (video == nullptr || video->videoFormat.width == 0 || video->videoFormat.height == 0)
    {
        return std::nullopt;
    }
    record.kind = DroppedMediaKind::Video;
    record.width = video->videoFormat.width;
    record.height = video->videoFormat.height;
    record.hasAudio = firstOf(MediaStreamKindAudio) != nullptr;
    return record;
}

MediaResult Resolve(const DroppedMediaResolveRequest& request, std::vector<DroppedMediaRecord>& records)
{
    std::vector<Candidate> candidates;
    candidates.reserve(request.paths.size());
    for (const std::filesystem::path& path : request.paths)
    {
        if (Cancelled(request))
        {
            return OkMediaResult();
        }
        // Relative paths are ignored, since they would depend on the current directory.
        if (path.empty() || !path.has_root_directory())
        {
            continue;
        }
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        MediaResult appended = OkMediaResult();
        if (std::filesystem::is_regular_file(status))
        {
            appended = AppendCandidate(path, candidates);
        }
        else if (request.includeFolderContents && std::filesystem::is_directory(status))
        {
            // A folder that cannot be opened sets the error and adds nothing; an error midway ends
            // the loop and keeps the files already found. Subfolders are not entered, because
            // AppendCandidate skips whatever is not a regular file.
            std::filesystem::directory_iterator entries(path, error);
            for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error))
            {
                appended = AppendCandidate(entries->path(), candidates);
                if (appended.Failed())
                {
                    break;
                }
            }
        }
        if (appended.Failed())
        {
            return appended;
        }
    }
    // Brings equal keys together, which the duplicate removal below needs. The second comparison
    // makes the surviving spelling independent of the drop order: of "A.png" and "a.png" in one
    // folder, "A.png" sorts first and is kept.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& left, const Candidate& right) {
        if (left.key != right.key)
        {
            return left.key < right.key;
        }
        return left.path.native() < right.path.native();
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const Candidate& left, const Candidate& right) { return left.key == right.key; }),
                     candidates.end());

    // Declared outside the loop so that all the files share one runtime, and a drop without audio
    // or video never loads it.
    LazyRuntime runtime;
    for (const Candidate& candidate : candidates)
    {
        if (Cancelled(request))
        {
            return OkMediaResult();
        }
        const std::wstring extension = FoldOrdinal(candidate.path.extension().wstring());
        // Accepted by extension alone, without opening the file, so the size and duration stay 0.
        if (request.acceptPresentations && extension == L".pptx")
        {
            DroppedMediaRecord record;
            record.path = candidate.path;
            record.kind = DroppedMediaKind::Presentation;
            records.push_back(std::move(record));
            continue;
        }
        if (request.acceptImages && IsImageExtension(extension))
        {
            ImageSourceFileProbe probe;
            if (ProbeImageMetadataFile(candidate.path, probe).Succeeded())
            {
                DroppedMediaRecord record;
                record.path = candidate.path;
                record.kind = DroppedMediaKind::Image;
                record.width = probe.width;
                record.height = probe.height;
                records.push_back(std::move(record));
            }
            // Reached after a failed probe too: a file with an image extension is not tried as
            // another kind.
            continue;
        }
        const bool asAudio = request.acceptAudio && IsAudioExtension(extension);
        const bool asVideo = !asAudio && request.acceptVideo && IsVideoExtension(extension);
        if (!asAudio && !asVideo)
        {
            continue;
        }
        FfmpegRuntime* ffmpeg = nullptr;
        // Unlike a bad file, a runtime that does not load ends the whole request, since no later
        // audio or video could be probed either.
        if (MediaResult loaded = runtime.Get(ffmpeg); loaded.Failed())
        {
            return loaded;
        }
        if (std::optional<DroppedMediaRecord> record = ProbeMedia(*ffmpeg, candidate, asAudio, request))
        {
            records.push_back(std::move(*record));
        }
    }
    return OkMediaResult();
}

} // namespace

DroppedMediaResolveResult ResolveDroppedMedia(const DroppedMediaResolveRequest& request)
{
    DroppedMediaResolveResult result;
    result.result = OkMediaResult();
    if (request.paths.empty() || request.paths.size() > kMaximumDroppedPaths ||
        !(request.acceptImages || request.acceptVideo || request.acceptAudio || request.acceptPresentations))
    {
        result.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.916fb153f7dd796a");
        return result;
    }
    // Records are appended straight to the result, so both handlers clear it to avoid returning a
    // partial list with an exception's error. The file system handler stands first because its
    // type derives from std::exception; it also passes on the system's error number.
    try
    {
        result.result = Resolve(request, result.records);
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        result.records.clear();
        result.result = MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.9ec933eb9fa5b75f", {},
                                                 static_cast<std::uint32_t>(error.code().value()));
    }
    catch (const std::exception&)
    {
        result.records.clear();
        result.result =
            MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.DroppedMediaResolver.47ca9283a91e");
    }
    return result;
}

} // namespace Orvex::Native::Media::Sources
