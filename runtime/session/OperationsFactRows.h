#pragma once

// The row builders the session's operations snapshot shares between its parts: the
// engine timing rows (images, video, effects, audio) and the output timing rows that
// follow the main fact list in the full snapshot.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/OperationsService.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

using OperationsFactList = std::vector<Ops::OperationsFact>;

void AddOperationsFact(OperationsFactList& facts, std::wstring category, std::wstring name, std::wstring value,
                       Ops::OperationsSeverity severity = Ops::OperationsSeverity::Normal);
// The decimal text of the count, severity normal.
void AddCountFact(OperationsFactList& facts, std::wstring category, std::wstring name, std::uint64_t count);

// What the full snapshot collected of the areas outside the session mutex.
struct EngineTimingInputs
{
    const Diagnostics::VisualFrameDiagnosticsSnapshot& visual;
    const std::optional<Graphics::GraphicsPerformanceSnapshot>& graphics;
    bool graphicsFailed = false;
    const std::optional<Audio::AudioGraphSnapshot>& audio;
    bool audioFailed = false;
};

// Image assets (always four rows), video timing and effect work, audio timing, one row
// per audio input and one per bus. A failed area gives one "Observation" row only.
void AppendEngineTimingFacts(OperationsFactList& facts, const EngineTimingInputs& inputs);

// Per output session its timing rows and per NDI sender its rows, then "NDI timing" /
// "Output count". The session has no output coordinator yet: only the count (0), or
// the observation row when reading the output states failed.
void AppendOutputTimingFacts(OperationsFactList& facts, bool outputsFailed);

// A narrow exception text as wide text: UTF-8 when it is, else one character per byte.
std::wstring WidenExceptionMessage(const char* text);

} // namespace Orvex::Native::Runtime
