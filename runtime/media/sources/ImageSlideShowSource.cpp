/*
 * Turns a list of image files and folders into a slide show source and keeps its position, pause
 * and end state. Settings are parsed leniently, validated, expanded into a flat list of slide
 * paths, and checked against the render context and the transition preset. Show and UpdateSettings
 * both run that chain without holding the mutex, then apply its result under the lock. Activate
 * and the play commands start the worker over that list, while manual commands move the index
 * themselves. The source must be shown before it is activated, and Hide drops the list, so the
 * next Show builds it afresh.
 */
#include "runtime/media/sources/ImageSlideShowSource.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/WideClasses.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/BasicSourceDescriptors.h"
#include "runtime/media/sources/ImagePlaybackInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <system_error>

namespace Orvex::Native::Media::Sources::ImageSlideShow
{

namespace Providers = Runtime::Providers;
using Providers::SourceProviderCommand;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderPlaybackSnapshot;
using Providers::SourceProviderResult;
using Providers::SourceProviderSetting;
using Providers::SourceProviderSettingKind;
using Providers::SourceProviderSettings;

namespace
{

// Shared by the catalog descriptor and by the identity each instance reports, as is the queue
// depth below, so the two cannot drift apart.
constexpr std::uint32_t kImageSlideShowCapabilities = 113;
constexpr std::uint32_t kImageSlideShowQueueDepth = 4;
// In milliseconds, so one hour. It bounds both the slide time and the transition speed.
constexpr std::int64_t kMaximumSlideTime = 3'600'000;
// A fixed seed makes every instance draw the same sequence of random slides, so a run can be
// repeated.
constexpr std::uint32_t kRandomSeed = 0x4F525645; // "ORVE"

// Separates "not given" from "given but empty": a missing setting or one of another kind yields
// none, so the caller's fallback applies, while an empty text comes back as an empty string.
std::optional<std::wstring> TextOf(const SourceProviderSetting* setting)
{
    if (setting == nullptr ||
        (setting->kind != SourceProviderSettingKind::Text && setting->kind != SourceProviderSettingKind::Path))
    {
        return std::nullopt;
    }
    return setting->textValue;
}

// The index of the lowered text among `names`, or none.
std::optional<std::uint32_t> Choice(const SourceProviderSettings& settings, std::wstring_view key,
                                    std::wstring_view fallback, std::initializer_list<std::wstring_view> names)
{
    // The fallback goes through the same search as a real value, so an absent setting yields the
    // fallback's index. Only a text that is present but not listed ends as none, which lets the
    // caller tell a misspelling from an omission.
    const std::wstring text = Core::Text::AsciiLowered(TextOf(FindProviderSetting(settings, key)).value_or(std::wstring(fallback)));
    std::uint32_t index = 0;
    for (const std::wstring_view name : names)
    {
        if (text == name)
        {
            // The position is stored as the setting's value, so the order of the names at each
            // call must match the constants the rest of the code compares with.
            return index;
        }
        ++index;
    }
    return std::nullopt;
}

// Int64 or Double, rounded half away from zero; out of the int32 range: none.
std::optional<std::int32_t> WholeNumber(const SourceProviderSetting* setting)
{
    if (setting == nullptr)
    {
        return std::nullopt;
    }
    double value = 0;
    if (setting->kind == SourceProviderSettingKind::Int64)
    {
        value = static_cast<double>(setting->intValue);
    }
    else if (setting->kind == SourceProviderSettingKind::Double)
    {
        value = setting->doubleValue;
    }
    else
    {
        return std::nullopt;
    }
    // NaN has to be stopped here: both range comparisons below are false for it, and it would
    // reach the integer cast, whose result would be undefined.
    if (!std::isfinite(value))
    {
        return std::nullopt;
    }
    // Rounding comes before the range test, so the value tested is exactly the value cast. For
    // example, 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = std::round(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

// Reduces every unusable item (missing, wrong kind, empty, or text that cannot be converted) to an
// empty path, so the parser has a single case to skip.
std::filesystem::path ItemPath(const SourceProviderSetting* setting)
{
    const std::optional<std::wstring> text = TextOf(setting);
    if (!text || text->empty())
    {
        return {};
    }
    try
    {
        return Core::Paths::FromWideText(*text);
    }
    catch (const std::invalid_argument&)
    {
        return {};
    }
}

// Judges by the extension alone, without regard to ASCII case, and never opens the file. A file
// named just ".png" has no extension in std::filesystem terms and is refused.
bool IsSupportedImagePath(const std::filesystem::path& path)
{
    const std::wstring extension = Core::Text::AsciiLowered(path.extension().wstring());
    for (const wchar_t* known : {L".bmp", L".tga", L".gif", L".jpeg", L".jpg", L".jxr", L".png", L".webp"})
    {
        if (extension == known)
        {
            return true;
        }
    }
    return false;
}

// Accepts # followed by six or eight hex digits: "#1A2B3C" passes, while "#FFF" and "1A2B3C" do
// not.
bool IsHexColorText(std::wstring_view text)
{
    if (text.empty() || text.front() != L'#' || (text.size() != 7 && text.size() != 9))
    {
        return false;
    }
    return std::all_of(text.begin() + 1, text.end(), [](wchar_t c) { return Core::Text::IsAsciiHexDigit(c); });
}

MediaResult Invalid(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

// Appends the recognised image files of one folder, in lower-cased name order.
MediaResult AppendFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& slides)
{
    std::error_code error;
    // Lists this folder's own entries and does not descend; subfolders are dropped later by the
    // regular-file test.
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
    {
        return Invalid(L"native.3ee6d0015b13dc53");
    }
    std::vector<std::pair<std::wstring, std::filesystem::path>> found;
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error))
    {
        if (error)
        {
            return Invalid(L"native.c71c2af1beaf47e2");
        }
        // The entry's own type is read first, and the link is followed only when that type is a
        // symlink or unknown. A link to an image file therefore counts as a slide.
        std::filesystem::file_status status = entries->symlink_status(error);
        if (!error && (status.type() == std::filesystem::file_type::symlink ||
                       status.type() == std::filesystem::file_type::unknown))
        {
            status = entries->status(error);
        }
        if (error)
        {
            return Invalid(L"native.34d0816d7f48d437");
        }
        if (std::filesystem::is_regular_file(status) && IsSupportedImagePath(entries->path()))
        {
            found.emplace_back(Core::Text::AsciiLowered(entries->path().filename().wstring()), entries->path());
        }
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // its inner check can run. Without this test a partly read folder would pass as complete.
    if (error)
    {
        return Invalid(L"native.c71c2af1beaf47e2");
    }
    // Directory order is unspecified, so sorting makes playback repeatable. The order is by text,
    // not by number: slide10.png comes before slide2.png. Names that differ only in ASCII case
    // compare equal and have no fixed order between them.
    std::sort(found.begin(), found.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    for (auto& [name, path] : found)
    {
        slides.push_back(std::move(path));
    }
    return OkMediaResult();
}

// Adds the slide list and its rules to the shared playback base. Methods whose names end in Locked
// expect mutex_ to be held by the caller. StopWorker is the opposite: it is called with the mutex
// free throughout the class, because waiting for a worker that itself needs mutex_ would never
// end.
class ImageSlideShowSourceProviderInstance final : public ImagePlaybackInstance
{
public:
    // Only parses the settings; nothing is validated or read from disk until Show or
    // UpdateSettings. Until then parsed_ may hold out-of-range values, such as a slide time of 0,
    // and the slide list is empty.
    ImageSlideShowSourceProviderInstance(const Providers::SourceProviderCreateContext& context, ProviderClock clock)
        : ImagePlaybackInstance(context,
                                ProviderIdentity(context.source,
                                                 ToRuntimeSourceProviderCapabilities(kImageSlideShowCapabilities),
                                                 kImageSlideShowQueueDepth, 0),
                                L"Image Slide Show", std::move(clock)),
          parsed_(ParseImageSlideShowSettings(context.settings)), renderContext_(context.renderContext),
          presets_(context.transitionPresetSource), random_(kRandomSeed)
    {
    }

    // The worker has to stop here and not in the base destructor, since slidePaths_ and the
    // overrides of this class are gone by the time the base destructor runs.
    ~ImageSlideShowSourceProviderInstance() override { StopWorker(); }

    // Rebuilds the slide list from the stored settings on each call, so files added to a folder
    // since the last Show are picked up. Playback does not start here: the source is left ready at
    // slide 0 until Activate or a play command.
    SourceProviderResult Show() override
    {
        SourceProviderSettings settings;
        Providers::SourceProviderRuntimeRenderContext context;
        {
            // Copies the inputs and lets go of the mutex, because the preparation below reads the
            // file system and would otherwise hold up everyone else who needs the lock.
            std::lock_guard lock(mutex_);
            settings = settings_;
            context = renderContext_;
        }
        PreparedImageSlideShow prepared;
        SourceProviderResult result = PrepareSlideShowFromSettings(settings, context, presets_, prepared);
        std::lock_guard lock(mutex_);
        // Declared after the lock, so it is destroyed first, while mutex_ is still held. The other
        // methods rely on the same order.
        const PlaybackObservation observe = ObserveLocked(true);
        // The instance may have been destroyed while the lock was released, so this is tested
        // before any prepared result is stored.
        if (destroyed_)
        {
            return Destroyed();
        }
        if (result.Failed())
        {
            MarkFailedLocked(result);
            return result;
        }
        ApplyPreparedLocked(std::move(prepared));
        shown_ = true;
        active_ = paused_ = ended_ = hiddenClockRunning_ = false;
        currentIndex_ = 0;
        ReadyStepLocked(L"status.ef66ccd5a53ef8fb");
        return Providers::OkProviderResult();
    }

    // Works in any state, also after destruction, where it clears the position and the list but
    // leaves the phase and health alone.
    SourceProviderResult Hide() override
    {
        StopWorker();
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        ended_ = hiddenClockRunning_ = shown_ = active_ = paused_ = false;
        currentIndex_ = 0;
        // With the list gone and shown_ and active_ false, TryGetPlaybackSnapshot reports nothing
        // until Show or UpdateSettings fills the list again.
        ReleaseItemsLocked();
        if (!destroyed_)
        {
            lifecyclePhase_ = kPhaseInactive;
            idlePlaybackState_ = Providers::kPlaybackReady;
            SetHealthLocked(SourceProviderHealthState::Ready, L"status.832f21489dbe66ec");
        }
        return Providers::OkProviderResult();
    }

    SourceProviderResult Activate() override
    {
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_)
        {
            return ProviderFailure(1, L"Image Slide Show source provider must be shown before activation.");
        }
        if (slidePaths_.empty())
        {
            SourceProviderResult failure = ProviderFailure(1, L"Image Slide Show source provider has no slides.");
            MarkFailedLocked(failure);
            return failure;
        }
        // Decides where playback resumes. Stop-and-restart, or a show that has ended, begins at
        // slide 0. Keep-playing moves on by the time spent inactive. Pause-and-resume never
        // started the hidden clock, so the index stays where it was.
        if (parsed_.playbackBehavior == kStopAndRestart || ended_)
        {
            currentIndex_ = 0;
            ended_ = false;
        }
        else
        {
            ApplyHiddenClockLocked(clock_());
        }
        return StartWorkerLocked(L"Image Slide Show playback active.");
    }

    // Leaves the source shown but idle. What happens to the position depends on the playback
    // behavior: back to 0, left as it is, or left with a start time from which Activate works out
    // the progress.
    SourceProviderResult Deactivate() override
    {
        StopWorker();
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        active_ = paused_ = false;
        if (parsed_.playbackBehavior == kStopAndRestart)
        {
            currentIndex_ = 0;
        }
        else if (parsed_.playbackBehavior == kKeepPlaying && shown_ && !ended_)
        {
            // No worker runs in the meantime. The start time and the index are enough for
            // ApplyHiddenClockLocked to work out the slide later. A show that has ended is left
            // out, so that Activate restarts it.
            hiddenClockRunning_ = true;
            hiddenClockStart_ = clock_();
            indexAtHide_ = currentIndex_;
        }
        if (!destroyed_)
        {
            ReadyStepLocked(L"status.4c4e0544169ef708");
        }
        return Providers::OkProviderResult();
    }

    // Prepares the new settings completely before touching the current playback. When preparation
    // fails, the new settings are not stored and the worker is not stopped here; the failure is
    // recorded and returned.
    SourceProviderResult UpdateSettings(const SourceProviderSettings& newSettings,
                                        const Providers::SourceProviderRuntimeRenderContext& context) override
    {
        PreparedImageSlideShow prepared;
        SourceProviderResult result = PrepareSlideShowFromSettings(newSettings, context, presets_, prepared);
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
        bool restart = false;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_)
            {
                return Destroyed();
            }
            // Remembered before the worker is stopped, because the worker must be stopped without
            // the mutex and the state can change in that gap.
            restart = shown_ && active_;
        }
        if (restart)
        {
            StopWorker();
        }
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        if (destroyed_)
        {
            return Destroyed();
        }
        settings_ = newSettings;
        ApplyPreparedLocked(std::move(prepared));
        // The new list may be shorter or ordered differently, so the old index has no meaning in
        // it. Every successful update starts again at slide 0, and a pause is not carried over.
        currentIndex_ = 0;
        ended_ = hiddenClockRunning_ = paused_ = false;
        lifecyclePhase_ = shown_ ? kPhaseReady : kPhaseInactive;
        idlePlaybackState_ = Providers::kPlaybackReady;
        SetHealthLocked(shown_ ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready,
                        L"status.7d5566cce31a35a9");
        // shown_ is read again because Hide may have run after restart was decided; a hidden
        // source must not get a new worker.
        if (restart && shown_)
        {
            return StartWorkerLocked(L"Image Slide Show settings updated.");
        }
        return Providers::OkProviderResult();
    }

    // Play and pause have three commands: 100 toggles, 120 only plays, 121 only pauses. Restart
    // (101) and stop (102) both return to slide 0, and 122 to 124 move by hand. Other kinds are
    // answered as unsupported.
    SourceProviderResult ExecuteCommand(const SourceProviderCommand& command) override
    {
        switch (command.kind)
        {
        case 100:
        case 120:
            return Play(command.kind == 100);
        case 101:
        {
            StopWorker();
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            // The position is reset before the shown test, so a restart refused on a hidden source
            // still clears its index, end flag and hidden clock.
            currentIndex_ = 0;
            ended_ = hiddenClockRunning_ = false;
            if (!shown_)
            {
                return ProviderFailure(1, L"Image Slide Show provider must be showing before restart.");
            }
            return StartWorkerLocked(L"Image Slide Show playback restarted.");
        }
        case 102:
        {
            StopWorker();
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            currentIndex_ = 0;
            ended_ = hiddenClockRunning_ = false;
            // Stopping a hidden source succeeds and resets its position, but its phase and health
            // stay as they are.
            if (shown_)
            {
                lifecyclePhase_ = kPhaseReady;
                idlePlaybackState_ = Providers::kPlaybackStopped;
                SetHealthLocked(SourceProviderHealthState::Visible, L"status.04c265cc61544de7");
            }
            return Providers::OkProviderResult();
        }
        case 121:
            return Pause(L"native.89a38d1836b49b6b", L"status.088909914884b8de");
        case 122:
            return StepManualSlide(+1);
        case 123:
            return StepManualSlide(-1);
        case 124:
            return SetSlide(command.position1);
        default:
            return UnsupportedCommand();
        }
    }

    // Returns false only when the source is neither shown nor active and has no slides. A
    // successful UpdateSettings on a hidden source fills the list, so a snapshot is available then
    // too.
    bool TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot& snapshot) const override
    {
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(false);
        if (!shown_ && !active_ && slidePaths_.empty())
        {
            return false;
        }
        // Keeps the duration at 1 ms or more, since the settings parsed in the constructor have
        // not been validated. The next line turns it into nanoseconds: 2000 ms becomes
        // 2,000,000,000.
        const std::int64_t slideTime = parsed_.slideTimeMilliseconds < 2 ? 1 : parsed_.slideTimeMilliseconds;
        FillSnapshotLocked(snapshot, slideTime * 1'000'000);
        // Narrows what the base decided: stepping also needs manual mode, matching the check in
        // ValidateManualCommandLocked.
        snapshot.canStep = snapshot.canStep && parsed_.slideMode == kManualSlides;
        // Random counts as looping because, like loop, it has no last slide at which playback
        // ends.
        snapshot.loop = parsed_.playbackMode == kPlayLoop || parsed_.playbackMode == kPlayRandom;
        snapshot.naturalWidth = naturalWidth_;
        snapshot.naturalHeight = naturalHeight_;
        return true;
    }

private:
    std::size_t ItemCountLocked() const override { return slidePaths_.size(); }
    void ReleaseItemsLocked() override
    {
        slidePaths_.clear();
        naturalWidth_ = naturalHeight_ = 0;
    }

    // Replaces settings, context, list and size together, so they always come from the same
    // preparation. The index is not touched; both callers set it to 0 themselves.
    void ApplyPreparedLocked(PreparedImageSlideShow&& prepared)
    {
        parsed_ = std::move(prepared.settings);
        renderContext_ = std::move(prepared.renderContext);
        slidePaths_ = std::move(prepared.slidePaths);
        naturalWidth_ = prepared.naturalWidth;
        naturalHeight_ = prepared.naturalHeight;
    }

    // Works out the slide reached while inactive, assuming one slide per slide time. With 5
    // slides, index 3 at hide, 2000 ms per slide and 4500 ms elapsed, 2 slides have passed and
    // position 5 is reached: play-once stays on index 4 and is marked ended, loop arrives at index
    // 0. Random keeps its index, as there is no order to follow.
    void ApplyHiddenClockLocked(std::int64_t now)
    {
        if (hiddenClockRunning_ && !slidePaths_.empty())
        {
            // The clock counts nanoseconds, so this yields whole milliseconds. A negative
            // difference is taken as no time passed, which also keeps the unsigned cast below from
            // wrapping.
            const std::int64_t elapsed = std::max<std::int64_t>(0, (now - hiddenClockStart_) / 1'000'000);
            // The lower bound of 1 keeps the division below from dividing by zero.
            const std::int64_t slideTime = parsed_.slideTimeMilliseconds < 2 ? 1 : parsed_.slideTimeMilliseconds;
            const auto passed = static_cast<std::uint64_t>(elapsed / slideTime);
            const std::uint64_t count = slidePaths_.size();
            if (parsed_.playbackMode == kPlayOnce)
            {
                const std::uint64_t reached = indexAtHide_ + passed;
                currentIndex_ = std::min(count - 1, reached);
                ended_ = reached >= count;
            }
            else if (parsed_.playbackMode == kPlayLoop)
            {
                currentIndex_ = (indexAtHide_ + passed) % count;
            }
        }
        // Cleared even when nothing was applied, so the same inactive period cannot be counted
        // twice.
        hiddenClockRunning_ = false;
    }

    // Serves both the toggle and the plain play command. While active, only the pause flag changes
    // and the worker goes on: plain play always clears the pause, the toggle flips it. While
    // inactive, both start the worker, from slide 0 if the show had ended and otherwise from the
    // current index.
    SourceProviderResult Play(bool toggles)
    {
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_)
        {
            return ProviderFailure(1, toggles ? L"Image Slide Show provider must be showing before play/pause."
                                              : L"Image Slide Show provider must be showing before play.");
        }
        if (active_)
        {
            paused_ = toggles ? !paused_ : false;
            lifecyclePhase_ = paused_ ? kPhasePaused : kPhaseRunning;
            idlePlaybackState_ = Providers::kPlaybackReady;
            SetHealthLocked(SourceProviderHealthState::Live,
                            paused_ ? L"status.088909914884b8de" : L"status.c153951ae987c279");
            return Providers::OkProviderResult();
        }
        if (ended_)
        {
            currentIndex_ = 0;
            ended_ = false;
        }
        return StartWorkerLocked(L"Image Slide Show playback active.");
    }

    // The shared gate for the next, previous and set commands: the source must be shown, active,
    // in manual mode and have slides. The last test guarantees that the current index lies inside
    // the list, which the stepping arithmetic relies on.
    SourceProviderResult ValidateManualCommandLocked() const
    {
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_)
        {
            return ProviderFailure(1, L"Image Slide Show provider must be showing before manual slide commands.");
        }
        if (!active_)
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.0fe78786526ae1db");
        }
        if (parsed_.slideMode != kManualSlides)
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.7942447f9daa24da");
        }
        if (slidePaths_.empty())
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.c52b07f6870ba351");
        }
        if (currentIndex_ >= slidePaths_.size())
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.f98da5b6e7b309c3");
        }
        return Providers::OkProviderResult();
    }

    // Uniform in 0 .. count - 1 by rejection over the lowest bits of each draw.
    std::uint64_t DrawSlideLocked(std::uint64_t count)
    {
        // Finds how many bits count - 1 needs. For 5 slides that is 4, binary 100, so 3 bits and a
        // mask of 7; draws of 5, 6 or 7 are thrown away. A remainder would need no retry but would
        // favor low indexes. The count must be at least 1, as no draw is below 0.
        unsigned width = 0;
        for (std::uint64_t rest = count - 1; rest != 0; rest >>= 1)
        {
            ++width;
        }
        // The engine delivers 32 bits per draw, so a wider mask would gain nothing. The cap also
        // keeps the shift below the width of the type.
        const std::uint64_t mask = width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
        while (true)
        {
            const std::uint64_t value = static_cast<std::uint64_t>(random_()) & mask;
            if (value < count)
            {
                return value;
            }
        }
    }

    // Picks the target slide under the lock, then either ends the show or moves to it. With 5
    // slides in loop mode, next on index 4 gives 0 and previous on index 0 gives 4. In play-once
    // mode, next on the last slide ends the show and previous on the first is refused. Previous
    // follows list order in random mode too; no history of drawn slides is kept.
    SourceProviderResult StepManualSlide(int delta)
    {
        std::uint64_t next = 0;
        bool ends = false;
        {
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            if (SourceProviderResult check = ValidateManualCommandLocked(); check.Failed())
            {
                return check;
            }
            const std::uint64_t count = slidePaths_.size();
            if (delta > 0)
            {
                if (parsed_.playbackMode == kPlayRandom && count > 1)
                {
                    // Draws again until the slide differs from the current one, so each step
                    // visibly changes the picture. The test for more than one slide is what lets
                    // this loop finish.
                    do
                    {
                        next = DrawSlideLocked(count);
                    } while (next == currentIndex_);
                }
                else if (currentIndex_ + 1 < count)
                {
                    next = currentIndex_ + 1;
                }
                else if (parsed_.playbackMode == kPlayOnce)
                {
                    ends = true;
                }
                else
                {
                    // Reached in loop mode and also in random mode with a single slide, where 0 is
                    // the only choice.
                    next = 0;
                }
            }
            else if (currentIndex_ > 0)
            {
                next = currentIndex_ - 1;
            }
            else if (parsed_.playbackMode == kPlayOnce)
            {
                return Providers::MakeLocalizedProviderResult(1, L"native.9aebc3759cda3fbe");
            }
            else
            {
                next = count - 1;
            }
        }
        // Ending is put off until the lock above has been released, because StopWorker must not be
        // called while holding it.
        if (ends)
        {
            StopWorker();
            std::lock_guard lock(mutex_);
            const PlaybackObservation observe = ObserveLocked(true);
            ended_ = true;
            // The list may have been emptied while the lock was released; size() - 1 would then
            // wrap to a huge index.
            currentIndex_ = slidePaths_.empty() ? 0 : slidePaths_.size() - 1;
            lifecyclePhase_ = kPhaseInactive;
            idlePlaybackState_ = Providers::kPlaybackReady;
            SetHealthLocked(SourceProviderHealthState::Visible, L"status.466d49da38b83948");
            return Providers::OkProviderResult();
        }
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        currentIndex_ = next;
        ended_ = false;
        // A manual step does not lift a pause: the phase follows paused_ as it stands.
        lifecyclePhase_ = paused_ ? kPhasePaused : kPhaseRunning;
        idlePlaybackState_ = Providers::kPlaybackReady;
        SetHealthLocked(SourceProviderHealthState::Live,
                        delta > 0 ? L"status.19add6563d4f1aee" : L"status.880c92160075ce3c");
        return Providers::OkProviderResult();
    }

    // Jumps to a zero-based slide index. Negative values are refused first, since the cast to
    // unsigned would turn them into huge numbers.
    SourceProviderResult SetSlide(std::int64_t index)
    {
        if (index < 0)
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.0165422c902868d9");
        }
        {
            std::lock_guard lock(mutex_);
            if (SourceProviderResult check = ValidateManualCommandLocked(); check.Failed())
            {
                return check;
            }
        }
        std::lock_guard lock(mutex_);
        const PlaybackObservation observe = ObserveLocked(true);
        // Tested under the same lock as the assignment below, so the list cannot shrink between
        // the two.
        if (static_cast<std::uint64_t>(index) >= slidePaths_.size())
        {
            return Providers::MakeLocalizedProviderResult(1, L"native.76cb5350a06c72ae");
        }
        currentIndex_ = static_cast<std::uint64_t>(index);
        ended_ = false;
        lifecyclePhase_ = paused_ ? kPhasePaused : kPhaseRunning;
        idlePlaybackState_ = Providers::kPlaybackReady;
        SetHealthLocked(SourceProviderHealthState::Live, L"status.7a3141edf841f6ef");
        return Providers::OkProviderResult();
    }

    // Follows the stored settings: parsed but unchecked after construction, validated once
    // ApplyPreparedLocked has replaced it.
    ImageSlideShowSourceSettings parsed_;
    Providers::SourceProviderRuntimeRenderContext renderContext_;
    // Not owned. Show and UpdateSettings use it, so the preset source must outlive the instance; a
    // null pointer makes their preparation fail.
    const Providers::ISourceProviderTransitionPresetSource* presets_ = nullptr;
    // The flat playback order, with folders already expanded. currentIndex_ counts into this list,
    // not into the items of the settings.
    std::vector<std::filesystem::path> slidePaths_;
    std::uint32_t naturalWidth_ = 0;
    std::uint32_t naturalHeight_ = 0;
    std::mt19937 random_;
};

} // namespace

// Reports no errors itself. An unknown word gets its default plus a cleared Recognized flag, so
// that validation can still reject it. Numbers of the wrong kind or out of range silently become
// their defaults.
ImageSlideShowSourceSettings ParseImageSlideShowSettings(const SourceProviderSettings& settings)
{
    ImageSlideShowSourceSettings parsed;
    const auto behavior = Choice(settings, L"playback_behavior", L"always_play",
                                 {L"always_play", L"stop_restart", L"pause_unpause"});
    parsed.playbackBehavior = behavior.value_or(kKeepPlaying);
    parsed.playbackBehaviorRecognized = behavior.has_value();
    const auto mode = Choice(settings, L"slide_mode", L"mode_auto", {L"mode_auto", L"mode_manual"});
    parsed.slideMode = mode.value_or(kAutomaticSlides);
    parsed.slideModeRecognized = mode.has_value();
    // Only a missing transition becomes trn_fade. One that is given but blank is trimmed to
    // nothing, leaves hasTransition false and is later rejected.
    parsed.transition = std::wstring(Core::Text::TrimWideSpace(
        TextOf(FindProviderSetting(settings, L"transition")).value_or(L"trn_fade")));
    parsed.hasTransition = !parsed.transition.empty();
    parsed.slideTimeMilliseconds = WholeNumber(FindProviderSetting(settings, L"slide_time")).value_or(2000);
    parsed.transitionSpeedMilliseconds = WholeNumber(FindProviderSetting(settings, L"transition_speed")).value_or(700);
    const auto playback = Choice(settings, L"playback_mode", L"loop", {L"once", L"loop", L"random"});
    parsed.playbackMode = playback.value_or(kPlayLoop);
    parsed.playbackModeRecognized = playback.has_value();
    if (const SourceProviderSetting* hide = FindProviderSetting(settings, L"hide");
        hide != nullptr && hide->kind == SourceProviderSettingKind::Boolean)
    {
        parsed.hide = hide->boolValue;
    }
    // A missing or negative itemCount means "unknown", and the items are read until the first gap.
    // With a count, gaps are skipped: itemCount 3 with item1Path missing yields items 0 and 2. A
    // count of 0 reads nothing, even if item0Path is set.
    const std::int32_t count = WholeNumber(FindProviderSetting(settings, L"itemCount")).value_or(-1);
    // The cap limits the number of lookups however large the stored count is.
    const std::size_t limit =
        count < 0 ? kMaximumImageSlideShowItems : std::min<std::size_t>(count, kMaximumImageSlideShowItems);
    for (std::size_t index = 0; index < limit; ++index)
    {
        std::filesystem::path item =
            ItemPath(FindProviderSetting(settings, L"item" + std::to_wstring(index) + L"Path"));
        if (item.empty())
        {
            if (count < 0)
            {
                break;
            }
            continue;
        }
        parsed.items.push_back(std::move(item));
    }
    return parsed;
}

// Returns the first problem found, cheap tests before those that touch the disk. Items must exist
// and be files or folders at the time of the call; whether they contain any usable image is left
// to ResolveImageSlideShowFramePaths.
MediaResult ValidateImageSlideShowSourceSettings(const ImageSlideShowSourceSettings& settings)
{
    if (!settings.playbackBehaviorRecognized)
    {
        return Invalid(L"native.9f756f156dd6311a");
    }
    if (!settings.slideModeRecognized)
    {
        return Invalid(L"native.330605ad0fa0e250");
    }
    if (!settings.hasTransition || settings.transition.empty())
    {
        return Invalid(L"native.5c727e9508249a4b");
    }
    // The cast folds two tests into one: a negative time wraps to a value above two billion and
    // fails the upper limit, so -1 becomes 4,294,967,295. The transition speed below uses the same
    // trick but has no lower limit, so 0 is allowed there.
    const auto slideTime = static_cast<std::uint32_t>(settings.slideTimeMilliseconds);
    if (slideTime < 50 || slideTime > kMaximumSlideTime)
    {
        return Invalid(L"native.c02be84c704888e5");
    }
    if (static_cast<std::uint32_t>(settings.transitionSpeedMilliseconds) > kMaximumSlideTime)
    {
        return Invalid(L"native.4a620b5ff7995b85");
    }
    if (!settings.playbackModeRecognized)
    {
        return Invalid(L"native.a40ff7ca117ff8b0");
    }
    if (settings.items.empty())
    {
        return Invalid(L"native.aabaf9b1842350b0");
    }
    for (const std::filesystem::path& item : settings.items)
    {
        if (item.empty())
        {
            return Invalid(L"native.48d8d763402d858d");
        }
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(item, error);
        if (error || !std::filesystem::exists(status))
        {
            return MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.c12c61e76f101843");
        }
        if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
        {
            return Invalid(L"native.c5c33014dc061d6e");
        }
    }
    return OkMediaResult();
}

// Requires a layout, a canvas of 1 to 8192 on each side and a frame rate with neither part zero.
// The canvas matters because it becomes the natural size of the slide show.
SourceProviderResult ValidateImageSlideShowRenderContext(const Providers::SourceProviderRuntimeRenderContext& context)
{
    const bool usable = context.hasLayout && context.canvasWidth >= 1 && context.canvasWidth <= 8192 &&
                        context.canvasHeight >= 1 && context.canvasHeight <= 8192 &&
                        context.frameRateNumerator != 0 && context.frameRateDenominator != 0;
    return usable ? Providers::OkProviderResult()
                  : Providers::MakeLocalizedProviderResult(1, L"native.a7ad2a894b8b295d");
}

SourceProviderResult PrepareImageSlideShowTransition(const ImageSlideShowSourceSettings& settings,
                                                     const Providers::ISourceProviderTransitionPresetSource* presets,
                                                     Core::SavedSceneTransitionRecord& preset)
{
    // Cleared first so that the early returns below do not leave the caller with an earlier
    // preset.
    preset = {};
    if (presets == nullptr)
    {
        return Providers::MakeLocalizedProviderResult(8, L"native.6b0230aff4513005");
    }
    if (!presets->TryGetTransitionPreset(settings.transition, preset))
    {
        return Providers::MakeLocalizedProviderResult(4, L"native.02294d02be34ca0d");
    }
    const std::int32_t kind = preset.transition_kind;
    // Kinds 1 to 5 need no further data. Kind 7 needs a well-formed color and kind 8 a usable luma
    // image; every other kind, 6 included, is refused.
    if (kind >= 1 && kind <= 5)
    {
        return Providers::OkProviderResult();
    }
    if (kind == 7)
    {
        return IsHexColorText(preset.color) ? Providers::OkProviderResult()
                                            : Providers::MakeLocalizedProviderResult(1, L"native.1bc27e873d5bb408");
    }
    if (kind == 8)
    {
        if (!preset.luma_custom_image_path.empty())
        {
            std::filesystem::path image;
            try
            {
                image = Core::Paths::FromWideText(preset.luma_custom_image_path);
            }
            catch (const std::invalid_argument&)
            {
                return Providers::MakeLocalizedProviderResult(1, L"native.c3ac0f835671458a");
            }
            std::error_code error;
            // The error is read after the status call because && evaluates from left to right. The
            // file must exist, be a regular file and have a known image extension.
            const bool usable = std::filesystem::is_regular_file(std::filesystem::status(image, error)) && !error &&
                                IsSupportedImagePath(image);
            return usable ? Providers::OkProviderResult()
                          : Providers::MakeLocalizedProviderResult(1, L"native.c3ac0f835671458a");
        }
        // Without an image path, a wipe whose name contains "custom" is refused, as it has no
        // image to work from. Other names pass.
        return Core::Text::AsciiLowered(preset.luma_wipe_name).find(L"custom") != std::wstring::npos
                   ? Providers::MakeLocalizedProviderResult(1, L"native.75d02a51e4cb02e9")
                   : Providers::OkProviderResult();
    }
    return Providers::MakeLocalizedProviderResult(1, L"native.d38b2b98674d2082");
}

// Expands the items in their given order, each folder in place. The items a.png, notes.txt and a
// folder holding c.jpg and B.jpg give a.png, B.jpg, c.jpg. Single files of an unknown type are
// dropped silently, duplicates are kept, and only an empty final list is an error.
MediaResult ResolveImageSlideShowFramePaths(const ImageSlideShowSourceSettings& settings,
                                            std::vector<std::filesystem::path>& slides)
{
    slides.clear();
    for (const std::filesystem::path& item : settings.items)
    {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(item, error);
        if (!error && std::filesystem::is_regular_file(status))
        {
            if (IsSupportedImagePath(item))
            {
                slides.push_back(item);
            }
            continue;
        }
        if (error)
        {
            return Invalid(L"native.48f70ec21bac4822");
        }
        if (std::filesystem::is_directory(status))
        {
            if (MediaResult listed = AppendFolder(item, slides); listed.Failed())
            {
                return listed;
            }
        }
    }
    if (slides.empty())
    {
        return Invalid(L"native.9f0e0a3a8b7533f7");
    }
    return OkMediaResult();
}

// The full chain behind Show and UpdateSettings, stopping at the first failure. The settings and
// the context are checked before folders are listed. After a failure the output may be partly
// filled, so it must only be used when the result is a success.
SourceProviderResult PrepareSlideShowFromSettings(const SourceProviderSettings& settings,
                                                  const Providers::SourceProviderRuntimeRenderContext& context,
                                                  const Providers::ISourceProviderTransitionPresetSource* presets,
                                                  PreparedImageSlideShow& prepared)
{
    prepared = {};
    prepared.settings = ParseImageSlideShowSettings(settings);
    prepared.renderContext = context;
    if (MediaResult checked = ValidateImageSlideShowSourceSettings(prepared.settings); checked.Failed())
    {
        return FromMediaResult(checked);
    }
    if (SourceProviderResult layout = ValidateImageSlideShowRenderContext(context); layout.Failed())
    {
        return layout;
    }
    if (MediaResult resolved = ResolveImageSlideShowFramePaths(prepared.settings, prepared.slidePaths);
        resolved.Failed())
    {
        return FromMediaResult(resolved);
    }
    if (prepared.slidePaths.empty())
    {
        return Providers::MakeLocalizedProviderResult(1, L"native.ImageSlideShowSourceProviders.0fba59833f00");
    }
    // The slides share the canvas size; no image is opened to measure it.
    prepared.naturalWidth = context.canvasWidth;
    prepared.naturalHeight = context.canvasHeight;
    return PrepareImageSlideShowTransition(prepared.settings, presets, prepared.transitionPreset);
}

MediaProviderDescriptor BuildImageSlideShowSourceDescriptor()
{
    MediaProviderDescriptor descriptor =
        BuildBasicVideoDescriptor(std::wstring(kImageSlideShowSourceProviderKey), L"Image Slide Show",
                                  L"ImageSlideShow", MediaProviderKind::ImageSlideShow, 23, 1, 1);
    descriptor.capabilities = kImageSlideShowCapabilities;
    // The depth is written to the policy and to the first track, so both announce the same queue
    // as the instance's identity.
    descriptor.queuePolicy.videoQueueDepth = kImageSlideShowQueueDepth;
    descriptor.tracks.front().queueDepth = kImageSlideShowQueueDepth;
    return descriptor;
}

ImageSlideShowSourceProviderFactory::ImageSlideShowSourceProviderFactory(ProviderClock clock) : clock_(std::move(clock))
{
}

// These defaults repeat the fallbacks in ParseImageSlideShowSettings and need to be changed
// together with them. The exception is itemCount: 0 here means an empty list, while a missing
// count makes the parser look for items.
Providers::SourceProviderCatalogEntry ImageSlideShowSourceProviderFactory::DescribeProvider() const
{
    Providers::SourceProviderCatalogEntry entry = BuildSourceProviderCatalogEntry(BuildImageSlideShowSourceDescriptor());
    AddTextDefault(entry.defaultSettings, L"playback_behavior", L"always_play");
    AddTextDefault(entry.defaultSettings, L"slide_mode", L"mode_auto");
    AddTextDefault(entry.defaultSettings, L"transition", L"trn_fade");
    AddDoubleDefault(entry.defaultSettings, L"slide_time", 2000);
    AddDoubleDefault(entry.defaultSettings, L"transition_speed", 700);
    AddTextDefault(entry.defaultSettings, L"playback_mode", L"loop");
    AddBoolDefault(entry.defaultSettings, L"hide", false);
    AddDoubleDefault(entry.defaultSettings, L"itemCount", 0);
    AddPathDefault(entry.defaultSettings, L"item0Path", {});
    return entry;
}

// Lighter than the preparation done by Show: folders are not listed. A folder without any image
// therefore passes here and fails when the source is shown.
SourceProviderResult
ImageSlideShowSourceProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    const ImageSlideShowSourceSettings parsed = ParseImageSlideShowSettings(context.settings);
    if (MediaResult checked = ValidateImageSlideShowSourceSettings(parsed); checked.Failed())
    {
        return FromMediaResult(checked);
    }
    if (SourceProviderResult layout = ValidateImageSlideShowRenderContext(context.renderContext); layout.Failed())
    {
        return layout;
    }
    // Filled only because the check needs somewhere to put the preset; it is dropped on return.
    Core::SavedSceneTransitionRecord preset;
    return PrepareImageSlideShowTransition(parsed, context.transitionPresetSource, preset);
}

// Does not validate, so bad settings still yield an instance, and the error appears at Show. Each
// instance gets its own copy of the clock.
std::unique_ptr<Providers::ISourceProviderInstance>
ImageSlideShowSourceProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<ImageSlideShowSourceProviderInstance>(context, clock_);
}

SourceProviderResult RegisterImageSlideShowSourceProviders(Providers::SourceProviderCatalog& catalog)
{
    return catalog.RegisterProvider(std::make_shared<ImageSlideShowSourceProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::ImageSlideShow
