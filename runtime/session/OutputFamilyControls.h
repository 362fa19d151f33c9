#pragma once

// The per-family control state of output families (broadcasts, recordings, external
// outputs) and the row the host's family control shows of it.

#include "runtime/output/OutputSessionRecords.h"
#include "runtime/session/OutputFamilyStart.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

using OutputControlClock = std::chrono::steady_clock;
// A destination: (layout id, output profile id).
using OutputDestination = std::pair<std::wstring, std::wstring>;

// What the family start, stop and control worker keep of one family; a family that has
// none gets one with these defaults.
struct OutputFamilyControlRecord
{
    // Destinations whose last start attempt failed (not canceled).
    std::set<OutputDestination> failedOutputs;
    // Destinations the current start-up started and that are not yet confirmed running;
    // true when the output was already running before this start-up.
    std::map<OutputDestination, bool> startingOutputs;
    OutputControlClock::time_point countdownDeadline{};
    std::uint32_t countdownSeconds = 0;
    std::uint64_t countdownGeneration = 0;
    // The deferred start; set while a countdown is pending.
    std::function<OutputFamilyStartResult()> scheduledStart;
    bool startupInProgress = false;
    bool cancelRequested = false;
    // The epoch (zero) while the family is not active.
    OutputControlClock::time_point activeSince{};
    // Bumped on every change readers must notice.
    std::uint64_t generation = 0;
    bool active = true;
    std::wstring message;
    std::uint8_t phaseMarker = 0;
    // 0 none, 1 starting, 2 and 3 confirming, 4 running, 5 ended without a running output.
    std::uint32_t phase = 0;
    OutputControlClock::time_point phaseDeadline{};
};

struct OutputFamilyControlSnapshot
{
    std::uint32_t family = 0;
    // 1 idle, 2 starting, 3 live, 4 stopping.
    std::uint32_t controlState = 1;
    std::uint32_t countdownRemainingSeconds = 0;
    std::uint64_t activeSeconds = 0;
    std::uint64_t generation = 0;
    bool active = false;
    std::wstring message;
    std::uint8_t phaseMarker = 0;
    std::uint32_t phase = 0;
    std::uint32_t phaseRemainingMilliseconds = 0;
    std::uint32_t healthyCount = 0;
    std::uint32_t pendingCount = 0;
    std::uint32_t warningCount = 0;
    std::uint32_t failedCount = 0;
    std::uint32_t worstHealth = 0;
};

// One output session as the family rows see it: its snapshot and the profile kind and
// destination of its binding.
struct ControlledOutput
{
    const Output::OutputSessionSnapshot* session = nullptr;
    std::int32_t profileKind = 0;
    OutputDestination destination;
};

// Family 1 holds broadcasts, 2 recordings, 3 every other output kind except kind 7.
bool OutputProfileKindBelongsToFamily(std::int32_t profileKind, std::uint32_t family) noexcept;

// What the rows need beside the record and the outputs.
struct OutputFamilyControlContext
{
    // Destinations of open layouts that their layout lists.
    const std::set<OutputDestination>* shown = nullptr;
    // An output of the family is starting, running, reconnecting or paused.
    bool live = false;
    // Broadcast events still wait to be ended (family 1 only).
    bool completionsPending = false;
    // Outputs whose stop waits for the automatic switcher.
    const std::set<std::wstring>* deferredStops = nullptr;
    OutputControlClock::time_point now{};
};

// The row of one family. Changes the record only in its live clock: a family found
// live gets `activeSince` now when it had none, one found idle loses it.
OutputFamilyControlSnapshot BuildOutputFamilyControlSnapshot(std::uint32_t family, OutputFamilyControlRecord& record,
                                                             std::span<const ControlledOutput> outputs,
                                                             const OutputFamilyControlContext& context);

} // namespace Orvex::Native::Runtime
