#pragma once

// The sound effects library given sound: sound files decoded into clips at the mix
// graph's own rate and channel count, a bounded cache of decoded clips, clip voices of
// the graph, and the host's sound effects commands.

#include "foundation/threading/JoiningThread.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/core/sound/SoundEffectsLibrary.h"
#include "runtime/core/sound/TransitionSoundTargetList.h"
#include "runtime/graphics/SceneRenderTransitionSignal.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/session/RuntimeResult.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Audio
{
class AudioGraphSession;
}

namespace Orvex::Native::Media
{
class FfmpegRuntime;
}

namespace Orvex::Native::Runtime::SoundEffects
{

inline constexpr std::wstring_view kSfxInputId = L"runtime.global-audio.sfx";
inline constexpr std::wstring_view kTransitionInputId = L"runtime.global-audio.transition";
inline constexpr std::wstring_view kSfxEnabledSetting = L"audio.global.sfx.enabled";
inline constexpr std::wstring_view kTransitionEnabledSetting = L"audio.global.transition.enabled";

// Decoded samples the cache keeps at most, and the largest sound file it decodes.
inline constexpr std::uint64_t kClipCacheBytes = 134'217'728;
inline constexpr std::uint64_t kMaximumSoundFileBytes = 134'217'728;

// One host command, as the boundary hands it over.
struct SoundEffectsRequest
{
    std::uint32_t command = 0;
    // Empty accepts whichever collection is active.
    std::wstring collectionId;
    std::wstring targetId;
    std::wstring soundId;
    std::wstring folderId;
    std::wstring name;
    std::wstring sourcePath;
    bool flag = false;
    std::wstring idsJson;
};

// The samples a clip may hold: one minute at the format, and never more than 6,291,456.
std::uint64_t ClipSampleBudget(std::uint32_t sampleRate, std::uint32_t channelCount) noexcept;

// The cache key of a sound decoded for a format: "sound_1:48000:2".
std::wstring ClipCacheKey(std::wstring_view soundId, std::uint32_t sampleRate, std::uint32_t channelCount);

class ImportedFile;

// At most this many cues wait for the renderer at once.
inline constexpr std::size_t kMaximumCues = 512;

class Session
{
public:
    // Loads nothing: FFmpeg is loaded on the first decode.
    Session(Core::CoreSession& core, Audio::AudioGraphSession& graph);
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One host command; on success `result` holds the view document.
    RuntimeResult Execute(const SoundEffectsRequest& request, std::wstring& result);
    Core::CoreResult Read(Core::SoundEffects::State& state);
    // Starts one voice on the sound effects or the transition input; a voice id that
    // already plays is restarted.
    RuntimeResult Play(const Core::SoundEffects::State& state, const std::wstring& collectionId,
                       const std::wstring& soundId, const std::wstring& voiceId, bool transition, bool loop);
    // From the cache when the file's size and write time still match; otherwise decoded.
    Core::CoreResult PrepareClip(const Core::SoundEffects::Sound& sound, std::shared_ptr<const Audio::AudioClip>& out);
    std::filesystem::path SoundPath(const Core::SoundEffects::Sound& sound) const;
    std::wstring View(const Core::SoundEffects::State& state, const std::wstring& changedId);
    bool Enabled(bool transition) const;
    // Success for a sound the library still lists; code 4 otherwise (trigger actions).
    RuntimeResult ValidateSoundChoice(const std::wstring& soundId);
    std::wstring ActiveCollection() const;
    // Stops every voice when the active collection changed since the last call.
    void CollectionChanged();
    // Every later decode, and with it every voice start, fails.
    void Stop();

    // ---- Cues: decoded sounds that wait for the renderer to show what they belong to.
    // What the render side observes: it reports the value it shows (a slide number, a
    // transition count); a change fires the cue. A "source:" cue takes its first value
    // silently, every other cue fires on its first value other than 1; 0 counts as 1.
    // A replay playback transition tells it the render-clock time it starts at.
    class CueSignal final : public Graphics::SourceContentObserver, public Graphics::SceneRenderTransitionSignal
    {
    public:
        explicit CueSignal(bool sourceCue) noexcept : last_(sourceCue ? 0 : 1) {}
        void ContentShown(std::uint64_t content) override { Observe(content); }
        // Never blocks: the render thread may call it every frame.
        void Observe(std::uint64_t value) noexcept override;
        bool TakeFired() noexcept { return fired_.exchange(false); }
        void Cancel() noexcept { cancelled_.store(true); }
        bool Cancelled() const noexcept { return cancelled_.load(); }

    private:
        std::atomic<std::uint64_t> last_;
        std::atomic<bool> fired_{false};
        std::atomic<bool> cancelled_{false};
    };

    // Prepares (or reuses) the cue under `key` for the sound; `out` stays empty when
    // no cue is needed (no sound, transition sounds off, a sound no longer listed).
    RuntimeResult PrepareContentCue(const std::wstring& key, const std::wstring& soundId,
                                    std::shared_ptr<CueSignal>& out);
    // The sound bound to `binding` among the transition sounds, else to `fallback`.
    RuntimeResult PrepareBindingCue(const std::wstring& key, const std::wstring& binding, const std::wstring& fallback,
                                    std::shared_ptr<CueSignal>& out);
    // Transition sounds played at once: the sound bound to the context (else to the
    // fallback) on the transition input; success without sound when none is bound or
    // transition sounds are off.
    RuntimeResult PlayTransition(const std::wstring& context, const std::wstring& fallback);
    // Decodes the bound sound ahead of time, so that a later play only starts a voice.
    RuntimeResult PrepareTransition(const std::wstring& context);
    bool HasTransitionSound(const std::wstring& context);
    // The host's scoped operation on one family's transition targets: 17 lists the
    // targets and sounds, 18 reads one target's sound, 19 assigns one (an empty sound
    // unbinds). The boundary has checked the record.
    RuntimeResult ExecuteTransitionSound(Core::SoundEffects::TransitionSoundFamily family,
                                         const SoundEffectsRequest& request, std::wstring& result);
    // Drops the "source:" cues not retained and the "trigger:" cues whose action is gone.
    void RetainContentCues(const std::set<std::wstring>& retained);
    std::size_t CueCount() const;
    std::uint64_t CueFailures() const noexcept { return cueFailures_.load(); }

    // Drops every decoded clip (the decode benchmark starts each run cold).
    void ClearClipCache();
    std::size_t CachedClipCount() const;
    const std::filesystem::path& LibraryRoot() const noexcept { return libraryRoot_; }

private:
    struct CacheEntry
    {
        std::shared_ptr<const Audio::AudioClip> clip;
        std::uint64_t stamp = 0;
        std::filesystem::file_time_type writeTime{};
        std::uint64_t fileSize = 0;
    };

    // Copies the file to import beside the imported sounds and decodes it once; the
    // copy is deleted again unless the library edit succeeds.
    RuntimeResult ImportSoundFile(const SoundEffectsRequest& request, Core::SoundEffects::Command& edit,
                                  ImportedFile& imported);
    // Copies a pad image beside the others and checks that it decodes; the copy is
    // deleted again unless the library edit succeeds.
    RuntimeResult ImportPadImage(const SoundEffectsRequest& request, Core::SoundEffects::Command& edit,
                                 ImportedFile& imported);
    // The view with the pad's artwork: width, height and base64url pixels.
    RuntimeResult ReadPadArtworkView(const SoundEffectsRequest& request, const Core::SoundEffects::State& state,
                                     std::wstring& result);
    // Drops the sounds' cached clips and stops their voices.
    void ForgetSounds(const std::vector<std::wstring>& soundIds);
    // The collection CollectionChanged last saw.
    std::wstring ActiveCollectionStored();
    RuntimeResult ExecuteVoiceCommand(const SoundEffectsRequest& request, const Core::SoundEffects::State& state,
                                      const std::wstring& collection);

    struct PreparedCue
    {
        std::wstring collectionId;
        std::wstring key;
        std::wstring soundId;
        std::wstring voiceId;
        std::shared_ptr<const Audio::AudioClip> clip;
        std::shared_ptr<CueSignal> signal;
    };

    void RunCues(Core::Threading::StopToken stop);
    // Caller holds the cue mutex.
    void DropCuesLocked();

    mutable std::mutex cueMutex_;
    std::condition_variable cueWake_;
    std::map<std::wstring, std::shared_ptr<PreparedCue>> cues_;
    Core::Threading::JoiningThread cueThread_;
    bool cueThreadStarted_ = false;

    std::mutex controlMutex_;
    std::atomic<std::uint64_t> cueFailures_{0};
    Core::CoreSession& core_;
    Audio::AudioGraphSession& graph_;
    std::filesystem::path libraryRoot_;
    std::filesystem::path payloadRoot_;
    std::atomic<bool> stopping_{false};
    std::mutex playbackMutex_;
    mutable std::mutex cacheMutex_;
    std::wstring activeCollection_;
    std::map<std::wstring, CacheEntry> cache_;
    std::uint64_t useCounter_ = 0;
    std::unique_ptr<Media::FfmpegRuntime> ffmpeg_;
};

} // namespace Orvex::Native::Runtime::SoundEffects
