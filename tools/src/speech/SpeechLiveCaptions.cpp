// Live captions: the demand watcher follows the runtime's live-caption demand and
// starts or stops one session; a session's worker reads an output tap of the mixer, cuts
// the samples into chunks, transcribes the chunks that have sound and publishes every
// change of the caption state to the runtime.

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "orvex/runtime/audio.h"
#include "orvex/runtime/runtime.h"
#include "orvex/runtime/speech.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace Orvex::Native::Tools::Speech
{

namespace fs = std::filesystem;

namespace
{

// Shown when a failed start brings no message of its own.
constexpr std::wstring_view kStartFailed = L"Live captions could not start.";

// In these states UpdateLiveCaptionSnapshot drops the caption text, and the demand watcher takes a
// session that still has a worker as ended and starts it anew.
bool IsTerminal(SpeechLiveCaptionState state) noexcept
{
    const auto value = static_cast<std::uint32_t>(state);
    return value == 0 || value == 6 || value == 7;
}

// Copies a null-terminated runtime text, so the result stays valid after the descriptor it came
// from is disposed. Null gives an empty text.
std::wstring WideOf(const OrvexRuntimeChar16* text)
{
    if (text == nullptr)
    {
        return {};
    }
    std::u16string_view view(reinterpret_cast<const char16_t*>(text));
    std::wstring out;
    (void)Core::Text::TryUtf16ToWide(view, out);
    return out;
}

bool IsSpaceOrControl(wchar_t c) noexcept
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring TrimSpace(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimmedView(text, IsSpaceOrControl));
}

// A given name wins; otherwise the index makes one: 0 is "Master", 1 is "Bus A" and 8 is "Bus H".
// StartLiveCaptionsInternal refuses indexes above 8.
std::wstring BusNameFor(std::wstring_view name, std::uint32_t index)
{
    std::wstring trimmed(Core::Text::TrimWideSpace(name));
    if (!trimmed.empty())
    {
        return trimmed;
    }
    if (index == 0)
    {
        return L"Master";
    }
    return std::wstring(L"Bus ") + static_cast<wchar_t>(L'A' + index - 1);
}

// 0 asks for the default of 2000 ms, and shorter chunks are raised to one second: 500 becomes
// 1000, while 3000 stays.
std::uint32_t EffectiveChunkMilliseconds(std::uint32_t value) noexcept
{
    return value == 0 ? 2000 : std::max<std::uint32_t>(value, 1000);
}

// Runtime status code to tool status code; the runtime's own texts are not carried over.
ToolStatus RuntimeStatusToToolStatus(OrvexRuntimeStatus status, std::wstring_view message)
{
    // Indexed by the numeric runtime code, so the order of the entries is fixed by the runtime's
    // codes. A code past the end of the table counts as Unavailable.
    static constexpr ToolStatusCode kCodes[] = {ToolStatusCode::Ok,          ToolStatusCode::InvalidArgument,
                                                ToolStatusCode::Unavailable, ToolStatusCode::Conflict,
                                                ToolStatusCode::NotFound,    ToolStatusCode::Unavailable,
                                                ToolStatusCode::Canceled,    ToolStatusCode::ShuttingDown};
    const std::uint32_t code = static_cast<std::uint32_t>(status.code);
    // Takes over the status: the code is read first, then the status is disposed here, and callers
    // must not dispose it again.
    orvex_runtime_status_dispose(&status);
    const ToolStatusCode mapped = code < std::size(kCodes) ? kCodes[code] : ToolStatusCode::Unavailable;
    if (mapped == ToolStatusCode::Ok)
    {
        return {};
    }
    return MakeToolStatus(mapped, message.empty() ? std::wstring_view(L"Tool operation could not be completed.") : message);
}

} // namespace

// Clamps to -1..1 and scales by 32767 on both sides, so -32768 does not occur. A sample that is
// not a number counts as 1 and gives 32767. With the default rounding mode 0.5 becomes 16383.5 and
// then 16384, the even neighbour.
std::int16_t LiveCaptionSampleToPcm16(float sample) noexcept
{
    float x = std::isnan(sample) ? 1.0f : std::min(sample, 1.0f);
    if (!(x > -1.0f))
    {
        return -32767;
    }
    return static_cast<std::int16_t>(std::nearbyint(static_cast<double>(x) * 32767.0));
}

namespace
{

void Put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Lowest byte first on every machine, as WAV files want it: 44100 is written as 44 AC 00 00.
// ReadLittleEndian in the engine code is its counterpart.
void Put32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The Fast engine reads mono audio only, and a mixer bus is stereo: its chunks are
// folded to one channel, the mean of each frame's samples, before they are written.
std::vector<float> MeanOfChannels(const std::vector<float>& interleaved, std::uint32_t channels)
{
    // One value per frame; samples of an unfinished last frame are left out. The channel count
    // must not be 0, which holds because the worker folds only when there is more than one
    // channel.
    std::vector<float> mono(interleaved.size() / channels);
    for (std::size_t frame = 0; frame < mono.size(); ++frame)
    {
        double sum = 0.0;
        for (std::uint32_t channel = 0; channel < channels; ++channel)
        {
            // The channels of a frame lie side by side: frame 2 of a stereo chunk is made of
            // samples 4 and 5.
            const float sample = interleaved[frame * channels + channel];
            // A value that is not a number is full scale, as the PCM conversion reads it.
            sum += std::isnan(sample) ? 1.0 : static_cast<double>(sample);
        }
        mono[frame] = static_cast<float>(sum / channels);
    }
    return mono;
}

// Writes the samples as a 16-bit PCM WAV file with a 44-byte header. The file is put together in
// memory first and written with one call. An existing file of that name is replaced.
ToolStatus WriteChunkWav(const fs::path& path, const std::vector<float>& samples, std::uint32_t channels,
                         std::uint32_t rate)
{
    if (samples.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.df89db244290f553");
    }
    // At two bytes a sample, 2147483648 samples would take 4294967296 bytes, one more than the
    // 32-bit size field can hold.
    if (samples.size() >= 2147483648ull)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.bb262fadbd630750");
    }
    const fs::path parent = path.parent_path();
    if (!parent.empty())
    {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.26278bf050fbbf35", parent.wstring());
        }
    }
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataSize);
    bytes += "RIFF";
    // The RIFF size counts what follows its own field: the other 36 header bytes and the samples.
    // Two seconds of mono audio at 16 kHz are 64000 bytes of data, so 64036 is written here.
    Put32(bytes, dataSize + 36);
    bytes += "WAVEfmt ";
    // A format chunk of 16 bytes holding format 1 (PCM), channels, rate, bytes per second, bytes
    // per frame and bits. For 48 kHz stereo that is 192000 bytes per second and 4 per frame.
    // ReadWavLayout checks these same fields, so the two have to stay in step.
    Put32(bytes, 16);
    Put16(bytes, 1);
    Put16(bytes, static_cast<std::uint16_t>(channels));
    Put32(bytes, rate);
    Put32(bytes, rate * channels * 2);
    Put16(bytes, static_cast<std::uint16_t>(channels * 2));
    Put16(bytes, 16);
    bytes += "data";
    Put32(bytes, dataSize);
    for (const float sample : samples)
    {
        Put16(bytes, static_cast<std::uint16_t>(LiveCaptionSampleToPcm16(sample)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.ed37a0a0ded0375b", path.wstring());
    }
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.d03196f6f65a0e51", path.wstring());
    }
    return {};
}

} // namespace

// Joins the text lines of the cues with blanks and leaves out empty lines, time lines and lines of
// digits alone. The cue "1", "00:00:00,000 --> 00:00:02,000", "Hello" gives "Hello". A file that
// cannot be opened or is not valid UTF-8 gives an empty text, which the worker treats as no
// recognized speech.
std::wstring CaptionTextFromSrt(const fs::path& srt)
{
    std::ifstream file(srt, std::ios::binary);
    if (!file)
    {
        return {};
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(bytes, text))
    {
        return {};
    }
    std::wstring joined;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
        {
            end = text.size();
        }
        std::wstring_view line(text.data() + start, end - start);
        // Files with CRLF line ends leave a carriage return here. Without this cut an empty line
        // would not look empty, and a cue number would not be digits alone.
        if (!line.empty() && line.back() == L'\r')
        {
            line.remove_suffix(1);
        }
        const bool digits = !line.empty() && line.find_first_not_of(L"0123456789") == std::wstring_view::npos;
        if (!line.empty() && line.find(L"-->") == std::wstring_view::npos && !digits)
        {
            if (!joined.empty())
            {
                joined += L' ';
            }
            joined += line;
        }
        start = end + 1;
    }
    joined = TrimSpace(joined);
    // Markers for audio without speech. They are compared with the whole joined text, so a marker
    // next to real words stays in the caption.
    for (const std::wstring_view silence : {L"[blank_audio]", L"[silence]", L"(silence)"})
    {
        if (TextEqualsOrdinalIgnoreCase(joined, silence))
        {
            return {};
        }
    }
    return joined;
}

// Compares field by field, so both requests must have gone through ResolveLiveCaptionRequest
// first; otherwise a chunk length of 0 and its default of 2000 would count as different.
bool SpeechTranscriptionTool::LiveCaptionRequestsEqual(const SpeechLiveCaptionRequest& lhs,
                                                       const SpeechLiveCaptionRequest& rhs)
{
    return lhs.modelId == rhs.modelId && lhs.language == rhs.language && lhs.audioBusName == rhs.audioBusName &&
           lhs.audioBusIndex == rhs.audioBusIndex && lhs.chunkMilliseconds == rhs.chunkMilliseconds &&
           lhs.tapQueueBlocks == rhs.tapQueueBlocks;
}

// Replaces open fields by the values a session really uses. The watcher resolves the demand anew
// in each cycle, so when the demand names no model, a changed default model in the settings shows
// up as a changed request and restarts the session.
SpeechLiveCaptionRequest SpeechTranscriptionTool::ResolveLiveCaptionRequest(const SpeechLiveCaptionRequest& request) const
{
    SpeechLiveCaptionRequest resolved = request;
    resolved.language = NormalizeLanguage(request.language);
    resolved.audioBusName = BusNameFor(request.audioBusName, request.audioBusIndex);
    if (resolved.modelId.empty())
    {
        resolved.modelId = settings_.SnapshotSettings().defaultSmartModelId;
        if (resolved.modelId.empty())
        {
            resolved.modelId = std::wstring(kBuiltInSmartModelId);
        }
    }
    resolved.chunkMilliseconds = EffectiveChunkMilliseconds(request.chunkMilliseconds);
    resolved.tapQueueBlocks = request.tapQueueBlocks == 0 ? 256 : request.tapQueueBlocks;
    return resolved;
}

// The outcome is dropped on purpose: this runs while a session is ending or failing, where there
// is nothing left to do about a tap that cannot be removed.
void SpeechTranscriptionTool::RemoveOutputTap(const std::u16string& tapId) const noexcept
{
    OrvexRuntimeAudioOutputTapRemoveArgs args{};
    args.size = sizeof(args);
    args.tapId = reinterpret_cast<const OrvexRuntimeChar16*>(tapId.c_str());
    OrvexRuntimeStatus status = orvex_runtime_audio_remove_output_tap(runtime_, &args);
    orvex_runtime_status_dispose(&status);
}

// Checks the request, the model and the engine first, without liveCaptionMutex_, so that readers
// of the state do not wait for file checks. Only then does it take the lock, register the tap and
// start the worker. An equal request while a worker is held returns Ok, a different one Conflict.
// The revision is kept so that RunWatcherCycle can tell whether the demand has changed since.
ToolStatus SpeechTranscriptionTool::StartLiveCaptionsInternal(const SpeechLiveCaptionRequest& request,
                                                              std::uint64_t demandRevision)
{
    const std::wstring language = NormalizeLanguage(request.language);
    if (request.audioBusIndex > 8)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.1410dc81594d21eb");
    }
    const std::wstring busName = BusNameFor(request.audioBusName, request.audioBusIndex);
    if (!DesignatesRuntime(runtime_))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.5da95d80947135da");
    }
    {
        std::lock_guard lock(transcriptionMutex_);
        // File transcription and live captions share transcriptionCancelRequested_, which is
        // cleared further down. Starting beside a running job could wipe out a cancel meant for
        // it, so states 1 to 3 give Conflict.
        const auto state = static_cast<std::uint32_t>(activeTranscription_.state);
        if (state >= 1 && state <= 3)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.554d554bd3cb47ea");
        }
    }
    const SpeechLiveCaptionRequest effective = ResolveLiveCaptionRequest(request);
    const SpeechCatalogModel* model = FindCatalogModel(catalog_(), effective.modelId);
    if (model == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.52f6c7fd0a6d61f8", effective.modelId);
    }
    if (model->engine != SpeechEngine::Fast && model->engine != SpeechEngine::Smart)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.e5e533d59552813d", effective.modelId);
    }
    if (!ModelSupportsLanguage(model->languageCodes, language))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.44dcf99b402cd1c3", effective.modelId);
    }
    const std::optional<fs::path> modelPath = InstalledModelPath(dataRoot_, builtInSmartModelPath_, *model);
    if (!modelPath)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.dc9fe4209ccd3591", effective.modelId);
    }
    const fs::path folder = ResolveDefaultOutputDirectory();
    if (folder.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.4f2320fb165abfc5");
    }
    // The Fast engine has just its runtime to verify; the Smart engine is checked together with
    // the model file and the checksum from the catalog.
    const ToolStatus verified = model->engine == SpeechEngine::Fast
                                    ? VerifyVoskRuntime()
                                    : VerifyWhisperRuntime(*modelPath, model->checksumSha256);
    if (!ToolStatusSucceeded(verified))
    {
        return verified;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.26537ffa809a0a90", folder.wstring());
    }

    // Held until the method returns. The new thread needs this mutex for its first snapshot, so it
    // cannot change the state before liveCaptionWorker_ and the session fields are all set.
    std::lock_guard lock(liveCaptionMutex_);
    // A worker whose thread function has returned is still joinable until it is joined. An ended
    // session therefore also counts as held here, which is why the watcher stops it before it
    // starts another.
    if (liveCaptionWorker_.joinable())
    {
        return LiveCaptionRequestsEqual(effective, activeLiveCaptionRequest_)
                   ? MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.2406fb83636dceef")
                   : MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.SpeechTranscriptionTool.dd9a653f58d3");
    }
    // Gives each session its own tap name and chunk file names. The number is used up even when
    // the registration below fails.
    const std::uint64_t sessionId = nextLiveCaptionSessionId_++;
    const std::wstring tapId = L"tools.speech.live-caption." + std::to_wstring(sessionId);
    const std::u16string tap = RuntimeText(tapId);
    OrvexRuntimeAudioOutputTapRegisterArgs args{};
    args.size = sizeof(args);
    args.tapId = reinterpret_cast<const OrvexRuntimeChar16*>(tap.c_str());
    args.busId = effective.audioBusIndex;
    args.queueDepth = effective.tapQueueBlocks;
    const ToolStatus registered = RuntimeStatusToToolStatus(orvex_runtime_audio_register_output_tap(runtime_, &args),
                                                            L"Live captions could not start audio capture.");
    if (!ToolStatusSucceeded(registered))
    {
        return registered;
    }
    // Both flags may still be set from an earlier stop. Left so, the worker would leave its loop
    // at once or RunVosk would report a cancel on the first chunk. They have to be cleared before
    // the thread starts.
    liveCaptionStopRequested_.store(false);
    transcriptionCancelRequested_.store(false);
    liveCaptions_ = {};
    liveCaptions_.sessionId = sessionId;
    liveCaptions_.state = SpeechLiveCaptionState::Starting;
    liveCaptions_.progressPercent = 5;
    liveCaptions_.audioBusName = effective.audioBusName;
    liveCaptions_.language = effective.language;
    liveCaptions_.message = L"Preparing live-caption audio.";
    liveCaptions_.messageKey = L"native.5bb640021545086c";
    liveCaptions_.active = true;
    activeLiveCaptionRequest_ = effective;
    liveCaptionDemandRevision_ = demandRevision;
    try
    {
        LiveCaptionWorkerArgs worker{sessionId,    tapId,    model->engine, *modelPath,
                                     folder,       language, effective.chunkMilliseconds};
        // The arguments are captured by value, because the thread outlives this block and the
        // local variable with it.
        liveCaptionWorker_ = std::thread([this, worker] { RunLiveCaptionWorkerThread(worker); });
    }
    catch (...)
    {
        // The tap is already registered, but there is no worker that would remove it. Undo it here
        // together with the state set above, so that the next start finds a clean slate.
        RemoveOutputTap(tap);
        liveCaptions_ = {};
        activeLiveCaptionRequest_ = {};
        liveCaptionDemandRevision_ = 0;
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.dea7a7247dcc085e");
    }
    return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.6a300ccb510dc5dd");
}

// Sets the shown state but leaves the session id, the captured frames and the segment count alone.
// It takes liveCaptionMutex_ itself, so callers must not hold it.
void SpeechTranscriptionTool::UpdateLiveCaptionSnapshot(SpeechLiveCaptionState state, std::uint32_t percent,
                                                        std::wstring message, std::wstring detail, bool active,
                                                        std::wstring messageKey)
{
    SpeechLiveCaptionSnapshot copy;
    {
        std::lock_guard lock(liveCaptionMutex_);
        liveCaptions_.state = state;
        liveCaptions_.progressPercent = percent;
        liveCaptions_.message = std::move(message);
        liveCaptions_.detail = std::move(detail);
        liveCaptions_.messageKey = std::move(messageKey);
        if (IsTerminal(state))
        {
            liveCaptions_.captionText.clear();
        }
        liveCaptions_.active = active;
        // The copy lets the publishing happen after the lock is released, so the call into the
        // runtime does not hold up other users of the state.
        copy = liveCaptions_;
    }
    PublishLiveCaptionSnapshot(copy);
}

void SpeechTranscriptionTool::PublishCurrentLiveCaptionSnapshot()
{
    SpeechLiveCaptionSnapshot copy;
    {
        std::lock_guard lock(liveCaptionMutex_);
        copy = liveCaptions_;
    }
    PublishLiveCaptionSnapshot(copy);
}

// ---- the demand watcher ----

void SpeechTranscriptionTool::RunLiveCaptionDemandWatcher() noexcept
{
    // The last failed start, kept across cycles so that RunWatcherCycle can hold back its next
    // try; revision 0 stands for no failure on record.
    std::uint64_t failedRevision = 0;
    std::int64_t failedAt = 0;
    try
    {
        while (!liveCaptionDemandWatcherStop_.load())
        {
            if (!RunWatcherCycle(failedRevision, failedAt))
            {
                return;
            }
            liveCaptionWatcherCycles_.fetch_add(1);
            // Half a second between cycles, slept in 50 steps of 10 ms so that a stop request is
            // noticed within about one step.
            for (int i = 0; i < 50 && !liveCaptionDemandWatcherStop_.load(); ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    catch (...)
    {
        // The loop lies inside the try, so an exception ends the watcher for good. If a stop was
        // already requested, there is nothing to report; otherwise the failure is shown once.
        if (liveCaptionDemandWatcherStop_.load())
        {
            return;
        }
        // Publishing can throw as well, and an exception leaving a noexcept function would end the
        // whole process.
        try
        {
            SpeechLiveCaptionSnapshot copy;
            {
                std::lock_guard lock(liveCaptionMutex_);
                liveCaptions_ = {};
                liveCaptions_.state = SpeechLiveCaptionState::Failed;
                liveCaptions_.message = L"Live captions stopped unexpectedly.";
                liveCaptions_.messageKey = L"native.SpeechTranscriptionTool.22ffe9c07743";
                liveCaptions_.active = false;
                copy = liveCaptions_;
            }
            PublishLiveCaptionSnapshot(copy);
        }
        catch (...)
        {
        }
    }
}

// One cycle; false when the watcher is to end.
bool SpeechTranscriptionTool::RunWatcherCycle(std::uint64_t& failedRevision, std::int64_t& failedAt)
{
    OrvexRuntimeSpeechLiveCaptionDemandDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    OrvexRuntimeStatus status = orvex_runtime_speech_get_live_caption_demand(runtime_, &descriptor);
    const bool queried = status.code == 0;
    orvex_runtime_status_dispose(&status);
    // A query that fails counts as no demand, so it also stops a running session.
    const bool wanted = queried && descriptor.enabled != 0;
    SpeechLiveCaptionRequest request;
    std::uint64_t revision = 0;
    if (wanted)
    {
        // The texts belong to the descriptor and are copied before it is disposed below. Null and
        // 0 are replaced by the defaults here.
        request.modelId = WideOf(descriptor.modelId);
        request.language = descriptor.language == nullptr ? std::wstring(L"auto") : WideOf(descriptor.language);
        request.audioBusName = descriptor.audioBusName == nullptr ? std::wstring(L"Master") : WideOf(descriptor.audioBusName);
        request.audioBusIndex = descriptor.audioBusId;
        request.chunkMilliseconds = descriptor.windowMilliseconds == 0 ? 2000 : descriptor.windowMilliseconds;
        request.tapQueueBlocks = descriptor.tapQueueDepth == 0 ? 256 : descriptor.tapQueueDepth;
        revision = descriptor.generation;
    }
    orvex_runtime_speech_live_caption_demand_descriptor_dispose(&descriptor);

    if (!wanted)
    {
        bool held = false;
        {
            // The lock covers only the look at the worker and is released before the stop, because
            // an ending worker takes the same mutex for its last snapshot.
            std::lock_guard lock(liveCaptionMutex_);
            held = liveCaptionWorker_.joinable();
        }
        if (held)
        {
            (void)StopLiveCaptions();
        }
        return true;
    }
    const SpeechLiveCaptionRequest resolved = ResolveLiveCaptionRequest(request);
    bool held = false;
    bool unchanged = false;
    bool terminal = false;
    {
        std::lock_guard lock(liveCaptionMutex_);
        held = liveCaptionWorker_.joinable();
        // A new revision alone is enough to restart the session, even when the request reads the
        // same as before.
        unchanged = LiveCaptionRequestsEqual(resolved, activeLiveCaptionRequest_) && liveCaptionDemandRevision_ == revision;
        terminal = IsTerminal(liveCaptions_.state);
    }
    // Left running only when all three hold. A session that has ended, or whose demand has
    // changed, is stopped below, which also clears the old worker out of the way of the new start.
    if (held && !terminal && unchanged)
    {
        return true;
    }
    if (held)
    {
        (void)StopLiveCaptions();
    }
    // A nonzero liveCaptionWatcherClock_ takes the place of the monotonic clock, which lets the
    // waiting time below be driven from outside. Both are in nanoseconds.
    const std::int64_t set = liveCaptionWatcherClock_.load();
    const auto now = set != 0 ? set : static_cast<std::int64_t>(Platform::Foundation::MonotonicNanosecondsNow());
    // The same revision is tried again only five seconds after its failed start: at 4999999999 ns
    // it still waits, at 5000000000 ns it goes on. A demand with a new revision does not wait.
    if (failedRevision != 0 && revision == failedRevision && now - failedAt <= 4999999999LL)
    {
        return true;
    }
    const ToolStatus started = StartLiveCaptionsInternal(request, revision);
    if (ToolStatusSucceeded(started))
    {
        failedRevision = 0;
        failedAt = 0;
        return true;
    }
    // While the watcher is being stopped a failed start is not worth showing, so it is neither
    // recorded nor published.
    if (liveCaptionDemandWatcherStop_.load())
    {
        return true;
    }
    failedRevision = revision;
    failedAt = now;
    SpeechLiveCaptionSnapshot copy;
    {
        std::lock_guard lock(liveCaptionMutex_);
        // Starts from an empty snapshot so that nothing of an earlier session shows beside the
        // failure. The bus and language come from the demand, since no session took them over.
        liveCaptions_ = {};
        liveCaptions_.state = SpeechLiveCaptionState::Failed;
        liveCaptions_.audioBusName = request.audioBusName.empty() ? std::wstring(L"Master") : request.audioBusName;
        liveCaptions_.language = request.language.empty() ? std::wstring(L"auto") : request.language;
        if (started.message.empty())
        {
            liveCaptions_.message = std::wstring(kStartFailed);
            liveCaptions_.messageKey = L"native.SpeechTranscriptionTool.e166e3e757fd";
        }
        else
        {
            liveCaptions_.message = started.message;
            liveCaptions_.messageKey = started.messageKey;
        }
        liveCaptions_.detail = started.detail;
        liveCaptions_.active = false;
        copy = liveCaptions_;
    }
    PublishLiveCaptionSnapshot(copy);
    return true;
}

// ---- the capture worker ----

void SpeechTranscriptionTool::RunLiveCaptionWorkerThread(const LiveCaptionWorkerArgs& args) noexcept
{
    // Declared outside the try so that the handlers can name the tap. It is still empty if the
    // conversion itself threw.
    std::u16string tap;
    try
    {
        tap = RuntimeText(args.tapId);
        RunLiveCaptionWorker(args);
    }
    catch (const std::exception&)
    {
        // The worker's own exits remove the tap themselves; an exception skips them, so it is done
        // here. Publishing the failure has its own try, because nothing may leave this noexcept
        // function.
        RemoveOutputTap(tap);
        try
        {
            UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Failed, 0, L"Live captions stopped unexpectedly.", {}, false,
                                      L"native.3e439088e66754be");
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
        RemoveOutputTap(tap);
        try
        {
            UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Failed, 0, L"Live captions stopped unexpectedly.", {}, false,
                                      L"native.SpeechTranscriptionTool.bbc0a834b830");
        }
        catch (...)
        {
        }
    }
}

// Reads the tap until a stop is requested, collects the samples in pending and cuts off a chunk as
// soon as there are enough. A chunk with sound goes through a WAV file, the engine and an SRT file
// before its text becomes the caption. Transcription happens on this same thread, so meanwhile no
// samples are read and new audio has to wait in the tap's queue. The returns in here take the tap
// away; exceptions are left to RunLiveCaptionWorkerThread.
void SpeechTranscriptionTool::RunLiveCaptionWorker(const LiveCaptionWorkerArgs& args)
{
    const std::u16string tap = RuntimeText(args.tapId);
    // With no new audio a caption stays up for the length of one chunk, at least a second.
    const auto expiry = std::chrono::milliseconds(std::max<std::uint32_t>(args.chunkMilliseconds, 1000));
    // Room for one second of 48 kHz stereo, 48000 * 2 samples; it grows below when the runtime has
    // more to hand over.
    std::vector<float> buffer(96000, 0.0f);
    std::vector<float> pending;
    std::uint64_t chunkCounter = 0;
    std::uint64_t totalFrames = 0;
    bool captionShown = false;
    auto captionAt = std::chrono::steady_clock::now();
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;

    // Changes of the shown state made under the lock, published after it.
    const auto setState = [&](SpeechLiveCaptionState state, std::uint32_t percent, const wchar_t* message,
                              const wchar_t* key, bool clearCaption) {
        {
            std::lock_guard lock(liveCaptionMutex_);
            if (clearCaption)
            {
                liveCaptions_.captionText.clear();
            }
            liveCaptions_.state = state;
            liveCaptions_.progressPercent = percent;
            liveCaptions_.capturedFrames = totalFrames;
            liveCaptions_.message = message;
            liveCaptions_.messageKey = key;
            liveCaptions_.detail.clear();
            liveCaptions_.active = true;
        }
        PublishCurrentLiveCaptionSnapshot();
    };

    UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::WaitingForAudio, 10, L"Waiting for audio samples.", {}, true,
                              L"native.4008794943d6bbae");
    while (!liveCaptionStopRequested_.load())
    {
        OrvexRuntimeAudioOutputTapReadArgs read{};
        read.size = sizeof(read);
        read.tapId = reinterpret_cast<const OrvexRuntimeChar16*>(tap.c_str());
        read.samples = buffer.data();
        read.sampleCapacity = static_cast<std::uint32_t>(buffer.size());
        OrvexRuntimeStatus status = orvex_runtime_audio_read_output_tap(runtime_, &read);
        // The read asks for more room than there is: the buffer is made as large as the stated
        // count and the read is repeated at once. The status has to be disposed here, since this
        // path does not reach RuntimeStatusToToolStatus.
        if (status.code == 1 && read.sampleCount > read.sampleCapacity)
        {
            orvex_runtime_status_dispose(&status);
            buffer.assign(read.sampleCount, 0.0f);
            continue;
        }
        const ToolStatus readStatus = RuntimeStatusToToolStatus(status, L"Live captions could not read audio samples.");
        if (!ToolStatusSucceeded(readStatus))
        {
            UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Failed, 0, readStatus.message, readStatus.detail, false,
                                      readStatus.messageKey);
            RemoveOutputTap(tap);
            return;
        }
        // Nothing new in the tap. Only on this path can a shown caption run out; as long as blocks
        // arrive, the next chunk decides what is shown.
        if (read.sampleCount == 0 || read.blockFrames == 0)
        {
            if (captionShown && std::chrono::steady_clock::now() - captionAt >= expiry)
            {
                bool publish = false;
                {
                    std::lock_guard lock(liveCaptionMutex_);
                    // The text may already have been cleared, so publishing is limited to a real
                    // change.
                    if (!liveCaptions_.captionText.empty())
                    {
                        liveCaptions_.captionText.clear();
                        liveCaptions_.state = SpeechLiveCaptionState::WaitingForAudio;
                        liveCaptions_.progressPercent = 10;
                        liveCaptions_.message = L"Waiting for audio samples.";
                        liveCaptions_.messageKey = L"native.SpeechTranscriptionTool.4a57dd424aca";
                        liveCaptions_.detail.clear();
                        liveCaptions_.active = true;
                        publish = true;
                    }
                }
                if (publish)
                {
                    PublishCurrentLiveCaptionSnapshot();
                }
                captionShown = false;
            }
            // Keeps the loop from spinning while the tap is empty.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // The sample count covers all channels, while the frame count added below does not: 480
        // stereo frames bring 960 samples.
        pending.insert(pending.end(), buffer.begin(), buffer.begin() + read.sampleCount);
        totalFrames += read.blockFrames;
        sampleRate = read.sampleRate;
        channels = read.channelCount;
        setState(SpeechLiveCaptionState::Capturing, 35, L"Capturing audio samples for live captions.",
                 L"native.2bd234bfb93ad1b9", false);
        // Counted in samples over all channels: 48000 Hz and 2000 ms give 96000 frames, or 192000
        // samples in stereo. The division is done on frames before the channels are multiplied in,
        // so a chunk ends on a whole frame: 11025 Hz and 1500 ms give 16537 frames and 33074
        // samples.
        const std::size_t chunkSize =
            static_cast<std::size_t>(channels) *
            (static_cast<std::size_t>(sampleRate) * args.chunkMilliseconds / 1000);
        // A chunk size of 0, from a rate or channel count of 0, must not pass, or empty chunks
        // would be cut. What is left over in pending waits for later reads.
        if (chunkSize == 0 || pending.size() < chunkSize)
        {
            continue;
        }
        std::vector<float> chunk(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(chunkSize));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(chunkSize));
        // Samples at or below 1e-6 would become 0 in 16-bit PCM anyway, as 1e-6 * 32767 is about
        // 0.03. Values that are not finite do not count as sound.
        const bool sound = std::any_of(chunk.begin(), chunk.end(),
                                       [](float x) { return std::isfinite(x) && std::fabs(x) > 1e-6f; });
        // A silent chunk is not transcribed. It also takes the old caption down at once, without
        // waiting for the expiry.
        if (!sound)
        {
            setState(SpeechLiveCaptionState::WaitingForAudio, 10, L"Waiting for audio samples.",
                     L"native.SpeechTranscriptionTool.b6637a6f2c5e", true);
            captionShown = false;
            continue;
        }
        ++chunkCounter;
        // Session 3 and its second chunk with sound give "live-caption-3-2", so the files of
        // different chunks do not overwrite each other.
        const std::wstring base =
            L"live-caption-" + std::to_wstring(args.sessionId) + L"-" + std::to_wstring(chunkCounter);
        const fs::path wav = args.outputDirectory / (base + L".stt.wav");
        const fs::path captionBase = args.outputDirectory / (base + L".caption");
        // Must be the name RunWhisper derives from captionBase, because its program picks the
        // output name from that prefix, while RunVosk is given this path directly.
        const fs::path srt = Core::Paths::AppendWideSuffix(captionBase, L".srt");
        UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Transcribing, 70, L"Transcribing live-caption audio.", {},
                                  true, L"native.fd5df779bedd9441");
        // ReadWavLayout refuses more than one channel, so stereo chunks are folded for the Fast
        // engine. The Smart engine gets the chunk with its channels as they are.
        const bool foldToMono = args.engine == SpeechEngine::Fast && channels > 1;
        ToolStatus ran = foldToMono ? WriteChunkWav(wav, MeanOfChannels(chunk, channels), 1, sampleRate)
                                    : WriteChunkWav(wav, chunk, channels, sampleRate);
        if (ToolStatusSucceeded(ran))
        {
            // Job id 0 keeps RunVosk from reporting the progress of a file transcription, which
            // this is not.
            ran = args.engine == SpeechEngine::Fast ? RunVosk(0, args.modelPath, wav, srt)
                                                    : RunWhisper(args.modelPath, wav, captionBase, args.language);
        }
        if (!ToolStatusSucceeded(ran))
        {
            // A stop can make the engine fail in other ways than with Canceled, so the stop flag
            // is asked too, and the session ends as stopped and not as failed.
            if (ran.code == ToolStatusCode::Canceled || liveCaptionStopRequested_.load())
            {
                RemoveOutputTap(tap);
                UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Stopped, 0, L"Live captions stopped.", {}, false,
                                          L"native.SpeechTranscriptionTool.90c044255021");
            }
            else
            {
                UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Failed, 0, ran.message, ran.detail, false,
                                          ran.messageKey);
                RemoveOutputTap(tap);
            }
            return;
        }
        const std::wstring caption = CaptionTextFromSrt(srt);
        {
            std::lock_guard lock(liveCaptionMutex_);
            liveCaptions_.state = SpeechLiveCaptionState::Captioned;
            liveCaptions_.progressPercent = 100;
            liveCaptions_.capturedFrames = totalFrames;
            if (!caption.empty())
            {
                liveCaptions_.captionText = caption;
                // Counts only chunks that gave text; a chunk without recognized speech clears the
                // caption instead.
                ++liveCaptions_.segmentsTranscribed;
                liveCaptions_.message = L"Live caption segment transcribed.";
                liveCaptions_.messageKey = L"native.d804b89d99e17572";
            }
            else
            {
                liveCaptions_.captionText.clear();
                liveCaptions_.message = L"Live caption segment contained no recognized speech.";
                liveCaptions_.messageKey = L"native.533b372d41718ace";
            }
            liveCaptions_.detail.clear();
            liveCaptions_.active = true;
        }
        // The time starts after the transcription, when the caption is about to appear, so a slow
        // engine does not eat into how long it is shown. An empty caption leaves nothing to
        // expire.
        captionShown = !caption.empty();
        captionAt = std::chrono::steady_clock::now();
        PublishCurrentLiveCaptionSnapshot();
        std::error_code ignored;
        // The chunk's files have served their purpose once the text is taken over. A file that
        // cannot be deleted is no reason to end the session.
        fs::remove(wav, ignored);
        fs::remove(srt, ignored);
    }
    // Reached when a stop is requested between two passes of the loop. The tap goes first, so that
    // no capture is left running by the time the session shows as stopped.
    RemoveOutputTap(tap);
    UpdateLiveCaptionSnapshot(SpeechLiveCaptionState::Stopped, 0, L"Live captions stopped.", {}, false,
                              L"native.SpeechTranscriptionTool.3e7b02d6d802");
}

} // namespace Orvex::Native::Tools::Speech
