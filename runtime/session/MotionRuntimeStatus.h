#pragma once

// Motion results as runtime results. Motion failures are also recorded with the
// diagnostics service so a later report shows them.

#include "runtime/motion/MotionResult.h"
#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Runtime
{

// Success stays success; motion code 1 is code 1, every other failure code 8. The
// message is the key's text in the interface language, else the result's message, else
// "Native Motion operation failed."; the failure is recorded under `operation`.
RuntimeResult MotionResultToRuntimeStatus(const Motion::MotionResult& result, const wchar_t* operation);

// Code 1 with the result's own message whatever its motion code; nothing recorded. The
// catalog, library page and descriptor copies answer this way.
RuntimeResult MotionResultToDirectStatus(const Motion::MotionResult& result);

// A breadcrumb and a diagnostic report for a failure ("Motion operation" when
// `operation` is null or empty); nothing for a success. Never throws.
void RecordMotionRuntimeFailure(const wchar_t* operation, const RuntimeResult& status) noexcept;

} // namespace Orvex::Native::Runtime
