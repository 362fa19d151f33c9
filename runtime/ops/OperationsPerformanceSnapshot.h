#pragma once

// The live figures of the host's status bar and statistics panel.

#include "runtime/ops/MemoryPolicy.h"

#include <string>

namespace Orvex::Native::Runtime::Ops
{

struct OperationsPerformanceSnapshot
{
    std::wstring cpuUsage;
    std::wstring gpuMemoryUsage;
    // Over the last sampling window, or "--".
    std::wstring renderFrameRate;
    MemoryPolicySnapshot memory;
};

} // namespace Orvex::Native::Runtime::Ops
