/*
 * Turns an output kind, a recording format and a list of audio routes into a delivery plan. The
 * routes are sorted, stripped of duplicates and renumbered first, because the limits apply to the
 * routes that remain. The kind then picks a mode, which drops to the master mix when too many
 * routes are left. Stream counts are filled in last, since they depend on the final mode.
 */
#include "runtime/core/delivery/OutputAudioDeliveryPlan.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_set>

namespace Orvex::Native::Core
{

namespace
{

// Each limit is both reported as the plan's trackLimit and used as the threshold for the fallback,
// so the two agree.
constexpr std::uint32_t kSeparateStreamLimit = 6;
constexpr std::uint32_t kInterleavedRouteLimit = 8;

// Entries must be lower case, because the format is trimmed and lower-cased before an exact
// comparison.
constexpr std::array<std::wstring_view, 3> kSingleMixFormats = {L"wav", L"raw", L"yuv"};
constexpr std::array<std::wstring_view, 7> kMultiTrackFormats = {L"mkv", L"mp4", L"mov", L"mxf",
                                                                 L"ts",  L"mpg", L"avi"};

template <std::size_t N> bool Contains(const std::array<std::wstring_view, N>& list, std::wstring_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Sets the first choice only; a later fallback replaces mode and reason but leaves trackLimit at
// the value given here.
void Choose(OutputAudioDeliveryPlan& plan, OutputAudioDeliveryMode mode, OutputAudioDeliveryReason reason,
            std::uint32_t trackLimit)
{
    plan.mode = static_cast<std::uint32_t>(mode);
    plan.reason = static_cast<std::uint32_t>(reason);
    plan.trackLimit = trackLimit;
}

void ChooseByKind(OutputAudioDeliveryPlan& plan, std::int32_t kind, std::wstring_view recordingFormat)
{
    using Mode = OutputAudioDeliveryMode;
    using Reason = OutputAudioDeliveryReason;
    switch (kind)
    {
    case 1:
        Choose(plan, Mode::MasterMixOnly, Reason::StreamDeliversMasterMix, 1);
        return;
    case 2: {
        // The recording format matters for this kind alone; " MKV " is looked up as "mkv".
        const std::wstring format = LowerCaseText(TrimWhitespace(recordingFormat));
        if (Contains(kSingleMixFormats, format))
        {
            Choose(plan, Mode::MasterMixOnly, Reason::DestinationCarriesOneMix, 1);
        }
        else if (Contains(kMultiTrackFormats, format))
        {
            Choose(plan, Mode::SeparateStreams, Reason::RecordingContainerTracks, kSeparateStreamLimit);
        }
        else
        {
            Choose(plan, Mode::MasterMixOnly, Reason::NoExtraTracks, 1);
        }
        return;
    }
    case 3:
    case 6:
        Choose(plan, Mode::MasterMixOnly, Reason::DestinationCarriesOneMix, 1);
        return;
    case 4:
    case 9:
    case 10:
    case 11:
    case 12:
        Choose(plan, Mode::SeparateStreams, Reason::NetworkTransportStreams, kSeparateStreamLimit);
        return;
    case 5:
    case 8:
        Choose(plan, Mode::InterleavedChannels, Reason::InterleavedNetworkChannels, kInterleavedRouteLimit);
        return;
    default:
        Choose(plan, Mode::MasterMixOnly, Reason::NoExtraTracks, 1);
        return;
    }
}

} // namespace

OutputAudioDeliveryPlan ResolveOutputAudioDeliveryPlan(std::int32_t kind, std::wstring_view recordingFormat,
                                                       const std::vector<AudioTrackRouteRecord>& routes)
{
    OutputAudioDeliveryPlan plan;
    // Clamped so that a huge list cannot wrap to a small number. Duplicates are still included
    // here.
    plan.requestedRouteCount = static_cast<std::uint32_t>(
        std::min<std::size_t>(routes.size(), std::numeric_limits<std::uint32_t>::max()));

    // Sorting pointers leaves the caller's list untouched and copies only the routes that are
    // kept.
    std::vector<const AudioTrackRouteRecord*> sorted;
    sorted.reserve(routes.size());
    for (const AudioTrackRouteRecord& route : routes)
    {
        sorted.push_back(&route);
    }
    // Track numbers compare as the unsigned numbers they are stored as.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AudioTrackRouteRecord* a, const AudioTrackRouteRecord* b) {
        // A negative number sorts last: -1 compares as 4294967295. Equal numbers keep the caller's
        // order, which decides which duplicate survives.
        return static_cast<std::uint32_t>(a->track_number) < static_cast<std::uint32_t>(b->track_number);
    });

    std::unordered_set<std::wstring> keys;
    keys.reserve(sorted.size());
    for (const AudioTrackRouteRecord* route : sorted)
    {
        // The kind prefix keeps equal ids of different kinds apart. Master routes ignore their id,
        // so they all share one key.
        std::wstring key = std::to_wstring(route->assignment_kind) + L":" +
                           (route->assignment_kind == kAudioTrackAssignmentMaster
                                ? std::wstring(L"master")
                                : LowerCaseText(TrimWhitespace(route->assignment_id)));
        if (!keys.insert(std::move(key)).second)
        {
            ++plan.duplicateRouteCount;
            continue;
        }
        plan.routes.push_back(*route);
        // The size after the append is the new number, which closes gaps: tracks 2, 5 and 9, with
        // 5 repeating 2, become 1 and 2.
        plan.routes.back().track_number = static_cast<std::int32_t>(plan.routes.size());
    }
    plan.routeCount = static_cast<std::uint32_t>(plan.routes.size());
    plan.mixRouteAmongSeveral =
        plan.routeCount >= 2 && std::any_of(plan.routes.begin(), plan.routes.end(), [](const AudioTrackRouteRecord& r) {
            return r.assignment_kind == kAudioTrackAssignmentMaster || r.assignment_kind == kAudioTrackAssignmentFixedBus;
        });

    ChooseByKind(plan, kind, recordingFormat);
    // Six kept routes still go out separately; seven fall back, yet all seven stay in the plan's
    // routes and routeCount.
    if (plan.mode == static_cast<std::uint32_t>(OutputAudioDeliveryMode::SeparateStreams) &&
        plan.routeCount > kSeparateStreamLimit)
    {
        plan.mode = static_cast<std::uint32_t>(OutputAudioDeliveryMode::MasterMixOnly);
        plan.reason = static_cast<std::uint32_t>(OutputAudioDeliveryReason::TooManySeparateStreams);
        plan.fellBackToMasterMix = true;
    }
    else if (plan.mode == static_cast<std::uint32_t>(OutputAudioDeliveryMode::InterleavedChannels) &&
             plan.routeCount > kInterleavedRouteLimit)
    {
        plan.mode = static_cast<std::uint32_t>(OutputAudioDeliveryMode::MasterMixOnly);
        plan.reason = static_cast<std::uint32_t>(OutputAudioDeliveryReason::TooManyInterleavedRoutes);
        plan.fellBackToMasterMix = true;
    }

    // Without routes streamCount stays 0, even though a mode has been chosen.
    if (plan.routeCount > 0)
    {
        switch (static_cast<OutputAudioDeliveryMode>(plan.mode))
        {
        case OutputAudioDeliveryMode::SeparateStreams:
            plan.streamCount = plan.routeCount;
            break;
        case OutputAudioDeliveryMode::InterleavedChannels:
            // Eight interleaved routes give one stream with interleavedRouteCount 8.
            plan.streamCount = 1;
            plan.interleavedRouteCount = plan.routeCount;
            break;
        // The master mix is one stream however many routes were kept, including after a fallback.
        default:
            plan.streamCount = 1;
            break;
        }
    }
    return plan;
}

} // namespace Orvex::Native::Core
