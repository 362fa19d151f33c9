/*
 * Plays sound effects and transition sounds through the audio graph, edits the sound library, and
 * returns its state as JSON. A request goes through Execute, which reads the stored state, applies
 * an edit or a voice command, and returns a fresh View. A sound becomes audible once PrepareClip
 * has decoded it into an LRU cache of float samples in the graph's format. Transition cues hold
 * their clip ready, and a background thread plays them when their signal fires. playbackMutex_
 * guards the active collection, cueMutex_ the cues, cacheMutex_ the clips and the decoder; where
 * the first two nest, playbackMutex_ comes first. Once Stop has run, nothing is decoded or played
 * again.
 */
#include "runtime/session/sound/SoundEffectsSession.h"

#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/sound/SoundPadArtwork.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace Orvex::Native::Runtime::SoundEffects
{

namespace
{

using Core::CoreErrorCode;
using Core::CoreResult;

// Upper bound for one decoded clip, counted in samples over all channels together: at 4 bytes per
// float this is 25,165,824 bytes.
constexpr std::uint64_t kMaximumClipSamples = 6'291'456;
// Ends the decode loop even when a file keeps yielding blocks without samples, which the sample
// budget alone would not stop.
constexpr std::uint32_t kMaximumDecodedBlocks = 32'768;
constexpr std::uint32_t kDecodeTimeoutMilliseconds = 5000;
// A sample beyond this magnitude, in either direction, makes PrepareClip reject the whole file;
// nothing is clamped.
constexpr float kLoudestSample = 8.0f;

// Fills both the translated text and its key, so that Status can look the text up again from the
// key when it builds the result.
CoreResult Keyed(CoreErrorCode code, std::wstring_view key)
{
    CoreResult result;
    result.code = code;
    result.message = UiMessage(key);
    result.messageKey = std::wstring(key);
    return result;
}

// Takes finished text. A key passed here without the extra int would be shown to the user as it
// stands.
RuntimeResult Failure(std::wstring text)
{
    return MakeResult(RuntimeCode::InvalidArgument, std::move(text));
}

// The int carries no value; it selects this overload, which treats the text as a localization key.
// That is why callers pass a trailing 0.
RuntimeResult Failure(std::wstring_view key, int)
{
    return Failure(UiMessage(key));
}

// Every failure becomes InvalidArgument here, so a NotFound from PrepareClip is no longer
// recognizable afterwards. A message key takes precedence over the plain message.
RuntimeResult Status(const CoreResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    return Failure(result.messageKey.empty() ? result.message : UiMessage(result.messageKey));
}

// Throws on text that cannot be converted, so callers need a handler: Execute turns the exception
// into a failed result.
std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        throw std::invalid_argument("Invalid text");
    }
    return utf8;
}

// Escapes the text and adds the surrounding quotes, so the result can be placed directly into a
// JSON document as a value.
std::string Quoted(std::wstring_view text)
{
    return "\"" + Core::Security::EscapeJsonString(Utf8(text)) + "\"";
}

// Counts sample memory alone: 480,000 samples are 1,920,000 bytes. The cache limit and the cue
// limit are both measured this way.
std::uint64_t ClipBytes(const Audio::AudioClip& clip)
{
    return clip.samples.size() * sizeof(float);
}

// The returned pointer points into state.pads, so it must not be used after the state has been
// changed. Null means that no pad has this id.
const Core::SoundEffects::Pad* FindPad(const Core::SoundEffects::State& state, std::wstring_view id)
{
    const auto found = std::find_if(state.pads.begin(), state.pads.end(),
                                    [&](const Core::SoundEffects::Pad& pad) { return pad.id == id; });
    return found == state.pads.end() ? nullptr : &*found;
}

// The sound ids of a batch command: a JSON array of at most 4,096 strings.
bool ReadIds(const std::wstring& json, std::vector<std::wstring>& ids)
{
    ids.clear();
    // A missing list is valid and means no ids, so commands that carry no batch can leave the
    // field empty.
    if (json.empty())
    {
        return true;
    }
    Core::Security::JsonValue value;
    std::wstring error;
    if (!Core::Security::ParseJson(Utf8(json), value, error, 700'000))
    {
        return false;
    }
    const auto* array = value.ArrayValue();
    if (array == nullptr || array->size() > 4096)
    {
        return false;
    }
    // One element that is not a string or not valid UTF-8 rejects the whole list. The ids may then
    // be partly filled, so callers must not use them after false.
    for (const Core::Security::JsonValue& element : *array)
    {
        std::wstring id;
        if (element.String() == nullptr || !Core::Text::TryUtf8ToWide(*element.String(), id))
        {
            return false;
        }
        ids.push_back(std::move(id));
    }
    return true;
}

// Lowers ASCII letters alone, independent of the locale: ".WAV" becomes ".wav". The result is
// compared with fixed lists and also becomes the ending of the stored copy.
std::wstring LowerExtension(const std::filesystem::path& path)
{
    std::wstring extension = path.extension().wstring();
    for (wchar_t& c : extension)
    {
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return extension;
}

// Expects an extension that is already in lower case and includes its dot, as LowerExtension
// returns it.
bool IsSoundExtension(std::wstring_view extension)
{
    for (const wchar_t* known : {L".wav", L".ogg", L".mp3", L".flac", L".m4a", L".aiff"})
    {
        if (extension == known)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// A copied import deleted again unless the command that made it succeeds.
class ImportedFile
{
public:
    ImportedFile() = default;
    // Not copyable, since two holders of one path would let the first destructor delete a file the
    // other still relies on.
    ImportedFile(const ImportedFile&) = delete;
    ImportedFile& operator=(const ImportedFile&) = delete;
    // Runs on every way out, exceptions included. Removal errors are ignored because a destructor
    // must not throw.
    ~ImportedFile()
    {
        if (!path_.empty())
        {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    // To be called after the copy has succeeded. Holding the path earlier would delete a file
    // already at the target when the copy fails.
    void Hold(std::filesystem::path path) { path_ = std::move(path); }
    // Gives up the duty to delete by clearing the path, which the destructor takes as nothing to
    // do.
    void Keep() { path_.clear(); }

private:
    std::filesystem::path path_;
};

// One minute of audio, capped by kMaximumClipSamples. 48,000 Hz with 2 channels gives 5,760,000,
// below the cap; with 6 channels it would be 17,280,000, so the cap of 6,291,456 applies and the
// clip must be shorter than a minute.
std::uint64_t ClipSampleBudget(std::uint32_t sampleRate, std::uint32_t channelCount) noexcept
{
    // The rate is widened to 64 bits before multiplying, so the product is not cut off at 32 bits.
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(sampleRate) * channelCount * 60, kMaximumClipSamples);
}

// Rate and channel count belong to the key because clips are stored already converted: after a
// change of the graph's format the old entries no longer match. Sound "a" at 48,000 Hz stereo
// gives "a:48000:2". ForgetSounds relies on the id standing first, followed by a colon.
std::wstring ClipCacheKey(std::wstring_view soundId, std::uint32_t sampleRate, std::uint32_t channelCount)
{
    return std::wstring(soundId) + L":" + std::to_wstring(sampleRate) + L":" + std::to_wstring(channelCount);
}

Session::Session(Core::CoreSession& core, Audio::AudioGraphSession& graph)
    : core_(core), graph_(graph), payloadRoot_(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot())
{
    libraryRoot_ = payloadRoot_ / "Resources" / "SFXLibrary";
}

Session::~Session()
{
    Stop();
}

// A setting that cannot be read or is not a Boolean counts as switched off.
bool Session::Enabled(bool transition) const
{
    Core::SettingValue value;
    const CoreResult read = core_.GetSettingValue(transition ? kTransitionEnabledSetting : kSfxEnabledSetting, value);
    return read.Succeeded() && value.kind == Core::SettingValueKind::Boolean && value.booleanValue;
}

// Asks the domain state directly, while ActiveCollectionStored returns what CollectionChanged last
// noted. An empty result means that there is no domain state or no active collection.
std::wstring Session::ActiveCollection() const
{
    const std::shared_ptr<const Core::DomainSnapshot> domain = core_.AcquireDomainState();
    if (!domain)
    {
        return {};
    }
    for (const Core::CollectionRecord& collection : domain->collections)
    {
        if (collection.is_active)
        {
            return collection.id;
        }
    }
    return {};
}

// Brings activeCollection_ up to date and silences what belongs to the previous collection.
// Methods that compare against ActiveCollectionStored need this call first; Read makes it for
// them.
void Session::CollectionChanged()
{
    // Read before the lock is taken, so playbackMutex_ is not held during the call into the core.
    const std::wstring active = ActiveCollection();
    std::lock_guard lock(playbackMutex_);
    if (active == activeCollection_)
    {
        return;
    }
    // Old sounds go silent before anything of the new collection plays.
    graph_.StopSoundClips(L"");
    activeCollection_ = active;
    // Taken while playbackMutex_ is still held. RunCues must therefore release cueMutex_ before it
    // takes playbackMutex_, or the two threads could block each other.
    std::lock_guard cues(cueMutex_);
    DropCuesLocked();
}

// Bundled sounds lie below the installed library, imported ones in the application data folder.
// The distinction matters for removal, as Execute deletes files of imported sounds alone.
std::filesystem::path Session::SoundPath(const Core::SoundEffects::Sound& sound) const
{
    if (sound.bundled)
    {
        return libraryRoot_ / Core::Paths::FromWideText(sound.file);
    }
    return Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects", sound.file});
}

// The collection is checked before the state is read, so a switch made elsewhere takes effect with
// the next request and ActiveCollectionStored is current afterwards.
Core::CoreResult Session::Read(Core::SoundEffects::State& state)
{
    CollectionChanged();
    return core_.ReadSoundEffects(libraryRoot_.wstring(), state);
}

// Returns the cached clip when the file is unchanged, and otherwise decodes the whole file. The
// mutex is held throughout, so decodes run one after another and two callers wanting the same
// sound do not decode it twice. out is set on success alone.
Core::CoreResult Session::PrepareClip(const Core::SoundEffects::Sound& sound,
                                      std::shared_ptr<const Audio::AudioClip>& out)
{
    std::lock_guard lock(cacheMutex_);
    // Checked under cacheMutex_, which Stop takes before it clears the cache and the decoder. A
    // call that gets the lock after Stop therefore does not load them again.
    if (stopping_.load())
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"sfx.native.decode.3245972653");
    }
    const std::filesystem::path path = SoundPath(sound);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
    {
        return Keyed(CoreErrorCode::NotFound, L"sfx.native.decode.df7ff344dc");
    }
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaximumSoundFileBytes)
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"sfx.native.decode.e95103f725");
    }
    // Size and write time identify the file's content. They are read before decoding and stored
    // with the entry for later comparison.
    const std::filesystem::file_time_type writeTime = std::filesystem::last_write_time(path, error);
    if (error)
    {
        return Keyed(CoreErrorCode::StorageFailed, L"sfx.native.decode.696ebefde7");
    }
    const Audio::AudioGraphSnapshot graph = graph_.Snapshot();
    const std::uint32_t rate = graph.config.sampleRate;
    const std::uint32_t channels = graph.config.channelCount;
    const std::wstring key = ClipCacheKey(sound.id, rate, channels);
    // An entry with the right key but another size or write time is not a hit; it stays in place
    // until the new decode succeeds and replaces it.
    if (auto found = cache_.find(key);
        found != cache_.end() && found->second.fileSize == size && found->second.writeTime == writeTime)
    {
        // The growing counter serves as a clock: the entry with the smallest stamp is the one used
        // longest ago.
        found->second.stamp = ++useCounter_;
        out = found->second.clip;
        return Core::CoreOk();
    }

    // The decoder is loaded on first need and then kept. ffmpeg_ is set after Load has succeeded,
    // so a failed load is tried again on the next call.
    if (!ffmpeg_)
    {
        std::filesystem::path toolsRoot;
        if (Media::ResolveLockedFfmpegToolsRoot(payloadRoot_, toolsRoot).Failed())
        {
            return Keyed(CoreErrorCode::StorageFailed, L"sfx.native.decode.e94cd86fcb");
        }
        auto runtime = std::make_unique<Media::FfmpegRuntime>(toolsRoot);
        if (runtime->Load().Failed())
        {
            return Keyed(CoreErrorCode::StorageFailed, L"sfx.native.decode.e94cd86fcb.SoundEffectsSession1");
        }
        ffmpeg_ = std::move(runtime);
    }

    Media::FfmpegAudioDecodeOptions options;
    options.inputOptions.timeoutMilliseconds = kDecodeTimeoutMilliseconds;
    // Lets Stop break off a running decode. Stop waits for cacheMutex_, which this method holds,
    // and would otherwise have to wait for the whole file.
    options.inputOptions.shouldInterrupt = [this] { return stopping_.load(); };
    // The decoder delivers the graph's own rate and channel count, so playback needs no conversion
    // of its own. The block check below still verifies both.
    options.convertToTargetFormat = true;
    options.targetFormat = Audio::MakeAudioFormatDescriptor(graph.config);
    Media::FfmpegAudioDecodeCursorOpenResult opened = ffmpeg_->OpenAudioDecodeCursor(path, options);
    if (opened.result.Failed() || !opened.cursor)
    {
        return Keyed(CoreErrorCode::InvalidArgument, L"sfx.native.decode.5aa1c56652");
    }

    const std::uint64_t budget = ClipSampleBudget(rate, channels);
    auto clip = std::make_shared<Audio::AudioClip>();
    clip->sampleRate = rate;
    clip->channelCount = channels;
    // The clip is complete when a read reports the end without samples. Leaving the loop in
    // another way, by the block limit, by stopping_ or with no samples at all, leads to the
    // failure after it.
    for (std::uint32_t blocks = 0; blocks < kMaximumDecodedBlocks && !stopping_.load(); ++blocks)
    {
        Media::FfmpegAudioCursorRead read = opened.cursor->ReadNextBlock();
        if (read.result.Failed())
        {
            return Keyed(CoreErrorCode::InvalidArgument, L"sfx.native.decode.7066a1a331");
        }
        if (read.endOfStream && read.block.samples.empty())
        {
            if (clip->samples.empty())
            {
                break;
            }
            // Least recently used clips make room for this one.
            std::uint64_t cached = 0;
            // The entry under the same key is left out of the sum, because it is about to be
            // replaced and frees its memory.
            for (const auto& [cachedKey, entry] : cache_)
            {
                cached += cachedKey == key ? 0 : ClipBytes(*entry.clip);
            }
            cache_.erase(key);
            // With a limit of 100, a new clip of 30 and cached clips of 50 and 40, the older one
            // goes, since 120 is over the limit. The loop ends at an empty cache too, so a clip
            // above the whole limit is still stored, alone.
            while (!cache_.empty() && ClipBytes(*clip) + cached > kClipCacheBytes)
            {
                const auto oldest =
                    std::min_element(cache_.begin(), cache_.end(),
                                     [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
                cached -= ClipBytes(*oldest->second.clip);
                // Evicting drops just the cache's reference. Cues and other holders of the shared
                // pointer keep their samples.
                cache_.erase(oldest);
            }
            cache_[key] = CacheEntry{clip, ++useCounter_, writeTime, size};
            out = std::move(clip);
            return Core::CoreOk();
        }
        const Media::FfmpegDecodedAudioBlock& block = read.block;
        // The budget is tested before the block is appended, so the clip does not grow past it.
        // One bad block fails the whole file; NaN needs the isfinite test, as it would pass a
        // plain comparison with the maximum.
        if (block.format.sampleRate != rate || block.format.channelCount != channels ||
            clip->samples.size() + block.samples.size() > budget ||
            std::any_of(block.samples.begin(), block.samples.end(),
                        [](float sample) { return !std::isfinite(sample) || std::fabs(sample) > kLoudestSample; }))
        {
            return Keyed(CoreErrorCode::InvalidArgument, L"sfx.native.decode.da6347c0d2");
        }
        clip->samples.insert(clip->samples.end(), block.samples.begin(), block.samples.end());
        if (read.endOfStream)
        {
            // The last block came with the end: the next read reports the end alone.
            continue;
        }
    }
    return Keyed(CoreErrorCode::InvalidArgument, L"sfx.native.decode.da6347c0d2.SoundEffectsSession1");
}

// Prepares the clip and then starts the voice under playbackMutex_. The collectionId is the one
// the caller's state was read for.
RuntimeResult Session::Play(const Core::SoundEffects::State& state, const std::wstring& collectionId,
                            const std::wstring& soundId, const std::wstring& voiceId, bool transition, bool loop)
{
    if (!Enabled(transition))
    {
        // A switched-off transition sound is no error, since a transition has to run without it. A
        // sound effect was asked for directly, so its caller is told.
        return transition ? RuntimeOk() : Failure(L"sfx.audio.disabled", 0);
    }
    const Core::SoundEffects::Sound* sound = Core::SoundEffects::FindSound(state, soundId);
    if (sound == nullptr)
    {
        return Failure(L"sfx.native.playback.8446b5c64f", 0);
    }
    std::shared_ptr<const Audio::AudioClip> clip;
    const CoreResult prepared = PrepareClip(*sound, clip);
    if (prepared.Failed())
    {
        return Status(prepared);
    }
    std::lock_guard lock(playbackMutex_);
    // Decoding can take long, so the collection is compared again here. Without this check a sound
    // of the old collection could start after CollectionChanged had silenced everything.
    if (stopping_.load() || activeCollection_ != collectionId)
    {
        return Failure(L"sfx.native.playback.7df2d49551", 0);
    }
    // Transition sounds and sound effects go to separate inputs, which is what lets command 24
    // stop the effects and leave transitions playing.
    graph_.PlaySoundClip(std::wstring(transition ? kTransitionInputId : kSfxInputId), voiceId, soundId, std::move(clip),
                         loop, 1.0f);
    return RuntimeOk();
}

// Builds the answer from the stored state plus the live playback. It can throw on text that cannot
// be converted.
std::wstring Session::View(const Core::SoundEffects::State& state, const std::wstring& changedId)
{
    std::string document = Core::SoundEffects::EncodeView(state);
    if (!document.empty())
    {
        // Removes the closing brace of the encoded object so that more fields can follow. The
        // brace is put back together with the end of the playback array.
        document.pop_back();
    }
    document += ",\"collectionId\":" + Quoted(ActiveCollectionStored());
    document += ",\"changedId\":" + Quoted(changedId);
    document += ",\"cueFailures\":" + std::to_string(cueFailures_.load());
    document += ",\"playback\":[";
    bool first = true;
    for (const Audio::AudioClipPlayback& voice : graph_.SoundClipSnapshot())
    {
        document += first ? "" : ",";
        first = false;
        document += "{\"id\":" + Quoted(voice.playbackId) + ",\"soundId\":" + Quoted(voice.soundId) +
                    ",\"inputId\":" + Quoted(voice.inputId) +
                    ",\"state\":" + std::to_string(static_cast<std::uint32_t>(voice.state)) +
                    ",\"positionFrames\":" + std::to_string(voice.position) +
                    ",\"totalFrames\":" + std::to_string(voice.length) + "}";
    }
    document += "]}";
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(document, wide))
    {
        throw std::invalid_argument("Invalid text");
    }
    return wide;
}

// Handles commands 20 to 25. A voice id is the collection, a kind and a target, such as
// "c1:pad:p7" or "c1:sound:s3", and pausing, resuming and stopping must build the same id that
// playing did.
RuntimeResult Session::ExecuteVoiceCommand(const SoundEffectsRequest& request, const Core::SoundEffects::State& state,
                                           const std::wstring& collection)
{
    // Stops what plays on the effects input, whatever its collection or id.
    if (request.command == 24)
    {
        graph_.StopSoundClips(std::wstring(kSfxInputId));
        return RuntimeOk();
    }
    if (request.command == 25)
    {
        if (request.targetId.empty() || request.targetId.size() > 100)
        {
            return Failure(L"sfx.native.playback.54cbf609e9", 0);
        }
        // Matches by prefix, so several voices started under ids that begin with this target are
        // stopped with one command.
        const std::wstring prefix = collection + L":sound:" + request.targetId;
        for (const Audio::AudioClipPlayback& voice : graph_.SoundClipSnapshot())
        {
            if (voice.playbackId.starts_with(prefix))
            {
                graph_.ControlSoundClip(voice.playbackId, Audio::AudioClipState::Stopped);
            }
        }
        return RuntimeOk();
    }
    std::wstring soundId = request.soundId;
    std::wstring voiceId;
    bool loop = false;
    // With the flag set, the target is a pad, which supplies both the sound and the loop setting.
    // Without it, the request names the sound and nothing loops.
    if (request.flag)
    {
        const Core::SoundEffects::Pad* pad = FindPad(state, request.targetId);
        if (pad == nullptr)
        {
            return Failure(L"sfx.native.playback.54cbf609e9", 0);
        }
        soundId = pad->soundId;
        loop = pad->loop;
        voiceId = collection + L":pad:" + request.targetId;
    }
    else
    {
        // With no target the sound's own id names the voice, so the later pause or stop must leave
        // the target empty as well.
        voiceId = collection + L":sound:" + (request.targetId.empty() ? soundId : request.targetId);
    }
    switch (request.command)
    {
    case 20:
        return Play(state, collection, soundId, voiceId, false, loop);
    case 21:
        graph_.ControlSoundClip(voiceId, Audio::AudioClipState::Paused);
        return RuntimeOk();
    case 22:
        graph_.ControlSoundClip(voiceId, Audio::AudioClipState::Playing);
        return RuntimeOk();
    // Reached by command 23, as 24 and 25 have already returned and Execute passes on no other
    // number.
    default:
        graph_.ControlSoundClip(voiceId, Audio::AudioClipState::Stopped);
        return RuntimeOk();
    }
}

// Entry point for library requests. Exceptions, such as those thrown by Utf8, end here as a failed
// result, and result is written on success alone.
RuntimeResult Session::Execute(const SoundEffectsRequest& request, std::wstring& result)
{
    try
    {
        Core::SoundEffects::State state;
        const CoreResult read = Read(state);
        if (read.Failed())
        {
            return Status(read);
        }
        const std::wstring collection = ActiveCollectionStored();
        // An empty collection in the request means the active one. Any other must match it, so a
        // request made before a collection switch does not change the new collection.
        if (collection.empty() || (!request.collectionId.empty() && request.collectionId != collection))
        {
            return Failure(L"sfx.native.playback.7df2d49551.SoundEffectsSession1", 0);
        }
        if (request.targetId.size() > 512 || request.soundId.size() > 160 || request.name.size() > 160 ||
            request.folderId.size() > 160)
        {
            return Failure(L"sfx.native.playback.54cbf609e9", 0);
        }
        std::wstring changedId;
        const std::uint32_t command = request.command;
        // Command 0 changes nothing and just returns the current view.
        if (command == 0)
        {
        }
        else if (command >= 1 && command <= 19)
        {
            if (command == 16)
            {
                // Command 16 reads a picture and returns a view of its own, so it leaves before an
                // edit is built.
                return ReadPadArtworkView(request, state, result);
            }
            Core::SoundEffects::Command edit;
            edit.kind = command;
            edit.collectionId = collection;
            edit.targetId = request.targetId;
            edit.soundId = request.soundId;
            edit.folderId = request.folderId;
            edit.name = request.name;
            edit.flag = request.flag;
            if (!ReadIds(request.idsJson, edit.ids))
            {
                return Failure(L"sfx.native.playback.54cbf609e9", 0);
            }
            // Files of imported sounds being removed: deleted once the edit succeeded.
            std::vector<std::wstring> removedIds;
            std::vector<std::filesystem::path> removedFiles;
            // Paths are looked up before the edit, while the state still lists the sounds. Unknown
            // ids are skipped here, and bundled sounds keep their files.
            if (command == 7 || command == 13)
            {
                removedIds = command == 7 ? std::vector<std::wstring>{request.targetId} : edit.ids;
                for (const std::wstring& id : removedIds)
                {
                    const Core::SoundEffects::Sound* sound = Core::SoundEffects::FindSound(state, id);
                    if (sound != nullptr && !sound->bundled)
                    {
                        removedFiles.push_back(SoundPath(*sound));
                    }
                }
            }
            // The pad's picture before the edit, deleted once the edit succeeded.
            std::filesystem::path oldPadImage;
            if (command == 11 || command == 15)
            {
                const Core::SoundEffects::Pad* pad = FindPad(state, request.targetId);
                if (pad == nullptr)
                {
                    return Failure(L"sfx.native.playback.54cbf609e9", 0);
                }
                if (!pad->imageFile.empty())
                {
                    oldPadImage =
                        Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundPadImages", pad->imageFile});
                }
            }
            // Declared outside the branches so that it lives past the edit: if MutateSoundEffects
            // fails or throws, leaving this scope deletes the copied file.
            ImportedFile imported;
            if (command == 6)
            {
                const RuntimeResult copied = ImportSoundFile(request, edit, imported);
                if (copied.Failed())
                {
                    return copied;
                }
            }
            else if (command == 15 && !request.sourcePath.empty())
            {
                const RuntimeResult copied = ImportPadImage(request, edit, imported);
                if (copied.Failed())
                {
                    return copied;
                }
            }
            // Copies are made before this step and old files deleted after it, so neither a failed
            // copy nor a failed edit costs the user a file that is still referenced.
            const CoreResult mutated = core_.MutateSoundEffects(libraryRoot_.wstring(), edit, state, changedId);
            if (mutated.Failed())
            {
                return Status(mutated);
            }
            imported.Keep();
            if (!removedIds.empty())
            {
                ForgetSounds(removedIds);
                for (const std::filesystem::path& file : removedFiles)
                {
                    std::error_code ignored;
                    std::filesystem::remove(file, ignored);
                }
            }
            else if (command == 10 || command == 11)
            {
                graph_.ControlSoundClip(collection + L":pad:" + request.targetId, Audio::AudioClipState::Stopped);
            }
            if (!oldPadImage.empty())
            {
                std::error_code ignored;
                std::filesystem::remove(oldPadImage, ignored);
            }
        }
        else if (command >= 20 && command <= 25)
        {
            const RuntimeResult voice = ExecuteVoiceCommand(request, state, collection);
            if (voice.Failed())
            {
                return voice;
            }
        }
        else
        {
            return Failure(L"sfx.native.playback.54cbf609e9", 0);
        }
        result = View(state, changedId);
        return RuntimeOk();
    }
    catch (const std::exception&)
    {
        return Failure(L"sfx.native.playback.5c06120125", 0);
    }
}

// Copies the file under a new id, then decodes the copy. Decoding proves that the file is playable
// before the library mentions it, supplies the duration, and leaves the clip in the cache for the
// first play.
RuntimeResult Session::ImportSoundFile(const SoundEffectsRequest& request, Core::SoundEffects::Command& edit,
                                       ImportedFile& imported)
{
    const std::filesystem::path source = Core::Paths::FromWideText(request.sourcePath);
    const std::wstring extension = LowerExtension(source);
    if (!IsSoundExtension(extension))
    {
        return Failure(L"sfx.native.playback.5aa1c56652", 0);
    }
    // The fresh id also names the file, so two imports of files with the same name do not collide.
    edit.targetId = Core::SoundEffects::NewId(L"sound");
    edit.file = edit.targetId + extension;
    if (edit.name.empty())
    {
        edit.name = source.stem().wstring();
    }
    if (edit.folderId.empty())
    {
        edit.folderId = L"unfiled";
    }
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(source, error);
    if (error || size > kMaximumSoundFileBytes)
    {
        return Failure(L"sfx.native.playback.99cc7b1760", 0);
    }
    const std::filesystem::path target =
        Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects", edit.file});
    // The return value is not tested, because it is false when the folder already exists; the
    // error code tells a real failure.
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
    {
        return Failure(L"sfx.native.playback.8182886aac", 0);
    }
    // Without an overwrite option, an existing target makes the copy fail and is left untouched.
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error) || error)
    {
        return Failure(L"sfx.native.playback.8182886aac.SoundEffectsSession1", 0);
    }
    // From here on the copy is deleted again unless Execute calls Keep, which also covers the
    // decode failure below.
    imported.Hold(target);
    Core::SoundEffects::Sound sound;
    sound.id = edit.targetId;
    sound.name = edit.name;
    sound.folderId = edit.folderId;
    sound.file = edit.file;
    std::shared_ptr<const Audio::AudioClip> clip;
    const CoreResult decoded = PrepareClip(sound, clip);
    if (decoded.Failed())
    {
        return Status(decoded);
    }
    const std::uint64_t perSecond = static_cast<std::uint64_t>(clip->channelCount) * clip->sampleRate;
    // Samples are interleaved, so the rate is multiplied by the channels: 480,000 samples at
    // 48,000 Hz stereo give 480,000 * 1000 / 96,000 = 5000 ms. Multiplying first keeps fractions
    // of a second.
    edit.durationMilliseconds =
        perSecond == 0 ? 0 : static_cast<std::uint32_t>(clip->samples.size() * 1000 / perSecond);
    return RuntimeOk();
}

// Works like ImportSoundFile: checks, copies, then reads the copy as a picture. The pixels are
// thrown away, since the reading serves to prove that the picture can be shown.
RuntimeResult Session::ImportPadImage(const SoundEffectsRequest& request, Core::SoundEffects::Command& edit,
                                      ImportedFile& imported)
{
    const std::filesystem::path source = Core::Paths::FromWideText(request.sourcePath);
    const std::wstring extension = LowerExtension(source);
    if (extension != L".png" && extension != L".jpg" && extension != L".jpeg" && extension != L".webp")
    {
        return Failure(L"sfx.pad.image.error.SoundEffectsSession1", 0);
    }
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(source, error);
    if (error || size == 0 || size > kMaximumPadImageBytes)
    {
        return Failure(L"sfx.pad.image.error.SoundEffectsSession2", 0);
    }
    edit.file = Core::SoundEffects::NewId(L"pad_image") + extension;
    const std::filesystem::path target =
        Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundPadImages", edit.file});
    std::filesystem::create_directories(target.parent_path(), error);
    if (error || !std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error) || error)
    {
        return Failure(L"sfx.pad.image.error.SoundEffectsSession3", 0);
    }
    // Must follow the copy and precede the reading, so that an unreadable picture is deleted
    // again.
    imported.Hold(target);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    if (!ReadPadArtwork(payloadRoot_, target, stopping_, width, height, pixels))
    {
        return Failure(L"sfx.pad.image.error.SoundEffectsSession4", 0);
    }
    return RuntimeOk();
}

// Returns the normal view with the pad's picture added. A pad without a picture is a failure here,
// not an empty picture.
RuntimeResult Session::ReadPadArtworkView(const SoundEffectsRequest& request, const Core::SoundEffects::State& state,
                                          std::wstring& result)
{
    const Core::SoundEffects::Pad* pad = FindPad(state, request.targetId);
    if (pad == nullptr || pad->imageFile.empty())
    {
        return Failure(L"sfx.native.playback.54cbf609e9", 0);
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    if (!ReadPadArtwork(payloadRoot_,
                        Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundPadImages", pad->imageFile}),
                        stopping_, width, height, pixels))
    {
        return Failure(L"sfx.pad.image.error", 0);
    }
    std::wstring view = View(state, {});
    // Reopens the finished object so that the artwork fields can be appended before the closing
    // brace.
    if (!view.empty() && view.back() == L'}')
    {
        view.pop_back();
    }
    const std::string encoded = Core::Security::Base64UrlEncode(std::as_bytes(std::span(pixels)));
    // Base64url text consists of ASCII characters, so widening it one char at a time is correct.
    view += L",\"artworkWidth\":" + std::to_wstring(width) + L",\"artworkHeight\":" + std::to_wstring(height) +
            L",\"artworkBase64\":\"" + std::wstring(encoded.begin(), encoded.end()) + L"\"}";
    result = std::move(view);
    return RuntimeOk();
}

// Returns NotFound through MakeResult instead of Failure, so callers can tell a missing sound from
// a failed read.
RuntimeResult Session::ValidateSoundChoice(const std::wstring& soundId)
{
    Core::SoundEffects::State state;
    if (const CoreResult read = Read(state); read.Failed())
    {
        return Status(read);
    }
    if (Core::SoundEffects::FindSound(state, soundId) != nullptr)
    {
        return RuntimeOk();
    }
    return MakeResult(RuntimeCode::NotFound, UiMessage(L"automation.triggers.action.fadeSoundUnavailable"));
}

// Drops the removed sounds from the cache for all formats and stops their voices. Execute calls it
// before deleting the files.
void Session::ForgetSounds(const std::vector<std::wstring>& soundIds)
{
    {
        std::lock_guard lock(cacheMutex_);
        for (auto entry = cache_.begin(); entry != cache_.end();)
        {
            const bool listed =
                std::any_of(soundIds.begin(), soundIds.end(),
                            [&](const std::wstring& id) { return entry->first.starts_with(id + L":"); });
            entry = listed ? cache_.erase(entry) : std::next(entry);
        }
    }
    // The cache lock is released by now, so it is not held during calls into the graph.
    for (const Audio::AudioClipPlayback& voice : graph_.SoundClipSnapshot())
    {
        if (std::find(soundIds.begin(), soundIds.end(), voice.soundId) != soundIds.end())
        {
            graph_.ControlSoundClip(voice.playbackId, Audio::AudioClipState::Stopped);
        }
    }
}

// Fires when the observed value changes. The first value just sets the starting point: observing
// 5, 5, 6 fires once, at the 6.
void Session::CueSignal::Observe(std::uint64_t value) noexcept
{
    if (cancelled_.load())
    {
        return;
    }
    // A last_ of 0 stands for nothing observed yet, so an observed 0 is stored as 1. As a result 0
    // and 1 count as the same value.
    const std::uint64_t shown = value == 0 ? 1 : value;
    const std::uint64_t previous = last_.exchange(shown);
    if (previous != 0 && previous != shown)
    {
        fired_.store(true);
    }
}

// The caller must hold cueMutex_. Signals are cancelled before the map is cleared, because others
// may still hold them and RunCues may already have collected the cue.
void Session::DropCuesLocked()
{
    for (auto& [key, cue] : cues_)
    {
        cue->signal->Cancel();
    }
    cues_.clear();
}

// Decodes the sound in advance and returns a signal whose firing plays it. Success with an empty
// out means that there is nothing to play, because the sound is unset or missing or transitions
// are switched off.
RuntimeResult Session::PrepareContentCue(const std::wstring& key, const std::wstring& soundId,
                                         std::shared_ptr<CueSignal>& out)
{
    out.reset();
    if (soundId.empty() || !Enabled(true))
    {
        return RuntimeOk();
    }
    CollectionChanged();
    const std::wstring collection = ActiveCollectionStored();
    {
        std::lock_guard lock(cueMutex_);
        // The same sound in the same collection gives back the existing signal, so repeated
        // preparation keeps what the signal has observed so far.
        if (auto found = cues_.find(key);
            found != cues_.end() && found->second->soundId == soundId && found->second->collectionId == collection)
        {
            out = found->second->signal;
            return RuntimeOk();
        }
    }
    // Read from the core directly, as CollectionChanged has already run above.
    Core::SoundEffects::State state;
    if (const CoreResult read = core_.ReadSoundEffects(libraryRoot_.wstring(), state); read.Failed())
    {
        return Status(read);
    }
    const Core::SoundEffects::Sound* sound = Core::SoundEffects::FindSound(state, soundId);
    if (sound == nullptr)
    {
        return RuntimeOk();
    }
    std::shared_ptr<const Audio::AudioClip> clip;
    if (const CoreResult prepared = PrepareClip(*sound, clip); prepared.Failed())
    {
        return Status(prepared);
    }
    // Taken again after decoding, so that other cues can be prepared and fired in the meantime.
    std::lock_guard lock(cueMutex_);
    // Each distinct clip counts once; the cue this one replaces does not count.
    std::set<const Audio::AudioClip*> counted{clip.get()};
    std::uint64_t bytes = ClipBytes(*clip);
    for (const auto& [cueKey, cue] : cues_)
    {
        if (cueKey != key && counted.insert(cue->clip.get()).second)
        {
            bytes += ClipBytes(*cue->clip);
        }
    }
    // Replacing an existing key is allowed even when the map is full. stopping_ is tested under
    // cueMutex_, which Stop takes before it asks the thread to end, so no thread can be started
    // after that.
    if (stopping_.load() || (cues_.size() >= kMaximumCues && !cues_.contains(key)) || bytes > kClipCacheBytes)
    {
        return Failure(L"sfx.native.playback.54cbf609e9", 0);
    }
    auto cue = std::make_shared<PreparedCue>();
    cue->collectionId = collection;
    cue->key = key;
    cue->soundId = soundId;
    cue->voiceId = collection + L":transition:" + key;
    cue->clip = std::move(clip);
    cue->signal = std::make_shared<CueSignal>(key.starts_with(L"source:"));
    if (auto older = cues_.find(key); older != cues_.end())
    {
        // Whoever still holds the older signal can no longer make it fire.
        older->second->signal->Cancel();
    }
    cues_[key] = cue;
    // The thread is started with the first cue, so a session without cues runs none. The flag is
    // protected by cueMutex_.
    if (!cueThreadStarted_)
    {
        cueThread_ = Core::Threading::JoiningThread([this](Core::Threading::StopToken stop) { RunCues(stop); });
        cueThreadStarted_ = true;
    }
    out = cue->signal;
    return RuntimeOk();
}

// The fallback is used when the binding has no entry. An entry whose sound is missing still
// decides, and PrepareContentCue then yields no cue.
RuntimeResult Session::PrepareBindingCue(const std::wstring& key, const std::wstring& binding,
                                         const std::wstring& fallback, std::shared_ptr<CueSignal>& out)
{
    out.reset();
    if (!Enabled(true))
    {
        return RuntimeOk();
    }
    Core::SoundEffects::State state;
    if (const CoreResult read = Read(state); read.Failed())
    {
        return Status(read);
    }
    auto bound = state.transitionSounds.find(binding);
    if (bound == state.transitionSounds.end() && !fallback.empty())
    {
        bound = state.transitionSounds.find(fallback);
    }
    if (bound == state.transitionSounds.end())
    {
        return RuntimeOk();
    }
    return PrepareContentCue(key, bound->second, out);
}

// Drops cues whose origin is gone: "source:" keys that are not in retained, and "trigger:" keys
// whose action no longer exists. Keys with other prefixes stay. Without a domain state no action
// is known, so all trigger cues go.
void Session::RetainContentCues(const std::set<std::wstring>& retained)
{
    std::set<std::wstring> triggerKeys;
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = core_.AcquireDomainState())
    {
        for (const Core::TriggerRecord& trigger : domain->triggers)
        {
            for (const Core::TriggerActionRecord& action : trigger.actions)
            {
                triggerKeys.insert(L"trigger:" + action.id);
            }
        }
    }
    std::lock_guard lock(cueMutex_);
    for (auto cue = cues_.begin(); cue != cues_.end();)
    {
        const std::wstring& key = cue->first;
        const bool stale = (key.starts_with(L"source:") && !retained.contains(key)) ||
                           (!key.starts_with(L"source:") && key.starts_with(L"trigger:") && !triggerKeys.contains(key));
        if (stale)
        {
            cue->second->signal->Cancel();
            // erase returns the following element, which is why the iterator is advanced in the
            // other branch alone.
            cue = cues_.erase(cue);
        }
        else
        {
            ++cue;
        }
    }
}

// Decodes the bound sound and discards the pointer. The gain is the cache entry, which lets a
// later PlayTransition start without decoding, as long as it has not been evicted.
RuntimeResult Session::PrepareTransition(const std::wstring& context)
{
    if (!Enabled(true))
    {
        return RuntimeOk();
    }
    Core::SoundEffects::State state;
    if (const CoreResult read = Read(state); read.Failed())
    {
        return Status(read);
    }
    const auto bound = state.transitionSounds.find(context);
    const Core::SoundEffects::Sound* sound =
        bound == state.transitionSounds.end() ? nullptr : Core::SoundEffects::FindSound(state, bound->second);
    if (sound == nullptr)
    {
        return RuntimeOk();
    }
    std::shared_ptr<const Audio::AudioClip> clip;
    return Status(PrepareClip(*sound, clip));
}

// A failed read gives the same answer as an unbound context: false.
bool Session::HasTransitionSound(const std::wstring& context)
{
    Core::SoundEffects::State state;
    if (!Enabled(true) || Read(state).Failed())
    {
        return false;
    }
    const auto bound = state.transitionSounds.find(context);
    return bound != state.transitionSounds.end() && Core::SoundEffects::FindSound(state, bound->second) != nullptr;
}

// Plays the first of context and fallback that has both an entry and an existing sound. Here,
// unlike in PrepareBindingCue, an entry with a missing sound passes on to the fallback. Finding
// neither is a success without sound.
RuntimeResult Session::PlayTransition(const std::wstring& context, const std::wstring& fallback)
{
    if (!Enabled(true))
    {
        return RuntimeOk();
    }
    Core::SoundEffects::State state;
    if (const CoreResult read = Read(state); read.Failed())
    {
        return Status(read);
    }
    for (const std::wstring* candidate : {&context, &fallback})
    {
        if (candidate->empty())
        {
            continue;
        }
        const auto bound = state.transitionSounds.find(*candidate);
        if (bound != state.transitionSounds.end() && Core::SoundEffects::FindSound(state, bound->second) != nullptr)
        {
            const std::wstring collection = ActiveCollectionStored();
            return Play(state, collection, bound->second, collection + L":transition:" + *candidate, true, false);
        }
    }
    return RuntimeOk();
}

// Serves one family of transition targets: command 19 stores a choice, 18 reads the choice of one
// target, and other numbers list targets and sounds. The collection comes from the request and is
// not compared with the active one. Exceptions pass to the caller, as there is no handler here.
RuntimeResult Session::ExecuteTransitionSound(Core::SoundEffects::TransitionSoundFamily family,
                                              const SoundEffectsRequest& request, std::wstring& result)
{
    Core::SoundEffects::State state;
    if (request.command == 19)
    {
        Core::SoundEffects::Command edit;
        edit.kind = static_cast<std::uint32_t>(Core::SoundEffects::CommandKind::SetTransitionSound);
        edit.collectionId = request.collectionId;
        edit.targetId = request.targetId;
        edit.soundId = request.soundId;
        std::wstring created;
        // Returns the outcome of the edit alone and leaves result as it was.
        return Status(core_.MutateSoundEffects(libraryRoot_.wstring(), edit, state, created, family));
    }
    std::vector<Core::SoundEffects::TransitionSoundTarget> targets;
    if (const CoreResult read = core_.ReadScopedTransitionSounds(libraryRoot_.wstring(), request.collectionId, family,
                                                                 request.targetId, state, targets);
        read.Failed())
    {
        return Status(read);
    }
    std::string document;
    if (request.command == 18)
    {
        // The target must be among those read for this family, so an unknown key fails instead of
        // looking like a target without a sound.
        if (std::none_of(targets.begin(), targets.end(),
                         [&](const auto& target) { return target.key == request.targetId; }))
        {
            return Failure(L"automation.transitionSound.unavailable.SoundEffectsSession.ExecuteTransitionSound", 0);
        }
        const auto bound = state.transitionSounds.find(request.targetId);
        const Core::SoundEffects::Sound* sound =
            bound == state.transitionSounds.end() ? nullptr : Core::SoundEffects::FindSound(state, bound->second);
        // Null fields state that the target exists but has no sound, or one that can no longer be
        // found.
        document = sound == nullptr
                       ? "{\"soundId\":null,\"soundName\":null}"
                       : "{\"soundId\":" + Quoted(sound->id) + ",\"soundName\":" + Quoted(sound->name) + "}";
    }
    else
    {
        document = "{\"targets\":[";
        bool first = true;
        for (const Core::SoundEffects::TransitionSoundTarget& target : targets)
        {
            std::wstring name = UiMessage(target.labelKey);
            if (!target.name.empty())
            {
                name += L" / " + target.name;
            }
            document +=
                (first ? "" : ",") + std::string("{\"id\":") + Quoted(target.key) + ",\"name\":" + Quoted(name) + "}";
            first = false;
        }
        document += "],\"sounds\":[";
        first = true;
        for (const Core::SoundEffects::Sound& sound : state.sounds)
        {
            // Removed sounds stay in the state's list, so they have to be left out of the choices
            // here.
            if (sound.removed)
            {
                continue;
            }
            document += (first ? "" : ",") + std::string("{\"id\":") + Quoted(sound.id) +
                        ",\"name\":" + Quoted(sound.name) + "}";
            first = false;
        }
        document += "]}";
    }
    if (!Core::Text::TryUtf8ToWide(document, result))
    {
        throw std::invalid_argument("Invalid text");
    }
    return RuntimeOk();
}

std::size_t Session::CueCount() const
{
    std::lock_guard lock(cueMutex_);
    return cues_.size();
}

// Body of the cue thread. It gathers fired cues under cueMutex_, plays them without it, and takes
// it again before the next round, because the wait needs it locked.
void Session::RunCues(Core::Threading::StopToken stop)
{
    std::unique_lock lock(cueMutex_);
    while (!stop.StopRequested() && !stopping_.load())
    {
        // Signals set a flag and wake nobody, so the loop polls: every 5 ms while cues exist,
        // which bounds the delay before a cue is noticed, and every 100 ms otherwise.
        const auto wait = cues_.empty() ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5);
        // The condition is about stopping alone, so Stop ends the wait early; in all other cases
        // the full interval passes.
        cueWake_.wait_until(lock, std::chrono::steady_clock::now() + wait,
                            [&] { return stop.StopRequested() || stopping_.load(); });
        if (stop.StopRequested() || stopping_.load())
        {
            break;
        }
        // Holds shared pointers, so a cue and its clip survive if the map drops them while they
        // are being played.
        std::vector<std::shared_ptr<PreparedCue>> fired;
        for (const auto& [key, cue] : cues_)
        {
            if (cue->signal->TakeFired() && fired.size() < kMaximumCues)
            {
                fired.push_back(cue);
            }
        }
        if (fired.empty())
        {
            continue;
        }
        // Needed before playbackMutex_ is taken, since CollectionChanged locks the two in the
        // opposite order.
        lock.unlock();
        for (const std::shared_ptr<PreparedCue>& cue : fired)
        {
            // The setting is read before the lock, so playback control is not held up by a call
            // into the core.
            const bool enabled = Enabled(true);
            std::lock_guard playback(playbackMutex_);
            // Between gathering and playing, the session may have stopped, the cue may have been
            // replaced or the collection changed. Any of these drops the sound silently.
            if (stopping_.load() || cue->signal->Cancelled() || cue->collectionId != activeCollection_ || !enabled)
            {
                continue;
            }
            try
            {
                graph_.PlaySoundClip(std::wstring(kTransitionInputId), cue->voiceId, cue->soundId, cue->clip, false,
                                     1.0f);
            }
            catch (const std::exception&)
            {
                // A failure here has no caller to report to, so it is counted and appears as
                // cueFailures in the view.
                cueFailures_.fetch_add(1);
            }
        }
        // Releases the cues before locking, so clips whose last owner was this list are freed
        // outside the mutex.
        fired.clear();
        lock.lock();
    }
}

// Order matters: stopping_ is set first so decodes and plays give up, then the thread ends, then
// cues, voices and cache go. controlMutex_ makes a second caller wait until the first has
// finished, and its own call then does nothing.
void Session::Stop()
{
    std::lock_guard control(controlMutex_);
    if (stopping_.exchange(true))
    {
        return;
    }
    {
        std::lock_guard lock(cueMutex_);
        cueThread_.RequestStop();
    }
    cueWake_.notify_all();
    // Done without cueMutex_, because RunCues needs that mutex to reach its stop check.
    cueThread_ = Core::Threading::JoiningThread{};
    {
        std::lock_guard lock(cueMutex_);
        DropCuesLocked();
    }
    try
    {
        graph_.StopSoundClips(L"");
    }
    catch (...)
    {
        // A graph that stopped first has no voices left.
    }
    // Waits for a running decode, which gives up through shouldInterrupt. The decoder is released
    // under the lock that PrepareClip uses it with.
    std::lock_guard lock(cacheMutex_);
    cache_.clear();
    ffmpeg_.reset();
}

// Frees just the cache's references: clips held by cues stay ready, and the loaded decoder is
// kept. The next PrepareClip decodes again.
void Session::ClearClipCache()
{
    std::lock_guard lock(cacheMutex_);
    cache_.clear();
}

// Returns a copy made under the lock, since CollectionChanged may replace the string at any
// moment. It must not be called while playbackMutex_ is held.
std::wstring Session::ActiveCollectionStored()
{
    std::lock_guard lock(playbackMutex_);
    return activeCollection_;
}

std::size_t Session::CachedClipCount() const
{
    std::lock_guard lock(cacheMutex_);
    return cache_.size();
}

} // namespace Orvex::Native::Runtime::SoundEffects
