#pragma once

#include "DynamicMotionFrame.h"
#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

// The clocks of dynamic content: for every source or owner id, how long the current
// combination, content instance and content have been shown and how long ago they
// stopped being active. The backend keeps one set across frames. Render thread only.
namespace Orvex::Native::Graphics::FilterComposition
{

// What a frame shows beyond its pixels: the content value, whether the content counts
// as active whatever the state says, and whether it may move at all.
struct DynamicMotionContentFacts
{
    std::uint64_t value = 0;
    bool alwaysActive = false;
    bool motionEnabled = true;
};

class DynamicMotionTimelines
{
public:
    // One clock: when it last started, and when it went out (stopped being active).
    struct Timeline
    {
        double startTime = 0.0;
        double outTime = 0.0;
        bool out = false;
    };

    struct Track
    {
        std::uint64_t contentIdentity = 0;
        bool observed = false;
        std::uint64_t instanceIdentity = 0;
        Timeline combined;
        Timeline instance;
        Timeline content;
    };

    // Advances the id's clocks to `time`: a new content restarts the content and the
    // combined clock, a new non-zero instance the instance and the combined clock, time
    // running backwards all three. An inactive observation marks every clock that is
    // not out as out at that time; a clock stays out until it restarts. An empty id, a
    // disabled observation or a time that is not finite gives the all-zero frame.
    DynamicMotionFrame Observe(const std::wstring& id, std::uint64_t contentIdentity, bool enabled, bool active,
                               double time, std::uint64_t instanceIdentity);

    void Clear() noexcept { tracks_.clear(); }
    // Removes every track whose id is not among the ids.
    void Retain(const std::set<std::wstring>& ids);
    const std::unordered_map<std::wstring, Track>& Tracks() const noexcept { return tracks_; }

private:
    std::unordered_map<std::wstring, Track> tracks_;
};

// The dynamic motion frame of a source with a dynamic motion filter (the all-zero frame
// otherwise or without a source): observed under `id`, or the source's id when `id` is
// empty, with the state's active ids and content instance numbers (none without a state).
DynamicMotionFrame ResolveDynamicMotionFrame(DynamicMotionTimelines& timelines, const SceneRenderSource* source,
                                             const Core::MediaFrameOrigin& origin, std::uint64_t contentNumber,
                                             const DynamicMotionContentFacts& content, bool enabled,
                                             const SceneRenderState* state, double time, const std::wstring& id);

} // namespace Orvex::Native::Graphics::FilterComposition
