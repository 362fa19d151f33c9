#pragma once

// The timing of the render-state refresh's stages and the few plain types the
// application session's interface names.

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

// A monotonic clock: the time since any fixed point.
using RenderStateStageClock = std::function<std::chrono::nanoseconds()>;

// The steady clock of the process.
RenderStateStageClock SteadyRenderStateStageClock();

// The refresh's stages in the order their marks are passed.
inline constexpr std::array<std::wstring_view, 11> kRenderStateRefreshStages = {
    L"source-admission",       L"domain-copy",          L"studio-snapshot",        L"motion-projection",
    L"render-snapshot",        L"source-synchronization", L"output-synchronization", L"render-state-build",
    L"audio-handles",          L"visibility-preparation", L"render-publication",
};

// Stages that take this long or longer leave a "SceneTiming" event.
inline constexpr std::chrono::nanoseconds kSlowRenderStateStage = std::chrono::milliseconds(100);

// Times the stages of one refresh: each mark measures the time since the previous one
// (the first since the timer began).
class RenderStateStageTimer
{
public:
    explicit RenderStateStageTimer(const RenderStateStageClock& clock);

    // A stage of 100 ms or more appends the Info event "<stage> elapsed-ms=<whole ms>"
    // under "SceneTiming"; a faster one writes nothing.
    void Mark(std::wstring_view stage);

private:
    const RenderStateStageClock& clock_;
    std::chrono::nanoseconds last_;
};

// Parameters changed by an edit: (filter node id, parameter name).
using ChangedFilterParameters = std::vector<std::pair<std::wstring, std::wstring>>;

} // namespace Orvex::Native::Runtime
