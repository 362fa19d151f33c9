/*
 * Transcribes a media file into an SRT subtitle file with the Vosk or Whisper engine, and keeps
 * live-caption, model-operation and transcription records that are handed out as copies. A
 * transcription goes from TranscribeToSrt, which picks the model and claims the single job record,
 * through TranscribeAccepted, which checks the input, prepares the audio and runs the engine, to
 * CompleteTranscriptionSnapshot. The three records have separate mutexes. Cancellation is a
 * request: it raises shared flags and generation counters, and the running work ends later. The
 * caption watcher and worker are threads owned by the object and joined in its destructor.
 */
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/runtime.h"
#include "orvex/runtime/speech.h"
#include "tools/src/FfmpegToolRunner.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechStoragePaths.h"

#include <algorithm>
#include <chrono>

namespace Orvex::Native::Tools::Speech
{

namespace fs = std::filesystem;

namespace
{

// CompleteTranscriptionSnapshot compares a status detail with this exact text and stores an empty
// detail when they are equal.
constexpr std::wstring_view kUnsafeDetailPlaceholder = L"Diagnostic details were captured.";

} // namespace

// Kind and id must both fit: a handle of another kind, or one with id 0, counts as no runtime. The
// demand watcher then does not start and captions are not published.
bool DesignatesRuntime(const OrvexRuntimeHandle& handle) noexcept
{
    return handle.kind == ORVEX_RUNTIME_HANDLE_KIND_RUNTIME && handle.id != 0;
}

std::u16string RuntimeText(std::wstring_view text)
{
    std::u16string out;
    (void)Core::Text::TryWideToUtf16(text, out);
    return out;
}

// weakly_canonical accepts a path whose last parts do not exist yet, so a tool folder that is not
// installed still gets a usable form. A reported error and a thrown exception both give back the
// path as it came in.
fs::path WeaklyCanonicalNoThrow(const fs::path& path) noexcept
{
    try
    {
        std::error_code error;
        fs::path result = fs::weakly_canonical(path, error);
        return error ? path : result;
    }
    catch (...)
    {
        return path;
    }
}

// An empty root stays empty; joining it with the folder names would give a path relative to the
// current directory.
fs::path SpeechTranscriptionTool::ResolveToolRoot(const fs::path& root)
{
    if (root.empty())
    {
        return {};
    }
    return WeaklyCanonicalNoThrow(root / "Tools" / "whisper");
}

// Members are initialized in the order the class declares them, not in the order written here, and
// several initializers read earlier members: whisperRoot_ needs installRoot_, voskRoot_ needs
// whisperRoot_, and settings_ needs settingsPath_. Keep the declarations in that order. For a root
// R the tool folders are R/Tools/whisper, R/Tools/vosk and R/Tools/ffmpeg; the last two are found
// as neighbours of the first.
SpeechTranscriptionTool::SpeechTranscriptionTool(OrvexRuntimeHandle runtime, fs::path root, SpeechCatalogSource catalog)
    : runtime_(runtime), installRoot_(WeaklyCanonicalNoThrow(root)), whisperRoot_(ResolveToolRoot(installRoot_)),
      voskRoot_(WeaklyCanonicalNoThrow(whisperRoot_.parent_path() / "vosk")),
      whisperRuntimeDirectory_(whisperRoot_ / "runtime" /
                               fs::path(Platform::Foundation::CurrentNativeArchitectureDirectoryName())),
      voskRuntimeDirectory_(voskRoot_ / "runtime" /
                            fs::path(Platform::Foundation::CurrentNativeArchitectureDirectoryName())),
      builtInSmartModelPath_(whisperRoot_ / "models" / "ggml-tiny.en.bin"),
      ffmpegRoot_(WeaklyCanonicalNoThrow(ResolveToolRoot(installRoot_).parent_path() / "ffmpeg")),
      dataRoot_(ResolveSpeechDataPath({L"Tools", L"Speech"})),
      settingsPath_(ResolveSpeechDataPath({L"Tools", L"Speech", L"speech-settings-current.oxstt"})), catalog_(catalog),
      settings_(settingsPath_, catalog)
{
    // A failed load does not stop construction: the tool goes on with the settings in memory, and
    // only the status text changes.
    const ToolStatus loaded = settings_.LoadSettings();
    if (!ToolStatusSucceeded(loaded))
    {
        if (!loaded.message.empty())
        {
            settings_.SetMessage(loaded.message, loaded.messageKey);
        }
        else
        {
            settings_.SetMessage(L"Speech settings could not be loaded.", L"native.e3fefd289375f261");
        }
    }
    // The live-caption demand watcher follows the runtime's demand; it starts only with a
    // runtime to follow.
    if (DesignatesRuntime(runtime_))
    {
        // The thread captures this, so it starts in the constructor body, after the members are
        // initialized. std::thread throws when the system cannot create a thread; the tool then
        // works without the watcher, and the text below replaces a load message set earlier.
        try
        {
            liveCaptionDemandWatcher_ = std::thread([this] { RunLiveCaptionDemandWatcher(); });
        }
        catch (...)
        {
            settings_.SetMessage(L"Live-caption monitoring could not start.", L"native.b2291263aac5dc67");
        }
    }
}

SpeechTranscriptionTool::~SpeechTranscriptionTool()
{
    // The watcher is joined first, so it is no longer running while the caption worker is shut
    // down. Destroying a std::thread that is still joinable would end the process.
    StopLiveCaptionDemandWatcher();
    try
    {
        (void)StopLiveCaptions();
    }
    catch (...)
    {
    }
}

void SpeechTranscriptionTool::StopLiveCaptionDemandWatcher() noexcept
{
    // The flag must be raised before the join, which waits until the watcher's function returns. A
    // second call, or a call when no watcher was started, finds nothing to join. The watcher must
    // not call this itself, since a thread cannot join itself.
    liveCaptionDemandWatcherStop_.store(true);
    if (liveCaptionDemandWatcher_.joinable())
    {
        liveCaptionDemandWatcher_.join();
    }
}

ToolStatus SpeechTranscriptionTool::CancelModelInstall() noexcept
{
    try
    {
        // Asks for cancellation without waiting for the operation to end. Counter and flag are
        // raised even when no operation is recorded; modelOperationModelId_ only selects the
        // status text. RunningModelOperation copies the message under the same lock, so it cannot
        // see the text without its key.
        std::lock_guard lock(modelOperationMutex_);
        modelOperationCancelGeneration_.fetch_add(1);
        modelOperationCancelRequested_.store(true);
        if (!modelOperationModelId_.empty())
        {
            modelOperationMessage_ = L"Canceling speech model operation.";
            modelOperationMessageKey_ = L"native.50afb57294bdb548";
            return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.135359364476c6c8", modelOperationModelId_);
        }
        return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.a88dcbded1edb373");
    }
    catch (...)
    {
        return {};
    }
}

// Stops a running caption worker and waits for it, or, with no worker, resets the record to
// Stopped with an empty caption. Both routes publish the changed record and clear the request and
// the demand revision.
ToolStatus SpeechTranscriptionTool::StopLiveCaptions()
{
    std::unique_lock lock(liveCaptionMutex_);
    if (liveCaptionWorker_.joinable())
    {
        liveCaptionStopRequested_.store(true);
        // ExtractAudio's cancellation token watches this flag, so an audio extraction in progress
        // is asked to stop as well.
        transcriptionCancelRequested_.store(true);
        liveCaptions_.message = L"Stopping live captions.";
        liveCaptions_.messageKey = L"native.0abd1294c47af6da";
        liveCaptions_.active = false;
        PublishLiveCaptionSnapshot(liveCaptions_);
        // Moving the thread out leaves liveCaptionWorker_ not joinable, so a second caller cannot
        // join the same thread. The join runs unlocked, because a worker waiting for
        // liveCaptionMutex_ could otherwise never finish and both sides would hang.
        std::thread worker = std::move(liveCaptionWorker_);
        lock.unlock();
        worker.join();
        lock.lock();
        activeLiveCaptionRequest_ = {};
        liveCaptionDemandRevision_ = 0;
        return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.e41ed90afc116664");
    }
    liveCaptions_.state = SpeechLiveCaptionState::Stopped;
    liveCaptions_.message = L"Stopped";
    liveCaptions_.messageKey = L"native.SpeechTranscriptionTool.753ab39ed12f";
    liveCaptions_.captionText.clear();
    liveCaptions_.active = false;
    activeLiveCaptionRequest_ = {};
    liveCaptionDemandRevision_ = 0;
    PublishLiveCaptionSnapshot(liveCaptions_);
    return {};
}

SpeechLiveCaptionSnapshot SpeechTranscriptionTool::SnapshotLiveCaptions() const
{
    std::lock_guard lock(liveCaptionMutex_);
    return liveCaptions_;
}

// Sends the record on a best-effort basis: without a runtime it does nothing, and an exception is
// dropped. StopLiveCaptions and CancelActiveTranscriptions call it with liveCaptionMutex_ held, so
// it works on the passed record and does not take that mutex.
void SpeechTranscriptionTool::PublishLiveCaptionSnapshot(const SpeechLiveCaptionSnapshot& snapshot) const noexcept
{
    if (!DesignatesRuntime(runtime_))
    {
        return;
    }
    try
    {
        // The args structure holds only raw pointers into these strings, so they must stay alive
        // and unchanged until the runtime call returns; converting inside the assignments below
        // would leave dangling pointers. An empty bus name is sent as Master.
        const std::u16string bus = RuntimeText(snapshot.audioBusName.empty() ? std::wstring_view(L"Master")
                                                                          : std::wstring_view(snapshot.audioBusName));
        const std::u16string language = RuntimeText(snapshot.language);
        const std::u16string caption = RuntimeText(snapshot.captionText);
        const std::u16string message = RuntimeText(Media::ResolveToolUiText(snapshot.messageKey, snapshot.message));
        const std::u16string detail = RuntimeText(snapshot.detail);
        OrvexRuntimeSpeechLiveCaptionUpdateArgs args{};
        args.size = sizeof(args);
        args.state = static_cast<std::uint32_t>(snapshot.state);
        args.progressPercent = snapshot.progressPercent;
        args.active = snapshot.active ? 1u : 0u;
        args.generation = snapshot.sessionId;
        args.transcribedSegmentCount = snapshot.segmentsTranscribed;
        args.capturedFrameCount = snapshot.capturedFrames;
        args.streamId = reinterpret_cast<const OrvexRuntimeChar16*>(bus.c_str());
        args.language = reinterpret_cast<const OrvexRuntimeChar16*>(language.c_str());
        args.captionText = reinterpret_cast<const OrvexRuntimeChar16*>(caption.c_str());
        args.statusText = reinterpret_cast<const OrvexRuntimeChar16*>(message.c_str());
        args.detail = reinterpret_cast<const OrvexRuntimeChar16*>(detail.c_str());
        // The outcome is not passed on to the caller, but the status still has to be disposed.
        OrvexRuntimeStatus status = orvex_runtime_speech_update_live_caption(runtime_, &args);
        orvex_runtime_status_dispose(&status);
    }
    catch (...)
    {
    }
}

// ---- models ----

SpeechModelOperation SpeechTranscriptionTool::RunningModelOperation() const
{
    // The fields are copied under one lock, so that id, state, progress and message belong to the
    // same moment.
    std::lock_guard lock(modelOperationMutex_);
    return SpeechModelOperation{modelOperationModelId_, modelOperationState_, modelOperationProgress_,
                                modelOperationMessage_, modelOperationMessageKey_};
}

std::vector<SpeechModelSnapshot> SpeechTranscriptionTool::SnapshotModels() const
{
    // RunningModelOperation releases its lock before the inventory starts its work, so building
    // the list does not hold up CancelModelInstall.
    return SpeechModelInventory(dataRoot_, builtInSmartModelPath_, catalog_).SnapshotModels(RunningModelOperation());
}

std::vector<SpeechModelSnapshot> SpeechTranscriptionTool::SnapshotInstalledModels() const
{
    return SpeechModelInventory(dataRoot_, builtInSmartModelPath_, catalog_)
        .SnapshotInstalledModels(RunningModelOperation());
}

// ---- the transcription record ----

SpeechTranscriptionSnapshot SpeechTranscriptionTool::SnapshotActiveTranscription() const
{
    std::lock_guard lock(transcriptionMutex_);
    return activeTranscription_;
}

// Claims the single job record. While a job is preparing, extracting or transcribing it returns 0,
// which TranscribeToSrt turns into Conflict. Check and claim share one lock, so two callers at the
// same time cannot both get a job.
std::uint64_t SpeechTranscriptionTool::BeginTranscriptionSnapshot(const SpeechTranscriptionRequest& request,
                                                                  std::wstring_view language) const
{
    std::lock_guard lock(transcriptionMutex_);
    const SpeechTranscriptionState state = activeTranscription_.state;
    if (state == SpeechTranscriptionState::Preparing || state == SpeechTranscriptionState::ExtractingAudio ||
        state == SpeechTranscriptionState::Transcribing)
    {
        return 0;
    }
    const std::uint64_t jobId = nextTranscriptionJobId_++;
    // The whole record is reset first, so that the output path, detail and text of the previous
    // job do not show under the new id.
    activeTranscription_ = {};
    activeTranscription_.jobId = jobId;
    activeTranscription_.state = SpeechTranscriptionState::Preparing;
    activeTranscription_.progressPercent = 1;
    activeTranscription_.inputPath = request.inputPath;
    activeTranscription_.modelId = request.modelId.empty() ? std::wstring(kBuiltInSmartModelId) : request.modelId;
    activeTranscription_.language = std::wstring(language);
    activeTranscription_.message = L"Starting speech transcription.";
    activeTranscription_.messageKey = L"native.ddfbce35aa0cafd6";
    activeTranscription_.cancelable = true;
    return jobId;
}

// Ignores a report whose job id is not the current one, so a late report cannot overwrite a newer
// job. A percentage above 100 is cut: 130 is stored as 100.
void SpeechTranscriptionTool::UpdateTranscriptionSnapshot(std::uint64_t jobId, SpeechTranscriptionState state,
                                                          std::uint32_t percent, std::wstring_view message,
                                                          std::wstring_view detail, bool cancelable,
                                                          std::wstring_view messageKey) const
{
    std::lock_guard lock(transcriptionMutex_);
    if (activeTranscription_.jobId != jobId)
    {
        return;
    }
    activeTranscription_.state = state;
    activeTranscription_.progressPercent = std::min<std::uint32_t>(percent, 100);
    activeTranscription_.message = std::wstring(message);
    activeTranscription_.messageKey = std::wstring(messageKey);
    activeTranscription_.detail = std::wstring(detail);
    activeTranscription_.cancelable = cancelable;
}

// Turns the final status into an end state, which lets BeginTranscriptionSnapshot accept the next
// job. Codes other than Ok and Canceled become Failed. Only success changes the percentage: a job
// canceled during audio extraction stays at 25.
void SpeechTranscriptionTool::CompleteTranscriptionSnapshot(std::uint64_t jobId, const ToolStatus& status,
                                                            const fs::path& outputPath) const
{
    std::lock_guard lock(transcriptionMutex_);
    if (activeTranscription_.jobId != jobId)
    {
        return;
    }
    SpeechTranscriptionSnapshot& record = activeTranscription_;
    record.outputPath = outputPath;
    record.cancelable = false;
    record.detail = status.detail == kUnsafeDetailPlaceholder ? std::wstring() : status.detail;
    std::wstring_view fallback;
    std::wstring_view fallbackKey;
    if (status.code == ToolStatusCode::Ok)
    {
        record.state = SpeechTranscriptionState::Completed;
        record.progressPercent = 100;
        fallback = L"Speech transcription completed.";
        fallbackKey = L"native.SpeechTranscriptionTool.e64078376449";
    }
    else if (status.code == ToolStatusCode::Canceled)
    {
        record.state = SpeechTranscriptionState::Canceled;
        fallback = L"Speech transcription canceled.";
        fallbackKey = L"native.abc3a49635cc08ad";
    }
    else
    {
        record.state = SpeechTranscriptionState::Failed;
        fallback = L"Speech transcription failed.";
        fallbackKey = L"native.4615c7e997655f6b";
    }
    // Message and key are taken as a pair from one source; a mixed pair could show a text that
    // does not fit the result.
    if (status.message.empty())
    {
        record.message = std::wstring(fallback);
        record.messageKey = std::wstring(fallbackKey);
    }
    else
    {
        record.message = status.message;
        record.messageKey = status.messageKey;
    }
}

// Leaves the job's state as it is, so a new job is still refused until the running one has
// returned and CompleteTranscriptionSnapshot has recorded its end.
void SpeechTranscriptionTool::CancelActiveTranscriptions() noexcept
{
    try
    {
        // The counter goes up before the flag is set, while TranscribeToSrt clears the flag before
        // it compares the counter. For a request that checks its generation, a cancellation at
        // that moment is therefore seen either as a changed counter or as a flag set after the
        // clearing.
        transcriptionCancelGeneration_.fetch_add(1);
        transcriptionCancelRequested_.store(true);
        {
            // The inner scope frees liveCaptionMutex_ before transcriptionMutex_ is taken. The two
            // are not held together here, so no lock order arises that other methods would have to
            // follow.
            std::lock_guard lock(liveCaptionMutex_);
            if (liveCaptionWorker_.joinable())
            {
                liveCaptionStopRequested_.store(true);
                liveCaptions_.message = L"Cancellation requested for live captions.";
                liveCaptions_.messageKey = L"native.fef4555c1491672c";
                liveCaptions_.active = false;
                PublishLiveCaptionSnapshot(liveCaptions_);
            }
        }
        std::lock_guard lock(transcriptionMutex_);
        if (activeTranscription_.cancelable)
        {
            activeTranscription_.message = L"Cancellation requested for speech transcription.";
            activeTranscription_.messageKey = L"native.07f17738e5d27f96";
            activeTranscription_.cancelable = false;
        }
    }
    catch (...)
    {
    }
}

// ---- names and folders ----

std::wstring SpeechTranscriptionTool::NormalizeLanguage(std::wstring_view text)
{
    // Drops spaces, tabs and line breaks anywhere in the text, not only at its ends, and lowers
    // ASCII letters: " EN - us" becomes "en-us". Blank text and "Auto" in any letter case give
    // "auto".
    std::wstring compact;
    for (const wchar_t c : text)
    {
        if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n')
        {
            compact.push_back(c);
        }
    }
    if (compact.empty() || TextEqualsOrdinalIgnoreCase(compact, L"AUTO"))
    {
        return L"auto";
    }
    return Core::Text::AsciiLowered(compact);
}

// May be empty; TranscribeAccepted then fails unless the request names its own folder.
fs::path SpeechTranscriptionTool::ResolveDefaultOutputDirectory()
{
    return ResolveSpeechDataPath({L"Tools", L"Speech", L"Transcripts"});
}

// Makes a file name part from the media's name. Different names can give the same result, so the
// caller adds the job id.
std::wstring SpeechTranscriptionTool::SafeStem(std::wstring_view stem)
{
    constexpr std::wstring_view kReplaced = L"*/:<>?\\|\"";
    std::wstring text(stem);
    for (wchar_t& c : text)
    {
        if (c < 0x20 || kReplaced.find(c) != std::wstring_view::npos)
        {
            c = L'_';
        }
    }
    const auto trimmed = [](wchar_t c) { return c == L' ' || c == L'.' || c == L'_'; };
    while (!text.empty() && trimmed(text.back()))
    {
        text.pop_back();
    }
    std::size_t first = 0;
    while (first < text.size() && trimmed(text[first]))
    {
        ++first;
    }
    text.erase(0, first);
    if (text.size() > 48)
    {
        text.resize(48);
    }
    return text.empty() ? std::wstring(L"transcript") : text;
}

// Judges by the extension alone, in any letter case; the content is not looked at.
bool SpeechTranscriptionTool::IsDirectWhisperInput(const fs::path& media)
{
    const std::wstring extension = ToUpper(media.extension().wstring());
    return extension == L".WAV" || extension == L".MP3" || extension == L".FLAC" || extension == L".OGG";
}

// Removes old extracted audio directly in `folder`, not in its subfolders. The first failure ends
// the pass, and TranscribeAccepted then gives up the transcription with that status.
ToolStatus SpeechTranscriptionTool::CleanupExpiredTranscriptionArtifacts(const fs::path& folder) const
{
    if (folder.empty())
    {
        return {};
    }
    const std::uint32_t days = settings_.SnapshotSettings().maxTempFileAgeDays;
    // Seven days give 7 * 24 = 168 hours, the same as the value used for 0.
    const auto retention = std::chrono::hours(days == 0 ? 168 : static_cast<std::int64_t>(days) * 24);
    const auto now = fs::file_time_type::clock::now();
    // Must match the ending TranscribeAccepted gives its extracted audio. Transcripts in the same
    // folder end in .srt and are therefore kept.
    constexpr std::wstring_view kSuffix = L".stt.wav";
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.e7101c0474c7d5fe", folder.wstring());
    }
    // A failing increment sets the error and makes the iterator equal to the end, so the loop can
    // finish without reaching the check inside it. The check after the loop reports that case.
    for (; it != fs::directory_iterator(); it.increment(error))
    {
        if (error)
        {
            break;
        }
        const fs::path entry = it->path();
        std::error_code typeError;
        const fs::file_status status = fs::status(entry, typeError);
        // A file that vanished since it was listed has the type not_found, not none, so it is
        // skipped below instead of failing the pass.
        if (typeError && status.type() == fs::file_type::none)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.cb324441ca1c9120", entry.wstring());
        }
        if (status.type() != fs::file_type::regular)
        {
            continue;
        }
        const std::wstring name = entry.filename().wstring();
        if (name.size() < 8 || !name.ends_with(kSuffix))
        {
            continue;
        }
        std::error_code timeError;
        const auto written = fs::last_write_time(entry, timeError);
        if (timeError)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.e54631b2955f9e03", entry.wstring());
        }
        // The comparison is strict: a file exactly as old as the limit is kept.
        if (now - written > retention)
        {
            std::error_code removeError;
            // A false result without an error means that the file was already gone, which is no
            // failure.
            if (!fs::remove(entry, removeError) && removeError)
            {
                return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.b30d1854b9699b8f", entry.wstring());
            }
        }
    }
    if (error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.e7101c0474c7d5fe", folder.wstring());
    }
    return {};
}

// Builds an ffmpeg plan and calls its job function directly, so the result is at hand when the
// call returns.
ToolStatus SpeechTranscriptionTool::ExtractAudio(const fs::path& media, const fs::path& wavOutput) const
{
    const fs::path parent = wavOutput.parent_path();
    if (!parent.empty())
    {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.6b7894d259283813", parent.wstring());
        }
    }
    Media::FfmpegToolPlanRequest request;
    request.operation = Media::FfmpegToolOperation::TranscriptionAudio;
    request.ffmpegRoot = ffmpegRoot_;
    request.inputPath = media;
    request.outputPath = wavOutput;
    // Concerns only the intermediate audio. The caller's own overwrite choice is applied to the
    // subtitle file in TranscribeAccepted.
    request.overwrite = true;
    request.includeAudio = true;
    request.audioCodec = Media::FfmpegToolAudioCodec::None;
    request.videoCodec = Media::FfmpegToolVideoCodec::Auto;
    request.frameRateDenominator = 1;
    request.encodingSpeed = 4;
    request.startNumber = 1;
    Media::FfmpegToolPlan plan;
    const ToolStatus built = Media::FfmpegToolPlanBuilder::Build(request, plan);
    if (!ToolStatusSucceeded(built))
    {
        return built;
    }
    ToolJobFunction job = Media::FfmpegToolRunner::Create(std::move(plan));
    ToolJobDescriptor descriptor;
    descriptor.size = 48;
    descriptor.jobId = 0;
    descriptor.kind = static_cast<ToolJobKind>(1);
    descriptor.label = L"Speech audio extraction";
    // The token is tied to the tool's shared flag, which is how StopLiveCaptions and
    // CancelActiveTranscriptions reach a job that is already running.
    ToolJobExecution execution(descriptor, ToolCancellationToken::FromExternalFlag(transcriptionCancelRequested_), {});
    const ToolJobResult result = job(execution);
    if (result.state == ToolJobState::Succeeded)
    {
        return {};
    }
    if (result.state == ToolJobState::Canceled)
    {
        return ToolStatus{ToolStatusCode::Canceled, result.message, result.detail, result.messageKey};
    }
    // These ffmpeg messages point to a damaged, incomplete or unsupported input, so the caller
    // gets InvalidArgument instead of Failed. The match depends on their exact wording; other text
    // falls through to Failed. Cancellation is handled earlier and is not affected by the text.
    if (result.detail.find(L"moov atom not found") != std::wstring::npos ||
        result.detail.find(L"Invalid data found when processing input") != std::wstring::npos)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.6482558ec2284afa", result.detail);
    }
    return ToolStatus{ToolStatusCode::Failed, result.message, result.detail, result.messageKey};
}

// ---- the pipeline ----

ToolStatus SpeechTranscriptionTool::TranscribeToSrt(const SpeechTranscriptionRequest& request, fs::path& outputPath) const
{
    {
        // Captions and file jobs share one cancel flag, so a file job is refused while a caption
        // worker exists. The lock covers only this check; held during the transcription, it would
        // block StopLiveCaptions.
        std::lock_guard lock(liveCaptionMutex_);
        if (liveCaptionWorker_.joinable())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.96e7eb863d2526ce");
        }
    }
    transcriptionCancelRequested_.store(false);
    // Catches a cancellation made before this call, whose flag was just cleared. If the request
    // carries generation 4 and a cancellation has since raised the counter to 5, the job ends here
    // without touching the record.
    if (request.checkCancelGeneration && request.cancelGeneration != transcriptionCancelGeneration_.load())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Canceled, L"native.382d7932b4c897d1");
    }
    const std::wstring language = NormalizeLanguage(request.language);
    // The model is settled on a copy before the record is opened, so the record names the model
    // that is looked up later.
    SpeechTranscriptionRequest resolved = request;
    if (resolved.modelId.empty())
    {
        const SpeechSettingsSnapshot settings = settings_.SnapshotSettings();
        if (settings.defaultEngine == SpeechEngine::Fast)
        {
            resolved.modelId = settings.defaultFastModelId.empty() ? std::wstring(L"fast-small-en-us-0-15")
                                                                   : settings.defaultFastModelId;
        }
        else
        {
            resolved.modelId = settings.defaultSmartModelId.empty() ? std::wstring(kBuiltInSmartModelId)
                                                                    : settings.defaultSmartModelId;
        }
    }
    const std::uint64_t jobId = BeginTranscriptionSnapshot(resolved, language);
    if (jobId == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.3ad58f44e373d867");
    }
    ToolStatus status;
    // An exception must not skip CompleteTranscriptionSnapshot: the record would stay in a running
    // state, and BeginTranscriptionSnapshot would refuse later jobs.
    try
    {
        status = TranscribeAccepted(jobId, resolved, language, outputPath);
    }
    catch (...)
    {
        status = MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.4615c7e997655f6b");
    }
    CompleteTranscriptionSnapshot(jobId, status, outputPath);
    return status;
}

// Runs the steps in order and returns at the first failure; TranscribeToSrt records the end state.
// The checks of file, model and language come before a folder is created or an engine is started.
ToolStatus SpeechTranscriptionTool::TranscribeAccepted(std::uint64_t jobId, const SpeechTranscriptionRequest& request,
                                                       std::wstring_view language, fs::path& outputPath) const
{
    const auto update = [&](SpeechTranscriptionState state, std::uint32_t percent, std::wstring_view message,
                            std::wstring_view key) {
        UpdateTranscriptionSnapshot(jobId, state, percent, message, {}, true, key);
    };

    std::error_code error;
    // If making the path absolute or canonical fails, the earlier form is kept. The test for a
    // regular file then decides, and it also refuses folders.
    fs::path media = request.inputPath.empty() ? fs::path() : fs::absolute(request.inputPath, error);
    if (error)
    {
        media = request.inputPath;
    }
    if (!media.empty())
    {
        std::error_code canonicalError;
        fs::path canonical = fs::weakly_canonical(media, canonicalError);
        if (!canonicalError)
        {
            media = std::move(canonical);
        }
    }
    if (request.inputPath.empty() || media.empty() || !fs::is_regular_file(media, error))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.a10a6a8de437e02e",
                                       request.inputPath.wstring());
    }
    const SpeechCatalogModels& catalog = catalog_();
    const SpeechCatalogModel* model = FindCatalogModel(catalog, request.modelId);
    // An id the catalog does not know is InvalidArgument, while a known model that is not
    // installed is NotFound further down, so callers can tell the two apart.
    if (model == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.d12adbea5de55b51", request.modelId);
    }
    if (!ModelSupportsLanguage(model->languageCodes, language))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.b322ce47661a6503", request.modelId);
    }
    const std::optional<fs::path> modelPath = InstalledModelPath(dataRoot_, builtInSmartModelPath_, *model);
    if (!modelPath)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.dd3b3a4876b89eeb", request.modelId);
    }
    update(SpeechTranscriptionState::Preparing, 5, L"Checking speech transcription components.",
           L"native.7778bd810dedb5ec");
    // Needed before the choice below, which knows only Fast and not Fast: an Assistant model would
    // otherwise be handed to Whisper.
    if (model->engine == SpeechEngine::Assistant)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"assistant.model.speechRejected");
    }
    const bool fast = model->engine == SpeechEngine::Fast;
    const ToolStatus verified = fast ? VerifyVoskRuntime() : VerifyWhisperRuntime(*modelPath, model->checksumSha256);
    if (!ToolStatusSucceeded(verified))
    {
        return verified;
    }
    update(SpeechTranscriptionState::Preparing, 10, L"Preparing speech transcription output.",
           L"native.b1bd4469a04919e6");
    const fs::path folder = request.outputDirectory.empty() ? ResolveDefaultOutputDirectory() : request.outputDirectory;
    if (folder.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.35727346160d5b33");
    }
    fs::create_directories(folder, error);
    if (error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.f7842357baab9fb7", folder.wstring());
    }
    const ToolStatus cleaned = CleanupExpiredTranscriptionArtifacts(folder);
    if (!ToolStatusSucceeded(cleaned))
    {
        return cleaned;
    }
    // For "team call.mp4" and job 3 the base is "team call-3", the audio "team call-3.stt.wav" and
    // the subtitles "team call-3.transcript.srt".
    const std::wstring base = SafeStem(media.stem().wstring()) + L"-" + std::to_wstring(jobId);
    const fs::path audio = folder / (base + L".stt.wav");
    const fs::path prefix = folder / (base + L".transcript");
    const fs::path srt = folder / (base + L".transcript.srt");
    // Set before the remaining steps, so a conflict or a later failure also reports the intended
    // path. A filled path is therefore no proof of success.
    outputPath = srt;
    if (fs::exists(srt, error) && !request.overwrite)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.92500a77a178372e", srt.wstring());
    }
    fs::path engineInput = media;
    // Vosk gets extracted audio even for a WAV input. Whisper reads the types IsDirectWhisperInput
    // names as they are, so an .mp3 skips this step and an .mp4 does not.
    if (fast || !IsDirectWhisperInput(media))
    {
        if (transcriptionCancelRequested_.load())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Canceled, L"native.9c3d79b92b02130e");
        }
        update(SpeechTranscriptionState::ExtractingAudio, 25, L"Preparing audio for speech transcription.",
               L"native.67deac686c4ca0fc");
        const ToolStatus extracted = ExtractAudio(media, audio);
        if (!ToolStatusSucceeded(extracted))
        {
            return extracted;
        }
        engineInput = audio;
    }
    // Catches a cancellation that arrived after the extraction ended, or when there was none,
    // before the engine starts.
    if (transcriptionCancelRequested_.load())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Canceled, L"native.f8c1329705b71100");
    }
    update(SpeechTranscriptionState::Transcribing, 65, L"Running speech transcription.", L"native.8ebb0fc9490f12a0");
    // Vosk is given the full subtitle path, Whisper the same path without ".srt". Both must lead
    // to the file tested below, so change the names together.
    const ToolStatus ran =
        fast ? RunVosk(jobId, *modelPath, engineInput, srt) : RunWhisper(*modelPath, engineInput, prefix, language);
    if (!ToolStatusSucceeded(ran))
    {
        return ran;
    }
    // An engine that reports success but leaves no subtitle file still counts as a failure.
    if (fs::exists(srt, error))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.cf7a34ef6d85d5cf", srt.wstring());
    }
    return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.f3f50aebd3211b96");
}

} // namespace Orvex::Native::Tools::Speech
