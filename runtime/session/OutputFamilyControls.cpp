// The row of one output family: its state, countdown and live clock from the control
// record, and its outputs counted by health, shown only for the open layouts.

#include "runtime/session/OutputFamilyControls.h"

#include "runtime/output/OutputFormatRules.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

using State = Output::OutputSessionState;

// Adds one output to the counter of its class. A pending output returns before worstHealth is
// raised, so it never makes the row look worse: classes 1, 3 and 5 give one pending, one warning,
// one failed and a worst health of 5.
void Count(OutputFamilyControlSnapshot& row, std::uint32_t healthClass)
{
    switch (healthClass)
    {
    case 1:
        ++row.pendingCount;
        return;
    case 2:
        ++row.healthyCount;
        break;
    case 3:
    case 4:
        ++row.warningCount;
        break;
    default:
        ++row.failedCount;
        break;
    }
    row.worstHealth = std::max(row.worstHealth, healthClass);
}

bool Contains(const std::set<std::wstring>* ids, const std::wstring& id)
{
    return ids != nullptr && ids->contains(id);
}

// Drops the fraction, so 1999 ms gives 1. The elapsed time must not be negative, as the unsigned
// cast would turn it into a huge number.
std::uint64_t WholeSeconds(OutputControlClock::duration elapsed)
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

} // namespace

bool OutputProfileKindBelongsToFamily(std::int32_t profileKind, std::uint32_t family) noexcept
{
    switch (family)
    {
    case 1:
        return profileKind == 1;
    case 2:
        return profileKind == 2;
    case 3:
        // Bit n of the mask stands for kind n: 3 to 6 and 8 to 12 are set. Kind 7 shifts the mask
        // to 0x3E, whose low bit is 0. The range test comes first because shifting by a negative
        // or too large amount is undefined.
        return profileKind >= 0 && profileKind < 16 && ((0x1F78u >> profileKind) & 1u) != 0;
    default:
        return false;
    }
}

OutputFamilyControlSnapshot BuildOutputFamilyControlSnapshot(std::uint32_t family, OutputFamilyControlRecord& record,
                                                             std::span<const ControlledOutput> outputs,
                                                             const OutputFamilyControlContext& context)
{
    OutputFamilyControlSnapshot row;
    row.family = family;
    bool stopping = family == 1 && context.completionsPending;
    bool broadcastBusy = false;
    const Output::OutputSessionSnapshot* failedLiveBroadcast = nullptr;
    std::set<OutputDestination> seen;
    const auto shown = [&](const OutputDestination& destination)
    { return context.shown != nullptr && context.shown->contains(destination); };
    for (const ControlledOutput& output : outputs)
    {
        if (output.session == nullptr || !OutputProfileKindBelongsToFamily(output.profileKind, family))
        {
            continue;
        }
        const Output::OutputSessionSnapshot& session = *output.session;
        // State is judged before the shown filter, so an output of a closed layout still affects
        // the control state though it is not counted. A deferred stop is tested before the busy
        // states, so a running output that waits to stop counts as stopping.
        if (session.state == State::Stopping)
        {
            stopping = true;
        }
        else if (Contains(context.deferredStops, session.sessionId))
        {
            stopping = true;
        }
        else if (family == 1 && (session.state == State::Starting || session.state == State::Running ||
                                 session.state == State::Reconnecting || session.state == State::Paused))
        {
            broadcastBusy = true;
        }
        // Skipped outputs are not added to `seen`, so the loops below may still count their
        // destinations as pending or failed.
        if (!shown(output.destination) || session.state == State::Stopping || session.state == State::Stopped)
        {
            continue;
        }
        // With several such broadcasts the last one in `outputs` supplies the message.
        if (session.state == State::Failed && family == 1 && session.connected && !session.errorMessage.empty())
        {
            failedLiveBroadcast = &session;
        }
        const auto health = static_cast<std::uint32_t>(Output::ResolveOutputSessionHealth(session));
        std::uint32_t healthClass = health;
        // Health 5 stays failed even during a start-up. Otherwise a destination in startingOutputs
        // is pending while it is disconnected or was already running; a newly started, connected
        // one shows its real health.
        if (health != 5)
        {
            const auto starting = record.startingOutputs.find(output.destination);
            if (starting != record.startingOutputs.end() && (starting->second || !session.connected))
            {
                healthClass = 1;
            }
            else if (health == 0)
            {
                continue;
            }
        }
        seen.insert(output.destination);
        Count(row, healthClass);
    }
    // Adds start-ups that have no counted session yet; `seen` prevents counting a destination
    // twice.
    for (const auto& [destination, alreadyRunning] : record.startingOutputs)
    {
        if (shown(destination) && !seen.contains(destination))
        {
            ++row.pendingCount;
        }
    }
    // A recorded failure counts only when neither a session nor a running start-up speaks for the
    // destination.
    for (const OutputDestination& destination : record.failedOutputs)
    {
        if (shown(destination) && !seen.contains(destination) && !record.startingOutputs.contains(destination))
        {
            ++row.failedCount;
            row.worstHealth = 5;
        }
    }

    const OutputControlClock::time_point now = context.now;
    const OutputControlClock::time_point never{};
    row.generation = record.generation;
    row.active = record.active;
    row.phaseMarker = record.phaseMarker;
    row.phase = record.phase;
    row.message = failedLiveBroadcast != nullptr ? failedLiveBroadcast->errorMessage : record.message;
    if (record.phase == 2 && record.phaseDeadline > now)
    {
        row.phaseRemainingMilliseconds = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(record.phaseDeadline - now).count());
    }

    // The order of these branches is the priority: stopping wins unless another broadcast is still
    // busy, then come a pending countdown, a start-up, live and idle.
    if (stopping && !broadcastBusy)
    {
        row.controlState = 4;
        row.activeSeconds = record.activeSince != never ? WholeSeconds(now - record.activeSince) : 0;
    }
    else if (record.scheduledStart)
    {
        row.controlState = 2;
        if (record.countdownDeadline > now)
        {
            // Rounds up unless less than a millisecond is left over.
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(record.countdownDeadline - now);
            // For example, 4.2 s left shows 5, while 4.0005 s shows 4.
            row.countdownRemainingSeconds =
                static_cast<std::uint32_t>((left.count() + 999'000'000LL) / 1'000'000'000LL);
        }
    }
    else if ((record.startupInProgress && record.phase != 4) || (record.phase >= 1 && record.phase <= 3))
    {
        row.controlState = 2;
    }
    else if (context.live)
    {
        row.controlState = 3;
        // The clock starts at the first live row and is left alone by the stopping and starting
        // branches, so only an idle row resets it.
        if (record.activeSince == never)
        {
            record.activeSince = now;
        }
        row.activeSeconds = WholeSeconds(now - record.activeSince);
    }
    else
    {
        row.controlState = 1;
        record.activeSince = never;
    }
    return row;
}

} // namespace Orvex::Native::Runtime
