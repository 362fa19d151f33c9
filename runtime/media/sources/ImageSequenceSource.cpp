/*
 * Plays a numbered run of image files as a source, keeping the list of frame paths and the current
 * index while leaving the drawing to others. Settings are parsed, validated, expanded into a frame
 * list and checked against the first frame's header before an instance takes them over. Show and
 * UpdateSettings do this file work without the lock and then store the result under it, after
 * testing again for destruction. Commands move the index or change the running marks, and time
 * spent inactive is added on the next activation. The factory at the end describes the provider,
 * checks settings and creates instances.
 */
#include "runtime/media/sources/ImageSequenceSource.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/BasicSourceDescriptors.h"
#include "runtime/media/sources/ImageMetadataProbe.h"
#include "runtime/media/sources/ImagePlaybackInstance.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Media::Sources::ImageSequence
{

using Runtime::Providers::SourceProviderCommand;
using Runtime::Providers::SourceProviderHealthSnapshot;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackSnapshot;
using Runtime::Providers::SourceProviderPlaybackState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;
namespace Providers = Runtime::Providers;

namespace
{

// Goes unchanged into the catalog descriptor, but through ToRuntimeSourceProviderCapabilities for
// an instance's identity.
constexpr std::uint32_t kImageSequenceCapabilities = 49;
// Used for the identity, the queue policy and the first track, which therefore report the same
// depth.
constexpr std::uint32_t kImageSequenceQueueDepth = 4;

// A status error counts as no file, so in FindFrames an unreadable entry ends the run just as a
// missing one does.
bool IsRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(path, error)) && !error;
}

// A missing setting, one of another kind and text that cannot be converted all give an empty path,
// which ValidateImageSequenceSourceSettings refuses.
std::filesystem::path PathSetting(const SourceProviderSetting* setting)
{
    if (setting == nullptr ||
        (setting->kind != SourceProviderSettingKind::Text && setting->kind != SourceProviderSettingKind::Path))
    {
        return {};
    }
    try
    {
        return Core::Paths::FromWideText(setting->textValue);
    }
    catch (const std::invalid_argument&)
    {
        return {};
    }
}

// Leaves out untouched when the first setting with this key is absent or not a Boolean, so the
// caller's initial value acts as the default; a later duplicate is not tried.
void ReadBool(const SourceProviderSettings& settings, std::wstring_view key, bool& out)
{
    if (const SourceProviderSetting* setting = FindProviderSetting(settings, key);
        setting != nullptr && setting->kind == SourceProviderSettingKind::Boolean)
    {
        out = setting->boolValue;
    }
}

MediaResult ProbeFirstFrame(const std::filesystem::path& path, ImageSequenceSourceProbe& probe)
{
    probe = {};
    if (path.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.eb62c7e2c4383038");
    }
    ImageSourceFileProbe image;
    if (MediaResult probed = ProbeImageMetadataFile(path, image); probed.Failed())
    {
        return probed;
    }
    // Sequences have their own side limit, tested in addition to the one the header probe applies.
    if (image.width < 1 || image.width > kMaximumImageSequenceSide || image.height < 1 ||
        image.height > kMaximumImageSequenceSide)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.1822758399f9e8ec");
    }
    probe.width = image.width;
    probe.height = image.height;
    // An animated file still counts as a single frame of the sequence.
    probe.frameCount = 1;
    // The width is widened before multiplying: in 32 bits, 32768 x 32768 x 4 would wrap to 0.
    probe.byteSize = image.decodedBytes != 0 ? image.decodedBytes : std::uint64_t{image.width} * image.height * 4;
    return OkMediaResult();
}

// The numbered run from the first frame on: a gap or a missing file ends it.
std::vector<std::filesystem::path> FindFrames(const std::filesystem::path& first)
{
    std::vector<std::filesystem::path> frames;
    const std::wstring stem = first.stem().wstring();
    std::size_t digits = 0;
    // Counts the digits at the end of the stem. For shot_0098.png that is 4, leaving the prefix
    // shot_ and the start number 98; digits elsewhere in the name stay part of the prefix.
    while (digits < stem.size() && Core::Text::IsAsciiDigit(stem[stem.size() - 1 - digits]))
    {
        ++digits;
    }
    // A name without a trailing number cannot be continued, so the file forms a sequence of one
    // frame.
    if (digits == 0)
    {
        if (IsRegularFile(first))
        {
            frames.push_back(first);
        }
        return frames;
    }
    const std::wstring prefix = stem.substr(0, stem.size() - digits);
    std::uint64_t start = 0;
    for (std::size_t index = stem.size() - digits; index < stem.size(); ++index)
    {
        start = start * 10 + static_cast<std::uint64_t>(stem[index] - L'0');
    }
    const std::filesystem::path folder = first.parent_path();
    const std::wstring extension = first.extension().wstring();
    // Offset 0 rebuilds the first file's own name, so the list is empty when that file is missing.
    // Files beyond kMaximumImageSequenceFrames are left out without an error.
    for (std::uint64_t offset = 0; offset < kMaximumImageSequenceFrames; ++offset)
    {
        std::wstring number = std::to_wstring(start + offset);
        // Pads to the width of the first name: 98 becomes 0098, then come 0099 and 0100. A number
        // that outgrows the width is used as it is, so frame9 is followed by frame10.
        if (number.size() < digits)
        {
            number.insert(0, digits - number.size(), L'0');
        }
        std::filesystem::path candidate = folder / (prefix + number + extension);
        if (!IsRegularFile(candidate))
        {
            break;
        }
        frames.push_back(std::move(candidate));
    }
    return frames;
}

// Holds the prepared frames beside the base class's flags. Playing does not move currentIndex_ by
// itself; it changes through showing, hiding, commands, reloaded settings and activation, which
// also applies the hidden clock.
class ImageSequenceSourceProviderInstance final : public ImagePlaybackInstance
{
public:
    // Settings are parsed but not validated here, so an instance can be created with a missing
    // file; Show is where that turns into a failure. The last identity argument, 0, is the audio
    // queue depth.
    ImageSequenceSourceProviderInstance(const Providers::SourceProviderCreateContext& context, ProviderClock clock)
        : ImagePlaybackInstance(context,
                                ProviderIdentity(context.source,
                                                 ToRuntimeSourceProviderCapabilities(kImageSequenceCapabilities),
                                                 kImageSequenceQueueDepth, 0),
                                L"Image Sequence", std::move(clock)),
          parsed_(ParseImageSequenceSettings(context.settings)), loopEnabled_(parsed_.loop)
    {
    }

    // Has to run in this class and not in the base destructor: the guard inside StopWorker
    // computes the state, which may call the ItemCountLocked override and read framePaths_.
    ~ImageSequenceSourceProviderInstance() override { StopWorker(); }

    SourceProviderResult Show() override
    {
        // The copy lets the file work below run without the mutex, so health and snapshot queries
        // do not wait for the disk.
        SourceProviderSettings copy;
        {
            std::lock_guard lock(mutex_);
            copy = settings_;
        }
        PreparedImageSequence prepared;
        SourceProviderResult result = PrepareImageSequenceFromSettings(copy, prepared);
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        // Tested after the file work, because Destroy may have run in the meantime; frames stored
        // now would revive a closed instance.
        if (destroyed_)
        {
            return Destroyed();
        }
        // A failed preparation leaves the earlier frames, settings and shown_ as they were; only
        // phase and health change.
        if (result.Failed())
        {
            MarkFailedLocked(result);
            return result;
        }
        parsed_ = std::move(prepared.settings);
        framePaths_ = std::move(prepared.framePaths);
        naturalWidth_ = prepared.naturalWidth;
        naturalHeight_ = prepared.naturalHeight;
        loopEnabled_ = parsed_.loop;
        shown_ = true;
        // Showing does not start playback: the instance is visible and ready at frame 0 until
        // Activate or a play command.
        active_ = paused_ = ended_ = hiddenClockRunning_ = false;
        currentIndex_ = 0;
        ReadyStepLocked(L"status.5b1c078c62f0d400");
        return Providers::OkProviderResult();
    }

    // Drops the frames, so the next Show searches the folder again, while settings_ and parsed_
    // survive. With nothing shown, active or held, the computed state is Unavailable. A destroyed
    // instance also gets success, but its closed health is kept.
    SourceProviderResult Hide() override
    {
        StopWorker();
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        ended_ = hiddenClockRunning_ = shown_ = active_ = paused_ = false;
        currentIndex_ = 0;
        framePaths_.clear();
        naturalWidth_ = naturalHeight_ = 0;
        if (!destroyed_)
        {
            lifecyclePhase_ = kPhaseInactive;
            idlePlaybackState_ = Providers::kPlaybackReady;
            SetHealthLocked(SourceProviderHealthState::Ready, L"status.c7ba649d6b0408d4");
        }
        return Providers::OkProviderResult();
    }

    SourceProviderResult Activate() override
    {
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        return ActivateLocked();
    }

    SourceProviderResult Deactivate() override
    {
        StopWorker();
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        active_ = paused_ = false;
        // Starts the hidden clock from the current frame. Nothing ticks meanwhile;
        // ApplyHiddenPlaybackClockLocked works out the elapsed frames when the instance is
        // activated again. A sequence that has ended has nothing left to advance.
        if (parsed_.playWhenNotVisible && shown_ && !ended_)
        {
            hiddenClockRunning_ = true;
            hiddenClockStart_ = clock_();
            indexAtHide_ = currentIndex_;
        }
        else
        {
            hiddenClockRunning_ = false;
        }
        if (!destroyed_)
        {
            ReadyStepLocked(L"status.98023cc0d440a1b7");
        }
        return Providers::OkProviderResult();
    }

    // Works in stages: parse and validate, decide under the lock what must be reloaded, read files
    // without it, then lock again and commit. A failure at any stage returns before settings_,
    // parsed_ and the frames are replaced, so the previous sequence remains.
    SourceProviderResult UpdateSettings(const SourceProviderSettings& newSettings,
                                        const Providers::SourceProviderRuntimeRenderContext&) override
    {
        ImageSequenceSourceSettings parsed = ParseImageSequenceSettings(newSettings);
        if (MediaResult checked = ValidateImageSequenceSourceSettings(parsed); checked.Failed())
        {
            SourceProviderResult failure = FromMediaResult(checked);
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            if (!destroyed_)
            {
                MarkFailedLocked(failure);
            }
            return failure;
        }
        bool reprepare = false;
        bool restart = false;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_)
            {
                return Destroyed();
            }
            // Only a new first path, or a shown instance without frames, causes a reload. A
            // changed rate or loop keeps the list and the index, and files added to the folder
            // meanwhile are not noticed.
            reprepare = parsed.firstFramePath != parsed_.firstFramePath || (shown_ && framePaths_.empty());
            restart = shown_ && reprepare;
        }
        PreparedImageSequence prepared;
        if (reprepare)
        {
            SourceProviderResult result = PrepareImageSequenceFromSettings(newSettings, prepared);
            if (result.Failed())
            {
                std::lock_guard lock(mutex_);
                const PlaybackObservation observe = ObserveLocked(true);
                if (!destroyed_)
                {
                    MarkFailedLocked(result);
                }
                return result;
            }
            parsed = prepared.settings;
        }
        // Clears active_ before the commit, which then goes through the ready branch and ends in
        // StartWorkerLocked.
        if (restart)
        {
            StopWorker();
        }
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        // The lock was released during the file work, so the earlier answer about destruction no
        // longer counts.
        if (destroyed_)
        {
            return Destroyed();
        }
        settings_ = newSettings;
        parsed_ = std::move(parsed);
        loopEnabled_ = parsed_.loop;
        if (reprepare)
        {
            framePaths_ = std::move(prepared.framePaths);
            naturalWidth_ = prepared.naturalWidth;
            naturalHeight_ = prepared.naturalHeight;
            currentIndex_ = 0;
            ended_ = hiddenClockRunning_ = paused_ = false;
        }
        else if (loopEnabled_)
        {
            ended_ = false;
        }
        // Replaces a Stopped left by the stop command, which would otherwise still be reported in
        // the ready phase.
        idlePlaybackState_ = Providers::kPlaybackReady;
        if (!reprepare && active_)
        {
            // Keeps a paused instance paused through a settings change that needs no reload.
            lifecyclePhase_ = paused_ ? kPhasePaused : kPhaseRunning;
            SetHealthLocked(SourceProviderHealthState::Live, L"status.76625a59bdfb8a66");
        }
        else
        {
            lifecyclePhase_ = shown_ ? kPhaseReady : kPhaseInactive;
            SetHealthLocked(shown_ ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready,
                            reprepare ? L"status.ImageSequenceSourceProviders.ee7c787e33db"
                                      : L"status.76625a59bdfb8a66");
        }
        // shown_ is read again, since Hide may have run after restart was decided. A shown
        // instance whose frames were reloaded starts playing from frame 0, even if it was paused
        // or inactive before.
        if (restart && shown_)
        {
            return StartWorkerLocked(L"Image Sequence settings updated.");
        }
        return Providers::OkProviderResult();
    }

    // Dispatches on numeric kinds: 100 toggles play and pause, 130 plays, 131 pauses, 101
    // restarts, 102 stops, 105 toggles the loop, 132 and 133 step forward and back, 134 selects a
    // frame. Any other kind is refused by UnsupportedCommand.
    SourceProviderResult ExecuteCommand(const SourceProviderCommand& command) override
    {
        switch (command.kind)
        {
        case 100:
        case 130:
            return PlayCommand(command.kind == 100);
        case 101:
        {
            StopWorker();
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            if (destroyed_)
            {
                return Destroyed();
            }
            if (!shown_)
            {
                return ProviderFailure(1, L"Image Sequence provider must be showing before restart.");
            }
            // Rewinds before the worker marks are set, and clears ended_, which would otherwise
            // hide the Running phase from the published state.
            currentIndex_ = 0;
            ended_ = hiddenClockRunning_ = false;
            return StartWorkerLocked(L"Image Sequence playback restarted.");
        }
        case 102:
        {
            StopWorker();
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            if (destroyed_)
            {
                return Destroyed();
            }
            currentIndex_ = 0;
            ended_ = hiddenClockRunning_ = false;
            // The ready phase makes ComputeStateLocked return the idle state, and this is the one
            // place that sets it to Stopped. Frames and shown_ stay, so a play command can start
            // again; a hidden instance keeps its phase and health.
            if (shown_)
            {
                lifecyclePhase_ = kPhaseReady;
                idlePlaybackState_ = Providers::kPlaybackStopped;
                SetHealthLocked(SourceProviderHealthState::Visible, L"status.2e790dbd7c88f0f1");
            }
            return Providers::OkProviderResult();
        }
        case 105:
        {
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            if (destroyed_)
            {
                return Destroyed();
            }
            if (!shown_)
            {
                return ProviderFailure(1, L"Image Sequence provider must be showing before loop can be toggled.");
            }
            const bool wasLooping = loopEnabled_;
            loopEnabled_ = !wasLooping;
            // The choice is written to all three places, because Show parses settings_ again and
            // would otherwise bring back the old loop value.
            parsed_.loop = loopEnabled_;
            WriteLoopSetting(settings_, loopEnabled_);
            // Switching the loop on clears the end mark, as wasLooping is then false; switching it
            // off leaves the mark as it was.
            ended_ = ended_ && wasLooping;
            idlePlaybackState_ = Providers::kPlaybackReady;
            SetHealthLocked(active_ ? SourceProviderHealthState::Live : SourceProviderHealthState::Visible,
                            wasLooping ? L"status.b9d427e5642d4300" : L"status.f08ed8ed09c16cc5");
            return Providers::OkProviderResult();
        }
        case 131:
            return Pause(L"native.6dab9f8dddf41174", L"status.ImageSequenceSourceProviders.f3f2b3874884");
        case 132:
            return StepManualFrame(+1);
        case 133:
            return StepManualFrame(-1);
        case 134:
            // position1 is taken as a zero-based frame index.
            return SelectFrame(command.position1);
        default:
            return UnsupportedCommand();
        }
    }

    // Returns false and leaves the snapshot untouched when the instance is hidden, inactive and
    // without frames.
    bool TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot& snapshot) const override
    {
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(false);
        if (!shown_ && !active_ && framePaths_.empty())
        {
            return false;
        }
        // Frames or a shown instance exist only after validation, so the rate is between 1 and 120
        // here and the division inside is defined. The call resets the whole snapshot, so the
        // fields below must be set after it.
        FillSnapshotLocked(snapshot, FrameDurationNanoseconds(parsed_.frameRate));
        snapshot.loop = loopEnabled_;
        snapshot.naturalWidth = naturalWidth_;
        snapshot.naturalHeight = naturalHeight_;
        return true;
    }

private:
    std::size_t ItemCountLocked() const override { return framePaths_.size(); }
    void ReleaseItemsLocked() override
    {
        framePaths_.clear();
        naturalWidth_ = naturalHeight_ = 0;
    }

    // Turns hidden time into frames. At 30 frames per second, 0.5 s gives 15; hidden at index 4 of
    // 10 frames, that reaches 19. With looping the index becomes 19 % 10 = 9; without it the index
    // stops at 10, one past the last frame, and ended_ is set.
    void ApplyHiddenPlaybackClockLocked(std::int64_t now)
    {
        if (hiddenClockRunning_ && !framePaths_.empty())
        {
            const double seconds = static_cast<double>(now - hiddenClockStart_) / 1e9;
            const double frames = std::floor(seconds * parsed_.frameRate);
            // A clock that went back gives a negative count, which must not be cast to an unsigned
            // type; it counts as no progress.
            const std::uint64_t elapsed = frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
            const std::uint64_t count = framePaths_.size();
            if (loopEnabled_)
            {
                currentIndex_ = (indexAtHide_ + elapsed) % count;
                ended_ = false;
            }
            else
            {
                const std::uint64_t reached = indexAtHide_ + elapsed;
                currentIndex_ = std::min(count, reached);
                ended_ = reached >= count;
            }
        }
        // Cleared in every case, so the same hidden stretch is not added twice.
        hiddenClockRunning_ = false;
    }

    SourceProviderResult ActivateLocked()
    {
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_)
        {
            return ProviderFailure(1, L"Image Sequence source provider must be shown before activation.");
        }
        if (framePaths_.empty())
        {
            SourceProviderResult failure = ProviderFailure(1, L"Image Sequence source provider has no frames.");
            MarkFailedLocked(failure);
            return failure;
        }
        // A restart on activation throws the hidden time away, and a sequence already ended begins
        // anew. Otherwise the hidden clock is applied and may itself set ended_, in which case the
        // published state is Ended although the instance is active.
        if (parsed_.restartPlaybackWhenActive || ended_)
        {
            currentIndex_ = 0;
            ended_ = hiddenClockRunning_ = false;
        }
        else
        {
            ApplyHiddenPlaybackClockLocked(clock_());
        }
        return StartWorkerLocked(L"Image Sequence playback active.");
    }

    // Serves both play commands: while active, the toggling one flips the pause and the plain one
    // clears it. An inactive instance goes through Activate, so restartPlaybackWhenActive also
    // decides whether a play command begins at frame 0.
    SourceProviderResult PlayCommand(bool toggles)
    {
        {
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            if (destroyed_)
            {
                return Destroyed();
            }
            if (!shown_)
            {
                return ProviderFailure(1, toggles ? L"Image Sequence provider must be showing before play/pause."
                                                  : L"Image Sequence provider must be showing before play.");
            }
            if (active_)
            {
                paused_ = toggles ? !paused_ : false;
                lifecyclePhase_ = paused_ ? kPhasePaused : kPhaseRunning;
                idlePlaybackState_ = Providers::kPlaybackReady;
                SetHealthLocked(SourceProviderHealthState::Live,
                                toggles ? (paused_ ? L"status.1efac21309e01595" : L"status.35ffb5eb8ed7c947")
                                        : L"status.ImageSequenceSourceProviders.4cd23473aad0");
                return Providers::OkProviderResult();
            }
        }
        // Called after the inner scope has released the guard and the lock; Activate tests
        // destruction and visibility again, as another thread may have come between.
        return Activate();
    }

    SourceProviderResult StepManualFrame(int delta)
    {
        // Stepping by hand takes the instance out of playback: it ends up ready and inactive, and
        // a play command is needed to continue.
        StopWorker();
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_)
        {
            return ProviderFailure(1, L"Image Sequence provider must be showing before manual frame stepping.");
        }
        if (framePaths_.empty())
        {
            return ProviderFailure(1, L"Image Sequence provider has no frames.");
        }
        const std::uint64_t last = framePaths_.size() - 1;
        // The index can equal the frame count after hidden playback ran out, so it is first
        // brought back to the last frame. With 5 frames, a step forward from 4 gives 0 when
        // looping and 4 otherwise; a step back from 0 gives 4 or 0.
        std::uint64_t index = std::min(currentIndex_, last);
        if (delta > 0)
        {
            index = index < last ? index + 1 : (loopEnabled_ ? 0 : last);
        }
        else
        {
            index = index > 0 ? index - 1 : (loopEnabled_ ? last : 0);
        }
        currentIndex_ = index;
        ended_ = paused_ = false;
        ReadyStepLocked(L"status.bda1433e9fcf38be");
        return Providers::OkProviderResult();
    }

    SourceProviderResult SelectFrame(std::int64_t index)
    {
        StopWorker();
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_)
        {
            return ProviderFailure(1, L"Image Sequence provider must be showing before manual frame selection.");
        }
        if (framePaths_.empty())
        {
            return ProviderFailure(1, L"Image Sequence provider has no frames.");
        }
        // The sign is tested first, since a negative index cast to unsigned would turn into a huge
        // number. With 5 frames, 0 to 4 are accepted and 5 is refused, not clamped.
        if (index < 0 || static_cast<std::uint64_t>(index) >= framePaths_.size())
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.f01d1287824c26ed");
        }
        currentIndex_ = static_cast<std::uint64_t>(index);
        // Stopping the hidden clock keeps the next activation from moving on from the chosen frame
        // by time that passed before.
        ended_ = hiddenClockRunning_ = paused_ = false;
        ReadyStepLocked(L"status.ImageSequenceSourceProviders.a9df6bb4e270");
        return Providers::OkProviderResult();
    }

    // The settings in effect; replaced only by a successful Show or UpdateSettings, apart from the
    // loop toggle.
    ImageSequenceSourceSettings parsed_;
    std::vector<std::filesystem::path> framePaths_;
    // Size of the first frame alone; both are 0 while no frames are held.
    std::uint32_t naturalWidth_ = 0;
    std::uint32_t naturalHeight_ = 0;
    // Kept equal to parsed_.loop wherever either changes.
    bool loopEnabled_ = true;
};

} // namespace

// Judges nothing: an absent setting or one of the wrong kind leaves the struct's initial value,
// and an out-of-range rate is passed on for validation to refuse.
ImageSequenceSourceSettings ParseImageSequenceSettings(const SourceProviderSettings& settings)
{
    ImageSequenceSourceSettings parsed;
    parsed.firstFramePath = PathSetting(FindProviderSetting(settings, L"firstFramePath"));
    if (const SourceProviderSetting* rate = FindProviderSetting(settings, L"frameRate"))
    {
        // Whole-number rates are accepted as well, so 30 stored as Int64 and 30.0 stored as Double
        // mean the same.
        if (rate->kind == SourceProviderSettingKind::Int64)
        {
            parsed.frameRate = static_cast<double>(rate->intValue);
        }
        else if (rate->kind == SourceProviderSettingKind::Double)
        {
            parsed.frameRate = rate->doubleValue;
        }
    }
    ReadBool(settings, L"loop", parsed.loop);
    ReadBool(settings, L"restartPlaybackWhenActive", parsed.restartPlaybackWhenActive);
    ReadBool(settings, L"playWhenNotVisible", parsed.playWhenNotVisible);
    ReadBool(settings, L"showNothingWhenPlaybackEnds", parsed.showNothingWhenPlaybackEnds);
    return parsed;
}

MediaResult ValidateImageSequenceSourceSettings(const ImageSequenceSourceSettings& settings)
{
    if (settings.firstFramePath.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.27e18a3d8d6135d6");
    }
    std::error_code error;
    // One status query answers both tests below, so they judge the same moment: a missing path is
    // NotFound, a directory is InvalidArgument.
    const std::filesystem::file_status status = std::filesystem::status(settings.firstFramePath, error);
    if (error || !std::filesystem::exists(status))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.79db62aabb30c9d3");
    }
    if (!std::filesystem::is_regular_file(status))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.5d0e9e06cc96c681");
    }
    // The finite test is needed for NaN, which compares false with both limits and would pass the
    // range. The limits 1 and 120 are themselves allowed.
    if (!std::isfinite(settings.frameRate) || settings.frameRate < 1.0 || settings.frameRate > 120.0)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.d8519066b52fe43d");
    }
    return OkMediaResult();
}

MediaResult ProbeImageSequenceSourceFile(const std::filesystem::path& firstFramePath, ImageSequenceSourceProbe& probe)
{
    probe = {};
    // Only the path is filled in, so the rate test runs against the struct's initial value.
    ImageSequenceSourceSettings settings;
    settings.firstFramePath = firstFramePath;
    if (MediaResult checked = ValidateImageSequenceSourceSettings(settings); checked.Failed())
    {
        return checked;
    }
    return ProbeFirstFrame(firstFramePath, probe);
}

// Touches nothing but its arguments, which is why instances can call it without their lock. After
// a failure prepared may be partly filled and must not be used.
SourceProviderResult PrepareImageSequenceFromSettings(const SourceProviderSettings& settings,
                                                      PreparedImageSequence& prepared)
{
    prepared = {};
    prepared.settings = ParseImageSequenceSettings(settings);
    if (MediaResult checked = ValidateImageSequenceSourceSettings(prepared.settings); checked.Failed())
    {
        return FromMediaResult(checked);
    }
    prepared.framePaths = FindFrames(prepared.settings.firstFramePath);
    // The first file passed validation but can vanish before the scan, so an empty list is still
    // possible.
    if (prepared.framePaths.empty())
    {
        return Providers::MakeLocalizedProviderResult(1, L"native.ImageSequenceSourceProviders.6f22256c4f3c");
    }
    ImageSequenceSourceProbe probe;
    // Only the first frame's header is read; the size and format of the others are not compared
    // with it.
    if (MediaResult probed = ProbeFirstFrame(prepared.framePaths.front(), probe); probed.Failed())
    {
        return FromMediaResult(probed);
    }
    prepared.naturalWidth = probe.width;
    prepared.naturalHeight = probe.height;
    // Counts one picture, unlike byteSize, which can cover several for an animated file. A 1920 x
    // 1080 frame takes 8294400 bytes.
    const std::uint64_t bytes = std::uint64_t{probe.width} * probe.height * 4;
    if (bytes == 0 || bytes > kMaximumImageSequenceFrameBytes)
    {
        return Providers::MakeLocalizedProviderResult(1, L"native.0d5bdee9e666549e");
    }
    return Providers::OkProviderResult();
}

MediaProviderDescriptor BuildImageSequenceSourceDescriptor()
{
    MediaProviderDescriptor descriptor =
        BuildBasicVideoDescriptor(std::wstring(kImageSequenceSourceProviderKey), L"Image Sequence", L"ImageSequence",
                                  MediaProviderKind::ImageSequence, 24, 1920, 1080);
    descriptor.capabilities = kImageSequenceCapabilities;
    descriptor.queuePolicy.videoQueueDepth = kImageSequenceQueueDepth;
    // Relies on the basic video descriptor having at least one track, since front() on an empty
    // list is undefined.
    descriptor.tracks.front().queueDepth = kImageSequenceQueueDepth;
    return descriptor;
}

ImageSequenceSourceProviderFactory::ImageSequenceSourceProviderFactory(ProviderClock clock) : clock_(std::move(clock))
{
}

// The keys must match those in ParseImageSequenceSettings exactly. Parsing does not consult these
// defaults but falls back to the initial values of ImageSequenceSourceSettings, so a changed
// default needs a look at both.
Providers::SourceProviderCatalogEntry ImageSequenceSourceProviderFactory::DescribeProvider() const
{
    Providers::SourceProviderCatalogEntry entry = BuildSourceProviderCatalogEntry(BuildImageSequenceSourceDescriptor());
    AddPathDefault(entry.defaultSettings, L"firstFramePath", {});
    AddDoubleDefault(entry.defaultSettings, L"frameRate", 30.0);
    AddBoolDefault(entry.defaultSettings, L"loop", true);
    AddBoolDefault(entry.defaultSettings, L"restartPlaybackWhenActive", true);
    AddBoolDefault(entry.defaultSettings, L"playWhenNotVisible", true);
    AddBoolDefault(entry.defaultSettings, L"showNothingWhenPlaybackEnds", false);
    return entry;
}

// Checks the path and the rate without opening the image, so a regular file that is no image
// passes here and fails in Show.
SourceProviderResult
ImageSequenceSourceProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    return FromMediaResult(ValidateImageSequenceSourceSettings(ParseImageSequenceSettings(context.settings)));
}

// Each instance gets its own copy of the clock function. Creation throws when the source id or
// provider key cannot be converted to UTF-16.
std::unique_ptr<Providers::ISourceProviderInstance>
ImageSequenceSourceProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<ImageSequenceSourceProviderInstance>(context, clock_);
}

// No clock is passed, so instances from this factory run on its default one.
SourceProviderResult RegisterImageSequenceSourceProviders(Providers::SourceProviderCatalog& catalog)
{
    return catalog.RegisterProvider(std::make_shared<ImageSequenceSourceProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::ImageSequence
