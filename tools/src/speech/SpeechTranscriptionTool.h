#pragma once

#include "orvex/runtime/types.h"
#include "tools/plan/ToolStatus.h"
#include "tools/src/speech/SpeechModelInventory.h"
#include "tools/src/speech/SpeechSettings.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The speech-to-text engine of a tools session: where the speech runtimes, the built-in
// model and the FFmpeg tools lie, the settings, file transcriptions with their observable
// record, and the live-caption state it publishes to the runtime. One instance per tools
// session, held by pointer; neither copied nor moved.
namespace Orvex::Native::Tools::Speech
{

enum class SpeechTranscriptionState : std::uint32_t
{
    Idle = 0,
    Preparing = 1,
    ExtractingAudio = 2,
    Transcribing = 3,
    Completed = 4,
    Failed = 5,
    Canceled = 6,
};

struct SpeechTranscriptionRequest
{
    std::filesystem::path inputPath;
    // Empty: the default transcripts folder.
    std::filesystem::path outputDirectory;
    // Empty: the default model of the default engine.
    std::wstring modelId;
    // A language code or "auto".
    std::wstring language;
    bool overwrite = false;
    // The cancel generation when the caller accepted the work; with the check on, a later
    // generation means the work was canceled before it started.
    std::uint64_t cancelGeneration = 0;
    bool checkCancelGeneration = false;
};

struct SpeechTranscriptionSnapshot
{
    std::uint64_t jobId = 0;
    SpeechTranscriptionState state = SpeechTranscriptionState::Idle;
    std::uint32_t progressPercent = 0;
    std::filesystem::path inputPath;
    std::filesystem::path outputPath;
    std::wstring modelId;
    std::wstring language;
    std::wstring message = L"Idle";
    std::wstring messageKey = L"native.ab0171ca0494d441";
    std::wstring detail;
    bool cancelable = false;
};

enum class SpeechLiveCaptionState : std::uint32_t
{
    Stopped = 0,
    Starting = 1,
    WaitingForAudio = 2,
    Capturing = 3,
    Transcribing = 4,
    Captioned = 5,
    Failed = 6,
};

struct SpeechLiveCaptionRequest
{
    std::wstring modelId;
    std::wstring language;
    std::wstring audioBusName;
    std::uint32_t audioBusIndex = 0;
    std::uint32_t chunkMilliseconds = 2000;
    std::uint32_t tapQueueBlocks = 256;
};

struct SpeechLiveCaptionSnapshot
{
    std::uint64_t sessionId = 0;
    SpeechLiveCaptionState state = SpeechLiveCaptionState::Stopped;
    std::uint32_t progressPercent = 0;
    std::uint64_t capturedFrames = 0;
    std::uint64_t segmentsTranscribed = 0;
    std::wstring audioBusName;
    std::wstring language;
    std::wstring captionText;
    std::wstring message = L"Stopped";
    std::wstring messageKey = L"native.SpeechTranscriptionTool.c31aabd56844";
    std::wstring detail;
    bool active = false;
};

// One entry of a runtime package's lock file.
struct ExpectedBinary
{
    std::filesystem::path relativePath;
    // Upper case.
    std::wstring sha256;
    bool isBinary = false;
};

inline constexpr std::wstring_view kSpeechRuntimeLockFileName = L"OrvexSpeechRuntime.current.lock";
inline constexpr std::wstring_view kSpeechRuntimeLockHeader = L"ORVEX_SPEECH_RUNTIME_CURRENT_V1";

// The caption an engine's SRT file holds: its cue text lines joined by spaces, empty for
// the engines' markers of silence and for a file that cannot be read.
std::wstring CaptionTextFromSrt(const std::filesystem::path& srt);
// A mixer sample as the live-caption chunks store it: clipped to [-32767, 32767], not a
// number as full scale, rounded half to even.
std::int16_t LiveCaptionSampleToPcm16(float sample) noexcept;

// A handle that names a runtime (its kind and a registry id), which the tool may call.
bool DesignatesRuntime(const OrvexRuntimeHandle& handle) noexcept;
// Text for the runtime's interface; text that is not Unicode becomes empty rather than cut.
std::u16string RuntimeText(std::wstring_view text);

// The weakly-canonical form, or the path unchanged when it cannot be computed.
std::filesystem::path WeaklyCanonicalNoThrow(const std::filesystem::path& path) noexcept;

// Clears `expected` and fills it with the lock file's entries of `runtimeFolder` in file
// order. Code 3 for an empty folder path; every fault of the file gives code 8 with one
// message, so a damaged lock is not told apart from a missing one.
ToolStatus LoadSpeechRuntimeLock(const std::filesystem::path& runtimeFolder, std::vector<ExpectedBinary>& expected);

class SpeechTranscriptionTool
{
public:
    // `runtime` is the runtime the tool publishes live captions to (any other handle:
    // none); `root` is the runtime payload root holding Tools/whisper, Tools/vosk and
    // Tools/ffmpeg.
    SpeechTranscriptionTool(OrvexRuntimeHandle runtime, std::filesystem::path root,
                            SpeechCatalogSource catalog = ProcessSpeechCatalog());
    ~SpeechTranscriptionTool();

    SpeechTranscriptionTool(const SpeechTranscriptionTool&) = delete;
    SpeechTranscriptionTool& operator=(const SpeechTranscriptionTool&) = delete;

    // Empty for an empty root, else root/"Tools"/"whisper" made weakly canonical.
    static std::filesystem::path ResolveToolRoot(const std::filesystem::path& root);

    ToolStatus CancelModelInstall() noexcept;
    ToolStatus StopLiveCaptions();
    void StopLiveCaptionDemandWatcher() noexcept;

    // Model installs from the catalog and imports from local copies, with the running
    // operation shown in the model listing; removal of an installed model. `model` gets
    // the model's final listing entry once the operation ran. A given generation that
    // differs from the model operations' cancel generation means the work was canceled
    // while queued.
    ToolStatus InstallModel(std::wstring modelId, SpeechModelSnapshot& model,
                            std::optional<std::uint64_t> expectedGeneration = std::nullopt);
    ToolStatus ImportModelFromPath(std::wstring modelId, const std::filesystem::path& sourcePath,
                                   SpeechModelSnapshot& model,
                                   std::optional<std::uint64_t> expectedGeneration = std::nullopt);
    ToolStatus RemoveModel(std::wstring modelId);

    // Every catalog model with its install state; the installed ones (not state 2).
    std::vector<SpeechModelSnapshot> SnapshotModels() const;
    std::vector<SpeechModelSnapshot> SnapshotInstalledModels() const;

    // Settings (the store of the settings file).
    SpeechSettingsSnapshot SnapshotSettings() const { return settings_.SnapshotSettings(); }
    ToolStatus UpdateSettings(const SpeechSettingsSnapshot& record) { return settings_.UpdateSettings(record); }

    // File transcription.
    ToolStatus TranscribeToSrt(const SpeechTranscriptionRequest& request, std::filesystem::path& outputPath) const;
    SpeechTranscriptionSnapshot SnapshotActiveTranscription() const;
    SpeechLiveCaptionSnapshot SnapshotLiveCaptions() const;
    void CancelActiveTranscriptions() noexcept;
    std::uint64_t TranscriptionCancelGeneration() const noexcept { return transcriptionCancelGeneration_.load(); }

    static std::wstring NormalizeLanguage(std::wstring_view text);
    static std::filesystem::path ResolveDefaultOutputDirectory();
    static std::wstring SafeStem(std::wstring_view stem);
    static bool IsDirectWhisperInput(const std::filesystem::path& media);

    std::uint64_t BeginTranscriptionSnapshot(const SpeechTranscriptionRequest& request, std::wstring_view language) const;
    void UpdateTranscriptionSnapshot(std::uint64_t jobId, SpeechTranscriptionState state, std::uint32_t percent,
                                     std::wstring_view message, std::wstring_view detail, bool cancelable,
                                     std::wstring_view messageKey) const;
    void CompleteTranscriptionSnapshot(std::uint64_t jobId, const ToolStatus& status,
                                       const std::filesystem::path& outputPath) const;
    ToolStatus CleanupExpiredTranscriptionArtifacts(const std::filesystem::path& folder) const;
    ToolStatus ExtractAudio(const std::filesystem::path& media, const std::filesystem::path& wavOutput) const;

    // Engine runs: both block the calling thread and watch the transcription cancel flag.
    // A non-zero job id makes the Fast run report progress into that job's record.
    ToolStatus RunVosk(std::uint64_t jobId, const std::filesystem::path& modelFolder, const std::filesystem::path& audio,
                       const std::filesystem::path& srtOutput) const;
    ToolStatus RunWhisper(const std::filesystem::path& modelFile, const std::filesystem::path& media,
                          const std::filesystem::path& outputPrefix, std::wstring_view language) const;

    // Runtime package checks, run before every engine use; nothing is cached.
    ToolStatus VerifyRuntime() const;
    ToolStatus VerifyVoskRuntime() const;
    ToolStatus VerifyWhisperRuntime(const std::filesystem::path& modelPath, std::wstring_view expectedModelSha256) const;
    ToolStatus VerifyBinary(const std::filesystem::path& path, std::wstring_view expectedSha256) const;
    ToolStatus VerifyFileHash(const std::filesystem::path& file, std::wstring_view expectedSha256) const;

    // Hands one live-caption state to the runtime; never throws.
    void PublishLiveCaptionSnapshot(const SpeechLiveCaptionSnapshot& snapshot) const noexcept;

    // Live captions. The demand watcher starts and stops sessions as the runtime's demand
    // asks; a session is one capture worker reading an output tap of the mixer.
    ToolStatus StartLiveCaptionsInternal(const SpeechLiveCaptionRequest& request, std::uint64_t demandRevision);
    static bool LiveCaptionRequestsEqual(const SpeechLiveCaptionRequest& lhs, const SpeechLiveCaptionRequest& rhs);
    // The request as a session stores it: normalized language, bus name, default model,
    // chunk and queue lengths.
    SpeechLiveCaptionRequest ResolveLiveCaptionRequest(const SpeechLiveCaptionRequest& request) const;
    void RunLiveCaptionDemandWatcher() noexcept;
    // Tests set the watcher's clock (steady nanoseconds; 0 gives the real one back)
    // instead of waiting out its retry delay, and count its finished cycles.
    void SetLiveCaptionWatcherClockForTesting(std::int64_t nanoseconds) noexcept
    {
        liveCaptionWatcherClock_.store(nanoseconds);
    }
    std::uint64_t LiveCaptionWatcherCycles() const noexcept { return liveCaptionWatcherCycles_.load(); }

    // The folders derived at construction.
    const std::filesystem::path& InstallRoot() const noexcept { return installRoot_; }
    const std::filesystem::path& VoskRuntimeDirectory() const noexcept { return voskRuntimeDirectory_; }
    const std::filesystem::path& WhisperRuntimeDirectory() const noexcept { return whisperRuntimeDirectory_; }
    const std::filesystem::path& BuiltInSmartModelPath() const noexcept { return builtInSmartModelPath_; }
    const std::filesystem::path& FfmpegRoot() const noexcept { return ffmpegRoot_; }
    const std::filesystem::path& DataRoot() const noexcept { return dataRoot_; }
    std::uint64_t ModelOperationCancelGeneration() const noexcept { return modelOperationCancelGeneration_.load(); }

private:
    struct LiveCaptionWorkerArgs
    {
        std::uint64_t sessionId = 0;
        std::wstring tapId;
        SpeechEngine engine = SpeechEngine::Fast;
        std::filesystem::path modelPath;
        std::filesystem::path outputDirectory;
        std::wstring language;
        std::uint32_t chunkMilliseconds = 2000;
    };
    void RunLiveCaptionWorkerThread(const LiveCaptionWorkerArgs& args) noexcept;
    void RunLiveCaptionWorker(const LiveCaptionWorkerArgs& args);
    void UpdateLiveCaptionSnapshot(SpeechLiveCaptionState state, std::uint32_t percent, std::wstring message,
                                   std::wstring detail, bool active, std::wstring messageKey);
    void PublishCurrentLiveCaptionSnapshot();
    void RemoveOutputTap(const std::u16string& tapId) const noexcept;
    bool RunWatcherCycle(std::uint64_t& failedRevision, std::int64_t& failedAtNanoseconds);
    SpeechModelOperation RunningModelOperation() const;
    // The shared first checks of an install and an import; an empty status lets it go on.
    ToolStatus CheckModelWorkMayRun(std::wstring_view transcriptionKey, std::wstring_view captionsKey,
                                    std::wstring_view storageKey) const;
    // Registers the running model operation, or says why it cannot run.
    ToolStatus RegisterModelOperation(const SpeechCatalogModel& model, SpeechModelState state, std::wstring_view message,
                                      std::wstring_view messageKey, std::optional<std::uint64_t> expectedGeneration,
                                      std::wstring_view canceledKey, std::wstring_view busyKey);
    void ReportModelOperation(SpeechModelState state, std::uint32_t percent, std::wstring_view message,
                              std::wstring_view messageKey);
    ToolStatus FinishModelOperation(const SpeechCatalogModel& record, std::wstring_view modelId, ToolStatus status,
                                    SpeechModelSnapshot& model);
    ToolStatus VerifyPackage(const std::filesystem::path& runtimeFolder, const std::filesystem::path& requiredBinary) const;
    ToolStatus TranscribeAccepted(std::uint64_t jobId, const SpeechTranscriptionRequest& request,
                                  std::wstring_view language, std::filesystem::path& outputPath) const;

    const OrvexRuntimeHandle runtime_;
    const std::filesystem::path installRoot_;
    const std::filesystem::path whisperRoot_;
    const std::filesystem::path voskRoot_;
    const std::filesystem::path whisperRuntimeDirectory_;
    const std::filesystem::path voskRuntimeDirectory_;
    const std::filesystem::path builtInSmartModelPath_;
    const std::filesystem::path ffmpegRoot_;
    const std::filesystem::path dataRoot_;
    const std::filesystem::path settingsPath_;
    const SpeechCatalogSource catalog_;

    mutable std::atomic<std::uint64_t> transcriptionCancelGeneration_{0};
    mutable std::atomic<bool> transcriptionCancelRequested_{false};
    std::atomic<std::uint64_t> modelOperationCancelGeneration_{0};
    std::atomic<bool> modelOperationCancelRequested_{false};

    mutable std::mutex modelOperationMutex_;
    std::wstring modelOperationModelId_;
    SpeechModelState modelOperationState_ = SpeechModelState::NotInstalled;
    std::uint32_t modelOperationProgress_ = 0;
    std::wstring modelOperationMessage_;
    std::wstring modelOperationMessageKey_;

    // Holds `settingsMutex_` and `settings_`.
    SpeechSettingsStore settings_;

    mutable std::mutex transcriptionMutex_;
    mutable std::uint64_t nextTranscriptionJobId_ = 1;
    mutable SpeechTranscriptionSnapshot activeTranscription_;

    mutable std::mutex liveCaptionMutex_;
    std::uint64_t nextLiveCaptionSessionId_ = 1;
    SpeechLiveCaptionSnapshot liveCaptions_;
    std::thread liveCaptionWorker_;
    std::atomic<bool> liveCaptionStopRequested_{false};
    SpeechLiveCaptionRequest activeLiveCaptionRequest_;
    std::uint64_t liveCaptionDemandRevision_ = 0;
    std::thread liveCaptionDemandWatcher_;
    std::atomic<bool> liveCaptionDemandWatcherStop_{false};
    std::atomic<std::int64_t> liveCaptionWatcherClock_{0};
    std::atomic<std::uint64_t> liveCaptionWatcherCycles_{0};
};

} // namespace Orvex::Native::Tools::Speech
