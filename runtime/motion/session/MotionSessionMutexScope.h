#pragma once

#include "runtime/motion/session/MotionSession.h"

namespace Orvex::Native::Motion
{

// Holds the session mutex and records the wait for it and the hold in the diagnostics.
class MotionSession::MutexDiagnosticsScope
{
public:
    explicit MutexDiagnosticsScope(const MotionSession& session);
    ~MutexDiagnosticsScope();
    MutexDiagnosticsScope(const MutexDiagnosticsScope&) = delete;
    MutexDiagnosticsScope& operator=(const MutexDiagnosticsScope&) = delete;

private:
    const MotionSession& session_;
    std::unique_lock<std::recursive_mutex> lock_;
    std::int64_t acquiredAt_ = 0;
};

} // namespace Orvex::Native::Motion
