/*
 * Turns per-id clock state into the numbers the motion filter reads for one frame.
 * ResolveDynamicMotionFrame gathers the key, the activity, the instance number and the content
 * identity of a source and hands them to Observe. That compares them with what the id's track
 * stored last time, restarts the clocks concerned and copies their readings into the frame. The
 * tracks persist between calls, so each result depends on the observations before it.
 */
#include "DynamicMotionTimelines.h"

#include "DynamicMotionFilter.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

struct TimelineReading
{
    double elapsed = 0.0;
    double outElapsed = 0.0;
    bool out = false;
};

// The restart comes before the activity test, so a clock triggered while inactive starts and goes
// out at the same moment and reads 0 for both durations. A clock started at 10 and first inactive
// at 14 reads elapsed 5 and outElapsed 1 at time 15; turning active again without a trigger does
// not bring it back.
TimelineReading Advance(DynamicMotionTimelines::Timeline& timeline, bool trigger, bool active, double time) noexcept
{
    if (trigger)
    {
        timeline.startTime = time;
        timeline.out = false;
    }
    if (!active && !timeline.out)
    {
        timeline.out = true;
        timeline.outTime = time;
    }
    TimelineReading reading;
    reading.elapsed = std::max(time - timeline.startTime, 0.0);
    reading.out = timeline.out;
    // Time can fall behind the out time without passing the start: with start 10, out 14 and time
    // 12 the difference is -2, which is held at 0.
    reading.outElapsed = timeline.out ? std::max(time - timeline.outTime, 0.0) : 0.0;
    return reading;
}

} // namespace

DynamicMotionFrame DynamicMotionTimelines::Observe(const std::wstring& id, std::uint64_t contentIdentity,
                                                   bool enabled, bool active, double time,
                                                   std::uint64_t instanceIdentity)
{
    // Returning before the map lookup creates no track and leaves an existing one untouched, so
    // its clocks run on through a disabled stretch.
    if (id.empty() || !enabled || !std::isfinite(time))
    {
        return {};
    }
    Track& track = tracks_[id];
    const bool wasObserved = track.observed;
    const double combinedStart = track.combined.startTime;
    const std::uint64_t previousContent = track.contentIdentity;
    const std::uint64_t previousInstance = track.instanceIdentity;
    track.contentIdentity = contentIdentity;
    track.observed = true;
    track.instanceIdentity = instanceIdentity;

    // Both flags stay true on a first observation and when time lies before the combined start.
    // The combined clock restarts with either of the others, so its start is the latest of the
    // three and testing it alone is enough.
    bool contentChanged = true;
    bool instanceChanged = true;
    if (wasObserved && !(combinedStart > time))
    {
        contentChanged = contentIdentity != previousContent;
        // Zero never counts as a new instance, yet it is stored: the sequence 5, 0, 5 restarts the
        // clock at the second 5.
        instanceChanged = instanceIdentity != 0 && instanceIdentity != previousInstance;
    }

    const TimelineReading combined = Advance(track.combined, contentChanged || instanceChanged, active, time);
    const TimelineReading instance = Advance(track.instance, instanceChanged, active, time);
    const TimelineReading content = Advance(track.content, contentChanged, active, time);

    // The instance clock is the appearance clock of the filter, and a clock that is out
    // counts its settled seconds from the moment it went out.
    DynamicMotionFrame frame;
    frame.Valid = true;
    frame.ElapsedSeconds = combined.elapsed;
    frame.Settled = combined.out;
    frame.SettledSeconds = combined.outElapsed;
    frame.HasAppearance = true;
    frame.AppearanceElapsedSeconds = instance.elapsed;
    frame.AppearanceSettled = instance.out;
    frame.AppearanceSettledSeconds = instance.outElapsed;
    frame.HasContent = true;
    frame.ContentElapsedSeconds = content.elapsed;
    frame.ContentSettled = content.out;
    frame.ContentSettledSeconds = content.outElapsed;
    return frame;
}

void DynamicMotionTimelines::Retain(const std::set<std::wstring>& ids)
{
    // An id that returns after its track was dropped counts as a first observation, so all three
    // of its clocks start again.
    std::erase_if(tracks_, [&ids](const auto& entry) { return !ids.contains(entry.first); });
}

DynamicMotionFrame ResolveDynamicMotionFrame(DynamicMotionTimelines& timelines, const SceneRenderSource* source,
                                             const Core::MediaFrameOrigin& origin, std::uint64_t contentNumber,
                                             const DynamicMotionContentFacts& content, bool enabled,
                                             const SceneRenderState* state, double time, const std::wstring& id)
{
    if (source == nullptr || !HasDynamicMotionFilter(source))
    {
        return {};
    }
    const std::wstring& key = id.empty() ? source->id : id;
    bool active = false;
    std::uint64_t instance = 0;
    if (state != nullptr)
    {
        active = state->identifierSet.contains(key);
        if (const auto found = state->sourceMotionAppearances.find(key); found != state->sourceMotionAppearances.end())
        {
            instance = found->second;
        }
    }
    const std::uint64_t identity = DynamicMotionContentIdentity(*source, origin, contentNumber, content.value);
    return timelines.Observe(key, identity, enabled && content.motionEnabled, content.alwaysActive || active, time,
                             instance);
}

} // namespace Orvex::Native::Graphics::FilterComposition
